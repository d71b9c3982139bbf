/*
 * Encodes and decodes session packets: a one-byte type followed by little-endian fields. Reader
 * and Writer are cursors that fail at the first access past the end and remember that in `ok`, so
 * a sequence of reads or writes needs only one check at the end. `net_packet_read` first checks
 * each type's exact size, then the ranges of the fields, and finally that every byte was consumed.
 * START and STATE snapshots are not copied: `state` points into the caller's buffer. The writers
 * return 0 when the room runs out.
 */
#include "net/net_packet.h"

#include <cstring>

namespace {

// A cursor over a packet; every read checks the bytes are there.
struct Reader {
    const uint8_t* p;
    size_t left;
    // Once false it stays false: every later take fails, and reads return 0.
    bool ok = true;

    // Returns the start of the next n bytes and moves past them, or null when fewer than n are
    // left.
    const uint8_t* take(size_t n) {
        if (!ok || left < n) {
            ok = false;
            return nullptr;
        }
        const uint8_t* at = p;
        p += n;
        left -= n;
        return at;
    }
    uint8_t u8() {
        const uint8_t* b = take(1);
        return b ? b[0] : 0;
    }
    uint16_t u16() {
        const uint8_t* b = take(2);
        return b ? static_cast<uint16_t>(b[0] | b[1] << 8) : 0;
    }
    uint32_t u32() {
        const uint8_t* b = take(4);
        // b[3] is widened to uint32_t before the shift by 24, so the top byte never lands in an
        // int's sign bit.
        return b ? static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24 : 0;
    }
    uint64_t u64() {
        // The low word comes first in the byte order; two separate statements fix the order of the
        // two reads.
        const uint64_t low = u32();
        return low | static_cast<uint64_t>(u32()) << 32;
    }
    void bytes(void* to, size_t n) {
        if (const uint8_t* b = take(n)) std::memcpy(to, b, n);
    }
};

struct Writer {
    uint8_t* p;
    size_t room;
    size_t at = 0;
    bool ok = true;

    void put(const void* b, size_t n) {
        // The test is written as room - at < n, with `at` never above `room`, so a huge n cannot
        // wrap the sum.
        if (!ok || room - at < n) {
            ok = false;
            return;
        }
        std::memcpy(p + at, b, n);
        at += n;
    }
    void u8(uint8_t v) { put(&v, 1); }
    void u16(uint16_t v) {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        put(b, 2);
    }
    void u32(uint32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        put(b, 4);
    }
    void u64(uint64_t v) {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
    // A failed writer reports 0 even if some bytes already reached the buffer.
    size_t done() const { return ok ? at : 0; }
};

int refuse(const char** why, const char* text) {
    if (why) *why = text;
    return -1;
}

}  // namespace

int net_packet_read(const uint8_t* data, size_t size, const NetReadLimits& limits, NetPacket& out, const char** why) {
    if (!data || size == 0) return refuse(why, "an empty packet");
    Reader r{data, size};
    out.type = static_cast<NetType>(r.u8());
    // `state` is cleared for every type, so a reused `out` never keeps a pointer from an earlier
    // packet.
    out.state = nullptr;
    out.state_size = 0;
    switch (out.type) {
    case NET_HELLO: {
        // The exact size is 1+4+2+16+32+32+4+5+14 = 110 bytes.
        if (size != NET_HELLO_SIZE) return refuse(why, "a greeting of the wrong size");
        if (r.u32() != NET_MAGIC) return refuse(why, "not a greeting of this program");
        NetHello& h = out.hello;
        h.protocol = r.u16();
        r.bytes(h.version, sizeof h.version);
        r.bytes(h.program, sizeof h.program);
        r.bytes(h.bios, sizeof h.bios);
        h.state_size = r.u32();
        h.dip = r.u8();
        h.blood = r.u8();
        h.turbo = r.u8();
        h.cheats = r.u8();
        h.date_given = r.u8();
        for (int16_t& d : h.date) d = static_cast<int16_t>(r.u16());
        // The version is text: a NUL ends it, and the last byte is one.
        if (h.version[NET_VERSION_TEXT - 1] != 0) return refuse(why, "a version text without its end");
        if (h.blood > 1 || h.cheats > 1 || h.date_given > 1 || h.turbo > 2)
            return refuse(why, "a greeting with a setting out of range");
        break;
    }
    case NET_START:
        // The size must be exact: with a 1000-byte snapshot, START must be 38 + 1000 = 1038 bytes,
        // so a snapshot of another size is refused.
        if (size != NET_START_HEADER + limits.state_size) return refuse(why, "a starting machine of the wrong size");
        out.frame = r.u32();
        r.bytes(out.program, sizeof out.program);
        out.delay = r.u8();
        if (out.delay > 4) return refuse(why, "a starting machine with an input delay out of range");
        out.state_size = limits.state_size;
        out.state = r.take(limits.state_size);
        break;
    case NET_STATE:
        if (size != NET_STATE_HEADER + limits.state_size) return refuse(why, "a machine of the wrong size");
        out.frame = r.u32();
        out.state_size = limits.state_size;
        out.state = r.take(limits.state_size);
        break;
    case NET_READY:
    case NET_BYE:
        // A type byte plus a 4-byte frame.
        if (size != 5) return refuse(why, "a session message of the wrong size");
        out.frame = r.u32();
        break;
    case NET_HASH:
        // 1 type + 4 frame + 8 hash bytes.
        if (size != 13) return refuse(why, "a hash message of the wrong size");
        out.frame = r.u32();
        out.hash = r.u64();
        break;
    case NET_PAUSE:
        if (size != 2) return refuse(why, "a pause message of the wrong size");
        out.paused = r.u8();
        if (out.paused > 1) return refuse(why, "a pause message out of range");
        break;
    case NET_INPUT: {
        if (size < NET_INPUT_HEADER) return refuse(why, "an input packet cut short");
        NetInputPacket& in = out.input;
        in.frame = r.u32();
        in.ack = r.u32();
        in.first = r.u32();
        in.count = r.u8();
        in.stamp = r.u16();
        in.echo = r.u16();
        in.held = r.u16();
        if (in.count == 0 || in.count > NET_MAX_INPUTS) return refuse(why, "an input packet with a count out of range");
        // For example, count 3 needs 20 + 2×3 = 26 bytes; the size_t widening keeps the product
        // from narrowing.
        if (size != NET_INPUT_HEADER + 2 * size_t{in.count}) return refuse(why, "an input packet of the wrong size");
        // Subtracting count (1..64) from the limit keeps first + count from overflowing, and keeps
        // the last input's frame, first + count − 1, below the limit.
        if (in.frame > NET_MAX_FRAME || in.ack > NET_MAX_FRAME || in.first > NET_MAX_FRAME - in.count)
            return refuse(why, "an input packet with frames out of range");
        for (uint32_t i = 0; i < in.count; ++i) in.inputs[i] = r.u16();
        break;
    }
    default: return refuse(why, "a packet of an unknown type");
    }
    // Catches any short read that the per-type checks did not, and any bytes left over.
    if (!r.ok || r.left != 0) return refuse(why, "a packet of the wrong size");
    // INPUT has its own frame checks, and HELLO and PAUSE carry no frame, so only these five types
    // are checked here.
    if ((out.type == NET_START || out.type == NET_STATE || out.type == NET_HASH || out.type == NET_BYE ||
         out.type == NET_READY) &&
        out.frame > NET_MAX_FRAME)
        return refuse(why, "a message with a frame out of range");
    return 0;
}

size_t net_write_hello(uint8_t* out, size_t room, const NetHello& h) {
    Writer w{out, room};
    w.u8(NET_HELLO);
    w.u32(NET_MAGIC);
    w.u16(h.protocol);
    char version[NET_VERSION_TEXT] = {};
    // Copying one byte less than the field into a zeroed buffer means the sent text always ends in
    // NUL, which the reader requires.
    std::memcpy(version, h.version, NET_VERSION_TEXT - 1);
    w.put(version, sizeof version);
    w.put(h.program, sizeof h.program);
    w.put(h.bios, sizeof h.bios);
    w.u32(h.state_size);
    w.u8(h.dip);
    w.u8(h.blood);
    w.u8(h.turbo);
    w.u8(h.cheats);
    w.u8(h.date_given);
    for (int16_t d : h.date) w.u16(static_cast<uint16_t>(d));
    return w.done();
}

size_t net_write_input(uint8_t* out, size_t room, const NetInputPacket& in) {
    // A count that the reader would refuse is never written; this also makes the uint8_t cast
    // below lossless.
    if (in.count == 0 || in.count > NET_MAX_INPUTS) return 0;
    Writer w{out, room};
    w.u8(NET_INPUT);
    w.u32(in.frame);
    w.u32(in.ack);
    w.u32(in.first);
    w.u8(static_cast<uint8_t>(in.count));
    w.u16(in.stamp);
    w.u16(in.echo);
    w.u16(in.held);
    for (uint32_t i = 0; i < in.count; ++i) w.u16(in.inputs[i]);
    return w.done();
}

size_t net_write_frame(uint8_t* out, size_t room, NetType type, uint32_t frame) {
    Writer w{out, room};
    w.u8(type);
    w.u32(frame);
    return w.done();
}

size_t net_write_hash(uint8_t* out, size_t room, uint32_t frame, uint64_t hash) {
    Writer w{out, room};
    w.u8(NET_HASH);
    w.u32(frame);
    w.u64(hash);
    return w.done();
}

size_t net_write_pause(uint8_t* out, size_t room, uint8_t paused) {
    Writer w{out, room};
    w.u8(NET_PAUSE);
    // Any nonzero value becomes 1, which together with 0 is all the reader accepts.
    w.u8(paused ? 1 : 0);
    return w.done();
}

// When it fits, this writes NET_START_HEADER = 38 bytes; the caller appends the snapshot so the
// total matches the reader's exact-size check.
size_t net_write_start_header(uint8_t* out, size_t room, uint32_t frame, const uint8_t program[32], uint8_t delay) {
    Writer w{out, room};
    w.u8(NET_START);
    w.u32(frame);
    w.put(program, 32);
    w.u8(delay);
    return w.done();
}

size_t net_write_state_header(uint8_t* out, size_t room, uint32_t frame) {
    Writer w{out, room};
    w.u8(NET_STATE);
    w.u32(frame);
    return w.done();
}
