// The settings record and tarn.ini: reading with its forgiving rules and the
// older Spanish spellings, the profile rule for older files, writing and
// reading back every field, and files that cannot be used.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "settings/settings.h"
#include "scratch.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Each test starts from the record that config_defaults fills, returned by value so every caller
// gets a copy of its own.
Settings defaults() {
    Settings s;
    config_defaults(s);
    return s;
}

// The text is read over the defaults, so any field the text does not name keeps its default. Cases
// that expect the default (scale 3 in the Lines cases) depend on this to show that a line was
// ignored.
Settings parsed(const std::string& text) {
    Settings s = defaults();
    config_parse(s, text);
    return s;
}

// Compares raw bytes, so a text field must match past its terminator as well. random_settings
// zeroes each text field before filling it, which keeps the bytes after the end predictable.
bool same(const Settings& a, const Settings& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using test_scratch::scratch;

// Binary mode, so CR, NUL and UTF-16 bytes reach the file unchanged. The temporary stream closes
// at the end of the statement, which flushes the file before the test loads it.
void write_text(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Reads the whole file as bytes. A missing file gives an empty string because the stream fails at
// once.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// ASCII text as UTF-16 in either byte order, with or without its mark.
std::string utf16(const std::string& ascii, bool big_endian, bool mark) {
    // The mark is FE FF for big-endian and FF FE for little-endian. Each character then becomes
    // two bytes with a zero high byte: "a" becomes "\0a" big-endian and "a\0" little-endian.
    std::string out = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char c : ascii) {
        out.push_back(big_endian ? '\0' : c);
        out.push_back(big_endian ? c : '\0');
    }
    return out;
}

// Looks the name up through SDL and widens the result to int, so it compares directly with the
// record's key fields.
int scancode(const char* name) { return int(SDL_GetScancodeFromName(name)); }

// One line in one section, and the field it should land in. Every text also
// has a profile section, so that it is read as a file of the current form.
struct ValueCase {
    const char* section;
    const char* line;
    // The getter returns int, so a field of any kind can be checked. The address case turns a
    // string comparison into 1 or 0.
    std::function<int(const Settings&)> field;
    int expected;
};

class Values : public ::testing::TestWithParam<ValueCase> {};

TEST_P(Values, LandInTheirField) {
    const ValueCase& c = GetParam();
    // The message names the section and the line, so a failure among the many cases shows which
    // one it was.
    std::string text = std::string("[") + c.section + "]\n" + c.line + "\n[gamepad_profile4]\nstyle=auto\n";
    EXPECT_EQ(c.field(parsed(text)), c.expected) << "[" << c.section << "] " << c.line;
}

// The expected value for "W" comes from SDL's own lookup rather than a written number, so cases
// that bind W compare against what the parser gets from the same table.
int key_w() { return scancode("W"); }

// Where the expected value equals the default, the case shows that the line was ignored. For
// example, scale=40 is clamped to 16, scale=0 to 1, and scale=big leaves 3. A value written
// one-based reads one lower: gamepad1 profile=9 clamps to 3.
INSTANTIATE_TEST_SUITE_P(
    Settings, Values,
    ::testing::Values(
        // Numbers are clamped; a value without digits keeps the field.
        ValueCase{"video", "scale=0", [](auto& s) { return s.scale; }, 1},
        ValueCase{"video", "scale=40", [](auto& s) { return s.scale; }, 16},
        ValueCase{"video", "scale=big", [](auto& s) { return s.scale; }, 3},
        ValueCase{"video", "scale= +7x", [](auto& s) { return s.scale; }, 7},
        ValueCase{"video", "scale=99999999999999999999", [](auto& s) { return s.scale; }, 16},
        ValueCase{"video", "scale=-99999999999999999999", [](auto& s) { return s.scale; }, 1},
        ValueCase{"game", "slot=12", [](auto& s) { return s.slot; }, 9},
        ValueCase{"audio", "volume=-5", [](auto& s) { return s.volume; }, 0},
        ValueCase{"game", "rumble=101", [](auto& s) { return s.rumble; }, 100},
        ValueCase{"game", "runahead=5", [](auto& s) { return s.runahead; }, 2},
        ValueCase{"game", "turbo=-1", [](auto& s) { return s.turbo; }, 0},
        ValueCase{"gamepad1", "profile=9", [](auto& s) { return s.profile[0]; }, 3},
        ValueCase{"gamepad2", "profile=0", [](auto& s) { return s.profile[1]; }, 0},
        // Booleans: above 0 is 1, anything else parsed is 0, no digits keeps.
        ValueCase{"video", "fullscreen=2", [](auto& s) { return s.fullscreen; }, 1},
        ValueCase{"video", "vsync=-1", [](auto& s) { return s.vsync; }, 0},
        ValueCase{"video", "vsync=yes", [](auto& s) { return s.vsync; }, 1},
        // Named values are case-insensitive; an unknown one keeps the field.
        ValueCase{"video", "aspect=Square", [](auto& s) { return s.aspect; }, 1},
        ValueCase{"video", "filter=PIXEL", [](auto& s) { return s.filter; }, 2},
        ValueCase{"video", "crt=TV", [](auto& s) { return s.crt; }, 2},
        ValueCase{"video", "crt=trinitron", [](auto& s) { return s.crt; }, 0},
        ValueCase{"game", "autofire2=off", [](auto& s) { return s.autofire[1]; }, 0},
        ValueCase{"game", "autofire_per_second=7.5", [](auto& s) { return s.autofire_per_second; }, 1},
        ValueCase{"game", "language=ES", [](auto& s) { return s.language; }, 1},
        // Keys of video, audio and game are case-sensitive, action and
        // shortcut keys are not; section names are exact.
        ValueCase{"video", "Scale=5", [](auto& s) { return s.scale; }, 3},
        ValueCase{"Video", "scale=5", [](auto& s) { return s.scale; }, 3},
        ValueCase{"keyboard1", "UP=W", [](auto& s) { return s.keys[0][ACT_UP]; }, key_w()},
        ValueCase{"shortcuts", "PAUSE=w", [](auto& s) { return s.hotkey_keys[HK_PAUSE]; }, key_w()},
        // Only the beginning of a player section's name and its digit count.
        ValueCase{"keyboard2_old", "up=W", [](auto& s) { return s.keys[1][ACT_UP]; }, key_w()},
        ValueCase{"keyboard3", "up=W", [](auto& s) { return s.keys[0][ACT_UP]; }, 82},
        // Empty unbinds; an unknown key name unbinds as well.
        ValueCase{"keyboard1", "a=", [](auto& s) { return s.keys[0][ACT_A]; }, 0},
        ValueCase{"keyboard1", "a=NoSuchKey", [](auto& s) { return s.keys[0][ACT_A]; }, 0},
        ValueCase{"keyboard1", "d==", [](auto& s) { return s.keys[0][ACT_D]; }, int(SDL_SCANCODE_EQUALS)},
        ValueCase{"gamepad_profile1", "a=", [](auto& s) { return s.profiles[0].bindings[ACT_A]; }, -1},
        ValueCase{"gamepad_profile1", "a=", [](auto& s) { return s.pad[0][ACT_A]; }, -1},
        ValueCase{"gamepad_profile2", "START=Y", [](auto& s) { return s.pad[1][ACT_START]; }, 3},
        ValueCase{"gamepad_profile1", "style=Nintendo", [](auto& s) { return s.style[0]; }, 3},
        ValueCase{"gamepad_profile1", "Style=nintendo", [](auto& s) { return s.style[0]; }, 0},
        ValueCase{"gamepad_profile1", "arriba=y", [](auto& s) { return s.pad[0][ACT_UP]; }, 11},
        ValueCase{"shortcuts_gamepad", "pause=LeftTrigger", [](auto& s) { return s.hotkey_pads[HK_PAUSE]; }, 26},
        ValueCase{"shortcuts_gamepad", "pause=leftstick_left", [](auto& s) { return s.hotkey_pads[HK_PAUSE]; }, 30},
        ValueCase{"shortcuts_gamepad", "menu=leftx", [](auto& s) { return s.hotkey_pads[HK_MENU]; }, -1},
        // Online games: the input delay is a number of frames or "auto".
        ValueCase{"online", "port=0", [](auto& s) { return s.net_port; }, 1},
        ValueCase{"online", "port=70000", [](auto& s) { return s.net_port; }, 65535},
        ValueCase{"online", "input_delay=9", [](auto& s) { return s.net_delay; }, NET_DELAY_MAX},
        ValueCase{"online", "input_delay=AUTO", [](auto& s) { return s.net_delay; }, -1},
        ValueCase{"online", "input_delay=soon", [](auto& s) { return s.net_delay; }, -1},
        ValueCase{"online", "address= 192.168.1.20:7000", [](auto& s) { return int(s.net_address == "192.168.1.20:7000"s); }, 1},
        // The older names.
        ValueCase{"juego", "ranura=4", [](auto& s) { return s.slot; }, 4},
        ValueCase{"video", "escala=5", [](auto& s) { return s.scale; }, 5},
        ValueCase{"video", "aspecto=pixeles", [](auto& s) { return s.aspect; }, 1},
        ValueCase{"video", "filtro=Suave", [](auto& s) { return s.filter; }, 1},
        ValueCase{"video", "pantalla_completa=1", [](auto& s) { return s.fullscreen; }, 1},
        ValueCase{"audio", "volumen=30", [](auto& s) { return s.volume; }, 30},
        ValueCase{"game", "autofire1=disparo", [](auto& s) { return s.autofire[0]; }, 2},
        ValueCase{"juego", "autodisparo2=boton", [](auto& s) { return s.autofire[1]; }, 1},
        ValueCase{"juego", "autodisparo_por_segundo=5", [](auto& s) { return s.autofire_per_second; }, 2},
        ValueCase{"juego", "vibracion=20", [](auto& s) { return s.rumble; }, 20},
        ValueCase{"juego", "pantalla_inicio=0", [](auto& s) { return s.start_screen; }, 0},
        ValueCase{"juego", "sangre=1", [](auto& s) { return s.blood; }, 1},
        ValueCase{"juego", "idioma=es", [](auto& s) { return s.language; }, 1},
        ValueCase{"teclado2", "moneda=W", [](auto& s) { return s.keys[1][ACT_COIN]; }, key_w()},
        ValueCase{"teclado1", "Izquierda=W", [](auto& s) { return s.keys[0][ACT_LEFT]; }, key_w()}));

// How lines are cut and read.
struct LineCase {
    // Also becomes the case's test name through the generator below, so it may hold only letters,
    // digits and underscores, as gtest requires.
    const char* name;
    std::string text;
    int scale;
};

class Lines : public ::testing::TestWithParam<LineCase> {};

// Every case checks only scale. An expected 3 is the default and means the line in question was
// not taken.
TEST_P(Lines, ReadTheScale) { EXPECT_EQ(parsed(GetParam().text).scale, GetParam().scale); }

// Texts that hold a NUL use the s suffix; a plain literal would end the std::string at the NUL.
// The last case adds one odd byte after the UTF-16 text, and the test expects the whole lines
// before it to be read.
INSTANTIATE_TEST_SUITE_P(
    Settings, Lines,
    ::testing::Values(
        LineCase{"plain", "[video]\nscale=5\n", 5},
        LineCase{"crlf", "[video]\r\nscale=5\r\n", 5},
        LineCase{"no_final_newline", "[video]\nscale=5", 5},
        LineCase{"byte_order_mark", "\xEF\xBB\xBF[video]\nscale=5\n", 5},
        LineCase{"white_space", "  [ video ]  \n\t scale \t=  5  \n", 5},
        LineCase{"comments", "[video]\n#scale=5\n;scale=6\n", 3},
        LineCase{"before_any_section", "scale=5\n[video]\n", 3},
        LineCase{"header_without_bracket_ignored", "[video]\n[audio\nscale=5\n", 5},
        LineCase{"line_without_equals", "[video]\nscale 5\n", 3},
        LineCase{"value_after_first_equals", "[video]\nscale=5=6\n", 5},
        LineCase{"later_line_wins", "[video]\nscale=5\nscale=6\n", 6},
        LineCase{"other_section", "[audio]\nscale=5\n", 3},
        // A line of any length is one line: a long comment stays a comment
        // whatever it ends with.
        LineCase{"long_comment_ending_in_a_key", "[video]\n; " + std::string(1500, 'x') + "scale=5\n", 3},
        LineCase{"long_line_ending_in_a_key", "[video]\n" + std::string(1199, 'x') + "scale=5\n", 3},
        LineCase{"long_value", "[video]\nscale=5" + std::string(5000, ' ') + "\n", 5},
        // Every line end a system's editor writes, lone CR too.
        LineCase{"lone_cr", "[audio]\rvolume=3\r[video]\rscale=5\r", 5},
        LineCase{"mixed_line_ends", "[video]\r\n\rscale=4\nscale=5\r", 5},
        // A damaged line (a NUL byte) is skipped whole, the next one read.
        LineCase{"nul_then_the_next_line", "[video]\nscale=9\0x\nscale=5\n"s, 5},
        LineCase{"nul_in_the_key", "[video]\nscale=5\ns\0cale=9\n"s, 5},
        // UTF-16 with a byte-order mark, as Windows editors save.
        LineCase{"utf16_little_endian", utf16("[video]\nscale=5", false, true), 5},
        LineCase{"utf16_big_endian", utf16("[video]\r\nscale=5\r\n", true, true), 5},
        LineCase{"utf16_without_its_mark", utf16("[video]\nscale=5", false, false), 3},
        LineCase{"utf16_cut_last_byte", utf16("[video]\nscale=5\n", false, true) + "\x41", 5}),
    [](const auto& info) { return std::string(info.param.name); });

// 1100 characters are cut to ROMS_SIZE - 1, which leaves room for the terminator.
TEST(Settings, TextIsTruncatedToItsField) {
    Settings s = parsed("[game]\nroms=" + std::string(1100, 'r') + "\n[gamepad1]\ndevice=" + std::string(50, 'd'));
    EXPECT_EQ(std::string(s.roms), std::string(ROMS_SIZE - 1, 'r'));
    EXPECT_EQ(std::string(s.device[0]), std::string(DEVICE_SIZE - 1, 'd'));
    // Never in the middle of a character: "é" is two bytes.
    std::string roms = std::string(ROMS_SIZE - 2, 'r') + "\xC3\xA9";
    // ROMS_SIZE - 2 letters plus the two-byte é, plus the terminator, needs ROMS_SIZE + 1 bytes.
    // Only the first byte of é would fit, so the test expects both bytes to be dropped.
    EXPECT_EQ(std::string(parsed("[game]\nroms=" + roms).roms), std::string(ROMS_SIZE - 2, 'r'));
    // Nor before white space, which the next reading would trim away.
    EXPECT_EQ(std::string(parsed("[gamepad1]\ndevice=" + std::string(37, 'd') + "  x").device[0]),
              std::string(37, 'd'));
}

// The byte comparison means that a comment and a header with no keys must not change any byte of
// the record.
TEST(Settings, EmptyTextLeavesTheDefaults) {
    EXPECT_TRUE(same(parsed(""), defaults()));
    EXPECT_TRUE(same(parsed("; only a comment\n[video]\n"), defaults()));
}

// Older files kept the bindings per player: they become profiles 1 and 2.
TEST(Settings, OlderFileBindingsBecomeProfiles) {
    // No gamepad_profile section appears, so this is read as an older file. Player 1's bindings
    // (gamepad1) go to index 0, and player 2's (under the older name mando2) go to index 1. Each
    // check looks at both the player's active copy and the stored profile.
    Settings s = parsed("[gamepad1]\na=y\nstyle=xbox\n[mando2]\narriba=dpdown\n");
    EXPECT_EQ(s.profile[0], 0);
    EXPECT_EQ(s.profile[1], 1);
    EXPECT_EQ(s.pad[0][ACT_A], 3);
    EXPECT_EQ(s.profiles[0].bindings[ACT_A], 3);
    EXPECT_EQ(s.profiles[0].style, 1);
    EXPECT_EQ(s.pad[1][ACT_UP], 12);
    EXPECT_EQ(s.profiles[1].bindings[ACT_UP], 12);
    EXPECT_EQ(s.profiles[1].bindings[ACT_A], 2);
    EXPECT_EQ(s.profiles[1].style, 0);
    Settings d = defaults();
    // One memcmp covers profiles 2 and 3, because the elements of an array sit one after another.
    EXPECT_EQ(std::memcmp(&s.profiles[2], &d.profiles[2], 2 * sizeof(PadProfile)), 0);
}

TEST(Settings, OlderFileWherePlayerTwoSharedProfileOne) {
    // Player 2 names profile 1, which is index 0 (player 1's). The test expects player 2 to be
    // moved to index 1 anyway, but carrying player 1's a=y (read as 3, as in the test above)
    // rather than its own a=b. Player 1's later profile=3 is ignored in an older file.
    Settings s = parsed("[gamepad1]\na=y\n[gamepad2]\na=b\nprofile=1\n[gamepad1]\nprofile=3\n");
    EXPECT_EQ(s.profile[0], 0);
    EXPECT_EQ(s.profile[1], 1);
    EXPECT_EQ(s.pad[1][ACT_A], 3);
    EXPECT_EQ(s.profiles[1].bindings[ACT_A], 3);
}

// profile=3 selects index 2, and that profile's stored A (2) replaces player 1's own a=y line.
// Player 2 keeps index 1 with its default bindings.
TEST(Settings, ProfileSectionsOverrideThePlayersButtons) {
    // Any key line in a profile section, even one nobody knows, marks the
    // current form.
    Settings s = parsed("[gamepad1]\na=y\nprofile=3\n[gamepad_profile3]\nb=x\n[gamepad_profile2]\nunknown=1\n");
    EXPECT_EQ(s.profile[0], 2);
    EXPECT_EQ(s.pad[0][ACT_A], 2);
    EXPECT_EQ(s.pad[0][ACT_B], 2);
    EXPECT_EQ(s.profile[1], 1);
    EXPECT_EQ(std::memcmp(s.pad[1], defaults().pad[1], sizeof s.pad[1]), 0);
}

// Every field different from its default, and valid.
Settings random_settings(uint32_t seed) {
    // A fixed seed per case, so a failing seed can be run again and gives the same record.
    std::mt19937 rng(seed);
    // The range is inclusive at both ends. For example, pick(-1, 35) takes rng() % 37 and adds -1.
    auto pick = [&](int low, int high) { return low + int(rng() % uint32_t(high - low + 1)); };
    // Draws scancodes until one whose SDL name maps back to the same code, so the written name
    // reads back to that number. Code 0 (unbound) is taken at once, and codes with an empty name
    // are skipped.
    auto key = [&] {
        for (;;) {
            int sc = pick(0, SDL_SCANCODE_COUNT - 1);
            if (sc == 0) return 0;
            const char* name = SDL_GetScancodeName(SDL_Scancode(sc));
            if (*name && scancode(name) == sc) return sc;
        }
    };
    // A text of any length up to the field's, with characters the file must
    // carry: white space and quotes at either end too (a folder's name may
    // end in a space).
    auto text = [&](char* field, size_t size, bool hex) {
        // The pieces include two multi-byte UTF-8 characters and characters that mean something in
        // the file format (=, brackets, #, ;, quotes, tab), so the writer must carry them
        // unchanged.
        static const char* PIECES[] = {"a", "Z",  "9", " ",          "=",  "[x]", "#",
                                       ";", "\xC3\xB1", "\\", "/", "\xE2\x82\xAC", "\"", "\t"};
        std::string t;
        // One time in three the text fills the field's whole capacity (size - 1). Otherwise the
        // length is 0 to size - 1.
        size_t len = rng() % 3 == 0 ? size - 1 : rng() % size;
        for (;;) {
            std::string piece = hex ? std::string(1, "0123456789abcdef"[rng() % 16]) : PIECES[rng() % 14];
            // Pieces are added until the next one would pass len, so a multi-byte piece is never
            // cut and the text always fits with its terminator.
            if (t.size() + piece.size() > len) break;
            t += piece;
        }
        // Zeroing the whole field first leaves every byte after the text zero, which the byte
        // comparison in same depends on.
        std::memset(field, 0, size);
        std::memcpy(field, t.data(), t.size());
    };
    Settings s;
    config_defaults(s);
    s.scale = pick(1, 16);
    s.fullscreen = pick(0, 1);
    s.aspect = pick(0, 1);
    s.filter = pick(0, 2);
    s.scanlines = pick(0, 1);
    s.vsync = pick(0, 1);
    s.integer_scale = pick(0, 1);
    s.crt = pick(0, 3);
    s.crt_curve = pick(0, 1);
    s.volume = pick(0, 100);
    s.turbo = pick(0, 2);
    s.slot = pick(1, 9);
    text(s.roms, sizeof s.roms, false);
    s.autofire[0] = pick(0, 2);
    s.autofire[1] = pick(0, 2);
    s.autofire_per_second = pick(0, 2);
    s.debug = pick(0, 1);
    s.devmode = pick(0, 1);
    s.rumble = pick(0, 100);
    s.start_screen = pick(0, 1);
    s.blood = pick(0, 1);
    s.language = pick(0, 1);
    s.focus_pause = pick(0, 1);
    s.fast_boot = pick(0, 1);
    s.boss_bar = pick(0, 1);
    s.runahead = pick(0, 2);
    s.gamepad_hides_cursor = pick(0, 1);
    for (auto& player : s.keys)
        for (auto& k : player) k = key();
    for (auto& k : s.hotkey_keys) k = key();
    // -1 is what an empty pad binding reads as (see the Values cases), and 35 is the highest code
    // the pad-name test names.
    for (auto& p : s.hotkey_pads) p = pick(-1, 35);
    for (auto& d : s.device) text(d, DEVICE_SIZE, true);
    for (PadProfile& pr : s.profiles) {
        for (auto& b : pr.bindings) b = pick(-1, 35);
        pr.style = pick(0, 4);
        text(pr.device, DEVICE_SIZE, true);
    }
    s.profile[0] = pick(0, 3);
    s.profile[1] = pick(0, 3);
    text(s.net_address, sizeof s.net_address, true);
    s.net_port = pick(1, 65535);
    s.net_delay = pick(-1, NET_DELAY_MAX);
    // Copies each player's chosen profile into its active bindings and style, as reading rebuilds
    // them. Without this the random profile and the active copy could disagree, and the round trip
    // would fail.
    config_profile_load(s, 0);
    config_profile_load(s, 1);
    return s;
}

class RoundTrip : public ::testing::TestWithParam<uint32_t> {};

// On failure both records are printed as text, so the differing line can be found by eye.
TEST_P(RoundTrip, SaveThenLoadKeepsEveryField) {
    Settings s = random_settings(GetParam());
    Settings back = parsed(config_format(s));
    EXPECT_TRUE(same(s, back)) << config_format(s) << "\n--- read back as ---\n" << config_format(back);
}

// Range excludes its end, so seeds 1 to 40 run.
INSTANTIATE_TEST_SUITE_P(Settings, RoundTrip, ::testing::Range(1u, 41u));

// The real file this time: the save must return 0 and the load CONFIG_LOADED.
TEST(Settings, SaveThenLoadThroughTheFile) {
    fs::path dir = scratch("settings_file");
    std::string path = (dir / "tarn.ini").string();
    Settings s = random_settings(77);
    ASSERT_EQ(config_save(s, path.c_str()), 0);
    Settings back = defaults();
    // A non-empty message beforehand shows that a good load clears it rather than leaving it
    // alone.
    std::string message = "stale";
    ASSERT_EQ(config_load(back, path.c_str(), &message), CONFIG_LOADED);
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(same(s, back));
    // A successful save must leave no path.tmp beside the file.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(Settings, OlderNamesAreWrittenInEnglish) {
    // Every field here uses an older Spanish section or key name, or an older value word.
    Settings s = parsed(
        "[juego]\nranura=4\nautodisparo1=disparo\n[video]\nescala=5\nfiltro=nitido\naspecto=pixeles\n"
        "[teclado2]\nmoneda=M\n[mando1]\nizquierda=x\n");
    std::string text = config_format(s);
    // Checking "disparo" also covers "autodisparo", and "teclado" and "mando" cover every numbered
    // section.
    for (const char* gone : {"juego", "ranura", "disparo", "escala", "filtro", "aspecto", "pixeles", "nitido",
                             "teclado", "moneda", "mando", "izquierda"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    // Each expected line is wrapped in newlines, so a match must be a whole line and not part of a
    // longer one.
    for (const char* line : {"\n[game]\n", "\nslot=4\n", "\nautofire1=fire\n", "\nscale=5\n", "\nfilter=sharp\n",
                             "\naspect=square\n", "\n[keyboard2]\n", "\ncoin=M\n", "\nleft=x\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

// The default bindings by the names a player sees in the file.
TEST(Settings, DefaultsAreWrittenByName) {
    std::string text = config_format(defaults());
    // Takes a section from its header to the next blank line and adds a newline, so the section's
    // last line still matches a "\n...\n" pattern.
    auto section = [&](const char* name) {
        size_t at = text.find(std::string("[") + name + "]\n");
        EXPECT_NE(at, std::string::npos) << name;
        return text.substr(at, text.find("\n\n", at) - at) + "\n";
    };
    struct Expect {
        const char* section;
        const char* line;
    };
    for (const Expect& e : {
             Expect{"keyboard1", "\nup=Up\n"},       Expect{"keyboard1", "\na=Z\n"},
             Expect{"keyboard1", "\ncoin=5\n"},      Expect{"keyboard1", "\nauto=B\n"},
             Expect{"keyboard2", "\nup=I\n"},        Expect{"keyboard2", "\nd=F\n"},
             Expect{"keyboard2", "\nstart=2\n"},     Expect{"gamepad2", "\nprofile=2\n"},
             Expect{"gamepad1", "\nprofile=1\n"},    Expect{"gamepad_profile4", "\nup=dpup\n"},
             Expect{"gamepad_profile4", "\na=x\n"},  Expect{"gamepad_profile4", "\nb=a\n"},
             Expect{"gamepad_profile4", "\ncoin=back\n"}, Expect{"gamepad_profile4", "\nauto=rightshoulder\n"},
             Expect{"shortcuts", "\nmenu=Escape\n"}, Expect{"shortcuts", "\nfast_forward=Tab\n"},
             Expect{"shortcuts", "\nservice=F2\n"},  Expect{"shortcuts", "\ndeveloper_menu=F4\n"},
             Expect{"shortcuts_gamepad", "\nmenu=guide\n"}, Expect{"shortcuts_gamepad", "\npause=\n"},
             Expect{"shortcuts_gamepad", "\nfast_forward=righttrigger\n"},
             Expect{"shortcuts_gamepad", "\nscreenshot=misc1\n"},
             Expect{"game", "\nautofire1=button\n"}, Expect{"video", "\naspect=4:3\n"},
         })
        EXPECT_NE(section(e.section).find(e.line), std::string::npos) << e.section << e.line;
    // rfind with position 0 checks only the start, so the text must begin with a "; " comment
    // line.
    EXPECT_EQ(text.rfind("; ", 0), 0u);
}

// A line break inside the folder name must not let "scale=16" be read as a line of its own. The
// scale stays 3 and the name reads back as the part before the break.
TEST(Settings, ALineBreakInAFolderNameCannotAddALine) {
    for (const char* roms : {"/games/x\nscale=16", "/games/x\rscale=16", "/games/x\r\nscale=16"}) {
        Settings s = defaults();
        std::strcpy(s.roms, roms);
        EXPECT_EQ(parsed(config_format(s)).scale, 3) << roms;
        EXPECT_STREQ(parsed(config_format(s)).roms, "/games/x") << roms;
    }
}

// A folder's name is kept as it is: white space at either end is written in
// quotes, and a value in quotes is read as it stands between them.
TEST(Settings, FolderNamesKeepTheirWhiteSpaceAndQuotes) {
    struct Case {
        const char* roms;
        const char* line;  // as written
    };
    for (const Case& c : {Case{"/games/Tarnhelm ", "roms=\"/games/Tarnhelm \"\n"},
                          Case{" /games/x", "roms=\" /games/x\"\n"},
                          Case{"\"quoted\"", "roms=\"\"quoted\"\"\n"},
                          Case{"a \"b\"", "roms=a \"b\"\n"}, Case{"/games/x", "roms=/games/x\n"}, Case{"", "roms=\n"}}) {
        Settings s = defaults();
        std::strcpy(s.roms, c.roms);
        const std::string text = config_format(s);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.roms;
        EXPECT_STREQ(parsed(text).roms, c.roms);
    }
    // Files written before: a plain value is trimmed, as it always was.
    EXPECT_STREQ(parsed("[game]\nroms=  /games/y  \n").roms, "/games/y");
}

// Each field is set outside the range the parser would produce. The test expects each to read back
// as a value inside the range, so a raw number never appears where a name is written.
TEST(Settings, OutOfRangeNamedFieldsAreWrittenSafely) {
    Settings s = defaults();
    s.aspect = 9;
    s.crt = -4;
    s.autofire[0] = 77;
    s.profiles[0].style = 1000;
    s.keys[0][0] = -3;
    s.keys[0][1] = 100000;
    s.hotkey_pads[0] = 99;
    Settings back = parsed(config_format(s));
    EXPECT_EQ(back.aspect, 0);
    EXPECT_EQ(back.crt, 0);
    EXPECT_EQ(back.autofire[0], 1);
    EXPECT_EQ(back.profiles[0].style, 0);
    EXPECT_EQ(back.keys[0][0], 0);
    EXPECT_EQ(back.keys[0][1], 0);
    EXPECT_EQ(back.hotkey_pads[0], -1);
}

// Files that cannot be used leave the record as it was.
struct LoadCase {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes tarn.ini (or not)
    // The expected return of config_load. message says whether a non-empty message is expected.
    int result;
    bool message;
};

class Load : public ::testing::TestWithParam<LoadCase> {};

TEST_P(Load, RefusesWholeOrReadsWhatCanBeRead) {
    const LoadCase& c = GetParam();
    fs::path dir = scratch(std::string("settings_load_") + c.name);
    fs::path path = dir / "tarn.ini";
    c.make(path);
    Settings s = defaults();
    // volume 55 differs from the default, so the byte comparison below shows that a refused load
    // left the earlier values and did not reset to defaults.
    s.volume = 55;  // marks the record as it was before the call
    Settings before = s;
    std::string message;
    EXPECT_EQ(config_load(s, path.string().c_str(), &message), c.result);
    EXPECT_EQ(!message.empty(), c.message) << message;
    // A message must be a single line; an empty message passes too.
    EXPECT_EQ(message.find('\n'), std::string::npos);
    // Cases that expect nothing read (missing, folder, fifo, huge) have to take this branch, so
    // those results are negative. The others must have read scale=5.
    if (c.result < 0) EXPECT_TRUE(same(s, before));
    else EXPECT_EQ(s.scale, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Load,
    ::testing::Values(
        LoadCase{"missing", [](const fs::path&) {}, CONFIG_NOT_OPENED, false},
        LoadCase{"folder", [](const fs::path& p) { fs::create_directory(p); }, CONFIG_NOT_OPENED, true},
        // What can be read is read: the damaged line alone is skipped, and
        // the player is told.
        LoadCase{"binary", [](const fs::path& p) { write_text(p, std::string("[video]\nscale=5\n\0\x01\x02", 19)); },
                 CONFIG_PARTLY, true},
        LoadCase{"utf16",
                 [](const fs::path& p) {
                     // A little-endian file with its mark is read as a complete load with no
                     // message.
                     write_text(p, utf16("[video]\nscale=5\n", false, true));
                 },
                 CONFIG_LOADED, false},
#ifndef _WIN32
        LoadCase{"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.string().c_str(), 0600), 0); },
                 CONFIG_NOT_OPENED, true},
#endif
        LoadCase{"huge",
                 [](const fs::path& p) {
                     // One byte over CONFIG_MAX_BYTES, padded with newlines, is refused whole even
                     // though its first lines are valid.
                     std::string text = "[video]\nscale=5\n";
                     text.resize(CONFIG_MAX_BYTES + 1, '\n');
                     write_text(p, text);
                 },
                 CONFIG_REFUSED, true},
        LoadCase{"just_small_enough",
                 [](const fs::path& p) {
                     // Exactly CONFIG_MAX_BYTES loads, so the limit includes its last byte.
                     std::string text = "[video]\nscale=5\n";
                     text.resize(CONFIG_MAX_BYTES, ' ');
                     write_text(p, text);
                 },
                 CONFIG_LOADED, false},
        LoadCase{"text", [](const fs::path& p) { write_text(p, "[video]\nscale=5\n"); }, CONFIG_LOADED, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that could not be read whole is copied beside it before it is
// written again: the same file once, another one under the next free name,
// and never over a copy kept before.
TEST(Settings, AFileNotReadWholeIsCopiedBesideIt) {
    const fs::path dir = scratch("settings_keep_copy");
    const fs::path path = dir / "tarn.ini";
    // Both contents hold a NUL, which makes them files not read whole. The s suffix keeps the NUL
    // inside the strings.
    const std::string first = "[video]\nscale=5\n\0\n"s, second = "[audio]\n\0volume=1\n"s;
    write_text(path, first);
    std::string copy;
    ASSERT_EQ(config_keep_copy(path.string().c_str(), copy), 0);
    EXPECT_EQ(copy, path.string() + ".bad");
    EXPECT_EQ(read_text(copy), first);
    // The same content a second time reuses .bad instead of making a second copy.
    ASSERT_EQ(config_keep_copy(path.string().c_str(), copy), 0);
    EXPECT_EQ(copy, path.string() + ".bad");
    write_text(path, second);
    ASSERT_EQ(config_keep_copy(path.string().c_str(), copy), 0);
    EXPECT_EQ(copy, path.string() + ".bad2");
    EXPECT_EQ(read_text(path.string() + ".bad"), first);
    EXPECT_EQ(read_text(copy), second);
    // With .bad3 to .bad9 taken by unrelated files, the test expects the next copy to fail with an
    // empty name and leave .bad9 alone.
    for (int i = 3; i <= 9; ++i) write_text(path.string() + ".bad" + std::to_string(i), "other");
    write_text(path, "[video]\n\0third\n"s);
    EXPECT_EQ(config_keep_copy(path.string().c_str(), copy), -1);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(read_text(path.string() + ".bad9"), "other");
    // A file that does not exist has nothing to copy, so the call fails.
    EXPECT_EQ(config_keep_copy((dir / "missing.ini").string().c_str(), copy), -1);
}

TEST(Settings, SaveIntoAMissingFolderFails) {
    fs::path dir = scratch("settings_nofolder");
    // The folder "no" is never made, so the save must fail with -1 instead of creating it.
    EXPECT_EQ(config_save(defaults(), (dir / "no" / "tarn.ini").string().c_str()), -1);
}

TEST(Settings, SaveReplacesTheWholeFile) {
    fs::path dir = scratch("settings_replace");
    fs::path path = dir / "tarn.ini";
    // The old file is far longer than the new text, so any leftover tail would show in the
    // comparison.
    write_text(path, std::string(100000, 'x'));
    ASSERT_EQ(config_save(defaults(), path.string().c_str()), 0);
    EXPECT_EQ(read_text(path), config_format(defaults()));
}

// Gamepad profiles: the player's active copy and the profiles stay equal.
TEST(Settings, ProfileStoreReachesTheOtherPlayerOnTheSameProfile) {
    Settings s = defaults();
    s.profile[0] = s.profile[1] = 2;
    std::strcpy(s.profiles[2].device, "abc");
    s.pad[0][ACT_A] = 7;
    s.style[0] = 4;
    // Storing player 1's copy into profile index 2 must keep that profile's device. It must also
    // reach player 2, who uses the same profile.
    config_profile_store(s, 0);
    EXPECT_EQ(s.profiles[2].bindings[ACT_A], 7);
    EXPECT_EQ(s.profiles[2].style, 4);
    EXPECT_STREQ(s.profiles[2].device, "abc");
    EXPECT_EQ(s.pad[1][ACT_A], 7);
    EXPECT_EQ(s.style[1], 4);

    s.profile[1] = 3;  // player 2 alone on profile 4; player 2 given as 3 (modulo 2)
    s.pad[1][ACT_B] = 9;
    config_profile_store(s, 3);
    EXPECT_EQ(s.profiles[3].bindings[ACT_B], 9);
    // Index 2 and player 1 keep the 0 they had; only profile 3 took player 2's change.
    EXPECT_EQ(s.profiles[2].bindings[ACT_B], 0);
    EXPECT_EQ(s.pad[0][ACT_B], 0);

    s.profile[0] = 3;
    config_profile_load(s, -2);  // player 1
    // Profile 3's style is 4 because player 2's style was set to 4 by the first store and was
    // stored with it.
    EXPECT_EQ(s.pad[0][ACT_B], 9);
    EXPECT_EQ(s.style[0], 4);
}

TEST(Settings, ProfileOfADevice) {
    Settings s = defaults();
    std::strcpy(s.profiles[1].device, "0300aabb");
    std::strcpy(s.profiles[3].device, "0300aabb");
    std::strcpy(s.profiles[2].device, "0300CCDD");
    struct Case {
        const char* guid;
        int profile;
    };
    // Device text must match exactly, case included. When two profiles share a device, index 1
    // (the lower) is expected; a prefix, an empty string and null give -1.
    for (const Case& c : {Case{"0300aabb", 1}, Case{"0300CCDD", 2}, Case{"0300ccdd", -1}, Case{"0300aab", -1},
                          Case{"", -1}, Case{nullptr, -1}})
        EXPECT_EQ(config_profile_of(s, c.guid), c.profile) << (c.guid ? c.guid : "null");
}

TEST(Settings, PadInputNames) {
    // Every code from 0 to PAD_INPUT_COUNT - 1 must have a name that reads back to the same code.
    for (PadInput code = 0; code < PAD_INPUT_COUNT; ++code) {
        const char* name = pad_input_name(code);
        ASSERT_NE(name, nullptr) << code;
        EXPECT_EQ(pad_input_from_name(name), code) << name;
    }
    EXPECT_EQ(pad_input_name(-1), nullptr);
    EXPECT_EQ(pad_input_name(PAD_INPUT_COUNT), nullptr);
    struct Case {
        const char* name;
        PadInput code;
    };
    // Name lookup ignores case. "leftx" and "button" are not pad input names and give -1.
    for (const Case& c : {Case{"", -1}, Case{nullptr, -1}, Case{"RightStick_Right", 35}, Case{"LEFTTRIGGER", 26},
                          Case{"righttrigger", 27}, Case{"Start", 6}, Case{"leftx", -1}, Case{"button", -1}})
        EXPECT_EQ(pad_input_from_name(c.name), c.code) << (c.name ? c.name : "null");
}

// The record shortcut came after the others: files without it keep it
// unbound, and it is read and written like them.
TEST(Settings, RecordShortcutIsOptional) {
    Settings s;
    config_defaults(s);
    // Both calls parse into the same record, so the second adds only the record lines to what the
    // first left.
    config_parse(s, "[shortcuts]\nmenu=Escape\n[shortcuts_gamepad]\nmenu=guide\n");
    EXPECT_EQ(s.hotkey_keys[HK_RECORD], 0);
    EXPECT_EQ(s.hotkey_pads[HK_RECORD], PAD_NONE);
    config_parse(s, "[shortcuts]\nrecord=F6\n[shortcuts_gamepad]\nrecord=rightstick\n");
    EXPECT_EQ(s.hotkey_keys[HK_RECORD], 63);
    EXPECT_EQ(s.hotkey_pads[HK_RECORD], 8);
    // The round trip shows that the writer emits the record lines, since a fresh default record
    // reads them back.
    Settings back;
    config_defaults(back);
    config_parse(back, config_format(s));
    EXPECT_EQ(back.hotkey_keys[HK_RECORD], 63);
    EXPECT_EQ(back.hotkey_pads[HK_RECORD], 8);
}

}  // namespace
