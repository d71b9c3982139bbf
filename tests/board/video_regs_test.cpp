// Video chip registers, the colour level table and palette conversion.
#include <cstring>
#include <vector>

#include "video_fixture.h"

namespace vt {
namespace {

using VIDEO_SUITE(VideoRegs) = VideoTest;

// Intensities of the board's DAC for v = 0..31: normal, dark, shadow, dark
// and shadow, as measured on the board.
constexpr uint8_t LEVELS[32][4] = {
    {0, 0, 0, 0},         {8, 8, 4, 4},         {14, 14, 8, 8},       {22, 21, 12, 12},
    {30, 30, 17, 17},     {38, 38, 21, 21},     {44, 44, 25, 24},     {52, 51, 29, 29},
    {65, 64, 36, 36},     {73, 71, 40, 40},     {79, 77, 44, 43},     {86, 85, 48, 48},
    {95, 94, 53, 53},     {103, 101, 57, 57},   {109, 107, 61, 60},   {117, 115, 65, 65},
    {138, 136, 77, 76},   {146, 144, 81, 81},   {152, 150, 85, 84},   {160, 158, 89, 88},
    {169, 166, 94, 93},   {176, 174, 98, 98},   {182, 180, 102, 101}, {190, 188, 106, 105},
    {203, 200, 113, 112}, {211, 208, 117, 116}, {217, 214, 121, 120}, {225, 221, 125, 124},
    {233, 230, 130, 129}, {241, 238, 134, 133}, {247, 244, 138, 137}, {255, 251, 142, 141},
};

TEST_F(VIDEO_SUITE(VideoRegs), LevelTableMatchesTheBoard) {
    for (int v = 0; v < 32; ++v)
        for (int variant = 0; variant < 4; ++variant)
            EXPECT_EQ(vx_video_level(v, variant), LEVELS[v][variant])
                << "v=" << v << " variant=" << variant;
}

TEST_F(VIDEO_SUITE(VideoRegs), PaletteWriteConvertsBothHalves) {
    struct Case {
        uint16_t word;
        int r, g, b;  // 5-bit channel values
        int dark;
    };
    // Channel v = nibble << 1 | LSB: red nibble bits 8-11 with LSB bit 14,
    // green bits 4-7 with bit 13, blue bits 0-3 with bit 12; bit 15 dark.
    const Case cases[] = {
        {0x0000, 0, 0, 0, 0},
        {0x7FFF, 31, 31, 31, 0},
        {0xFFFF, 31, 31, 31, 1},
        {0x0F00, 30, 0, 0, 0},
        {0x4000, 1, 0, 0, 0},
        {0x2000, 0, 1, 0, 0},
        {0x1000, 0, 0, 1, 0},
        {0x0123, 2, 4, 6, 0},
        {0xC8A5, 17, 20, 10, 1},
    };
    for (const Case& c : cases) {
        const int index = 4096 + 0x123;  // bank 1, palette 0x12, colour 3
        vx_palette_write(index, c.word);
        EXPECT_EQ(vx.palette[index], c.word);
        for (int shadow = 0; shadow < 2; ++shadow) {
            const int variant = shadow * 2 + c.dark;
            const uint32_t want = 0xFF000000u | LEVELS[c.r][variant] << 16 |
                                  LEVELS[c.g][variant] << 8 | LEVELS[c.b][variant];
            EXPECT_EQ(vx.palette_argb[shadow * 8192 + index], want)
                << std::hex << "word=0x" << c.word << " shadow=" << shadow;
        }
    }
    // Only the written entry changes.
    EXPECT_EQ(vx.palette_argb[4096 + 0x122], 0xFF000000u | (4096 + 0x122));
    EXPECT_EQ(vx.palette_argb[0x123], 0xFF000000u | 0x123);
}

TEST_F(VIDEO_SUITE(VideoRegs), InitClearsChipAndLeavesFrame) {
    vx.vram[0x1234] = 7;
    vx.vram[0x87FF] = 7;
    vx.palette[8191] = 0x7FFF;
    vx.frame[5] = 0xFF123456;
    vx.vram_address = 3;
    vx.anim_counter = 5;
    vx.timer_control = 0xF0;
    vx.timer_next = 100;
    vx_video_init();
    EXPECT_EQ(vx.vram[0x1234], 0);
    EXPECT_EQ(vx.vram[0x87FF], 0);
    EXPECT_EQ(vx.palette[8191], 0);
    EXPECT_EQ(vx.palette_argb[0], 0xFF000000u);
    EXPECT_EQ(vx.palette_argb[16383], 0xFF000000u);
    EXPECT_EQ(vx.vram_address, 0);
    EXPECT_EQ(vx.anim_counter, 0);
    EXPECT_EQ(vx.timer_control, 0);
    EXPECT_EQ(vx.timer_next, -1);
    EXPECT_EQ(vx.frame[5], 0xFF123456u);
}

// Writes `count` words through the data register from `start` with the given
// modulo and returns the address register afterwards.
struct AddressCase {
    const char* name;
    uint16_t start;
    uint16_t modulo;
    int count;
    uint16_t first_address;  // where the address register points after the set
    uint16_t after;          // after `count` data writes
};

TEST_F(VIDEO_SUITE(VideoRegs), VramAddressRules) {
    const AddressCase cases[] = {
        {"lower area steps", 0x1000, 0x20, 3, 0x1000, 0x1060},
        {"lower area wraps below 0x8000", 0x7FFF, 1, 1, 0x7FFF, 0x0000},
        {"big modulo stays in the lower area", 0x7000, 0xF000, 1, 0x7000, 0x6000},
        {"upper area set keeps bits 15 and 0-10", 0x9234, 0, 0, 0x8234, 0x8234},
        {"upper area wraps at 0x87FF", 0x87FF, 1, 1, 0x87FF, 0x8000},
        {"upper area wraps with a large step", 0x8600, 0x300, 1, 0x8600, 0x8100},
        {"upper area modulo 0x8000 returns to the same word", 0x8010, 0x8000, 1, 0x8010, 0x8010},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.name);
        vx_video_write(2, c.modulo);
        vx_video_write(0, c.start);
        EXPECT_EQ(vx.vram_address, c.first_address);
        for (int i = 0; i < c.count; ++i) vx_video_write(1, static_cast<uint16_t>(0xA000 + i));
        EXPECT_EQ(vx.vram_address, c.after);
        if (c.count > 0) {
            EXPECT_EQ(vx.vram[c.first_address], 0xA000);
        }
        EXPECT_EQ(vx_video_read(2), c.modulo);
    }
}

TEST_F(VIDEO_SUITE(VideoRegs), LatchFollowsAddress) {
    vx.vram[0x0100] = 0x1111;
    vx.vram[0x0101] = 0x2222;
    vx.vram[0x8000] = 0x3333;
    vx_video_write(0, 0x0100);
    EXPECT_EQ(vx_video_read(0), 0x1111);
    EXPECT_EQ(vx_video_read(1), 0x1111);
    // A data write moves the address; the latch shows the word there.
    vx_video_write(2, 1);
    vx_video_write(1, 0x5555);
    EXPECT_EQ(vx.vram[0x0100], 0x5555);
    EXPECT_EQ(vx_video_read(0), 0x2222);
    // Upper area: writing the last word wraps and latches the first.
    vx_video_write(0, 0x87FF);
    vx_video_write(1, 0x4444);
    EXPECT_EQ(vx.vram[0x87FF], 0x4444);
    EXPECT_EQ(vx.vram_address, 0x8000);
    EXPECT_EQ(vx_video_read(1), 0x3333);
}

TEST_F(VIDEO_SUITE(VideoRegs), ModeRegisterFields) {
    vx_video_write(3, 0x05F8);
    EXPECT_EQ(vx.anim_speed, 5);
    EXPECT_EQ(vx.anim_off, 1);
    EXPECT_EQ(vx.timer_control, 0xF0);
    vx_video_write(3, 0xFF07);
    EXPECT_EQ(vx.anim_speed, 0xFF);
    EXPECT_EQ(vx.anim_off, 0);
    EXPECT_EQ(vx.timer_control, 0);
}

TEST_F(VIDEO_SUITE(VideoRegs), TimerReloadHalves) {
    vx_cpu.cycles = 1000;
    // Without reload-on-write the timer is not touched.
    vx_video_write(4, 0x0001);
    vx_video_write(5, 0x0002);
    EXPECT_EQ(vx.timer_reload, 0x00010002u);
    EXPECT_EQ(vx.timer_next, -1);
    // The high half alone never starts the timer.
    vx_video_write(3, 0x0020);
    vx_video_write(4, 0x0000);
    EXPECT_EQ(vx.timer_reload, 0x00000002u);
    EXPECT_EQ(vx.timer_next, -1);
    // Writing the low half reloads: two cycles per pixel-clock count.
    vx_video_write(5, 0x0180);
    EXPECT_EQ(vx.timer_next, 1000 + 0x180 * 2 + 2);
    vx_video_write(4, 0x0002);
    vx_video_write(5, 0xFFFF);
    EXPECT_EQ(vx.timer_reload, 0x0002FFFFu);
    EXPECT_EQ(vx.timer_next, 1000 + int64_t{0x2FFFF} * 2 + 2);
}

TEST_F(VIDEO_SUITE(VideoRegs), InterruptAcknowledge) {
    static int acks;
    acks = 0;
    struct Case {
        uint16_t value;
        uint8_t after[3];  // levels 1, 2, 3 pending after the write
        int acked;
        int level;  // the highest level still pending, as the runtime sees it
    };
    const Case cases[] = {
        {0x0001, {1, 1, 0}, 0, 2}, {0x0002, {1, 0, 1}, 0, 3}, {0x0004, {0, 1, 1}, 1, 3},
        {0x0003, {1, 0, 0}, 0, 1}, {0x0007, {0, 0, 0}, 1, 0}, {0x0000, {1, 1, 1}, 0, 3},
        {0xFFF8, {1, 1, 1}, 0, 3},
    };
    vx_on_vblank_ack = [] { ++acks; };
    for (const Case& c : cases) {
        vx.irq_pending[0] = vx.irq_pending[1] = vx.irq_pending[2] = 1;
        acks = 0;
        rc_irq_level = -1;
        vx_video_write(6, c.value);
        EXPECT_EQ(vx.irq_pending[0], c.after[0]) << std::hex << c.value;
        EXPECT_EQ(vx.irq_pending[1], c.after[1]) << std::hex << c.value;
        EXPECT_EQ(vx.irq_pending[2], c.after[2]) << std::hex << c.value;
        EXPECT_EQ(acks, c.acked) << std::hex << c.value;
        EXPECT_EQ(rc_irq_level, c.level) << std::hex << c.value;
    }
    // The hook runs even when level 1 was not pending.
    vx.irq_pending[0] = 0;
    acks = 0;
    vx_video_write(6, 4);
    EXPECT_EQ(acks, 1);
    // Without a hook the acknowledge still clears the level.
    vx_on_vblank_ack = nullptr;
    vx.irq_pending[0] = 1;
    vx_video_write(6, 4);
    EXPECT_EQ(vx.irq_pending[0], 0);
}

TEST_F(VIDEO_SUITE(VideoRegs), LineCounterRead) {
    struct Case {
        int64_t since_frame;  // cycles - frame_base
        int anim;
        uint16_t want;
    };
    const Case cases[] = {
        {6 + 10 * 768, 0, 0x10A << 7},          // line 10
        {6 + 10 * 768 + 767, 0, 0x10A << 7},    // still line 10
        {5 + 10 * 768, 0, 0x109 << 7},          // six cycles late: still line 9
        {6 + 260 * 768, 0, 0xFC << 7},          // line 260
        {6 + 255 * 768, 0, 0x1FF << 7},         // last line counted from 0x100
        {6 + 256 * 768, 0, 0xF8 << 7},          // first of 0xF8-0xFF
        {6 + 263 * 768, 3, 0xFF << 7 | 3},      // last line, animation bits low
        {6 + 300 * 768, 0, 0xFF << 7},          // past the frame: held at 263
        {0, 0x0D, 0x100 << 7 | 5},              // counter's low 3 bits only
    };
    for (const Case& c : cases) {
        vx.frame_base = 123456;
        vx_cpu.cycles = vx.frame_base + c.since_frame;
        vx.anim_counter = static_cast<uint8_t>(c.anim);
        EXPECT_EQ(vx_video_read(3), c.want) << "cycles since frame " << c.since_frame;
    }
}

TEST_F(VIDEO_SUITE(VideoRegs), UnusedRegisterIgnored) {
    std::vector<uint8_t> before(sizeof vx);
    std::memcpy(before.data(), &vx, sizeof vx);
    vx_video_write(7, 0xFFFF);
    EXPECT_EQ(std::memcmp(before.data(), &vx, sizeof vx), 0);
}

}  // namespace
}  // namespace vt
