// The player's settings: one record, `cfg`, filled with defaults, overlaid
// with tarn.ini from the preferences folder and written back whole. The file
// is written with English names; the Spanish names of older versions are
// still read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One gamepad input: -1 unbound, 0..25 an SDL gamepad button, 26 and 27 the
// left and right trigger, 28..35 the stick directions of STICK_NAME.
using PadInput = int32_t;

inline constexpr PadInput PAD_NONE = -1;
inline constexpr PadInput PAD_BUTTON_COUNT = 26;
inline constexpr PadInput PAD_LEFT_TRIGGER = 26;
inline constexpr PadInput PAD_RIGHT_TRIGGER = 27;
inline constexpr PadInput PAD_STICK_FIRST = 28;
inline constexpr PadInput PAD_INPUT_COUNT = 36;

// Action indices: the bindings of one player, in this order everywhere.
enum : int32_t {
    ACT_UP,
    ACT_DOWN,
    ACT_LEFT,
    ACT_RIGHT,
    ACT_A,
    ACT_B,
    ACT_C,
    ACT_D,
    ACT_START,
    ACT_COIN,
    ACT_AUTO,
    ACTION_COUNT
};

// Shortcut indices: the port's own functions, common to both players.
enum : int32_t {
    HK_MENU,
    HK_PAUSE,
    HK_QUICK_SAVE,
    HK_QUICK_LOAD,
    HK_SLOT_PREVIOUS,
    HK_SLOT_NEXT,
    HK_FAST_FORWARD,
    HK_SCREENSHOT,
    HK_FULLSCREEN,
    HK_DEBUG_PANEL,
    HK_SERVICE,
    HK_DEVELOPER_MENU,
    HK_RECORD,  // start or stop recording the player's inputs
    HOTKEY_COUNT
};

inline constexpr int PLAYER_COUNT = 2;
inline constexpr int PROFILE_COUNT = 4;
inline constexpr int DEVICE_SIZE = 40;  // an SDL GUID text (32 hex digits) and its terminator
inline constexpr int ROMS_SIZE = 1024;
// An online game's address as typed ("ADDRESS" or "ADDRESS:PORT") and its terminator.
inline constexpr int NET_ADDRESS_SIZE = 64;
inline constexpr int32_t NET_PORT_DEFAULT = 7847;
inline constexpr int NET_DELAY_MAX = 4;

// Keys of the actions in the file, the older (Spanish) keys, menu labels.
inline constexpr const char* ACTION_KEY[ACTION_COUNT] = {
    "up", "down", "left", "right", "a", "b", "c", "d", "start", "coin", "auto"};
inline constexpr const char* ACTION_KEY_OLD[ACTION_COUNT] = {
    "arriba", "abajo", "izquierda", "derecha", "a", "b", "c", "d", "start", "moneda", "auto"};
inline constexpr const char* ACTION_LABEL[ACTION_COUNT] = {
    "Up", "Down", "Left", "Right", "A (fire)", "B (jump)", "C (grenade)", "D", "Start", "Coin", "Autofire"};

inline constexpr const char* HOTKEY_KEY[HOTKEY_COUNT] = {
    "menu",       "pause",      "quick_save",  "quick_load", "slot_previous", "slot_next",
    "fast_forward", "screenshot", "fullscreen", "debug_panel", "service",      "developer_menu",
    "record"};
inline constexpr const char* HOTKEY_LABEL[HOTKEY_COUNT] = {
    "Menu",         "Pause",      "Quick save", "Quick load",  "Previous slot",  "Next slot",
    "Fast forward", "Screenshot", "Fullscreen", "Debug panel", "Service button", "Developer menu",
    "Record inputs"};

// Names of the named values, by value.
inline constexpr const char* ASPECT_NAME[2] = {"4:3", "square"};
inline constexpr const char* FILTER_NAME[3] = {"sharp", "smooth", "pixel"};
inline constexpr const char* CRT_NAME[4] = {"off", "arcade", "tv", "soft"};
inline constexpr const char* AUTO_NAME[3] = {"off", "button", "fire"};
inline constexpr const char* SPEED_NAME[3] = {"10", "7.5", "5"};
inline constexpr const char* LANGUAGE_NAME[2] = {"en", "es"};
inline constexpr const char* STYLE_NAME[5] = {"auto", "xbox", "playstation", "nintendo", "arcade"};
inline constexpr const char* STICK_NAME[8] = {
    "leftstick_up",  "leftstick_down",  "leftstick_left",  "leftstick_right",
    "rightstick_up", "rightstick_down", "rightstick_left", "rightstick_right"};

struct PadProfile {
    PadInput bindings[ACTION_COUNT];  // by action index
    int32_t style;                    // index into STYLE_NAME: how buttons are labelled
    char device[DEVICE_SIZE];         // GUID of the gamepad this profile loads with; empty for none
};
static_assert(sizeof(PadProfile) == ACTION_COUNT * 4 + 4 + DEVICE_SIZE);

// Integers are signed 32-bit; the "boolean" fields hold 0 or 1.
struct Settings {
    int32_t scale;          // 1..16, initial window height in multiples of 224 lines
    int32_t fullscreen;     // boolean
    int32_t aspect;         // ASPECT_NAME
    int32_t filter;         // FILTER_NAME
    int32_t scanlines;      // boolean
    int32_t vsync;          // boolean
    int32_t integer_scale;  // boolean
    int32_t crt;            // CRT_NAME
    int32_t crt_curve;      // boolean
    // The window as it was left: its place, size (0: not known yet), the
    // display it was on and whether it was maximised.
    int32_t window_x, window_y, window_w, window_h;
    int32_t window_maximized;  // boolean
    char window_display[64];   // the display's name
    int32_t text_size;         // the menus' text, percent: 100, 125 or 150
    int32_t volume;         // 0..100
    int32_t turbo;          // 0..2: 68000 at 1x, 2x, 4x
    int32_t slot;           // 1..9
    char roms[ROMS_SIZE];   // where the game files were last loaded from
    int32_t autofire[PLAYER_COUNT];  // AUTO_NAME
    int32_t autofire_per_second;     // SPEED_NAME
    int32_t debug;                   // boolean
    int32_t devmode;                 // boolean
    int32_t rumble;                  // 0..100
    int32_t start_screen;            // boolean
    int32_t blood;                   // boolean
    int32_t language;                // LANGUAGE_NAME
    int32_t focus_pause;             // boolean
    int32_t fast_boot;               // boolean
    int32_t boss_bar;                // boolean
    int32_t runahead;                // 0..2 frames
    int32_t gamepad_hides_cursor;    // boolean
    int32_t keys[PLAYER_COUNT][ACTION_COUNT];  // SDL scancodes, 0 unbound
    PadInput pad[PLAYER_COUNT][ACTION_COUNT];  // copy of the bindings of the player's profile
    int32_t hotkey_keys[HOTKEY_COUNT];         // SDL scancodes, 0 unbound
    PadInput hotkey_pads[HOTKEY_COUNT];
    char device[PLAYER_COUNT][DEVICE_SIZE];    // GUID of the player's gamepad; empty: connection order
    int32_t style[PLAYER_COUNT];               // copy of the style of the player's profile
    PadProfile profiles[PROFILE_COUNT];
    int32_t profile[PLAYER_COUNT];             // 0..3
    // Online games: the address joined last, the port a hosted game waits
    // on, and this side's input delay in frames (-1: chosen by the round trip).
    char net_address[NET_ADDRESS_SIZE];
    int32_t net_port;   // 1..65535
    int32_t net_delay;  // -1..NET_DELAY_MAX
};

extern Settings cfg;
// Full path of tarn.ini; set by the window once it knows the preferences folder.
extern std::string cfg_path;
// Folder the player's files go to, used as a prefix: it ends with a path
// separator unless QW_PREF named it; may be empty (the current folder).
// Set by the window run once it has chosen the folder.
extern std::string pref_dir;
// Path of a file in the preferences folder.
std::string pref_file(const char* name);

// Name of a gamepad input in the file, or nullptr for codes outside 0..35.
const char* pad_input_name(PadInput code);
// The code for a name (case-insensitive); "" and unknown names give -1.
PadInput pad_input_from_name(const char* name);

void config_defaults(Settings& s);

// Results of config_load.
enum : int {
    CONFIG_LOADED = 0,
    CONFIG_PARTLY = 1,       // read, but damaged lines were skipped
    CONFIG_NOT_OPENED = -1,  // missing, or not a readable file
    CONFIG_REFUSED = -2,     // larger than CONFIG_MAX_BYTES
};
inline constexpr size_t CONFIG_MAX_BYTES = 1u << 20;

// Overlays `s` with the file at `path`: every line that can be read is, a
// damaged one (see config_parse) is skipped. When nothing is read `s` is
// untouched. A file that exists but cannot be used whole puts one line for
// the player into `message` (when given); a missing file leaves it empty.
int config_load(Settings& s, const char* path, std::string* message = nullptr);
// Overlays `s` with settings text (what config_load does with a file's
// bytes): UTF-8, or UTF-16 with a byte-order mark; lines end in LF, CR LF or
// CR. Returns the number of damaged lines (holding a NUL byte, or UTF-16
// that does not decode), which are skipped whole.
int config_parse(Settings& s, std::string_view text);
// Keeps a byte-for-byte copy of a settings file that could not be read
// whole beside it, as "<path>.bad" (or .bad2 to .bad9 when that name holds
// another file), before the file is written again. 0 with the copy's path
// (also when the same copy was kept before), or -1 when no copy could be
// made; the file must then not be replaced.
int config_keep_copy(const char* path, std::string& copy);

// Writes the whole file through a temporary file and a rename. 0 or -1.
int config_save(const Settings& s, const char* path);
// The file's text for `s`.
std::string config_format(const Settings& s);

// Copies the player's profile (by `profile`) into the player's `pad` and
// `style`. The player is taken modulo 2.
void config_profile_load(Settings& s, int player);
// Copies the player's `pad` and `style` into the player's profile, and from
// there to the other player when both use the same profile.
void config_profile_store(Settings& s, int player);
// Index of the first profile whose device is `guid`, or -1 (also for "").
int config_profile_of(const Settings& s, const char* guid);
