// The boss fast-forward: plays the game unseen with a seeded automatic
// player, kept supplied by the cheats, until each wanted boss shows up, and
// keeps a machine snapshot from shortly before it. Runs in slices of frames.
#pragma once

#include <cstddef>
#include <cstdint>

struct RushState;

// Player 1's equipment carried from one fight to the next.
struct Carry {
    uint8_t score[4];  // BCD, most significant first
    uint8_t score_digits[8];
    uint8_t lives;
    uint8_t bombs;
    uint8_t weapon;
    uint8_t ammo[2];  // high byte first
};
static_assert(sizeof(Carry) == 17);

extern int32_t ffwd_kill_max;

void ffwd_begin(const RushState* targets, int count);
// 0 still running, 1 every target found, 2 failed (or no run).
int ffwd_run(int frames);
void ffwd_end();
int ffwd_found();
float ffwd_progress();
// The snapshot kept for target `index`, owned by the fast-forward; nullptr
// while not found. `carry` (optional) receives the new game's equipment.
const uint8_t* ffwd_state(int index, size_t* size, Carry* carry);
void ffwd_kill(int max, uint32_t low, uint32_t high);
void ffwd_kill_range(uint32_t low, uint32_t high);
void ffwd_carry_read(Carry& carry);
void ffwd_carry_write(const Carry& carry);

// Seen by tests: the automatic player's byte for frame c (0-39) of a segment.
struct FfwdSegment {
    uint8_t joy, jump_at, jump_len, up, grenade;
};
uint8_t ffwd_segment_input(const FfwdSegment& s, int c);
// The ring slot chosen for a boss seen at `played` among slot frames
// (-1 for an empty slot); -1 when every slot is empty.
int ffwd_choose(const int64_t frames[5], uint64_t played);
