/*
 * Parses the player's list of game files and refuses the whole list at its first fault.
 * filelist_read loads the file with read_regular_file, views the bytes as text and passes them to
 * filelist_parse, then stamps each entry with the list's path. filelist_parse splits the lines
 * itself, drops comments and blank lines, checks each part against the caller's `known` test, and
 * checks the file name and any checksums. `out` is filled only once every line has passed. Names
 * are lowered in ASCII, so matching ignores case.
 */
#include "files/filelist.h"

#include <unordered_map>

#include "files/fileio.h"

namespace {

// Only spaces and tabs are removed; other whitespace stays part of the text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// ASCII letters only; bytes of multi-byte UTF-8 pass through unchanged.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// An empty string counts as all hex, so callers test for emptiness themselves.
bool all_hex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// A comment runs from a ';' or '#' at the start of the line or after a
// space or tab to the end of the line.
std::string_view strip_comment(std::string_view line) {
    // "a = b ; x" yields "a = b ", but in "a=b;x" the ';' follows a letter, so the name becomes
    // "b;x".
    for (size_t i = 0; i < line.size(); ++i)
        if ((line[i] == ';' || line[i] == '#') && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t'))
            return line.substr(0, i);
    return line;
}

// Why a player's file name cannot be used, or nullptr: only a bare name is
// ever compared with the files found, never opened as a path.
const char* bad_file_name(std::string_view name) {
    if (name.empty()) return "no file name after '='";
    if (name.size() > 255) return "the file name is longer than 255 bytes";
    // "..", anywhere in the name, refuses it, so "a..b" is refused as well.
    if (name.find_first_of("/\\:") != std::string_view::npos || name.find("..") != std::string_view::npos)
        return "a file name with a folder in it (give the name alone)";
    return nullptr;
}

std::string at_line(size_t line, const std::string& why) { return "line " + std::to_string(line) + ": " + why; }

}  // namespace

int filelist_parse(std::string_view text, const FilelistKnown& known, std::vector<ListedFile>& out,
                   std::string& error) {
    // Cleared first, so a refused list leaves `out` empty.
    out.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark some editors add
    std::vector<ListedFile> files;
    // Maps a lower-case file name to the index of its first entry in `files`.
    std::unordered_map<std::string, size_t> first_of;  // a file's first entry
    size_t number = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        ++number;
        at = end;
        if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        if (at < text.size()) ++at;

        // Tested before the comment is stripped, so comment bytes count toward the limit.
        if (line.size() > FILELIST_MAX_LINE) {
            error = at_line(number, "longer than " + std::to_string(FILELIST_MAX_LINE) + " bytes");
            return -1;
        }
        for (char c : line) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Bytes from 0x80 up pass, so UTF-8 text is accepted.
            if ((u < 0x20 && c != '\t') || u == 0x7F) {
                error = at_line(number, "binary data, not text");
                return -1;
            }
        }
        line = trim(strip_comment(line));
        if (line.empty()) continue;
        // Only the first '=' splits the line; any later '=' stays in the value.
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = at_line(number, "expected PART = FILE [, crc32 [, sha1]]");
            return -1;
        }
        ListedFile f;
        f.line = number;
        f.part = lower(trim(line.substr(0, eq)));
        if (!known(f.part)) {
            error = at_line(number, "\"" + f.part + "\" is not one of the game's files");
            return -1;
        }
        std::vector<std::string_view> fields;
        // Always yields at least one field. "x," gives "x" and an empty field, and an empty
        // checksum field is skipped.
        for (std::string_view rest = line.substr(eq + 1);;) {
            const size_t comma = rest.find(',');
            fields.push_back(trim(rest.substr(0, comma)));
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (fields.size() > 3) {
            error = at_line(number, "more than a file name, a CRC-32 and a SHA-1");
            return -1;
        }
        if (const char* why = bad_file_name(fields[0])) {
            error = at_line(number, why);
            return -1;
        }
        f.file = lower(fields[0]);
        if (fields.size() > 1 && !fields[1].empty()) {
            std::string_view crc = fields[1];
            // "0x" alone is not stripped, so all_hex rejects its 'x'.
            if (crc.size() > 2 && crc[0] == '0' && (crc[1] == 'x' || crc[1] == 'X')) crc.remove_prefix(2);
            if (crc.empty() || crc.size() > 8 || !all_hex(crc)) {
                error = at_line(number, "\"" + std::string(fields[1]) + "\" is not a CRC-32 (8 hexadecimal digits)");
                return -1;
            }
            // At most 8 hex digits always fit in 32 bits, so the conversion cannot overflow.
            f.crc32 = uint32_t(std::stoul(std::string(crc), nullptr, 16));
            f.has_crc32 = true;
        }
        if (fields.size() > 2 && !fields[2].empty()) {
            if (fields[2].size() != 40 || !all_hex(fields[2])) {
                error = at_line(number, "\"" + std::string(fields[2]) + "\" is not a SHA-1 (40 hexadecimal digits)");
                return -1;
            }
            f.sha1 = lower(fields[2]);
        }
        auto [first, fresh] = first_of.emplace(f.file, files.size());
        // The same file given again for the same part is accepted and kept twice; given for
        // another part, the error names the first entry's line.
        if (!fresh && files[first->second].part != f.part) {
            const ListedFile& g = files[first->second];
            error = at_line(number, f.file + " is already given for " + g.part + " on line " + std::to_string(g.line));
            return -1;
        }
        files.push_back(std::move(f));
    }
    out = std::move(files);
    return 0;
}

int filelist_read(const char* path, const FilelistKnown& known, std::vector<ListedFile>& out, std::string& error) {
    out.clear();
    std::vector<uint8_t> bytes;
    std::string why;
    if (read_regular_file(path, FILELIST_MAX_BYTES, bytes, why) != 0) {
        // A read fault joins with ": ", and a parse fault below joins with ", ", giving "path,
        // line N: ...".
        error = std::string(path) + ": " + why + "; it is not used";
        return -1;
    }
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (filelist_parse(text, known, out, why) != 0) {
        error = std::string(path) + ", " + why + "; it is not used";
        return -1;
    }
    // Set only after a successful parse, so a refused list carries no path.
    for (ListedFile& f : out) f.list = path;
    return 0;
}
