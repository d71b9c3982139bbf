// The packet reader fed anything: it must never read outside the packet,
// and what it accepts must say what it read. A packet it accepts is written
// back with the writers and must read the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net_packet.h"

namespace {

// A small snapshot size, so that machine packets can be reached.
constexpr size_t STATE_SIZE = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const NetReadLimits limits{STATE_SIZE};
    NetPacket p;
    const char* why = nullptr;
    if (net_packet_read(data, size, limits, p, &why) != 0) {
        if (!why || !*why) std::abort();
        return 0;
    }
    uint8_t out[NET_INPUT_MAX_SIZE + NET_HELLO_SIZE + 64];
    size_t n = 0;
    switch (p.type) {
    case NET_HELLO: n = net_write_hello(out, sizeof out, p.hello); break;
    case NET_INPUT:
        if (p.input.count == 0 || p.input.count > NET_MAX_INPUTS) std::abort();
        n = net_write_input(out, sizeof out, p.input);
        break;
    case NET_HASH: n = net_write_hash(out, sizeof out, p.frame, p.hash); break;
    case NET_READY:
    case NET_BYE: n = net_write_frame(out, sizeof out, p.type, p.frame); break;
    case NET_PAUSE: n = net_write_pause(out, sizeof out, p.paused); break;
    case NET_START:
    case NET_STATE:
        if (!p.state || p.state_size != STATE_SIZE || p.state < data || p.state + p.state_size > data + size)
            std::abort();
        return 0;
    default: std::abort();
    }
    if (n != size || std::memcmp(out, data, size) != 0) std::abort();
    return 0;
}
