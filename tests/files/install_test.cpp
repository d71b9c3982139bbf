// Install discovery on a fake home folder: HOME, QW_STEAM_ROOT and WINEPREFIX
// point into a scratch tree the tests build, so the machine's own installs
// never show.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/install.h"
#include "files/manifest.h"
#include "fixtures.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// SetUp saves HOME, QW_STEAM_ROOT and WINEPREFIX, points HOME at the scratch tree and clears the
// other two. TearDown puts all three back and unlocks every folder. Each test builds installs
// under root, calls places() and compares the list, order included.
class Discovery : public ::testing::Test {
protected:
    fs::path root, home, base;

    void SetUp() override {
        // Saved in the order of VARIABLES, so TearDown can restore each one by index.
        for (const char* name : VARIABLES) {
            const char* v = std::getenv(name);
            saved.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
        // A scratch folder named after the running test, so no two tests share a tree.
        root = fixtures::scratch(std::string("install_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        home = root / "home";
        base = root / "program";
        fs::create_directories(home);
        fs::create_directories(base);
        setenv("HOME", home.c_str(), 1);
        // Cleared so that a value set in the shell running the tests cannot add roots of its own.
        unsetenv("QW_STEAM_ROOT");
        unsetenv("WINEPREFIX");
    }

    void TearDown() override {
        for (size_t i = 0; i < std::size(VARIABLES); ++i) {
            if (saved[i])
                setenv(VARIABLES[i], saved[i]->c_str(), 1);
            else
                unsetenv(VARIABLES[i]);
        }
        // Give back any folder a test locked, so the next run can clear it.
        std::error_code ec;
        // The error_code overloads and skip_permission_denied keep a locked folder from throwing.
        // Symlinks are skipped so that the permission change never reaches a target outside root.
        // Without this, a folder left at no permissions would stop the next run from clearing its
        // scratch.
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }

    // An install folder as the PC release lays it out.
    static std::string install(const fs::path& folder, const std::string& resources = "resources",
                               const std::string& game = "game", const char* program = nullptr) {
        // Writes a 3-byte program file at folder/resources/game/<name>. The returned folder is
        // what game_places is expected to report.
        fixtures::write_file(folder / resources / game / (program ? program : vx_game().files[FILE_PROGRAM].name), {1, 2, 3});
        return folder.string();
    }

    static void write_text(const fs::path& path, const std::string& text) {
        fixtures::write_file(path, fixtures::Bytes(text.begin(), text.end()));
    }

    // Every library sits under a numbered key with a "path" entry, in the nested quoted layout of
    // a libraryfolders file.
    static std::string vdf(const Strings& libraries) {
        std::string text = "\"libraryfolders\"\n{\n";
        for (size_t i = 0; i < libraries.size(); ++i)
            text += "\t\"" + std::to_string(i) + "\"\n\t{\n\t\t\"path\"\t\t\"" + libraries[i] +
                    "\"\n\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"1234\"\n\t\t}\n\t}\n";
        return text + "}\n";
    }

    // The 64×1024 buffer is static, so every call overwrites it, and capacity must stay at 64 or
    // below. base is passed with a trailing separator.
    Strings places(int capacity = 16) const {
        static char out[64][1024];
        std::string b = base.string() + "/";
        int n = game_places(b.c_str(), out, capacity);
        return Strings(out, out + n);
    }

    fs::path steam() const { return home / ".local/share/Steam"; }

private:
    static constexpr const char* VARIABLES[] = {"HOME", "QW_STEAM_ROOT", "WINEPREFIX"};
    std::vector<std::optional<std::string>> saved;
};

// The expected list gives the full search order. The two entries from the program folder are
// expected even though neither has the install layout, and "roms" is even a plain file.
TEST_F(Discovery, EverySourceInOrder) {
    const std::string T = vx_game().title;
    fs::create_directories(base / "game");
    fixtures::write_file(base / "roms", {0});
    Strings expected = {(base / "game").string(), (base / "roms").string()};
    // GOG: its installer, Heroic, then the GOG folders inside Wine prefixes.
    fs::path bottle = home / ".local/share/bottles/bottles/Games";
    fs::path heroic_prefix = home / "Games/Heroic/Prefixes/default" / T;
    fs::path proton = steam() / "steamapps/compatdata/4711/pfx";
    expected.push_back(install(home / "GOG Games" / T));
    expected.push_back(install(home / "Games/Heroic" / T));
    expected.push_back(install(home / ".wine/drive_c/GOG Games" / T));
    expected.push_back(install(bottle / "drive_c/Program Files (x86)/GOG Galaxy/Games" / T));
    // Steam: the root's own library, the libraries of its vdf, the next root.
    fs::path library = root / "library";
    write_text(steam() / "steamapps/libraryfolders.vdf", vdf({steam().string(), library.string()}));
    // Found although its folder name is not the title, so folders in a library are matched by
    // layout, not by name.
    expected.push_back(install(steam() / "steamapps/common/Some Other Name"));
    expected.push_back(install(library / "steamapps/common" / T));
    // A second Steam root, under ~/.var, searched after the libraries of the first.
    expected.push_back(install(home / ".var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/common" / T));
    // Common folders, then the same inside each prefix in prefix order.
    expected.push_back(install(home / "Games" / T));
    expected.push_back(install(heroic_prefix / "drive_c/Games" / T));
    expected.push_back(install(proton / "drive_c" / T));

    EXPECT_EQ(places(), expected);
}

// The prefix given in WINEPREFIX is searched as well, and the expected order is that prefix, then
// the root under ~/snap, then the prefix under ~/Games.
TEST_F(Discovery, WinePrefixVariableAndSnapRoot) {
    const std::string T = vx_game().title;
    fs::path prefix = root / "elsewhere prefix";
    std::string gog = install(prefix / "drive_c/GOG Games" / T);
    std::string snap = install(home / "snap/steam/common/.local/share/Steam/steamapps/common" / T);
    std::string lutris = install(home / "Games/tarnhelm/drive_c/Games" / T);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    EXPECT_EQ(places(), (Strings{gog, snap, lutris}));
}

// Only the root named by QW_STEAM_ROOT is searched; installs under the two usual roots must not
// show.
TEST_F(Discovery, SteamRootVariableReplacesTheUsualRoots) {
    fs::path custom = root / "custom steam";
    std::string wanted = install(custom / "steamapps/common/Tarnhelm");
    install(steam() / "steamapps/common/Tarnhelm");
    install(home / ".steam/steam/steamapps/common/Tarnhelm");
    setenv("QW_STEAM_ROOT", custom.c_str(), 1);
    EXPECT_EQ(places(), Strings{wanted});
}

// Each install must be listed once, under the first route that reaches it. B is reached first as
// "C" through common, so it is not listed again from the library. "tarnhelm" is dropped as a
// repeat of "Tarnhelm".
TEST_F(Discovery, OneInstallReachedByManyRoutesIsListedOnce) {
    fs::create_directories(base / "game");
    fs::create_symlink(base / "game", base / "roms");
    // ~/.steam/steam is Steam's own link to its root; the vdf names the root
    // again, with a trailing separator, and a library twice and through a link.
    fs::path common = steam() / "steamapps/common";
    install(common / "A");
    fs::create_directories(home / ".steam");
    fs::create_symlink(steam(), home / ".steam/steam");
    fs::path library = root / "library";
    install(library / "steamapps/common/B");
    fs::create_symlink(library, root / "library link");
    write_text(steam() / "steamapps/libraryfolders.vdf",
               vdf({steam().string() + "/", (root / "library link").string(), library.string(), library.string()}));
    // The same install through a link from the first library.
    fs::create_symlink(library / "steamapps/common/B", common / "C");
    // Names that differ only in capitals count as one place.
    install(common / "Tarnhelm");
    install(common / "tarnhelm");

    // Results use ~/.steam/steam, so the linked root is searched before the folder it links to,
    // and the reported path keeps the route it was found by.
    std::string link = (home / ".steam/steam/steamapps/common/").string();
    EXPECT_EQ(places(), (Strings{(base / "game").string(), link + "A", link + "C", link + "Tarnhelm"}));
}

TEST_F(Discovery, AtMostCapacityPlaces) {
    Strings expected;
    // G19 down to G00 are made in reverse order. The expected list keeps i ≥ 4, which is G15..G00
    // put in front one by one, giving G00..G15. So the list follows name order, not creation
    // order, and is cut at the capacity.
    for (int i = 0; i < 20; ++i) {
        char name[8];
        // Eight bytes hold "Gnn" and the terminator.
        std::snprintf(name, sizeof name, "G%02d", 19 - i);
        std::string p = install(steam() / "steamapps/common" / name);
        if (i >= 4) expected.insert(expected.begin(), p);  // G00..G15 in name order
    }
    EXPECT_EQ(places(16), expected);
    EXPECT_EQ(places(3), Strings(expected.begin(), expected.begin() + 3));
    EXPECT_TRUE(places(0).empty());
}

TEST_F(Discovery, LayoutTestIgnoresCaseAndWantsTheProgramFile) {
    fs::path common = steam() / "steamapps/common";
    // The only one expected: an upper-case spelling of the layout and program name still matches.
    // The others are hidden folders (including one inside a hidden prefix), a program path that is
    // a folder, a different file name, a program placed directly in the install folder, and a
    // plain file.
    std::string upper = install(common / "Upper", "RESOURCES", "Game", "TARN_PROGRAM.BIN");
    install(common / ".Hidden");
    install(home / ".local/share/bottles/bottles/.hidden/drive_c/GOG Games/Tarnhelm");
    fs::create_directories(common / "Folder As Program/resources/game" / vx_game().files[FILE_PROGRAM].name);
    install(common / "Wrong File", "resources", "game", "tarn_bios.bin");
    install(common / "Flat", ".", ".");
    fixtures::write_file(common / "Plain File", {0});
    EXPECT_EQ(places(), Strings{upper});
}

TEST_F(Discovery, LoopsAndLockedFoldersInALibraryAreSkipped) {
    fs::path common = steam() / "steamapps/common";
    std::string good = install(common / "Good");
    // A link to itself, a link to the parent, two links naming each other, and a link to nothing.
    // None may hang or stop the scan, and none is listed.
    fs::create_symlink(common / "Self", common / "Self");
    fs::create_symlink("..", common / "Up");
    fs::create_symlink(common / "Ping", common / "Pong");
    fs::create_symlink(common / "Pong", common / "Ping");
    fs::create_symlink(root / "nowhere", common / "Dangling");
    install(common / "Locked");
    // No permissions on the folder, so it cannot be read.
    fs::permissions(common / "Locked", fs::perms::none);
    // The vdf names a library that is a loop as well.
    fs::create_symlink(root / "lib loop", root / "lib loop");
    write_text(steam() / "steamapps/libraryfolders.vdf", vdf({(root / "lib loop").string()}));

    Strings expected = {good};
    // A process running as root still reads the locked folder, so its install is expected there.
    if (geteuid() == 0) expected.push_back((common / "Locked").string());  // permissions do not bind root
    EXPECT_EQ(places(), expected);
}

// steam_vdf_libraries returns the count and fills the list. Only a lowercase "path" key with its
// value quoted on the same line counts, and each library is listed once. A doubled backslash reads
// as one and a single one stays, so "\\\" becomes "\\".
TEST(SteamVdf, LibrariesFromLines) {
    struct Case {
        const char* label;
        std::string text;
        Strings libraries;
    };
    // Paths of a given length: a slash and filler.
    auto path_of = [](size_t length, char fill) {
        std::string p(length, fill);
        p[0] = '/';
        return p;
    };
    const std::string long_path = path_of(5001, 'x');
    const std::string fits = path_of(1023, 'y');
    const std::string too_long = path_of(1024, 'y');
    const Case cases[] = {
        {"Linux paths", "\"path\"\t\t\"/home/a/.local/share/Steam\"\n  \"path\" \"/mnt/games\"\n",
         {"/home/a/.local/share/Steam", "/mnt/games"}},
        {"written on Windows", "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\r\n",
         {"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary"}},
        {"single backslashes stay", "\"path\" \"E:\\Games\\\\\\Steam\"\n", {"E:\\Games\\\\Steam"}},
        {"each library once", "\"path\" \"/a\"\n\"path\" \"/b\"\n\"path\" \"/a\"\n", {"/a", "/b"}},
        {"last line without end", "\"path\" \"/a\"", {"/a"}},
        {"no closing quote", "\"path\" \"/a\n\"/b\"\n", {}},
        {"other keys", "\"label\" \"/a\"\n\"Path\" \"/b\"\n\"path\"\n\"/c\"\n", {}},
        {"empty path", "\"path\" \"\"\n", {}},
        {"binary inside the path", std::string("\"path\" \"/a\0b\"\n\"path\" \"/c\"\n", 26), {"/c"}},
        {"5000-character path", "\"path\" \"" + long_path + "\"\n\"path\" \"/after\"\n", {"/after"}},
        {"longest path that fits", "\"path\" \"" + fits + "\"\n\"path\" \"" + too_long + "\"\n", {fits}},
        {"rest of an overlong line is no line", "\"path\" \"/head\"" + std::string(1300, ' ') + "\"path\" \"/tail\"\n",
         {"/head"}},
    };
    fs::path dir = fixtures::scratch("install_vdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path file = dir / "libraryfolders.vdf";
        fixtures::write_file(file, fixtures::Bytes(c.text.begin(), c.text.end()));
        Strings got;
        EXPECT_EQ(steam_vdf_libraries(file.c_str(), got), int(c.libraries.size()));
        EXPECT_EQ(got, c.libraries);
    }
    // The stale entry must be cleared even when the file is missing.
    Strings got = {"stale"};
    EXPECT_EQ(steam_vdf_libraries((dir / "missing.vdf").c_str(), got), 0);
    EXPECT_TRUE(got.empty());
}

TEST(SteamVdf, HostileFilesAreReadWithinLimits) {
    fs::path dir = fixtures::scratch("install_vdf_hostile");
    Strings got;
    // Gigabytes without a line end (a sparse file): reading stops at the limit.
    fs::path huge = dir / "huge.vdf";
    // The file is extended with resize_file instead of being written, so 3 GiB takes almost no
    // disk space.
    fixtures::write_file(huge, {});
    fs::resize_file(huge, uint64_t(3) << 30);
    EXPECT_EQ(steam_vdf_libraries(huge.c_str(), got), 0);
    // Libraries beyond the limit, and any beyond the bytes read, are dropped.
    std::string text;
    // Ten more libraries than the limit; only the first VDF_LIBRARY_LIMIT are kept, so the last is
    // /lib(limit−1).
    for (size_t i = 0; i < VDF_LIBRARY_LIMIT + 10; ++i) text += "\"path\" \"/lib" + std::to_string(i) + "\"\n";
    fixtures::write_file(dir / "many.vdf", fixtures::Bytes(text.begin(), text.end()));
    EXPECT_EQ(steam_vdf_libraries((dir / "many.vdf").c_str(), got), int(VDF_LIBRARY_LIMIT));
    EXPECT_EQ(got.back(), "/lib" + std::to_string(VDF_LIBRARY_LIMIT - 1));
    // The real line starts just past VDF_READ_LIMIT bytes, so it is never read.
    text = std::string(VDF_READ_LIMIT, '\n') + "\"path\" \"/late\"\n";
    fixtures::write_file(dir / "late.vdf", fixtures::Bytes(text.begin(), text.end()));
    EXPECT_EQ(steam_vdf_libraries((dir / "late.vdf").c_str(), got), 0);
    // Random bytes with a real line among them.
    fixtures::Bytes noise = fixtures::random_bytes(1 << 20, 7);
    std::string line = "\n\t\"path\"\t\"/found\"\n";
    noise.insert(noise.begin() + (1 << 19), line.begin(), line.end());
    fixtures::write_file(dir / "noise.vdf", noise);
    steam_vdf_libraries((dir / "noise.vdf").c_str(), got);
    EXPECT_NE(std::find(got.begin(), got.end(), "/found"), got.end());
    // A folder in the file's place.
    fs::create_directories(dir / "folder.vdf");
    // A folder where the file should be yields no libraries.
    EXPECT_EQ(steam_vdf_libraries((dir / "folder.vdf").c_str(), got), 0);
}

TEST_F(Discovery, VdfWithWindowsPathsOnLinux) {
    // The doubled backslashes of a file written on Windows become one; on
    // Linux such a name is a plain (odd) folder name, so it can be found.
    fs::path odd = root / "steam\\library";
    std::string place = install(odd / "steamapps/common/Tarnhelm");
    // The file holds two backslashes, which read back as the single backslash in the real folder's
    // name. The first library is a Windows path that names no folder here.
    std::string written = (root / "steam\\\\library").string();
    write_text(steam() / "steamapps/libraryfolders.vdf", vdf({"C:\\\\Program Files (x86)\\\\Steam", written}));
    EXPECT_EQ(places(), Strings{place});
}

}  // namespace
