// The sound board: Z80, YM2610, latches, banks and the output ring.
//
// Sound time is counted in ticks of 24 MHz: two ticks per 68000 cycle, six
// per Z80 clock cycle, three per YM2610 clock cycle. The board runs lazily:
// the 68000 side brings it up to its own time when it needs to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct StateStream;

// Samples go into the ring only while this is set; the chip runs either way.
extern int vx_audio_enabled;
// Listeners of the command bytes the 68000 sends to the sound board. The
// board owns the list and calls every listener, in the order they were
// added, with every byte; a module adds its own listener and can take away
// only that one, so no module can silence another's. While the listeners
// are held (frames run ahead of the player, or hidden runs of the machine)
// none is called.
using VxSoundListener = void (*)(uint8_t command);
inline constexpr int VX_SOUND_LISTENERS = 8;
// 0 once `listener` is in the list (adding it again does nothing); -1 when
// it is null or the list is full.
int vx_sound_listen(VxSoundListener listener);
void vx_sound_unlisten(VxSoundListener listener);
int vx_sound_listening(VxSoundListener listener);
// Holds nest: the listeners hear again after as many releases as holds.
void vx_sound_listeners_hold();
void vx_sound_listeners_release();

// Sound events counted since start-up, for diagnostics.
enum : int { VX_NOTE_FM = 0, VX_NOTE_SSG = 1, VX_NOTE_ADPCM_A = 2, VX_NOTE_ADPCM_B = 3 };
extern uint32_t vx_notes[4];

// The last register address written to the YM2610's two address ports.
extern uint8_t ym_addr[2];

// The --trace file: commands, replies written by the Z80, replies seen.
extern FILE* vx_trace;
// The Z80 trace opened from QW_TRACE_Z80 (instructions, or port writes when
// QW_TRACE_YM is set too), active between two ticks.
extern FILE* z80_trace;
extern int ym_trace;
extern int64_t z80_trace_from;
extern int64_t z80_trace_to;
extern int z80_trace_ready;
// Ends the Z80 trace, which takes its name only now (`keep`) or is dropped:
// 0, or -1 when it could not be made or written (with a message).
int vx_z80_trace_close(bool keep);
// Idle Z80 spins (HALT, JR $) advance in one step to the next event; the
// result is the same as clock by clock. Cleared by tests to compare both.
extern int vx_z80_skip_idle;
// The Z80 runs in batches between I/O requests and timers, with the samples
// produced just before those; the result is the same as clock by clock with
// every sample and timer handled right after its cycle. Cleared by tests to
// compare both.
extern int vx_z80_batch;

// Audio output: stereo 16-bit frames at 55,555 Hz in a 65,536-frame ring.
constexpr int VX_SAMPLE_RATE = 55555;
constexpr uint32_t VX_RING_FRAMES = 65536;

void vx_sound_init();    // power-on
void vx_sound_reset();   // the watchdog's reset
// Brings the sound board up to 68000 cycle t.
void vx_sound_until(int64_t t);
// The 68000 cycle of the earlier running YM2610 timer, or INT64_MAX.
int64_t vx_sound_next_event();
// The 68000 wrote the command latch at cycle t.
void vx_sound_command(uint8_t byte, int64_t t);
// The 68000 reads the reply latch at vx_cpu.cycles.
uint8_t vx_sound_reply();
// The sound board alone, with the 68000 stopped.
void vx_sound_only_command(uint8_t byte);
void vx_sound_only_advance(int64_t cycles);
// Stereo frames (left, right interleaved) copied from the ring, oldest first;
// capacity and the result count frames.
size_t vx_audio_read(int16_t* buffer, size_t capacity);
void vx_sound_state(StateStream& stream);
