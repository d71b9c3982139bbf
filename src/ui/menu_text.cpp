// What every menu item shows: its label, the value at the right of its row
// and its help line. Texts are English literals passed through tr when shown.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "board/runtime.h"
#include "features/bossrush.h"
#include "features/cheats.h"
#include "features/debug.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/records.h"
#include "settings/settings.h"
#include "text/tr.h"
#include "ui/menu.h"
#include "ui/menu_state.h"

namespace {

// The menu's state, as its own files call it.
MenuState& m = menu_state;

}  // namespace

namespace {

// Item labels in English, indexed by item id from 0 to 127. The nullptr slots are ids whose text
// menu_label builds before it reaches this table: 27 to 42 become "Mission n", 71 to 81 come from
// ACTION_LABEL and 83 to 94 from HOTKEY_LABEL. Any other null slot shows as "?".
constexpr const char* LABEL[128] = {
    "Play", "Continue", "Save game", "Load game", "Settings", "Music and sounds", "Extras",
    "Back to start screen", "Quit", "Game modes", "Saves", "Continue", "Arcade", "Mission", "Boss Rush",
    "Score", "Time", "Continues used", "Best score", "Bosses defeated", "Best time", "Back to start screen",
    "Records", "Boss Rush: best time", "Boss Rush: most bosses", "Arcade: best score",
    "Arcade: furthest mission", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Integer scale", "Window size",
    "Pause when inactive", "Fast boot", "Boss health bar", "Run-ahead", "Gamepad hides the cursor", "Language",
    "Fullscreen", "V-sync", "Aspect", "Filter", "Scanlines", "CRT effect", "Curvature", "Volume", "Rumble",
    "Slowdown", "Blood", "Autofire P1", "Autofire P2", "Autofire speed", "Start screen", "Player", "Gamepad",
    "Profile", "Gamepad type", "Game controls", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "Shortcuts", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Restore defaults", "Debug panel (F3)",
    "Service menu", "Reset the machine", "Cheats", "Debug", "Start mission", "Player", "Weapon", "Vehicle",
    "Give 99 bombs", "Set lives", "Soldier", "Form", "Invincible", "Infinite bombs", "Infinite ammo",
    "D kills all enemies", "Developer mode", "Open developer menu (F4)", "Collision boxes", "Game info",
    "Ground lines", "CPU load meter", "PA point", "Pause anywhere", "Text size", "Play online", "Host a game",
    "Join a game", "Address to join", "Port to host on", "Input delay"};
// Keeps the table at exactly 128 entries, so any id below 128 is a valid index once menu_label has
// checked that it is not negative.
static_assert(sizeof LABEL / sizeof LABEL[0] == 128);

// One help line: an item id and its English text. menu_help_en walks the whole list and returns
// the first entry with a matching id, so the order of entries does not matter.
struct Help {
    int id;
    const char* text;
};

// Shared by the Arcade score and the record rows. Mission rows 27 to 34 reach it because
// menu_help_en first turns their id into 25.
constexpr const char* CLEAN = "Only clean games count: no cheats, debug options, slowdown off or loaded games";
// Replaces the help of every record row while the slowdown setting (cfg.turbo) is not 0.
constexpr const char* SLOWDOWN =
    "The slowdown is off (Settings > Game): mission and Boss Rush records are not saved until it is back to "
    "the original";

// Ids with no entry here get an empty help line, and so does any id that menu_help_en answers
// before it searches this list.
constexpr Help HELP[] = {
    {0, "A new game from the beginning"},
    {1, "Back to the game"},
    {2, "Saves the game in this slot; </> choose the slot"},
    {3, "Load a saved game; </> choose the slot"},
    {4, "Video, audio, game, controls and system"},
    {5, "Listen to the music, voices and effects of the game"},
    {6, "Music and sounds, cheats, debug, service menu"},
    {7, "Ends this game and goes back to the start screen"},
    {8, "Closes the game"},
    {9, "Arcade, Mission mode and more"},
    {10, "Save or load the game in one of nine slots"},
    {11, "Back to the game you left when you quit"},
    {12, "The whole game like the original machine. No saving or cheats."},
    {13, "Start at any mission you have already reached."},
    {14, "Every boss in a row in one game, with one credit."},
    {18, CLEAN}, {20, CLEAN}, {23, CLEAN}, {24, CLEAN}, {25, CLEAN}, {26, CLEAN},
    {19, "In one game: two in Mission 2, two in Mission 5"},
    {21, "Back to the start screen"},
    {22, "Best times and scores of each mission and of Arcade mode"},
    {43, "Sharpest pixels at any resolution (4K, 8K): black borders may appear"},
    {44, "Up to the largest that fits your monitor"},
    {45, "The game pauses when you switch to another window"},
    {46, "Skip the green boot screen: the boot runs unseen in an instant"},
    {47, "The life of the bosses, from their first hit (drawn over the game, the game is not changed)"},
    {48, "Less input lag: the game's reaction is shown sooner by emulating ahead (the game is not changed). 1 "
         "frame is enough for Gearhound 3; 2 may make the image jump"},
    {49, "Using the gamepad hides the mouse cursor, and the mouse stops moving the selection, until you move the "
         "mouse or press a key"},
    {50, "Language / Idioma"},
    {51, "Also with F11 or Alt+Enter"},
    {52, "No tearing; at 60 Hz the game runs 1.4% faster"},
    {53, "4:3 like the original monitor, or square pixels"},
    {54, "Sharp: even pixels without blurry edges. Smooth: a softer image. Pixel: no filter"},
    {55, "Dark lines between the rows, like a CRT monitor"},
    {56, "Like a tube screen. Arcade: an arcade monitor (RGB stripes). TV: a home TV (slot mask). Soft: "
         "scanlines and a little glow only"},
    {57, "The tube's curved glass: the edges bow out a little (more on the TV style)"},
    {58, "Music and effects"},
    {59, "Gamepad vibration with explosions and hits"},
    {60, "Original: slows down with many sprites, like the arcade"},
    {61, "Original: as set in the service menu (BLOOD, off in the US)"},
    {62, "Own button: B / G on the keyboard, RB on the gamepad"},
    {63, "Own button: B / G on the keyboard, RB on the gamepad"},
    {64, "Shots per second of the autofire"},
    {65, "Show this menu when the game opens"},
    {121, "The size of the menus' text"},
    {122, "Two players on two computers, over the network"},
    {123, "Waits for the other player on the port below; you are player 1"},
    {124, "Connects to the address below; you are player 2"},
    {125, "The other player's computer: a name or an IP address, with :port when it is not the usual one"},
    {126, "The port the other player joins; open it in your router to play over the internet"},
    {127, "Frames before your own input plays: more hides a slower connection. Auto: chosen by the round trip"},
    {66, "The game controls of player 1 or 2; the shortcuts are shared by both"},
    {67, "Which of the connected gamepads this player uses; remembered for next time"},
    {68, "Four gamepad setups, each with its buttons and type. The one you choose with a gamepad connected loads "
         "by itself when that gamepad connects again"},
    {69, "The buttons' names and the picture: as detected, or as your gamepad prints them. Arcade stick: a lever "
         "and eight buttons (XInput sticks such as Mayflash's)"},
    {96, "68000 load, slowdown, sprites, palette, RAM"},
    {97, "BIOS menu: difficulty, lives, time (also with F2)"},
    {98, "Like switching the machine off and on"},
    {99, "Weapons, bombs, lives, invincibility"},
    {100, "The developers' own debug switches and hidden menu"},
    {101, "New games start at this mission"},
    {103, "</>: choose, Enter/A: give it (during a mission)"},
    {104, "</>: choose, Enter/A: it appears in front of you"},
    {107, "Takes effect when the player respawns"},
    {112, "Press D in game: every enemy on screen dies"},
    {113, "The game believes it runs on Halvard's development hardware"},
    {114, "Stage select, test stages, sound test, debug dips"},
    {118, "The screen darkens while the 68000 is busy"},
    {119, "Marks a reference point used by the developers"},
};

// The word is translated here, so callers of yes_no pass its result straight to put without
// calling tr again.
const char* yes_no(int v) { return tr(v ? "Yes" : "No"); }

}  // namespace

// Returns translated text. Mission labels are written into one static buffer, so the next call for
// a mission id overwrites the text of the last one.
const char* menu_label(int id) {
    static char buffer[32];
    // Ids 71 to 81 index ACTION_LABEL from 0, so id 71 gets ACTION_LABEL[0].
    if (id >= 71 && id <= 81) return tr(ACTION_LABEL[id - 71]);
    if (id >= 83 && id <= 94) return tr(HOTKEY_LABEL[id - 83]);
    // Two sets of eight mission rows share their numbers: id 27 and id 35 both show "Mission 1",
    // and id 34 and id 42 both show "Mission 8".
    if (id >= 27 && id <= 42) {
        std::snprintf(buffer, sizeof buffer, tr("Mission %d"), (id - 27) % 8 + 1);
        return buffer;
    }
    // Negative ids, ids from 128 up and empty slots give "?", which is not translated.
    if (id < 0 || id >= static_cast<int>(std::size(LABEL)) || !LABEL[id]) return "?";
    return tr(LABEL[id]);
}

// Returns untranslated English, unlike menu_label. The wording of binding rows and of Restore
// defaults depends on whether the gamepad page is on top of the page stack.
const char* menu_help_en(int id) {
    const bool gamepad = menu_top() == &P_GAMEPAD;
    if (menu_is_binding(id))
        return gamepad ? "A: press the new button (wait 6 s to cancel). Y: clear. The triggers count as buttons"
                       : "Enter: press the new key (Esc cancels). Del: clear";
    // The eight mission record rows borrow the help of item 25. They then get SLOWDOWN under the
    // same rule as the other record rows, and CLEAN otherwise. Ids 35 to 42 have no entry and get
    // an empty line.
    if (id >= 27 && id <= 34) id = 25;
    // The Records item checks cpu_turbo here, while the record rows below check cfg.turbo.
    if (id == 22) return cpu_turbo ? SLOWDOWN : "Best times and scores of each mission and of Arcade mode";
    if (id >= 23 && id <= 34 && cfg.turbo != 0) return SLOWDOWN;
    if (id == 95)
        return gamepad ? "The default buttons of this player's profile and of the shortcuts"
                       : "The default keys of this tab, for both players";
    // forms_help may be null, and the empty string is returned in its place.
    if (id == 108) return game_profile.forms_help ? game_profile.forms_help : "";
    for (const Help& h : HELP)
        if (h.id == id) return h.text;
    return "";
}

// Converts frames to seconds at 591856/10000, that is 59.1856 frames a second, rounding down. For
// example, 213069 frames give 3600 seconds, shown as "1:00:00", while 213068 frames give 3599
// seconds, shown as "0:59:59". Hours are not wrapped.
void menu_time_text(uint64_t frames, char* buffer, size_t size) {
    const uint64_t seconds = frames * 10000 / 591856;
    std::snprintf(buffer, size, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
}

// Stores the flag that the CRT effect row reads, so it can add "(too slow here)" to its value.
void menu_set_crt_slow(int slow) { m.crt_slow = slow; }

// Tells whether an item has a value that the arrows can step. Result rows 15 to 20, record rows 23
// to 34 and the typed network fields say no even though they show a value. Any other item says yes
// only when menu_value writes some text for it.
bool menu_item_changes(int id) {
    if (id >= 15 && id <= 20) return false;
    if (id == 125 || id == 126) return false;  // typed, not stepped
    if (id >= 23 && id <= 34) return false;
    char v[64];
    // Sixty-four bytes are enough for this check, because only the first character is tested even
    // when snprintf cuts the text short.
    menu_value(id, v, sizeof v);
    return v[0] != 0;
}

// Writes the text at the right of the item's row, cut to size. Size must be at least 1.
void menu_value(int id, char* out, size_t size) {
    // Ids that no branch handles are left as the empty string, and menu_item_changes treats that
    // as "no value".
    out[0] = 0;
    auto put = [&](const char* text) { std::snprintf(out, size, "%s", text); };
    // Masking with 1 turns any bind_player into player 0 or player 1.
    const int p = m.bind_player & 1;
    switch (id) {
    case 2: case 3: std::snprintf(out, size, tr("Slot %d"), cfg.slot); return;
    case 12:
        // A negative count in ARC_CONTINUES stands for unlimited continues.
        if (ARC_CONTINUES[m.arc_choice] < 0) put(tr("Infinite"));
        else std::snprintf(out, size, "%d", ARC_CONTINUES[m.arc_choice]);
        return;
    // The score shows 0 unless an Arcade game is running or has just finished.
    case 15: std::snprintf(out, size, "%u", modes_arc.active || modes_arc.finished ? fe_score_p1() : 0u); return;
    case 16:
        // Boss Rush times go through records_time_text, with the frame count cut to 32 bits. Other
        // modes use menu_time_text.
        if (fe_rush_mode())
            records_time_text(static_cast<uint32_t>(modes_arc.frames_played), out, size);
        else
            menu_time_text(modes_arc.frames_played, out, size);
        return;
    case 17: std::snprintf(out, size, "%d", modes_arc.continues_used); return;
    // The results row and the records row show the same stored Arcade score.
    case 18: case 25:
        if (!records_arcade_has()) put("-");
        else std::snprintf(out, size, "%u", records_arcade_score());
        return;
    case 26:
        if (records_arcade_mission() <= 0) put("-");
        else std::snprintf(out, size, tr("Mission %d"), records_arcade_mission());
        return;
    // A Boss Rush time of 0 frames means no record yet and shows as "-".
    case 20: case 23:
        if (records_rush_frames() == 0) put("-");
        else records_time_text(records_rush_frames(), out, size);
        return;
    case 24:
        if (records_rush_defeated() == 0) put("-");
        else std::snprintf(out, size, "%d / %d", records_rush_defeated(), bossrush_total());
        return;
    case 19: {
        int defeated = 0, all = 0, cleared = 0;
        fe_rush_result(defeated, all, cleared);
        // For example, 5 bosses defeated out of 8 with the rush cleared gives "5 / 8  ·
        // Cleared!". The separator only appears when the rush was cleared.
        std::snprintf(out, size, "%d / %d%s%s", defeated, all, cleared ? "  ·  " : "", cleared ? tr("Cleared!") : "");
        return;
    }
    case 43: put(yes_no(cfg.integer_scale)); return;
    case 45: put(yes_no(cfg.focus_pause)); return;
    case 46: put(yes_no(cfg.fast_boot)); return;
    case 47: put(yes_no(cfg.boss_bar)); return;
    case 49: put(yes_no(cfg.gamepad_hides_cursor)); return;
    case 51: put(yes_no(cfg.fullscreen)); return;
    case 52: put(yes_no(cfg.vsync)); return;
    case 55: put(yes_no(cfg.scanlines)); return;
    case 57: put(yes_no(cfg.crt_curve)); return;
    case 65: put(yes_no(cfg.start_screen)); return;
    case 121: std::snprintf(out, size, "%d %%", cfg.text_size); return;
    case 44: std::snprintf(out, size, "x%d", cfg.scale); return;
    case 48:
        if (cfg.runahead == 0) put(tr("Off"));
        else std::snprintf(out, size, tr(cfg.runahead == 1 ? "%d frame" : "%d frames"), cfg.runahead);
        return;
    case 50: put(cfg.language == 1 ? "Español" : "English"); return;
    case 53: put(tr(cfg.aspect == 1 ? "Square" : "4:3")); return;
    case 54: {
        static constexpr const char* F[3] = {"Sharp", "Smooth", "Pixel"};
        put(tr(F[cfg.filter % 3]));
        return;
    }
    case 56: {
        static constexpr const char* C[4] = {"Off", "Arcade", "TV", "Soft"};
        // The warning is only added while some CRT style is on and the slow flag set through
        // menu_set_crt_slow is nonzero.
        if (cfg.crt % 4 != 0 && m.crt_slow)
            std::snprintf(out, size, tr("%s (too slow here)"), tr(C[cfg.crt % 4]));
        else
            put(tr(C[cfg.crt % 4]));
        return;
    }
    case 58: std::snprintf(out, size, "%d%%", cfg.volume); return;
    case 59:
        if (cfg.rumble == 0) put(tr("Off"));
        else std::snprintf(out, size, "%d%%", cfg.rumble);
        return;
    case 60:
        if (cfg.turbo == 0) put(tr("Original"));
        else std::snprintf(out, size, tr("Off (x%d)"), 1 << cfg.turbo);
        return;
    case 61: put(tr(cfg.blood == 1 ? "Red" : "Original")); return;
    case 62: case 63: {
        static constexpr const char* A[3] = {"Off", "Own button", "On fire"};
        put(tr(A[cfg.autofire[id - 62] % 3]));
        return;
    }
    case 64: {
        static constexpr const char* S[3] = {"10/s", "7.5/s", "5/s"};
        // The rates are not translated. A stored value of 3 wraps back to "10/s".
        put(S[cfg.autofire_per_second % 3]);
        return;
    }
    case 125:
    case 126:
        // The port and address fields share one branch. An empty address shows as "-".
        if (id == 126) std::snprintf(out, size, "%d", cfg.net_port);
        else put(cfg.net_address[0] ? cfg.net_address : "-");
        return;
    case 127:
        // A negative delay means the delay is chosen automatically.
        if (cfg.net_delay < 0) put(tr("Auto"));
        else std::snprintf(out, size, tr(cfg.net_delay == 1 ? "%d frame" : "%d frames"), cfg.net_delay);
        return;
    case 66: std::snprintf(out, size, "%d", p + 1); return;
    case 102: std::snprintf(out, size, "%d", m.cheat_player + 1); return;
    case 67: {
        SDL_Gamepad* pad = menu_platform.player_gamepad(p);
        const char* name = pad ? SDL_GetGamepadName(pad) : nullptr;
        // Long gamepad names are cut to 30 characters so they fit in the row.
        if (name) std::snprintf(out, size, "%.30s", name);
        else put(tr("None"));
        return;
    }
    case 68: case 69: {
        static constexpr const char* STYLE[5] = {"Automatic", "Xbox / XInput", "PlayStation", "Nintendo",
                                                 "Arcade stick"};
        // The double modulo also maps negative styles into 0 to 4. For example, -1 becomes (-1 +
        // 5) % 5 = 4, which is "Arcade stick".
        const char* style = tr(STYLE[((cfg.style[p] % 5) + 5) % 5]);
        if (id == 69) put(style);
        else std::snprintf(out, size, "%d  ·  %s", cfg.profile[p] + 1, style);
        return;
    }
    case 96: put(yes_no(debug_enabled())); return;
    case 113: put(yes_no(cfg.devmode)); return;
    case 101:
        // A start mission of 0 shows "Normal". Any other value n shows as mission n + 1.
        if (cheats_start_mission == 0) put(tr("Normal"));
        else std::snprintf(out, size, tr("Mission %d"), cheats_start_mission + 1);
        return;
    case 103: {
        const int n = cheats_weapons();
        // Reading this value also clamps the stored weapon choice to the last weapon, so drawing
        // the row corrects an index that is out of range.
        if (n > 0 && m.cheat_weapon >= n) m.cheat_weapon = n - 1;
        put(tr(cheats_weapon_name(m.cheat_weapon)));
        return;
    }
    case 104:
        // With no vehicles the value stays empty, so menu_item_changes reports this row as not
        // steppable.
        if (game_profile.vehicle_count > 0)
            put(tr(game_profile.vehicles[m.cheat_vehicle % game_profile.vehicle_count].name));
        return;
    case 106: std::snprintf(out, size, "%d", m.cheat_lives); return;
    case 107: put(cheats_soldier_name(cheats_soldier(m.cheat_player))); return;
    case 108: {
        const int i = menu_form_index();
        // Form index 0 is the normal form, and its name is not read from the profile.
        put(i == 0 ? tr("Normal") : tr(game_profile.forms[i].name));
        return;
    }
    default: break;
    }
    // The mission rows 27 to 34 map to missions 1 to 8 (k = id - 26). Each shows its best time and
    // score, or "-" when there is no record.
    if (id >= 27 && id <= 34) {
        const int k = id - 26;
        if (!records_mission_has(k)) {
            put("-");
            return;
        }
        char time[32];
        records_time_text(records_mission_frames(k), time, sizeof time);
        std::snprintf(out, size, "%s  ·  %u", time, records_mission_score(k));
        return;
    }
    // DIP switch rows 109 to 112 use masks 0 to 3, and rows 115 to 120 use masks 4 to 9, so id 116
    // reads dip_masks[5]. A row shows "Yes" only when its mask is nonzero and every bit of that
    // mask is set in cheats_dips.
    if ((id >= 109 && id <= 112) || (id >= 115 && id <= 120)) {
        const uint16_t mask = game_profile.dip_masks[id <= 112 ? id - 109 : id - 115 + 4];
        put(yes_no(mask && (cheats_dips & mask) == mask));
    }
}
