// FM part of the YM2610: four channels of four operators each, with the
// envelope generator, the LFO, SSG-EG, channel 3's per-operator frequencies
// and CSM key-on.
#include <algorithm>

#include "board/cores/ym2610_chip.h"

namespace ym {
namespace {

// Detune added to (or, for DT 5..7, taken from) the phase step, by DT 0..3
// and key code.
constexpr uint8_t DETUNE[4][32] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};

// Operator registers come in the order S1, S3, S2, S4.
constexpr int SLOT_OF_OFFSET[4] = {0, 2, 1, 3};

// The envelope generator's rate table: a rate r moves on every 2^shift-th
// step of the global envelope counter, by an amount that cycles through
// eight values picked by the counter's next three bits.
struct EgTable {
    uint8_t shift[64];
    uint8_t inc[64][8];
};

constexpr EgTable make_eg_table() {
    constexpr uint8_t low[4][8] = {
        {0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 1, 0, 1}, {0, 1, 1, 1, 0, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1}};
    constexpr uint8_t high[4][8] = {
        {1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 2, 1, 1, 1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}, {1, 2, 2, 2, 1, 2, 2, 2}};
    EgTable t{};
    for (int r = 0; r < 64; ++r) {
        t.shift[r] = r < 48 ? static_cast<uint8_t>(std::max(0, 11 - (r >> 2))) : 0;
        for (int i = 0; i < 8; ++i) {
            uint8_t v;
            if (r < 2)
                v = 0;
            else if (r < 48)
                v = low[r & 3][i];
            else if (r < 60)
                v = static_cast<uint8_t>(high[r & 3][i] << ((r - 48) >> 2));
            else
                v = 8;
            t.inc[r][i] = v;
        }
    }
    return t;
}

constexpr EgTable EG = make_eg_table();

// The LFO's dividers by rate. The LFO is one counter: the 7-bit step above
// an 8-bit sub-counter that moves once per sample. When the sub-counter has
// reached the divider, the counter also gets 0x101 minus the sub-counter, so
// the step moves on and the sub-counter starts again at 2, not 0. The first
// step after the LFO is switched on thus comes divider + 1 samples in, and
// every later one divider - 1 samples after the last. Over its 128 steps the
// LFO really cycles at 4.02, 5.64, 6.11, 6.48, 7.00, 9.86, 54.3 and 86.8 Hz,
// faster than the 3.98, 5.56, 6.02, 6.37, 6.88, 9.63, 48.1 and 72.2 Hz the
// datasheet gives for dividers of whole samples per step.
constexpr uint32_t LFO_DIVIDER[8] = {109, 78, 72, 68, 63, 45, 9, 6};
// Tremolo depth by AMS: 0, 1.4, 5.9 and 11.8 dB at the LFO's peak (126 units).
constexpr uint8_t AM_SHIFT[4] = {8, 3, 1, 0};
// Vibrato: the chip adds to the F-number (counted in halves) two shifted
// copies of its upper seven bits, picked by PMS and the LFO's level 0..7; a
// shift of 7 adds nothing. The high nibble is the first shift, the low one
// the second. PMS 6 and 7 double and quadruple PMS 5's offset; the whole is
// then divided by four. At the peak this gives 3.4, 6.7, 10, 14, 20, 40 and
// 80 cents, and at small depths the lowest F-numbers no offset at all.
// clang-format off
constexpr uint8_t PM_SHIFTS[8][8] = {
    {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
    {0x77, 0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x72},
    {0x77, 0x77, 0x77, 0x72, 0x72, 0x72, 0x17, 0x17},
    {0x77, 0x77, 0x72, 0x72, 0x17, 0x17, 0x12, 0x12},
    {0x77, 0x77, 0x72, 0x17, 0x17, 0x17, 0x12, 0x07},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
    {0x77, 0x77, 0x17, 0x12, 0x07, 0x07, 0x02, 0x01},
};
// clang-format on

// Tremolo: an inverted triangle over the LFO's 128 steps, starting at its
// full depth of 126 units, falling to 0 and rising back. With the LFO off
// the counter rests at step 0, so AM-enabled operators keep the full 126.
constexpr uint8_t am_level(uint32_t step) {
    uint32_t v = step & 63;
    return static_cast<uint8_t>(((step & 64) ? v : v ^ 63) * 2);
}

constexpr int PRESENT[4] = {1, 2, 4, 5};

inline uint8_t key_code(uint32_t fnum, uint32_t block) {
    uint32_t f11 = (fnum >> 10) & 1, f10 = (fnum >> 9) & 1, f9 = (fnum >> 8) & 1, f8 = (fnum >> 7) & 1;
    uint32_t n3 = (f11 & (f10 | f9 | f8)) | ((f11 ^ 1) & f10 & f9 & f8);
    return static_cast<uint8_t>((block << 2) | (f11 << 1) | n3);
}

uint32_t phase_step(uint32_t fnum, uint32_t block, int pm, int pms, const FmOp& op) {
    // The F-number in halves, so that the vibrato's offset has its own bit.
    uint32_t f = fnum << 1;
    if (pms != 0 && pm != 0) {
        uint32_t top = fnum >> 4;
        uint8_t sh = PM_SHIFTS[pms][pm < 0 ? -pm : pm];
        uint32_t off = (top >> (sh >> 4)) + (top >> (sh & 15));
        if (pms > 5) off <<= pms - 5;
        off >>= 2;
        f = (pm < 0 ? f - off : f + off) & 0xFFF;
    }
    uint32_t base = (f << block) >> 2;
    uint32_t d = DETUNE[op.dt & 3][op.kc];
    base = ((op.dt & 4) ? base - d : base + d) & 0x1FFFF;
    uint32_t inc = op.mul ? base * op.mul : base >> 1;
    return inc & 0xFFFFF;
}

inline int eg_rate(const FmOp& op, int r) {
    if (r == 0) return 0;
    return std::min(63, r + (op.kc >> (3 - op.ks)));
}

inline int32_t eg_out(const FmOp& op) {
    if (op.ssg_inv && op.state != EG_RELEASE) return (EG_SSG_END - op.att) & EG_MAX;
    return op.att;
}

void key_set(FmOp& op, uint8_t key) {
    bool was = op.key != 0, now = key != 0;
    op.key = key;
    if (!was && now) {
        op.phase = 0;
        op.ssg_inv = (op.ssg & 8) ? (op.ssg >> 2) & 1 : 0;
        op.ssg_hold = 0;
        if (eg_rate(op, op.ar * 2) >= 62) {
            op.att = 0;
            op.state = EG_DECAY;
        } else {
            op.state = EG_ATTACK;
        }
    } else if (was && !now) {
        op.att = eg_out(op);
        op.ssg_inv = 0;
        op.ssg_hold = 0;
        op.state = EG_RELEASE;
    }
}

// End of an SSG-EG cycle: the attenuation has passed the half-way mark.
// The chip looks for it on every sample, not only when the envelope moves.
inline void ssg_eg_cycle(FmOp& op) {
    if (op.ssg_hold || op.state == EG_ATTACK || op.state == EG_RELEASE || op.att < EG_SSG_END) return;
    if (op.ssg & 2) op.ssg_inv ^= 1;
    if (op.ssg & 1) {
        op.ssg_hold = 1;
        // Held either at full volume (shown inverted) or at silence.
        op.att = op.ssg_inv ? EG_SSG_END : EG_MAX;
        return;
    }
    // The plain repeating shapes (8 and 12) restart as a key-on does, the
    // operator's phase included; the alternating ones keep the phase.
    if (!(op.ssg & 2)) op.phase = 0;
    if (eg_rate(op, op.ar * 2) >= 62) {
        op.att = 0;
        op.state = EG_DECAY;
    } else {
        op.state = EG_ATTACK;
    }
}

void eg_clock(FmOp& op) {
    if ((op.ssg & 8) && op.ssg_hold) return;
    int32_t sl = op.sl == 15 ? 0x3E0 : op.sl << 5;
    if (op.state == EG_DECAY && op.att >= sl) op.state = EG_SUSTAIN;
    int r;
    switch (op.state) {
    case EG_ATTACK: r = op.ar * 2; break;
    case EG_DECAY: r = op.dr * 2; break;
    case EG_SUSTAIN: r = op.sr * 2; break;
    default: r = op.rr * 4 + 2; break;
    }
    int rate = eg_rate(op, r);
    uint32_t shift = EG.shift[rate];
    if (chip.eg_count & ((1u << shift) - 1)) return;
    int32_t inc = EG.inc[rate][(chip.eg_count >> shift) & 7];
    if (op.state == EG_ATTACK) {
        if (rate >= 62)
            op.att = 0;
        else if (inc)
            op.att += (~op.att * inc) >> 4;
        if (op.att <= 0) {
            op.att = 0;
            op.state = EG_DECAY;
        }
        return;
    }
    if (op.ssg & 8) {
        // SSG-EG runs four times as fast and ends its cycle half-way.
        if (op.att < EG_SSG_END) op.att += inc * 4;
        if (op.state == EG_RELEASE && op.att >= EG_SSG_END) op.att = EG_MAX;
    } else {
        op.att += inc;
    }
    if (op.att > EG_MAX) op.att = EG_MAX;
}

inline int32_t op_out(uint32_t phase, int32_t mod, uint32_t atten) {
    uint32_t p = (phase + static_cast<uint32_t>(mod)) & 0x3FF;
    int32_t v = POW[LOG_SIN_HALF[p & 0x1FF] + (atten << 2)];
    return (p & 0x200) ? -v : v;
}

void lfo_tick() {
    if (!chip.lfo_on) return;
    uint32_t sub = chip.lfo_count;
    if (sub < LFO_DIVIDER[chip.lfo_rate]) {
        chip.lfo_count = sub + 1;
        return;
    }
    // The sample's increment and the added 0x101 - sub carry into the step
    // and leave 2 below it. (A rate changed to a smaller divider while the
    // sub-counter is past it steps at once.)
    uint32_t counter = ((uint32_t{chip.lfo_step} << 8) | sub) + 1 + (0x101 - sub);
    chip.lfo_count = counter & 0xFF;
    uint8_t step = chip.lfo_step = static_cast<uint8_t>((counter >> 8) & 127);
    chip.lfo_am = am_level(step);
    // Vibrato follows a 32-step triangle: up to +7, back, down to -7, back.
    int q = step >> 2, pos = q & 7, pm;
    switch (q >> 3) {
    case 0: pm = pos; break;
    case 1: pm = 7 - pos; break;
    case 2: pm = -pos; break;
    default: pm = pos - 7; break;
    }
    if (pm != chip.lfo_pm) {
        chip.lfo_pm = static_cast<int8_t>(pm);
        for (int c : PRESENT)
            if (chip.ch[c].pms) fm_refresh(c);
    }
}

void lfo_write(uint8_t data) {
    chip.lfo_rate = data & 7;
    chip.lfo_on = (data >> 3) & 1;
    if (!chip.lfo_on) {
        chip.lfo_count = 0;
        chip.lfo_step = 0;
        chip.lfo_am = am_level(0);
        chip.lfo_pm = 0;
    }
    for (int c : PRESENT) fm_refresh(c);
}

void keyon_write(uint8_t data) {
    int c = (data & 3);
    if (c == 3) return;
    if (data & 4) c += 3;
    if (!(FM_CHANNEL_MASK & (1 << c))) return;
    FmChannel& ch = chip.ch[c];
    for (int s = 0; s < 4; ++s) {
        FmOp& op = ch.op[s];
        uint8_t reg = (data >> (4 + s)) & 1;
        key_set(op, static_cast<uint8_t>((op.key & 2) | reg));
    }
}

}  // namespace

void fm_refresh(int c) {
    FmChannel& ch = chip.ch[c];
    bool special = c == 2 && (chip.mode & 0xC0);
    int pm = ch.pms ? chip.lfo_pm : 0;
    for (int s = 0; s < 4; ++s) {
        FmOp& op = ch.op[s];
        uint32_t fnum = ch.fnum, block = ch.block;
        if (special && s < 3) {
            fnum = chip.special_fnum[s];
            block = chip.special_block[s];
        }
        op.kc = key_code(fnum, block);
        op.inc = phase_step(fnum, block, pm, ch.pms, op);
    }
}

void fm_reset() {
    for (auto& ch : chip.ch) {
        ch = FmChannel{};
        ch.pan = 3;
        for (auto& op : ch.op) {
            op.att = EG_MAX;
            op.state = EG_RELEASE;
        }
    }
    for (int part = 0; part < 2; ++part)
        for (int c = 0; c < 3; ++c) chip.regs[part * 0x100 + 0xB4 + c] = 0xC0;
    chip.lfo_am = am_level(0);
    for (int c = 0; c < 6; ++c) fm_refresh(c);
}

void fm_write(int part, uint8_t addr, uint8_t data) {
    if (part == 0 && addr < 0x30) {
        if (addr == 0x22)
            lfo_write(data);
        else if (addr == 0x28)
            keyon_write(data);
        return;
    }
    if (addr < 0x30) return;
    int cidx = addr & 3;
    if (cidx == 3) return;
    int c = part * 3 + cidx;
    FmChannel& ch = chip.ch[c];
    if (addr < 0xA0) {
        FmOp& op = ch.op[SLOT_OF_OFFSET[(addr >> 2) & 3]];
        switch (addr & 0xF0) {
        case 0x30:
            op.dt = (data >> 4) & 7;
            op.mul = data & 15;
            fm_refresh(c);
            break;
        case 0x40: op.tl = data & 0x7F; break;
        case 0x50:
            op.ks = data >> 6;
            op.ar = data & 31;
            break;
        case 0x60:
            op.am = data >> 7;
            op.dr = data & 31;
            break;
        case 0x70: op.sr = data & 31; break;
        case 0x80:
            op.sl = data >> 4;
            op.rr = data & 15;
            break;
        case 0x90:
            op.ssg = data & 15;
            if (!(op.ssg & 8)) {
                op.ssg_inv = 0;
                op.ssg_hold = 0;
            }
            break;
        default: break;
        }
        return;
    }
    switch (addr & 0xFC) {
    // The high byte (block and F-number bits 8-10) only waits in a latch,
    // one per part and one for channel 3's special registers; the low byte
    // takes it and empties the latch. A low byte on its own keeps the
    // channel's high bits: it never picks up another channel's high byte.
    case 0xA0: {
        uint8_t armed = part ? LATCH_PART1 : LATCH_PART0;
        if (chip.latch_armed & armed) {
            ch.block = (chip.fnum_latch[part] >> 3) & 7;
            ch.fnum = static_cast<uint16_t>((chip.fnum_latch[part] & 7) << 8);
            chip.latch_armed &= static_cast<uint8_t>(~armed);
        }
        ch.fnum = static_cast<uint16_t>((ch.fnum & 0x700) | data);
        fm_refresh(c);
        break;
    }
    case 0xA4:
        chip.fnum_latch[part] = data;
        chip.latch_armed |= part ? LATCH_PART1 : LATCH_PART0;
        break;
    case 0xA8:
        if (part == 0) {
            // 0xA8 sets S3, 0xA9 S1, 0xAA S2; channel 3's own register serves S4.
            constexpr int slot[3] = {2, 0, 1};
            int s = slot[cidx];
            if (chip.latch_armed & LATCH_SPECIAL) {
                chip.special_block[s] = (chip.special_latch >> 3) & 7;
                chip.special_fnum[s] = static_cast<uint16_t>((chip.special_latch & 7) << 8);
                chip.latch_armed &= static_cast<uint8_t>(~LATCH_SPECIAL);
            }
            chip.special_fnum[s] = static_cast<uint16_t>((chip.special_fnum[s] & 0x700) | data);
            fm_refresh(2);
        }
        break;
    case 0xAC:
        if (part == 0) {
            chip.special_latch = data;
            chip.latch_armed |= LATCH_SPECIAL;
        }
        break;
    case 0xB0:
        ch.fb = (data >> 3) & 7;
        ch.alg = data & 7;
        break;
    case 0xB4:
        ch.pan = data >> 6;
        ch.ams = (data >> 4) & 3;
        ch.pms = data & 7;
        fm_refresh(c);
        break;
    default: break;
    }
}

void fm_keyon_csm() {
    for (auto& op : chip.ch[2].op) key_set(op, static_cast<uint8_t>(op.key | 2));
    chip.csm_keyed = 1;
}

void fm_release_csm() {
    for (auto& op : chip.ch[2].op) key_set(op, static_cast<uint8_t>(op.key & 1));
    chip.csm_keyed = 0;
}

void fm_render(int32_t& left, int32_t& right) {
    lfo_tick();
    bool eg = ++chip.eg_div >= 3;
    if (eg) {
        chip.eg_div = 0;
        ++chip.eg_count;
    }
    for (int c : PRESENT) {
        FmChannel& ch = chip.ch[c];
        // A channel whose four operators have been released down to silence
        // puts out exactly 0 (the attenuation alone shifts every sine value
        // away) and its envelopes stay where they are: only the phases move.
        if (ch.op[0].state == EG_RELEASE && ch.op[1].state == EG_RELEASE && ch.op[2].state == EG_RELEASE &&
            ch.op[3].state == EG_RELEASE && ch.op[0].att >= EG_MAX && ch.op[1].att >= EG_MAX &&
            ch.op[2].att >= EG_MAX && ch.op[3].att >= EG_MAX) {
            for (FmOp& op : ch.op) op.phase = (op.phase + op.inc) & 0xFFFFF;
            ch.fb_out[1] = ch.fb_out[0];
            ch.fb_out[0] = 0;
            continue;
        }
        uint32_t am = chip.lfo_am >> AM_SHIFT[ch.ams];
        uint32_t att[4], ph[4];
        for (int s = 0; s < 4; ++s) {
            FmOp& op = ch.op[s];
            if (op.ssg & 8) ssg_eg_cycle(op);
            if (eg) eg_clock(op);
            uint32_t a = static_cast<uint32_t>(eg_out(op)) + (uint32_t{op.tl} << 3) + (op.am ? am : 0);
            att[s] = a > EG_MAX ? EG_MAX : a;
            // The phase moves on before the operator reads it for this sample.
            op.phase = (op.phase + op.inc) & 0xFFFFF;
            ph[s] = op.phase >> 10;
        }
        int32_t fb = ch.fb ? (ch.fb_out[0] + ch.fb_out[1]) >> (10 - ch.fb) : 0;
        int32_t o1 = op_out(ph[0], fb, att[0]);
        ch.fb_out[1] = ch.fb_out[0];
        ch.fb_out[0] = o1;
        // Each carrier's 14-bit output enters the channel's sum halved; the sum
        // itself is not clipped here, only the chip's final 16-bit output is.
        int32_t o2, o3, o4, sum;
        switch (ch.alg) {
        case 0:
            o2 = op_out(ph[1], o1 >> 1, att[1]);
            o3 = op_out(ph[2], o2 >> 1, att[2]);
            sum = op_out(ph[3], o3 >> 1, att[3]) >> 1;
            break;
        case 1:
            o2 = op_out(ph[1], 0, att[1]);
            o3 = op_out(ph[2], (o1 + o2) >> 1, att[2]);
            sum = op_out(ph[3], o3 >> 1, att[3]) >> 1;
            break;
        case 2:
            o2 = op_out(ph[1], 0, att[1]);
            o3 = op_out(ph[2], o2 >> 1, att[2]);
            sum = op_out(ph[3], (o1 + o3) >> 1, att[3]) >> 1;
            break;
        case 3:
            o2 = op_out(ph[1], o1 >> 1, att[1]);
            o3 = op_out(ph[2], 0, att[2]);
            sum = op_out(ph[3], (o2 + o3) >> 1, att[3]) >> 1;
            break;
        case 4:
            o2 = op_out(ph[1], o1 >> 1, att[1]);
            o3 = op_out(ph[2], 0, att[2]);
            o4 = op_out(ph[3], o3 >> 1, att[3]);
            sum = (o2 >> 1) + (o4 >> 1);
            break;
        case 5:
            o2 = op_out(ph[1], o1 >> 1, att[1]);
            o3 = op_out(ph[2], o1 >> 1, att[2]);
            o4 = op_out(ph[3], o1 >> 1, att[3]);
            sum = (o2 >> 1) + (o3 >> 1) + (o4 >> 1);
            break;
        case 6:
            o2 = op_out(ph[1], o1 >> 1, att[1]);
            o3 = op_out(ph[2], 0, att[2]);
            o4 = op_out(ph[3], 0, att[3]);
            sum = (o2 >> 1) + (o3 >> 1) + (o4 >> 1);
            break;
        default:
            o2 = op_out(ph[1], 0, att[1]);
            o3 = op_out(ph[2], 0, att[2]);
            o4 = op_out(ph[3], 0, att[3]);
            sum = (o1 >> 1) + (o2 >> 1) + (o3 >> 1) + (o4 >> 1);
            break;
        }
        if (ch.pan & 2) left += sum;
        if (ch.pan & 1) right += sum;
    }
}

}  // namespace ym
