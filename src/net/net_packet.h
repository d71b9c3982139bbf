// The messages two players' programs exchange, and the one reader that
// checks every packet from the other side before any of it is used: its
// size, its type and the frames it names. The other side is not trusted;
// a packet that does not read is a reason to end the session.
//
// Every number is little-endian. The first byte is the type.
#pragma once

#include <cstddef>
#include <cstdint>

enum NetType : uint8_t {
    NET_HELLO = 1,  // who I am: program, version, settings (reliable)
    NET_START = 2,  // host -> joiner: the starting machine (reliable)
    NET_READY = 3,  // joiner -> host: the machine is loaded (reliable)
    NET_INPUT = 4,  // inputs not yet acknowledged, and the clocks (unreliable)
    NET_HASH = 5,   // a confirmed frame's hash (reliable)
    NET_BYE = 6,    // leaving after `frame` confirmed frames (reliable)
    NET_PAUSE = 7,  // the game paused or went on (reliable)
    NET_STATE = 8,  // after a mismatch: the machine at the frame (reliable)
};

constexpr uint32_t NET_MAGIC = 0x54454E54;  // "TNET"
constexpr uint16_t NET_PROTOCOL = 1;
constexpr size_t NET_VERSION_TEXT = 16;
// The most inputs one packet carries; a side that is further behind in
// acknowledging waits for the next packets.
constexpr uint32_t NET_MAX_INPUTS = 64;
// Frames in a packet lie below this (a session of over two years).
constexpr uint32_t NET_MAX_FRAME = 0x7FFFFFFF;

struct NetHello {
    uint16_t protocol;
    char version[NET_VERSION_TEXT];  // NUL-padded
    uint8_t program[32];             // SHA-256 of the whole game program
    uint8_t bios[32];
    uint32_t state_size;  // bytes of a machine snapshot of this build
    uint8_t dip;
    uint8_t blood;
    uint8_t turbo;
    uint8_t cheats;
    uint8_t date_given;
    int16_t date[7];  // year, month, day, hour, minute, second, weekday
};

struct NetInputPacket {
    uint32_t frame;  // the sender's next frame to run
    uint32_t ack;    // the sender holds every input of ours below this frame
    uint32_t first;  // the frame of inputs[0]
    uint32_t count;  // 1..NET_MAX_INPUTS
    uint16_t stamp;  // the sender's clock (ms, low 16 bits)
    uint16_t echo;   // the last stamp the sender received from us
    uint16_t held;   // ms between receiving `echo` and sending this
    uint16_t inputs[NET_MAX_INPUTS];
};

struct NetPacket {
    NetType type;
    NetHello hello;
    NetInputPacket input;
    uint32_t frame;   // START, HASH, BYE, STATE
    uint64_t hash;    // HASH
    uint8_t paused;   // PAUSE
    uint8_t program[32];        // START: the program the machine runs
    uint8_t delay;              // START: the input delay the host suggests
    const uint8_t* state;       // START, STATE: points into the packet
    size_t state_size;
};

// What the reader needs to judge a packet: the snapshot size of this build
// (START and STATE carry exactly one).
struct NetReadLimits {
    size_t state_size;
};

// 0 and `out` filled when the packet reads; -1 otherwise (`why` says what
// was wrong). Never reads outside [data, data + size), never allocates.
int net_packet_read(const uint8_t* data, size_t size, const NetReadLimits& limits, NetPacket& out, const char** why);

// Writers: the bytes into `out` (capacity `room`); the size, or 0 when it
// does not fit.
size_t net_write_hello(uint8_t* out, size_t room, const NetHello& hello);
size_t net_write_input(uint8_t* out, size_t room, const NetInputPacket& input);
size_t net_write_frame(uint8_t* out, size_t room, NetType type, uint32_t frame);  // READY, BYE
size_t net_write_hash(uint8_t* out, size_t room, uint32_t frame, uint64_t hash);
size_t net_write_pause(uint8_t* out, size_t room, uint8_t paused);
// START and STATE: the header only; the snapshot follows it.
constexpr size_t NET_START_HEADER = 1 + 4 + 32 + 1;
constexpr size_t NET_STATE_HEADER = 1 + 4;
size_t net_write_start_header(uint8_t* out, size_t room, uint32_t frame, const uint8_t program[32], uint8_t delay);
size_t net_write_state_header(uint8_t* out, size_t room, uint32_t frame);

constexpr size_t NET_HELLO_SIZE = 1 + 4 + 2 + NET_VERSION_TEXT + 32 + 32 + 4 + 5 + 14;
constexpr size_t NET_INPUT_HEADER = 1 + 4 + 4 + 4 + 1 + 2 + 2 + 2;
constexpr size_t NET_INPUT_MAX_SIZE = NET_INPUT_HEADER + 2 * NET_MAX_INPUTS;
