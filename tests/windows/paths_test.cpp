// UTF-8 paths and environment texts on Windows: names with letters outside
// every ANSI code page (Greek, Japanese, a character beyond the 16-bit
// range) and the usual accented ones, through every route the program's
// files take: the C library (file_open, file_remove), SDL's file functions
// (fileio), the settings file and a player file read line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "features/progress.h"
#include "files/fileio.h"
#include "files/syspath.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;

// UTF-8 as the program holds it, and the same name as the system's path.
struct Name {
    const char* label;
    const char* utf8;
};

const Name NAMES[] = {
    {"accents", "C\xC3\xA9sar J\xC3\xB6s\xC3\xA9"},                         // César Jösé
    {"greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},                  // Ωμέγα
    {"japanese", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xE3\x81\xA6"},      // ゲーム て
    {"beyond 16 bits", "pad \xF0\x9F\x8E\xAE"},                             // pad 🎮
};

void PrintTo(const Name& name, std::ostream* out) { *out << name.label; }

fs::path native(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// A folder of its own under the build folder, named `name` in UTF-8.
fs::path scratch(const std::string& test, const std::string& name) {
    const fs::path p = fs::absolute(fs::path(TARN_TEST_BINARY_DIR) / "scratch" / ("windows_" + test) / native(name));
    fs::remove_all(p.parent_path());
    fs::create_directories(p);
    return p;
}

class Paths : public ::testing::TestWithParam<Name> {
protected:
    fs::path dir;
    std::string dir8;  // the folder in UTF-8 with a separator at the end
    void SetUp() override {
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : test)
            if (c == '/') c = '_';
        dir = scratch(test, GetParam().utf8);
        dir8 = utf8_of(dir) + "\\";
    }
};

// The C library route: what the traces, the fingerprints, the WAV and the
// player files read line by line use. Binary mode whatever the caller
// asked: the bytes written are the bytes on the disk.
TEST_P(Paths, CLibraryOpensWritesAndRemoves) {
    const std::string file = dir8 + GetParam().utf8 + ".txt";
    std::FILE* f = file_open(file.c_str(), "w");
    ASSERT_NE(f, nullptr) << file;
    std::fputs("one\ntwo\n", f);
    std::fclose(f);
    EXPECT_EQ(slurp(native(file)), "one\ntwo\n");

    f = file_open(file.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[16] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(line, "one\n");

    EXPECT_EQ(file_remove(file.c_str()), 0);
    EXPECT_FALSE(fs::exists(native(file)));
    EXPECT_NE(file_remove(file.c_str()), 0);
}

// SDL's route: what the game files, the settings, the slots and the
// screenshots use, including the folder listing the loader and the
// discovery rely on.
TEST_P(Paths, FileHelpersTakeUtf8) {
    const std::string file = dir8 + GetParam().utf8 + ".bin";
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    ASSERT_EQ(write_file_atomic(file.c_str(), std::span<const uint8_t>(bytes)), 0) << file;
    uint64_t size = 0;
    EXPECT_EQ(path_kind(file.c_str(), &size), PathKind::file);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(path_kind(utf8_of(dir).c_str()), PathKind::folder);
    std::vector<uint8_t> back;
    ASSERT_EQ(read_file(file.c_str(), bytes.size(), back), 0);
    EXPECT_EQ(back, bytes);
    std::vector<std::string> names;
    ASSERT_EQ(list_folder(utf8_of(dir).c_str(), names), 0);
    EXPECT_EQ(names, std::vector<std::string>{std::string(GetParam().utf8) + ".bin"});
}

// The settings file in a preferences folder under a user name of such
// letters, naming a game folder of such letters.
TEST_P(Paths, SettingsFileRoundTrip) {
    const std::string ini = dir8 + "tarn.ini";
    Settings out;
    config_defaults(out);
    const std::string roms = "C:\\Users\\" + std::string(GetParam().utf8) + "\\Juegos\\Tarnhelm";
    std::snprintf(out.roms, sizeof out.roms, "%s", roms.c_str());
    ASSERT_EQ(config_save(out, ini.c_str()), 0);
    EXPECT_TRUE(fs::is_regular_file(native(ini)));
    Settings in;
    config_defaults(in);
    ASSERT_EQ(config_load(in, ini.c_str()), CONFIG_LOADED);
    EXPECT_STREQ(in.roms, roms.c_str());
}

// A player file read line by line through the C library.
TEST_P(Paths, PlayerFileReadLineByLine) {
    const std::string path = dir8 + "progress.ini";
    std::ofstream(native(path), std::ios::binary) << "[progress]\r\nunlocked=3\r\nboss_rush=1\r\n";
    progress_reset();
    progress_load(path.c_str());
    EXPECT_EQ(progress_unlocked(), 3);
    EXPECT_EQ(progress_rush_unlocked(), 1);
    progress_reset();
}

INSTANTIATE_TEST_SUITE_P(Names, Paths, ::testing::ValuesIn(NAMES), [](const auto& info) {
    std::string n = info.param.label;
    for (char& c : n)
        if (c == ' ') c = '_';
    return n;
});

// Environment texts (QW_PREF, QW_LOAD_STATE, ...) reach the program as UTF-8,
// whatever the ANSI code page.
TEST(Environment, TextsAreUtf8) {
    for (const Name& name : NAMES) {
        const std::string value = std::string("C:\\Users\\") + name.utf8 + "\\prefs\\";
        ASSERT_EQ(_wputenv_s(L"TARN_PATH_TEST", wide_from_utf8(value.c_str()).c_str()), 0);
        const char* got = env_text("TARN_PATH_TEST");
        ASSERT_NE(got, nullptr) << name.label;
        EXPECT_STREQ(got, value.c_str()) << name.label;
    }
    // A text handed out earlier stays valid after the variable changed.
    ASSERT_EQ(_wputenv_s(L"TARN_PATH_TEST", L"first"), 0);
    const char* first = env_text("TARN_PATH_TEST");
    ASSERT_EQ(_wputenv_s(L"TARN_PATH_TEST", L"second"), 0);
    EXPECT_STREQ(env_text("TARN_PATH_TEST"), "second");
    EXPECT_STREQ(first, "first");
    ASSERT_EQ(_wputenv_s(L"TARN_PATH_TEST", L""), 0);
    EXPECT_EQ(env_text("TARN_UNSET_VARIABLE_FOR_TEST"), nullptr);
}

TEST(Environment, ConversionBothWays) {
    for (const Name& name : NAMES) EXPECT_EQ(utf8_from_wide(wide_from_utf8(name.utf8).c_str()), name.utf8);
    // Not UTF-8 at all: refused rather than guessed.
    EXPECT_TRUE(wide_from_utf8("\xFF\xFE").empty());
    EXPECT_TRUE(wide_from_utf8("").empty());
    EXPECT_TRUE(wide_from_utf8(nullptr).empty());
}

}  // namespace
