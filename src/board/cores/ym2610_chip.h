// Inner state of our YM2610 core, shared by its parts (FM, SSG, ADPCM and
// the register/timer glue). The whole chip is one plain record so that a
// saved state is a byte copy of it.
#pragma once

#include <cstdint>
#include <type_traits>

namespace ym {

// FM channels present on the plain YM2610 (1, 2, 4 and 5 of six).
constexpr uint8_t FM_CHANNEL_MASK = 0x36;

enum : uint8_t { EG_ATTACK, EG_DECAY, EG_SUSTAIN, EG_RELEASE };

// Attenuation limits of the envelope (10 bits, 0.09375 dB per unit).
constexpr int32_t EG_MAX = 0x3FF;
constexpr int32_t EG_SSG_END = 0x200;

struct FmOp {
    uint32_t phase;    // 20-bit phase accumulator, top 10 bits address the sine
    uint32_t inc;      // per-sample phase step (frequency, detune, multiple, vibrato)
    int32_t att;       // envelope attenuation, 0 .. EG_MAX
    uint8_t state;     // EG_*
    uint8_t key;       // bit 0 keyed by register 0x28, bit 1 keyed by CSM
    uint8_t ssg_inv;   // SSG-EG: output shown inverted
    uint8_t ssg_hold;  // SSG-EG: holding at the end of a cycle
    uint8_t kc;        // key code of the operator's frequency
    // register fields
    uint8_t dt, mul, tl, ks, ar, am, dr, sr, sl, rr, ssg;
    uint8_t pad[3];
};

struct FmChannel {
    FmOp op[4];         // S1, S2, S3, S4 (S1 has the feedback)
    int32_t fb_out[2];  // S1's last two outputs
    uint16_t fnum;
    uint8_t block, alg, fb, pan, ams, pms;  // pan: bit 1 left, bit 0 right
};

struct Ssg {
    uint32_t tone_count[3];
    uint32_t tone_period[3];  // at least 1
    uint32_t noise_count;
    uint32_t noise_period;  // in SSG clocks (twice the register), at least 2
    uint32_t env_count;
    uint32_t env_period;  // at least 1
    uint32_t lfsr;        // 17-bit noise shift register
    int32_t amp[3];       // each channel's amplitude when its gate is open
    uint8_t tone_out;     // bit per channel
    uint8_t tone_off;     // mixer: tone disabled, bit per channel
    uint8_t noise_off;    // mixer: noise disabled, bit per channel
    uint8_t volume[3];    // register 8..10 (bit 4: follow the envelope)
    uint8_t env_shape;
    uint8_t env_step;    // 0..31 within the current cycle
    uint8_t env_attack;  // counting up
    uint8_t env_holding;
    uint8_t env_level;  // 0..31
    uint8_t phase;      // alternates 5 and 4 clocks per output sample
};

struct AdpcmA {
    uint32_t addr;  // byte address of the next byte
    uint32_t end;   // 256-byte unit of the last byte
    int32_t acc;    // 12-bit signed sample
    uint8_t step;   // index into the step table, 0..48
    uint8_t playing;
    uint8_t low;    // next nibble is the low one
    uint8_t data;   // current byte
    uint8_t pan;    // bit 1 left, bit 0 right
    uint8_t level;  // 0..31
    uint8_t pad[2];
    int32_t out_left;  // the scaled sample on each side while it lasts
    int32_t out_right;
};

struct AdpcmB {
    uint32_t addr;
    uint32_t start;  // 256-byte units
    uint32_t end;
    uint32_t pos;   // 16-bit fraction between two decoded samples
    int32_t acc;    // current decoded sample
    int32_t prev;   // the one before it
    int32_t delta;  // step size, 127..24576
    uint16_t delta_n;
    uint8_t playing, repeat, low, data, pan, level;
    uint8_t pad[4];
};

struct Chip {
    uint8_t regs[0x200];    // every register as last written (part 1 at 0x100)
    uint8_t addr[2];        // address latch of each part
    uint8_t fnum_latch[2];  // block/F-number high byte of each part, waiting for its low byte
    uint8_t mode;           // register 0x27
    uint8_t status;         // timer flags
    uint8_t adpcm_status;   // end flags: bits 0-5 ADPCM-A, bit 7 ADPCM-B
    uint8_t adpcm_mask;     // register 0x1C
    uint8_t irq;
    uint8_t csm_keyed;  // CSM key-on to release after this sample
    uint8_t lfo_on, lfo_rate;
    uint8_t lfo_step;  // 0..127
    uint8_t lfo_am;    // 0..126
    int8_t lfo_pm;     // -7..7
    uint8_t eg_div;    // the envelope runs every third sample
    // The LFO's sub-counter below lfo_step: 0 .. the rate's divider.
    uint32_t lfo_count;
    uint32_t eg_count;
    uint16_t special_fnum[3];  // channel 3 special mode: S1, S2, S3
    uint8_t special_block[3];
    uint8_t adpcma_div;     // ADPCM-A decodes every third sample
    uint8_t adpcma_total;   // total level 0..63
    uint8_t special_latch;  // the same for channel 3's per-operator frequencies
    uint8_t latch_armed;    // LATCH_*: a high byte was written since the last low byte
    uint8_t pad;
    FmChannel ch[6];
    Ssg ssg;
    AdpcmA pa[6];
    AdpcmB pb;
};

static_assert(std::is_trivially_copyable_v<Chip>);

// latch_armed bits: part 0's and part 1's channel latch, channel 3's special one.
constexpr uint8_t LATCH_PART0 = 1, LATCH_PART1 = 2, LATCH_SPECIAL = 4;

extern Chip chip;

// Built once by ym_core_init.
extern uint16_t LOG_SIN[256];  // -log2 of a quarter sine, 8 fractional bits
extern uint16_t EXP[256];      // 2^-x over one octave, 11 bits
// Half a sine as LOG_SIN, and 13-bit magnitudes of 2^-x for every x that a
// sine value (at most 2137) plus an attenuation (at most 4092) can reach.
constexpr int POW_SIZE = 26 * 256;
extern uint16_t LOG_SIN_HALF[512];
extern uint16_t POW[POW_SIZE];
extern int32_t SSG_AMP[32];

void tables_init();

// FM (ym2610_fm.cpp)
void fm_reset();
void fm_write(int part, uint8_t addr, uint8_t data);
void fm_keyon_csm();
void fm_release_csm();
void fm_render(int32_t& left, int32_t& right);
void fm_refresh(int ch);

// SSG (ym2610_ssg.cpp)
void ssg_reset();
void ssg_write(uint8_t addr, uint8_t data);
void ssg_clock(int n);
int32_t ssg_render();

// ADPCM (ym2610_adpcm.cpp)
void adpcm_reset();
void adpcma_write(uint8_t addr, uint8_t data);
void adpcmb_write(uint8_t addr, uint8_t data);
void adpcm_render(int32_t& left, int32_t& right);

}  // namespace ym
