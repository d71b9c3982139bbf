#include "board/state.h"

#include <cstring>

void vx_state_block(StateStream& stream, void* memory, size_t length) {
    if (stream.data && stream.pos + length <= stream.size) {
        if (stream.saving)
            std::memcpy(stream.data + stream.pos, memory, length);
        else
            std::memcpy(memory, stream.data + stream.pos, length);
    }
    stream.pos += length;
}
