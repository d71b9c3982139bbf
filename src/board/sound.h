// The sound board: Z80, YM2610, latches, banks and the output ring.
#pragma once

#include <cstddef>
#include <cstdint>

struct StateStream;

extern int vx_audio_enabled;
extern void (*vx_on_sound_command)(uint8_t command);

void vx_sound_init();
void vx_sound_reset();
void vx_sound_until(int64_t t);
int64_t vx_sound_next_event();
void vx_sound_command(uint8_t byte, int64_t t);
uint8_t vx_sound_reply();
void vx_sound_only_command(uint8_t byte);
void vx_sound_only_advance(int64_t cycles);
// Stereo frames (left, right interleaved) copied from the ring, oldest first.
size_t vx_audio_read(int16_t* buffer, size_t capacity);
void vx_sound_state(StateStream& stream);
