/*
 * Reads small text files whole, turns UTF-8 or UTF-16 marked text into plain UTF-8, and splits it
 * into lines and INI-style entries. text_read_file checks the path's kind and size, reads it, and
 * refuses a file that grew during the read. text_next_line walks a TextLines cursor, and
 * text_ini_line sorts each line into blank, comment, section, entry or other. Undecodable UTF-16
 * becomes NUL bytes, which text_line_damaged detects.
 */
#include "files/textfile.h"

#include "files/fileio.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Picks 1 to 4 bytes by code point range; for example, 0xE9 becomes C3 A9.
void append_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string from_utf16(std::string_view bytes, bool big_endian) {
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 4);
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t i) -> uint32_t {
        const auto a = static_cast<uint8_t>(bytes[2 * i]), b = static_cast<uint8_t>(bytes[2 * i + 1]);
        return big_endian ? (uint32_t{a} << 8 | b) : (uint32_t{b} << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        const uint32_t u = unit(i);
        // A high half followed by a low half combines into one code point. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back('\0');  // a lone half of a pair
        } else {
            append_utf8(out, u);
        }
    }
    if (bytes.size() % 2) out.push_back('\0');  // a cut last unit
    return out;
}

}  // namespace

std::string text_decode(std::string_view bytes, bool* utf16) {
    if (utf16) *utf16 = false;
    // The UTF-8 mark is stripped. Text without any mark is returned unchanged, and *utf16 stays
    // false.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    const bool le = bytes.substr(0, 2) == "\xFF\xFE", be = bytes.substr(0, 2) == "\xFE\xFF";
    if (!le && !be) return std::string(bytes);
    if (utf16) *utf16 = true;
    return from_utf16(bytes.substr(2), be);
}

int text_read_file(const char* path, size_t limit, std::string& text, std::string& error) {
    text.clear();
    error.clear();
    uint64_t size = 0;
    const PathKind kind = path ? path_kind(path, &size) : PathKind::none;
    // A missing path returns TEXT_MISSING with an empty error. A folder, a device, or a file
    // larger than `limit` is refused before anything is read.
    if (kind == PathKind::none) return TEXT_MISSING;
    if (kind != PathKind::file) {
        error = "not a regular file";
        return TEXT_REFUSED;
    }
    if (size > limit) {
        error = "larger than " + std::to_string(limit) + " bytes";
        return TEXT_REFUSED;
    }
    FileHandle file;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (file.open_read(path) != 0 || (size && file.read_at(0, bytes.data(), bytes.size()) != 0)) {
        error = "cannot be read";
        return TEXT_REFUSED;
    }
    // A file that grew since it was measured is not taken half.
    char extra;
    // Reading one byte at the measured size succeeds only if the file has since grown.
    if (file.read_at(static_cast<int64_t>(size), &extra, 1) == 0) {
        error = "changed while it was read";
        return TEXT_REFUSED;
    }
    const bool marked = bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") ||
                        bytes.starts_with("\xFE\xFF");
    text = marked ? text_decode(bytes) : std::move(bytes);
    return TEXT_READ;
}

bool text_next_line(TextLines& lines, std::string_view& line) {
    const std::string_view t = lines.text;
    if (lines.at >= t.size()) return false;
    // A line ends at CR, LF or CR LF, and CR LF is consumed as one break. "a\r\nb" gives "a" then
    // "b", and "a\n\nb" gives "a", "", "b". A final break adds no empty line, because the cursor
    // has reached the end. `number` counts the lines returned.
    size_t end = t.find_first_of("\r\n", lines.at);
    if (end == std::string_view::npos) end = t.size();
    line = t.substr(lines.at, end - lines.at);
    if (end < t.size() && t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n') ++end;
    lines.at = end + 1;
    ++lines.number;
    return true;
}

bool text_line_damaged(std::string_view line) { return line.find('\0') != std::string_view::npos; }

IniLine text_ini_line(std::string_view line, std::string_view& name, std::string_view& value) {
    name = value = {};
    line = trim(line);
    if (line.empty()) return IniLine::blank;
    if (line[0] == ';' || line[0] == '#') return IniLine::comment;
    // A section name is the trimmed text between '[' and the first ']'; anything after the ']' is
    // ignored.
    if (line[0] == '[') {
        const size_t close = line.find(']');
        if (close == std::string_view::npos) return IniLine::other;
        name = trim(line.substr(1, close - 1));
        return IniLine::section;
    }
    // An entry splits at the first '=', so "a = b=c" gives the name "a" and the value "b=c".
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return IniLine::other;
    name = trim(line.substr(0, eq));
    value = trim(line.substr(eq + 1));
    return IniLine::entry;
}

std::string_view text_trim(std::string_view text) { return trim(text); }

std::string_view text_unquote(std::string_view value) {
    // Strips exactly one pair of quotes; a lone '"' is kept.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

std::string text_quote(std::string_view value) {
    // Quotes only a value that trimming or text_unquote would otherwise change. For example,
    // "\"x\"" is written as ""x"" and unquotes back to "x" with its quotes.
    const bool needed =
        !value.empty() && (value.front() == '"' || is_blank(value.front()) || is_blank(value.back()));
    if (!needed) return std::string(value);
    std::string out;
    out.reserve(value.size() + 2);
    out.push_back('"');
    out.append(value);
    out.push_back('"');
    return out;
}

bool text_unsigned(std::string_view text, uint64_t max, uint64_t& out) {
    if (text.empty()) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Accepts digits only, with no sign or spaces. v × 10 + digit stays within max exactly
        // when v <= (max - digit) / 10. With max 255, "256" reaches v = 25 and digit 6, and (255 -
        // 6) / 10 = 24 rejects it, while "255" passes with 25 <= 25.
        if (digit > max || v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

std::string_view text_cut_utf8(std::string_view text, size_t max) {
    if (text.size() <= max) return text;
    size_t n = max;
    // Back to the first byte of the character that the cut falls in.
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}
