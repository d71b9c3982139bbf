// The stand-in game on the emulated board, played by small scripts: it
// boots in the profile's number of frames, shows its logo where the title
// logo capture looks, keeps its state at the profile's addresses, lists its
// bosses in the object list with code inside the profile's boss ranges, and
// is recognised by profile_supported() while the demo and a changed copy
// are not. The game's layout is described in demo/standin/README.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/profile.h"
#include "features/standin_fixture.h"
#include "files/romset.h"

namespace {

const GameProfile& P = game_profile;

// Sprite numbers and layout of the cartridge that the tests read.
constexpr int S_POOL = 200, N_POOL = 32;
constexpr uint32_t POOL = 0x102000, OBJ_SIZE = 0xB0;
using standin::PLAY_STATE;
constexpr uint32_t SETTINGS = 0x10FD8E;

using standin::ram8, standin::ram16, standin::ram32, standin::set8, standin::set16;
// Input bits of BoardInputs.
using standin::UP, standin::RIGHT, standin::A, standin::START, standin::COIN;

bool valid_object(uint32_t a) { return a >= 0x100000 && a <= 0x10EFFF; }

// The object list as the boss bar walks it: from head + 4 along offset 4.
constexpr auto objects_by_4 = standin::objects;

// And as the fast-forward walks it: from the head itself along offset 8.
std::vector<uint32_t> objects_by_8() {
    std::vector<uint32_t> out;
    uint32_t at = ram32(P.object_list + 8);
    while (at != P.object_list && valid_object(at) && out.size() < 400) {
        out.push_back(at);
        at = ram32(at + 8);
    }
    return out;
}

uint32_t handler(uint32_t obj) { return ram32(obj); }
int16_t health(uint32_t obj) { return static_cast<int16_t>(ram16(obj + P.health_offset)); }

// The first listed object of boss b that is not a part.
using standin::find_boss;

uint32_t score_p1() { return ram32(P.score_address); }

// The score's four bytes must all be BCD.
bool is_bcd(uint32_t v) {
    for (int i = 0; i < 8; ++i, v >>= 4)
        if ((v & 15) > 9) return false;
    return true;
}

class Standin : public standin::Game {
protected:
    void TearDown() override {
        vx_audio_enabled = 0;
    }
};

TEST_F(Standin, IsRecognisedByTheProfileAndTheDemoIsNot) {
    ASSERT_EQ(profile_supported(), 1) << "update the stand-in's digest in src/features/profile.cpp; "
                                         "QW_PROFILE_HASH=1 prints the program's";
    ASSERT_NE(profile_version(), nullptr);
    EXPECT_STREQ(profile_version()->label, "Tarnhelm stand-in");
    EXPECT_EQ(std::strlen(profile_version()->digest), 64u);

    // One byte changed inside a window: refused; outside every window: still accepted.
    const std::vector<uint8_t>& program = vx_roms.program;
    for (int w = 0; w < P.window_count; ++w) {
        std::vector<uint8_t> changed = program;
        changed[P.windows[w].start + (P.windows[w].end - P.windows[w].start) / 2] ^= 0x01;
        ProfileCache cache;
        EXPECT_EQ(profile_check(P, changed.data(), changed.size(), cache), 0) << "window " << w;
    }
    std::vector<uint8_t> outside = program;
    outside[0x0FFFF0] ^= 0xFF;
    ProfileCache cache;
    EXPECT_EQ(profile_check(P, outside.data(), outside.size(), cache), 1);

    RomSet demo;
    char error[1200] = {};
    ASSERT_EQ(vx_roms_load(demo, TARN_DEMO_DIR, error, sizeof error), 0) << error;
    ProfileCache demo_cache;
    EXPECT_EQ(profile_check(P, demo.program.data(), demo.program.size(), demo_cache), 0);
    vx_roms_free(demo);
}

TEST_F(Standin, BootIsExactlyTheProfilesFrames) {
    // Frames 0 .. boot_frames - 1 are the boot; frame boot_frames is the
    // first that takes a coin.
    const int boot = static_cast<int>(P.boot_frames);
    run(boot - 1);
    EXPECT_EQ(ram8(P.in_game_address), 0) << "still booting";
    run(1);
    EXPECT_EQ(vx.frame_counter, P.boot_frames);
    EXPECT_EQ(ram8(P.in_game_address), 1) << "title from the first interactive frame on";
    vx.inputs.control[0] = COIN;
    run(1);
    vx.inputs.control[0] = 0;
    run(1);
    vx.inputs.control[0] = START;
    run(1);
    vx.inputs.control[0] = 0;
    run(1);
    EXPECT_EQ(ram8(P.in_game_address), P.in_game_value) << "the coin of the first interactive frame counts";
    EXPECT_EQ(ram8(PLAY_STATE), 1);
    EXPECT_EQ(ram8(PLAY_STATE + 1), 0);
    EXPECT_EQ(ram8(P.mission_address), 0);
    EXPECT_EQ(ram8(P.lives_address[0]), 3);
    EXPECT_EQ(ram8(P.next_mission_address), 0);
    EXPECT_EQ(ram8(P.next_mission_address + 1), 0xFF);
    EXPECT_EQ(score_p1(), 0u);
    EXPECT_EQ(ram8(P.player_state + P.bombs_offset), 3);

    // A coin held through the boot is not counted.
    power_on();
    vx.inputs.control[0] = COIN;
    run(static_cast<int>(P.boot_frames) - 1);
    EXPECT_EQ(ram8(P.in_game_address), 0) << "still booting one frame before the end";
    vx.inputs.control[0] = 0;
    run(1);
    EXPECT_EQ(ram8(P.in_game_address), 1);
    press(START);
    EXPECT_EQ(ram8(P.in_game_address), 1) << "no credit was taken during the boot";
}

// What the title logo capture does: the trigger sprite's first tile (with
// its high bits from the attribute word) shows the title tile, and both
// captures hold pixels.
TEST_F(Standin, TitleShowsTheLogoAndTheTriggerTile) {
    // From power-on, as the logo capture searches.
    const int t = static_cast<int>(P.logo_trigger);
    auto trigger_tile = [t] {
        uint32_t tile = vx.vram[t * 64];
        uint32_t attr = vx.vram[t * 64 + 1];
        return tile | ((attr << 12) & 0xF0000);
    };
    int seen = -1;
    for (int f = 0; f < static_cast<int>(P.logo_frames) && seen < 0; ++f) {
        run(1);
        if (trigger_tile() == P.logo_tile) seen = f;
    }
    ASSERT_GE(seen, 0) << "the title tile never showed";
    run(30);
    ASSERT_EQ(trigger_tile(), P.logo_tile) << "the title stays up while the capture counts down";
    static uint32_t image[320 * 224];
    auto lit = [] {
        int n = 0;
        for (uint32_t px : image) n += px != 0;
        return n;
    };
    vx_video_capture_sprites(image, static_cast<int>(P.logo_sprites[0]), static_cast<int>(P.logo_sprites[1]));
    EXPECT_GT(lit(), 500) << "logo sprites";
    vx_video_capture_sprites(image, t, t);
    EXPECT_GT(lit(), 50) << "trigger sprite";
    // In a mission the logo and the trigger are gone.
    press(COIN);
    press(START);
    run(2);
    EXPECT_EQ(vx.vram[0x8200 + t] & 0x3F, 0);
    EXPECT_EQ(vx.vram[0x8200 + P.logo_sprites[0]] & 0x3F, 0);
}

TEST_F(Standin, ObjectListHoldsThePlayersAndIsCircularBothWays) {
    start_game();
    run(200);
    std::vector<uint32_t> by4 = objects_by_4(), by8 = objects_by_8();
    EXPECT_EQ(by4, by8) << "the link at offset 8 repeats the one at offset 4";
    ASSERT_FALSE(by4.empty());
    EXPECT_EQ(by4[0], P.player_objects[0]);
    EXPECT_EQ(ram32(by4.back() + 4), P.object_list) << "the list ends at its head";
    std::set<uint32_t> weak;
    for (uint32_t obj : by4)
        if (obj != P.player_objects[0]) {
            EXPECT_GE(obj, POOL);
            EXPECT_LT(health(obj), P.min_health) << "weak enemies are not taken for bosses";
            weak.insert(obj);
        }
    EXPECT_FALSE(weak.empty()) << "enemies come in during the stage";
}

// Holding right and fire plays mission 1 through: enemies shot score 100
// each in BCD, the boss shows up in the list with code in its range, its
// health falls, and the mission byte moves on.
TEST_F(Standin, MissionOneIsPlayedThroughToItsBoss) {
    start_game();
    vx.inputs.player[0] = RIGHT | A;
    ASSERT_TRUE(run_until(1500, [] { return score_p1() != 0; })) << "no enemy was shot";
    EXPECT_EQ(score_p1(), 0x00000100u);
    EXPECT_EQ(ram8(P.mission_address), 0);
    ASSERT_TRUE(run_until(1500, [] { return find_boss(0) != 0; })) << "no boss appeared";
    const uint32_t boss = find_boss(0);
    EXPECT_LE(health(boss), static_cast<int16_t>(P.bosses[0].full_health));
    EXPECT_GT(health(boss), static_cast<int16_t>(P.bosses[0].full_health) - 1000) << "seen as it comes in";
    EXPECT_EQ(ram8(boss + P.status_offset) & 0x80, 0);
    EXPECT_EQ(ram8(P.section_address), 16) << "the camera reached the stage's end";
    ASSERT_TRUE(run_until(600, [boss] { return health(boss) < static_cast<int16_t>(P.bosses[0].full_health); }));
    ASSERT_TRUE(run_until(1500, [] { return ram8(P.mission_address) == 1; })) << "the boss was not beaten";
    EXPECT_TRUE(is_bcd(score_p1()));
    EXPECT_GE(score_p1(), 0x00005100u) << "the boss is worth 5000";
    EXPECT_EQ(ram8(P.next_mission_address), 1);
    EXPECT_EQ(ram8(PLAY_STATE), 1);
    EXPECT_EQ(find_boss(0), 0u) << "the boss left the list";
}

// The developers' selector (high byte of the mission-select word) and the
// next-mission byte choose the start mission; the section byte the start
// point. Mission 6's boss is a parent with two parts sharing its health.
TEST_F(Standin, StartMissionsAndABossMadeOfParts) {
    at_title();
    set16(SETTINGS, 6 << 8);
    set8(P.section_address, 15);
    press(COIN);
    press(START);
    ASSERT_EQ(ram8(P.mission_address), 5);
    vx.inputs.player[0] = RIGHT | A;
    ASSERT_TRUE(run_until(400, [] { return find_boss(5) != 0; })) << "the boss of mission 6 did not come";
    run(60);
    const uint32_t boss = find_boss(5);
    int parts = 0;
    for (uint32_t obj : objects_by_4())
        if (ram32(obj + 12) == boss) {
            ++parts;
            EXPECT_GE(handler(obj), P.bosses[5].code_low);
            EXPECT_LE(handler(obj), P.bosses[5].code_high);
            EXPECT_EQ(health(obj), health(boss)) << "a part shows its owner's health";
        }
    EXPECT_EQ(parts, 2);

    // The next-mission bytes set at the title (as the cheats set them).
    at_title();
    set8(P.next_mission_address, 3);
    set8(P.mission_address, 3);
    press(COIN);
    press(START);
    EXPECT_EQ(ram8(P.mission_address), 3);
    EXPECT_EQ(ram8(P.next_mission_address), 3);
    EXPECT_EQ(ram8(P.next_mission_address + 1), 0xFF);
}

TEST_F(Standin, KillByteClearsTheWeakEnemiesOnly) {
    start_game();
    ASSERT_TRUE(run_until(300, [] { return objects_by_4().size() >= 2; }));
    set8(P.kill_address, 0xFF);
    run(1);
    EXPECT_EQ(objects_by_4(), std::vector<uint32_t>{P.player_objects[0]});
    EXPECT_EQ(ram8(P.kill_address), 0) << "the order lasts one frame";
    EXPECT_EQ(score_p1(), 0u) << "no score for ordered deaths";
}

// The blood byte (low byte of the blood word, which the front end forces to
// 1 when blood is on) turns the explosions red.
TEST_F(Standin, BloodByteColoursTheExplosions) {
    constexpr int S_EXPLO = 360, PAL_EXPLOSION = 0x17, PAL_RED = 0x16;
    for (int blood : {0, 1}) {
        start_game();
        set16(P.blood_address, static_cast<uint16_t>(blood));
        ASSERT_TRUE(run_until(300, [] { return objects_by_4().size() >= 2; }));
        set8(P.kill_address, 0xFF);
        run(2);
        EXPECT_EQ(vx.vram[S_EXPLO * 64 + 1] >> 8, blood ? PAL_RED : PAL_EXPLOSION) << "blood " << blood;
    }
}

// Standing still without firing, the enemies get through: lives go, then
// the continue countdown (player state 2), then game over and the title.
TEST_F(Standin, LivesLostThenContinueThenGameOver) {
    start_game();
    ASSERT_TRUE(run_until(2000, [] { return ram8(P.lives_address[0]) == 2; })) << "never hit";
    EXPECT_EQ(ram8(PLAY_STATE), 1);
    set8(P.lives_address[0], 1);
    ASSERT_TRUE(run_until(2000, [] { return ram8(PLAY_STATE) == 2; })) << "the last life was never lost";
    EXPECT_EQ(ram8(P.lives_address[0]), 0);
    EXPECT_EQ(ram8(P.in_game_address), P.in_game_value) << "still a game while the countdown runs";
    run(60);
    EXPECT_EQ(ram8(PLAY_STATE), 2);
    set16(P.player_objects[0] + 0x30, 30);  // the countdown's last half second
    ASSERT_TRUE(run_until(40, [] { return ram8(PLAY_STATE) == 0; }));
    EXPECT_EQ(ram8(P.in_game_address), 4) << "game over";
    EXPECT_EQ(ram8(P.next_mission_address), 0);
    EXPECT_EQ(ram8(P.next_mission_address + 1), 0);
    ASSERT_TRUE(run_until(300, [] { return ram8(P.in_game_address) == 1; })) << "back to the title";
}

TEST_F(Standin, CreditsContinueAndJoin) {
    start_game();
    set8(P.lives_address[0], 1);
    ASSERT_TRUE(run_until(3000, [] { return ram8(PLAY_STATE) == 2; }));
    press(COIN);
    press(START);
    EXPECT_EQ(ram8(PLAY_STATE), 1);
    EXPECT_EQ(ram8(P.lives_address[0]), 3);
    EXPECT_EQ(score_p1(), 0u);

    // Player 2 joins with a credit.
    start_game();
    press(COIN);
    press(START, 3, 1);
    EXPECT_EQ(ram8(PLAY_STATE + 1), 1);
    EXPECT_EQ(ram8(P.lives_address[1]), 3);
    run(1);
    std::vector<uint32_t> list = objects_by_4();
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list[1], P.player_objects[1]);
}

// The main loop waits for the next frame inside the profile's safe range,
// and the spawn routine called there with the profile's record adds an
// object to the list.
TEST_F(Standin, RoutinesAndTablesAtTheProfilesAddresses) {
    start_game();
    run(10);
    EXPECT_GE(vx_cpu.pc, P.safe_pc_from);
    EXPECT_LT(vx_cpu.pc, P.safe_pc_to);
    EXPECT_EQ(ram8(0x100000 + P.debug_byte), 1) << "one frame per pass of the main loop";
    const size_t before = objects_by_4().size();
    const uint32_t record = 0x10E000;
    const uint8_t bytes[10] = {P.spawn_template[0], 10, P.spawn_template[2], P.spawn_template[3], 0x02, 0xEC,
                               static_cast<uint8_t>(P.spawn_x >> 8), static_cast<uint8_t>(P.spawn_x),
                               static_cast<uint8_t>(P.spawn_y >> 8), static_cast<uint8_t>(P.spawn_y)};
    for (int i = 0; i < 10; ++i) bus_w8(record + i, bytes[i]);
    uint32_t d[8] = {}, a[8] = {};
    a[0] = record;
    a[5] = 0x108000;
    a[6] = P.spawn_a6;
    a[7] = 0x10E800;
    ASSERT_EQ(vx_call68k(P.spawn_routine, d, a, 100000), 1);
    EXPECT_EQ(objects_by_4().size(), before + 1);

    // The ROM tables sit where the profile says: ammunition per weapon as
    // words, types and normal forms as bytes.
    auto rom8 = [](uint32_t a) { return vx_roms.program[a]; };
    EXPECT_EQ(rom8(P.weapon_type_table), 0);
    EXPECT_EQ(rom8(P.weapon_type_table + 1), 1) << "weapon 2 fires double";
    EXPECT_EQ(rom8(P.ammo_table + 2) << 8 | rom8(P.ammo_table + 3), 200);
    for (int w = 0; w < P.weapon_count; ++w) EXPECT_EQ(rom8(P.normal_form_table + w), 0);
    // A weapon with ammunition fires double shots and runs dry.
    start_game();
    set8(P.player_state + P.weapon_offset, 1);
    set16(P.player_state + P.ammo_offset, 4);
    vx.inputs.player[0] = A;
    run(40);
    EXPECT_EQ(ram8(P.player_state + P.weapon_offset), 0);
    EXPECT_EQ(ram16(P.player_state + P.ammo_offset), 0);

    // Form 2 runs out after its time unless the keep word reads 4.
    start_game();
    const uint32_t obj = P.player_objects[0];
    set8(obj + 0x94, 2);
    run(2);
    ASSERT_EQ(ram8(obj + P.form_offset), 2);
    const uint16_t t0 = ram16(P.player_state + P.form_timer_offset);
    EXPECT_GT(t0, 1900);
    set16(P.keep_form_address, P.keep_form_value);
    run(20);
    EXPECT_EQ(ram16(P.player_state + P.form_timer_offset), t0);
    // Asked for the normal form (as the cheats do through byte 0x94).
    set8(obj + 0x94, 0);
    run(2);
    EXPECT_EQ(ram8(obj + P.form_offset), 0);
    set8(obj + 0x94, 2);
    run(2);
    ASSERT_EQ(ram8(obj + P.form_offset), 2);
    set16(P.keep_form_address, 0);
    set16(P.player_state + P.form_timer_offset, 5);
    run(10);
    EXPECT_EQ(ram8(obj + P.form_offset), 0) << "back to the weapon's normal form";
}

// The game's own debug switches, at the profile's word with the masks of
// the cheats page (invincible, infinite bombs, infinite ammunition, D kills
// all enemies).
TEST_F(Standin, DebugSwitchesChangeThePlay) {
    start_game();
    set16(P.dips_address, static_cast<uint16_t>(P.dip_masks[0] | P.dip_masks[1] | P.dip_masks[2] | P.dip_masks[3]));
    ASSERT_TRUE(run_until(1200, [] { return objects_by_4().size() >= 3; }));
    // Button D: the weak enemies go (the order reaches them the next frame).
    vx.inputs.player[0] = 0x80;
    run(1);
    vx.inputs.player[0] = 0;
    run(2);
    EXPECT_EQ(objects_by_4(), std::vector<uint32_t>{P.player_objects[0]});
    // A bomb is not used up; nor is ammunition.
    vx.inputs.player[0] = 0x20;
    run(1);
    vx.inputs.player[0] = 0;
    run(1);
    EXPECT_EQ(ram8(P.player_state + P.bombs_offset), 3);
    set8(P.player_state + P.weapon_offset, 1);
    set16(P.player_state + P.ammo_offset, 4);
    vx.inputs.player[0] = A;
    run(40);
    vx.inputs.player[0] = 0;
    EXPECT_EQ(ram16(P.player_state + P.ammo_offset), 4);
    EXPECT_EQ(ram8(P.player_state + P.weapon_offset), 1);
    // Standing in the enemies' way costs nothing.
    run(800);
    EXPECT_EQ(ram8(P.lives_address[0]), 3);
}

// Developer mode (both words' high bytes 1): the cheats' button sequence
// (select held, D twice) opens the developer menu, which starts a chosen
// mission.
TEST_F(Standin, DeveloperMenuOpensWithTheCheatsSequence) {
    start_game();
    run(100);
    auto sequence = [] {
        for (int f = 0; f < 70; ++f) {
            vx.inputs.control[0] = (f < 30 || (f >= 40 && f < 70)) ? 0x02 : 0;
            vx.inputs.player[0] = ((f >= 6 && f <= 9) || (f >= 46 && f <= 49)) ? 0x80 : 0;
            run(1);
        }
        release();
        run(1);
    };
    sequence();
    auto menu_shown = [] {
        std::string row;
        for (int c = 12; c < 26; ++c) row += static_cast<char>(vx.vram[0x7000 + c * 32 + 9] & 0x7F);
        return row == "DEVELOPER MENU";
    };
    EXPECT_FALSE(menu_shown()) << "not without developer mode";
    set16(P.devmode_addresses[0], 0x0100);
    set16(P.devmode_addresses[1], 0x0100);
    sequence();
    ASSERT_TRUE(menu_shown());
    for (int i = 0; i < 2; ++i) {
        vx.inputs.player[0] = 0x02;  // down
        run(1);
        release();
        run(1);
    }
    vx.inputs.player[0] = A;
    run(1);
    release();
    run(2);
    EXPECT_EQ(ram8(P.mission_address), 2);
    EXPECT_EQ(ram8(P.in_game_address), P.in_game_value);
    EXPECT_FALSE(menu_shown());
}

// Sound: the game sends a mode byte and then the command, and the stop
// sequence at game over; every effect of the rumble table plays on the
// driver, with the sound board running alone as the sound test runs it.
std::vector<uint8_t> sent;
void record_command(uint8_t c) { sent.push_back(c); }

bool has_pair(uint8_t mode, uint8_t command) {
    for (size_t i = 0; i + 1 < sent.size(); ++i)
        if (sent[i] == mode && sent[i + 1] == command) return true;
    return false;
}

TEST_F(Standin, SoundCommandsAndTheirEffects) {
    at_title();
    sent.clear();
    vx_sound_listen(record_command);
    press(COIN);
    press(START);
    vx.inputs.player[0] = RIGHT | A;
    run_until(1500, [] { return score_p1() != 0; });
    run(20);
    vx.inputs.player[0] = 0;
    set8(P.lives_address[0], 0);
    set8(PLAY_STATE, 2);
    set8(P.player_objects[0] + 0x31, 2);  // the continue countdown's last frames
    run(10);
    vx_sound_unlisten(record_command);
    EXPECT_TRUE(has_pair(0x00, 0x20)) << "mission tune";
    EXPECT_TRUE(has_pair(0x10, 0x8C)) << "shot";
    EXPECT_TRUE(has_pair(0x10, 0x21)) << "explosion";
    const std::vector<uint8_t> stop = {0x03, 0x03, 0x06};
    EXPECT_NE(std::search(sent.begin(), sent.end(), stop.begin(), stop.end()), sent.end()) << "game over";
    for (size_t i = 0; i < sent.size(); ++i)
        if (sent[i] >= 0x20) {
            ASSERT_GT(i, 0u);
            EXPECT_TRUE(sent[i - 1] == 0x00 || sent[i - 1] == 0x10 || sent[i - 1] == 0x11)
                << "command " << int(sent[i]) << " without its mode";
        }

    // Every effect of the rumble table, each from the silent title.
    for (int i = 0; i < P.rumble_count; ++i) {
        at_title();
        vx_audio_enabled = 1;
        int16_t drain[2 * 2048];
        auto peak_of_frames = [&drain](int frames) {
            int peak = 0;
            for (int f = 0; f < frames; ++f) {
                vx_sound_only_advance(202752);
                for (size_t n; (n = vx_audio_read(drain, 2048)) > 0;)
                    for (size_t k = 0; k < 2 * n; ++k) peak = std::max(peak, std::abs(int(drain[k])));
            }
            return peak;
        };
        while (vx_audio_read(drain, 2048) > 0) {
        }
        vx_sound_only_command(0x10);
        ASSERT_LT(peak_of_frames(1), 100) << "silent before effect " << std::hex << int(P.rumble[i].command);
        vx_sound_only_command(P.rumble[i].command);
        EXPECT_GT(peak_of_frames(20), 500) << "effect " << std::hex << int(P.rumble[i].command);
    }
}

// A whole game by the script demo/standin/full_game.txt (the one the
// README runs headless), from power-on: right and fire all the way through
// six missions and six bosses, each boss found in the list in its own code
// range; the mission byte ends at the mission count with the player still
// in play, then the ending, game over and the title.
struct Span {
    uint64_t first, last;
    uint8_t player, control;
};

std::vector<Span> read_script(const char* path) {
    std::vector<Span> spans;
    FILE* f = std::fopen(path, "r");
    if (!f) return spans;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        Span s{};
        unsigned long long a = 0, b = 0;
        int used = 0;
        if (std::sscanf(line, "%llu %llu%n", &a, &b, &used) != 2) continue;
        s.first = a;
        s.last = b;
        for (char* w = std::strtok(line + used, " \t\r\n"); w; w = std::strtok(nullptr, " \t\r\n")) {
            const std::string word = w;
            if (word == "right") s.player |= RIGHT;
            else if (word == "a") s.player |= A;
            else if (word == "up") s.player |= UP;
            else if (word == "coin1") s.control |= COIN;
            else if (word == "start1") s.control |= START;
            else ADD_FAILURE() << "the test does not know the script word " << word;
        }
        spans.push_back(s);
    }
    std::fclose(f);
    return spans;
}

TEST_F(Standin, AWholeGameThroughSixBosses) {
#ifdef TARN_SANITIZED
    GTEST_SKIP() << "about 4,500 frames; the Release run covers it";
#endif
    const std::vector<Span> script = read_script(TARN_SOURCE_DIR "/demo/standin/full_game.txt");
    ASSERT_EQ(script.size(), 3u);
    auto play = [&script](int max, const std::function<bool()>& done) {
        for (int i = 0; i < max; ++i) {
            vx.inputs.player[0] = vx.inputs.control[0] = 0;
            for (const Span& s : script)
                if (vx.frame_counter >= s.first && vx.frame_counter <= s.last) {
                    vx.inputs.player[0] |= s.player;
                    vx.inputs.control[0] |= s.control;
                }
            run(1);
            if (done()) return true;
        }
        return false;
    };
    ASSERT_TRUE(play(400, [] { return ram8(P.in_game_address) == P.in_game_value; }));
    for (int m = 0; m < P.mission_count; ++m) {
        ASSERT_EQ(ram8(P.mission_address), m);
        ASSERT_TRUE(play(2000, [m] { return find_boss(m) != 0; })) << "no boss in mission " << m + 1;
        const uint32_t code = handler(find_boss(m));
        EXPECT_GE(code, P.bosses[m].code_low);
        EXPECT_LE(code, P.bosses[m].code_high);
        ASSERT_TRUE(play(2000, [m] { return ram8(P.mission_address) == m + 1; }))
            << "boss " << m + 1 << " was not beaten";
        EXPECT_EQ(ram8(PLAY_STATE), 1) << "in play as the mission byte moves on";
    }
    EXPECT_EQ(ram8(P.mission_address), P.mission_count);
    EXPECT_EQ(ram8(P.in_game_address), 3) << "the ending";
    EXPECT_TRUE(is_bcd(score_p1()));
    EXPECT_GE(score_p1(), 0x00030000u);
    ASSERT_TRUE(play(400, [] { return ram8(PLAY_STATE) == 0; })) << "the ending ends the game";
    EXPECT_EQ(ram8(P.mission_address), P.mission_count) << "the mission byte stays past the last mission";
    ASSERT_TRUE(play(300, [] { return ram8(P.in_game_address) == 1; }));
    EXPECT_LE(vx.frame_counter, script.back().last) << "the script holds its inputs long enough";
}

}  // namespace
