// The video chip: registers, palette conversion and the line renderer.
#pragma once

#include <cstdint>

extern void (*vx_on_vblank_ack)();

uint16_t vx_video_read(int reg);
void vx_video_write(int reg, uint16_t value);
void vx_palette_write(int index, uint16_t value);
void vx_video_line_start(int line);
void vx_video_anim_tick();
void vx_video_init();
