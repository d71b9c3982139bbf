/*
 * Holds the debug panel's switches and two rolling histories, and answers the panel's keys.
 * debug_enable copies the switch and the profile's safe PC range into vx_dbg and restarts the
 * histories. debug_frame runs each frame while the panel is enabled and writes the load and the
 * game's debug byte into rings indexed by frames_seen modulo DEBUG_HISTORY.
 */
#include "features/debug.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/video.h"
#include "features/profile.h"
#include "files/syspath.h"

namespace {

constexpr int LINES_PER_FRAME = 264;

DebugPanel d;

}  // namespace

// Idle lines are clamped at 0 and their share is capped at 100. For example, 66 idle lines of 264
// gives 66 * 100 / 264 = 25, so the load is 75.
int debug_load_of(int idle_lines) {
    return 100 - std::min(100, std::max(idle_lines, 0) * 100 / LINES_PER_FRAME);
}

// The largest whole scale at which a 640x480 panel fits the output, and at least 1: 1920x1080
// gives min(3, 2) = 2.
int debug_scale(int out_w, int out_h) { return std::max(1, std::min(out_w / 640, out_h / 480)); }

uint16_t debug_ram_offset() { return d.ram_offset; }

// The newest entry sits at slot frames_seen - 1, and the result is 0 before any frame has been
// recorded.
int debug_latest_load() { return d.frames_seen ? d.load_history[(d.frames_seen - 1) % DEBUG_HISTORY] : 0; }

void debug_enable(int on) {
    d.enabled = on ? 1 : 0;
    vx_dbg.enabled = d.enabled;
    vx_dbg.pc_from = game_profile.safe_pc_from;
    vx_dbg.pc_to = game_profile.safe_pc_to;
    if (!on) vx_dbg.hide = 0;
    vx_video_debug_reset_boxes();
    d.frames_seen = 0;
    if (on) {
        if (const char* views = env_text("QW_DEBUG_VIEWS")) {
            d.show_boxes = std::strstr(views, "boxes") != nullptr;
            d.show_palette = std::strstr(views, "palette") != nullptr;
            d.show_ram = std::strstr(views, "memory") != nullptr;
        }
    }
}

int debug_enabled() { return d.enabled; }

const DebugPanel& debug_panel() { return d; }

bool debug_slow(int frames) { return frames >= 3 && frames <= 8; }

int debug_key(const SDL_Event& e) {
    if (!d.enabled || e.type != SDL_EVENT_KEY_DOWN) return 0;
    const SDL_Scancode k = e.key.scancode;
    if (k == SDL_SCANCODE_F6) return 2;
    if (e.key.mod >= 0x40) {
        switch (k) {
        case SDL_SCANCODE_1: vx_dbg.hide ^= 1; return 1;
        case SDL_SCANCODE_2: vx_dbg.hide ^= 2; return 1;
        case SDL_SCANCODE_3: d.show_boxes = !d.show_boxes; return 1;
        case SDL_SCANCODE_4: d.show_palette = !d.show_palette; return 1;
        case SDL_SCANCODE_5: d.show_ram = !d.show_ram; return 1;
        default: break;
        }
    }
    if (d.show_ram) {
        switch (k) {
        case SDL_SCANCODE_HOME: d.ram_offset = 0; return 1;
        // Paging moves the offset by 0x100 and keeps it on a page boundary. The 16-bit value
        // wraps, so PageUp at offset 0 gives 0xFF00.
        case SDL_SCANCODE_PAGEDOWN: d.ram_offset = static_cast<uint16_t>((d.ram_offset + 0x100) & 0xFF00); return 1;
        case SDL_SCANCODE_PAGEUP: d.ram_offset = static_cast<uint16_t>((d.ram_offset - 0x100) & 0xFF00); return 1;
        default: break;
        }
    }
    return 0;
}

void debug_frame() {
    if (!d.enabled) return;
    const uint32_t n = d.frames_seen++;
    d.load_history[n % DEBUG_HISTORY] = static_cast<uint8_t>(debug_load_of(vx_dbg.idle_lines));
    d.logic_history[n % DEBUG_HISTORY] = game_profile.debug_byte ? vx.ram[game_profile.debug_byte & 0xFFFF] : 0;
}
