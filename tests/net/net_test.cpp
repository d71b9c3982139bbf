// The pieces of network play that need no network: the packet reader and
// writers, the test network simulator, the greetings' comparison and the
// address texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/net_packet.h"
#include "net/net_session.h"
#include "net/net_sim.h"
#include "net/net_transport.h"
#include "text/tr.h"

namespace {

// Snapshot size used both as the hello's state_size and as the reader's limit, so a start packet
// must carry exactly this many state bytes after its header and a state packet one byte longer is
// refused.
constexpr size_t STATE = 40;

// Fields left unset stay zero from value-initialisation, which is why the comparison texts show a
// BIOS of 00000000, turbo Original and cheats and blood off; program bytes 0 to 31 print as
// 00010203.
NetHello sample_hello() {
    NetHello h{};
    h.protocol = NET_PROTOCOL;
    std::strcpy(h.version, "2.0.0");
    for (int i = 0; i < 32; ++i) h.program[i] = static_cast<uint8_t>(i);
    h.state_size = STATE;
    h.dip = 0xFF;
    return h;
}

// The reason starts as an empty string, not null, so a caller can tell whether net_packet_read
// filled one in; refused packets are expected to leave a non-empty reason.
int read(const std::vector<uint8_t>& bytes, NetPacket& p, std::string* why_out = nullptr) {
    const char* why = "";
    const int r = net_packet_read(bytes.data(), bytes.size(), NetReadLimits{STATE}, p, &why);
    if (why_out) *why_out = why;
    return r;
}

// Each input word is its index times 3, so the last of 64 reads back as 189. The copy loop also
// stops at NET_MAX_INPUTS, so a count past the limit cannot overrun the array. If the writer
// refuses, it returns 0 and the vector comes back empty.
std::vector<uint8_t> input_packet(uint32_t first, uint32_t count) {
    NetInputPacket in{};
    in.frame = 100;
    in.ack = 90;
    in.first = first;
    in.count = count;
    in.stamp = 7;
    in.echo = 5;
    in.held = 1;
    for (uint32_t i = 0; i < count && i < NET_MAX_INPUTS; ++i) in.inputs[i] = static_cast<uint16_t>(i * 3);
    std::vector<uint8_t> bytes(NET_INPUT_MAX_SIZE);
    bytes.resize(net_write_input(bytes.data(), bytes.size(), in));
    return bytes;
}

TEST(NetPacket, WrittenPacketsReadBack) {
    NetPacket p;
    std::vector<uint8_t> b(NET_HELLO_SIZE);
    ASSERT_EQ(net_write_hello(b.data(), b.size(), sample_hello()), NET_HELLO_SIZE);
    ASSERT_EQ(read(b, p), 0);
    EXPECT_EQ(p.type, NET_HELLO);
    EXPECT_STREQ(p.hello.version, "2.0.0");
    EXPECT_EQ(p.hello.dip, 0xFF);
    EXPECT_EQ(p.hello.program[31], 31);

    // 64 inputs is exactly the count limit; the damaged cases use 65 to go one past it.
    b = input_packet(95, 64);
    ASSERT_EQ(read(b, p), 0);
    EXPECT_EQ(p.type, NET_INPUT);
    EXPECT_EQ(p.input.first, 95u);
    EXPECT_EQ(p.input.count, 64u);
    EXPECT_EQ(p.input.inputs[63], 63 * 3);
    EXPECT_EQ(p.input.held, 1);

    b.assign(16, 0);
    // The 16-byte buffer is cut down to the size the writer reports, so the reader sees no
    // trailing bytes.
    b.resize(net_write_hash(b.data(), b.size(), 29, 0x0123456789ABCDEFull));
    ASSERT_EQ(read(b, p), 0);
    EXPECT_EQ(p.frame, 29u);
    EXPECT_EQ(p.hash, 0x0123456789ABCDEFull);

    // Filled with 0xAB so the state bytes after the header are not zero; the writer fills only the
    // header.
    b.assign(NET_START_HEADER + STATE, 0xAB);
    // Only the first program byte is 9; the rest are zero.
    uint8_t program[32] = {9};
    ASSERT_EQ(net_write_start_header(b.data(), b.size(), 12, program, 2), NET_START_HEADER);
    ASSERT_EQ(read(b, p), 0);
    EXPECT_EQ(p.type, NET_START);
    EXPECT_EQ(p.delay, 2);
    EXPECT_EQ(p.program[0], 9);
    // The reader points into the caller's buffer for the state, so the buffer must outlive the
    // packet.
    EXPECT_EQ(p.state, b.data() + NET_START_HEADER);
    EXPECT_EQ(p.state_size, STATE);
}

TEST(NetPacket, EveryDamagedPacketIsRefused) {
    std::vector<uint8_t> hello(NET_HELLO_SIZE);
    net_write_hello(hello.data(), hello.size(), sample_hello());
    std::vector<uint8_t> start(NET_START_HEADER + STATE);
    uint8_t program[32] = {};
    net_write_start_header(start.data(), start.size(), 0, program, 1);

    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // Each case damages exactly one thing in an otherwise valid packet, so the refusal can only
    // come from that one check.
    std::vector<Case> cases = {
        {"empty", {}},
        {"unknown type", {99, 0, 0, 0, 0}},
        {"hello cut", std::vector<uint8_t>(hello.begin(), hello.end() - 1)},
        {"hello too long", [&] {
             auto b = hello;
             b.push_back(0);
             return b;
         }()},
        {"hello of another program", [&] {
             auto b = hello;
             b[1] ^= 1;  // the magic
             return b;
         }()},
        {"version without its end", [&] {
             auto b = hello;
             // Fills every version byte from offset 7 with 'x', leaving the text without a
             // terminating zero.
             std::memset(b.data() + 7, 'x', NET_VERSION_TEXT);
             return b;
         }()},
        {"blood out of range", [&] {
             auto b = hello;
             // 2 is neither off nor on for the byte this offset reaches, the one the test treats
             // as the blood flag.
             b[7 + NET_VERSION_TEXT + 64 + 4 + 1] = 2;
             return b;
         }()},
        {"input count zero", [] {
             auto b = input_packet(1, 1);
             // The count byte is set to zero and the packet is cut back to its header, so only the
             // count itself is wrong.
             b[13] = 0;
             b.resize(NET_INPUT_HEADER);
             return b;
         }()},
        {"input count over the limit", [] {
             auto b = input_packet(1, 64);
             b[13] = 65;
             // Two more bytes make the size fit 65 two-byte words, so the refusal must come from
             // the limit and not from a size mismatch.
             b.resize(b.size() + 2);
             return b;
         }()},
        {"input count and size disagree", [] {
             auto b = input_packet(1, 4);
             // Dropping one byte leaves four inputs minus half a word.
             b.pop_back();
             return b;
         }()},
        {"input frames past the range", input_packet(NET_MAX_FRAME, 2)},
        {"input header cut", std::vector<uint8_t>{NET_INPUT, 1, 2, 3}},
        {"start of the wrong size", std::vector<uint8_t>(start.begin(), start.end() - 1)},
        {"start with a delay out of range", [&] {
             auto b = start;
             // The delay is the header's last byte; 1 and 2 pass elsewhere in these tests, and 5
             // must not.
             b[NET_START_HEADER - 1] = 5;
             return b;
         }()},
        {"state of the wrong size", [] {
             std::vector<uint8_t> b(NET_STATE_HEADER + STATE + 1, 0);
             b[0] = NET_STATE;
             return b;
         }()},
        {"hash cut", std::vector<uint8_t>{NET_HASH, 1, 0, 0, 0, 1, 2}},
        {"bye frame past the range", std::vector<uint8_t>{NET_BYE, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"pause out of range", std::vector<uint8_t>{NET_PAUSE, 2}},
    };
    for (const Case& c : cases) {
        NetPacket p;
        std::string why;
        EXPECT_EQ(read(c.bytes, p, &why), -1) << c.label;
        EXPECT_FALSE(why.empty()) << c.label;
    }
}

// Each writer returns 0 when the buffer is too small or the input count is zero or over
// NET_MAX_INPUTS.
TEST(NetPacket, WritersRefuseWhatDoesNotFit) {
    uint8_t small[8];
    EXPECT_EQ(net_write_hello(small, sizeof small, sample_hello()), 0u);
    NetInputPacket in{};
    in.count = 0;
    uint8_t big[NET_INPUT_MAX_SIZE];
    EXPECT_EQ(net_write_input(big, sizeof big, in), 0u);
    in.count = NET_MAX_INPUTS + 1;
    EXPECT_EQ(net_write_input(big, sizeof big, in), 0u);
}

TEST(NetSim, SettingsRead) {
    struct Case {
        const char* text;
        int ok;
    };
    // Exactly five fields are accepted, with no trailing text. A loss of 101 percent is refused,
    // and so is a delay of 10001.
    const Case cases[] = {
        {"50,10,5,0,7", 1}, {"0,0,0,0,0", 1}, {"50,10,5,0", 0},  {"50,10,5,0,7,1", 0}, {"50,10,101,0,7", 0},
        {"a,1,1,1,1", 0},   {"", 0},          {"50,10,5,0,7x", 0}, {"10001,0,0,0,1", 0},
    };
    for (const Case& c : cases) {
        NetSimSettings s;
        EXPECT_EQ(net_sim_parse(c.text, s) == 0, c.ok == 1) << c.text;
    }
    NetSimSettings s;
    ASSERT_EQ(net_sim_parse("50,10,5,0,7", s), 0);
    EXPECT_EQ(s.delay_ms, 50u);
    EXPECT_EQ(s.jitter_ms, 10u);
    EXPECT_EQ(s.loss_percent, 5u);
    EXPECT_EQ(s.seed, 7u);
}

// What a simulator lets through of 1000 unreliable packets, one a
// millisecond, each carrying the time it was sent: (time out, time sent).
std::vector<std::pair<uint64_t, uint64_t>> pass_through(const char* settings) {
    NetSimSettings s;
    net_sim_parse(settings, s);
    NetSim sim;
    net_sim_start(sim, s);
    std::vector<std::pair<uint64_t, uint64_t>> out;
    // Runs 1000 ms past the last send so that even a packet held the longest, 60 ms, is released.
    for (uint64_t t = 0; t < 2000; ++t) {
        if (t < 1000) {
            // The send time is split into two little-endian bytes so the release callback can
            // decode it.
            const uint8_t bytes[2] = {static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8)};
            net_sim_hold(sim, bytes, 2, 0, t);
        }
        net_sim_release(sim, t, [&](const uint8_t* data, size_t size, int) {
            EXPECT_EQ(size, 2u);
            out.emplace_back(t, data[0] | data[1] << 8);
        });
    }
    return out;
}

TEST(NetSim, LossDelayAndJitterFollowTheSeed) {
    const auto a = pass_through("50,10,5,0,7");
    EXPECT_EQ(a, pass_through("50,10,5,0,7"));  // the same seed, the same run
    EXPECT_NE(a, pass_through("50,10,5,0,8"));
    EXPECT_GT(a.size(), 900u);
    EXPECT_LT(a.size(), 990u);  // about 5 % lost
    for (const auto& [out, sent] : a) {
        // A delay of 50 with jitter 10 puts every packet between 40 and 60 ms after it was sent.
        EXPECT_GE(out - sent, 40u);
        EXPECT_LE(out - sent, 60u);
    }
    EXPECT_TRUE(pass_through("0,0,100,0,1").empty());
    EXPECT_EQ(pass_through("0,0,0,100,1").size(), 2000u);
}

TEST(NetSim, ReliablePacketsAreNeverLostAndKeepTheirOrder) {
    NetSimSettings s;
    // Loss and the fourth field are both at 100, yet reliable packets must still arrive exactly
    // once and in order.
    net_sim_parse("30,20,100,100,3", s);
    NetSim sim;
    net_sim_start(sim, s);
    for (uint8_t i = 0; i < 50; ++i) net_sim_hold(sim, &i, 1, 1, i);
    std::vector<uint8_t> got;
    for (uint64_t t = 0; t < 200; ++t)
        net_sim_release(sim, t, [&](const uint8_t* data, size_t, int reliable) {
            EXPECT_EQ(reliable, 1);
            // Each packet was held at time i, so it must come out no sooner than 30 ms later.
            EXPECT_GE(t, static_cast<uint64_t>(data[0]) + 30);
            got.push_back(data[0]);
        });
    ASSERT_EQ(got.size(), 50u);
    for (uint8_t i = 0; i < 50; ++i) EXPECT_EQ(got[i], i);
}

TEST(NetHello, WhatDiffersIsSaid) {
    const NetHello here = sample_hello();
    // An empty text means the two hellos agree; otherwise the text names this side's value first
    // and the other's second.
    EXPECT_EQ(net_hello_compare(here, here), "");
    struct Case {
        const char* label;
        void (*change)(NetHello&);
        const char* said;
    };
    const Case cases[] = {
        {"version", [](NetHello& h) { std::strcpy(h.version, "2.0.1"); },
         "The other player runs another version of the program (2.0.0 here, 2.0.1 there)"},
        {"snapshot size", [](NetHello& h) { h.state_size += 4; },
         "The other player runs another version of the program (2.0.0 here, 2.0.0 there)"},
        {"program", [](NetHello& h) { h.program[0] = 0xEE; },
         "The other player has other game files (program 00010203 here, ee010203 there)"},
        {"bios", [](NetHello& h) { h.bios[1] = 1; }, "The other player has another BIOS (00000000 here, 00010000 there)"},
        {"turbo", [](NetHello& h) { h.turbo = 1; }, "Network play needs Slowdown on Original on both sides (Original here, Off (x2) there)"},
        {"cheats", [](NetHello& h) { h.cheats = 1; }, "Network play needs cheats off on both sides (off here, on there)"},
        {"dips", [](NetHello& h) { h.dip = 0xFE; }, "The DIP switches differ (FF here, FE there)"},
        {"blood", [](NetHello& h) { h.blood = 1; }, "The blood setting differs (off here, on there)"},
    };
    for (const Case& c : cases) {
        NetHello there = here;
        c.change(there);
        EXPECT_EQ(net_hello_compare(here, there), c.said) << c.label;
    }
    // A date asked for on one side only: the host's calendar goes with its
    // machine. Asked for on both, they must agree.
    NetHello a = here, b = here;
    a.date_given = 1;
    const int16_t date[7] = {2024, 5, 6, 7, 8, 9, 1};
    std::memcpy(a.date, date, sizeof date);
    // Only one side asks for a date, so no difference is reported.
    EXPECT_EQ(net_hello_compare(a, b), "");
    b = a;
    // One second apart is enough to be refused.
    b.date[5] = 10;
    EXPECT_EQ(net_hello_compare(a, b),
              "The calendars differ (2024-05-06 07:08:09 here, 2024-05-06 07:08:10 there)");
    // In the player's language.
    lang_set(1);
    NetHello there = here;
    there.blood = 1;
    EXPECT_EQ(net_hello_compare(here, there), "El ajuste de sangre difiere (no aquí, sí allí)");
    lang_set(0);
}

// What a host shows the other player to type: IPv4 addresses, never the
// loopback, no more than asked for.
TEST(NetAddress, ThisComputersAddresses) {
    // Asks for at most two addresses.
    const std::string list = net_local_addresses(2);
    if (!net_transport_available()) {
        EXPECT_EQ(list, "");
        return;
    }
    int count = 0;
    // Splits the list on ", "; each step skips the two separator characters.
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(", ", at);
        if (end == std::string::npos) end = list.size();
        const std::string one = list.substr(at, end - at);
        in_addr ip{};
        EXPECT_EQ(inet_pton(AF_INET, one.c_str(), &ip), 1) << one;
        // rfind at position 0 is a prefix test: it returns 0 only when the address starts with
        // "127.".
        EXPECT_NE(one.rfind("127.", 0), 0u) << one;
        ++count;
        at = end + 2;
    }
    EXPECT_LE(count, 2) << list;
}

// A player who gives up while the session waits to begin is let go at
// once, whichever way it was waiting.
TEST(NetSession, WaitingToBeginCanBeGivenUp) {
    // Static so the capture-less lambda can reach it.
    static int asked = 0;
    NetSetup setup;
    setup.address = "127.0.0.1";
    setup.port = 9;  // nobody answers there
    // Returns true on the first two calls and false on the third, so the open must stop right
    // there and leave the count at 3.
    setup.keep_waiting = [] { return ++asked < 3; };
    std::string why;
    EXPECT_EQ(net_session_open(setup, why), -1);
    EXPECT_EQ(why, "Online game cancelled");
    EXPECT_EQ(asked, 3);
}

TEST(NetAddress, TextsRead) {
    struct Case {
        const char* text;
        int target;  // net_parse_target instead of net_parse_address
        int ok;
        int hosting;
        const char* address;
        uint16_t port;
    };
    // Ports 0 and 65536 are refused, a missing host or port is refused, and "join:" needs both an
    // address and a port. Any other leading word, such as "serve", is refused.
    const Case cases[] = {
        {"example.org", 0, 1, 0, "example.org", NET_DEFAULT_PORT},
        {"10.0.0.2:9000", 0, 1, 0, "10.0.0.2", 9000},
        {"10.0.0.2:0", 0, 0, 0, "", 0},
        {"10.0.0.2:65536", 0, 0, 0, "", 0},
        {":9000", 0, 0, 0, "", 0},
        {"10.0.0.2:90x", 0, 0, 0, "", 0},
        {"", 0, 0, 0, "", 0},
        {"host:7000", 1, 1, 1, "", 7000},
        {"host:", 1, 0, 0, "", 0},
        {"join:127.0.0.1:7001", 1, 1, 0, "127.0.0.1", 7001},
        {"join:127.0.0.1", 1, 0, 0, "", 0},
        {"serve:7000", 1, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        std::string address;
        uint16_t port = 0;
        // Starts at -1 so the check can see that net_parse_target set it.
        int hosting = -1;
        const int r = c.target ? net_parse_target(c.text, hosting, address, port) : net_parse_address(c.text, address, port);
        EXPECT_EQ(r == 0, c.ok == 1) << c.text;
        // After a refusal the outputs carry nothing worth comparing.
        if (r != 0 || !c.ok) continue;
        EXPECT_EQ(address, c.address) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        if (c.target) {
            EXPECT_EQ(hosting, c.hosting) << c.text;
        }
    }
}

}  // namespace
