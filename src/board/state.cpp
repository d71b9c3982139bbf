// Whole-machine snapshots. A snapshot is the magic, the format version and
// then every part's state blocks back to back, in a fixed order. The ROM
// regions are not part of it: a snapshot fits only the files it came from.
#include "board/state.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/timing.h"

namespace {

// Snapshots are little-endian; the records are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr char MAGIC[8] = {'Q', 'W', 'V', 'X', 'E', 'S', 'T', 0};
constexpr uint32_t VERSION = 5;
constexpr size_t HEADER = 12;

// The highest pending interrupt level, as the runtime keeps it.
int pending_level() {
    for (int level = 3; level >= 1; --level)
        if (vx.irq_pending[level - 1]) return level;
    return 0;
}

void all_parts(StateStream& stream) {
    vx_machine_state(stream);
    vx_rtc_state(stream);
    vx_sound_state(stream);
}

size_t snapshot_size() {
    StateStream sizing{nullptr, 0, HEADER, 1};
    all_parts(sizing);
    return sizing.pos;
}

}  // namespace

void vx_state_block(StateStream& stream, void* memory, size_t length) {
    if (stream.data && stream.pos + length <= stream.size) {
        if (stream.saving)
            std::memcpy(stream.data + stream.pos, memory, length);
        else
            std::memcpy(memory, stream.data + stream.pos, length);
    }
    stream.pos += length;
}

void vx_machine_state(StateStream& stream) {
    vx_state_block(stream, &vx, sizeof vx);
    vx_state_block(stream, &vx_cpu, sizeof vx_cpu);
    vx_state_block(stream, irq_since, sizeof irq_since);
    vx_state_block(stream, &vblank_done, sizeof vblank_done);
    vx_state_block(stream, &reload_done, sizeof reload_done);
    if (!stream.saving && stream.data) rc_irq_level = pending_level();
}

size_t vx_state_size() { return snapshot_size(); }

int vx_state_save_into(uint8_t* buffer, size_t capacity) {
    const size_t size = snapshot_size();
    if (!buffer || capacity < size) return -1;
    std::memcpy(buffer, MAGIC, sizeof MAGIC);
    std::memcpy(buffer + 8, &VERSION, sizeof VERSION);
    StateStream stream{buffer, size, HEADER, 1};
    all_parts(stream);
    return 0;
}

uint8_t* vx_state_save(size_t* out_size) {
    const size_t size = snapshot_size();
    auto* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return nullptr;
    vx_state_save_into(buffer, size);
    if (out_size) *out_size = size;
    return buffer;
}

int vx_state_load(const uint8_t* buffer, size_t length) {
    if (!buffer || length < HEADER || length != snapshot_size()) return -1;
    if (std::memcmp(buffer, MAGIC, sizeof MAGIC) != 0) return -1;
    uint32_t version = 0;
    std::memcpy(&version, buffer + 8, sizeof version);
    if (version != VERSION) return -1;
    // The stream never writes in the loading direction.
    StateStream stream{const_cast<uint8_t*>(buffer), length, HEADER, 0};
    all_parts(stream);
    return 0;
}
