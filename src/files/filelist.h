// The player's list of game files (tarn-files.ini): which of the player's
// own files plays which part of the game, optionally with its checksums, so
// that a copy whose files carry other names loads without a new build.
//
//     ; comment (also # ...), blank lines are skipped
//     PART_NAME = PLAYER_FILE_NAME [, crc32 [, sha1]]
//
// PART_NAME is one of the game's file names (a PC release file or a file of
// the MAME sets); PLAYER_FILE_NAME is a bare file name, compared without
// regard to case. A list is taken whole or not at all: any fault refuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct ListedFile {
    std::string part;  // the game's name for the part, lower case
    std::string file;  // the player's file name, lower case
    uint32_t crc32 = 0;
    bool has_crc32 = false;
    std::string sha1;  // 40 lower-case hex digits, or empty
    size_t line = 0;
    std::string list;  // the list file it came from (filled by filelist_read)
};

inline constexpr size_t FILELIST_MAX_BYTES = 64 * 1024;
inline constexpr size_t FILELIST_MAX_LINE = 1024;

// Whether a lower-case name is one of the game's parts.
using FilelistKnown = std::function<bool(std::string_view)>;

// Reads the text of a list. 0 with `out` filled, or -1 with `error` naming
// the line ("line N: ...").
int filelist_parse(std::string_view text, const FilelistKnown& known, std::vector<ListedFile>& out,
                   std::string& error);

// Reads a list file. Refused when it is not a regular file, is larger than
// FILELIST_MAX_BYTES or holds binary data. 0, or -1 with `error` a whole
// message naming the file (and the line), ending "; it is not used".
int filelist_read(const char* path, const FilelistKnown& known, std::vector<ListedFile>& out, std::string& error);
