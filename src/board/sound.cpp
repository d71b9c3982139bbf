// Placeholder until the sound board lands.
#include "board/sound.h"

#include <limits>

int vx_audio_enabled;
void (*vx_on_sound_command)(uint8_t);

void vx_sound_init() {}
void vx_sound_reset() {}
void vx_sound_until(int64_t) {}
int64_t vx_sound_next_event() { return std::numeric_limits<int64_t>::max(); }
void vx_sound_command(uint8_t, int64_t) {}
uint8_t vx_sound_reply() { return 0; }
void vx_sound_only_command(uint8_t) {}
void vx_sound_only_advance(int64_t) {}
size_t vx_audio_read(int16_t*, size_t) { return 0; }
void vx_sound_state(StateStream&) {}
