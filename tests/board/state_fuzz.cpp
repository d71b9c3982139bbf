// libFuzzer target: real machine snapshots of the demo cartridge, damaged
// by the fuzzer's patches, are loaded; a refused one must leave the machine
// exactly as it was, an accepted one must run a few frames with sound
// without a sanitizer finding or a hang. Built only with -DTARN_FUZZ=ON and
// clang; run by hand, e.g. ./state_fuzz -max_total_time=600 -timeout=10
//
// Input: one flag byte (bit 0: recompute the checksum after patching, so
// the field checks are reached), then patches of {offset u32 LE, length
// 1..8, bytes}. Offsets wrap around the snapshot's length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "files/archive.h"
#include "files/romset.h"

namespace {

std::vector<std::vector<uint8_t>> seeds;
std::vector<uint8_t> work;
BoardState before;

void take_seed() {
    size_t size = 0;
    uint8_t* s = vx_state_save(&size);
    if (!s) std::abort();
    seeds.emplace_back(s, s + size);
    std::free(s);
}

// A session of the cartridge with snapshots at a few moments, one of them
// in the middle of a frame (at a sound command).
void prepare() {
    char error[1200] = {};
    if (vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error) != 0) std::abort();
    rc_interpreter_only = 1;
    rc_interpreter_init();
    vx_audio_enabled = 1;
    vx_power_on();
    int16_t drain[8192];
    for (int f = 0; f < 240; ++f) {
        vx.inputs.player[0] = static_cast<uint8_t>((f / 20) & 1 ? 0x18 : 0x24);
        vx_run_frame();
        while (vx_audio_read(drain, 4096) == 4096) {
        }
        if (f == 5 || f == 120 || f == 239) take_seed();
    }
    static bool mid_frame = false;
    const VxSoundListener take = [](uint8_t) {
        if (!mid_frame) {
            mid_frame = true;
            take_seed();
        }
    };
    vx_sound_listen(take);
    vx.inputs.player[0] = 0x10;
    for (int f = 0; f < 30 && !mid_frame; ++f) vx_run_frame();
    vx_sound_unlisten(take);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (seeds.empty()) prepare();
    if (size < 2) return 0;
    const std::vector<uint8_t>& seed = seeds[data[1] % seeds.size()];
    work = seed;
    const bool fix_crc = data[0] & 1;
    for (size_t p = 2; p + 5 <= size;) {
        uint32_t offset;
        std::memcpy(&offset, data + p, 4);
        const size_t length = 1 + data[p + 4] % 8;
        p += 5;
        for (size_t i = 0; i < length && p < size; ++i, ++p) work[(offset + i) % work.size()] = data[p];
    }
    if (fix_crc) {
        const size_t end = work.size() - 4;
        const uint32_t crc = crc32_update(0, work.data(), end);
        std::memcpy(work.data() + end, &crc, 4);
    }
    std::memcpy(&before, &vx, sizeof vx);
    const CpuState cpu_before = vx_cpu;
    if (vx_state_load(work.data(), work.size()) != 0) {
        if (std::memcmp(&before, &vx, sizeof vx) != 0 || std::memcmp(&cpu_before, &vx_cpu, sizeof vx_cpu) != 0)
            std::abort();  // a refused snapshot changed the machine
        return 0;
    }
    int16_t drain[8192];
    for (int f = 0; f < 3; ++f) {
        vx_run_frame();
        while (vx_audio_read(drain, 4096) == 4096) {
        }
    }
    return 0;
}
