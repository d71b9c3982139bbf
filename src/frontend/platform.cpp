/*
 * Keeps the window, renderer and both players' gamepads in the shared `platform` record, and
 * applies the video settings, window size and gamepad choice to them. Each gamepad choice is
 * written back to the settings as a GUID string so that profiles can follow the device.
 * `platform_connect_menus` hands these operations to the menus through `menu_platform`.
 */
#include "frontend/platform.h"
#include "frontend/netplay.h"

#include <SDL3/SDL.h>

#include "features/events.h"
#include "frontend/audio_out.h"
#include "settings/settings.h"
#include "text/tr.h"
#include "ui/menu.h"

Platform platform;

void platform_apply_video() {
    if (!platform.window || !platform.render) return;
    SDL_SetWindowFullscreen(platform.window, cfg.fullscreen != 0);
    const bool want = cfg.vsync && !platform.no_wait;
    // A renderer that cannot wait for the display leaves the loop to keep
    // the board's time itself.
    platform.synced = want && SDL_SetRenderVSync(platform.render, 1);
    // When vsync is not wanted, it is switched off explicitly rather than left as an earlier call
    // set it.
    if (!want) SDL_SetRenderVSync(platform.render, 0);
}

SDL_Gamepad* platform_player_gamepad(int player) { return platform.pads[player & 1]; }

SDL_Gamepad* platform_gamepad(int player) {
    SDL_Gamepad* own = platform.pads[player & 1];
    // Falls back to the other player's gamepad, so with one pad connected both players read the
    // same one.
    return own ? own : platform.pads[(player & 1) ^ 1];
}

namespace {

void remember_device(int player) {
    SDL_Gamepad* pad = platform.pads[player];
    // The string is cleared first, so a player without a gamepad remembers no device.
    cfg.device[player][0] = 0;
    if (!pad) return;
    SDL_GUIDToString(SDL_GetJoystickGUID(SDL_GetGamepadJoystick(pad)), cfg.device[player], sizeof cfg.device[player]);
}

// When a profile remembers the player's gamepad, the player uses it.
void follow_profile(int player) {
    if (!platform.pads[player]) return;
    // A result of -1, or the player's current profile, leaves the settings untouched.
    const int profile = config_profile_of(cfg, cfg.device[player]);
    if (profile >= 0 && profile != cfg.profile[player]) {
        cfg.profile[player] = profile;
        config_profile_load(cfg, player);
    }
}

}  // namespace

void platform_cycle_gamepad(int player, int direction) {
    player &= 1;
    const int other = player ^ 1;
    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    if (!ids || count <= 0) {
        SDL_free(ids);
        fe_notify("%s", tr("No gamepad connected"));
        return;
    }
    int current = -1;
    if (platform.pads[player]) {
        const SDL_JoystickID id = SDL_GetGamepadID(platform.pads[player]);
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) current = i;
    }
    int target;
    // With no gamepad yet, forward picks the first listed and backward the last; otherwise the
    // index wraps. For example, three pads at index 0 going back gives (0+3-1)%3 = 2.
    if (current < 0)
        target = direction > 0 ? 0 : count - 1;
    else
        target = direction > 0 ? (current + 1) % count : (current + count - 1) % count;
    const SDL_JoystickID want = ids[target];
    SDL_free(ids);
    if (platform.pads[player] && SDL_GetGamepadID(platform.pads[player]) == want) return;
    if (platform.pads[other] && SDL_GetGamepadID(platform.pads[other]) == want) {
        SDL_Gamepad* mine = platform.pads[player];
        platform.pads[player] = platform.pads[other];
        platform.pads[other] = mine;
        // A gamepad held by the other player is swapped rather than opened twice. The other player
        // then holds this player's former pad, possibly none, so its remembered device is updated
        // too.
        remember_device(other);
    } else {
        if (platform.pads[player]) SDL_CloseGamepad(platform.pads[player]);
        platform.pads[player] = SDL_OpenGamepad(want);
    }
    remember_device(player);
    if (platform.pads[player]) {
        const char* name = SDL_GetGamepadName(platform.pads[player]);
        fe_notify(tr("Gamepad %d: %s"), player + 1, name ? name : "?");
    }
    // Either player may now hold a different device, so both are matched against the profiles.
    follow_profile(player);
    follow_profile(other);
}

int platform_scale_fitting(int usable_w, int usable_h, int aspect) {
    // Takes the largest whole multiple of 224 lines that fits the height, capped at 16, then
    // lowers it until the width fits. For example, 1920x1040 at aspect 0 gives 1040/224 = 4, and
    // 4*896/3 = 1194 fits, so 4.
    int n = usable_h / 224;
    if (n > 16) n = 16;
    auto width = [aspect](int s) { return aspect == 1 ? s * 320 : s * 896 / 3; };
    while (n > 1 && width(n) > usable_w) --n;
    return n < 1 ? 1 : n;
}

int platform_max_window_scale() {
    SDL_Rect area;
    const SDL_DisplayID display = platform.window ? SDL_GetDisplayForWindow(platform.window) : SDL_GetPrimaryDisplay();
    // Without a display or its usable bounds, the cap of 16 is returned.
    if (!display || !SDL_GetDisplayUsableBounds(display, &area)) return 16;
    return platform_scale_fitting(area.w, area.h, cfg.aspect);
}

void platform_window_size(int scale) {
    // Fullscreen keeps its size; only a window is resized and recentred.
    if (!platform.window || cfg.fullscreen) return;
    const int w = cfg.aspect == 1 ? scale * 320 : scale * 896 / 3;
    SDL_SetWindowSize(platform.window, w, scale * 224);
    SDL_SetWindowPosition(platform.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void platform_connect_menus() {
    menu_platform.apply_video = platform_apply_video;
    menu_platform.apply_volume = [] { audio_set_volume(cfg.volume); };
    menu_platform.window_size = platform_window_size;
    menu_platform.max_window_scale = platform_max_window_scale;
    menu_platform.player_gamepad = platform_player_gamepad;
    menu_platform.cycle_gamepad = platform_cycle_gamepad;
    menu_platform.play_online = netplay_from_menu;
    menu_platform.leave_online = netplay_leave;
    menu_platform.text_input = [](int on) {
        if (!platform.window) return;
        if (on) SDL_StartTextInput(platform.window);
        else SDL_StopTextInput(platform.window);
    };
}
