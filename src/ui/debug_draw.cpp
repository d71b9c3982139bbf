/*
 * Draws the debug panel over the game picture on each frame that debug_panel() reports enabled: a
 * text block with frame rate, logic rate, 68000 load and a load graph, plus optional sprite boxes,
 * palette and RAM views. debug_draw counts every call toward the frame rate, even while the panel
 * is hidden. It draws the sprite boxes in unscaled picture coordinates, then sets the integer
 * scale from debug_scale for everything else and restores a scale of 1 at the end. The palette
 * texture lives in g, tied to the renderer it was made on, and debug_shutdown releases it.
 */
#include "ui/debug_draw.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>

#include "board/board.h"
#include "board/video.h"
#include "features/debug.h"
#include "features/machine.h"
#include "files/romset.h"

namespace {

// Number of frames shown as bars in the load graph; at 1.5 units a bar, 240 bars span 360 units
// inside the 362-wide frame.
constexpr int GRAPH = 240;

// What the drawing keeps: its own rate, and the palette's texture with the
// renderer it belongs to.
struct PanelDrawing {
    // Calls since sample_at; the rate is taken from this count once more than a second has passed.
    uint64_t calls = 0;
    // Start of the current one-second window in SDL nanosecond ticks; 0 means no window has
    // started yet.
    uint64_t sample_at = 0;
    double fps = 0;
    // Streaming 64x64 texture that one palette bank is copied into on each draw; it is only valid
    // on palette_owner.
    SDL_Texture* palette = nullptr;
    SDL_Renderer* palette_owner = nullptr;
};

PanelDrawing g;

void text(SDL_Renderer* r, float x, float y, uint8_t red, uint8_t green, uint8_t blue, const char* s) {
    SDL_SetRenderDrawColor(r, red, green, blue, 255);
    SDL_RenderDebugText(r, x, y, s);
}

void fill(SDL_Renderer* r, float x, float y, float w, float h) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 180);
    const SDL_FRect box{x, y, w, h};
    SDL_RenderFillRect(r, &box);
}

void draw_boxes(SDL_Renderer* r, const SDL_FRect& pic) {
    // The boxes hold coordinates in the 320x224 game picture, so they are stretched to the
    // picture's on-screen size.
    const float sx = pic.w / 320.0f, sy = pic.h / 224.0f;
    for (int i = 0; i < VX_SPRITES; ++i) {
        const VxDebugBox& b = vx_dbg.boxes[i];
        // Skips a box whose right edge is left of its left edge, or whose height passes 200 lines.
        if (b.x1 < b.x0 || b.y1 - b.y0 > 199) continue;
        // Gives each sprite its own outline colour from its index; for sprite 0 every channel is
        // (80 + 0 + 0) % 256 = 80, a grey.
        auto channel = [i](int k) { return static_cast<uint8_t>((80 + k * i + 80 * (k * i / 176)) % 256); };
        SDL_SetRenderDrawColor(r, channel(97), channel(57), channel(31), 200);
        const SDL_FRect box{pic.x + b.x0 * sx, pic.y + b.y0 * sy, (b.x1 - b.x0 + 1) * sx, (b.y1 - b.y0 + 1) * sy};
        SDL_RenderRect(r, &box);
    }
}

void draw_palette(SDL_Renderer* r, int out_w, int s) {
    // A texture made on another renderer is not used with this one; the pointer is cleared so a
    // new texture is made below.
    if (g.palette && g.palette_owner != r) g.palette = nullptr;
    if (!g.palette) {
        g.palette = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 64, 64);
        if (!g.palette) return;
        g.palette_owner = r;
        SDL_SetTextureScaleMode(g.palette, SDL_SCALEMODE_NEAREST);
    }
    // Picks one 4096-colour block (64 x 64 texels, shown as 256 x 16): +4096 for the second bank
    // and +8192 for the shadow set.
    const uint32_t* colours = vx.palette_argb + (vx.shadow ? 8192 : 0) + (vx.palette_bank ? 4096 : 0);
    // Each texture row is 64 ARGB words, hence a pitch of 64 * 4 bytes.
    SDL_UpdateTexture(g.palette, nullptr, colours, 64 * 4);
    // Right-aligns the box in scaled units; with out_w 1280 and s 2 the box starts at 640 - 200 =
    // 440.
    const float x = static_cast<float>(out_w / s - 200);
    fill(r, x - 4, 8, 200, 210);
    text(r, x, 11, 255, 210, 80, "Palette (256 x 16)");
    const SDL_FRect at{x, 22, 192, 192};
    SDL_RenderTexture(r, g.palette, nullptr, &at);
}

void draw_ram(SDL_Renderer* r, int out_h, int s) {
    const DebugPanel& d = debug_panel();
    const float y = static_cast<float>(out_h / s - 188);
    fill(r, 4, y - 4, 472, 186);
    char line[96];
    std::snprintf(line, sizeof line, "RAM %06X  (PgUp/PgDn/Home)", 0x100000u + d.ram_offset);
    text(r, 8, y, 255, 210, 80, line);
    for (int row = 0; row < 16; ++row) {
        // Each row's start wraps inside the 64 KiB of work RAM, and each byte index is masked the
        // same way, so a view near the end continues from the start.
        const uint32_t at = static_cast<uint16_t>(d.ram_offset + row * 16);
        int n = std::snprintf(line, sizeof line, "%06X ", 0x100000u + at);
        for (int i = 0; i < 16; ++i)
            n += std::snprintf(line + n, sizeof line - n, i == 8 ? "  %02X" : " %02X", vx.ram[(at + i) & 0xFFFF]);
        text(r, 8, y + 20 + 10 * row, 220, 220, 220, line);
    }
}

}  // namespace

void debug_draw(SDL_Renderer* r, const SDL_FRect& picture, int out_w, int out_h, int turbo) {
    // Counted before the enabled test, so the rate is already current when the panel is opened.
    ++g.calls;
    const uint64_t now = SDL_GetTicksNS();
    if (g.sample_at == 0) g.sample_at = now;
    if (now - g.sample_at > 999999999ull) {
        // Calls per second over the window: 61 calls over 1.0166 s give 60.0.
        g.fps = double(g.calls) * 1e9 / double(now - g.sample_at);
        g.calls = 0;
        g.sample_at = now;
    }
    const DebugPanel& d = debug_panel();
    if (!d.enabled || !r) return;
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    if (d.show_boxes) draw_boxes(r, picture);

    // The boxes were drawn before this, in the picture's own pixels; everything after is laid out
    // in units of s output pixels.
    const int s = debug_scale(out_w, out_h);
    SDL_SetRenderScale(r, float(s), float(s));
    fill(r, 4, 4, 408, 168);
    char line[160];
    text(r, 8, 8, 255, 210, 80, "DEBUG  F3 close  F6 step  P pause   v2.0.0");
    std::snprintf(line, sizeof line, "FPS %5.1f  frame %llu  turbo x%d", g.fps,
                  static_cast<unsigned long long>(vx.frame_counter), 1 << std::clamp(turbo, 0, 2));
    text(r, 8, 18, 220, 220, 220, line);
    // The newest entry of the logic ring, read at (frames_seen - 1) % DEBUG_HISTORY; 0 before any
    // frame is seen.
    const int c = d.frames_seen ? d.logic_history[(d.frames_seen - 1) % DEBUG_HISTORY] : 0;
    // A value c of 1 to 8 is taken as frames per game cycle, so c = 2 shows 30.0 Hz; anything else
    // counts as being outside the game.
    if (d.frames_seen && c >= 1 && c <= 8)
        std::snprintf(line, sizeof line, "Logic %4.1f Hz (%d frames per cycle)", 60.0 / c, c);
    else
        std::snprintf(line, sizeof line, "Logic  -   (outside the game)");
    if (debug_slow(c))
        text(r, 8, 28, 255, 90, 90, line);
    else
        text(r, 8, 28, 120, 230, 120, line);

    // The loops below walk back from the newest entry; the counts are capped by frames_seen, so
    // the indices never wrap below zero.
    const uint32_t recorded = std::min<uint32_t>(d.frames_seen, DEBUG_HISTORY);
    const uint32_t last30 = std::min<uint32_t>(d.frames_seen, 30);
    int sum = 0, peak = 0;
    for (uint32_t i = 0; i < last30; ++i) {
        const int load = d.load_history[(d.frames_seen - 1 - i) % DEBUG_HISTORY];
        sum += load;
        peak = std::max(peak, load);
    }
    // Integer mean over the last 30 loads, or over fewer early on; 0 when nothing has been
    // recorded.
    std::snprintf(line, sizeof line, "CPU 68000 mean %3d%% peak %3d%%", last30 ? sum / int(last30) : 0, peak);
    text(r, 8, 38, 220, 220, 220, line);
    double lost = 0;
    for (uint32_t i = 0; i < recorded; ++i) {
        const int b = d.logic_history[(d.frames_seen - 1 - i) % DEBUG_HISTORY];
        // Counts the share of a slow cycle beyond two frames as lost: b = 3 adds 1/3, b = 4 adds
        // 0.5.
        if (debug_slow(b)) lost += double(b - 2) / b;
    }
    // The sum is averaged over every recorded entry, not only the slow ones.
    std::snprintf(line, sizeof line, "Lost frames (10 s): %4.1f%%", recorded ? 100.0 * lost / recorded : 0.0);
    text(r, 8, 48, 220, 220, 220, line);

    SDL_SetRenderDrawColor(r, 60, 60, 60, 255);
    const SDL_FRect frame{7, 59, 362, 42};
    SDL_RenderRect(r, &frame);
    const uint32_t bars = std::min<uint32_t>(d.frames_seen, GRAPH);
    for (uint32_t k = 0; k < bars; ++k) {
        // Starts at the oldest of the shown frames, so the newest bar is on the right.
        const uint32_t n = d.frames_seen - bars + k;
        // A load of 100 gives a 40-unit bar whose bottom rests at y = 100, the frame's inner
        // bottom edge.
        const float h = d.load_history[n % DEBUG_HISTORY] * 40.0f / 100.0f;
        if (debug_slow(d.logic_history[n % DEBUG_HISTORY]))
            SDL_SetRenderDrawColor(r, 230, 70, 70, 255);
        else
            SDL_SetRenderDrawColor(r, 80, 200, 90, 255);
        const SDL_FRect bar{8 + 1.5f * k, 100 - h, 1.5f, h};
        SDL_RenderFillRect(r, &bar);
    }

    // Bits 0 and 1 of vx_dbg.hide hide the sprite and fix layers; a set bit shows as NO.
    std::snprintf(line, sizeof line, "Ctrl+1 sprites %s  Ctrl+2 fix %s", vx_dbg.hide & 1 ? "NO" : "yes",
                  vx_dbg.hide & 2 ? "NO" : "yes");
    text(r, 8, 104, 170, 170, 170, line);
    std::snprintf(line, sizeof line, "Ctrl+3 boxes %s  Ctrl+4 palette %s  Ctrl+5 RAM %s", d.show_boxes ? "yes" : "no",
                  d.show_palette ? "yes" : "no", d.show_ram ? "yes" : "no");
    text(r, 8, 114, 170, 170, 170, line);
    // The precision caps the set's description at 50 characters so it stays inside the panel.
    std::snprintf(line, sizeof line, "%.50s", vx_roms.description);
    text(r, 8, 124, 140, 180, 255, line);
    std::snprintf(line, sizeof line, "68000: %s", machine_recompiled() ? "recompiled program" : "interpreter");
    text(r, 8, 134, 140, 180, 255, line);

    if (d.show_palette) draw_palette(r, out_w, s);
    if (d.show_ram) draw_ram(r, out_h, s);
    // Restores the scale the rest of the frame expects.
    SDL_SetRenderScale(r, 1, 1);
}

// Destroys the palette texture and clears its owner, so a later draw creates a new texture on
// whatever renderer it is given.
void debug_shutdown() {
    if (g.palette) SDL_DestroyTexture(g.palette);
    g.palette = nullptr;
    g.palette_owner = nullptr;
}
