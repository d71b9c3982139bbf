// SSG part of the YM2610: three square-wave tone channels, a noise source,
// the mixer, and a 32-step envelope with the 16 shapes of register 13.
#include "board/cores/ym2610_chip.h"

namespace ym {
namespace {

// Amplitudes follow the volume registers and, for channels in envelope
// mode, the envelope level.
void amp_update(Ssg& s) {
    for (int c = 0; c < 3; ++c) {
        uint8_t v = s.volume[c];
        int idx = (v & 0x10) ? s.env_level : ((v & 15) ? (v & 15) * 2 + 1 : 0);
        s.amp[c] = SSG_AMP[idx];
    }
}

void env_restart(Ssg& s) {
    s.env_count = 0;
    s.env_step = 0;
    s.env_attack = (s.env_shape >> 2) & 1;
    s.env_holding = 0;
    s.env_level = s.env_attack ? 0 : 31;
    amp_update(s);
}

inline void env_level(Ssg& s, uint8_t level) {
    if (level == s.env_level) return;
    s.env_level = level;
    amp_update(s);
}

inline void env_step(Ssg& s) {
    if (s.env_holding) return;
    if (++s.env_step < 32) {
        env_level(s, static_cast<uint8_t>(s.env_attack ? s.env_step : 31 - s.env_step));
        return;
    }
    uint8_t shape = s.env_shape;
    if (!(shape & 8)) {
        // Without "continue" every shape ends silent.
        s.env_holding = 1;
        env_level(s, 0);
        return;
    }
    if (shape & 2) s.env_attack ^= 1;
    if (shape & 1) {
        s.env_holding = 1;
        env_level(s, s.env_attack ? 31 : 0);
        return;
    }
    s.env_step = 0;
    env_level(s, s.env_attack ? 0 : 31);
}

inline void step(Ssg& s) {
    for (int c = 0; c < 3; ++c) {
        if (++s.tone_count[c] >= s.tone_period[c]) {
            s.tone_count[c] = 0;
            s.tone_out ^= static_cast<uint8_t>(1 << c);
        }
    }
    if (++s.noise_count >= s.noise_period) {
        s.noise_count = 0;
        uint32_t bit = (s.lfsr ^ (s.lfsr >> 3)) & 1;
        s.lfsr = (s.lfsr >> 1) | (bit << 16);
    }
    if (++s.env_count >= s.env_period) {
        s.env_count = 0;
        env_step(s);
    }
}

// Clocks a counter n times; returns how often it wrapped (it wraps on the
// clock that brings it to its period, and at once when already past it).
inline uint32_t count_wraps(uint32_t& count, uint32_t period, uint32_t n) {
    const uint32_t first = count >= period ? 1 : period - count;
    if (n < first) {
        count += n;
        return 0;
    }
    const uint32_t rest = n - first;
    count = rest % period;
    return 1 + rest / period;
}

// n clocks of step() for an SSG whose output stays 0 throughout.
void advance_silent(Ssg& s, uint32_t n) {
    for (int c = 0; c < 3; ++c)
        if (count_wraps(s.tone_count[c], s.tone_period[c], n) & 1) s.tone_out ^= static_cast<uint8_t>(1 << c);
    for (uint32_t w = count_wraps(s.noise_count, s.noise_period, n); w; --w) {
        uint32_t bit = (s.lfsr ^ (s.lfsr >> 3)) & 1;
        s.lfsr = (s.lfsr >> 1) | (bit << 16);
    }
    for (uint32_t w = count_wraps(s.env_count, s.env_period, n); w; --w) env_step(s);
}

inline int32_t level(const Ssg& s) {
    uint32_t noise = (s.lfsr & 1) ? 7 : 0;
    uint32_t gate = (s.tone_out | s.tone_off) & (noise | s.noise_off);
    return (s.amp[0] & -static_cast<int32_t>(gate & 1)) + (s.amp[1] & -static_cast<int32_t>((gate >> 1) & 1)) +
           (s.amp[2] & -static_cast<int32_t>((gate >> 2) & 1));
}

}  // namespace

void ssg_reset() {
    Ssg& s = chip.ssg;
    s = Ssg{};
    for (auto& p : s.tone_period) p = 1;
    s.noise_period = 2;
    s.env_period = 1;
    s.lfsr = 1;
    env_restart(s);
}

void ssg_write(uint8_t addr, uint8_t data) {
    Ssg& s = chip.ssg;
    const uint8_t* r = chip.regs;
    switch (addr) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        int c = addr >> 1;
        uint32_t tp = (uint32_t{r[c * 2 + 1] & 15u} << 8) | r[c * 2];
        s.tone_period[c] = tp ? tp : 1;
        break;
    }
    case 6: {
        uint32_t np = data & 31;
        s.noise_period = (np ? np : 1) * 2;
        break;
    }
    case 7:
        s.tone_off = data & 7;
        s.noise_off = (data >> 3) & 7;
        break;
    case 8:
    case 9:
    case 10:
        s.volume[addr - 8] = data & 0x1F;
        amp_update(s);
        break;
    case 11:
    case 12: {
        uint32_t ep = (uint32_t{r[12]} << 8) | r[11];
        s.env_period = ep ? ep : 1;
        break;
    }
    case 13:
        s.env_shape = data & 15;
        env_restart(s);
        break;
    default: break;
    }
}

void ssg_clock(int n) {
    Ssg& s = chip.ssg;
    for (int i = 0; i < n; ++i) step(s);
}

int32_t ssg_render() {
    Ssg& s = chip.ssg;
    // 4.5 SSG clocks per output sample: 5 and 4 in turn, averaged.
    // A silent SSG (every amplitude 0, none following the envelope) puts
    // out 0 whatever its gates do: its counters only have to move on by the
    // sample's clocks, which they can do in whole.
    if ((s.amp[0] | s.amp[1] | s.amp[2]) == 0 && ((s.volume[0] | s.volume[1] | s.volume[2]) & 0x10) == 0) {
        advance_silent(s, s.phase ? 4 : 5);
        s.phase ^= 1;
        return 0;
    }
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        step(s);
        sum += level(s);
    }
    s.phase ^= 1;
    if (!s.phase) return sum >> 2;
    step(s);
    return (sum + level(s)) / 5;
}

}  // namespace ym
