/*
 * Drives the headless runner's cheats from QW_ variables, keeping state between setup and end.
 * Setup stores the DIP, mission and dev-mode settings, opens the spawn log and parses QW_CHEAT
 * into entries. Before each frame the entries due are applied and the input filter runs. After the
 * frame the cheats' own work runs, and the boss bar prints a line only when its text changes.
 * headless_cheats_end closes the log and clears the entries. headless_ffwd runs on its own: it
 * finds one mission's Boss Rush states and writes a state file for each boss it reaches.
 */
#include "files/syspath.h"
#include "headless/headless_cheats.h"

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "features/bossbar.h"
#include "features/cheats.h"
#include "features/ffwd.h"
#include "features/profile.h"
#include "files/fileio.h"
#include "files/output.h"

namespace {

// One QW_CHEAT entry; name holds at most 15 lowercase letters plus the terminator.
struct CheatEntry {
    unsigned long long frame;
    char name[16];
    int player;
    int value;
};

// Filled at setup, scanned every frame and cleared by headless_cheats_end.
std::vector<CheatEntry> cheat_entries;
// The QW_SPAWN_POKES log behind cheats_spawn_log, and whether it could not
// be made.
OutputFile spawn_log;
// Kept until headless_cheats_end, so the run still fails even though the log was never opened.
bool spawn_log_failed = false;
bool bossbar_on = false;
// Starts empty, so a bar that is hidden from the first frame prints nothing until it first shows.
std::string bossbar_last;

// A whole decimal number in [low, high]; false leaves the feature off.
bool env_int(const char* name, long low, long high, long& out) {
    const char* text = env_text(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // Trailing characters such as "3x", or a value out of range, reject the whole variable and
    // leave out untouched.
    if (*end != 0 || v < low || v > high) return false;
    out = v;
    return true;
}

// Entries "frame,name,player,value" separated by anything up to the next
// ';'; entries that do not parse are skipped.
void parse_cheats(const char* text) {
    cheat_entries.clear();
    while (text && *text) {
        CheatEntry e{};
        int used = 0;
        // Example "120,lives,0,5;300,poke,1,1031": both entries parse. A name with digits or
        // capitals stops the scan before the comma, so that entry is skipped.
        if (std::sscanf(text, "%llu,%15[a-z],%d,%d%n", &e.frame, e.name, &e.player, &e.value, &used) == 4)
            cheat_entries.push_back(e);
        // Resumes after the next ';' whatever the entry held, so a bad entry does not hide the
        // ones after it.
        const char* next = std::strchr(text, ';');
        text = next ? next + 1 : nullptr;
    }
}

// 1 applied, 0 refused by the cheats, -1 not a cheat name.
int apply_cheat(const CheatEntry& e) {
    const char* n = e.name;
    if (!std::strcmp(n, "weapon")) return cheats_give_weapon(e.player, e.value);
    if (!std::strcmp(n, "bombs")) return cheats_set_bombs(e.player, e.value);
    if (!std::strcmp(n, "lives")) return cheats_set_lives(e.player, e.value);
    if (!std::strcmp(n, "soldier")) return cheats_set_soldier(e.player, e.value);
    if (!std::strcmp(n, "form")) return cheats_set_form(e.player, e.value);
    // vehicle and spawntype ignore the player; devmenu ignores both fields.
    if (!std::strcmp(n, "vehicle")) return cheats_spawn_vehicle(e.value);
    if (!std::strcmp(n, "spawntype")) return cheats_spawn_type(e.value);
    if (!std::strcmp(n, "devmenu")) return cheats_dev_menu();
    if (!std::strcmp(n, "poke")) {
        // A byte of the player's object: offset in the high bits, byte in the low 8.
        if (e.player < 0 || e.player > 1 || !profile_supported()) return 0;
        const uint32_t base = game_profile.player_objects[e.player];
        // Example: value 1031 writes byte 7 at offset 4 from the player's object base.
        cheats_poke8(base + (static_cast<uint32_t>(e.value) >> 8), static_cast<uint8_t>(e.value));
        return 1;
    }
    // headless_cheats_before reports only the 0 case, so an unknown name is passed over silently.
    return -1;
}

}  // namespace

void headless_cheats_setup() {
    if (const char* text = env_text("QW_DIPS")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(text, &end, 16);
        // The value must be whole hexadecimal text no larger than 0xFFFF; otherwise the DIPs stay
        // as they were, with no message.
        if (*text && *end == 0 && v <= 0xFFFF) cheats_dips = static_cast<uint16_t>(v);
    }
    if (env_text("QW_DEVMODE")) cheats_devmode = 1;
    // The variables count missions from 1 and are stored from 0; a profile with no mission count
    // allows mission 1 only.
    const long missions = game_profile.mission_count > 0 ? game_profile.mission_count : 1;
    long n = 0;
    // Missions outside the game's would send it into tables it does not have.
    if (env_int("QW_START_MISSION", 1, missions, n)) cheats_start_mission = static_cast<int32_t>(n - 1);
    if (env_int("QW_MISSION_ONCE", 1, missions, n)) {
        cheats_start_mission_once = static_cast<int32_t>(n - 1);
        // A boot_frames of zero leaves cheats_mission_from unchanged.
        if (game_profile.boot_frames) cheats_mission_from = game_profile.boot_frames;
        // A section is read only together with QW_MISSION_ONCE.
        if (env_int("QW_SECTION_ONCE", 0, 255, n)) cheats_start_section_once = static_cast<int32_t>(n);
    }
    if (const char* path = env_text("QW_SPAWN_POKES")) {
        if (output_open(spawn_log, path) == 0) {
            cheats_spawn_log = spawn_log.file;
        } else {
            std::fprintf(stderr, "QW_SPAWN_POKES: could not create %s\n", path);
            spawn_log_failed = true;
        }
    }
    cheats_apply();
    parse_cheats(env_text("QW_CHEAT"));
    bossbar_on = env_text("QW_BOSSBAR") != nullptr;
    bossbar_last.clear();
    if (bossbar_on) bossbar_reset();
}

void headless_cheats_before(uint64_t f) {
    for (const CheatEntry& e : cheat_entries) {
        // Several entries for the same frame apply in the order they were written in QW_CHEAT.
        if (e.frame != f) continue;
        if (apply_cheat(e) == 0)
            std::fprintf(stderr, "QW_CHEAT: %s not applied at frame %llu (not in game)\n", e.name,
                         static_cast<unsigned long long>(f));
    }
    // The input filter runs on every frame, after that frame's entries.
    cheats_input(vx.inputs.player, vx.inputs.control);
}

void headless_cheats_after(uint64_t f) {
    cheats_frame();
    // A negative value means nothing was written; the printed mission number counts from 1.
    if (const int m = cheats_start_written(); m >= 0)
        std::printf("start mission %d written at frame %llu\n", m + 1, static_cast<unsigned long long>(f));
}

void headless_bossbar_report(uint64_t f) {
    if (!bossbar_on) return;
    bossbar_frame();
    const std::string text = bossbar_describe();
    if (text == bossbar_last) return;
    bossbar_last = text;
    std::printf("bossbar %llu: %s\n", static_cast<unsigned long long>(f), text.empty() ? "hidden" : text.c_str());
}

int headless_cheats_end(bool keep) {
    // The flag is reset so the next run starts without it.
    bool failed = spawn_log_failed;
    spawn_log_failed = false;
    if (cheats_spawn_log) {
        // The pointer is cleared before the file is finished or dropped, so the cheats stop
        // writing to it.
        cheats_spawn_log = nullptr;
        if (!keep) {
            output_abandon(spawn_log);
        } else if (output_finish(spawn_log) != 0) {
            std::fprintf(stderr, "QW_SPAWN_POKES: could not write %s\n", spawn_log.target.c_str());
            failed = true;
        }
    }
    cheat_entries.clear();
    return failed ? -1 : 0;
}

int headless_ffwd() {
    const char* text = env_text("QW_FFWD");
    if (!text) return -1;
    const GameProfile& p = game_profile;
    int mission = 0;
    char folder[1000] = {};
    int first = -1, count = 0;
    // Example "3,out/states" gives mission 3 (counted from 1) and a folder taken from the rest of
    // the line, up to 999 characters.
    if (std::sscanf(text, "%d,%999[^\n]", &mission, folder) == 2 && p.rush_states) {
        // Takes the first run of consecutive states for the mission. With missions [0,0,2,2,2,3]
        // and m=3, this gives first=2 and count=3; matching states after a gap are ignored.
        for (int i = 0; i < p.rush_state_count; ++i) {
            const bool match = p.rush_states[i].mission + 1 == mission;
            if (match && first < 0) first = i;
            if (first >= 0) {
                if (!match) break;
                ++count;
            }
        }
    }
    // A bad format, no matching state or an unsupported profile all end here.
    if (count == 0 || !profile_supported()) {
        std::fprintf(stderr, "QW_FFWD: m,folder (m: a mission with Boss Rush bosses)\n");
        return 2;
    }
    long kill = 0;
    if (env_int("QW_FFWD_KILL", -32768, 32767, kill)) ffwd_kill_max = static_cast<int32_t>(kill);
    std::vector<RushState> targets(p.rush_states + first, p.rush_states + first + count);
    // "right,left,jump,grenade,seed" overrides every target, only when all five parse and count is
    // at most 16. The first four values keep just their low 8 bits.
    if (const char* bot = env_text("QW_FFWD_BOT"); bot && count <= 16) {
        int v[5];
        if (std::sscanf(bot, "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) == 5)
            for (RushState& t : targets) {
                t.right = static_cast<uint8_t>(v[0]);
                t.left = static_cast<uint8_t>(v[1]);
                t.jump = static_cast<uint8_t>(v[2]);
                t.grenade = static_cast<uint8_t>(v[3]);
                t.seed = static_cast<uint32_t>(v[4]);
            }
    }
    const auto start = std::chrono::steady_clock::now();
    ffwd_begin(targets.data(), count);
    int result = 0, written = 0, code = 0;
    // ffwd_run is repeated while it returns 0; any result other than 1 counts as a failure.
    while (result == 0) {
        result = ffwd_run(100);
        // After each batch, every state found since the last batch is saved. Files are numbered by
        // profile index plus 1: first=2 and written=0 give boss3.st.
        for (; written < ffwd_found(); ++written) {
            size_t size = 0;
            Carry carry{};
            const uint8_t* state = ffwd_state(written, &size, &carry);
            const int index = first + written;
            // The name comes from the boss table only when the table exists and the index is
            // within it; otherwise "boss" is printed.
            const BossInfo* boss = p.bosses && targets[written].boss < p.boss_count ? &p.bosses[targets[written].boss] : nullptr;
            char path[1100];
            std::snprintf(path, sizeof path, "%s/boss%d.st", folder, index + 1);
            if (!state || write_file_atomic(path, state, size) != 0) {
                std::fprintf(stderr, "Could not write %s\n", path);
                // A failed write sets exit code 1 but the run goes on.
                code = 1;
            }
            std::printf("ffwd %d (%s): boss at frame %llu, state %zu bytes; new game: lives %u bombs %u weapon %u\n",
                        index, boss && boss->name ? boss->name : "boss",
                        static_cast<unsigned long long>(vx.frame_counter), size, carry.lives, carry.bombs,
                        carry.weapon);
        }
    }
    if (result != 1) {
        // The index named is the first boss not yet found.
        std::printf("ffwd %d: failed at frame %llu\n", first + ffwd_found(),
                    static_cast<unsigned long long>(vx.frame_counter));
        code = 1;
    }
    std::printf("ffwd: %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::fflush(stdout);
    ffwd_end();
    return code;
}
