// Placeholder until the video chip lands.
#include "board/video.h"

#include "board/board.h"

void (*vx_on_vblank_ack)();

uint16_t vx_video_read(int) { return 0; }
void vx_video_write(int, uint16_t) {}
void vx_palette_write(int index, uint16_t value) { vx.palette[index & 0x1FFF] = value; }
void vx_video_line_start(int) {}
void vx_video_anim_tick() {}
void vx_video_init() {}
