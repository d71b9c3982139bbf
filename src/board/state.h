// Whole-machine snapshots: one byte buffer with the complete board state.
#pragma once

#include <cstddef>
#include <cstdint>

// The cursor the state functions share. With data == nullptr the pass only
// measures (pos grows, nothing is copied).
struct StateStream {
    uint8_t* data;
    size_t size;
    size_t pos;
    int saving;  // 1: state -> buffer, 0: buffer -> state
};

// Copies length bytes between memory and the stream in the stream's
// direction when they fit; pos always advances by length.
void vx_state_block(StateStream& stream, void* memory, size_t length);

// A new buffer (free() it) holding the whole machine, or nullptr.
uint8_t* vx_state_save(size_t* out_size);
// The size in bytes of every snapshot of this build.
size_t vx_state_size();
// Writes a snapshot into a buffer the caller keeps (no allocation, for
// callers that snapshot every frame). 0, or -1 when capacity is smaller
// than vx_state_size().
int vx_state_save_into(uint8_t* buffer, size_t capacity);
// The machine copied out to and back from memory the caller keeps, for
// copies that never leave the process (run-ahead every frame): the same
// layout without the checksum and the checks, which cost far more than the
// copy. capacity and length must be vx_state_size(); 0, or -1.
int vx_state_copy_out(uint8_t* buffer, size_t capacity);
int vx_state_copy_in(const uint8_t* buffer, size_t length);
// Turns such a copy into a checked snapshot in place (the header and the
// checksum), as vx_state_save_into would have written it. 0, or -1.
int vx_state_seal(uint8_t* buffer, size_t length);
// 0 on success, -1 when the buffer is not a snapshot of this build or is
// damaged or inconsistent (the board is then unchanged, and vx_state_error
// says why).
int vx_state_load(const uint8_t* buffer, size_t length);
// The checks of vx_state_load alone: 0 when the buffer would load.
int vx_state_verify(const uint8_t* buffer, size_t length);
// Why the last load or verify refused its buffer ("" after a success).
const char* vx_state_error();
// The field checks over the parts' blocks (everything between the header
// and the checksum): nullptr when every field is one the board can
// produce, else the reason.
const char* vx_state_check_parts(const uint8_t* blocks, size_t length);

// A 64-bit hash of the work RAM, the palette and the picture held in a
// snapshot of either kind (vx_state_save_into or vx_state_copy_out), for
// two machines to check they still agree. 0 when the length is not that of
// a snapshot of this build.
uint64_t vx_state_hash(const uint8_t* buffer, size_t length);

void vx_machine_state(StateStream& stream);
