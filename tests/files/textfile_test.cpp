// The one reader of text files: decoding, line ends, INI lines, numbers,
// cuts between characters, quoting, and what it refuses to open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/fileio.h"
#include "files/textfile.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Deletes and recreates a folder named per test under the test binary directory, so links and the
// fifo from an earlier run cannot make create_symlink or mkfifo fail.
fs::path scratch(const std::string& name) {
    fs::path p = fs::path(TARN_TEST_BINARY_DIR) / "scratch" / ("textfile_" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// Splits text with text_next_line and also checks that the line counter in TextLines ends equal to
// the number of lines yielded.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    TextLines lines{text};
    std::string_view line;
    while (text_next_line(lines, line)) out.emplace_back(line);
    EXPECT_EQ(lines.number, out.size());
    return out;
}

TEST(TextFile, DecodesUtf8AndUtf16ByTheirMarks) {
    struct Case {
        const char* name;
        std::string bytes, text;
        bool utf16;
    };
    // A lone surrogate or a trailing odd byte each become one zero byte in the output, the same
    // damage text_line_damaged reports later; bytes with no mark come back unchanged and the flag
    // reads false.
    const Case cases[] = {
        {"plain", "a=1\n", "a=1\n", false},
        {"UTF-8 mark", "\xEF\xBB\xBF" "a=1\n", "a=1\n", false},
        {"UTF-16 LE", "\xFF\xFE" "a\0=\0\xF1\0\n\0"s, "a=\xC3\xB1\n", true},
        {"UTF-16 BE", "\xFE\xFF\0a\x20\xAC"s, "a\xE2\x82\xAC", true},
        {"a pair of surrogates", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\xF0\x9F\x98\x80", true},
        {"a lone high surrogate", "\xFF\xFE\x3D\xD8" "a\0"s, "\0a"s, true},
        {"a lone low surrogate", "\xFF\xFE\x00\xDE"s, "\0"s, true},
        {"a cut last unit", "\xFF\xFE" "a\0b"s, "a\0"s, true},
        {"no mark: left as it is", "a\0=\0"s, "a\0=\0"s, false},
        {"the mark alone", "\xFF\xFE", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts as the opposite of the expected answer, which proves text_decode writes
        // it in every case rather than leaving it alone.
        bool utf16 = !c.utf16;
        EXPECT_EQ(text_decode(c.bytes, &utf16), c.text);
        EXPECT_EQ(utf16, c.utf16);
    }
}

TEST(TextFile, LinesEndAtLfCrLfOrALoneCr) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // CRLF counts as one end and a lone CR as another, so "a\n\r\nb" gives exactly one empty line;
    // a final line end adds no empty trailing line, and NUL is not a line end.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\rc", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\r\n\rb", {"a", "", "b"}},
        {"a\0b\nc"s, {"a\0b"s, "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << testing::PrintToString(c.text);
    EXPECT_TRUE(text_line_damaged("a\0b"s));
    EXPECT_FALSE(text_line_damaged("a b"));
}

TEST(TextFile, IniLines) {
    struct Case {
        std::string line;
        IniLine kind;
        const char* name;
        const char* value;
    };
    // A 5000-character comment is still a comment, so length does not change the kind. Names and
    // values are trimmed, and the value keeps every '=' after the first. An unclosed bracket is
    // other, and only sections and entries fill name or value.
    const Case cases[] = {
        {"", IniLine::blank, "", ""},
        {" \t ", IniLine::blank, "", ""},
        {"; volume=0", IniLine::comment, "", ""},
        {"  # x=1", IniLine::comment, "", ""},
        {"; " + std::string(5000, 'x') + "volume=0", IniLine::comment, "", ""},
        {"[ video ]", IniLine::section, "video", ""},
        {"[video", IniLine::other, "", ""},
        {" key = a = b ", IniLine::entry, "key", "a = b"},
        {"key=", IniLine::entry, "key", ""},
        {"no equals", IniLine::other, "", ""},
    };
    for (const Case& c : cases) {
        std::string_view name, value;
        EXPECT_EQ(text_ini_line(c.line, name, value), c.kind) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }
}

TEST(TextFile, NumbersAreDigitsWithinTheirLimit) {
    struct Case {
        const char* text;
        uint64_t max;
        bool ok;
        uint64_t value;
    };
    // Each limit is probed at max and max+1, and 4294967298 overflows past UINT32_MAX too.
    // Twenty-three nines must fail rather than wrap. Signs, spaces, empty text and trailing
    // letters are refused, but leading zeros are fine.
    const Case cases[] = {
        {"0", 10, true, 0},
        {"10", 10, true, 10},
        {"11", 10, false, 0},
        {"4294967295", UINT32_MAX, true, UINT32_MAX},
        {"4294967296", UINT32_MAX, false, 0},
        {"4294967298", UINT32_MAX, false, 0},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},
        {"99999999999999999999999", UINT64_MAX, false, 0},
        {"-3", 100, false, 0},
        {"+3", 100, false, 0},
        {" 3", 100, false, 0},
        {"3x", 100, false, 0},
        {"", 100, false, 0},
        {"9", 5, false, 0},
        {"007", 10, true, 7},
    };
    for (const Case& c : cases) {
        // A preset value shows that a refused number leaves the output untouched.
        uint64_t v = 12345;
        EXPECT_EQ(text_unsigned(c.text, c.max, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 12345u) << c.text;
    }
}

TEST(TextFile, CutsFallBetweenCharacters) {
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC", face = "\xF0\x9F\x98\x80";
    struct Case {
        std::string text;
        size_t max;
        std::string cut;
    };
    // The cut keeps at most max bytes and never splits a sequence. Euro+euro at 5 keeps one euro
    // (3 bytes), because the second would need 6. A 4-byte face under max 3 gives empty.
    const Case cases[] = {
        {"abc", 5, "abc"},      {"abc", 2, "ab"},           {"a" + e, 2, "a"},       {"a" + e, 3, "a" + e},
        {euro + euro, 4, euro}, {euro + euro, 5, euro},     {euro, 2, ""},           {face + "x", 3, ""},
        {face + "x", 4, face},  {std::string(30, 'a') + e, 31, std::string(30, 'a')},
    };
    for (const Case& c : cases) EXPECT_EQ(text_cut_utf8(c.text, c.max), c.cut) << c.text << " " << c.max;
}

TEST(TextFile, QuotesOnlyWhatTrimmingWouldChange) {
    struct Case {
        const char* value;
        const char* written;
    };
    // Only leading or trailing whitespace, or a value that both starts and ends with a quote, gets
    // wrapped in quotes. Inner quotes in "a \"b\"" are left as they are.
    const Case cases[] = {
        {"", ""},
        {"/games/x", "/games/x"},
        {"/games/x ", "\"/games/x \""},
        {"\t/games/x", "\"\t/games/x\""},
        {"\"q\"", "\"\"q\"\""},
        {"a \"b\"", "a \"b\""},
        {"\"", "\"\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text_quote(c.value), c.written) << c.value;
        // Round trip as a reader would see it: trim the written form, then unquote, and the value
        // comes back exactly.
        EXPECT_EQ(text_unquote(text_trim(text_quote(c.value))), c.value) << c.value;
    }
}

// Only a regular file is opened, and only within the limit; a link to one
// is followed, a link to a device is not opened at all.
TEST(TextFile, ReadsOnlyRegularFilesWithinTheLimit) {
    const fs::path dir = scratch("read");
    // A UTF-16 LE file that must be decoded while its CRLF is kept, since reading does not split
    // lines.
    std::ofstream(dir / "text", std::ios::binary) << "\xFF\xFE" "a\0\r\0\n\0"s;
    std::ofstream(dir / "big", std::ios::binary) << std::string(101, 'x');
    fs::create_symlink(dir / "text", dir / "link");
    // A link to an endless device; the reader must refuse it even though the path is a link.
    fs::create_symlink("/dev/zero", dir / "zero");
    ASSERT_EQ(::mkfifo((dir / "fifo").string().c_str(), 0600), 0);
    struct Case {
        const char* name;
        int result;
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"text", TEXT_READ, "a\r\n", ""},
        {"link", TEXT_READ, "a\r\n", ""},
        {"big", TEXT_REFUSED, "", "larger than 100 bytes"},
        {"zero", TEXT_REFUSED, "", "not a regular file"},
        {"fifo", TEXT_REFUSED, "", "not a regular file"},
        {".", TEXT_REFUSED, "", "not a regular file"},
        {"missing", TEXT_MISSING, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start as "stale" to prove each outcome overwrites them, including an empty
        // error for a missing file.
        std::string text = "stale", error = "stale";
        // The limit is 100, so the 101-byte file is one byte over and refused.
        EXPECT_EQ(text_read_file((dir / c.name).string().c_str(), 100, text, error), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(error, c.error);
    }
}

TEST(FolderPath, EndsInASeparator) {
    struct Case {
        const char* path;
        const char* folder;
    };
    // Null and empty give empty, and a separator is added only when the path does not already end
    // in one.
    for (const Case& c : {Case{nullptr, ""}, Case{"", ""}, Case{"prefs", "prefs/"}, Case{"prefs/", "prefs/"},
                          Case{"/", "/"}, Case{"a/b", "a/b/"}})
        EXPECT_EQ(folder_path(c.path), c.folder) << (c.path ? c.path : "null");
}

}  // namespace
