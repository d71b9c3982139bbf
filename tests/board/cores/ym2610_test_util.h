// Register helpers and measurements shared by the YM2610 core's tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "board/cores/ym2610_fake_board.h"

namespace ymt {

constexpr double FS = 8000000.0 / 144.0;  // output samples per second

// FM channels present on the chip (OPNB numbering 1, 2, 4, 5, counted from 0).
constexpr int FM_CHANNELS[4] = {1, 2, 4, 5};

inline int part_of(int ch) { return ch / 3; }
inline int index_of(int ch) { return ch % 3; }

// Register offsets of S1, S2, S3, S4 (registers run S1, S3, S2, S4).
constexpr uint8_t SLOT_OFFSET[4] = {0, 8, 4, 12};

inline void op_write(int ch, int slot, uint8_t base, uint8_t v) {
    fake_ym::write(part_of(ch), static_cast<uint8_t>(base + SLOT_OFFSET[slot] + index_of(ch)), v);
}
inline void ch_write(int ch, uint8_t base, uint8_t v) {
    fake_ym::write(part_of(ch), static_cast<uint8_t>(base + index_of(ch)), v);
}
inline void set_freq(int ch, int fnum, int block) {
    ch_write(ch, 0xA4, static_cast<uint8_t>((block << 3) | (fnum >> 8)));
    ch_write(ch, 0xA0, static_cast<uint8_t>(fnum & 0xFF));
}
// Key on the operators in the mask (bit 0 = S1 .. bit 3 = S4), others off.
inline void key(int ch, int slots) {
    fake_ym::write(0, 0x28, static_cast<uint8_t>((slots << 4) | (part_of(ch) << 2) | index_of(ch)));
}

struct Op {
    int tl = 127, ar = 31, dr = 0, sr = 0, sl = 0, rr = 15, ks = 0, mul = 1, dt = 0, am = 0, ssg = 0;
};

inline void op_setup(int ch, int slot, const Op& o) {
    op_write(ch, slot, 0x30, static_cast<uint8_t>((o.dt << 4) | o.mul));
    op_write(ch, slot, 0x40, static_cast<uint8_t>(o.tl));
    op_write(ch, slot, 0x50, static_cast<uint8_t>((o.ks << 6) | o.ar));
    op_write(ch, slot, 0x60, static_cast<uint8_t>((o.am << 7) | o.dr));
    op_write(ch, slot, 0x70, static_cast<uint8_t>(o.sr));
    op_write(ch, slot, 0x80, static_cast<uint8_t>((o.sl << 4) | o.rr));
    op_write(ch, slot, 0x90, static_cast<uint8_t>(o.ssg));
}

// Algorithm 7 with every operator silent, panned to both sides.
inline void quiet_channel(int ch, int alg = 7, int fb = 0) {
    for (int s = 0; s < 4; ++s) op_setup(ch, s, Op{});
    ch_write(ch, 0xB0, static_cast<uint8_t>((fb << 3) | alg));
    ch_write(ch, 0xB4, 0xC0);
}

// A plain sine from S4 alone, keyed on.
inline void sine(int ch, int fnum, int block, Op s4) {
    quiet_channel(ch);
    s4.tl = s4.tl == 127 ? 0 : s4.tl;
    op_setup(ch, 3, s4);
    set_freq(ch, fnum, block);
    key(ch, 8);
}

// Frequency in Hz from rising crossings of the mean, interpolated.
inline double frequency(const std::vector<int32_t>& x, size_t from = 0, size_t to = 0) {
    if (to == 0 || to > x.size()) to = x.size();
    double mean = 0;
    for (size_t i = from; i < to; ++i) mean += x[i];
    mean /= static_cast<double>(to - from);
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        double a = x[i - 1] - mean, b = x[i] - mean;
        if (a < 0 && b >= 0) {
            double t = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = t;
            last = t;
            ++count;
        }
    }
    if (count < 2) return 0;
    return (count - 1) / (last - first) * FS;
}

// Envelope attenuation (units of 0.09375 dB) from the peak of each window of
// a tone whose period is the window and whose samples hit the sine's crest.
inline std::vector<double> attenuation(const std::vector<int32_t>& x, int window) {
    std::vector<double> att;
    for (size_t i = 0; i + window <= x.size(); i += window) {
        int32_t peak = 0;
        for (int k = 0; k < window; ++k) peak = std::max(peak, std::abs(x[i + k]));
        att.push_back(peak > 0 ? 64.0 * std::log2(4082.0 / peak) : 1023.0);
    }
    return att;
}

// Index of the first window whose attenuation reaches the level (rising or
// falling as asked), or -1.
inline int first_window(const std::vector<double>& att, double level, bool rising) {
    for (size_t i = 0; i < att.size(); ++i)
        if (rising ? att[i] >= level : att[i] <= level) return static_cast<int>(i);
    return -1;
}

}  // namespace ymt
