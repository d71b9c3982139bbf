/*
 * Tests the ROM loader against a small synthetic game whose parts have random contents and real
 * CRC-32, SHA-1 and SHA-256 checksums, written out as release folders, MAME-style parts, zip
 * archives, renamed copies and file lists. Each case builds a fresh Game, writes files into its
 * own numbered subfolder and calls roms_load_with through load(). It then compares the returned
 * RomSet, its matches and notes, or the refusal's headline and report lines, with what the case
 * expects. The helpers expect_loads, expect_refused and expect_copies_load run whole tables this
 * way. The globals vx_roms_system_path and vx_roms_list_folder are set by some cases and cleared
 * after each load and in TearDown. Separate tests check the two tile conversions and the
 * compiled-in game's tables.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "files/archive.h"
#include "files/loader.h"
#include "fixtures.h"

namespace {

using fixtures::Bytes;
namespace fs = std::filesystem;

// Hex text of a SHA-1 digest: 20 bytes become 40 hex characters plus the terminator, hence the
// 41-byte buffer; the Game tables point into copies of such texts.
std::string sha1_text(const Bytes& b) {
    uint8_t d[20];
    char t[41];
    sha1(b.data(), b.size(), d);
    hex_string(d, 20, t);
    return t;
}
// Same for SHA-256: 32 bytes, 64 characters and a 65-byte buffer; the manifest's release digests
// are built this way.
std::string sha256_text(const Bytes& b) {
    uint8_t d[32];
    char t[65];
    sha256(b.data(), b.size(), d);
    hex_string(d, 32, t);
    return t;
}
// a followed by b; the tests build expected regions with it, such as the program from p1 then p2
// (1024 + 3072 = 4096 bytes) and ADPCM from v1 then v2 (400 + 300 = 700).
Bytes join(const Bytes& a, const Bytes& b) {
    Bytes out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}
// Swaps each pair of bytes, so {1,2,3,4} gives {2,1,4,3}, and an odd last byte stays where it is;
// program and BIOS data are compared in this order.
Bytes swapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// A small game with the shape of the real one: a PC release of eight files,
// a MAME set with alternatives, and a BIOS set; every checksum is real.
struct Game {
    // One part of the game or BIOS set; the constructor fills its table entry's crc32 and sha1
    // from data.
    struct File {
        KnownFile known;
        Bytes data;
    };
    // mame holds the game's parts and system the BIOS set's, in the order of the constructor's
    // tables; tests rely on that order when two alternatives are present (arcade before gog, eu
    // before us).
    std::vector<File> mame, system;
    // The KnownFile entries alone, in the same order: mame_table reaches the loader through the
    // manifest, system_table goes straight to roms_load_with.
    std::vector<KnownFile> mame_table, system_table;
    // The eight release files, indexed like RELEASE_NAMES.
    std::vector<Bytes> release;
    // KnownFile::sha1 and RegionFile::sha256 keep raw pointers into these strings, so each entry
    // must keep its address for as long as the game is used.
    std::vector<std::string> texts;  // owns the checksum texts
    GameManifest manifest{};

    // The FILE_ constants the tests use index this array, release and manifest.files alike.
    static constexpr const char* RELEASE_NAMES[8] = {"t_program.bin", "t_bios.bin",  "t_fix.bin", "t_biosfix.bin",
                                                     "t_tiles.bin",   "t_zoom.bin", "t_z80.bin", "t_adpcm.bin"};
    // Each release region equals the sum of its game parts: program 1024 + 3072 = 4096, ADPCM 400
    // + 300 = 700, tiles 192 + 192 + 128 + 128 = 640, fix 96 and Z80 80. The eight sizes differ
    // from one another, so each file can be placed by size alone until share_small_sizes.
    static constexpr uint32_t RELEASE_SIZES[8] = {4096, 400, 96, 192, 640, 128, 80, 700};

    // Gives every part and release file contents from its own seed, then records CRC-32 and SHA-1
    // of each part and SHA-256 of each release file.
    Game() {
        // Each entry holds kind, index within its region, name, size, CRC-32 and SHA-1 (both
        // filled below) and an optional label. t1-p1.p1 and t1-p1g.p1 are two alternatives for
        // program part 0, labelled arcade and gog.
        const KnownFile game_files[] = {
            {KIND_PROGRAM, 0, "t1-p1.p1", 1024, 0, "", "arcade"}, {KIND_PROGRAM, 0, "t1-p1g.p1", 1024, 0, "", "gog"},
            {KIND_PROGRAM, 1, "t1-p2.sp2", 3072, 0, "", nullptr}, {KIND_FIX, 0, "t1-s1.s1", 96, 0, "", nullptr},
            {KIND_Z80, 0, "t1-m1.m1", 80, 0, "", nullptr},        {KIND_ADPCM, 0, "t1-v1.v1", 400, 0, "", nullptr},
            {KIND_ADPCM, 1, "t1-v2.v2", 300, 0, "", nullptr},     {KIND_SPRITES, 0, "t1-c1.c1", 192, 0, "", nullptr},
            {KIND_SPRITES, 1, "t1-c2.c2", 192, 0, "", nullptr},   {KIND_SPRITES, 2, "t1-c3.c3", 128, 0, "", nullptr},
            {KIND_SPRITES, 3, "t1-c4.c4", 128, 0, "", nullptr},
        };
        // The search keeps files of the game's part sizes (and the real BIOS
        // size), so the small BIOS files share sizes with game parts.
        const KnownFile bios_files[] = {
            {KIND_BIOS_FIX, 0, "x-sfix.sfix", 192, 0, "", nullptr},
            {KIND_BIOS_FIX, 0, "x-sfix2.sfix", 192, 0, "", nullptr},
            {KIND_ZOOM, 0, "x-zoom.lo", 128, 0, "", nullptr},
            {KIND_BIOS, 0, "x-bios-eu.bin", 400, 0, "", "eu"},
            {KIND_BIOS, 0, "x-bios-us.bin", 400, 0, "", "us"},
        };
        // While the count stays within the reserved 64, push_back does not reallocate, so pointers
        // already taken with c_str() stay valid. This constructor adds 25 (16 SHA-1, then 9
        // SHA-256), and later calls add a few more.
        texts.reserve(64);
        // Seeds 100–110 go to the 11 game parts, 111–115 to the 5 BIOS parts and 116–123 to the
        // eight release files.
        uint32_t seed = 100;
        for (const KnownFile& k : game_files) mame.push_back({k, fixtures::random_bytes(k.size, seed++)});
        for (const KnownFile& k : bios_files) system.push_back({k, fixtures::random_bytes(k.size, seed++)});
        for (int i = 0; i < 8; ++i) release.push_back(fixtures::random_bytes(RELEASE_SIZES[i], seed++));
        // Checksums are taken once, here; a case that changes bytes afterwards leaves the tables
        // describing the original contents, which is how mismatches are made.
        for (auto* list : {&mame, &system})
            for (File& f : *list) {
                f.known.crc32 = fixtures::zlib_crc(f.data);
                texts.push_back(sha1_text(f.data));
                f.known.sha1 = texts.back().c_str();
            }
        // Copied after the loop so that the entries carry the checksums just filled in.
        for (File& f : mame) mame_table.push_back(f.known);
        for (File& f : system) system_table.push_back(f.known);
        // The title "T" is what messages such as "No T files found in …" show.
        manifest.short_name = "t";
        manifest.title = "T";
        manifest.project_name = "t-port";
        manifest.store_id = "";
        // Each manifest entry pairs a release name and size with the SHA-256 text just pushed, so
        // texts.back() is read before the next push.
        for (int i = 0; i < 8; ++i) {
            texts.push_back(sha256_text(release[size_t(i)]));
            manifest.files[i] = {RELEASE_NAMES[i], RELEASE_SIZES[i], texts.back().c_str()};
        }
        // The program file's digest again, as gog_program_sha256; with it the release loads as
        // "GOG program", and clearing it makes the program unknown.
        texts.push_back(sha256_text(release[0]));
        manifest.gog_program_sha256 = texts.back().c_str();
        manifest.mame = mame_table;
    }

    // Linear search by exact name, game parts first, then BIOS parts; an unknown name throws with
    // that name as its message, which fails the calling test.
    const File& part(const char* name) const {
        for (auto* list : {&mame, &system})
            for (const File& f : *list)
                if (std::strcmp(f.known.name, name) == 0) return f;
        throw std::runtime_error(name);
    }
    // The MAME set's files (names given) into a folder.
    void write_parts(const fs::path& folder, std::initializer_list<const char*> names) const {
        // Each named part is written under that exact name, so the loader can match it by name as
        // well as by checksum.
        for (const char* n : names) fixtures::write_file(folder / n, part(n).data);
    }
    // Writes all eight release files under their own names. skip, when given, leaves out the file
    // of that exact name so a case can put it elsewhere or rename it.
    void write_release(const fs::path& folder, const char* skip = nullptr) const {
        for (int i = 0; i < 8; ++i)
            if (!skip || std::strcmp(skip, RELEASE_NAMES[i]) != 0)
                fixtures::write_file(folder / RELEASE_NAMES[i], release[size_t(i)]);
    }
    // The tables without their checksums, as the compiled-in ones are while
    // they are not known: parts are then recognised by name or suffix.
    void forget_digests() {
        // Only the SHA-1 texts are cleared; crc32, sizes, names and labels stay as they were.
        for (auto* table : {&mame_table, &system_table})
            for (KnownFile& k : *table) k.sha1 = "";
    }
    // The manifest without its release digests: nothing verifies the files.
    void forget_release_digests() {
        // With these empty, descriptions read "unknown program, BIOS unknown", and verification
        // has to come from elsewhere, such as a file list's digests.
        for (RegionFile& f : manifest.files) f.sha256 = "";
        manifest.gog_program_sha256 = "";
    }
    // Release file i of another size (new contents, its digest kept right),
    // so that parts can share a size as the real game's do.
    void resize_release(int i, uint32_t size) {
        // Seed 700 + i keeps the new contents apart from every seed the constructor used
        // (100–123).
        release[size_t(i)] = fixtures::random_bytes(size, 700 + uint32_t(i));
        // The new digest is appended, so the older texts keep their addresses; manifest.files[i]
        // then gets the new size and digest.
        texts.push_back(sha256_text(release[size_t(i)]));
        manifest.files[i] = {RELEASE_NAMES[i], size, texts.back().c_str()};
    }
    // The three release parts fix, zoom and Z80 all of 128 bytes.
    void share_small_sizes() {
        // After both calls, fix, zoom and Z80 are 128 bytes each, so size no longer tells them
        // apart, while program, BIOS, BIOS fix, tiles and ADPCM keep sizes of their own.
        resize_release(FILE_FIX, 128);
        resize_release(FILE_Z80, 128);
    }
    // Release file i under another name.
    void write_release_as(const fs::path& folder, int i, const std::string& name) const {
        // Used for renamed copies: the contents and the manifest entry stay as they are.
        fixtures::write_file(folder / name, release[size_t(i)]);
    }
    // A MAME-style name with other prefixes: "t1-c1.c1" becomes "zz9-c1.c1",
    // the BIOS set's "x-..." becomes "q-...", odd parts in capitals.
    static std::string other_prefix(const std::string& name, int n) {
        // A name starting with "t1-" keeps what follows those three characters behind "zz9-"; any
        // other name keeps what follows its first '-' behind "q-". rfind with position 0 only
        // tests for a prefix.
        std::string out = name.rfind("t1-", 0) == 0 ? "zz9-" + name.substr(3) : "q-" + name.substr(name.find('-') + 1);
        // n is the position in the caller's list, so for GAME_PARTS the second name becomes
        // "ZZ9-P2.SP2" and for BIOS_PARTS "Q-ZOOM.LO".
        if (n % 2)
            for (char& c : out) c = char(std::toupper(c));
        return out;
    }
    void write_parts_renamed(const fs::path& folder, std::initializer_list<const char*> names) const {
        // Counting positions within this call's list puts capitals on the same parts as
        // members_renamed does.
        int n = 0;
        for (const char* name : names) fixtures::write_file(folder / other_prefix(name, n++), part(name).data);
    }
    std::vector<fixtures::Member> members_renamed(std::initializer_list<const char*> names) const {
        std::vector<fixtures::Member> out;
        int n = 0;
        // Renamed archive members, each compressed with zip method 8 (deflate).
        for (const char* name : names) out.push_back({other_prefix(name, n++), part(name).data, 8});
        return out;
    }
    std::vector<fixtures::Member> members(std::initializer_list<const char*> names, int method = 8) const {
        std::vector<fixtures::Member> out;
        // method is the zip compression method: 8 (deflate) by default, 0 for stored members.
        for (const char* n : names) out.push_back({n, part(n).data, uint16_t(method)});
        return out;
    }
};

// The ten game parts of a complete set with the arcade program; the gog alternative t1-p1g.p1 is
// left out.
const std::initializer_list<const char*> GAME_PARTS = {"t1-p1.p1", "t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1",
                                                        "t1-v2.v2", "t1-c1.c1",  "t1-c2.c2", "t1-c3.c3", "t1-c4.c4"};
// One of each BIOS kind: the first fix, the zoom part and the eu BIOS. With GAME_PARTS they make
// the 13 parts the reports count.
const std::initializer_list<const char*> BIOS_PARTS = {"x-sfix.sfix", "x-zoom.lo", "x-bios-eu.bin"};

// What one load returned: its status (the tests expect 0 for loaded and -1 for refused), the set
// and the text left in the error buffer.
struct Loaded {
    int result;
    RomSet set;
    std::string error;
};

// A failed load's message is its headline, then the lines of its report.
std::string headline(const std::string& error) { return error.substr(0, error.find('\n')); }
// Every segment after the first newline, one per entry: "A\nB\nC" gives {"B", "C"}, "A" gives
// nothing, and "A\nB\n" ends with an empty entry.
std::vector<std::string> report_lines(const std::string& error) {
    std::vector<std::string> lines;
    for (size_t at = error.find('\n'); at != std::string::npos;) {
        size_t end = error.find('\n', at + 1);
        lines.push_back(error.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        at = end;
    }
    return lines;
}

// Runs the loader with this game's manifest and BIOS table. The buffer starts as "untouched", so a
// call that writes no message leaves a text the tests can recognise.
Loaded load(const Game& g, const fs::path& location) {
    Loaded l;
    char error[1200] = "untouched";
    l.result = roms_load_with(g.manifest, g.system_table, l.set, location.string().c_str(), error, sizeof error);
    l.error = error;
    return l;
}

// A folder made some other way that still loads, and the set it is taken for.
// Paths in messages as written, with one separator: Windows takes both, and
// the loader joins names with '/' to a folder the tests name with '\\'.
std::string one_separator(std::string text) {
#ifdef _WIN32
    // Only on Windows, where the loader's '/' and the tests' '\\' meet; elsewhere the text comes
    // back unchanged.
    std::replace(text.begin(), text.end(), '\\', '/');
#endif
    return text;
}

// One row of a table of loads that succeed: label for the trace, make to write the files,
// description expected in the set.
struct LoadsCase {
    const char* label;
    std::function<void(Game&, const fs::path&)> make;
    const char* description;
};

// Gives each test a fresh Game and a scratch folder of its own.
class Loader : public ::testing::Test {
protected:
    Game game;
    fs::path dir;
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder name is "loader_" plus the test's name, so no two tests share files.
        dir = fixtures::scratch(std::string("loader_") + info->name());
    }
    // The system-folder case sets this global, and clearing it keeps it from reaching the next
    // test.
    void TearDown() override { vx_roms_system_path.clear(); }

    // An empty folder for case n of a table.
    fs::path case_folder(int n) const {
        // Cases get subfolders 0, 1, 2, … of the test's folder, in table order.
        fs::path d = dir / std::to_string(n);
        fs::create_directories(d);
        return d;
    }

    // A table's cases, each from a fresh game in an empty folder of its own:
    // every one loads, as the set described; `also` adds the table's own
    // checks on what was loaded.
    void expect_loads(std::initializer_list<LoadsCase> cases,
                      const std::function<void(const Game&, const Loaded&)>& also = nullptr) {
        int n = 0;
        for (const LoadsCase& c : cases) {
            // Failures inside the loop carry the case's label.
            SCOPED_TRACE(c.label);
            // A fresh game for each case, since make may change contents, digests or sizes.
            Game g;
            const fs::path d = case_folder(n++);
            c.make(g, d);
            Loaded l = load(g, d);
            // Cleared before the assertion, because ASSERT_EQ returns from this function on
            // failure and would otherwise leave the global set for later tests.
            vx_roms_system_path.clear();
            ASSERT_EQ(l.result, 0) << l.error;
            EXPECT_STREQ(l.set.description, c.description);
            if (also) also(g, l);
        }
    }

    // Likewise for cases that are refused with their message and leave the
    // set empty (as `empty` tells). A case's make returns where to load
    // from, or nothing for its own folder.
    template <typename Case, size_t N>
    void expect_refused(const Case (&cases)[N], const std::function<bool(const RomSet&)>& empty) {
        int n = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            Game g;
            const fs::path d = case_folder(n++);
            fs::path location = d;
            // if constexpr chooses by make's return type, so one helper serves tables whose make
            // returns nothing and tables whose make returns the location.
            if constexpr (std::is_void_v<decltype(c.make(g, d))>)
                c.make(g, d);
            else
                location = c.make(g, d);
            Loaded l = load(g, location);
            EXPECT_EQ(l.result, -1);
            // Only the headline is compared here; separators are brought to '/' on both sides.
            EXPECT_EQ(one_separator(headline(l.error)), one_separator(c.message(location))) << l.error;
            // Each table supplies its own test of what an empty set means.
            EXPECT_TRUE(empty(l.set));
        }
    }
};

// The files sit three folders below install, and the load is pointed at install itself.
TEST_F(Loader, ReleaseFolderLoadsVerified) {
    game.write_release(dir / "install" / "resources" / "game");
    Loaded l = load(game, dir / "install");
    ASSERT_EQ(l.result, 0) << l.error;
    const RomSet& s = l.set;
    EXPECT_STREQ(s.description, "PC release files (Dovrel), GOG program, BIOS us");
    EXPECT_EQ(s.source, 1);
    EXPECT_EQ(s.verified, 1);
    EXPECT_EQ(s.program_identity, 1);
    // location is the folder asked for, not the folder deeper down where the files were found.
    EXPECT_EQ(s.location, (dir / "install").string());
    // Program and BIOS words come out high byte first; the digests are of
    // the files as stored.
    EXPECT_TRUE(s.program == swapped(game.release[FILE_PROGRAM]));
    EXPECT_TRUE(s.bios == swapped(game.release[FILE_BIOS]));
    EXPECT_EQ(s.program_size, 4096u);
    EXPECT_TRUE(s.fix == game.release[FILE_FIX]);
    EXPECT_TRUE(s.fix_bios == game.release[FILE_BIOS_FIX]);
    EXPECT_TRUE(s.tiles == game.release[FILE_TILES]);
    // 640 bytes of tiles at 128 bytes a tile makes 5 tiles.
    EXPECT_EQ(s.tile_count, 5u);
    EXPECT_TRUE(s.zoom == game.release[FILE_ZOOM]);
    EXPECT_TRUE(s.z80 == game.release[FILE_Z80]);
    EXPECT_TRUE(s.adpcm == game.release[FILE_ADPCM]);
    EXPECT_EQ(s.adpcm_size, 700u);
    // Digests are taken over the bytes as stored, before any swap.
    uint8_t digest[32];
    sha256(game.release[FILE_PROGRAM].data(), 4096, digest);
    EXPECT_EQ(0, std::memcmp(digest, s.program_digest, 32));
    sha256(game.release[FILE_BIOS].data(), 400, digest);
    EXPECT_EQ(0, std::memcmp(digest, s.bios_digest, 32));
}

// Every case writes a fresh game in some altered way; the check passed to expect_loads confirms
// that the tiles always equal the release tile file as the case wrote it.
TEST_F(Loader, ReleaseVariantsThatStillLoad) {
    expect_loads({
        {"a changed sprite byte", [](Game& g, const fs::path& d) {
             // A bit flipped after the constructor took the digest: the folder loads, but marked
             // unverified.
             g.release[FILE_TILES][7] ^= 1;
             g.write_release(d);
         }, "PC release files (Dovrel), GOG program, BIOS us (unverified)"},
        {"another program", [](Game& g, const fs::path& d) {
             // Without a program digest the program is "unknown", yet nothing is marked
             // unverified.
             g.manifest.gog_program_sha256 = "";
             g.write_release(d);
         }, "PC release files (Dovrel), unknown program, BIOS us"},
        {"another BIOS", [](Game& g, const fs::path& d) {
             // A changed BIOS is both unknown and unverified.
             g.release[FILE_BIOS][0] ^= 1;
             g.write_release(d);
         }, "PC release files (Dovrel), GOG program, BIOS unknown (unverified)"},
        {"upper-case names", [](Game& g, const fs::path& d) {
             // All names in capitals: release names match regardless of case.
             for (int i = 0; i < 8; ++i) {
                 std::string n = Game::RELEASE_NAMES[i];
                 for (char& c : n) c = char(std::toupper(c));
                 fixtures::write_file(d / n, g.release[size_t(i)]);
             }
         }, "PC release files (Dovrel), GOG program, BIOS us"},
        {"five levels down", [](Game& g, const fs::path& d) { g.write_release(d / "a" / "b" / "c" / "d"); },
         "PC release files (Dovrel), GOG program, BIOS us"},
        {"in a zip, stored, deflated and with data descriptors", [](Game& g, const fs::path& d) {
             // Members sit under "sub/", odd indices deflated and even ones stored; the fourth
             // field is set for i = 0, 3 and 6.
             std::vector<fixtures::Member> m;
             for (int i = 0; i < 8; ++i)
                 m.push_back({std::string("sub/") + Game::RELEASE_NAMES[i], g.release[size_t(i)], uint16_t(i % 2 ? 8 : 0),
                              i % 3 == 0});
             fixtures::write_file(d / "release.zip", fixtures::make_zip(m).bytes);
         }, "PC release files (Dovrel), GOG program, BIOS us"},
        {"member names climbing out of the archive or absolute", [](Game& g, const fs::path& d) {
             // Names with "../" or an absolute path still load the release. The check after the
             // table confirms that no t_program.bin appeared above the test folder.
             std::vector<fixtures::Member> m;
             for (int i = 0; i < 8; ++i)
                 m.push_back({std::string("../../../") + Game::RELEASE_NAMES[i], g.release[size_t(i)], 8});
             m.push_back({"/etc/t_program.bin", g.release[FILE_PROGRAM], 8});
             fixtures::write_file(d / "hostile.zip", fixtures::make_zip(m).bytes);
         }, "PC release files (Dovrel), GOG program, BIOS us"},
        {"a broken archive beside it", [](Game& g, const fs::path& d) {
             g.write_release(d);
             // 5000 random bytes under a .zip name sit beside a good release, which still loads.
             fixtures::write_file(d / "broken.zip", fixtures::random_bytes(5000, 1));
         }, "PC release files (Dovrel), GOG program, BIOS us"},
        {"a complete MAME set beside it", [](Game& g, const fs::path& d) {
             // A full release and a full MAME-style set in one folder: the release is what loads.
             g.write_release(d);
             g.write_parts(d, GAME_PARTS);
             g.write_parts(d, BIOS_PARTS);
         }, "PC release files (Dovrel), GOG program, BIOS us"},
        {"a wrong-size program first, the right one in another folder", [](Game& g, const fs::path& d) {
             // A 10-byte t_program.bin in a does not stop the search, and b's release loads.
             fixtures::write_file(d / "a" / "t_program.bin", Bytes(10));
             g.write_release(d / "b");
         }, "PC release files (Dovrel), GOG program, BIOS us"},
    }, [](const Game& g, const Loaded& l) { EXPECT_TRUE(l.set.tiles == g.release[FILE_TILES]); });
    // Loading only reads: nothing appeared beside or above the folders.
    EXPECT_FALSE(fs::exists(dir.parent_path() / "t_program.bin"));
}

TEST_F(Loader, ReleaseFailures) {
    struct Case {
        const char* label;
        std::function<void(Game&, const fs::path&)> make;
        std::function<std::string(const fs::path&)> message;
    };
    const Case cases[] = {
        {"sprite file one byte short", [](Game& g, const fs::path& d) {
             // 639 bytes where 640 are expected; the message names the file and the expected size.
             g.release[FILE_TILES].pop_back();
             g.write_release(d);
         }, [](const fs::path& d) { return (d / "t_tiles.bin").string() + " does not have the expected size (640 bytes)"; }},
        {"files spread over two folders", [](Game& g, const fs::path& d) {
             // The release without t_bios.bin in one folder, and the BIOS alone in two: the BIOS
             // is only looked for beside the program.
             g.write_release(d / "one", "t_bios.bin");
             fixtures::write_file(d / "two" / "t_bios.bin", g.release[FILE_BIOS]);
         }, [](const fs::path&) { return std::string("t_bios.bin not found next to t_program.bin"); }},
        {"a member claiming 4 GiB", [](Game& g, const fs::path& d) {
             // Stored members (method 0), so the archive holds each file's bytes unchanged.
             std::vector<fixtures::Member> m;
             for (int i = 0; i < 8; ++i) m.push_back({Game::RELEASE_NAMES[i], g.release[size_t(i)], 0});
             fixtures::Zip z = fixtures::make_zip(m);
             // Offset 24 of a central directory entry is the uncompressed size. Setting the ADPCM
             // member's to 0xFFFFFFFF makes it disagree with the expected 700, and the message
             // names the archive.
             fixtures::set32(z.bytes, z.central[FILE_ADPCM] + 24, 0xFFFFFFFFu);
             fixtures::write_file(d / "r.zip", z.bytes);
         }, [](const fs::path& d) { return (d / "r.zip").string() + " does not have the expected size (700 bytes)"; }},
        {"a damaged member", [](Game& g, const fs::path& d) {
             std::vector<fixtures::Member> m;
             for (int i = 0; i < 8; ++i) m.push_back({Game::RELEASE_NAMES[i], g.release[size_t(i)], 0});
             fixtures::Zip z = fixtures::make_zip(m);
             // The fixed local header is 30 bytes and the name t_z80.bin 9 more; the tests take
             // the member's data to begin 4 bytes after that, and in a stored member that data is
             // the file's own bytes.
             z.bytes[z.local[FILE_Z80] + 30 + 9 + 4 + 5] ^= 0xFF;  // inside the data: the CRC-32 fails
             fixtures::write_file(d / "r.zip", z.bytes);
         }, [](const fs::path& d) { return (d / "r.zip").string() + " fails its CRC-32 check (damaged archive)"; }},
        {"a damaged compressed stream", [](Game& g, const fs::path& d) {
             std::vector<fixtures::Member> m;
             // Deflated members this time, so the byte changed below is the first of t_z80.bin's
             // DEFLATE stream; bits 1 and 2 of that byte hold the block type, and OR-ing 0x06 sets
             // both.
             for (int i = 0; i < 8; ++i) m.push_back({Game::RELEASE_NAMES[i], g.release[size_t(i)], 8});
             fixtures::Zip z = fixtures::make_zip(m);
             // Block type 3 does not exist in DEFLATE.
             z.bytes[z.local[FILE_Z80] + 30 + 9 + 4] |= 0x06;
             fixtures::write_file(d / "r.zip", z.bytes);
         }, [](const fs::path& d) { return (d / "r.zip").string() + " has a damaged compressed stream"; }},
        {"hundreds of folders sharing one compressed stream", [](Game& g, const fs::path& d) {
             // One real member; the central directory lists it under every
             // release name in 300 folders. Each stream is decompressed once.
             fixtures::Zip z = fixtures::make_zip({{"f/t_program.bin", g.release[FILE_PROGRAM], 8}});
             // The archive's single central entry, up to the end record, serves as a template.
             fixtures::Bytes entry(z.bytes.begin() + long(z.central[0]), z.bytes.begin() + long(z.end));
             // Everything before the central directory: the one local header and its stream.
             fixtures::Bytes out(z.bytes.begin(), z.bytes.begin() + long(z.central[0]));
             const size_t dir_at = out.size();
             uint32_t count = 0;
             // 300 folders times 8 names gives 2400 entries, in folders named 1000 to 1299.
             for (int f = 0; f < 300; ++f)
                 for (int i = 0; i < 8; ++i) {
                     std::string name = std::to_string(1000 + f);
                     name.append("/").append(Game::RELEASE_NAMES[i]);
                     // Only the 46 fixed bytes are kept, so the original name drops out while the
                     // CRC and local-header offset stay, and every entry points at the one program
                     // stream.
                     fixtures::Bytes e(entry.begin(), entry.begin() + 46);
                     fixtures::set32(e, 24, Game::RELEASE_SIZES[i]);  // declared size of that file
                     // Offset 28 holds the name length and offset 32 the comment length, which is
                     // zeroed.
                     fixtures::set16(e, 28, uint32_t(name.size()));
                     fixtures::set16(e, 32, 0);
                     e.insert(e.end(), name.begin(), name.end());
                     out.insert(out.end(), e.begin(), e.end());
                     ++count;
                 }
             const size_t dir_size = out.size() - dir_at;
             // End-of-central-directory record: signature, then two 16-bit disk numbers written as
             // one zero word, then the entry count on this disk and in total (2400 fits 16 bits),
             // the directory size and offset, and an empty comment.
             fixtures::put32(out, 0x06054b50);
             fixtures::put32(out, 0);
             fixtures::put16(out, count & 0xFFFF);
             fixtures::put16(out, count & 0xFFFF);
             fixtures::put32(out, uint32_t(dir_size));
             fixtures::put32(out, uint32_t(dir_at));
             fixtures::put16(out, 0);
             fixtures::write_file(d / "r.zip", out);
         }, [](const fs::path& d) { return (d / "r.zip").string() + " has a damaged compressed stream"; }},
        {"many real members, far more than the game", [](Game& g, const fs::path& d) {
             // Every folder holds the whole release with a good program and a
             // BIOS that fails its CRC: each folder costs real work until the
             // bound stops it.
             std::vector<fixtures::Member> m;
             // 40 folders of 8 members make 320. Byte 0 of each program becomes the folder number,
             // so no two programs are the same.
             for (int f = 0; f < 40; ++f) {
                 std::string folder = std::to_string(f);
                 folder.push_back('/');
                 fixtures::Bytes program = g.release[FILE_PROGRAM];
                 program[0] = uint8_t(f);
                 m.push_back({folder + "t_program.bin", program, 8});
                 m.push_back({folder + "t_bios.bin", g.release[FILE_BIOS], 8});
                 for (int i = 2; i < 8; ++i) m.push_back({folder + Game::RELEASE_NAMES[i], g.release[size_t(i)], 8});
             }
             fixtures::Zip z = fixtures::make_zip(m);
             // In each folder the program comes first and the BIOS second, so the BIOS members are
             // entries 1, 9, 17, …; offset 16 of a central entry is its CRC-32.
             for (size_t i = 1; i < m.size(); i += 8) z.bytes[z.central[i] + 16] ^= 1;  // BIOS CRC-32
             fixtures::write_file(d / "r.zip", z.bytes);
         }, [](const fs::path& d) {
             return (d / "r.zip").string() +
                    " asks for far more decompression than a copy of the game needs (over 1 MB); it is damaged or not a "
                    "game archive";
         }},
        {"six levels down", [](Game& g, const fs::path& d) { g.write_release(d / "a" / "b" / "c" / "d" / "e"); },
         [](const fs::path& d) { return "No T files found in " + d.string(); }},
        {"nothing there", [](Game&, const fs::path&) {},
         [](const fs::path& d) { return "No T files found in " + d.string(); }},
        {"a PC release program over 64 MiB", [](Game&, const fs::path& d) {
             fixtures::write_file(d / "t_program.bin", {});
             // 64 MiB plus one byte is 67,108,865 bytes; a release program of that size is not
             // taken, so nothing is found.
             fs::resize_file(d / "t_program.bin", (64u << 20) + 1);
         }, [](const fs::path& d) { return "No T files found in " + d.string(); }},
        {"a PC release program beside an incomplete MAME set", [](Game& g, const fs::path& d) {
             // A complete game set with no BIOS parts, plus a release program: the headline is the
             // release's missing-BIOS message.
             g.write_parts(d, GAME_PARTS);
             fixtures::write_file(d / "t_program.bin", g.release[FILE_PROGRAM]);
         }, [](const fs::path&) { return std::string("t_bios.bin not found next to t_program.bin"); }},
    };
    // Refused means no program, no tiles and an empty description.
    expect_refused(cases, [](const RomSet& set) {
        return set.program.empty() && set.tiles.empty() && set.description[0] == 0;
    });
}

TEST_F(Loader, MameSetAssemblesTheBoardLayout) {
    // game.zip holds the game parts deflated, and vexa.zip beside it the BIOS set stored. The BIOS
    // set uses the second fix, x-sfix2.sfix, and the us BIOS, so these alternatives must be found.
    fixtures::write_file(dir / "game.zip", fixtures::make_zip(game.members(GAME_PARTS)).bytes);
    fixtures::write_file(dir / "vexa.zip", fixtures::make_zip(game.members({"x-sfix2.sfix", "x-zoom.lo", "x-bios-us.bin"}, 0)).bytes);
    Loaded l = load(game, dir / "game.zip");
    ASSERT_EQ(l.result, 0) << l.error;
    const RomSet& s = l.set;
    EXPECT_STREQ(s.description, "MAME set, arcade program, BIOS us");
    EXPECT_EQ(s.source, 2);
    EXPECT_EQ(s.program_identity, 2);
    EXPECT_STREQ(s.bios_label, "us");
    // p1 then p2, 4096 bytes, with each pair of bytes swapped.
    EXPECT_TRUE(s.program == swapped(join(game.part("t1-p1.p1").data, game.part("t1-p2.sp2").data)));
    EXPECT_EQ(s.program_size, 4096u);
    EXPECT_TRUE(s.adpcm == join(game.part("t1-v1.v1").data, game.part("t1-v2.v2").data));
    EXPECT_TRUE(s.z80 == game.part("t1-m1.m1").data);
    EXPECT_TRUE(s.zoom == game.part("x-zoom.lo").data);
    EXPECT_TRUE(s.bios == swapped(game.part("x-bios-us.bin").data));
    // Expected regions are built with the two conversions tested below: 96 bytes of fix, 192 of
    // BIOS fix and 640 of tiles.
    Bytes fix(96), fix_bios(192), tiles(640);
    fix_to_dovrel(game.part("t1-s1.s1").data.data(), fix.data(), 96);
    fix_to_dovrel(game.part("x-sfix2.sfix").data.data(), fix_bios.data(), 192);
    // c1 and c2 (192 bytes each) fill 384 bytes, or 3 tiles; c3 and c4 (128 each) fill the other
    // 256 bytes, 2 tiles, from offset 384.
    sprites_to_dovrel(game.part("t1-c1.c1").data.data(), game.part("t1-c2.c2").data.data(), 192, tiles.data());
    sprites_to_dovrel(game.part("t1-c3.c3").data.data(), game.part("t1-c4.c4").data.data(), 128, tiles.data() + 384);
    EXPECT_TRUE(s.fix == fix);
    EXPECT_EQ(s.fix_size, 96u);
    EXPECT_TRUE(s.fix_bios == fix_bios);
    EXPECT_TRUE(s.tiles == tiles);
    EXPECT_EQ(s.tile_count, 5u);
    EXPECT_EQ(s.z80_size, 80u);
    EXPECT_EQ(s.adpcm_size, 700u);
}

TEST_F(Loader, MameSetVariants) {
    expect_loads({
        {"loose files under other names and cases", [](Game& g, const fs::path& d) {
             int i = 0;
             // Part0.ROM to Part9.ROM in GAME_PARTS order, with the BIOS in a bios subfolder; the
             // names say nothing, but the SHA-1s are known.
             for (const char* n : GAME_PARTS) fixtures::write_file(d / ("Part" + std::to_string(i++) + ".ROM"), g.part(n).data);
             g.write_parts(d / "bios", BIOS_PARTS);
         }, "MAME set, arcade program, BIOS eu"},
        {"the GOG program part", [](Game& g, const fs::path& d) {
             // The digest of p1g joined with p2 becomes the program digest, so this set reads "GOG
             // program".
             g.texts.push_back(sha256_text(join(g.part("t1-p1g.p1").data, g.part("t1-p2.sp2").data)));
             g.manifest.gog_program_sha256 = g.texts.back().c_str();
             g.write_parts(d, {"t1-p1g.p1", "t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1", "t1-v2.v2", "t1-c1.c1",
                               "t1-c2.c2", "t1-c3.c3", "t1-c4.c4"});
             g.write_parts(d, BIOS_PARTS);
         }, "MAME set, GOG program, BIOS eu"},
        {"both program parts: the arcade one wins", [](Game& g, const fs::path& d) {
             // p1g alone in a, the complete set in b.
             g.write_parts(d / "a", {"t1-p1g.p1"});
             g.write_parts(d / "b", GAME_PARTS);
             g.write_parts(d / "b", BIOS_PARTS);
         }, "MAME set, arcade program, BIOS eu"},
        {"both BIOS editions: the earlier entry wins", [](Game& g, const fs::path& d) {
             g.write_parts(d, GAME_PARTS);
             g.write_parts(d, BIOS_PARTS);
             // The us BIOS is added beside the eu one.
             g.write_parts(d, {"x-bios-us.bin"});
         }, "MAME set, arcade program, BIOS eu"},
        {"first program part with the right name and other contents", [](Game& g, const fs::path& d) {
             g.write_parts(d, {"t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1", "t1-v2.v2", "t1-c1.c1", "t1-c2.c2",
                               "t1-c3.c3", "t1-c4.c4"});
             g.write_parts(d, BIOS_PARTS);
             // A capitalised T1-P1.P1 of the right size with random bytes makes the program
             // unknown and the set unverified.
             fixtures::write_file(d / "T1-P1.P1", fixtures::random_bytes(1024, 999));
         }, "MAME set, unknown program, BIOS eu (unverified)"},
        {"a part under its name with a wrong checksum", [](Game& g, const fs::path& d) {
             g.write_parts(d, GAME_PARTS);
             g.write_parts(d, BIOS_PARTS);
             Bytes z80 = g.part("t1-m1.m1").data;
             z80[5] ^= 1;
             // The Z80 part is rewritten with one bit flipped: it is still taken by its name, and
             // the set is unverified.
             fixtures::write_file(d / "t1-m1.m1", z80);
         }, "MAME set, arcade program, BIOS eu (unverified)"},
        {"BIOS from the system folder", [](Game& g, const fs::path& d) {
             g.write_parts(d, GAME_PARTS);
             // The BIOS parts go to a sibling folder, "<case>-system", which the global names as
             // an extra place to look.
             g.write_parts(d.parent_path() / (d.filename().string() + "-system"), BIOS_PARTS);
             vx_roms_system_path = d.string() + "-system";
         }, "MAME set, arcade program, BIOS eu"},
    });
}

TEST_F(Loader, MameSetFailures) {
    struct Case {
        const char* label;
        std::function<fs::path(Game&, const fs::path&)> make;  // returns the location
        std::function<std::string(const fs::path&)> message;
    };
    const Case cases[] = {
        {"the game archive without the BIOS archive", [](Game& g, const fs::path& d) {
             fixtures::write_file(d / "game.zip", fixtures::make_zip(g.members(GAME_PARTS)).bytes);
             return d / "game.zip";
         }, [](const fs::path&) {
             // Each missing BIOS item is named, and the BIOS itself points to its archive.
             return std::string("Incomplete MAME set: missing x-sfix.sfix, x-zoom.lo, an Axor BIOS (vexa.zip)");
         }},
        {"game parts missing", [](Game& g, const fs::path& d) {
             // v2 and c3 are left out, and the message lists them in table order.
             g.write_parts(d, {"t1-p1.p1", "t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1", "t1-c1.c1", "t1-c2.c2",
                               "t1-c4.c4"});
             g.write_parts(d, BIOS_PARTS);
             return d;
         }, [](const fs::path&) { return std::string("Incomplete MAME set: missing t1-v2.v2, t1-c3.c3"); }},
        {"only two parts", [](Game& g, const fs::path& d) {
             // Two parts alone get the same message as an empty folder.
             g.write_parts(d, {"t1-p2.sp2", "t1-m1.m1"});
             return d;
         }, [](const fs::path& d) { return "No T files found in " + d.string(); }},
        {"the BIOS archive alone", [](Game& g, const fs::path& d) {
             // The BIOS archive alone: all ten game parts are listed as missing.
             fixtures::write_file(d / "vexa.zip", fixtures::make_zip(g.members(BIOS_PARTS)).bytes);
             return d / "vexa.zip";
         }, [](const fs::path&) {
             return std::string("Incomplete MAME set: missing t1-p1.p1, t1-p2.sp2, t1-s1.s1, t1-m1.m1, t1-v1.v1, "
                                "t1-v2.v2, t1-c1.c1, t1-c2.c2, t1-c3.c3, t1-c4.c4");
         }},
    };
    // Here refused means no program and no BIOS.
    expect_refused(cases, [](const RomSet& set) { return set.program.empty() && set.bios.empty(); });
}

// A copy made some other way, each part's "how; digest" as the load tells
// it ({dir} stands for the case's folder), and what else to check.
struct CopyCase {
    // One case of a copy made another way, with the location make returns.
    const char* label;
    std::function<fs::path(Game&, const fs::path&)> make;  // returns the location
    const char* description;
    // Maps a part name to the expected "how; digest" text; only the parts listed are checked.
    std::map<std::string, std::string> how;
    std::function<void(const Game&, const RomSet&)> also = nullptr;
    // Expected text of set.notes, with {dir} filled in; the empty default means no notes.
    const char* notes = "";
};

// "r" 3 ".dat" gives "r3.dat".
std::string numbered(const char* head, int n, const char* tail) {
    std::string out = head;
    out += std::to_string(n);
    out += tail;
    return out;
}

std::string with_dir(std::string text, const fs::path& d) {
    // Each "{dir}" (five characters) is replaced by the folder's path, then separators are brought
    // to '/'.
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, d.string());
    return one_separator(text);
}

// Adds clearing of vx_roms_list_folder, which the list-folder cases set.
class Copies : public Loader {
protected:
    void TearDown() override {
        vx_roms_list_folder.clear();
        Loader::TearDown();
    }
    void expect_copies_load(std::initializer_list<CopyCase> cases) {
        int n = 0;
        for (const CopyCase& c : cases) {
            SCOPED_TRACE(c.label);
            Game g;
            const fs::path d = case_folder(n++);
            const fs::path location = c.make(g, d);
            Loaded l = load(g, location);
            // Cleared before the assertions for the same reason as in expect_loads.
            vx_roms_list_folder.clear();
            ASSERT_EQ(l.result, 0) << l.error;
            EXPECT_STREQ(l.set.description, c.description);
            for (const auto& [part, how] : c.how) {
                // The match is looked up by part name; ASSERT_NE ends the case if that part has
                // none.
                auto m = std::find_if(l.set.matches.begin(), l.set.matches.end(),
                                      [&](const RomMatch& r) { return r.part == part; });
                ASSERT_NE(m, l.set.matches.end()) << part;
                EXPECT_EQ(one_separator(m->how + "; " + m->digest), with_dir(how, d)) << part;
            }
            EXPECT_EQ(one_separator(l.set.notes), with_dir(c.notes, d));
            if (c.also) c.also(g, l.set);
        }
    }
};

// The set assembled from parts found under any names is the set of the
// parts under their own names.
void same_as_named_set(const Game& g, const RomSet& s) {
    // Program from p1 then p2, swapped; zoom unchanged; tiles from the c1/c2 and c3/c4 pairs at
    // offsets 0 and 384.
    EXPECT_TRUE(s.program == swapped(join(g.part("t1-p1.p1").data, g.part("t1-p2.sp2").data)));
    EXPECT_TRUE(s.zoom == g.part("x-zoom.lo").data);
    Bytes tiles(640);
    sprites_to_dovrel(g.part("t1-c1.c1").data.data(), g.part("t1-c2.c2").data.data(), 192, tiles.data());
    sprites_to_dovrel(g.part("t1-c3.c3").data.data(), g.part("t1-c4.c4").data.data(), 128, tiles.data() + 384);
    EXPECT_TRUE(s.tiles == tiles);
}

TEST_F(Copies, FilesUnderOtherNamesLoadByRoleAndSize) {
    expect_copies_load({
        {"release files renamed, each of a size of its own", [](Game& g, const fs::path& d) {
             // Part0.DAT to Part7.DAT: each size belongs to one file, so size alone places it, and
             // the digest then verifies it.
             for (int i = 0; i < 8; ++i) g.write_release_as(d, i, numbered("Part", i, ".DAT"));
             return d;
         }, "PC release files (Dovrel), GOG program, BIOS us",
         {{"t_program.bin", "size alone; verified"}, {"t_zoom.bin", "size alone; verified"}}},
        {"release files renamed, without digests to check them", [](Game& g, const fs::path& d) {
             // Lower-case names and no digests: each file is placed by size, and nothing can
             // verify it.
             g.forget_release_digests();
             for (int i = 0; i < 8; ++i) g.write_release_as(d, i, numbered("part", i, ".dat"));
             return d;
         }, "PC release files (Dovrel), unknown program, BIOS unknown (unverified)",
         {{"t_tiles.bin", "size alone; no digest known"}}},
        {"parts sharing a size: the one renamed is the only one missing", [](Game& g, const fs::path& d) {
             // The Z80 file goes to sound.rom and the rest keep their names; fix and zoom are
             // taken by name, and the one 128-byte file left is taken as Z80.
             g.share_small_sizes();
             g.write_release(d, "t_z80.bin");
             g.write_release_as(d, FILE_Z80, "sound.rom");
             return d;
         }, "PC release files (Dovrel), GOG program, BIOS us",
         {{"t_z80.bin", "size alone; verified"}, {"t_fix.bin", "name; verified"}}},
        {"a MAME set with other prefixes and cases, no digests known", [](Game& g, const fs::path& d) {
             // Renamed parts with the BIOS in a bios subfolder and no SHA-1s are recognised by
             // suffix and size.
             g.forget_digests();
             g.write_parts_renamed(d, GAME_PARTS);
             g.write_parts_renamed(d / "bios", BIOS_PARTS);
             return d;
         }, "MAME set, unknown program, BIOS unknown (unverified)",
         {{"t1-p1.p1", "suffix and size; no digest known"}, {"t1-c4.c4", "suffix and size; no digest known"},
          {"x-bios-eu.bin", "suffix and size; no digest known"}},
         same_as_named_set},
        {"the same in archives", [](Game& g, const fs::path& d) {
             g.forget_digests();
             // The same renamed parts as archive members, with vexa.zip beside zz9.zip.
             fixtures::write_file(d / "zz9.zip", fixtures::make_zip(g.members_renamed(GAME_PARTS)).bytes);
             fixtures::write_file(d / "vexa.zip", fixtures::make_zip(g.members_renamed(BIOS_PARTS)).bytes);
             return d / "zz9.zip";
         }, "MAME set, unknown program, BIOS unknown (unverified)",
         {{"t1-s1.s1", "suffix and size; no digest known"}}, same_as_named_set},
        {"a MAME set under its names, no digests known", [](Game& g, const fs::path& d) {
             // Right names but no digests: each part is recognised by name, and the BIOS label is
             // still known.
             g.forget_digests();
             g.write_parts(d, GAME_PARTS);
             g.write_parts(d, BIOS_PARTS);
             return d;
         }, "MAME set, unknown program, BIOS eu (unverified)",
         {{"t1-p1.p1", "name; no digest known"}, {"x-bios-eu.bin", "name; no digest known"}}, same_as_named_set},
        {"a part both loose and in an archive is one file", [](Game& g, const fs::path& d) {
             g.forget_digests();
             g.write_parts_renamed(d, GAME_PARTS);
             g.write_parts_renamed(d, BIOS_PARTS);
             // extra.zip holds zz9-c1.c1 with the same bytes as the loose file; the case expects
             // no conflict between them.
             fixtures::write_file(d / "extra.zip", fixtures::make_zip(g.members_renamed({"t1-c1.c1"})).bytes);
             return d;
         }, "MAME set, unknown program, BIOS unknown (unverified)", {}, same_as_named_set},
        {"digests found whatever the names, the rest by suffix", [](Game& g, const fs::path& d) {
             // c2 is left out of the renamed list and written altered as zz9-c2.c2; the other
             // parts are found by checksum, c2 by suffix and size with its digest differing, so
             // the set is unverified.
             g.write_parts_renamed(d, {"t1-p1.p1", "t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1", "t1-v2.v2",
                                       "t1-c1.c1", "t1-c3.c3", "t1-c4.c4"});
             g.write_parts(d, BIOS_PARTS);
             Bytes c2 = g.part("t1-c2.c2").data;
             c2[0] ^= 1;
             fixtures::write_file(d / "zz9-c2.c2", c2);
             return d;
         }, "MAME set, arcade program, BIOS eu (unverified)",
         {{"t1-p1.p1", "checksum; verified"}, {"t1-c2.c2", "suffix and size; digest differs"}}},
    });
}

TEST_F(Copies, AFileListNamesWhatPlaysEachPart) {
    // r0.dat to r7.dat, names that say nothing.
    auto renamed = [](const Game& g, const fs::path& folder) {
        for (int i = 0; i < 8; ++i) g.write_release_as(folder, i, numbered("r", i, ".dat"));
    };
    // CRC-32 as eight upper-case hex digits, then ", " and the SHA-1 text.
    auto digests = [](const Game& g, int i) {
        const Bytes& b = g.release[size_t(i)];
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08X", fixtures::zlib_crc(b));
        return std::string(crc) + ", " + sha1_text(b);
    };
    expect_copies_load({
        {"beside renamed files of one size", [=](Game& g, const fs::path& d) {
             g.share_small_sizes();
             renamed(g, d);
             // The list has ';' and '#' comments, a CRLF line end, a blank line, spaces around
             // '=', capitals on both sides, a trailing comment and a last line without a newline.
             // The program still goes by its own size.
             fixtures::write_file(d / "t-files.ini", fixtures::to_bytes("; which file is which\n"
                                                                          "t_fix.bin = r2.dat\r\n"
                                                                          "  T_ZOOM.BIN=R5.DAT   ; upper case\n"
                                                                          "\n# the sound program\n"
                                                                          "t_z80.bin = r6.dat"));
             return d;
         }, "PC release files (Dovrel), GOG program, BIOS us",
         {{"t_fix.bin", "listed in {dir}/t-files.ini; verified"}, {"t_zoom.bin", "listed in {dir}/t-files.ini; verified"},
          {"t_program.bin", "size alone; verified"}}},
        {"its digests verify what the manifest cannot", [=](Game& g, const fs::path& d) {
             g.forget_release_digests();
             renamed(g, d);
             std::string list;
             // Each line reads "name = rN.dat, CRC, SHA-1"; the digests in the list verify every
             // file, so the description loses "(unverified)".
             for (int i = 0; i < 8; ++i)
                 list += std::string(Game::RELEASE_NAMES[i]) + " = " + numbered("r", i, ".dat, ") + digests(g, i) + "\n";
             fixtures::write_file(d / "t-files.ini", fixtures::to_bytes(list));
             return d;
         }, "PC release files (Dovrel), unknown program, BIOS unknown",
         {{"t_tiles.bin", "listed in {dir}/t-files.ini; verified"}}},
        {"a digest that differs", [=](Game& g, const fs::path& d) {
             g.forget_release_digests();
             renamed(g, d);
             // t_tiles.bin gets the BIOS file's digests with a "0x" prefix, so its digest differs.
             fixtures::write_file(d / "t-files.ini",
                                  fixtures::to_bytes("t_tiles.bin = r4.dat, 0x" + digests(g, FILE_BIOS) + "\n"));
             return d;
         }, "PC release files (Dovrel), unknown program, BIOS unknown (unverified)",
         {{"t_tiles.bin", "listed in {dir}/t-files.ini; digest differs"}}},
        {"in the preferences folder", [=](Game& g, const fs::path& d) {
             g.share_small_sizes();
             renamed(g, d / "game");
             fixtures::write_file(d / "pref" / "t-files.ini",
                                  fixtures::to_bytes("t_fix.bin = r2.dat\nt_zoom.bin = r5.dat\nt_z80.bin = r6.dat\n"));
             // The list sits only in the preferences folder, which the global names.
             vx_roms_list_folder = (d / "pref").string();
             return d / "game";
         }, "PC release files (Dovrel), GOG program, BIOS us",
         {{"t_z80.bin", "listed in {dir}/pref/t-files.ini; verified"}}},
        {"the list beside the files before the preferences folder's", [=](Game& g, const fs::path& d) {
             g.share_small_sizes();
             renamed(g, d / "game");
             // The list beside the files claims r2.dat for fix. The preferences list names r2.dat
             // and then r5.dat for zoom, and the expected matches credit zoom to the preferences
             // list.
             fixtures::write_file(d / "game" / "t-files.ini", fixtures::to_bytes("t_fix.bin = r2.dat\n"));
             fixtures::write_file(d / "pref" / "t-files.ini",
                                  fixtures::to_bytes("t_zoom.bin = r2.dat\nt_zoom.bin = r5.dat\nt_z80.bin = r6.dat\n"));
             vx_roms_list_folder = (d / "pref").string();
             return d / "game";
         }, "PC release files (Dovrel), GOG program, BIOS us",
         {{"t_fix.bin", "listed in {dir}/game/t-files.ini; verified"},
          {"t_zoom.bin", "listed in {dir}/pref/t-files.ini; verified"}}},
        {"beside an archive", [=](Game& g, const fs::path& d) {
             g.share_small_sizes();
             std::vector<fixtures::Member> m;
             // The files sit under "in/" inside the archive, and the list beside the archive gives
             // bare names.
             for (int i = 0; i < 8; ++i) m.push_back({numbered("in/r", i, ".dat"), g.release[size_t(i)], 8});
             fixtures::write_file(d / "copy.zip", fixtures::make_zip(m).bytes);
             fixtures::write_file(d / "t-files.ini",
                                  fixtures::to_bytes("t_fix.bin = r2.dat\nt_zoom.bin = r5.dat\nt_z80.bin = r6.dat\n"));
             return d / "copy.zip";
         }, "PC release files (Dovrel), GOG program, BIOS us",
         {{"t_fix.bin", "listed in {dir}/t-files.ini; verified"}}},
        {"MAME parts and the BIOS edition under names that say nothing", [](Game& g, const fs::path& d) {
             g.forget_digests();
             std::string list;
             int n = 0;
             // Twelve parts as rom0 to rom11 and the us BIOS as board.rom. With no digests, only
             // the list tells which BIOS edition is present.
             for (const char* part : {"t1-p1.p1", "t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1", "t1-v2.v2", "t1-c1.c1",
                                      "t1-c2.c2", "t1-c3.c3", "t1-c4.c4", "x-sfix.sfix", "x-zoom.lo"}) {
                 const std::string name = numbered("rom", n++, "");
                 fixtures::write_file(d / name, g.part(part).data);
                 list += std::string(part) + " = " + name + "\n";
             }
             fixtures::write_file(d / "board.rom", g.part("x-bios-us.bin").data);
             list += "x-bios-us.bin = board.rom\n";
             fixtures::write_file(d / "t-files.ini", fixtures::to_bytes(list));
             return d;
         }, "MAME set, unknown program, BIOS us (unverified)",
         {{"x-bios-us.bin", "listed in {dir}/t-files.ini; no digest known"}}},
        {"a refused list beside a copy that loads without it", [](Game& g, const fs::path& d) {
             g.write_release(d);
             // The list's bytes include 0, 1 and 2, so it is refused as binary and recorded in the
             // notes; the release loads by name anyway.
             fixtures::write_file(d / "t-files.ini", {'t', '_', 0, 1, 2, '\n'});
             return d;
         }, "PC release files (Dovrel), GOG program, BIOS us", {}, nullptr,
         "{dir}/t-files.ini, line 1: binary data, not text; it is not used\n"},
    });
}

// Loads that stop: what competes, what came close, what is missing; the
// whole report, line by line ({dir} stands for the case's folder).
TEST_F(Copies, ReportsSayWhatCompetesAndWhatCameClose) {
    struct Case {
        const char* label;
        std::function<fs::path(Game&, const fs::path&)> make;
        std::vector<std::string> report;  // headline first
    };
    // The expected hint line names the first part the report says cannot be told apart.
    auto hint = [](const char* part) {
        return "Name each in t-files.ini beside them: " + std::string(part) + " = <file>, a line each";
    };
    const Case cases[] = {
        {"two files of the program's size", [](Game& g, const fs::path& d) {
             g.write_release(d, "t_program.bin");
             // a.bin is the real program and b.bin 4096 random bytes: two candidates for one size.
             g.write_release_as(d, FILE_PROGRAM, "a.bin");
             fixtures::write_file(d / "b.bin", fixtures::random_bytes(4096, 5));
             return d;
         }, {"Cannot tell apart: a.bin, b.bin", "t_program.bin (4096 bytes): could be any of them",
             hint("t_program.bin"), "Found 7 of 8 files in {dir}"}},
        {"parts of one size under other names", [](Game& g, const fs::path& d) {
             g.share_small_sizes();
             // Five files keep their names; the three 128-byte parts become a.dat, b.dat and
             // c.dat, three candidates for three parts.
             for (int i : {FILE_PROGRAM, FILE_BIOS, FILE_BIOS_FIX, FILE_TILES, FILE_ADPCM})
                 g.write_release_as(d, i, Game::RELEASE_NAMES[i]);
             g.write_release_as(d, FILE_FIX, "a.dat");
             g.write_release_as(d, FILE_ZOOM, "b.dat");
             g.write_release_as(d, FILE_Z80, "c.dat");
             return d;
         }, {"Cannot tell apart: a.dat, b.dat, c.dat",
             "t_fix.bin, t_zoom.bin, t_z80.bin (128 bytes each): each could be any of them",
             hint("t_fix.bin"), "Found 5 of 8 files in {dir}"}},
        {"two MAME files for one part", [](Game& g, const fs::path& d) {
             g.forget_digests();
             g.write_parts_renamed(d, GAME_PARTS);
             g.write_parts_renamed(d, BIOS_PARTS);
             // Random 192 bytes as other.c1 beside zz9-c1.c1; with BIOS_PARTS the set counts 13
             // parts, 12 of them placed.
             fixtures::write_file(d / "other.c1", fixtures::random_bytes(192, 6));
             return d;
         }, {"Cannot tell apart: other.c1, zz9-c1.c1", "t1-c1.c1 (192 bytes): could be any of them",
             hint("t1-c1.c1"), "Found 12 of 13 parts of the MAME set"}},
        {"a MAME part of its suffix and another size", [](Game& g, const fs::path& d) {
             g.forget_digests();
             g.write_parts_renamed(d, {"t1-p1.p1", "t1-p2.sp2", "t1-s1.s1", "t1-m1.m1", "t1-v1.v1", "t1-v2.v2",
                                       "t1-c1.c1", "t1-c2.c2", "t1-c4.c4"});
             g.write_parts_renamed(d, BIOS_PARTS);
             // A c3 file of 100 bytes instead of 128 shows up as having come close.
             fixtures::write_file(d / "zz9-c3.c3", fixtures::random_bytes(100, 7));
             return d;
         }, {"Incomplete MAME set: missing t1-c3.c3", "t1-c3.c3 (128 bytes): none fits; came close: zz9-c3.c3 (100 bytes)",
             "Found 12 of 13 parts of the MAME set"}},
        {"a listed file of another size", [](Game& g, const fs::path& d) {
             g.write_release(d, "t_fix.bin");
             fixtures::write_file(d / "f.dat", fixtures::random_bytes(95, 8));
             // The list names F.DAT, which the report shows as f.dat; at 95 bytes it misses the 96
             // expected.
             fixtures::write_file(d / "t-files.ini", fixtures::to_bytes("t_fix.bin = F.DAT\n"));
             return d;
         }, {"{dir}/f.dat does not have the expected size (96 bytes)",
             "t_fix.bin (96 bytes): none fits; came close: f.dat (95 bytes)", "Found 7 of 8 files in {dir}"}},
        {"a size that fits no part is not taken", [](Game& g, const fs::path& d) {
             g.write_release(d, "t_program.bin");
             // 4097 bytes, one more than the program's size, is not taken.
             fixtures::write_file(d / "p.dat", fixtures::random_bytes(4097, 9));
             return d;
         }, {"t_program.bin not found in {dir}", "Missing: t_program.bin (4096 bytes)", "Found 7 of 8 files in {dir}"}},
        {"a release file in another folder", [](Game& g, const fs::path& d) {
             g.write_release(d / "one", "t_bios.bin");
             // The BIOS sits in another folder under a capitalised name, and the report points to
             // that folder.
             fixtures::write_file(d / "two" / "T_BIOS.BIN", g.release[FILE_BIOS]);
             return d;
         }, {"t_bios.bin not found next to t_program.bin",
             "t_bios.bin (400 bytes): none fits; came close: T_BIOS.BIN in {dir}/two", "Found 7 of 8 files in {dir}/one"}},
        {"a refused list and files it would have named", [](Game& g, const fs::path& d) {
             g.share_small_sizes();
             for (int i : {FILE_PROGRAM, FILE_BIOS, FILE_BIOS_FIX, FILE_TILES, FILE_ADPCM})
                 g.write_release_as(d, i, Game::RELEASE_NAMES[i]);
             g.write_release_as(d, FILE_FIX, "a.dat");
             g.write_release_as(d, FILE_ZOOM, "b.dat");
             g.write_release_as(d, FILE_Z80, "c.dat");
             fixtures::write_file(d / "t-files.ini", fixtures::to_bytes("t_fix.bin = a.dat\nt_zoom.bin = ../b.dat\n"));
             return d;
         }, {"Cannot tell apart: a.dat, b.dat, c.dat",
             "{dir}/t-files.ini, line 2: a file name with a folder in it (give the name alone); it is not used",
             "t_fix.bin, t_zoom.bin, t_z80.bin (128 bytes each): each could be any of them",
             hint("t_fix.bin"), "Found 5 of 8 files in {dir}"}},
        {"nothing there", [](Game&, const fs::path& d) { return d; },
         {"No T files found in {dir}",
          "Expected the PC release's 8 files in one folder: t_program.bin (4096 bytes); t_bios.bin (400 bytes); "
          "t_fix.bin (96 bytes); t_biosfix.bin (192 bytes); t_tiles.bin (640 bytes); t_zoom.bin (128 bytes); "
          "t_z80.bin (80 bytes); t_adpcm.bin (700 bytes)",
          "or a MAME set (t1-p1.p1 ... t1-c4.c4, a zip or files) with the BIOS set vexa.zip"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Game g;
        const fs::path d = case_folder(n++);
        // Every case writes into a fresh game and folder.
        Loaded l = load(g, c.make(g, d));
        EXPECT_EQ(l.result, -1);
        std::vector<std::string> expected;
        for (const std::string& line : c.report) expected.push_back(with_dir(line, d));
        // The headline is put first, then the report lines; all lines are brought to '/'
        // separators and compared as one vector.
        std::vector<std::string> got = report_lines(l.error);
        got.insert(got.begin(), headline(l.error));
        for (std::string& line : got) line = one_separator(line);
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(l.set.program.empty() && l.set.matches.empty());
    }
}

// The two conversions against a plain reading of the board's tile formats.
TEST(Conversions, FixTileRowsGatherFourColumns) {
    // 64 bytes are two 32-byte fix tiles; source byte i holds i, so each output byte shows where
    // it came from.
    Bytes src(64), dst(64);
    for (size_t i = 0; i < 64; ++i) src[i] = uint8_t(i);
    fix_to_dovrel(src.data(), dst.data(), 64);
    for (int tile = 0; tile < 2; ++tile)
        for (int r = 0; r < 8; ++r) {
            // Row r gathers source bytes 16+r, 24+r, r and 8+r of its tile; tile 1 row 3 reads 51,
            // 59, 35, 43.
            const uint8_t* row = dst.data() + 32 * tile + 4 * r;
            int b = 32 * tile;
            EXPECT_EQ(row[0], b + 16 + r);
            EXPECT_EQ(row[1], b + 24 + r);
            EXPECT_EQ(row[2], b + r);
            EXPECT_EQ(row[3], b + 8 + r);
        }
}

TEST(Conversions, SpriteTilesFromBitPlanes) {
    const size_t len = 192;  // three tiles
    // dst starts as 0xEE throughout, so any byte the conversion skips shows up.
    Bytes a = fixtures::random_bytes(len, 1), b = fixtures::random_bytes(len, 2), dst(2 * len, 0xEE);
    sprites_to_dovrel(a.data(), b.data(), len, dst.data());
    for (size_t i = 0; i < len / 64; ++i) {
        uint8_t t[128];
        // The tile's 128 bytes interleave a and b: even bytes from a, odd bytes from b.
        for (int k = 0; k < 64; ++k) {
            t[2 * k] = a[64 * i + size_t(k)];
            t[2 * k + 1] = b[64 * i + size_t(k)];
        }
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x) {
                // Pixels 0–7 read four bytes at 64 + 4r, pixels 8–15 four bytes at 4r, highest bit
                // first.
                const uint8_t* p = t + 4 * r + (x < 8 ? 64 : 0);
                int bit = 7 - x % 8;
                // Bytes p[0], p[2], p[1] and p[3] give pixel bits 0, 1, 2 and 3.
                int pixel = ((p[0] >> bit) & 1) | ((p[2] >> bit) & 1) << 1 | ((p[1] >> bit) & 1) << 2 |
                            ((p[3] >> bit) & 1) << 3;
                // Each row is 8 bytes with two pixels a byte, even x in the low nibble and odd x
                // in the high one; x = 9 reads bit 6 at 4r and lands in the high nibble of byte 8r
                // + 4.
                uint8_t byte = dst[128 * i + size_t(8 * r + x / 2)];
                EXPECT_EQ(x % 2 ? byte >> 4 : byte & 15, pixel) << "tile " << i << " row " << r << " x " << x;
            }
    }
}

// The compiled-in game: eight files with its names and sizes load, unverified
// while the manifest's checksums are unknown.
TEST(Manifest, ReleaseFilesOfTheRealSizesLoad) {
    // Writes the compiled-in game's eight release files at their real sizes.
    fs::path d = fixtures::scratch("manifest_release");
    const GameManifest& g = vx_game();
    for (const RegionFile& f : g.files) {
        fixtures::write_file(d / f.name, {0x12, 0x34});
        fs::resize_file(d / f.name, f.size);  // sparse: reads as zeros after the first word
    }
    RomSet set;
    char error[1200];
    ASSERT_EQ(vx_roms_load(set, d.string().c_str(), error, sizeof error), 0) << error;
    EXPECT_STREQ(set.description, "PC release files (Dovrel), unknown program, BIOS unknown (unverified)");
    EXPECT_EQ(set.program_size, 5242880u);
    // 50,331,648 bytes of tiles at 128 bytes a tile gives 393,216.
    EXPECT_EQ(set.tile_count, 393216u);
    EXPECT_EQ(set.adpcm_size, 10485760u);
    // The first stored word 0x12, 0x34 comes out as 0x34, 0x12.
    EXPECT_EQ(set.program[0], 0x34);
    EXPECT_EQ(set.program[1], 0x12);
    // After freeing, the program region is empty.
    vx_roms_free(set);
    EXPECT_TRUE(set.program.empty());
}

TEST(Manifest, TablesDescribeTheWholeGame) {
    const GameManifest& g = vx_game();
    EXPECT_STREQ(g.short_name, "tarn");
    EXPECT_STREQ(g.title, "Tarnhelm");
    EXPECT_STREQ(g.project_name, "tarnhelm-port");
    const char* names[8] = {"tarn_program.bin", "tarn_bios.bin",  "tarn_fix.bin", "tarn_biosfix.bin",
                            "tarn_tiles.bin",   "tarn_zoom.bin", "tarn_z80.bin", "tarn_adpcm.bin"};
    const uint32_t sizes[8] = {5242880, 131072, 131072, 131072, 50331648, 131072, 131072, 10485760};
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(g.files[i].name, names[i]);
        EXPECT_EQ(g.files[i].size, sizes[i]);
        EXPECT_TRUE(std::strlen(g.files[i].sha256) == 0 || std::strlen(g.files[i].sha256) == 64);
    }
    // The game table's parts add up to the regions the release files hold.
    ASSERT_EQ(g.mame.size(), 14u);
    // Keyed by kind and index; insert keeps the first size for a key, so an alternative of another
    // size fails the check beside it.
    std::map<std::pair<int, int>, uint32_t> part_size;
    for (const KnownFile& k : g.mame) {
        auto [it, fresh] = part_size.insert({{k.kind, k.index}, k.size});
        EXPECT_EQ(it->second, k.size) << k.name << ": alternatives differ in size";
        EXPECT_TRUE(std::strlen(k.sha1) == 0 || std::strlen(k.sha1) == 40) << k.name;
    }
    // One sum per kind; kinds are used directly as indices into these five slots.
    uint64_t region[5] = {};
    // Each part slot counts once, with its first alternative's size.
    for (auto& [key, size] : part_size) region[key.first] += size;
    EXPECT_EQ(region[KIND_PROGRAM], g.files[FILE_PROGRAM].size);
    EXPECT_EQ(region[KIND_FIX], g.files[FILE_FIX].size);
    EXPECT_EQ(region[KIND_Z80], g.files[FILE_Z80].size);
    EXPECT_EQ(region[KIND_ADPCM], g.files[FILE_ADPCM].size);
    EXPECT_EQ(region[KIND_SPRITES], g.files[FILE_TILES].size);
    EXPECT_STREQ(g.mame[0].label, "arcade");
    EXPECT_STREQ(g.mame[1].label, "gog");
    auto system = vx_system_files();
    // 32 files: 2 fixes, 1 zoom and 29 BIOS editions, all 131,072 bytes.
    ASSERT_EQ(system.size(), 32u);
    int count[3] = {};
    for (const KnownFile& k : system) {
        // Kinds must lie in 0–2 before they index count.
        ASSERT_TRUE(k.kind >= 0 && k.kind < 3);
        count[k.kind]++;
        EXPECT_EQ(k.size, 131072u);
        EXPECT_EQ(k.index, 0);
        if (k.kind == KIND_BIOS) {
            ASSERT_NE(k.label, nullptr);
            // Each BIOS edition has a label shorter than 24 characters.
            EXPECT_LT(std::strlen(k.label), 24u);
        }
    }
    EXPECT_EQ(count[KIND_BIOS_FIX], 2);
    EXPECT_EQ(count[KIND_ZOOM], 1);
    EXPECT_EQ(count[KIND_BIOS], 29);
}

}  // namespace
