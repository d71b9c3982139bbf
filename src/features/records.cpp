/*
 * Times each mission and keeps the best clean results by reading the mission byte, the player
 * state bytes and the score in work RAM after every frame. records_load reads the file and the
 * QW_RECORDS_MIN_FRAMES override, then records_parse fills the best table and the Arcade and Boss
 * Rush entries. records_frame starts timing through begin and reports a result when the mission
 * byte goes up by one; only clean missions change the best table. Every change rewrites the whole
 * file through write_records.
 */
#include "features/records.h"
#include "features/cheats.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/runtime.h"
#include "features/profile.h"
#include "features/events.h"
#include "features/progress.h"
#include "files/fileio.h"
#include "files/textfile.h"
#include "files/syspath.h"
#include "text/tr.h"

namespace {

// records_frame counts a player in play when this byte or the next holds 1 or 2.
constexpr uint32_t PLAYER_STATE = 0x10FDB6;
constexpr int RECORD_MISSIONS = 8;
constexpr size_t PATH_SIZE = 1100;
// A mission shorter than a minute is not a mission played through (a
// skipped or jumped mission); QW_RECORDS_MIN_FRAMES lowers it for tests.
constexpr uint64_t MIN_FRAMES = 3600;
// The file holds a few short lines; a far larger one is not ours.
constexpr size_t MAX_FILE = 64u << 10;
// Upper limit of the rush line's second number; a larger one skips the line.
constexpr uint64_t MAX_BOSSES = 64;

struct Best {
    uint32_t frames, score, has;
};

struct Records {
    Best best[RECORD_MISSIONS] = {};
    uint32_t arcade_score = 0;
    int arcade_mission = 0;
    int arcade_has = 0;
    uint32_t rush_frames = 0;
    int rush_defeated = 0;
    // Index of the mission being timed, -1 for none; start_frame and start_score are stamped by
    // begin.
    int cur = -1;
    uint64_t start_frame = 0;
    uint32_t start_score = 0;
    // 1 while no cheat, developer mode, turbo or loaded game has touched the mission being timed.
    int clean = 0;
    int turbo_used = 0;
    int loaded = 0;  // the running game was loaded
    int in_game_was = 0;
    char file[PATH_SIZE] = {};
    uint64_t min_frames = MIN_FRAMES;
};

Records st;

uint8_t ram_byte(uint32_t address) { return vx.ram[address & 0xFFFF]; }

// The four bytes hold two decimal digits each, high first: 0x00 0x01 0x23 0x45 gives 0, 1, 123,
// then 12345.
uint32_t score_now() {
    uint32_t score = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t b = ram_byte(game_profile.score_address + i);
        score = score * 100 + (b >> 4) * 10 + (b & 15);
    }
    return score;
}

bool clean_now() { return cheats_dips == 0 && cheats_devmode == 0 && cpu_turbo == 0; }

// A mission starts clean only if nothing spoils it now and the running game was not loaded.
void begin(int m) {
    st.cur = m;
    st.start_frame = vx.frame_counter;
    st.start_score = score_now();
    st.clean = clean_now() && !st.loaded ? 1 : 0;
    st.turbo_used = cpu_turbo != 0 ? 1 : 0;
}

// Builds the whole file from what is held: missions without an entry are left out, and the rush
// line appears only once a boss was defeated.
void write_records() {
    if (!st.file[0]) return;
    std::string text;
    char line[160];
    auto add = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        text += line;
    };
    add("; %s (native port): records.\n", "Tarnhelm");
    add("%s", "; missionN=best time in frames (59.1856 per second),best score in the mission\n");
    add("%s", "; arcade=best score,furthest mission\n");
    for (int i = 0; i < RECORD_MISSIONS; ++i)
        if (st.best[i].has) add("mission%d=%u,%u\n", i + 1, st.best[i].frames, st.best[i].score);
    if (st.arcade_has) add("arcade=%u,%d\n", st.arcade_score, st.arcade_mission);
    if (st.rush_defeated != 0) {
        add("%s", "; rush=best clear time in frames (0: none),most bosses defeated\n");
        add("rush=%u,%d\n", st.rush_frames, st.rush_defeated);
    }
    // A failure loses the change on disk only; the player is told.
    if (write_file_atomic(st.file, text) != 0) {
        std::fprintf(stderr, "Could not save the records: %s\n", st.file);
        fe_notify("%s", tr("Could not save the records"));
    }
}

// "a,b": two numbers as the file writes them, each within its limit.
bool two_numbers(std::string_view text, uint64_t max_a, uint64_t max_b, uint64_t& a, uint64_t& b) {
    // Splits at the first comma and trims both sides: "5400, 1200" gives 5400 and 1200; no comma
    // fails.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos) return false;
    return text_unsigned(text_trim(text.substr(0, comma)), max_a, a) &&
           text_unsigned(text_trim(text.substr(comma + 1)), max_b, b);
}

}  // namespace

void records_reset() { st = Records{}; }

void records_load(const char* path) {
    std::snprintf(st.file, sizeof st.file, "%s", path ? path : "");
    // Reset on each load so an override from an earlier load does not linger.
    st.min_frames = MIN_FRAMES;
    if (const char* text = env_text("QW_RECORDS_MIN_FRAMES")) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(text, &end, 10);
        if (end != text) st.min_frames = v;
    }
    if (!st.file[0]) return;
    std::string text, error;
    const int read = text_read_file(st.file, MAX_FILE, text, error);
    if (read == TEXT_MISSING) return;
    if (read != TEXT_READ) {
        // Never replaced by a file of this run's records alone.
        std::fprintf(stderr, "%s: %s; the records are not read and not kept\n", st.file, error.c_str());
        fe_notify("%s", tr("The records file cannot be read: new records are not kept"));
        st.file[0] = 0;
        return;
    }
    // Parsed over the records already held; only records_reset clears them.
    if (const int damaged = records_parse(text))
        std::fprintf(stderr, "%s: %d damaged lines skipped\n", st.file, damaged);
}

int records_parse(std::string_view text) {
    TextLines lines{text};
    std::string_view line, key, value;
    int damaged = 0;
    while (text_next_line(lines, line)) {
        if (text_line_damaged(line)) {
            ++damaged;
            continue;
        }
        if (text_ini_line(line, key, value) != IniLine::entry) continue;
        uint64_t a = 0, b = 0, n = 0;
        // "mission3" gives n = 3 and fills best[2]; mission0 and keys past mission8 are skipped,
        // and a time of 0 is not taken.
        if (key.starts_with("mission") && text_unsigned(key.substr(7), RECORD_MISSIONS, n) && n >= 1) {
            if (two_numbers(value, UINT32_MAX, UINT32_MAX, a, b) && a != 0)
                st.best[n - 1] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), 1};
        } else if (key == "rush" && two_numbers(value, UINT32_MAX, MAX_BOSSES, a, b)) {
            st.rush_frames = static_cast<uint32_t>(a);
            st.rush_defeated = static_cast<int>(b);
        } else if (key == "arcade" && two_numbers(value, UINT32_MAX, RECORD_MISSIONS, a, b)) {
            st.arcade_score = static_cast<uint32_t>(a);
            st.arcade_mission = static_cast<int>(b);
            st.arcade_has = 1;
        }
    }
    return damaged;
}

int records_supported() { return progress_supported(); }

// Returns 1 only when the mission byte moves from the timed mission to the next one after at least
// min_frames of play; every other change just restarts timing.
int records_frame(MissionResult& result) {
    if (game_profile.score_address == 0 || !progress_supported()) return 0;
    const int count = game_profile.mission_count;
    const bool in_play = ram_byte(PLAYER_STATE) == 1 || ram_byte(PLAYER_STATE) == 2 ||
                         ram_byte(PLAYER_STATE + 1) == 1 || ram_byte(PLAYER_STATE + 1) == 2;
    const int m = ram_byte(game_profile.mission_address);
    // Checked every frame, so a cheat or turbo at any moment of a mission spoils it; turbo is also
    // remembered for the result.
    if (!clean_now()) {
        st.clean = 0;
        if (cpu_turbo != 0) st.turbo_used = 1;
    }
    if (!in_play) {
        st.cur = -1;
        st.in_game_was = 0;
        return 0;
    }
    const bool just_began = !st.in_game_was;
    st.in_game_was = 1;
    // On the first frame of play, or with nothing timed, timing starts at the mission shown; a
    // mission byte at or past the count times nothing.
    if (just_began || st.cur == -1) {
        if (m < count)
            begin(m);
        else
            st.cur = -1;
        return 0;
    }
    if (m == st.cur) return 0;
    const uint64_t elapsed = vx.frame_counter - st.start_frame;
    // With cur = 2, m = 3 and 4000 frames elapsed (min_frames 3600), the result is mission 3 and
    // best[2] is compared.
    if (m == st.cur + 1 && m <= count && elapsed >= st.min_frames) {
        const uint32_t score = score_now();
        result = {};
        result.mission = static_cast<uint32_t>(m);
        result.frames = static_cast<uint32_t>(elapsed);
        result.score = score > st.start_score ? score - st.start_score : 0;
        result.clean = static_cast<uint32_t>(st.clean);
        result.turbo_used = static_cast<uint32_t>(st.turbo_used);
        // m - 1 equals cur here, so this test keeps the index within best.
        if (st.clean && st.cur < RECORD_MISSIONS) {
            Best& b = st.best[m - 1];
            if (!b.has) {
                b.frames = result.frames;
                b.score = result.score;
                result.new_time = result.new_score = 1;
            } else {
                if (result.frames < b.frames) {
                    b.frames = result.frames;
                    result.new_time = 1;
                }
                if (result.score > b.score) {
                    b.score = result.score;
                    result.new_score = 1;
                }
            }
            b.has = 1;
            write_records();
        }
        // The next mission is timed from this frame; finishing the last one stops timing.
        if (m < count)
            begin(m);
        else
            st.cur = -1;
        return 1;
    }
    // Any other jump, or a mission too short, restarts timing without a result.
    if (m < count)
        begin(m);
    else
        st.cur = -1;
    return 0;
}

void records_invalidate() { st.clean = 0; }

// loaded stays set until records_reset_tracking, so begin never marks a mission clean before then.
void records_state_loaded() {
    st.loaded = 1;
    st.clean = 0;
}

void records_reset_tracking() {
    st.cur = -1;
    st.in_game_was = 0;
    st.loaded = 0;
}

// The best score and the furthest mission are kept apart and may come from different games;
// returns 1 only for a better nonzero score.
int records_arcade(uint32_t score, int mission) {
    const bool better = !st.arcade_has || score > st.arcade_score;
    if (better) st.arcade_score = score;
    if (mission > st.arcade_mission) st.arcade_mission = mission;
    st.arcade_has = 1;
    write_records();
    return better && score > 0 ? 1 : 0;
}

// A clear time counts when none is held (0) or it is lower; more bosses defeated count as new only
// while no clear time is held.
int records_rush(int defeated, uint32_t frames, int cleared) {
    int result = 0;
    if (cleared && (st.rush_frames == 0 || frames < st.rush_frames)) {
        st.rush_frames = frames;
        result = 1;
    }
    if (defeated > st.rush_defeated) {
        st.rush_defeated = defeated;
        if (st.rush_frames == 0) result = 1;
    }
    write_records();
    return result;
}

// n outside 1..8 gives 0.
int records_mission_has(int n) { return n >= 1 && n <= RECORD_MISSIONS ? static_cast<int>(st.best[n - 1].has) : 0; }
uint32_t records_mission_frames(int n) { return n >= 1 && n <= RECORD_MISSIONS ? st.best[n - 1].frames : 0; }
uint32_t records_mission_score(int n) { return n >= 1 && n <= RECORD_MISSIONS ? st.best[n - 1].score : 0; }
int records_arcade_has() { return st.arcade_has; }
uint32_t records_arcade_score() { return st.arcade_has ? st.arcade_score : 0; }
int records_arcade_mission() { return st.arcade_has ? st.arcade_mission : 0; }
uint32_t records_rush_frames() { return st.rush_frames; }
int records_rush_defeated() { return st.rush_defeated; }

// Frames times a million against 59.1856 frames a second: 3600 frames give 1 minute, 0 seconds and
// 82 hundredths, "1:00.82".
void records_time_text(uint32_t frames, char* text, size_t size) {
    const uint64_t t = uint64_t(frames) * 1000000u;
    std::snprintf(text, size, "%u:%02u.%02u", static_cast<unsigned>(t / 3551136000ull),
                  static_cast<unsigned>((t / 59185600ull) % 60), static_cast<unsigned>((t / 591856ull) % 100));
}
