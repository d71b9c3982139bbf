#include "features/progress.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "features/events.h"
#include "features/profile.h"
#include "files/fileio.h"
#include "files/textfile.h"
#include "text/tr.h"

namespace {

// Player 1's and player 2's state bytes: 1 while that player is in play.
constexpr uint32_t PLAYER_STATE = 0x10FDB6;
constexpr size_t PATH_SIZE = 1100;
// The file holds a few short lines; a far larger one is not ours.
constexpr size_t MAX_FILE = 64u << 10;

struct Progress {
    int unlocked = 1;
    int rush = 0;
    uint8_t completed = 0;
    int last = -1;
    char file[PATH_SIZE] = {};
};

Progress st;

uint8_t ram_byte(uint32_t address) { return vx.ram[address & 0xFFFF]; }

bool tracking() {
    return game_profile.mission_count >= 2 && game_profile.mission_address != 0 && profile_supported();
}

void write_progress() {
    if (!st.file[0]) return;
    char text[512];
    const int n = std::snprintf(text, sizeof text,
                                "; %s (native port): mission mode progress.\n"
                                "; unlocked: missions you can start at\n"
                                "unlocked=%d\n"
                                "; boss_rush: 1 once the game was completed in Arcade or Mission mode\n"
                                "boss_rush=%d\n",
                                "Tarnhelm", st.unlocked, st.rush);
    // A failure keeps the change for this run only; the player is told.
    if (n <= 0 || write_file_atomic(st.file, text, static_cast<size_t>(n)) != 0) {
        std::fprintf(stderr, "Could not save the mission progress: %s\n", st.file);
        fe_notify("%s", tr("Could not save the mission progress"));
    }
}

}  // namespace

void progress_reset() { st = Progress{}; }

void progress_load(const char* path) {
    std::snprintf(st.file, sizeof st.file, "%s", path ? path : "");
    if (!st.file[0]) return;
    std::string text, error;
    const int read = text_read_file(st.file, MAX_FILE, text, error);
    if (read == TEXT_MISSING) return;
    if (read != TEXT_READ) {
        // Never replaced by a file of this run's progress alone.
        std::fprintf(stderr, "%s: %s; the progress is not read and not kept\n", st.file, error.c_str());
        fe_notify("%s", tr("The progress file cannot be read: new progress is not kept"));
        st.file[0] = 0;
        return;
    }
    progress_parse(text);
}

void progress_parse(std::string_view text) {
    TextLines lines{text};
    std::string_view line, key, value;
    while (text_next_line(lines, line)) {
        if (text_line_damaged(line) || text_ini_line(line, key, value) != IniLine::entry) continue;
        uint64_t v = 0;
        if (key == "unlocked" && text_unsigned(value, UINT32_MAX, v)) {
            if (v >= 1 && v <= static_cast<uint64_t>(std::max(game_profile.mission_count, 0)))
                st.unlocked = static_cast<int>(v);
        } else if (key == "boss_rush" && text_unsigned(value, UINT64_MAX, v)) {
            st.rush = v != 0 ? 1 : 0;
        }
    }
}

int progress_frame() {
    if (!tracking()) return 0;
    const int count = game_profile.mission_count;
    const int m = ram_byte(game_profile.mission_address);
    const int p = st.last;
    st.last = m;
    const bool in_play = ram_byte(PLAYER_STATE) == 1 || ram_byte(PLAYER_STATE + 1) == 1;
    if (!in_play) return 0;
    if (p == count - 1 && m == count) st.completed = 1;
    // Only reaching a mission by playing the one before it unlocks it: a
    // jump of the mission byte (a loaded state, a chosen mission) does not.
    if (p >= 0 && m == p + 1 && m < count && st.unlocked <= m) {
        st.unlocked = m + 1;
        write_progress();
        return m + 1;
    }
    return 0;
}

int progress_take_completed() {
    const int c = st.completed;
    st.completed = 0;
    return c;
}

void progress_unlock_rush() {
    if (st.rush) return;
    st.rush = 1;
    write_progress();
}

int progress_unlocked() { return st.unlocked; }
int progress_rush_unlocked() { return st.rush; }
int progress_supported() { return profile_supported() ? 1 : 0; }
