// Whole-machine snapshots. A snapshot is the magic, the format version,
// every part's state blocks back to back in a fixed order, and a CRC-32 of
// all that before it. The ROM regions are not part of it: a snapshot fits
// only the files it came from.
//
// Loading is all or nothing: the length, the header, the checksum and then
// every field that later code trusts are checked before the first byte is
// copied into the machine.
#include "board/state.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/irq.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/timing.h"
#include "files/archive.h"

namespace {

// Snapshots are little-endian; the records are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr char MAGIC[8] = {'Q', 'W', 'V', 'X', 'E', 'S', 'T', 0};
constexpr uint32_t VERSION = 6;
constexpr size_t HEADER = 12;
constexpr size_t TRAILER = 4;  // CRC-32 of everything before it

const char* last_error = "";

void all_parts(StateStream& stream) {
    vx_machine_state(stream);
    vx_rtc_state(stream);
    vx_sound_state(stream);
}

// The end of the parts' blocks (the trailer follows).
size_t parts_end() {
    StateStream sizing{nullptr, 0, HEADER, 1};
    all_parts(sizing);
    return sizing.pos;
}

uint32_t read_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

const char* refuse(const char* why) {
    last_error = why;
    return why;
}

const char* check(const uint8_t* buffer, size_t length) {
    const size_t end = parts_end();
    if (!buffer || length < HEADER + TRAILER || std::memcmp(buffer, MAGIC, sizeof MAGIC) != 0)
        return refuse("not a machine snapshot");
    if (read_u32(buffer + 8) != VERSION) return refuse("snapshot of another format version");
    if (length != end + TRAILER) return refuse("snapshot of another length (another build or a cut file)");
    if (crc32_update(0, buffer, end) != read_u32(buffer + end))
        return refuse("snapshot damaged (its checksum does not match)");
    if (const char* why = vx_state_check_parts(buffer + HEADER, end - HEADER)) return refuse(why);
    return nullptr;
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
    if (!stream.saving && stream.data) vx_irq_update();
}

size_t vx_state_size() { return parts_end() + TRAILER; }

int vx_state_save_into(uint8_t* buffer, size_t capacity) {
    const size_t end = parts_end();
    if (!buffer || capacity < end + TRAILER) return -1;
    std::memcpy(buffer, MAGIC, sizeof MAGIC);
    std::memcpy(buffer + 8, &VERSION, sizeof VERSION);
    StateStream stream{buffer, end, HEADER, 1};
    all_parts(stream);
    const uint32_t crc = crc32_update(0, buffer, end);
    std::memcpy(buffer + end, &crc, sizeof crc);
    return 0;
}

int vx_state_copy_out(uint8_t* buffer, size_t capacity) {
    const size_t end = parts_end();
    if (!buffer || capacity != end + TRAILER) return -1;
    StateStream stream{buffer, end, HEADER, 1};
    all_parts(stream);
    return 0;
}

int vx_state_copy_in(const uint8_t* buffer, size_t length) {
    const size_t end = parts_end();
    if (!buffer || length != end + TRAILER) return -1;
    StateStream stream{const_cast<uint8_t*>(buffer), end, HEADER, 0};
    all_parts(stream);
    return 0;
}

int vx_state_seal(uint8_t* buffer, size_t length) {
    const size_t end = parts_end();
    if (!buffer || length != end + TRAILER) return -1;
    std::memcpy(buffer, MAGIC, sizeof MAGIC);
    std::memcpy(buffer + 8, &VERSION, sizeof VERSION);
    const uint32_t crc = crc32_update(0, buffer, end);
    std::memcpy(buffer + end, &crc, sizeof crc);
    return 0;
}

uint8_t* vx_state_save(size_t* out_size) {
    const size_t size = vx_state_size();
    auto* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return nullptr;
    vx_state_save_into(buffer, size);
    if (out_size) *out_size = size;
    return buffer;
}

int vx_state_load(const uint8_t* buffer, size_t length) {
    if (check(buffer, length)) return -1;
    // The stream never writes in the loading direction.
    StateStream stream{const_cast<uint8_t*>(buffer), length - TRAILER, HEADER, 0};
    all_parts(stream);
    last_error = "";
    return 0;
}

uint64_t vx_state_hash(const uint8_t* buffer, size_t length) {
    if (!buffer || length != vx_state_size()) return 0;
    // The board's record is the first block after the header.
    struct Region {
        size_t offset, size;
    };
    static constexpr Region REGIONS[] = {
        {offsetof(BoardState, ram), sizeof vx.ram},
        {offsetof(BoardState, palette), sizeof vx.palette},
        {offsetof(BoardState, frame), sizeof vx.frame},
    };
    uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a, 64 bits, eight bytes a step
    for (const Region& r : REGIONS) {
        const uint8_t* p = buffer + HEADER + r.offset;
        for (size_t i = 0; i + 8 <= r.size; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            h = (h ^ word) * 0x100000001B3ull;
        }
    }
    return h;
}

int vx_state_verify(const uint8_t* buffer, size_t length) { return check(buffer, length) ? -1 : 0; }

const char* vx_state_error() { return last_error; }
