/*
 * Follows the bosses among the game's objects in emulated work RAM and picks the one whose health
 * the bar shows. bossbar_frame walks the object list once a frame. It matches each object to a
 * live slot or claims a slot for a new boss, and see() updates that slot's health, its full health
 * and whether it is engaged. A second pass ages the slots that were not met, first to fading and
 * then to free. bossbar_current and bossbar_describe read the slots afterwards without changing
 * them.
 */
#include "features/bossbar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "features/profile.h"
#include "text/tr.h"

// Same state bossbar_reset leaves: all slots free, nothing shown (-1) and no slot shown.
BossBar bossbar = {{}, -1.0f, -1.0f, -1, 0, {}};

namespace {

// Objects live in work RAM below the backup area the game keeps at the top.
constexpr uint32_t OBJECT_LOW = 0x100000, OBJECT_HIGH = 0x10EFFF;
// Bounds the list walk, so a list that never returns to its head still ends.
constexpr int MAX_OBJECTS = 400;
constexpr int ENGAGE_AFTER = 30;   // frames of sight before damage counts
constexpr int FREE_AFTER = 690;    // a dead boss's slot is kept this long
constexpr int32_t HEALTH_CEILING = 0x7000;

// Addresses are masked into vx.ram, so 0x1000F0 reads ram[0x00F0]; multi-byte values are read
// first byte high.
inline uint8_t r8(uint32_t a) { return vx.ram[a & 0xFFFF]; }
inline uint16_t r16(uint32_t a) { return static_cast<uint16_t>(r8(a) << 8 | r8(a + 1)); }
inline uint32_t r32(uint32_t a) { return uint32_t(r16(a)) << 16 | r16(a + 2); }
inline bool valid(uint32_t a) { return a >= OBJECT_LOW && a <= OBJECT_HIGH; }

// With signed_health a value with bit 15 set counts as 0: 0xFFF6 gives 0, not 65526.
int32_t health_of(uint32_t obj) {
    const GameProfile& p = game_profile;
    const uint16_t h = r16(obj + p.health_offset);
    if (p.signed_health && (h & 0x8000)) return 0;
    return h;
}

// Full health only rises and ignores readings at or above the ceiling. A drop counts as engagement
// only after 30 earlier sightings: with seen 30 and health 5000 falling to 4800 the slot engages
// at this frame. A dying object is shown at 0, and its gone count starts once and is not
// restarted.
void see(BossSlot& s, int32_t h, bool dying) {
    if (h > s.full && h < HEALTH_CEILING) s.full = h;
    if (h < s.health && s.seen >= ENGAGE_AFTER) {
        s.engaged = 1;
        s.engaged_at = vx.frame_counter;
    }
    ++s.seen;
    s.health = h;
    // Slots are only claimed with a non-null entry, which this line reads.
    s.full = std::max<int32_t>(s.full, static_cast<int32_t>(s.entry->full_health));
    if (dying) {
        s.health = 0;
        if (s.gone == 0) s.gone = 1;
    }
}

// The mission byte is read 0-based and made 1-based, so byte 2 matches mission 3. An entry with
// mission 0 fits any mission, and so does every entry when the profile has no mission address. The
// first fitting entry in table order wins.
const BossInfo* boss_entry(uint32_t code) {
    const GameProfile& p = game_profile;
    const int mission = p.mission_address ? r8(p.mission_address) + 1 : -1;
    for (int i = 0; i < p.boss_count; ++i) {
        const BossInfo& b = p.bosses[i];
        if (code < b.code_low || code > b.code_high) continue;
        if (mission < 0 || b.mission == 0 || b.mission == mission) return &b;
    }
    return nullptr;
}

}  // namespace

int bossbar_supported() { return profile_supported() ? 1 : 0; }

void bossbar_reset() {
    for (BossSlot& s : bossbar.e) s = BossSlot{};
    bossbar.shown = bossbar.trail = -1.0f;
    bossbar.shown_slot = -1;
    bossbar.shown_at = 0;
    bossbar.describe[0] = 0;
}

void bossbar_frame() {
    const GameProfile& p = game_profile;
    const uint32_t head = p.object_list;
    if (head == 0 || !profile_supported()) return;
    // A zero in the profile falls back to the dead bit 0x80 and a minimum boss health of 1000.
    const uint8_t dead_mask = static_cast<uint8_t>(p.dead_mask ? p.dead_mask : 0x80);
    const int32_t min_health = p.min_health ? p.min_health : 1000;
    // Marks the slots updated this frame; the aging pass below reads it.
    bool seen[BOSSBAR_SLOTS] = {};

    // The next-object pointer is at +4. The walk stops at 0, back at the head, outside the object
    // range, or after 400 objects.
    uint32_t obj = r32(head + 4);
    for (int visited = 0; obj != 0 && obj != head && valid(obj) && visited < MAX_OBJECTS; ++visited) {
        const int32_t h = health_of(obj);
        const bool dying = (r8(obj + p.status_offset) & dead_mask) != 0;
        int slot = -1;
        // Only live slots match, so an object that reuses a dead boss's address gets a new slot.
        for (int i = BOSSBAR_SLOTS - 1; i >= 0; --i)
            if (bossbar.e[i].object == obj && bossbar.e[i].gone == 0) {
                slot = i;
                break;
            }
        if (slot >= 0) {
            seen[slot] = true;
            see(bossbar.e[slot], h, dying);
        } else if (p.boss_count > 0 && !dying && h >= min_health && h < HEALTH_CEILING) {
            const BossInfo* entry = boss_entry(r32(obj));
            const uint32_t parent = r32(obj + 12);
            // An object whose parent (pointer at +12) is a real object with the same health counts
            // as part of that boss, not as a second one.
            const bool part = valid(parent) && parent != head && health_of(parent) == h;
            if (entry && !part) {
                for (int i = 0; i < BOSSBAR_SLOTS; ++i) {
                    BossSlot& s = bossbar.e[i];
                    // A slot can be taken when it is empty or has faded for more than 90 frames.
                    // When all eight are busy, the new boss is not tracked.
                    if (s.object != 0 && s.gone <= BOSSBAR_FADE_FRAMES) continue;
                    s = BossSlot{obj, entry, h, h, 0, 0, 0, 0};
                    seen[i] = true;
                    see(s, h, dying);
                    break;
                }
            }
        }
        obj = r32(obj + 4);
    }

    // Aging: a slot missed this frame becomes gone, and a gone slot counts up until it is freed at
    // 690.
    for (int i = 0; i < BOSSBAR_SLOTS; ++i) {
        BossSlot& s = bossbar.e[i];
        if (s.object == 0) continue;
        if (!seen[i] && s.gone == 0) {
            s.gone = 1;
            // A boss that leaves after being hurt counts as beaten.
            if (s.engaged) s.health = 0;
        } else if (s.gone != 0) {
            if (s.gone >= FREE_AFTER) s = BossSlot{};
            else ++s.gone;
        }
    }
}

// Among engaged slots not yet faded, the latest engaged_at wins, so a second boss hurt later takes
// over the bar.
int bossbar_current() {
    int best = -1;
    for (int i = 0; i < BOSSBAR_SLOTS; ++i) {
        const BossSlot& s = bossbar.e[i];
        if (s.object == 0 || !s.engaged || s.gone > BOSSBAR_FADE_FRAMES) continue;
        if (best < 0 || s.engaged_at > bossbar.e[best].engaged_at) best = i;
    }
    return best;
}

void bossbar_test_engage() {
    for (BossSlot& s : bossbar.e)
        if (s.object != 0 && s.gone == 0) {
            s.engaged = 1;
            s.engaged_at = vx.frame_counter;
        }
}

// Gives, for example, "boss 10A3C0 4800/8000", with " dead" appended once the slot is gone.
const char* bossbar_describe() {
    const int c = bossbar_current();
    if (c < 0) {
        bossbar.describe[0] = 0;
    } else {
        const BossSlot& s = bossbar.e[c];
        std::snprintf(bossbar.describe, sizeof bossbar.describe, "%s %06X %d/%d%s",
                      s.entry && s.entry->name ? s.entry->name : "boss", s.object, s.health, s.full,
                      s.gone ? " dead" : "");
    }
    return bossbar.describe;
}
