// Fixtures shared by the sound board's tests and benchmark: ROM images built
// around the Z80 programs assembled for the tests, and a board powered on
// with the sound board alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/cores/z80.h"
#include "board/sound.h"
#include "board/sound_board.h"
#include "files/romset.h"

namespace sound_fixture {

// A ROM byte that tells pages and offsets apart.
inline uint8_t pattern(uint32_t offset) {
    return static_cast<uint8_t>((offset * 2654435761u) >> 24);
}

inline std::vector<uint8_t> program(const std::string& name) {
    const std::string path = std::string(TARN_TEST_BINARY_DIR) + "/sound_" + name + ".bin";
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The Z80 ROM: the named program at 0, the pattern from 0x8000 up.
inline bool load_z80(const std::string& name, uint32_t size = 0x100000) {
    const std::vector<uint8_t> code = program(name);
    if (code.empty() || code.size() > 0x8000 || size < 0x8000) return false;
    vx_roms.z80.assign(size, 0);
    for (uint32_t o = 0x8000; o < size; ++o) vx_roms.z80[o] = pattern(o);
    std::memcpy(vx_roms.z80.data(), code.data(), code.size());
    vx_roms.z80_size = size;
    return true;
}

// Sample ROM of pseudo-random ADPCM nibbles.
inline void load_adpcm(uint32_t size = 0x4000) {
    vx_roms.adpcm.resize(size);
    uint32_t x = 12345;
    for (auto& b : vx_roms.adpcm) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    vx_roms.adpcm_size = size;
}

// Power-on of the sound board with the 68000 side at rest.
inline void power_on() {
    std::memset(&vx, 0, sizeof vx);
    std::memset(&vx_cpu, 0, sizeof vx_cpu);
    vx.watchdog_deadline = INT64_MAX;
    vx_audio_enabled = 1;
    vx_sound_init();
}

inline std::vector<int16_t> drain() {
    std::vector<int16_t> out;
    int16_t buffer[2 * 1024];
    for (;;) {
        const size_t n = vx_audio_read(buffer, 1024);
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + 2 * n);
    }
    return out;
}

// The largest absolute value of one channel (0 left, 1 right).
inline int peak(const std::vector<int16_t>& frames, int channel) {
    int p = 0;
    for (size_t i = channel; i < frames.size(); i += 2) {
        const int v = frames[i] < 0 ? -frames[i] : frames[i];
        if (v > p) p = v;
    }
    return p;
}

// Sends a command to the sound board alone and lets the driver handle it:
// runs until the command was read and the Z80 is back in the driver's main
// loop (below 0x38), as a 68000 program would wait for the answer.
inline uint8_t send(uint8_t command) {
    vx_sound_only_command(command);
    for (int i = 0; i < 1000; ++i) {
        vx_sound_only_advance(500);
        if (!s.command_pending && z80_get(s.z80_regs, Z80_PC) < 0x38) break;
    }
    return s.reply;
}

}  // namespace sound_fixture
