// Text files: the player's INI-style files (settings, records, progress,
// sound names, the resume summary) and the headless runner's scripts and
// input logs are all read through these few functions, so that every one
// of them refuses the same things, decodes the same encodings and ends its
// lines the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Makes UTF-8 text of a file's bytes. A UTF-8 byte-order mark is dropped;
// UTF-16 with a byte-order mark (either byte order, as Windows editors save
// it) is converted. A UTF-16 code unit that does not decode (a lone
// surrogate, a last odd byte) becomes a NUL byte, which marks its line as
// damaged. `utf16` (when given) tells whether the bytes were UTF-16.
std::string text_decode(std::string_view bytes, bool* utf16 = nullptr);

// Results of text_read_file.
enum : int {
    TEXT_READ = 0,
    TEXT_MISSING = -1,  // nothing at the path
    TEXT_REFUSED = -2,  // not a regular file, larger than the limit, or unreadable
};

// Reads a whole text file of at most `limit` bytes and decodes it. What is
// not a regular file (a folder, a FIFO, a device, a link to one) is refused
// before it is opened, so that nothing can block or feed bytes forever.
// TEXT_READ; TEXT_MISSING; or TEXT_REFUSED with the reason in `error`
// ("not a regular file", "larger than N bytes", "cannot be read").
int text_read_file(const char* path, size_t limit, std::string& text, std::string& error);

// The lines of a text one by one. A line ends at LF, CR LF or a lone CR;
// the last line needs no end. Nothing is copied.
struct TextLines {
    std::string_view text;
    size_t at = 0;
    size_t number = 0;  // of the line last returned, counted from 1
};
// The next line without its end, or false after the last one.
bool text_next_line(TextLines& lines, std::string_view& line);

// A line is damaged when it holds a NUL byte: no text editor writes one,
// and text_decode leaves one for what it could not decode. Such a line is
// skipped whole, never read up to the NUL.
bool text_line_damaged(std::string_view line);

// One line of an INI-style file, white space trimmed at both ends. A line
// whose first character is ';' or '#' is a comment, however long, and
// whatever it ends with.
enum class IniLine {
    blank,
    comment,
    section,  // "[name]": `name` is the trimmed text between the brackets
    entry,    // "key=value": `name` and `value` trimmed, split at the first '='
    other,    // anything else (skipped by every reader)
};
IniLine text_ini_line(std::string_view line, std::string_view& name, std::string_view& value);

// `text` without white space (blanks, tabs, line ends) at either end.
std::string_view text_trim(std::string_view text);

// A value in double quotes is taken as it stands between them, so that a
// text that begins or ends with white space (a folder name can) survives
// the trimming. text_quote adds the quotes only where they are needed.
std::string_view text_unquote(std::string_view value);
std::string text_quote(std::string_view value);

// A decimal number as the program writes them: digits only, no sign, no
// white space, nothing after, and at most `max`. False otherwise (a
// negative or overflowing number is not read as some other number).
bool text_unsigned(std::string_view text, uint64_t max, uint64_t& out);

// The longest start of `text` of at most `max` bytes that does not end in
// the middle of a UTF-8 character.
std::string_view text_cut_utf8(std::string_view text, size_t max);
