// Our Yamaha YM2610 core (FM, SSG, ADPCM-A, ADPCM-B, timers), clocked at
// 8 MHz with one output sample per 144 chip clocks. It asks the board for
// time-related services through the vx_ym_* functions, which whoever links
// the core provides (the sound board, or a test's stand-in).
#pragma once

#include <cstddef>
#include <cstdint>

// Access classes of vx_ym_rom.
constexpr int YM_ACCESS_ADPCM_A = 0;
constexpr int YM_ACCESS_ADPCM_B = 1;

// Construct once at program start (channel mask 0x36: the plain YM2610).
void ym_core_init();
// Prescale 2, prescaler update, then the chip's reset.
void ym_reset();
uint8_t ym_read(int port);               // port 0..3
void ym_write(int port, uint8_t data);   // port 0..3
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
