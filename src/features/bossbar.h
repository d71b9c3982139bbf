// The bosses' health bar: finds the bosses among the game's objects in work
// RAM, follows their health frame by frame, picks the one the player is
// fighting; ui/bossbar_draw draws it as a vertical gauge with its name at
// the picture's right.
#pragma once

#include <cstdint>

struct BossInfo;

struct BossSlot {
    uint32_t object;  // 0: free
    const BossInfo* entry;
    int32_t full;
    int32_t health;
    int32_t engaged;
    int32_t gone;  // 0 alive and present; else frames since death or vanishing
    int32_t seen;
    uint64_t engaged_at;
};

inline constexpr int BOSSBAR_SLOTS = 8;
// The bar fades out this long after the boss's death, in frames.
inline constexpr int BOSSBAR_FADE_FRAMES = 90;

struct BossBar {
    BossSlot e[BOSSBAR_SLOTS];
    // What the drawing shows and animates.
    float shown;  // displayed fraction, -1 nothing shown
    float trail;  // recent-damage fraction, -1
    int32_t shown_slot;
    uint64_t shown_at;
    char describe[96];
};

extern BossBar bossbar;

void bossbar_frame();
void bossbar_reset();
void bossbar_test_engage();
const char* bossbar_describe();
int bossbar_supported();
// The slot the bar shows, -1 for none.
int bossbar_current();
