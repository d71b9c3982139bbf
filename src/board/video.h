// The video chip: registers, palette conversion and the line renderer.
//
// The chip composes each visible line at the start of the following line
// (the scheduler calls vx_video_line_start for every line), so the picture
// follows VRAM, palette and latch changes made between lines.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/irq.h"

// The raster timer counts the 6 MHz pixel clock, two 68000 cycles a count,
// down from its reload value and fires one count after zero: loaded at
// cycle t, it fires at t + vx_timer_period(timer_reload).
constexpr int64_t vx_timer_period(uint32_t reload) { return static_cast<int64_t>(reload) * 2 + 2; }

// Loads the raster timer with `timer_reload` at cycle `t`: by a write of
// the reload value's low half, at the frame's reload point, or when it
// fires in repeat mode.
inline void vx_timer_load(int64_t t) { vx.timer_next = t + vx_timer_period(vx.timer_reload); }

// The registers the scheduler depends on: the timer's control bits (the
// upper half of register 3's low byte), its reload value (4 high, 5 low:
// writing the low half loads the timer when control bit 0x20 says so) and
// the interrupt acknowledge (6). Other registers are left alone.
inline void vx_timer_register_write(int reg, uint16_t value) {
    switch (reg) {
    case 3: vx.timer_control = value & 0xF0; break;
    case 4: vx.timer_reload = (vx.timer_reload & 0xFFFF) | static_cast<uint32_t>(value) << 16; break;
    case 5:
        vx.timer_reload = (vx.timer_reload & 0xFFFF0000u) | value;
        if (vx.timer_control & 0x20) vx_timer_load(vx_cpu.cycles);
        break;
    case 6: vx_irq_acknowledge(value); break;
    default: break;
    }
}

// Called when the game acknowledges the vertical-blank interrupt (level 1),
// whether or not it was pending. Empty by default.
extern void (*vx_on_vblank_ack)();

uint16_t vx_video_read(int reg);              // reg 0..3
void vx_video_write(int reg, uint16_t value);  // reg 0..7
void vx_palette_write(int index, uint16_t value);  // index 0..8191 (bank * 4096 + colour)
void vx_video_line_start(int line);            // line 0..263
void vx_video_anim_tick();                     // start of line 256
void vx_video_init();                          // power-on state

// Intensity of the 5-bit channel value v (0..31) for variant
// shadow * 2 + dark (0..3), as the board's resistor network produces it.
uint8_t vx_video_level(int v, int variant);

// Horizontal shrink masks: bit 15 is the leftmost of the 16 tile columns, a
// set bit draws that column. Shrink s draws s + 1 columns.
inline constexpr uint16_t ZOOM_X[16] = {
    0x0080, 0x0880, 0x0888, 0x2888, 0x288A, 0x2A8A, 0x2AAA, 0xAAAA,
    0xAAEA, 0xBAEA, 0xBAEB, 0xBBEB, 0xBBEF, 0xFBEF, 0xFBFF, 0xFFFF,
};

// Draws the entries 0..last of a per-line sprite list into one 320-pixel
// row for video line `line`; `palette` is the 8,192-colour half of
// palette_argb (shadow) offset by the displayed bank.
void draw_list(uint32_t* row, const uint32_t* palette, int line, const uint16_t* list, int last);

// Draws into `image` (320 x 224, cleared to 0 first) only the sprites
// numbered first..last, each on the lines it covers, with no per-line limit.
// Pixels no sprite drew stay 0 (every drawn pixel has alpha 0xFF).
void vx_video_capture_sprites(uint32_t* image, int first, int last);

// Debug record read by the debug panel. The chip hides layers from `hide`
// and, while `enabled`, widens the box of every sprite it draws; at the
// start of line 240 the boxes of the finished frame are published. The idle
// counters are kept by the scheduler.
struct VxDebugBox {
    int16_t x0, x1, y0, y1;  // empty when x1 < x0
};
constexpr int VX_SPRITES = 381;
struct VxDebug {
    int32_t enabled;
    uint32_t pc_from, pc_to;
    uint8_t hide;  // bit 0 sprites, bit 1 fix layer
    int32_t idle_lines;
    int32_t idle_counting;
    VxDebugBox boxes[VX_SPRITES];           // last completed frame
    VxDebugBox boxes_building[VX_SPRITES];  // frame under way
};
extern VxDebug vx_dbg;

// Sets all boxes of both arrays to the empty box (1, 0, 1, 0).
void vx_video_debug_reset_boxes();
