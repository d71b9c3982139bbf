// The player's file list: what a list says, and every list that is refused
// whole with the line at fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/filelist.h"
#include "fixtures.h"

namespace {

namespace fs = std::filesystem;

// Accepts only these three names, all in lowercase and compared exactly. The "any letter case"
// case therefore passes only if the parser hands the part name over already lowercased.
bool known(std::string_view name) { return name == "tarn_fix.bin" || name == "tarn_zoom.bin" || name == "vx-zoom.lo"; }

// A list's entries as "part=file[,crc][,sha1]@line", one a line.
std::string entries(const std::vector<ListedFile>& files) {
    // The CRC is printed as eight lowercase hex digits with leading zeros, so a list that says
    // "0xff" shows as ",000000ff". The SHA-1 is copied as stored.
    std::string out;
    for (const ListedFile& f : files) {
        out += f.part + "=" + f.file;
        if (f.has_crc32) {
            // Twelve bytes fit the comma, the eight digits and the terminator (ten bytes).
            char crc[12];
            std::snprintf(crc, sizeof crc, ",%08x", f.crc32);
            out += crc;
        }
        // An entry with a SHA-1 but no CRC prints as "file,sha1". This is how the "a SHA-1 alone"
        // case is told apart from one with both values.
        if (!f.sha1.empty()) {
            out += ',';
            out += f.sha1;
        }
        out += '@';
        // The line number counts every source line from 1, comments and blank lines included, so
        // the cases can check where each entry came from.
        out += std::to_string(f.line);
        out += '\n';
    }
    return out;
}

// The upper-case tail lets the cases check that a parsed SHA-1 comes back all lowercase.
const std::string SHA1 = "0123456789abcdef0123456789ABCDEF01234567";

// Each case gives a list's text and the entries expected from it. Lowercasing applies to both the
// part and the file, and a repeated part keeps every line, even when both lines name the same file
// ("a" and "A" become two "a" entries).
TEST(FileList, WhatAListSays) {
    struct Case {
        const char* label;
        std::string text;
        std::string entries;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"comments and blank lines", "; a comment\n# another\n\n   \t\n", ""},
        {"one entry, spaces around", "  tarn_fix.bin =  fix.dat  \n", "tarn_fix.bin=fix.dat@1\n"},
        {"any letter case", "TARN_FIX.BIN=Fix.DAT", "tarn_fix.bin=fix.dat@1\n"},
        {"CR LF and lone CR line ends", "tarn_fix.bin = a\r\ntarn_zoom.bin = b\rvx-zoom.lo = c",
         "tarn_fix.bin=a@1\ntarn_zoom.bin=b@2\nvx-zoom.lo=c@3\n"},
        {"a byte-order mark", "\xEF\xBB\xBFtarn_fix.bin = a", "tarn_fix.bin=a@1\n"},
        {"a comment after the values", "tarn_fix.bin = my fix.bin ; from the GOG copy\n",
         "tarn_fix.bin=my fix.bin@1\n"},
        {"';' and '#' inside a name", "tarn_fix.bin = fix;1#2.bin", "tarn_fix.bin=fix;1#2.bin@1\n"},
        {"a CRC-32", "tarn_fix.bin = a, 1A2b3C4d", "tarn_fix.bin=a,1a2b3c4d@1\n"},
        {"a CRC-32 with 0x and fewer digits", "tarn_fix.bin = a, 0xff", "tarn_fix.bin=a,000000ff@1\n"},
        {"a CRC-32 and a SHA-1", "tarn_fix.bin = a, 00000001, " + SHA1,
         "tarn_fix.bin=a,00000001,0123456789abcdef0123456789abcdef01234567@1\n"},
        {"a SHA-1 alone", "tarn_fix.bin = a, , " + SHA1, "tarn_fix.bin=a,0123456789abcdef0123456789abcdef01234567@1\n"},
        {"two files for one part", "tarn_fix.bin = a\ntarn_fix.bin = b", "tarn_fix.bin=a@1\ntarn_fix.bin=b@2\n"},
        {"one file twice for one part", "tarn_fix.bin = a\ntarn_fix.bin = A", "tarn_fix.bin=a@1\ntarn_fix.bin=a@2\n"},
        {"UTF-8 names", "tarn_fix.bin = f\xC3\xBCr.bin", "tarn_fix.bin=f\xC3\xBCr.bin@1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ListedFile> files;
        std::string error;
        // ASSERT stops at the first list that is refused and prints the parser's message, so one
        // bad case does not hide behind the next.
        ASSERT_EQ(filelist_parse(c.text, known, files, error), 0) << error;
        EXPECT_EQ(entries(files), c.entries);
    }
}

TEST(FileList, ADamagedOrHostileListIsRefusedAtItsLine) {
    struct Case {
        const char* label;
        std::string text;
        const char* error;
    };
    // The NUL case is built with an explicit length of 20 so that the "\0y" at its end stays in
    // the text; a plain literal would stop at the NUL. The long name is 256 bytes, one past the
    // 255 allowed.
    const Case cases[] = {
        {"no '='", "tarn_fix.bin = a\ntarn_zoom.bin b", "line 2: expected PART = FILE [, crc32 [, sha1]]"},
        {"not a part of the game", "tarn_fix.bin = a\n\nreadme.txt = b", "line 3: \"readme.txt\" is not one of the game's files"},
        {"no file name", "tarn_fix.bin =  ; nothing", "line 1: no file name after '='"},
        {"a folder in the name", "tarn_fix.bin = sub/fix.bin", "line 1: a file name with a folder in it (give the name alone)"},
        {"a backslash folder", "tarn_fix.bin = ..\\fix.bin", "line 1: a file name with a folder in it (give the name alone)"},
        {"the parent folder", "tarn_fix.bin = ..", "line 1: a file name with a folder in it (give the name alone)"},
        {"a drive", "tarn_fix.bin = C:fix.bin", "line 1: a file name with a folder in it (give the name alone)"},
        {"a name too long", "tarn_fix.bin = " + std::string(256, 'a'), "line 1: the file name is longer than 255 bytes"},
        {"a CRC-32 that is not one", "tarn_fix.bin = a, 12345678g", "line 1: \"12345678g\" is not a CRC-32 (8 hexadecimal digits)"},
        {"a CRC-32 too long", "tarn_fix.bin = a, 123456789", "line 1: \"123456789\" is not a CRC-32 (8 hexadecimal digits)"},
        {"a SHA-1 too short", "tarn_fix.bin = a, 1, abc", "line 1: \"abc\" is not a SHA-1 (40 hexadecimal digits)"},
        {"too many values", "tarn_fix.bin = a, 1, " + SHA1 + ", x", "line 1: more than a file name, a CRC-32 and a SHA-1"},
        {"one file for two parts", "tarn_fix.bin = a\ntarn_zoom.bin = A", "line 2: a is already given for tarn_fix.bin on line 1"},
        {"a NUL byte", std::string("tarn_fix.bin = a\nx\0y", 20), "line 2: binary data, not text"},
        {"control bytes", "tarn_fix.bin = \x01\x02", "line 1: binary data, not text"},
        {"a line too long", "; " + std::string(1100, 'x'), "line 1: longer than 1024 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The vector starts with one entry so that the empty() check below shows a refused list
        // clears what it was given, instead of just leaving it alone.
        std::vector<ListedFile> files{ListedFile{}};
        std::string error;
        EXPECT_EQ(filelist_parse(c.text, known, files, error), -1);
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(files.empty());
    }
}

// Reading the file: only a regular file of text within the size limit.
TEST(FileList, ReadingRefusesWhatIsNotASmallTextFile) {
    // A fresh scratch folder for each run, so files left by an earlier run cannot change the
    // outcome.
    const fs::path dir = fixtures::scratch("filelist_read");
    struct Case {
        const char* label;
        std::function<fs::path()> make;
        std::string error;  // {path} is the list's path; empty when read
    };
    const Case cases[] = {
        {"a good list", [&] {
             fixtures::write_file(dir / "good.ini", fixtures::to_bytes("tarn_fix.bin = fix.dat\n"));
             return dir / "good.ini";
         }, ""},
        {"a folder", [&] {
             fs::create_directories(dir / "folder.ini");
             return dir / "folder.ini";
         }, "{path}: not a regular file; it is not used"},
        {"a huge file", [&] {
             // One byte past FILELIST_MAX_BYTES; the expected message gives the limit as 65536.
             fixtures::write_file(dir / "huge.ini", fixtures::Bytes(FILELIST_MAX_BYTES + 1, '#'));
             return dir / "huge.ini";
         }, "{path}: larger than 65536 bytes; it is not used"},
        {"random bytes", [&] {
             // Seed 3 makes the 4000 bytes the same on every run. The expected error comes from
             // the text check and is prefixed with the path.
             fixtures::write_file(dir / "random.ini", fixtures::random_bytes(4000, 3));
             return dir / "random.ini";
         }, "{path}, line 1: binary data, not text; it is not used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path path = c.make();
        std::vector<ListedFile> files;
        std::string error;
        std::string expected = c.error;
        // 6 is the length of "{path}". Only the first placeholder is replaced, and each message
        // has at most one.
        if (size_t at = expected.find("{path}"); at != std::string::npos) expected.replace(at, 6, path.string());
        // An empty expected message means the list must be accepted (0); any other message means
        // it must be refused (-1).
        EXPECT_EQ(filelist_read(path.string().c_str(), known, files, error), expected.empty() ? 0 : -1);
        EXPECT_EQ(error, expected);
        if (expected.empty()) {
            ASSERT_EQ(files.size(), 1u);
            // Entries read from a file record the path of the list they came from.
            EXPECT_EQ(files[0].list, path.string());
        }
    }
}

}  // namespace
