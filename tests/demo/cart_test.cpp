// The built demo cartridge on the emulated board: it loads like a release,
// boots through its BIOS, draws with the cartridge's fix font, colours its
// backdrop from the raster timer, answers the controls, keeps its run count
// in backup RAM and plays its sound parts when its schedule says.
//
// The cartridge's own layout (sprite numbers, where the HUD prints what,
// the sound schedule) is described in demo/README.md.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "files/romset.h"

namespace {

// Sprite numbers and fix palettes of the cartridge.
constexpr int S_BULLETS = 164, S_EXPLOSIONS = 180, S_SHIP1 = 188, S_SHIP2 = 190;
constexpr int PAL_TITLE = 1, PAL_LIT = 2, PAL_DIM = 3;

uint16_t fix_word(int col, int row) { return vx.vram[0x7000 + col * 32 + row]; }

std::string fix_text(int col, int row, int len) {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(fix_word(col + i, row) & 0x7F);
    return s;
}

int fix_palette(int col, int row) { return fix_word(col, row) >> 12; }
int sprite_size(int s) { return vx.vram[0x8200 + s] & 0x3F; }
int sprite_x(int s) { return vx.vram[0x8400 + s] >> 7; }

uint32_t backup_long(int offset) {
    const uint8_t* b = &vx.backup_ram[offset];
    return uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

class DemoCart : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char error[1200] = {};
        loaded = vx_roms_load(vx_roms, TARN_DEMO_DIR, error, sizeof error) == 0;
        load_error = error;
        rc_interpreter_only = 1;
        rc_interpreter_init();
    }
    static void TearDownTestSuite() { vx_roms_free(vx_roms); }

    void SetUp() override {
        ASSERT_TRUE(loaded) << "the demo cartridge in " << TARN_DEMO_DIR << " does not load: " << load_error;
        power_on();
    }
    void TearDown() override { vx_audio_enabled = 0; }

    static void power_on() {
        vx_rtc_set(2000, 1, 1, 6, 12, 0, 0);  // Saturday
        vx_power_on();
    }

    static void run(int frames) {
        for (int i = 0; i < frames; ++i) {
            vx_run_frame();
            int16_t drain[2 * 2048];
            while (vx_audio_read(drain, 2048) > 0) {
            }
        }
    }

    // Runs until the BIOS has handed over; returns the board frame at which
    // the cartridge took the vectors.
    static uint64_t boot() {
        while (!vx.cart_vectors && vx.frame_counter < 400) run(1);
        EXPECT_TRUE(vx.cart_vectors) << "the BIOS never started the cartridge";
        uint64_t start = vx.frame_counter;
        run(20);
        return start;
    }

    static void release_all() {
        vx.inputs.player[0] = vx.inputs.player[1] = 0;
        vx.inputs.control[0] = vx.inputs.control[1] = 0;
        vx.inputs.test_port = 0x80;
    }

    static bool loaded;
    static std::string load_error;
};
bool DemoCart::loaded = false;
std::string DemoCart::load_error;

TEST_F(DemoCart, LoadsAsUnverifiedReleaseFiles) {
    EXPECT_EQ(vx_roms.source, 1);
    EXPECT_EQ(vx_roms.verified, 0);
    EXPECT_NE(std::string(vx_roms.description).find("(unverified)"), std::string::npos) << vx_roms.description;
}

TEST_F(DemoCart, BiosScreenThenCartridge) {
    run(100);
    // The BIOS's own screen, in the board's fix font.
    EXPECT_EQ(vx.cart_fix, 0);
    EXPECT_EQ(vx.cart_vectors, 0);
    EXPECT_EQ(fix_text(11, 5, 17), "VEXA ARCADE BOARD");
    EXPECT_EQ(fix_text(26, 10, 2), "OK") << "work RAM test";
    EXPECT_EQ(fix_text(17, 12, 19), "2000-01-01 12:00:00") << "calendar read at boot";
    EXPECT_EQ(fix_text(26, 14, 2), "OK") << "the Z80 answered the ping";
    EXPECT_EQ(fix_text(4, 19, 23), "TARN SHOWCASE CARTRIDGE");
    boot();
    EXPECT_EQ(vx.cart_fix, 1);
    EXPECT_EQ(fix_text(8, 2, 23), "TARN SHOWCASE CARTRIDGE");
    EXPECT_EQ(fix_text(1, 3, 14), "2000-01-01 SAT");
    EXPECT_EQ(fix_text(16, 3, 2), "12") << "hours (the colons blink)";
}

TEST_F(DemoCart, TitleIsDrawnWithTheCartridgeFont) {
    boot();
    // 'T' is the title's first character, at column 8 of row 2 (picture rows
    // 0-7). The cartridge font shades the face row by row (colour 1 on the
    // top row, 2 on the next) and drops a shadow (colour 15) down and right;
    // the board's font would use colour 1 throughout.
    auto colour = [](int c) { return vx.palette_argb[PAL_TITLE * 16 + c]; };
    auto pixel = [](int x, int y) { return vx.frame[y * 320 + x]; };
    for (int x = 65; x <= 69; ++x) EXPECT_EQ(pixel(x, 0), colour(1)) << "top bar of T at x " << x;
    EXPECT_EQ(pixel(67, 1), colour(2)) << "stem of T";
    EXPECT_EQ(pixel(66, 1), colour(15)) << "shadow under the bar";
    EXPECT_EQ(pixel(68, 1), colour(15)) << "shadow under the bar";
}

TEST_F(DemoCart, BackdropBandsFollowTheRasterTimer) {
    boot();
    run(3);
    // The most common colour of a row is the backdrop there.
    auto backdrop = [](int y) {
        std::map<uint32_t, int> count;
        for (int x = 0; x < 320; ++x) ++count[vx.frame[y * 320 + x]];
        uint32_t best = 0;
        int most = 0;
        for (auto [c, n] : count)
            if (n > most) most = n, best = c;
        return best;
    };
    // The sky between the top texts and the landscape: a new colour exactly
    // every eight rows.
    for (int band = 3; band < 16; ++band) {
        uint32_t c = backdrop(band * 8);
        for (int y = band * 8 + 1; y < band * 8 + 8; ++y) EXPECT_EQ(backdrop(y), c) << "row " << y;
        EXPECT_NE(backdrop(band * 8 + 8), c) << "no change at row " << band * 8 + 8;
    }
}

TEST_F(DemoCart, ControlsChangeThePicture) {
    boot();
    size_t size = 0;
    uint8_t* booted = vx_state_save(&size);
    ASSERT_NE(booted, nullptr);
    struct Case {
        const char* name;
        std::function<void()> press;
        int frames;
        std::function<void()> check;
    };
    int ship_x = 0;
    std::array<uint32_t, 4> notes{};
    const Case cases[] = {
        {"right moves ship 1", [] { vx.inputs.player[0] = 0x08; }, 30,
         [&] { EXPECT_GE(sprite_x(S_SHIP1) - ship_x, 50) << "from x " << ship_x; }},
        {"left moves ship 1", [] { vx.inputs.player[0] = 0x04; }, 10,
         [&] { EXPECT_LT(sprite_x(S_SHIP1), ship_x); }},
        {"button A fires with a blip", [] { vx.inputs.player[0] = 0x10; }, 4,
         [&] {
             int listed = 0;
             for (int s = S_BULLETS; s < S_BULLETS + 8; ++s) listed += sprite_size(s) == 1;
             EXPECT_GE(listed, 1);
             EXPECT_GT(vx_notes[VX_NOTE_SSG], notes[VX_NOTE_SSG]);
         }},
        {"button B blows up the saucers", [] { vx.inputs.player[0] = 0x20; }, 3,
         [&] {
             int listed = 0;
             for (int s = S_EXPLOSIONS; s < S_EXPLOSIONS + 8; ++s) listed += sprite_size(s) == 1;
             EXPECT_GE(listed, 1);
             EXPECT_GT(vx_notes[VX_NOTE_ADPCM_A], notes[VX_NOTE_ADPCM_A]);
         }},
        {"button C shades the screen", [] { vx.inputs.player[0] = 0x40; }, 3,
         [] {
             EXPECT_EQ(vx.shadow, 1);
             EXPECT_EQ(fix_palette(28, 28), PAL_LIT) << "SHADOW";
         }},
        {"coin 1 adds a credit with a chime", [] { vx.inputs.control[0] = 0x04; }, 2,
         [&] {
             run(2);
             EXPECT_EQ(fix_text(8, 28, 2), "01");
             EXPECT_GT(vx_notes[VX_NOTE_SSG], notes[VX_NOTE_SSG]);
         }},
        {"coin 2 adds a credit", [] { vx.inputs.control[1] = 0x04; }, 2,
         [] {
             run(2);
             EXPECT_EQ(fix_text(8, 28, 2), "01");
         }},
        {"player 2 start brings ship 2", [] { vx.inputs.control[1] = 0x01; }, 2,
         [] {
             EXPECT_EQ(sprite_size(S_SHIP2), 2);
             EXPECT_EQ(fix_palette(33, 4), PAL_LIT) << "player 2's score";
         }},
        {"the test button lights TEST", [] { vx.inputs.test_port = 0x00; }, 2,
         [] {
             EXPECT_EQ(fix_palette(23, 28), PAL_LIT);
             release_all();
             run(2);
             EXPECT_EQ(fix_palette(23, 28), PAL_DIM);
         }},
        {"player 1 start lights ST", [] { vx.inputs.control[0] = 0x01; }, 2,
         [] { EXPECT_EQ(fix_palette(14, 27), PAL_LIT); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(vx_state_load(booted, size), 0);
        ship_x = sprite_x(S_SHIP1);
        std::copy(std::begin(vx_notes), std::end(vx_notes), notes.begin());
        c.press();
        run(c.frames);
        c.check();
        release_all();
    }
    std::free(booted);
}

TEST_F(DemoCart, BackupRamCountsRuns) {
    auto check = [](uint32_t runs) {
        EXPECT_EQ(std::memcmp(vx.backup_ram, "TARNSAVE", 8), 0);
        EXPECT_EQ(backup_long(8), runs);
        EXPECT_EQ(fix_text(34, 3, 4), std::string(runs < 10 ? "000" : "00") + std::to_string(runs));
        EXPECT_EQ(vx.backup_unlocked, 0) << "left unlocked";
    };
    boot();
    check(1);
    // A second run with the battery-backed contents kept, as the front end does.
    std::vector<uint8_t> kept(vx.backup_ram, vx.backup_ram + sizeof vx.backup_ram);
    power_on();
    std::memcpy(vx.backup_ram, kept.data(), kept.size());
    boot();
    check(2);
    // A damaged record starts again from the first run.
    kept.assign(vx.backup_ram, vx.backup_ram + sizeof vx.backup_ram);
    kept[11] ^= 0x40;
    power_on();
    std::memcpy(vx.backup_ram, kept.data(), kept.size());
    boot();
    check(1);
}

// The sound parts start at fixed frames after the cartridge starts (the
// command goes out on the frame; the driver plays it on its next tick);
// the program bank changes every 480 frames.
TEST_F(DemoCart, TheShowFollowsItsSchedule) {
    vx_audio_enabled = 1;
    uint64_t start = boot();
    struct Part {
        const char* name;
        int frame;  // after the cartridge starts
        int counter;
    };
    const Part parts[] = {
        {"FM tune", 30, VX_NOTE_FM},          {"ADPCM-A drums", 270, VX_NOTE_ADPCM_A},
        {"SSG arpeggio", 510, VX_NOTE_SSG},   {"SSG noise", 600, VX_NOTE_SSG},
        {"ADPCM-B voice", 690, VX_NOTE_ADPCM_B},
    };
    int peak = 0;
    auto run_to = [&](uint64_t frame) {
        while (vx.frame_counter < start + frame) {
            vx_run_frame();
            int16_t buffer[2 * 2048];
            size_t n;
            while ((n = vx_audio_read(buffer, 2048)) > 0)
                for (size_t i = 0; i < 2 * n; ++i) peak = std::max(peak, std::abs(int(buffer[i])));
        }
    };
    for (const auto& p : parts) {
        // Quiet on its counter for a while before its frame...
        run_to(std::max(0, p.frame - 40));
        uint32_t before = vx_notes[p.counter];
        run_to(p.frame - 4);
        EXPECT_EQ(vx_notes[p.counter], before) << p.name << " started early";
        // ...and started within a quarter of a second (the drums wait for
        // the tune's next eighth note).
        run_to(p.frame + 16);
        EXPECT_GT(vx_notes[p.counter], before) << p.name << " did not start";
        if (p.counter == VX_NOTE_FM) {
            run_to(p.frame + 30);
            EXPECT_GT(peak, 2000) << "the tune is not heard";
        }
    }
    run_to(480 + 5);
    EXPECT_EQ(vx.bank_base, 0x200000u);
    EXPECT_EQ(fix_text(6, 29, 14), "1 FIGURE EIGHT");
    EXPECT_EQ(vx.watchdog_resets, 0u);
    EXPECT_EQ(vx.unmapped_reads, 0u);
    EXPECT_EQ(vx.unmapped_writes, 0u);
}

}  // namespace
