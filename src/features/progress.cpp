#include "features/progress.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "board/board.h"
#include "features/profile.h"
#include "files/fileio.h"
#include "files/syspath.h"

namespace {

// Player 1's and player 2's state bytes: 1 while that player is in play.
constexpr uint32_t PLAYER_STATE = 0x10FDB6;
constexpr size_t PATH_SIZE = 1100;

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
    // A failure keeps the change for this run only.
    if (n > 0) write_file_atomic(st.file, text, static_cast<size_t>(n));
}

}  // namespace

void progress_reset() { st = Progress{}; }

void progress_load(const char* path) {
    std::snprintf(st.file, sizeof st.file, "%s", path ? path : "");
    if (!st.file[0]) return;
    FILE* f = file_open(st.file, "r");
    if (!f) return;
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        int v = 0;
        if (std::sscanf(line, "unlocked=%d", &v) == 1) {
            if (v >= 1 && v <= game_profile.mission_count) st.unlocked = v;
        } else if (std::sscanf(line, "boss_rush=%d", &v) == 1) {
            st.rush = v != 0 ? 1 : 0;
        }
        // The rest of an over-long line is skipped, never read as a line.
        if (!whole) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        }
    }
    std::fclose(f);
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
