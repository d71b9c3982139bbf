// The 68000 address map: read and write decoding, the input ports, the
// system latch, banking, forced reads, the write hook, the timing of
// observable writes and the traces.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/timing.h"
#include "board_doubles.h"
#include "files/romset.h"

using namespace doubles;

namespace {

// Fixture for every test here. Each test starts from freshly reset records and a powered-on board,
// so records, latches and ROM contents left by one test do not reach the next.
class Bus : public ::testing::Test {
protected:
    // doubles::reset runs first so that vx_power_on sees the new 5 MiB program and 128 KiB BIOS
    // and starts with empty records.
    void SetUp() override {
        doubles::reset();
        vx_power_on();
    }
};

// Returns everything written to a temporary trace file so far. The rewind is needed to read from
// the start, and a stream that was just written must be repositioned before it can be read.
std::string read_all(FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[256];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return text;
}

// ---- reads ----

struct ReadCase {
    const char* name;
    uint32_t address;
    uint8_t cart_vectors;
    uint8_t palette_bank;
    uint16_t expected;
    // Expected change of vx.unmapped_reads for this one read: 0 for decoded regions, 1 where the
    // bus answers open bus with 0xFFFF.
    uint64_t unmapped;  // unmapped reads it counts
};

// Each region gets a distinct word so that a read decoded to the wrong region shows up. In the
// banked case, bank_base 0x300000 plus the 0x10 that address 0x200010 lies into the window gives
// program offset 0x300010, which holds 0xA310. The cases expect RAM to repeat every 64 KiB up to
// 0x1FFFFF, the palette every 8 KiB, the BIOS every 128 KiB and backup RAM every 64 KiB.
TEST_F(Bus, ReadDecodesEveryRegion) {
    put_bios16(0x0000, 0xB000);
    put_bios16(0x007E, 0xB07E);
    put_bios16(0x1234, 0xB123);
    put_program16(0x0000, 0xA000);
    put_program16(0x007E, 0xA07E);
    put_program16(0x0080, 0xA080);
    put_program16(0x0FFFFE, 0xAFFE);
    put_program16(0x300010, 0xA310);  // bank 2 (values 2) at 0x200010
    vx.ram[0xF000] = 0x12;
    vx.ram[0xF001] = 0x34;
    vx.backup_ram[0x0100] = 0x56;
    vx.backup_ram[0x0101] = 0x78;
    vx.palette[0x005] = 0x1111;
    vx.palette[4096 + 0x005] = 0x2222;
    vx.bank_base = 0x300000;

    const ReadCase cases[] = {
        {"BIOS vectors", 0x000000, 0, 0, 0xB000, 0},
        {"last BIOS vector word", 0x00007E, 0, 0, 0xB07E, 0},
        {"cartridge vectors", 0x000000, 1, 0, 0xA000, 0},
        {"cartridge vector word", 0x00007E, 1, 0, 0xA07E, 0},
        {"program past the vectors, BIOS vectors on", 0x000080, 0, 0, 0xA080, 0},
        {"end of the fixed program area", 0x0FFFFE, 0, 0, 0xAFFE, 0},
        {"work RAM", 0x10F000, 0, 0, 0x1234, 0},
        {"work RAM mirror", 0x11F000, 0, 0, 0x1234, 0},
        {"last work RAM mirror", 0x1FF000, 0, 0, 0x1234, 0},
        {"address bits 24-31 ignored", 0xFF10F000, 0, 0, 0x1234, 0},
        {"odd address reads the word", 0x10F001, 0, 0, 0x1234, 0},
        {"banked program", 0x200010, 0, 0, 0xA310, 0},
        {"palette bank 0", 0x40000A, 0, 0, 0x1111, 0},
        {"palette bank 1", 0x40000A, 0, 1, 0x2222, 0},
        {"palette mirror", 0x7FE00A, 0, 0, 0x1111, 0},
        {"BIOS", 0xC01234, 0, 0, 0xB123, 0},
        {"BIOS mirror", 0xC21234, 0, 0, 0xB123, 0},
        {"backup RAM", 0xD00100, 0, 0, 0x5678, 0},
        {"backup RAM mirror", 0xDF0100, 0, 0, 0x5678, 0},
        {"unmapped 0x800000", 0x800000, 0, 0, 0xFFFF, 1},
        {"unmapped 0xBFFFFE", 0xBFFFFE, 0, 0, 0xFFFF, 1},
        {"unmapped 0xE00000", 0xE00000, 0, 0, 0xFFFF, 1},
        {"unmapped I/O 0x360000", 0x360000, 0, 0, 0xFFFF, 1},
        {"unmapped I/O 0x3A0000", 0x3A0000, 0, 0, 0xFFFF, 1},
        {"unmapped I/O 0x3E0000", 0x3E0000, 0, 0, 0xFFFF, 1},
    };
    // Both latches are set in every case rather than restored. The unmapped counter is compared as
    // a difference, so earlier cases do not affect it.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        vx.cart_vectors = c.cart_vectors;
        vx.palette_bank = c.palette_bank;
        const uint64_t before = vx.unmapped_reads;
        EXPECT_EQ(bus_r16(c.address), c.expected);
        EXPECT_EQ(vx.unmapped_reads - before, c.unmapped);
    }
}

// A byte read takes the high half of the word at an even address and the low half at an odd one.
// The long read joins two word reads, high word first, so 0xABCD and 0xEF01 give 0xABCDEF01.
TEST_F(Bus, ByteAndLongReadsSplitWords) {
    vx.ram[0x0010] = 0xAB;
    vx.ram[0x0011] = 0xCD;
    vx.ram[0x0012] = 0xEF;
    vx.ram[0x0013] = 0x01;
    EXPECT_EQ(bus_r8(0x100010), 0xAB);
    EXPECT_EQ(bus_r8(0x100011), 0xCD);
    EXPECT_EQ(m68k_read_memory_32(0x100010), 0xABCDEF01u);
}

// ---- writes ----

struct WriteCase {
    const char* name;
    uint32_t address;
    int size;  // 1 byte, 2 word
    uint16_t value;
    uint32_t check;      // where to read back
    uint16_t expected;   // what reads back
    // Expected change of vx.unmapped_writes. Writes to ROM and unmapped space count 1, while a
    // write to locked backup RAM is dropped without counting.
    uint64_t unmapped;   // unmapped writes counted
};

// The readback shows what the write changed. A high-byte write of 0x56 to untouched RAM reads
// 0x5600, and a low byte of 0x78 at 0x100025 reads 0x0078 from the even address. ROM regions still
// read their 0x4E71 fill. 0x2FFFEE lies below the bank port addresses 0x2FFFF0 and 0x2FFFFF, so it
// reads program offset 0x1FFFEE through the power-on base 0x100000 and selects no bank.
TEST_F(Bus, WriteDecodesEveryRegion) {
    const WriteCase cases[] = {
        {"RAM word", 0x100020, 2, 0x1234, 0x100020, 0x1234, 0},
        {"RAM high byte", 0x100022, 1, 0x56, 0x100022, 0x5600, 0},
        {"RAM low byte", 0x100025, 1, 0x78, 0x100024, 0x0078, 0},
        {"RAM through a mirror", 0x1F0026, 2, 0x9ABC, 0x100026, 0x9ABC, 0},
        {"program ROM", 0x000100, 2, 0x1234, 0x000100, 0x4E71, 1},
        {"BIOS ROM", 0xC00100, 2, 0x1234, 0xC00100, 0x4E71, 1},
        {"unmapped 0x800000", 0x800000, 2, 0x1234, 0x800000, 0xFFFF, 1},
        {"unmapped 0xE00000", 0xE00000, 1, 0x12, 0xE00000, 0xFFFF, 1},
        {"banked area below the bank port", 0x2FFFEE, 2, 0x0001, 0x2FFFEE, 0x4E71, 1},
        {"locked backup RAM (not counted)", 0xD00030, 2, 0x1234, 0xD00030, 0x0000, 0},
        {"unmapped I/O 0x340000", 0x340000, 2, 0x1234, 0x340000, 0xFFFF, 1},
        {"unmapped I/O 0x3E0000", 0x3E0000, 2, 0x1234, 0x3E0000, 0xFFFF, 1},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = vx.unmapped_writes;
        // Size 1 means a byte write, which uses only the low eight bits of value.
        if (c.size == 1)
            bus_w8(c.address, static_cast<uint8_t>(c.value));
        else
            bus_w16(c.address, c.value);
        EXPECT_EQ(vx.unmapped_writes - before, c.unmapped);
        EXPECT_EQ(bus_r16(c.check), c.expected);
    }
}

// The lock level comes from the latch address, not the data: writing 0 to 0x3A001D unlocks, and
// writing 0 to 0x3A000D locks again. While locked, writes leave the word unchanged and are not
// counted as unmapped.
TEST_F(Bus, BackupRamFollowsItsLock) {
    bus_w16(0xD00040, 0x1111);
    EXPECT_EQ(bus_r16(0xD00040), 0x0000);
    bus_w8(0x3A001D, 0);  // unlock
    EXPECT_EQ(vx.backup_unlocked, 1);
    bus_w16(0xD00040, 0x2222);
    bus_w8(0xD00043, 0x33);
    EXPECT_EQ(bus_r16(0xD00040), 0x2222);
    // The byte 0x33 at the odd address 0xD00043 fills only the low half of a word that was still
    // zero.
    EXPECT_EQ(bus_r16(0xD00042), 0x0033);
    bus_w8(0x3A000D, 0);  // lock again
    bus_w16(0xD00040, 0x4444);
    EXPECT_EQ(bus_r16(0xD00040), 0x2222);
    EXPECT_EQ(vx.unmapped_writes, 0u);
}

// The high word 0x1111 goes to 0x3C0000 (register 0) before the low word 0x2222 reaches 0x3C0002
// (register 1).
TEST_F(Bus, LongWriteIsTwoWordWritesHighWordFirst) {
    m68k_write_memory_32(0x3C0000, 0x11112222);
    ASSERT_EQ(video_writes.size(), 2u);
    EXPECT_EQ(video_writes[0].reg, 0);
    EXPECT_EQ(video_writes[0].value, 0x1111);
    EXPECT_EQ(video_writes[1].reg, 1);
    EXPECT_EQ(video_writes[1].value, 0x2222);
}

// Byte writes replace only their half of the 16-bit entry. 0x12 at the even address 0x40000E turns
// entry 7 of bank 1 from 0xAAAA into 0x12AA, and 0x34 at the odd address then gives 0x1234, while
// bank 0 stays zero. 0x60000E lands on the same entry because the palette repeats every 8 KiB.
TEST_F(Bus, PaletteWritesMergeBytesIntoTheSelectedBank) {
    vx.palette[4096 + 7] = 0xAAAA;
    bus_w8(0x3A001F, 0);  // bank 1
    bus_w8(0x40000E, 0x12);
    EXPECT_EQ(vx.palette[4096 + 7], 0x12AA);
    bus_w8(0x40000F, 0x34);
    EXPECT_EQ(vx.palette[4096 + 7], 0x1234);
    EXPECT_EQ(vx.palette[7], 0x0000);
    bus_w16(0x60000E, 0x5678);  // a mirror of the same entry
    EXPECT_EQ(vx.palette[4096 + 7], 0x5678);
}

// ---- banking ----

TEST_F(Bus, BankSelectFallsBackToTheFirstBankPastTheRegion) {
    // Each 1 MiB bank starts with a marker of 0xBA00 plus its number, so a read at the window
    // start 0x200000 shows which bank is in.
    for (uint32_t bank = 1; bank <= 4; ++bank) put_program16(bank << 20, static_cast<uint16_t>(0xBA00 + bank));
    // The expected bases fit the value's low three bits n selecting (n + 1) MiB. 0xFFFB keeps 3
    // and maps 0x400000, while 4, 5 and 7 point at or past the end of the 5 MiB program and fall
    // back to 0x100000.
    const struct {
        uint16_t value;
        uint32_t base;
    } cases[] = {{0, 0x100000}, {1, 0x200000}, {2, 0x300000}, {3, 0x400000}, {4, 0x100000},
                 {5, 0x100000}, {7, 0x100000}, {0xFFFB, 0x400000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bus_w16(0x2FFFF0, c.value);
        EXPECT_EQ(vx.bank_base, c.base);
        // For base 0x300000 the expected word is 0xBA00 + 3 = 0xBA03.
        EXPECT_EQ(bus_r16(0x200000), 0xBA00 + (c.base >> 20));
    }
    // The byte form of the port, at the top of the range.
    bus_w8(0x2FFFFF, 1);
    // A byte write of 1 at 0x2FFFFF selects the same bank as the word value 1.
    EXPECT_EQ(vx.bank_base, 0x200000u);
    EXPECT_EQ(vx.unmapped_writes, 0u);
}

TEST_F(Bus, BankSelectWithASmallerProgram) {
    // With a 2 MiB program, the value 1 would start the bank at 0x200000, which is the program's
    // end, so it falls back to 0x100000. The value 0 gives 0x100000 as a real bank.
    vx_roms.program.resize(2u << 20);
    bus_w16(0x2FFFF0, 1);
    EXPECT_EQ(vx.bank_base, 0x100000u);
    bus_w16(0x2FFFF0, 0);
    EXPECT_EQ(vx.bank_base, 0x100000u);
}

// A bank base no bank register can hold (a damaged snapshot's) reads open
// bus, never memory before or after the program: the base and the offset
// are added wide, so the sum cannot wrap around to the start.
TEST_F(Bus, ABankBaseOutsideTheProgramReadsOpenBus) {
    // Markers at the program's start and at offset 0x10 would reveal a wrapped sum. Base
    // 0xFFFFFFF0 plus the offset 0x10 of address 0x200010 is 0 in 32 bits and would read 0x1234.
    put_program16(0, 0x1234);
    put_program16(0x10, 0x5678);
    for (uint32_t base : {0xFFFFFFFFu, 0xFFFFFFF0u, 0xFFF00000u, 0x10000000u}) {
        SCOPED_TRACE(base);
        vx.bank_base = base;
        for (uint32_t address : {0x200000u, 0x200010u, 0x2FFFFEu}) EXPECT_EQ(bus_r16(address), 0xFFFF) << address;
        // Byte reads must show the same open bus as word reads.
        EXPECT_EQ(bus_r8(0x200001), 0xFF);
    }
}

// ---- input ports ----

struct PortCase {
    const char* name;
    BoardInputs inputs;
    uint32_t address;
    uint16_t expected;
};

// In live mode the port bytes are inverted button bits, so pressing bits 0x81 for player 1 gives
// high byte 0x7E. The low byte carries the DIP switches at 0x300000 and the test port at 0x300080.
// Status idles at 0x1F, and a coin (bit 2 of a control byte) clears bit 0 for player 1 or bit 1
// for player 2. Port 0x380000 clears bit 8 or 9 for player 1's start or select, and bits 10 and 11
// for player 2. Raw mode returns the bytes uninverted.
TEST_F(Bus, InputPortsInvertLiveControlsOrReturnRawBytes) {
    // Builds live-mode inputs with the DIP switches at 0xFF and the test port at 0x80, the
    // released values, so each case changes only what it names.
    auto live = [](uint8_t p1, uint8_t p2, uint8_t c1, uint8_t c2) {
        BoardInputs in{};
        in.player[0] = p1;
        in.player[1] = p2;
        in.control[0] = c1;
        in.control[1] = c2;
        in.dip = 0xFF;
        in.test_port = 0x80;
        return in;
    };
    BoardInputs raw = live(0xFF, 0xFF, 0xFF, 0xFF);
    raw.raw_mode = 1;
    raw.raw_player1 = 0x12;
    raw.raw_player2 = 0x34;
    raw.raw_control = 0x56;
    raw.raw_status = 0xC7;  // bits 6 and 7 never come from here
    raw.raw_test_port = 0x00;
    BoardInputs dip = live(0, 0, 0, 0);
    dip.dip = 0x5A;
    BoardInputs test = live(0, 0, 0, 0);
    test.test_port = 0x00;

    const PortCase cases[] = {
        {"player 1 idle", live(0, 0, 0, 0), 0x300000, 0xFFFF},
        {"player 1 up and button D", live(0x81, 0, 0, 0), 0x300000, 0x7EFF},
        {"DIP switches in the low byte", dip, 0x300000, 0xFF5A},
        {"player 1 port mirror", live(0x01, 0, 0, 0), 0x31FF00, 0xFEFF},
        {"test port released", live(0, 0, 0, 0), 0x300080, 0xFF80},
        {"test port pressed", test, 0x300080, 0xFF00},
        {"test port mirror (address bit 7)", test, 0x3000F0, 0xFF00},
        {"player 2", live(0, 0x0F, 0, 0), 0x340000, 0xF0FF},
        {"status idle", live(0, 0, 0, 0), 0x320000, 0x001F},
        {"status: coin 1", live(0, 0, 0x04, 0), 0x320000, 0x001E},
        {"status: coin 2", live(0, 0, 0, 0x04), 0x320000, 0x001D},
        {"status: start does not touch coins", live(0, 0, 0x03, 0x03), 0x320000, 0x001F},
        {"control idle", live(0, 0, 0, 0), 0x380000, 0xFFFF},
        {"control: P1 start", live(0, 0, 0x01, 0), 0x380000, 0xFEFF},
        {"control: P1 select", live(0, 0, 0x02, 0), 0x380000, 0xFDFF},
        {"control: P2 start and select", live(0, 0, 0, 0x03), 0x380000, 0xF3FF},
        {"control: coin is not a control bit", live(0, 0, 0x04, 0x04), 0x380000, 0xFFFF},
        {"raw player 1", raw, 0x300000, 0x12FF},
        {"raw test port", raw, 0x300080, 0xFF00},
        {"raw player 2", raw, 0x340000, 0x34FF},
        {"raw control", raw, 0x380000, 0x56FF},
        {"raw status keeps bits 0-5", raw, 0x320000, 0x0007},
    };
    // Each case replaces the whole input block, so raw_mode and the raw bytes of one case never
    // carry into the next.
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        vx.inputs = c.inputs;
        EXPECT_EQ(bus_r16(c.address), c.expected);
    }
}

// Each status read asks the sound board for its reply, and sound_replies counts these calls. The
// reply is the high byte of a word read, and in raw mode it is also what a byte read of the even
// address returns.
TEST_F(Bus, StatusReadCarriesTheSoundReplyAndTheCalendarLines) {
    sound_reply = 0xA5;
    EXPECT_EQ(bus_r16(0x320000) >> 8, 0xA5);
    EXPECT_EQ(sound_replies, 1);
    vx.inputs.raw_mode = 1;
    EXPECT_EQ(bus_r8(0x320000), 0xA5);
    EXPECT_EQ(sound_replies, 2);

    // Calendar: TP held high, data out showing a set shift bit.
    rtc.tp_level = 1;
    rtc.tp_half = 0;
    rtc.out_pulse = 0;
    rtc.shift[0] = 1;
    vx.inputs.raw_mode = 0;
    // With both calendar lines high, bits 6 and 7 join the idle 0x1F to make 0xDF. With both low,
    // the byte is back to 0x1F.
    EXPECT_EQ(bus_r8(0x320001), 0xDF);
    rtc.shift[0] = 0;
    rtc.tp_level = 0;
    EXPECT_EQ(bus_r8(0x320001), 0x1F);
}

// seen is static so that the hook, a lambda without captures, can reach it. The odd byte read at
// 0x300001 is reported as 0x300000, and the RAM read is not reported.
TEST_F(Bus, InputReadHookSeesTheEvenAddressOfEveryIoRead) {
    static std::vector<uint32_t> seen;
    seen.clear();
    vx_before_input_read = [](uint32_t address) { seen.push_back(address); };
    bus_r8(0x300001);
    bus_r16(0x3C0004);
    bus_r16(0x3E0000);
    bus_r16(0x100000);  // not I/O
    EXPECT_EQ(seen, (std::vector<uint32_t>{0x300000, 0x3C0004, 0x3E0000}));
}

// Registers are chosen by address bits 1-2, so 0x3C0008 reads register 0 again. An odd byte read
// returns the low half of its register.
TEST_F(Bus, VideoRegisterReads) {
    video_registers[0] = 0x1111;
    video_registers[1] = 0x2222;
    video_registers[3] = 0x4444;
    EXPECT_EQ(bus_r16(0x3C0002), 0x2222);
    EXPECT_EQ(bus_r16(0x3C0006), 0x4444);
    EXPECT_EQ(bus_r16(0x3C0008), 0x1111);  // four registers, repeated
    EXPECT_EQ(bus_r8(0x3C0003), 0x22);
}

// ---- I/O writes ----

struct IoWriteCase {
    const char* name;
    uint32_t address;
    int size;
    uint16_t value;
    std::vector<uint8_t> commands;                    // sound commands sent
    std::vector<std::pair<int, uint16_t>> video;      // video writes (reg, value)
};

// The sound port keeps only the high byte of a word (0x5678 sends 0x56), and a byte to the odd
// address sends nothing. The video port copies an even byte into both halves (0xAB becomes 0xABAB)
// and drops an odd byte. It decodes eight registers from address bits 1-3, so 0x3C0010 is register
// 0 again. None of these writes count as unmapped.
TEST_F(Bus, SoundAndVideoPortsTakeOnlyTheirHalf) {
    const IoWriteCase cases[] = {
        {"sound: byte to the odd address", 0x320001, 1, 0x12, {}, {}},
        {"sound: byte to the even address", 0x320000, 1, 0x34, {0x34}, {}},
        {"sound: word", 0x320000, 2, 0x5678, {0x56}, {}},
        {"sound: mirror", 0x33FFFE, 2, 0x9A00, {0x9A}, {}},
        {"video: word", 0x3C0002, 2, 0x1234, {}, {{1, 0x1234}}},
        {"video: high byte goes to both halves", 0x3C0002, 1, 0xAB, {}, {{1, 0xABAB}}},
        {"video: low byte dropped", 0x3C0003, 1, 0xAB, {}, {}},
        {"video: register 7", 0x3C000E, 2, 0x0007, {}, {{7, 0x0007}}},
        {"video: registers repeat every 16 bytes", 0x3C0010, 2, 0x0101, {}, {{0, 0x0101}}},
    };
    for (const IoWriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are cleared per case so that only this write's effects are compared.
        sound_commands.clear();
        video_writes.clear();
        const uint64_t before = vx.unmapped_writes;
        if (c.size == 1)
            bus_w8(c.address, static_cast<uint8_t>(c.value));
        else
            bus_w16(c.address, c.value);
        std::vector<uint8_t> commands;
        for (const SoundCommand& s : sound_commands) commands.push_back(s.byte);
        EXPECT_EQ(commands, c.commands);
        // ASSERT rather than EXPECT, so the loop below never indexes past the recorded writes.
        ASSERT_EQ(video_writes.size(), c.video.size());
        for (size_t i = 0; i < c.video.size(); ++i) {
            EXPECT_EQ(video_writes[i].reg, c.video[i].first);
            EXPECT_EQ(video_writes[i].value, c.video[i].second);
        }
        EXPECT_EQ(vx.unmapped_writes, before);
    }
}

// Address bits 1-3 choose the latch and address bit 4 its level, and the data byte is ignored.
// 0x3A0011 and 0x3A0001 both choose latch 0 and set shadow to 1 and 0. 0x3A000F chooses 7, the
// palette bank, and 0x3BFF1F reaches that same latch as a mirror.
TEST_F(Bus, SystemLatchSelectsByAddressAndLevelByBitFour) {
    struct LatchCase {
        uint32_t address;
        uint8_t BoardState::*field;
        uint8_t level;
    };
    const LatchCase cases[] = {
        {0x3A0011, &BoardState::shadow, 1},          {0x3A0001, &BoardState::shadow, 0},
        {0x3A0013, &BoardState::cart_vectors, 1},    {0x3A0003, &BoardState::cart_vectors, 0},
        {0x3A001B, &BoardState::cart_fix, 1},        {0x3A000B, &BoardState::cart_fix, 0},
        {0x3A001D, &BoardState::backup_unlocked, 1}, {0x3A000D, &BoardState::backup_unlocked, 0},
        {0x3A001F, &BoardState::palette_bank, 1},    {0x3A000F, &BoardState::palette_bank, 0},
        {0x3BFF1F, &BoardState::palette_bank, 1},  // mirror
    };
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.address);
        bus_w8(c.address, 0xFF);
        // Reads the BoardState member that the case names, through the member pointer.
        EXPECT_EQ(vx.*c.field, c.level);
    }

    // A high-byte write and selects 2 to 4 change nothing and count nothing.
    bus_w8(0x3A000F, 0);
    for (uint32_t address : {0x3A0010u, 0x3A0015u, 0x3A0017u, 0x3A0019u}) bus_w8(address, 0xFF);
    EXPECT_EQ(vx.shadow + vx.cart_vectors + vx.cart_fix + vx.backup_unlocked + vx.palette_bank, 0);
    EXPECT_EQ(vx.unmapped_writes, 0u);
}

// The 68000 core reads program words in place through its fetch pages
// where the bus answers from ROM. Every word of a mapped page must be the
// one bus_r16 gives, in each state of the vector switch, after the ROM set
// is replaced (the check picks that up; a partial last page stays on the
// bus, which gives open bus past the end), and the regions the game runs
// from must be mapped.
TEST_F(Bus, FetchPagesGiveTheBusWords) {
    // Writes a distinct word at every ROM address. It runs after each change because a change may
    // resize the ROMs, and the page check below needs every word set.
    auto fill = [] {
        for (uint32_t i = 0; i < vx_roms.program.size(); i += 2) put_program16(i, static_cast<uint16_t>(i * 7 + 1));
        for (uint32_t i = 0; i < vx_roms.bios.size(); i += 2) put_bios16(i, static_cast<uint16_t>(i * 5 + 3));
    };
    struct Case {
        const char* name;
        void (*change)();
        int program_pages;  // mapped pages in 0x000000-0x0FFFFF
        bool first_page;
        int bios_pages;     // mapped pages in 0xC00000-0xCFFFFF
    };
    // The cases run in order on one board, each building on the last, so the small program is
    // still in place for the BIOS case. The counts fit 4 KiB pages: BIOS vectors leave page 0 to
    // the bus, a 0x2800-byte program maps two whole pages and leaves its partial third page on the
    // bus, and a 32 KiB BIOS maps 8 pages in each of the eight 128 KiB mirrors, 64 in all.
    const Case cases[] = {
        {"after power-on: BIOS vectors", [] {}, 255, false, 256},
        {"cartridge vectors switched in", [] { bus_w8(0x3A0013, 0xFF); }, 256, true, 256},
        {"BIOS vectors switched back", [] { bus_w8(0x3A0003, 0xFF); }, 255, false, 256},
        {"vector switch restored behind the bus's back",
         [] {
             vx.cart_vectors = 1;
             bus_fetch_check();
         },
         256, true, 256},
        {"a smaller program with a partial last page",
         [] {
             vx_roms.program.assign(0x2800, 0);
             bus_fetch_check();
         },
         2, true, 256},
        {"a 32 KiB BIOS: the first quarter of each mirror",
         [] {
             vx_roms.bios.assign(0x8000, 0);
             bus_fetch_check();
         },
         2, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change comes before the fill because the change may replace the ROMs that the fill
        // must cover.
        c.change();
        fill();
        int program_pages = 0, bios_pages = 0;
        for (uint32_t page = 0; page < M68K_FETCH_PAGES; ++page) {
            const uint32_t base = page << M68K_FETCH_PAGE_BITS;
            // Unmapped pages are served by the bus, so only mapped pages need checking.
            if (!m68k_fetch_page[page]) continue;
            if (base < 0x100000) ++program_pages;
            else if ((base >> 20) == 0xC) ++bios_pages;
            else ADD_FAILURE() << "mapped outside ROM: " << std::hex << base;
            // Every word of a mapped page must equal the bus's answer, and the first mismatch ends
            // that page with a single failure.
            for (uint32_t a = base; a < base + M68K_FETCH_PAGE_BYTES; a += 2)
                if (m68k_fetch_word(a) != bus_r16(a)) {
                    ADD_FAILURE() << "word at " << std::hex << a;
                    break;
                }
        }
        EXPECT_EQ(program_pages, c.program_pages);
        EXPECT_EQ(m68k_fetch_page[0] != nullptr, c.first_page);
        EXPECT_EQ(bios_pages, c.bios_pages);
    }
    // The program's partial page and what lies past it read as open bus.
    EXPECT_EQ(m68k_fetch_word(0x2800), 0xFFFF);
}

// The cases expect byte writes to 0x380051 and 0x38005F, and a word write at 0x380050, to reach
// the calendar input. The even byte 0x380050 and the neighbours 0x380041 and 0x380061 do not.
// data_in is cleared before each case so that an earlier hit cannot pass a later one.
TEST_F(Bus, CalendarLinesOnlyAtTheirAddresses) {
    struct CalCase {
        uint32_t address;
        int size;
        uint16_t value;
        bool reaches;
    };
    const CalCase cases[] = {
        {0x380051, 1, 0x01, true},  {0x38005F, 1, 0x01, true},  {0x380050, 2, 0x0001, true},
        {0x380050, 1, 0x01, false}, {0x380041, 1, 0x01, false}, {0x380061, 1, 0x01, false},
    };
    for (const CalCase& c : cases) {
        SCOPED_TRACE(c.address);
        rtc.data_in = 0;
        if (c.size == 1)
            bus_w8(c.address, static_cast<uint8_t>(c.value));
        else
            bus_w16(c.address, c.value);
        EXPECT_EQ(rtc.data_in, c.reaches ? 1 : 0);
    }
    EXPECT_EQ(vx.unmapped_writes, 0u);
}

// vx_bus_init returns every latch to 0, the bank base to 0x100000, the DIP switches to 0xFF and
// the test port to 0x80. It sets the watchdog deadline from the current cycle count: 1000 +
// 1622015 = 1623015. RAM, backup RAM, player inputs, raw mode and the counters keep their values.
TEST_F(Bus, InitResetsLatchesButNotMemoryOrInputs) {
    vx.ram[5] = 0x77;
    vx.backup_ram[5] = 0x66;
    vx.inputs.player[0] = 0x0F;
    vx.inputs.raw_mode = 1;
    vx.unmapped_reads = 9;
    vx.shadow = vx.cart_vectors = vx.cart_fix = vx.backup_unlocked = vx.palette_bank = 1;
    vx.bank_base = 0x300000;
    vx.inputs.dip = 0;
    vx.inputs.test_port = 0;
    vx_cpu.cycles = 1000;
    vx_bus_init();
    EXPECT_EQ(vx.shadow + vx.cart_vectors + vx.cart_fix + vx.backup_unlocked + vx.palette_bank, 0);
    EXPECT_EQ(vx.bank_base, 0x100000u);
    EXPECT_EQ(vx.inputs.dip, 0xFF);
    EXPECT_EQ(vx.inputs.test_port, 0x80);
    EXPECT_EQ(vx.watchdog_deadline, 1000 + 1622015);
    EXPECT_EQ(vx.ram[5], 0x77);
    EXPECT_EQ(vx.backup_ram[5], 0x66);
    EXPECT_EQ(vx.inputs.player[0], 0x0F);
    EXPECT_EQ(vx.inputs.raw_mode, 1);
    EXPECT_EQ(vx.unmapped_reads, 9u);
}

// ---- forced reads and the write hook ----

struct ForcedCase {
    const char* name;
    uint32_t pc;
    uint32_t address;
    uint16_t expected;
};

// Each slot reads as enable, word address, mask, value, first PC and last PC, and the masked bits
// of the RAM word are replaced by the value. With the PC at 0x2000, slot 0 turns 0x1234 into
// 0x12AA, slot 1 sets the top nibble to give 0x52AA, and slot 3, applied after it, sets the next
// nibble to give 0x5EAA. A range of 0 to 0 matches game PCs up to 0xBFFFFF but not a PC in the
// BIOS.
TEST_F(Bus, ForcedReadsRewriteExactRamWordsWithinTheirPcRange) {
    vx.ram[0x0100] = 0x12;
    vx.ram[0x0101] = 0x34;
    vx_forced_read[0] = {1, 0x100100, 0x00FF, 0x00AA, 0, 0};          // any PC
    vx_forced_read[1] = {1, 0x100100, 0xF000, 0x5000, 0x2000, 0x2FFF};  // in a range
    vx_forced_read[2] = {0, 0x100100, 0xFFFF, 0x0000, 0, 0};          // disabled
    vx_forced_read[3] = {1, 0x100100, 0x0F00, 0x0E00, 0x2000, 0x2000};  // single PC, after slot 1
    const ForcedCase cases[] = {
        {"any-PC slot only", 0x001000, 0x100100, 0x12AA},
        {"range start", 0x002000, 0x100100, 0x5EAA},
        {"inside the range", 0x002FFF, 0x100100, 0x52AA},
        {"past the range", 0x003000, 0x100100, 0x12AA},
        {"mirror is not matched", 0x002000, 0x110100, 0x1234},
        {"odd address reads the matched word", 0x001000, 0x100101, 0x12AA},
        {"top of the game's range", 0xBFFFFF, 0x100100, 0x12AA},
        {"PC in the BIOS", 0xC00400, 0x100100, 0x1234},
    };
    for (const ForcedCase& c : cases) {
        SCOPED_TRACE(c.name);
        vx_cpu.pc = c.pc;
        EXPECT_EQ(bus_r16(c.address), c.expected);
    }
    // Forced values change only what the read returns, never the stored byte.
    EXPECT_EQ(vx.ram[0x0101], 0x34);  // memory itself untouched
}

// The callback fires only for writes to exactly 0x100200, with the word before and after the
// write. A byte written to the odd half merges into 0x1256. The mirror 0x110200 and the next word
// are not reported.
TEST_F(Bus, WriteHookReportsOldAndNewWordOfTheOneWatchedAddress) {
    // Static so that the hook lambda, which has no captures, can reach it.
    static std::vector<std::pair<uint16_t, uint16_t>> calls;
    calls.clear();
    vx_hook_word = 0x100200;
    vx_on_hook_write = [](uint16_t old_word, uint16_t new_word) { calls.emplace_back(old_word, new_word); };
    bus_w16(0x100200, 0x1234);
    bus_w8(0x100201, 0x56);
    bus_w16(0x110200, 0x9999);  // a mirror is another address
    bus_w16(0x100202, 0x9999);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(uint16_t{0x0000}, uint16_t{0x1234}));
    EXPECT_EQ(calls[1], std::make_pair(uint16_t{0x1234}, uint16_t{0x1256}));
}

// ---- timed writes ----

// An instruction of the stand-in core that runs `writes` (as the real
// instruction would) and is charged `cycles`.
void define_writer(uint16_t opcode, int cycles, std::function<void()> writes) {
    // base and used are equal, so the runtime applies no correction.
    FakeOp op;
    op.base = op.used = cycles;
    // writes is captured by value because the op is called after define_writer returns.
    op.action = [writes](CpuState&) { writes(); };
    define_op(opcode, op);
}

struct TimedCase {
    const char* name;
    uint16_t opcode;
    int cycles;
    int words;                   // word writes of the instruction
    std::vector<int64_t> from_end;  // W relative to the end E (or, for MOVEM, from S)
    bool from_start;
};

// The first instruction starts at cycle 34 and ends at E = S + cycles. Each word write is dated at
// E (or S for MOVEM) plus its offset, and its sound command is expected 3 cycles before that. For
// the 20-cycle MOVE.W: S is 34, E is 54, the write is at 50 and the command at 47, and the second
// copy runs from 54 to 74 and gives 67. MOVEM.L to (An) writes at 42, 46, 50 and 54.
TEST_F(Bus, TimedWritesAreDatedWithinTheInstruction) {
    const TimedCase cases[] = {
        {"MOVE.W #,abs.L", 0x33FC, 20, 1, {-4}, false},
        {"MOVE.B #,abs.L", 0x13FC, 20, 1, {-4}, false},
        {"MOVE.L #,abs.L", 0x23FC, 28, 2, {-8, -4}, false},
        {"CLR.W abs.L", 0x4279, 20, 1, {0}, false},
        {"CLR.L abs.L", 0x42B9, 28, 2, {-4, 0}, false},
        {"MOVEM.L to (An)", 0x48D0, 24, 4, {8, 12, 16, 20}, true},
        {"MOVEM.W to d16(An)", 0x48A8, 20, 3, {12, 16, 20}, true},
        {"MOVEM.W to d8(An,Xn)", 0x48B0, 22, 2, {14, 18}, true},
        {"MOVEM.W to abs.W", 0x48B8, 20, 2, {12, 16}, true},
        {"MOVEM.L to abs.L", 0x48F9, 32, 2, {16, 20}, true},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh board because the opcode table, the ROM and the records all
        // change per case.
        doubles::reset();
        vx_power_on();
        const int words = c.words;
        define_writer(c.opcode, c.cycles, [words] {
            // The words go to 0x320000 and the addresses just after it, all within the sound port,
            // so each word sends its high byte as one command.
            for (int i = 0; i < words; ++i) bus_w16(0x320000 + 2 * i, static_cast<uint16_t>(0x1000 * (i + 1)));
        });
        put_bios16(0x400, c.opcode);
        // The ops are one word long, so the copy at 0x402 runs right after the first.
        put_bios16(0x402, c.opcode);  // a second instance restarts the count
        rc_cycle_limit = INT64_MAX;
        rc_step(vx_cpu);
        rc_step(vx_cpu);
        // Two instances, each sending one command per word.
        ASSERT_EQ(sound_commands.size(), 2u * words);
        const int64_t s0 = 34, e0 = 34 + c.cycles;
        for (int i = 0; i < 2 * words; ++i) {
            const int64_t s = i < words ? s0 : e0;
            const int64_t e = s + c.cycles;
            const int64_t w = (c.from_start ? s : e) + c.from_end[i % words];
            EXPECT_EQ(sound_commands[i].t, w - 3) << "word " << i;
        }
    }
}

// The long store to the player 1 port kicks the watchdog. The expected deadline 34 + 28 - 4 +
// 1622011 = 1622069 depends on when inside the instruction the kick is dated, not only on the
// instruction's end.
TEST_F(Bus, WatchdogKickIsDatedLikeOtherTimedWrites) {
    define_writer(0x23FC, 28, [] { m68k_write_memory_32(0x300000, 0x00010001); });
    put_bios16(0x400, 0x23FC);
    rc_cycle_limit = INT64_MAX;
    rc_step(vx_cpu);
    EXPECT_EQ(vx.watchdog_deadline, 34 + 28 - 4 + 1622011);
    // The high byte alone is not a kick.
    bus_w8(0x300000, 0);
    EXPECT_EQ(vx.watchdog_deadline, 34 + 28 - 4 + 1622011);
}

TEST_F(Bus, TimedWriteBringsTheBoardUpToItsMomentFirst) {
    // A MOVE.W to a video register ending 4 cycles after a line start: the
    // write happens at E - 4, and events due at W - 4 = the line start are
    // processed before it takes effect.
    const int64_t line241 = vx.frame_base + 241 * 768;  // first line event
    // Power-on puts the first line event at cycle 768, which the two cases straddle.
    ASSERT_EQ(line241, 768);
    struct Case {
        int64_t end;
        size_t lines_before;
    };
    // With end 776 the write is at 772, and catching up to 768 reaches the line start, so the chip
    // has seen one line. With end 775, catch-up stops at 767 and sees none.
    for (const Case c : {Case{line241 + 8, 1}, Case{line241 + 7, 0}}) {
        SCOPED_TRACE(c.end);
        doubles::reset();
        vx_power_on();
        define_writer(0x33FC, 20, [] { bus_w16(0x3C0000, 1); });
        put_bios16(0x400, 0x33FC);
        // Starts the 20-cycle instruction so that it ends exactly at c.end.
        vx_cpu.cycles = c.end - 20;
        rc_cycle_limit = INT64_MAX;
        rc_step(vx_cpu);
        ASSERT_EQ(video_writes.size(), 1u);
        EXPECT_EQ(video_writes[0].lines_before, c.lines_before);
    }
}

TEST_F(Bus, CatchUpDuringAWriteCanEndTheFrame) {
    vx.frame_base = 0;
    vx.next_line = 240;
    vx_cpu.cycles = 240 * 768 + 12;
    vx_cpu.insn_start = vx_cpu.cycles - 20;
    vx_cpu.opcode = 0x33FC;
    rc_exit = 0;
    bus_w16(0x400000, 0x1234);
    EXPECT_EQ(rc_exit, 1);
    EXPECT_EQ(vx.frame_counter, 1u);
    // rc_exit is cleared so the flag does not reach later tests.
    rc_exit = 0;
}

// ---- traces ----

TEST_F(Bus, IoWriteTraceInsideItsWindow) {
    // Cycle 1206 prints as 100.500 (cycles / 12, three decimals), followed by the PC, the even
    // address, and the value with a mask of the bytes written. A byte to the odd address 0x3A0011
    // shows as 005A/00FF. Writes at 1199 and 2401 fall outside the window 1200-2400, and the RAM
    // write is not traced.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    vx_trace_io = f;
    vx_trace_from = 1200;
    vx_trace_to = 2400;
    vx_cpu.pc = 0xC01234;
    vx_cpu.opcode = 0x4E71;
    vx_cpu.cycles = 1199;
    bus_w16(0x3A0001, 0xFFFF);  // before the window
    vx_cpu.cycles = 1206;
    vx_cpu.insn_start = 1200;
    bus_w8(0x3A0011, 0x5A);
    bus_w16(0x400002, 0x7FFF);
    bus_w16(0x100000, 0x1234);  // RAM is not traced
    vx_cpu.cycles = 2401;
    bus_w8(0x3A0001, 0);
    EXPECT_EQ(read_all(f),
              "100.500 pc=C01234 3A0010 005A/00FF\n"
              "100.500 pc=C01234 400002 7FFF/FFFF\n");
    // The file is detached before it is closed, so no later write reaches a closed stream.
    vx_trace_io = nullptr;
    std::fclose(f);
}

// Only the player 1 and control port reads are traced, with the word the game saw; cycle 12 prints
// as 1.000.
TEST_F(Bus, InputReadTraceCoversThePlayerAndControlPorts) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    vx_trace_reads = f;
    vx_trace_from = 0;
    vx_trace_to = 1000000;
    vx_cpu.pc = 0x000400;
    vx_cpu.cycles = 12;
    vx.inputs.player[0] = 0x01;
    bus_r16(0x300000);
    bus_r8(0x320001);  // status: not traced
    bus_r16(0x380000);
    bus_r16(0x3C0000);  // video: not traced
    EXPECT_EQ(read_all(f),
              "1.000 pc=000400 300000 FEFF\n"
              "1.000 pc=000400 380000 FFFF\n");
    vx_trace_reads = nullptr;
    std::fclose(f);
}

// A byte write inside the watched word prints its value in both halves, with mask 00FF marking the
// odd byte, and f is the frame counter. The word write at 0x100042 is another address and prints
// nothing.
TEST_F(Bus, WatchedWriteIsPrinted) {
    vx_watch_write = 0x100040;
    vx.frame_counter = 7;
    vx_cpu.pc = 0x001234;
    // Captures standard output so that the printed line can be compared.
    testing::internal::CaptureStdout();
    bus_w8(0x100041, 0x99);
    bus_w16(0x100042, 0x1111);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "W f=7 pc=001234 a=100040 v=9999 mask=00FF\n");
}

}  // namespace
