// The actions the settings pages perform on the window and the gamepads,
// and the way back to the start screen.
#include <SDL3/SDL.h>

#include <algorithm>

#include "features/actions.h"
#include "features/cheats.h"
#include "features/hooks.h"
#include "frontend/frontend.h"
#include "settings/settings.h"
#include "ui/tr.h"

namespace {

// Aspect 1 gives 320 per scale, else 896/3 with integer division: scale 3 gives 896, scale 2 gives
// 597.
int window_width(int scale) { return cfg.aspect == 1 ? scale * 320 : scale * 896 / 3; }

}  // namespace

void fe_back_to_start() {
    // Arcade mode ends before the reset, and play_frame -1 keeps coin-and-start off.
    if (arc.active) arc.active = 0;
    fe_machine_reset();
    play_frame = -1;
    cheats_mission_from = 0;
}

int fe_rush_mode() { return arc.rush; }

void fe_window_size(int scale) {
    // Only a windowed window is resized and recentred.
    if (!window || cfg.fullscreen) return;
    SDL_SetWindowSize(window, window_width(scale), scale * 224);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

int fe_max_window_scale() {
    SDL_Rect area{};
    const SDL_DisplayID display = window ? SDL_GetDisplayForWindow(window) : SDL_GetPrimaryDisplay();
    // With no display or usable bounds, 16 is returned.
    if (!display || !SDL_GetDisplayUsableBounds(display, &area) || area.h <= 0) return 16;
    // Largest scale that fits the height, at most 16, lowered until the width fits: 1080 lines
    // give 4.
    int n = std::min(area.h / 224, 16);
    while (n > 1 && window_width(n) > area.w) --n;
    return std::max(n, 1);
}

SDL_Gamepad* fe_player_gamepad(int player) { return pads[player & 1]; }

SDL_Gamepad* fe_gamepad(int player) {
    SDL_Gamepad* own = pads[player & 1];
    // Falls back to the other player's pad, so one pad serves either player.
    return own ? own : pads[(player + 1) & 1];
}

void fe_cycle_gamepad(int player, int direction) {
    player &= 1;
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    if (!ids || count == 0) {
        SDL_free(ids);
        fe_notify("%s", tr("No gamepad connected"));
        return;
    }
    int current = -1;
    for (int i = 0; i < count; ++i)
        if (pads[player] && SDL_GetGamepadID(pads[player]) == ids[i]) current = i;
    int target;
    if (current < 0)
        target = direction > 0 ? 0 : count - 1;
    else
        target = ((current + (direction > 0 ? 1 : -1)) % count + count) % count;
    const SDL_JoystickID id = ids[target];
    SDL_free(ids);
    // With one pad, or no move, nothing is reopened.
    if (current == target) return;
    const int other = player ^ 1;
    // If the other player holds the target, the pads swap and that player's saved device follows
    // its new pad.
    if (pads[other] && SDL_GetGamepadID(pads[other]) == id) {
        std::swap(pads[0], pads[1]);
        if (pads[other]) SDL_GUIDToString(SDL_GetGamepadGUIDForID(SDL_GetGamepadID(pads[other])), cfg.device[other], DEVICE_SIZE);
        else cfg.device[other][0] = 0;
    } else {
        if (pads[player]) SDL_CloseGamepad(pads[player]);
        pads[player] = SDL_OpenGamepad(id);
    }
    // A failed open leaves the player without a pad and its saved device unchanged.
    if (!pads[player]) return;
    SDL_GUIDToString(SDL_GetGamepadGUIDForID(id), cfg.device[player], DEVICE_SIZE);
    fe_notify(tr("Gamepad %d: %s"), player + 1, SDL_GetGamepadName(pads[player]));
    // Each player with a pad loads the button profile stored for its device when one exists and
    // differs.
    for (int p : {player, other}) {
        if (!pads[p]) continue;
        const int profile = config_profile_of(cfg, cfg.device[p]);
        if (profile >= 0 && profile != cfg.profile[p]) {
            cfg.profile[p] = profile;
            config_profile_load(cfg, p);
        }
    }
}
