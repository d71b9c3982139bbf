// Small file helpers over SDL's file and path functions, which take UTF-8
// paths on every system and seek past 2 GiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SDL_IOStream;

struct FileHandle {
    SDL_IOStream* io = nullptr;
    FileHandle() = default;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();
    int open_read(const char* path);
    int64_t size();  // -1 when unknown
    // 0 when exactly `len` bytes were read from `offset`.
    int read_at(int64_t offset, void* buffer, size_t len);
    // 0 when all `len` bytes were written.
    int write(const void* buffer, size_t len);
    // Closes and reports whether everything reached the file (0) or not.
    int close();
};

enum class PathKind { none, file, folder, other };

// Kind and size of a path; PathKind::none when it cannot be examined.
PathKind path_kind(const char* path, uint64_t* size = nullptr);

// A folder's path ready for file names to be appended: a separator is added
// when it does not end in one ("" stays "", the current folder).
std::string folder_path(const char* path);

// The entries of a folder in the order the system lists them. 0 or -1.
int list_folder(const char* path, std::vector<std::string>& names);

// Empties `v` and reserves room for `n` bytes, on large pages where the
// system offers them. Call it before anything is written to the vector.
void reserve_region(std::vector<uint8_t>& v, size_t n);

// Reads `len` bytes from the start of a file into `out`. 0, or -1 with `out`
// empty when the file is shorter or unreadable.
int read_file(const char* path, size_t len, std::vector<uint8_t>& out);

// Replaces the file at `path` with `len` bytes as a whole (files/output.h):
// they go to a temporary file of this process beside it, reach the disk, and
// the temporary is renamed over the file; the rename is then put on the disk
// too. A crash or a full disk leaves either the old file or the new one,
// never a part. A symbolic link is followed and stays; a device or a pipe is
// written in place. 0, or -1 with the old file intact and no temporary left
// behind.
int write_file_atomic(const char* path, const void* data, size_t len);
inline int write_file_atomic(const char* path, std::span<const uint8_t> bytes) {
    return write_file_atomic(path, bytes.data(), bytes.size());
}
inline int write_file_atomic(const char* path, std::string_view text) {
    return write_file_atomic(path, text.data(), text.size());
}

// Reads a whole regular file of at most `limit` bytes. 0, or -1 with a
// message ("not a regular file", "larger than ...", "cannot be read").
int read_regular_file(const char* path, size_t limit, std::vector<uint8_t>& out, std::string& error);

// Splits text into lines (LF, CR LF or a lone CR end a line; the last line
// needs no end). 0, or -1 with `bad_line` set (from 1) when a line is longer
// than `max_line` bytes.
int split_lines(const std::vector<uint8_t>& text, size_t max_line, std::vector<std::string>& lines,
                size_t& bad_line);
