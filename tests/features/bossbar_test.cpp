// The boss health bar: tracking on object lists built in work RAM (two
// bosses, parts, rising health, deaths, long lists), the real stand-in game
// with its first boss, and the gauge drawn on a software renderer.
#include <SDL3/SDL.h>

#include <cstring>
#include <string>

#include "features/bossbar.h"
#include "features/standin_fixture.h"
#include "ui/bossbar_draw.h"
#include "ui/font.h"

using namespace standin;

namespace {

struct Obj {
    uint32_t address;
    uint32_t handler;
    uint16_t health;
    uint8_t status = 0;
    uint32_t parent = 0;
};

// Links the objects into the game's circular list, in the given order.
void make_list(const std::vector<Obj>& list) {
    const uint32_t head = P.object_list;
    set32(head + 4, list.empty() ? head : list[0].address);
    for (size_t i = 0; i < list.size(); ++i) {
        const Obj& o = list[i];
        set32(o.address, o.handler);
        const uint32_t next = i + 1 < list.size() ? list[i + 1].address : head;
        set32(o.address + 4, next);
        set32(o.address + 8, next);
        set32(o.address + 12, o.parent);
        set16(o.address + P.health_offset, o.health);
        set8(o.address + P.status_offset, o.status);
    }
}

void set_health(uint32_t obj, uint16_t h) { set16(obj + P.health_offset, h); }

// One tracking frame, with the board's frame counter moving on as it would.
void track(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
        ++vx.frame_counter;
        bossbar_frame();
    }
}

std::string shown() { return bossbar_describe(); }

constexpr uint32_t PLAYER = 0x1014C4, OBJ1 = 0x102000, OBJ2 = 0x1020B0, OBJ3 = 0x102160;

class BossBar : public Game {
protected:
    void SetUp() override {
        Game::SetUp();
        std::memset(vx.ram, 0, sizeof vx.ram);
        vx.frame_counter = 1000;
        bossbar_reset();
    }
    uint32_t code(int boss) const { return P.bosses[boss].code_low + 2; }
};

TEST_F(BossBar, EngagesOnlyOnDamageAfterThirtyFramesOfSight) {
    make_list({{PLAYER, 0x1000, 100}, {OBJ1, code(0), 5000}});
    track(10);
    set_health(OBJ1, 4900);  // hurt too early: the game may still be setting it up
    track(1);
    EXPECT_EQ(shown(), "");
    track(25);
    EXPECT_EQ(shown(), "") << "seen but not hit: no bar";
    set_health(OBJ1, 4800);
    track(1);
    EXPECT_EQ(shown(), "IRON COLOSSUS MK2 102000 4800/5000");
    EXPECT_EQ(bossbar.e[bossbar_current()].engaged_at, vx.frame_counter);
}

TEST_F(BossBar, FollowsTheMostRecentlyHitOfTwoBosses) {
    make_list({{OBJ1, code(1), 3500}, {OBJ2, code(2), 5500}});
    track(40);
    set_health(OBJ2, 5000);
    track(1);
    EXPECT_EQ(shown(), "DREAD CRAWLER 1020B0 5000/5500");
    track(5);
    set_health(OBJ1, 3000);
    track(1);
    EXPECT_EQ(shown(), "STORM WING 102000 3000/3500");
    set_health(OBJ2, 4000);
    track(1);
    EXPECT_EQ(shown(), "DREAD CRAWLER 1020B0 4000/5500");
    // Both hit on the same frame: the lower slot wins the tie.
    set_health(OBJ1, 2000);
    set_health(OBJ2, 3000);
    track(1);
    EXPECT_EQ(shown(), "STORM WING 102000 2000/3500");
}

TEST_F(BossBar, APartSharingItsParentsHealthIsNotABoss) {
    // The boss and two parts: the one showing its owner's health is left
    // out, the one with health of its own is tracked as a boss.
    make_list({{OBJ1, code(5), 6500}, {OBJ2, code(5) + 12, 6500, 0, OBJ1}, {OBJ3, code(5) + 12, 800, 0, OBJ1}});
    track(1);
    int used = 0;
    for (const BossSlot& s : bossbar.e) used += s.object != 0;
    EXPECT_EQ(used, 2);
    EXPECT_EQ(bossbar.e[0].object, OBJ1);
    EXPECT_EQ(bossbar.e[1].object, OBJ3);
}

TEST_F(BossBar, FullFollowsHealthTheGameAdds) {
    struct Case {
        uint16_t start, later;
        int32_t full;
    };
    const Case cases[] = {
        {4000, 4000, 5000},    // below the table value: the table's full
        {5200, 5600, 5600},    // raised by the game: follows it
        {5200, 0x7000, 5200},  // beyond the ceiling: ignored
    };
    for (const Case& c : cases) {
        bossbar_reset();
        make_list({{OBJ1, code(0), c.start}});
        track(1);
        set_health(OBJ1, c.later);
        track(1);
        EXPECT_EQ(bossbar.e[0].full, c.full) << c.start << " then " << c.later;
    }
    // Weak objects, objects outside the boss ranges and dying ones are not taken.
    bossbar_reset();
    make_list({{OBJ1, code(0), static_cast<uint16_t>(P.min_health - 1)}, {OBJ2, 0x1000, 5000}, {OBJ3, code(0), 5000, 0x80}});
    track(1);
    for (const BossSlot& s : bossbar.e) EXPECT_EQ(s.object, 0u);
}

TEST_F(BossBar, DeathShowsAnEmptyBarThatFadesThenFreesTheSlot) {
    make_list({{OBJ1, code(4), 5000}});
    track(31);
    set_health(OBJ1, 1000);
    track(1);
    set8(OBJ1 + P.status_offset, 0x80);
    track(1);
    EXPECT_EQ(shown(), "HYDRA 102000 0/5000 dead");
    // The frame of death counts the first two frames of the fade.
    track(88);
    EXPECT_EQ(shown(), "HYDRA 102000 0/5000 dead") << "current for 90 frames while fading";
    track(1);
    EXPECT_EQ(shown(), "");
    track(600);
    EXPECT_EQ(bossbar.e[0].object, 0u) << "freed about 690 frames after";

    // Vanishing from the list after being hurt counts as beaten; unhurt it
    // just goes.
    bossbar_reset();
    make_list({{OBJ1, code(4), 5000}});
    track(31);
    set_health(OBJ1, 4000);
    track(1);
    make_list({});
    track(1);
    EXPECT_EQ(shown(), "HYDRA 102000 0/5000 dead");
}

TEST_F(BossBar, WalkStopsAfterFourHundredObjects) {
    // A chain that never returns to the head: the boss past the 400th
    // object is not reached, one before it is.
    std::vector<Obj> chain;
    for (uint32_t i = 0; i < 450; ++i) chain.push_back({0x102000 + i * 0x60, 0x1000, 10});
    chain[420].handler = code(3);
    chain[420].health = 4000;
    make_list(chain);
    set32(chain.back().address + 4, chain[0].address);  // a loop without the head
    track(1);
    EXPECT_EQ(bossbar.e[0].object, 0u);
    chain[420].handler = 0x1000;
    chain[399].handler = code(3);
    chain[399].health = 4000;
    make_list(chain);
    track(1);
    EXPECT_EQ(bossbar.e[0].object, chain[399].address);
}

TEST_F(BossBar, ResetForgetsEverything) {
    make_list({{OBJ1, code(0), 5000}});
    track(40);
    set_health(OBJ1, 4000);
    track(1);
    ASSERT_NE(shown(), "");
    bossbar_reset();
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(bossbar.shown_slot, -1);
    EXPECT_LT(bossbar.shown, 0.0f);
}

// The gauge on a software renderer: it slides in, the filled part follows
// the health from the bottom, and the name runs down the left side.
TEST_F(BossBar, GaugeFillsFromTheBottomWithTheHealthLeft) {
    SDL_Surface* surface = SDL_CreateSurface(640, 448, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(surface, nullptr);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(ui_font_init(r), 0);
    const SDL_FRect rect{0, 0, 640, 448};
    auto draw = [&] {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        bossbar_draw(r, rect);
        SDL_RenderPresent(r);
    };
    auto pixel = [&](float x, float y) {
        const uint32_t* px = static_cast<const uint32_t*>(surface->pixels);
        return px[static_cast<int>(y) * (surface->pitch / 4) + static_cast<int>(x)];
    };
    make_list({{OBJ1, code(0), 5000}});
    track(31);
    draw();
    EXPECT_LT(bossbar.shown, 0.0f) << "nothing drawn before the first hit";
    set_health(OBJ1, 1250);  // a quarter left
    track(1);
    for (int i = 0; i < 60; ++i) {
        ++vx.frame_counter;
        draw();
    }
    EXPECT_NEAR(bossbar.shown, 0.25f, 0.01f);
    const float s = 2, W = 9 * s, H = 132 * s, x = 640 - W - 10 * s, y = 50 * s;
    const float u = W / 57, gy = y + 5 * u, gh = H - 13 * u;
    const float band4 = x + 5 * u + (W - 12 * u) * (8.0f + 8.0f) / 46.0f;  // middle of the pure red band
    const uint32_t low = pixel(band4, gy + gh * 0.9f), high = pixel(band4, gy + gh * 0.5f);
    EXPECT_EQ(low & 0xFFFFFF, 0xFF0000u) << std::hex << low;
    EXPECT_LT((high >> 16) & 0xFF, 0x40u) << "the upper three quarters are empty: " << std::hex << high;
    int lit = 0;  // the name's letters, amber, left of the panel
    for (int py = static_cast<int>(y); py < static_cast<int>(y + H); ++py)
        for (int px = static_cast<int>(x - 12 * s); px < static_cast<int>(x); ++px)
            lit += ((pixel(static_cast<float>(px), static_cast<float>(py)) >> 16) & 0xFF) > 0xC0;
    EXPECT_GT(lit, 100);
    ui_font_destroy();
    SDL_DestroyRenderer(r);
    SDL_DestroySurface(surface);
}

// The stand-in's first boss, played: no bar while it comes in unhurt, the
// bar from the first hit, and the faded bar once it is beaten.
TEST_F(BossBar, StandinBossEngagesOnTheFirstHitAndFadesOnDeath) {
    after_frame = [] { bossbar_frame(); };
    start_game(0, 15);
    set16(P.dips_address, 0x8000);  // invincible: the ship waits in the way
    vx.inputs.player[0] = RIGHT;
    ASSERT_TRUE(run_until(600, [] { return find_boss(0) != 0; }));
    vx.inputs.player[0] = 0;
    run(60);
    EXPECT_EQ(shown(), "") << "on screen, not hit";
    const uint32_t boss = find_boss(0);
    vx.inputs.player[0] = A;
    ASSERT_TRUE(run_until(600, [] { return !shown().empty(); }));
    EXPECT_LT(health(boss), 5000);
    char want[64];
    std::snprintf(want, sizeof want, "IRON COLOSSUS MK2 %06X %d/5000", boss, health(boss));
    EXPECT_EQ(shown(), want);
    ASSERT_TRUE(run_until(3000, [] { return shown().find(" dead") != std::string::npos; }));
    EXPECT_NE(shown().find(" 0/5000 dead"), std::string::npos) << shown();
    EXPECT_TRUE(run_until(91, [] { return shown().empty(); }));

    // Mission 6's boss with its two guns sharing its health: one slot.
    bossbar_reset();
    start_game(5, 15);
    set16(P.dips_address, 0x8000);
    vx.inputs.player[0] = RIGHT;
    ASSERT_TRUE(run_until(600, [] { return find_boss(5) != 0; }));
    run(60);
    int used = 0;
    for (const BossSlot& s : bossbar.e) used += s.object != 0;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(bossbar.e[0].object, find_boss(5));
    after_frame = nullptr;
}

}  // namespace
