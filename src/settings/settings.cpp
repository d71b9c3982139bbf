/*
 * Keeps the process-wide settings record, reads it from an INI-style text file and writes it back
 * with explanatory comment lines. config_load reads the file and config_parse decodes it, passing
 * each undamaged line to read_line. read_line tracks the current section in a Reader and hands
 * entries to per-section setters, which clamp or look up the value and leave the field untouched
 * when it cannot be read, so config_defaults must fill the record first. After the last line, the
 * players' gamepad bindings are taken from their profiles, or, when no profile entry was seen,
 * profiles are built from the players' bindings. config_format writes only current key and value
 * names, so older spellings read on load are replaced by the next save.
 */
#include "files/printf_format.h"
#include "settings/settings.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/fileio.h"
#include "files/manifest.h"
#include "files/textfile.h"

Settings cfg;
std::string cfg_path;
std::string pref_dir;

// Plain concatenation: no separator is inserted between pref_dir and name.
std::string pref_file(const char* name) { return pref_dir + name; }

namespace {

// Older (Spanish) spellings of the named values, parallel to the tables in
// the header; nullptr where there was none.
constexpr const char* ASPECT_NAME_OLD[2] = {nullptr, "pixeles"};
constexpr const char* FILTER_NAME_OLD[3] = {"nitido", "suave", "pixeles"};
constexpr const char* AUTO_NAME_OLD[3] = {"no", "boton", "disparo"};

// SDL scancodes, one row per player, columns in ACTION_KEY order; key_name and set_key convert
// them to and from their SDL names.
constexpr int KEYS_DEFAULT[PLAYER_COUNT][ACTION_COUNT] = {
    {82, 81, 80, 79, 29, 27, 6, 25, 30, 34, 5},
    {12, 14, 13, 15, 4, 22, 7, 9, 31, 35, 10},
};
// One binding per action in ACTION_KEY order; config_defaults gives it to both players and to
// every profile.
constexpr PadInput PAD_DEFAULT[ACTION_COUNT] = {11, 12, 13, 14, 2, 0, 1, 3, 6, 4, 10};
// Indexed like HOTKEY_KEY; a scancode of 0 is written as an empty value, which set_key reads back
// as 0, so that shortcut stays unbound.
constexpr int HOTKEY_KEY_DEFAULT[HOTKEY_COUNT] = {41, 19, 62, 66, 64, 65, 43, 69, 68, 60, 59, 61, 0};
constexpr PadInput HOTKEY_PAD_DEFAULT[HOTKEY_COUNT] = {5, -1, -1, -1, -1, -1, 27, 15, -1, -1, -1, -1, -1};

// Section names are cut to this length before matching; every name enter_section knows is shorter,
// so the cut never turns an unknown name into a known one.
constexpr size_t SECTION_MAX = 63;
// Of a file that cannot be read whole, a copy up to this size is kept.
constexpr size_t COPY_MAX_BYTES = size_t{16} << 20;
// The copies are named path.bad, then path.bad2 up to path.bad9.
constexpr int COPY_NAMES = 9;

// The same characters as C isspace in the "C" locale, without depending on the current locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// ASCII letters only; bytes of UTF-8 sequences pass through unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// A null `b` never matches; lengths are compared first, so a prefix never counts as equal.
bool equal_nocase(std::string_view a, const char* b) {
    if (!b) return false;
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// A key equals either of two spellings, case-sensitive.
bool is_key(std::string_view key, const char* name, const char* old = nullptr) {
    return key == name || (old && key == old);
}

// Index of `text` in one of two parallel name tables (case-insensitive), or -1.
int lookup(std::string_view text, const char* const* names, const char* const* old, int count) {
    for (int i = 0; i < count; ++i)
        if (equal_nocase(text, names[i]) || (old && equal_nocase(text, old[i]))) return i;
    return -1;
}

// The array size N gives the count, so callers cannot pass a wrong length.
template <int N>
int lookup(std::string_view text, const char* const (&names)[N], const char* const* old = nullptr) {
    return lookup(text, names, old, N);
}

// A base-10 integer with optional leading white space and sign; anything
// after the digits is ignored. Saturates far outside every field's range.
bool parse_number(std::string_view s, int64_t& out) {
    size_t i = 0;
    while (i < s.size() && is_space(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > (int64_t(1) << 40)) v = int64_t(1) << 40;
    }
    out = negative ? -v : v;
    return true;
}

// Clamps into [low, high]: scale "40" becomes 16 and "0" becomes 1; a value with no digits leaves
// the field as it was.
void set_number(int32_t& field, std::string_view value, int32_t low, int32_t high) {
    int64_t v;
    if (!parse_number(value, v)) return;
    field = int32_t(v < low ? low : v > high ? high : v);
}

// Any positive number reads as 1; zero and negatives read as 0; text such as "yes" has no digits
// and leaves the field unchanged.
void set_boolean(int32_t& field, std::string_view value) {
    int64_t v;
    if (parse_number(value, v)) field = v > 0 ? 1 : 0;
}

// An unknown name leaves the field unchanged, so a mistyped value keeps the default or the earlier
// setting.
template <int N>
void set_name(int32_t& field, std::string_view value, const char* const (&names)[N],
              const char* const* old = nullptr) {
    int i = lookup(value, names, old);
    if (i >= 0) field = i;
}

// Copies a C text into a fixed field, cut at the field's size (never in the
// middle of a UTF-8 character, never before white space), the rest of the
// field cleared.
void set_text(char* field, size_t size, std::string_view value) {
    size_t n = 0;
    while (n < value.size() && value[n] != '\0') ++n;
    if (n > size - 1) {
        n = size - 1;
        while (n > 0 && (uint8_t(value[n]) & 0xC0) == 0x80) --n;
        // White space at the new end would be lost on the next reading.
        while (n > 0 && is_space(value[n - 1])) --n;
    }
    std::memset(field, 0, size);
    std::memcpy(field, value.data(), n);
}

// The value of a field as a C text (NUL-terminated only within the field).
std::string_view text_of(const char* field, size_t size) { return {field, strnlen(field, size)}; }

// An empty value clears the binding to 0. Any text is cut at an embedded NUL so that c_str gives
// SDL the same name.
void set_key(int32_t& field, std::string_view value) {
    if (value.empty()) {
        field = 0;
        return;
    }
    std::string name(value.substr(0, value.find('\0')));
    field = int32_t(SDL_GetScancodeFromName(name.c_str()));
}

// No empty check is needed here: pad_input_from_name turns an empty name into PAD_NONE.
void set_pad(PadInput& field, std::string_view value) {
    std::string name(value.substr(0, value.find('\0')));
    field = pad_input_from_name(name.c_str());
}

// Index of an action by its key or older key (case-insensitive), or -1.
int action_of(std::string_view key, bool older) {
    return lookup(key, ACTION_KEY, older ? ACTION_KEY_OLD : nullptr);
}

// The section kinds; entries under Section::none are ignored.
enum class Section { none, video, audio, game, online, keyboard, gamepad, profile, shortcuts, shortcuts_pad };

// Parser state carried from line to line. profile_key_seen records whether any entry appeared
// inside a gamepad_profile section, and config_parse uses it to choose how profiles and per-player
// bindings are reconciled.
struct Reader {
    Settings& s;
    Section section = Section::none;
    int index = 0;  // player 0..1 or profile 0..3
    bool profile_key_seen = false;
};

// Player index (0 or 1) when `name` begins with one of the two prefixes and
// the digit 1 or 2 follows, else -1.
int player_section(std::string_view name, const char* prefix, const char* old) {
    for (const char* p : {prefix, old}) {
        size_t n = std::strlen(p);
        // Example: "mando2" with prefixes "gamepad" and "mando" gives 1; "keyboard3" gives -1.
        if (name.size() > n && name.substr(0, n) == p && (name[n] == '1' || name[n] == '2')) return name[n] - '1';
    }
    return -1;
}

void enter_section(Reader& r, std::string_view name) {
    // The index is reset before matching, so a new section never inherits the previous section's
    // player or profile.
    r.index = 0;
    if (name == "video") r.section = Section::video;
    else if (name == "audio") r.section = Section::audio;
    else if (name == "game" || name == "juego") r.section = Section::game;
    else if (name == "online") r.section = Section::online;
    else if (name == "shortcuts") r.section = Section::shortcuts;
    else if (name == "shortcuts_gamepad") r.section = Section::shortcuts_pad;
    else if (name.size() == 16 && name.substr(0, 15) == "gamepad_profile" && name[15] >= '1' && name[15] <= '4') {
        r.section = Section::profile;
        r.index = name[15] - '1';
    } else if ((r.index = player_section(name, "keyboard", "teclado")) >= 0) {
        r.section = Section::keyboard;
    } else if ((r.index = player_section(name, "gamepad", "mando")) >= 0) {
        r.section = Section::gamepad;
    } else {
        // An unknown section makes every entry up to the next known header be ignored.
        r.section = Section::none;
        r.index = 0;
    }
}

// Keys not listed here are ignored.
void read_video(Settings& s, std::string_view k, std::string_view v) {
    if (is_key(k, "scale", "escala")) set_number(s.scale, v, 1, 16);
    else if (is_key(k, "fullscreen", "pantalla_completa")) set_boolean(s.fullscreen, v);
    else if (is_key(k, "aspect", "aspecto")) set_name(s.aspect, v, ASPECT_NAME, ASPECT_NAME_OLD);
    else if (is_key(k, "filter", "filtro")) set_name(s.filter, v, FILTER_NAME, FILTER_NAME_OLD);
    else if (is_key(k, "scanlines")) set_boolean(s.scanlines, v);
    else if (is_key(k, "vsync")) set_boolean(s.vsync, v);
    else if (is_key(k, "integer_scale")) set_boolean(s.integer_scale, v);
    else if (is_key(k, "crt")) set_name(s.crt, v, CRT_NAME);
    else if (is_key(k, "crt_curve")) set_boolean(s.crt_curve, v);
    else if (is_key(k, "window_x")) set_number(s.window_x, v, -100000, 100000);
    else if (is_key(k, "window_y")) set_number(s.window_y, v, -100000, 100000);
    else if (is_key(k, "window_width")) set_number(s.window_w, v, 0, 100000);
    else if (is_key(k, "window_height")) set_number(s.window_h, v, 0, 100000);
    else if (is_key(k, "window_maximized")) set_boolean(s.window_maximized, v);
    else if (is_key(k, "window_display")) set_text(s.window_display, sizeof s.window_display, v);
    else if (is_key(k, "text_size")) {
        set_number(s.text_size, v, 100, 150);
        // Only the three sizes 100, 125 and 150 are kept: 130 and 149 become 125, 124 becomes 100,
        // and 160 is first clamped to 150.
        s.text_size = s.text_size >= 150 ? 150 : s.text_size >= 125 ? 125 : 100;
    }
}

void read_game(Settings& s, std::string_view k, std::string_view v) {
    if (is_key(k, "turbo")) set_number(s.turbo, v, 0, 2);
    else if (is_key(k, "slot", "ranura")) set_number(s.slot, v, 1, 9);
    else if (is_key(k, "roms")) set_text(s.roms, sizeof s.roms, text_unquote(v));
    else if (is_key(k, "autofire1", "autodisparo1")) set_name(s.autofire[0], v, AUTO_NAME, AUTO_NAME_OLD);
    else if (is_key(k, "autofire2", "autodisparo2")) set_name(s.autofire[1], v, AUTO_NAME, AUTO_NAME_OLD);
    else if (is_key(k, "autofire_per_second", "autodisparo_por_segundo")) set_name(s.autofire_per_second, v, SPEED_NAME);
    else if (is_key(k, "debug")) set_boolean(s.debug, v);
    else if (is_key(k, "devmode")) set_boolean(s.devmode, v);
    else if (is_key(k, "rumble", "vibracion")) set_number(s.rumble, v, 0, 100);
    else if (is_key(k, "start_screen", "pantalla_inicio")) set_boolean(s.start_screen, v);
    else if (is_key(k, "blood", "sangre")) set_boolean(s.blood, v);
    else if (is_key(k, "focus_pause")) set_boolean(s.focus_pause, v);
    else if (is_key(k, "fast_boot")) set_boolean(s.fast_boot, v);
    else if (is_key(k, "boss_bar")) set_boolean(s.boss_bar, v);
    else if (is_key(k, "runahead")) set_number(s.runahead, v, 0, 2);
    else if (is_key(k, "gamepad_hides_cursor")) set_boolean(s.gamepad_hides_cursor, v);
    else if (is_key(k, "language", "idioma")) set_name(s.language, v, LANGUAGE_NAME);
}

void read_online(Settings& s, std::string_view k, std::string_view v) {
    if (is_key(k, "address")) {
        set_text(s.net_address, sizeof s.net_address, text_unquote(v));
    } else if (is_key(k, "port")) {
        set_number(s.net_port, v, 1, 65535);
    } else if (is_key(k, "input_delay")) {
        // "auto" in any letter case is stored as -1, which config_format writes back as "auto".
        if (equal_nocase(v, "auto")) s.net_delay = -1;
        else set_number(s.net_delay, v, 0, NET_DELAY_MAX);
    }
}

// Hands one key and value to the handler for the current section; r.index was set by
// enter_section.
void read_entry(Reader& r, std::string_view k, std::string_view v) {
    Settings& s = r.s;
    int i;
    switch (r.section) {
    case Section::none: break;
    case Section::video: read_video(s, k, v); break;
    case Section::audio:
        if (is_key(k, "volume", "volumen")) set_number(s.volume, v, 0, 100);
        break;
    case Section::game: read_game(s, k, v); break;
    case Section::online: read_online(s, k, v); break;
    case Section::keyboard:
        if ((i = action_of(k, true)) >= 0) set_key(s.keys[r.index][i], v);
        break;
    case Section::gamepad:
        if ((i = action_of(k, true)) >= 0) set_pad(s.pad[r.index][i], v);
        else if (is_key(k, "device")) set_text(s.device[r.index], DEVICE_SIZE, text_unquote(v));
        else if (is_key(k, "style")) set_name(s.style[r.index], v, STYLE_NAME);
        else if (is_key(k, "profile")) {
            // The file counts profiles from 1 and the record from 0: "3" is clamped into
            // 1..PROFILE_COUNT, giving 3, and stored as 2. An unreadable value leaves the current
            // profile.
            int32_t number = s.profile[r.index] + 1;
            set_number(number, v, 1, PROFILE_COUNT);
            s.profile[r.index] = number - 1;
        }
        break;
    case Section::profile: {
        PadProfile& p = s.profiles[r.index];
        if ((i = action_of(k, false)) >= 0) set_pad(p.bindings[i], v);
        else if (is_key(k, "style")) set_name(p.style, v, STYLE_NAME);
        else if (is_key(k, "device")) set_text(p.device, DEVICE_SIZE, text_unquote(v));
        break;
    }
    case Section::shortcuts:
        // Shortcut keys are looked up without an older-name table, so only current names match.
        if ((i = lookup(k, HOTKEY_KEY)) >= 0) set_key(s.hotkey_keys[i], v);
        break;
    case Section::shortcuts_pad:
        if ((i = lookup(k, HOTKEY_KEY)) >= 0) set_pad(s.hotkey_pads[i], v);
        break;
    }
}

void read_line(Reader& r, std::string_view line) {
    std::string_view name, value;
    switch (text_ini_line(line, name, value)) {
    // Lines that are neither section headers nor entries are ignored.
    case IniLine::section: enter_section(r, name.substr(0, SECTION_MAX)); break;
    case IniLine::entry:
        // Set before the key is looked up, so even an unknown key inside a profile section counts.
        if (r.section == Section::profile) r.profile_key_seen = true;
        read_entry(r, name, value);
        break;
    default: break;
    }
}

// A file of an older version kept the bindings per player: they become
// profiles 1 and 2.
void settle_old_profiles(Settings& s) {
    // Player 1 always ends up on the first profile, which takes that player's bindings and style.
    s.profile[0] = 0;
    std::memcpy(s.profiles[0].bindings, s.pad[0], sizeof s.pad[0]);
    s.profiles[0].style = s.style[0];
    // A player 2 who shared the first profile is given player 1's bindings first, so profile 2
    // starts as a copy and the two players keep playing with the same controls.
    if (s.profile[1] == 0) {
        std::memcpy(s.pad[1], s.pad[0], sizeof s.pad[0]);
        s.style[1] = s.style[0];
    }
    s.profile[1] = 1;
    std::memcpy(s.profiles[1].bindings, s.pad[1], sizeof s.pad[1]);
    s.profiles[1].style = s.style[1];
}

// Wraps any integer into 0..1, negatives included: -1 gives 1, 2 gives 0 and 3 gives 1.
int player_of(int player) { return ((player % PLAYER_COUNT) + PLAYER_COUNT) % PLAYER_COUNT; }

// The profile a player uses; a value outside 0..3 (never loaded from the
// file, but the record is public) is taken as the nearest profile.
int profile_index(const Settings& s, int player) {
    int p = s.profile[player];
    return p < 0 ? 0 : p >= PROFILE_COUNT ? PROFILE_COUNT - 1 : p;
}

void append(std::string& out, const char* format, ...) PRINTF_FORMAT(2, 3);
// Formats into a 256-byte buffer first. Longer output is formatted a second time straight into the
// string, with room for the NUL that vsnprintf writes, which is then cut off. The list is started
// again because the first pass consumed it. An encoding error (n < 0) appends nothing.
void append(std::string& out, const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
        out.append(small, size_t(n));
        return;
    }
    size_t at = out.size();
    out.resize(at + size_t(n) + 1);
    va_start(args, format);
    std::vsnprintf(out.data() + at, size_t(n) + 1, format, args);
    va_end(args);
    out.resize(at + size_t(n));
}

// A text field as written: up to the first line break, so that a stray line
// break (a folder name may hold one) can never start a line of its own, and
// in quotes when white space at either end would otherwise be lost.
std::string line_text(const char* field, size_t size) {
    std::string_view t = text_of(field, size);
    // Example: the text "a", a line break, then "b" is written as just "a".
    return text_quote(t.substr(0, t.find_first_of("\r\n")));
}

// A stored value outside the table is written as the fallback's name; autofire passes 1, so a bad
// value is saved as the table's second name.
template <int N>
const char* name_of(const char* const (&names)[N], int32_t value, int32_t fallback = 0) {
    return names[value >= 0 && value < N ? value : fallback];
}

// Zero and out-of-range codes are written as an empty value, which set_key reads back as 0.
const char* key_name(int32_t scancode) {
    if (scancode <= 0 || scancode >= SDL_SCANCODE_COUNT) return "";
    return SDL_GetScancodeName(SDL_Scancode(scancode));
}

// An unnamed code is written empty, which set_pad reads back as PAD_NONE.
const char* pad_name(PadInput code) {
    const char* name = pad_input_name(code);
    return name ? name : "";
}

}  // namespace

// Codes 0 up to PAD_BUTTON_COUNT-1 are SDL gamepad buttons; then come the two trigger codes and
// the stick directions from PAD_STICK_FIRST. pad_input_from_name reverses this mapping.
const char* pad_input_name(PadInput code) {
    if (code >= 0 && code < PAD_BUTTON_COUNT) return SDL_GetGamepadStringForButton(SDL_GamepadButton(code));
    if (code == PAD_LEFT_TRIGGER) return SDL_GetGamepadStringForAxis(SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
    if (code == PAD_RIGHT_TRIGGER) return SDL_GetGamepadStringForAxis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER);
    if (code >= PAD_STICK_FIRST && code < PAD_INPUT_COUNT) return STICK_NAME[code - PAD_STICK_FIRST];
    return nullptr;
}

PadInput pad_input_from_name(const char* name) {
    if (!name || !*name) return PAD_NONE;
    // Stick names are tried first, then the two triggers, then buttons. Any other axis name falls
    // through to the button lookup and, if it is not a button name, to PAD_NONE.
    int stick = lookup(name, STICK_NAME);
    if (stick >= 0) return PAD_STICK_FIRST + stick;
    SDL_GamepadAxis axis = SDL_GetGamepadAxisFromString(name);
    if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER) return PAD_LEFT_TRIGGER;
    if (axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) return PAD_RIGHT_TRIGGER;
    int button = SDL_GetGamepadButtonFromString(name);
    return button >= 0 && button < PAD_BUTTON_COUNT ? button : PAD_NONE;
}

void config_defaults(Settings& s) {
    // Zeroing first clears every text field to empty and gives 0 to every field not set below.
    std::memset(&s, 0, sizeof s);
    s.scale = 3;
    s.text_size = 100;
    s.vsync = 1;
    s.crt_curve = 1;
    s.volume = 100;
    s.slot = 1;
    s.autofire[0] = s.autofire[1] = 1;
    s.rumble = 70;
    s.start_screen = 1;
    s.focus_pause = 1;
    s.fast_boot = 1;
    s.boss_bar = 1;
    s.gamepad_hides_cursor = 1;
    // Player 1 starts on profile 1 and player 2 on profile 2, and all four profiles hold the
    // default bindings.
    std::memcpy(s.keys, KEYS_DEFAULT, sizeof s.keys);
    for (int p = 0; p < PLAYER_COUNT; ++p) std::memcpy(s.pad[p], PAD_DEFAULT, sizeof PAD_DEFAULT);
    std::memcpy(s.hotkey_keys, HOTKEY_KEY_DEFAULT, sizeof s.hotkey_keys);
    std::memcpy(s.hotkey_pads, HOTKEY_PAD_DEFAULT, sizeof s.hotkey_pads);
    for (PadProfile& p : s.profiles) std::memcpy(p.bindings, PAD_DEFAULT, sizeof PAD_DEFAULT);
    s.profile[0] = 0;
    s.profile[1] = 1;
    s.net_port = NET_PORT_DEFAULT;
    // -1 means "auto" for the input delay (see read_online).
    s.net_delay = -1;
}

// Returns the number of damaged lines. The record should hold defaults before the call, since keys
// missing from the text keep their current values.
int config_parse(Settings& s, std::string_view bytes) {
    const std::string text = text_decode(bytes);
    Reader r{s};
    TextLines lines{text};
    std::string_view line;
    int damaged = 0;
    while (text_next_line(lines, line)) {
        // A damaged line is skipped whole; the lines around it still count.
        if (text_line_damaged(line)) {
            ++damaged;
            continue;
        }
        read_line(r, line);
    }
    if (r.profile_key_seen) {
        // When profile sections were present, each player's bindings and style are copied from the
        // chosen profile, so action entries in a [gamepadN] section are overwritten.
        for (int p = 0; p < PLAYER_COUNT; ++p) config_profile_load(s, p);
    } else {
        settle_old_profiles(s);
    }
    return damaged;
}

int config_load(Settings& s, const char* path, std::string* message) {
    // The message stays empty for a clean load and for a missing file, which returns
    // CONFIG_NOT_OPENED silently.
    if (message) message->clear();
    auto tell = [&](int code, const std::string& why) {
        if (message) *message = std::string("Settings file ") + path + " " + why;
        return code;
    };
    std::string text, error;
    const int read = text_read_file(path, CONFIG_MAX_BYTES, text, error);
    if (read == TEXT_MISSING) return CONFIG_NOT_OPENED;
    if (read != TEXT_READ) {
        // The kind of failure is told apart only by the error text from text_read_file.
        if (error == "not a regular file") return tell(CONFIG_NOT_OPENED, "is not a file; it is not used.");
        if (error.starts_with("larger")) return tell(CONFIG_REFUSED, "is larger than 1 MiB; it is not used.");
        return tell(CONFIG_NOT_OPENED, error + "; it is not used.");
    }
    const int damaged = config_parse(s, text);
    if (damaged == 0) return CONFIG_LOADED;
    return tell(CONFIG_PARTLY, damaged == 1 ? "has a damaged line; it was skipped and the rest read."
                                            : "has " + std::to_string(damaged) +
                                                  " damaged lines; they were skipped and the rest read.");
}

// Copies the file to the first free name from path.bad to path.bad9, or reuses a name that already
// holds identical bytes. Returns 0 with that name in `copy`, or -1 when the file cannot be read, a
// write fails, or all nine names hold other content. Example: path.bad holds other bytes and
// path.bad2 does not exist, so the copy goes to path.bad2.
int config_keep_copy(const char* path, std::string& copy) {
    copy.clear();
    std::vector<uint8_t> bytes;
    std::string error;
    if (!path || read_regular_file(path, COPY_MAX_BYTES, bytes, error) != 0) return -1;
    for (int i = 1; i <= COPY_NAMES; ++i) {
        std::string name = std::string(path) + ".bad";
        if (i > 1) name += std::to_string(i);
        uint64_t size = 0;
        const PathKind kind = path_kind(name.c_str(), &size);
        if (kind == PathKind::none) {
            if (write_file_atomic(name.c_str(), bytes) != 0) return -1;
            copy = name;
            return 0;
        }
        // The same file kept earlier is kept once.
        std::vector<uint8_t> old;
        // Sizes are compared before reading, so files of another length are never opened; the read
        // is limited to the expected size.
        if (kind == PathKind::file && size == bytes.size() && read_file(name.c_str(), bytes.size(), old) == 0 &&
            old == bytes) {
            copy = name;
            return 0;
        }
    }
    return -1;
}

// Writes the sections in a fixed order. Names go through name_of, so an out-of-range stored value
// is saved as a valid name.
std::string config_format(const Settings& s) {
    std::string o;
    o.reserve(8192);
    append(o, "; %s (native port): settings. Rewritten on exit.\n\n", vx_game().title);
    append(o, "[video]\n; scale: initial window size (x 224 lines)\nscale=%d\nfullscreen=%d\n", s.scale, s.fullscreen);
    append(o, "; aspect: 4:3 (like the original monitor) or square (square pixels, 320x224)\naspect=%s\n",
           name_of(ASPECT_NAME, s.aspect));
    append(o, "; filter: sharp (even pixels with soft edges), smooth or pixel\nfilter=%s\nscanlines=%d\n\n",
           name_of(FILTER_NAME, s.filter), s.scanlines);
    append(o, "; vsync: 1 = synced to the monitor (no tearing), 0 = exact board timing\nvsync=%d\n", s.vsync);
    append(o,
           "; integer_scale: 1 = the image at a whole multiple of 224 lines (sharpest on 4K/8K)\n"
           "integer_scale=%d\n",
           s.integer_scale);
    append(o,
           "; crt: CRT effect, off, arcade (aperture grille), tv (slot mask) or soft (lines only)\ncrt=%s\n"
           "; crt_curve: 1 = the CRT effect's screen is curved\ncrt_curve=%d\n",
           name_of(CRT_NAME, s.crt), s.crt_curve);
    append(o,
           "; the window as it was left (width 0: the size of `scale`), and on which display\n"
           "window_x=%d\nwindow_y=%d\nwindow_width=%d\nwindow_height=%d\nwindow_maximized=%d\nwindow_display=%s\n",
           s.window_x, s.window_y, s.window_w, s.window_h, s.window_maximized,
           line_text(s.window_display, sizeof s.window_display).c_str());
    append(o, "; text_size: the menus' text, 100, 125 or 150 (percent)\ntext_size=%d\n\n", s.text_size);
    append(o, "[audio]\nvolume=%d\n\n", s.volume);
    append(o, "[game]\n; turbo: 0 = like the original (with slowdown), 1 = 68000 at 2x, 2 = at 4x\n");
    append(o, "turbo=%d\nslot=%d\nroms=%s\n", s.turbo, s.slot, line_text(s.roms, sizeof s.roms).c_str());
    append(o, "; autofire: off, button (its own key or button, \"auto\" in the controls) or fire\n");
    append(o, "autofire1=%s\nautofire2=%s\n", name_of(AUTO_NAME, s.autofire[0], 1), name_of(AUTO_NAME, s.autofire[1], 1));
    append(o, "; autofire_per_second: 10 (the pistol's maximum), 7.5 or 5\nautofire_per_second=%s\n",
           name_of(SPEED_NAME, s.autofire_per_second));
    append(o, "; debug: debug panel (F3)\ndebug=%d\n", s.debug);
    append(o, "; devmode: developer mode, the game's hidden menu (F4 in game)\ndevmode=%d\n", s.devmode);
    append(o, "; rumble: gamepad strength on explosions and shots, 0-100 (0 = off)\nrumble=%d\n", s.rumble);
    append(o, "; start_screen: start menu when the game opens (1) or straight into the game (0)\nstart_screen=%d\n",
           s.start_screen);
    append(o, "; blood: 0 = as set in the service menu (BLOOD, off in the US), 1 = always red\nblood=%d\n", s.blood);
    append(o, "; focus_pause: 1 = the game pauses while the window is not active\nfocus_pause=%d\n", s.focus_pause);
    append(o, "; fast_boot: 1 = the BIOS boot runs unseen and as fast as possible\nfast_boot=%d\n", s.fast_boot);
    append(o, "; boss_bar: 1 = the bosses' health bar (drawn over the game)\nboss_bar=%d\n", s.boss_bar);
    append(o, "; runahead: 0 = off, 1 or 2 = the game's reaction shown that many frames sooner\nrunahead=%d\n",
           s.runahead);
    append(o,
           "; gamepad_hides_cursor: 1 = using the gamepad hides the mouse cursor until the mouse or a key is used\n"
           "gamepad_hides_cursor=%d\n",
           s.gamepad_hides_cursor);
    append(o, "; language: menu language, en (English) or es (Spanish)\nlanguage=%s\n", name_of(LANGUAGE_NAME, s.language));
    append(o,
           "\n[online]\n; address: the other player's computer last joined, ADDRESS or ADDRESS:PORT\naddress=%s\n"
           "; port: the port a hosted game waits on\nport=%d\n"
           "; input_delay: frames before this side's input plays, 0-%d, or auto (by the round trip)\n",
           line_text(s.net_address, sizeof s.net_address).c_str(), s.net_port, NET_DELAY_MAX);
    // A negative delay is saved as "auto", which read_online turns back into -1.
    if (s.net_delay < 0) append(o, "input_delay=auto\n");
    else append(o, "input_delay=%d\n", s.net_delay);
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        append(o, "\n[keyboard%d]\n", p + 1);
        for (int a = 0; a < ACTION_COUNT; ++a) append(o, "%s=%s\n", ACTION_KEY[a], key_name(s.keys[p][a]));
        // Per-player gamepad bindings are not written; only the profile sections carry bindings,
        // and on load config_parse copies them back to the players.
        append(o,
               "\n[gamepad%d]\n; device: the gamepad this player uses (empty: in connection order)\ndevice=%s\n"
               "; profile: the gamepad profile (1-%d) this player uses\nprofile=%d\n",
               p + 1, line_text(s.device[p], DEVICE_SIZE).c_str(), PROFILE_COUNT, s.profile[p] + 1);
    }
    for (int i = 0; i < PROFILE_COUNT; ++i) {
        const PadProfile& pr = s.profiles[i];
        append(o,
               "\n[gamepad_profile%d]\n; style: auto, xbox, playstation, nintendo or arcade; device: the gamepad it "
               "loads with\nstyle=%s\ndevice=%s\n",
               i + 1, name_of(STYLE_NAME, pr.style), line_text(pr.device, DEVICE_SIZE).c_str());
        for (int a = 0; a < ACTION_COUNT; ++a) append(o, "%s=%s\n", ACTION_KEY[a], pad_name(pr.bindings[a]));
    }
    append(o, "\n; shortcuts of the port, common to both players (empty = unbound)\n[shortcuts]\n");
    for (int h = 0; h < HOTKEY_COUNT; ++h) append(o, "%s=%s\n", HOTKEY_KEY[h], key_name(s.hotkey_keys[h]));
    append(o, "\n[shortcuts_gamepad]\n");
    for (int h = 0; h < HOTKEY_COUNT; ++h) append(o, "%s=%s\n", HOTKEY_KEY[h], pad_name(s.hotkey_pads[h]));
    return o;
}

// Returns the result of write_file_atomic; the whole text is formatted before anything is written.
int config_save(const Settings& s, const char* path) {
    std::string text = config_format(s);
    return write_file_atomic(path, text.data(), text.size());
}

// Copies the player's chosen profile into that player's active bindings and style; the player
// number is wrapped by player_of.
void config_profile_load(Settings& s, int player) {
    int p = player_of(player);
    const PadProfile& pr = s.profiles[profile_index(s, p)];
    std::memcpy(s.pad[p], pr.bindings, sizeof pr.bindings);
    s.style[p] = pr.style;
}

// Saves the player's active bindings and style into their profile. If the other player uses the
// same profile, that player's copy is reloaded, so both play with identical controls. `1 - p` is
// valid because player_of keeps p at 0 or 1.
void config_profile_store(Settings& s, int player) {
    int p = player_of(player);
    int i = profile_index(s, p);
    PadProfile& pr = s.profiles[i];
    std::memcpy(pr.bindings, s.pad[p], sizeof pr.bindings);
    pr.style = s.style[p];
    int other = 1 - p;
    if (profile_index(s, other) == i) config_profile_load(s, other);
}

// The first profile whose device text equals the guid exactly, letter case included. A null or
// empty guid gives -1, so profiles with an empty device never match.
int config_profile_of(const Settings& s, const char* guid) {
    if (!guid || !*guid) return -1;
    for (int i = 0; i < PROFILE_COUNT; ++i)
        if (text_of(s.profiles[i].device, DEVICE_SIZE) == guid) return i;
    return -1;
}
