/*
 * Carries out the front end's commands on the emulated board and reads game state from work RAM.
 * Notices are formatted into a shared buffer with an expiry time on SDL's nanosecond clock. A
 * reset powers the board on again with the backup RAM kept, rearms the fast-boot window and clears
 * the record and boss-bar tracking. Starting play arms the coin-and-start counters. Settings go to
 * SDL's window and renderer, the audio output and forced-read slot 0, and the RAM readers return 0
 * unless the profile is supported.
 */
#include "features/actions.h"

#include <SDL3/SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/bus.h"
#include "board/timing.h"
#include "features/bossbar.h"
#include "features/cheats.h"
#include "features/hooks.h"
#include "features/profile.h"
#include "frontend/audio_out.h"
#include "frontend/frontend.h"
#include "settings/settings.h"
#include "ui/tr.h"

ArcadeRun arc;
char notice[256];
uint64_t notice_until = 0;
int32_t play_frame = -1;
int64_t play_ready = 0;
int32_t test_frames = 0;
uint8_t mission_game = 0;

namespace {

// 2.5 seconds, in nanoseconds to match SDL_GetTicksNS.
constexpr uint64_t NOTICE_NS = 2500000000ull;
// Player 1's and player 2's state bytes: 1 or 2 while that player is in play.
constexpr uint32_t PLAYER_STATE = 0x10FDB6;

// Only the low 16 bits pick the byte, so 0x10FDB6 reads ram[0xFDB6].
uint8_t ram_byte(uint32_t address) {
    // Work RAM is kept in the 68000's byte order.
    return vx.ram[address & 0xFFFF];
}

}  // namespace

void fe_notify(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // An overlong notice is cut to 255 characters plus the terminator.
    std::vsnprintf(notice, sizeof notice, format, args);
    va_end(args);
    notice_until = SDL_GetTicksNS() + NOTICE_NS;
}

void fe_machine_reset() {
    // Sized from backup_ram so the copy taken before power-on can be written back over whatever
    // vx_power_on leaves there.
    static uint8_t kept[sizeof vx.backup_ram];
    std::memcpy(kept, vx.backup_ram, sizeof kept);
    vx_power_on();
    std::memcpy(vx.backup_ram, kept, sizeof kept);
    power_on_frame = vx.frame_counter;
    // With fast boot, boot_until is boot_frames past power-on; 0 leaves no unseen boot.
    boot_until = cfg.fast_boot ? power_on_frame + game_profile.boot_frames : 0;
    records_reset_tracking();
    bossbar_reset();
    fe_notify("%s", tr("Machine reset"));
}

void fe_reset() {
    fe_machine_reset();
    play_frame = -1;
    cheats_mission_from = 0;
}

void fe_play() {
    play_frame = 0;
    // Step 0 starts coin-and-start, after the 900-frame wait following power-on.
    play_ready = 900;
    mission_game = 0;
    cheats_start_mission_once = -1;
    cheats_mission_from = 0;
}

void fe_service() { test_frames = 30; }

void fe_quit() { quit = true; }

void fe_save_config() { config_save(cfg, cfg_path.c_str()); }

void fe_apply_video() {
    if (!window || !render) return;
    SDL_SetWindowFullscreen(window, cfg.fullscreen != 0);
    // no_wait overrides the vsync setting.
    const bool want = cfg.vsync && !no_wait;
    // A renderer that cannot wait for the display leaves the loop to keep
    // the board's time itself.
    synced = want && SDL_SetRenderVSync(render, 1);
    if (!want) SDL_SetRenderVSync(render, 0);
}

void fe_apply_volume() { audio_set_volume(cfg.volume); }

void fe_apply_blood() {
    // Red blood: the game reads its blood setting as the value for red.
    ForcedRead& slot = vx_forced_read[0];
    // && binds tighter than ?:, so the slot is on only when blood is on and the profile is
    // supported.
    slot.enabled = cfg.blood && profile_supported() ? 1 : 0;
    slot.address = game_profile.blood_address;
    slot.mask = static_cast<uint16_t>(game_profile.blood_mask);
    // Only bits 0 and 8 of the mask survive: a mask of 0xFFFF makes the game read 0x0101.
    slot.value = static_cast<uint16_t>(game_profile.blood_mask & 0x0101);
    slot.pc_from = 0;
    slot.pc_to = 0;
}

int fe_arcade_active() { return arc.active; }

void fe_dev_menu() {
    if (!profile_supported())
        fe_notify("%s", tr("Unrecognized game version: cheats and debug are off"));
    else if (!cheats_devmode)
        fe_notify("%s", tr("Turn on developer mode first (Extras > Debug)"));
    else if (!cheats_in_game(0) && !cheats_in_game(1))
        fe_notify("%s", tr("Only during a mission"));
    else
        cheats_dev_menu();
}

// player & 1 limits the index to the two bytes: player 1 reads 0x10FDB7.
uint8_t fe_player_state(int player) { return ram_byte(PLAYER_STATE + (player & 1)); }

int fe_mission_now() {
    if (!profile_supported() || !game_profile.mission_address) return 0;
    const int m = ram_byte(game_profile.mission_address);
    // The byte counts from 0, so 0 reports mission 1 and a byte at or past mission_count reports
    // 0.
    return m < game_profile.mission_count ? m + 1 : 0;
}

uint32_t fe_score_p1() {
    if (!profile_supported() || !game_profile.score_address) return 0;
    uint32_t score = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint8_t b = ram_byte(game_profile.score_address + i);
        // Four BCD bytes, most significant first: 01 23 45 67 accumulate to 1, 123, 12345,
        // 1234567.
        score = score * 100 + (b >> 4) * 10 + (b & 15);
    }
    return score;
}
