// Install discovery on Windows: the GOG installer's registry keys, Steam's
// install path in the registry and its library list, and the usual folders
// of each drive. The keys are written with the system's reg tool and the
// drive folders made on C:, so this runs only where both are scratch: in the
// throw-away Wine prefix of scripts/windows_test.sh, which says so with
// TARN_SCRATCH_REGISTRY=1. Elsewhere the tests are skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/install.h"
#include "files/manifest.h"
#include "files/syspath.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

const char* const GOG_KEY = "HKLM\\Software\\GOG.com\\Games";
const char* const STEAM_KEY = "HKCU\\Software\\Valve\\Steam";

fs::path native(const std::string& utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string utf8_of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

// The system's reg tool with the given arguments (UTF-8), its output
// dropped. 0 on success.
int reg(const std::string& arguments) {
    const std::string command = "reg " + arguments + " >NUL 2>NUL";
    return _wsystem(wide_from_utf8(command.c_str()).c_str());
}

// A string value under a key; GOG's installer writes into the 32-bit view.
void reg_text(const std::string& key, const std::string& value, const std::string& text, bool view32 = false) {
    ASSERT_EQ(reg("add \"" + key + "\" /v " + value + " /t REG_SZ /d \"" + text + "\" /f" + (view32 ? " /reg:32" : "")),
              0)
        << key << " " << value;
}

class Discovery : public ::testing::Test {
protected:
    fs::path root;
    std::string T = vx_game().title;

    void SetUp() override {
        const char* scratch_registry = std::getenv("TARN_SCRATCH_REGISTRY");
        if (!scratch_registry || std::string(scratch_registry) != "1")
            GTEST_SKIP() << "writes the registry and C:\\: only in a scratch Wine prefix (TARN_SCRATCH_REGISTRY=1)";
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = fs::absolute(fs::path(TARN_TEST_BINARY_DIR) / "scratch" / ("windows_install_" + name));
        fs::remove_all(root);
        fs::create_directories(root);
        clean();
        _wputenv_s(L"QW_STEAM_ROOT", L"");
    }

    void TearDown() override {
        if (!root.empty()) clean();
    }

    void clean() {
        reg(std::string("delete \"") + GOG_KEY + "\" /f /reg:32");
        reg(std::string("delete \"") + STEAM_KEY + "\" /f");
        std::error_code ec;
        for (const char* folder : {"C:\\GOG Games", "C:\\Games", "C:\\Tarnhelm"}) fs::remove_all(folder, ec);
    }

    // An install folder as the PC release lays it out; its path in UTF-8.
    std::string install(const fs::path& folder) const {
        const fs::path program = folder / "resources" / "game" / vx_game().files[FILE_PROGRAM].name;
        fs::create_directories(program.parent_path());
        std::ofstream(program, std::ios::binary) << "x";
        return utf8_of(folder);
    }

    static Strings places() {
        static char out[16][1024];
        const int n = game_places("", out, 16);
        return Strings(out, out + n);
    }
};

// GOG: the key of the product id first, then every key whose game name
// holds the title (in its exact case), each install once; folders with
// letters outside the ANSI code page.
TEST_F(Discovery, GogByProductIdThenByGameName) {
    const std::string by_id = install(root / native("GOG Games \xCE\xA9") / T);
    const std::string by_name = install(root / native("\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 J\xC3\xB6s\xC3\xA9") / T);
    const std::string other = install(root / "Other" / T);
    const std::string lower = install(root / "Lower" / T);
    const std::string g = GOG_KEY;
    reg_text(g + "\\" + vx_game().store_id, "path", by_id, true);
    reg_text(g + "\\1000", "gameName", "Other Game", true);
    reg_text(g + "\\1000", "path", other, true);
    reg_text(g + "\\1001", "gameName", T + " Deluxe Edition", true);
    reg_text(g + "\\1001", "path", by_name, true);
    reg_text(g + "\\1002", "gameName", "tarnhelm", true);
    reg_text(g + "\\1002", "path", lower, true);
    reg_text(g + "\\1003", "gameName", T, true);
    reg_text(g + "\\1003", "path", by_id, true);
    reg_text(g + "\\1004", "gameName", T, true);
    reg_text(g + "\\1004", "path", utf8_of(root / "not installed"), true);
    _wputenv_s(L"QW_STEAM_ROOT", wide_from_utf8(utf8_of(root / "no steam").c_str()).c_str());
    EXPECT_EQ(places(), (Strings{by_id, by_name}));
}

// Only the 32-bit view is GOG's: the same key in the 64-bit view is not read.
TEST_F(Discovery, GogOnlyInThe32BitView) {
    const std::string folder = install(root / T);
    ASSERT_EQ(reg(std::string("add \"") + GOG_KEY + "\\" + vx_game().store_id + "\" /v path /t REG_SZ /d \"" + folder +
                  "\" /f /reg:64"),
              0);
    _wputenv_s(L"QW_STEAM_ROOT", wide_from_utf8(utf8_of(root / "no steam").c_str()).c_str());
    EXPECT_EQ(places(), Strings{});
    reg(std::string("delete \"") + GOG_KEY + "\" /f /reg:64");
}

// Steam: the install path from the registry (Steam writes it with forward
// slashes), its own library, then the libraries its libraryfolders.vdf
// names with doubled backslashes; folders beginning with a dot are skipped.
TEST_F(Discovery, SteamFromTheRegistryAndItsLibraries) {
    const fs::path steam = root / native("Steam \xE3\x81\xA6");
    const fs::path library = root / native("Library \xCE\xA9\xCE\xBC");
    const std::string in_root = install(steam / "steamapps" / "common" / T);
    install(steam / "steamapps" / "common" / ".hidden");
    const std::string in_library = install(library / "steamapps" / "common" / "Some Other Name");
    std::string doubled;
    for (char c : utf8_of(library)) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
    std::ofstream(steam / "steamapps" / "libraryfolders.vdf", std::ios::binary)
        << "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" << doubled << "\"\n\t}\n}\n";
    std::string forward = utf8_of(steam);
    for (char& c : forward)
        if (c == '\\') c = '/';
    reg_text(STEAM_KEY, "SteamPath", forward);
    Strings expected = {forward + "\\steamapps\\common\\" + T, utf8_of(library) + "\\steamapps\\common\\Some Other Name"};
    EXPECT_EQ(places(), expected);
    (void)in_root;
    (void)in_library;

    // With QW_STEAM_ROOT set the registry is not read.
    const fs::path custom = root / "custom";
    const std::string in_custom = install(custom / "steamapps" / "common" / T);
    _wputenv_s(L"QW_STEAM_ROOT", wide_from_utf8(utf8_of(custom).c_str()).c_str());
    EXPECT_EQ(places(), Strings{utf8_of(custom) + "\\steamapps\\common\\" + T});
}

// The drives: the four usual folders on every fixed drive, in that order;
// an install reached through the registry and a drive is listed once, the
// names compared in any case.
TEST_F(Discovery, DriveFoldersAfterTheStores) {
    const std::string gog = install(fs::path("C:\\GOG Games") / T);
    install(fs::path("C:\\") / T);
    install(fs::path("C:\\Games") / T);
    std::string upper = gog;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    reg_text(std::string(GOG_KEY) + "\\" + vx_game().store_id, "path", upper, true);
    _wputenv_s(L"QW_STEAM_ROOT", wide_from_utf8(utf8_of(root / "no steam").c_str()).c_str());
    EXPECT_EQ(places(), (Strings{upper, "C:\\" + T, "C:\\Games\\" + T}));
}

}  // namespace
