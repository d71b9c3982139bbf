// Our Yamaha YM2610 core (FM, SSG, ADPCM-A, ADPCM-B, timers), clocked at
// 8 MHz with one output sample per 144 chip clocks. It asks the board for
// time-related services through the vx_ym_* functions, which whoever links
// the core provides (the sound board, or a test's stand-in).
//
// Output scales of ym_generate (before any clipping):
//   - one FM channel: the operator sum saturated to 14 bits (-8192..8191);
//   - one ADPCM-A channel: its 12-bit sample x 4 at full volume (total level
//     63, channel level 31), 0.75 dB quieter per level step below those;
//   - ADPCM-B: its 16-bit sample x level / 512 (level 0..255);
//   - SSG: the sum of the three channels, each 0 or its volume (0..10922 at
//     the loudest step, 1.5 dB per envelope step, 3 dB per fixed volume step),
//     averaged over the SSG clocks of the sample.
// Rates: SSG clock = 8 MHz / 32 (250 kHz, 4.5 per output sample; a tone of
// period TP is 125000 / TP Hz); ADPCM-A = 8 MHz / 432; ADPCM-B = 55,555 Hz x
// delta-N / 65536.
#pragma once

#include <cstddef>
#include <cstdint>

// Access classes of vx_ym_rom.
constexpr int YM_ACCESS_ADPCM_A = 0;
constexpr int YM_ACCESS_ADPCM_B = 1;

// Chip clocks per output sample.
constexpr int YM_CLOCKS_PER_SAMPLE = 144;

// Construct once at program start (channel mask 0x36: the plain YM2610).
void ym_core_init();
// The chip's reset: every register cleared (FM pan to both sides), all
// channels silent, both timers stopped (the board is told), IRQ released.
// The YM2610's prescaler is fixed at its native rate of one output sample
// per 144 clocks, so there is no prescale state to set.
void ym_reset();
uint8_t ym_read(int port);              // port 0..3
void ym_write(int port, uint8_t data);  // port 0..3
// One output sample: out[0] FM+ADPCM left, out[1] FM+ADPCM right (each in
// the chip's signed 16-bit output range, not clipped), out[2] SSG mono.
void ym_generate(int32_t out[3]);
// Advance the SSG part alone by n of its clocks.
void ym_ssg_clock(int n);
// The board reports that timer t (0 = A, 1 = B) overflowed.
void ym_timer_expired(int t);
// The whole chip state as a byte stream of fixed size.
size_t ym_state_size();
void ym_state_save(uint8_t* out);
void ym_state_load(const uint8_t* in);

// Provided by the board.
void vx_ym_timer(int timer, int32_t duration_clocks);  // negative stops it
void vx_ym_busy_until(int32_t clocks);
bool vx_ym_busy();
void vx_ym_irq(int asserted);
uint8_t vx_ym_rom(int access_class, uint32_t address);
