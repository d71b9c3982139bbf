// Files the program makes, written so that nothing the user points at is
// destroyed: a regular file (or a name not taken yet) is written under a
// temporary name of its own beside it and takes the name only once it is
// complete and on the disk; a device or a pipe is written in place and never
// removed or renamed over; a symbolic link is followed, so the link stays and
// the file it names is the one replaced. A run that fails or is stopped
// part-way leaves the old file as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct OutputFile {
    FILE* file = nullptr;   // where the bytes go while the output is open
    std::string target;     // the file that is replaced (links followed)
    std::string temporary;  // the file being written; empty when in place
    bool in_place = false;  // a device or a pipe: written where it is
    bool seekable = false;  // the stream can go back (a WAV header can be mended)
};

// Where a write to `path` lands: a symbolic link is followed to the file it
// names (which may not exist yet), through any number of links up to 40.
std::string output_target(const char* path);

// Opens an output for writing. 0, or -1 (nothing made) when the folder
// cannot take a new file, the target is a folder, or the device or pipe
// cannot be opened.
int output_open(OutputFile& out, const char* path);

// Makes what was written the file under its name: flushed, put on the disk,
// renamed over the target and the rename itself put on the disk. 0, or -1
// with the old file as it was and the temporary removed. Closes the output
// either way.
int output_finish(OutputFile& out);

// Closes the output without keeping it: the temporary is removed and the
// old file stays as it was. A device or a pipe keeps what reached it.
void output_abandon(OutputFile& out);

// The two halves of output_finish, for a set of files that take their names
// together: output_close flushes, syncs and closes (0, or -1 with the
// temporary removed); output_commit then renames (0, or -1 with the
// temporary removed).
int output_close(OutputFile& out);
int output_commit(OutputFile& out);

// A temporary name of this process beside `target`, never used before:
// "<name>.tarn-<process>-<8 hex digits>.tmp".
std::string output_temporary_name(const std::string& target);

// Whether a new file can be made in `folder` (a path prefix: empty for the
// current folder, else ending with a separator): a temporary of this
// process is made there and removed at once, and nothing else is touched.
bool output_folder_writable(const std::string& folder);

// Whether a file name has the form of output_temporary_name's names.
bool output_is_temporary_name(const char* name, uint64_t* process = nullptr);

// Removes, directly inside `folder`, the temporaries of ours that no running
// program is writing: names of output_temporary_name's form whose process
// has ended (or that are more than a day old), and the names in
// `legacy_names` (temporaries of earlier versions, "<file>.tmp"). Returns
// how many were removed.
int output_remove_stale(const char* folder, const std::vector<std::string>& legacy_names = {});
