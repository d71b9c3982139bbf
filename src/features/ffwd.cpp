/*
 * Plays the game unseen on the emulated machine until each target boss appears, and keeps a
 * snapshot from before it. ffwd_begin saves the cheat settings, powers the machine on with cleared
 * backup RAM, and has the cheats start the first target's mission. ffwd_run then calls frame(),
 * which feeds automatic inputs and runs one machine frame and the cheats. Until the target mission
 * has held for GAME_SEEN frames, only the start is watched. After that, enemies are cleared,
 * supplies are refilled and a snapshot goes into a ring every SNAPSHOT_EVERY frames; one of those
 * snapshots moves to result when the boss appears, and ffwd_end frees every snapshot and restores
 * the settings.
 */
#include "features/ffwd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/rtc.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "features/cheats.h"
#include "features/profile.h"

int32_t ffwd_kill_max = 300;

namespace {

const GameProfile& P = game_profile;

constexpr int MAX_TARGETS = 8;
constexpr int RING = 5;
constexpr int MAX_OBJECTS = 400;
constexpr int SEGMENT = 40;
// A snapshot is taken every 30 played frames, and the one picked for a boss should be at least 120
// frames older than the sighting.
constexpr int SNAPSHOT_EVERY = 30;
constexpr uint64_t SNAPSHOT_AGE = 120;
constexpr int GAME_SEEN = 120;
constexpr uint64_t START_LIMIT = 20000;
constexpr int32_t HEALTH_CEILING = 0x6FFF;

struct Snapshot {
    uint8_t* buffer = nullptr;
    size_t size = 0;
    uint64_t frame = 0;
};

struct Run {
    const RushState* run = nullptr;
    int n_targets = 0;
    int target = 0;
    uint32_t rnd = 1;
    uint64_t since = 0, played = 0;
    int in_game = 0;
    uint8_t have_new_game = 0;
    int heavy = -1;
    uint64_t start = 0;
    Carry new_game{};
    Snapshot ring[RING];
    Snapshot result[MAX_TARGETS];
    uint16_t saved_dips = 0;
    int32_t saved_devmode = 0;
    FfwdSegment seg{};
};
Run r;

inline uint8_t ram8(uint32_t a) { return vx.ram[a & 0xFFFF]; }
inline uint16_t ram16(uint32_t a) { return static_cast<uint16_t>(ram8(a) << 8 | ram8(a + 1)); }
inline uint32_t ram32(uint32_t a) { return uint32_t(ram16(a)) << 16 | ram16(a + 2); }
inline bool valid(uint32_t a) { return a >= 0x100000 && a <= 0x10EFFF; }
uint8_t dead_bits() { return static_cast<uint8_t>(P.dead_mask ? P.dead_mask : 0x80); }

uint32_t xorshift(uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Visits the game's objects along the link at offset 8, from the head.
template <typename F>
void each_object(F&& f) {
    const uint32_t head = P.object_list;
    if (head == 0) return;
    uint32_t at = ram32(head + 8);
    // The walk stops when it returns to the head, at a link outside valid's range, or after
    // MAX_OBJECTS steps. next is read before f runs, so f may mark the object.
    for (int n = 0; n < MAX_OBJECTS && at != head && valid(at); ++n) {
        const uint32_t next = ram32(at + 8);
        f(at);
        at = next;
    }
}

void remove_object(uint32_t obj) {
    vx.ram[(obj + P.health_offset) & 0xFFFF] = 0;
    vx.ram[(obj + P.health_offset + 1) & 0xFFFF] = 0;
    vx.ram[(obj + P.status_offset) & 0xFFFF] |= dead_bits();
}

void release(Snapshot& s) {
    std::free(s.buffer);
    s = Snapshot{};
}

bool boss_present(const BossInfo& b) {
    // With no kill address, a boss counts only if its health is between min_health (or 1000) and
    // 0x6FFF and no dead bits are set. With a kill address, any object in the code range counts.
    const int32_t min = P.min_health ? P.min_health : 1000;
    bool found = false;
    each_object([&](uint32_t obj) {
        const uint32_t code = ram32(obj);
        if (found || code < b.code_low || code > b.code_high) return;
        const int16_t h = static_cast<int16_t>(ram16(obj + P.health_offset));
        if (P.kill_address != 0 || (h <= HEALTH_CEILING && h >= min && !(ram8(obj + P.status_offset) & dead_bits())))
            found = true;
    });
    return found;
}

void inputs_for_frame(const RushState& t) {
    BoardInputs& in = vx.inputs;
    in.player[0] = 0;
    if (r.have_new_game) {
        // Every 40 played frames a new segment is drawn from the xorshift chain. joy is 8 when x %
        // 100 < t.right, 4 when below t.right + t.left, and otherwise 0. A jump starts somewhere
        // from 0 to 19 with chance t.jump %, with a length of 4, 10 or 18. up has a 25 % chance
        // and a grenade a t.grenade % chance.
        const int c = static_cast<int>(r.played % SEGMENT);
        if (c == 0) {
            uint32_t x = xorshift(r.rnd);
            r.seg.joy = x % 100 < t.right ? 8 : x % 100 < uint32_t(t.right) + t.left ? 4 : 0;
            x = xorshift(x);
            if (x % 100 < t.jump) {
                x = xorshift(x);
                r.seg.jump_at = static_cast<uint8_t>(x % 20);
            } else {
                r.seg.jump_at = 0xFF;
            }
            x = xorshift(x);
            constexpr uint8_t LENGTHS[3] = {4, 10, 18};
            r.seg.jump_len = LENGTHS[x % 3];
            x = xorshift(x);
            r.seg.up = x % 100 < 25;
            x = xorshift(x);
            // The chain's last value seeds the next segment. ffwd_begin turns a seed of 0 into 1,
            // because xorshift maps 0 to 0.
            r.rnd = x;
            r.seg.grenade = x % 100 < t.grenade;
        }
        in.player[0] = ffwd_segment_input(r.seg, c);
    }
    in.player[1] = 0;
    in.control[1] = 0;
    in.test_port = 0x80;
    const uint64_t f = vx.frame_counter - r.start, b = P.boot_frames;
    // Control byte 0x04 is set on frames b+1 to b+6 and 0x01 on frames b+51 to b+56, counted from
    // the run's start, where b is the profile's boot frames.
    in.control[0] = (f >= b + 1 && f <= b + 6) ? 0x04 : (f >= b + 51 && f <= b + 56) ? 0x01 : 0;
}

// 0 go on, 1 all found, 2 failed.
int frame() {
    const RushState& t = r.run[r.target];
    inputs_for_frame(t);
    vx_run_frame();
    cheats_frame();
    // In the first phase, after GAME_SEEN consecutive frames with player 1 in game in the target
    // mission, the equipment is read. Its first 12 bytes, both score fields, are then zeroed to
    // form the new game's carry.
    if (!r.have_new_game) {
        if (cheats_in_game(0) && ram8(P.mission_address) == t.mission) {
            if (++r.in_game >= GAME_SEEN) {
                ffwd_carry_read(r.new_game);
                std::memset(&r.new_game, 0, 12);
                r.have_new_game = 1;
                return 0;
            }
        } else {
            r.in_game = 0;
        }
        return vx.frame_counter - r.start > START_LIMIT ? 2 : 0;
    }
    ++r.played;
    ++r.since;
    const BossInfo& boss = P.bosses[t.boss];
    ffwd_kill(ffwd_kill_max, boss.code_low, boss.code_high);
    // With no kill address, other named profile bosses outside the target's code range whose
    // health is 1 to 0x6FFF are removed as well.
    if (P.kill_address == 0 && P.boss_count > 0) {
        each_object([&](uint32_t obj) {
            const uint32_t code = ram32(obj);
            const uint16_t h = ram16(obj + P.health_offset);
            if ((code >= boss.code_low && code <= boss.code_high) || h < 1 || h > HEALTH_CEILING) return;
            for (int i = 0; i < P.boss_count; ++i) {
                const BossInfo& e = P.bosses[i];
                if (e.name && code >= e.code_low && code <= e.code_high) {
                    remove_object(obj);
                    break;
                }
            }
        });
    }
    // At played frames 60, 660, 1260 and so on, while player 1 is in game, the player is restocked
    // with 9 lives, 30 bombs and the weapon named Weapon 6 if it was found.
    if (r.played % 600 == 60 && cheats_in_game(0)) {
        cheats_set_lives(0, 9);
        cheats_set_bombs(0, 30);
        if (r.heavy >= 0) cheats_give_weapon(0, r.heavy);
    }
    if (r.played % SNAPSHOT_EVERY == 0) {
        // The slot is (played / 30) % 5: frame 30 goes to slot 1 and frame 150 back to slot 0, so
        // the ring holds the last five snapshots.
        Snapshot& s = r.ring[(r.played / SNAPSHOT_EVERY) % RING];
        release(s);
        s.buffer = vx_state_save(&s.size);
        s.frame = r.played;
        if (!s.buffer) s.size = 0;
    }
    if (boss_present(boss)) {
        int64_t frames[RING];
        for (int i = 0; i < RING; ++i) frames[i] = r.ring[i].buffer ? static_cast<int64_t>(r.ring[i].frame) : -1;
        // The chosen ring entry moves into result together with its buffer. The other entries are
        // freed so the next target starts with an empty ring, and since restarts the frame limit.
        const int pick = ffwd_choose(frames, r.played);
        if (pick < 0) return 2;
        release(r.result[r.target]);
        r.result[r.target] = r.ring[pick];
        r.ring[pick] = Snapshot{};
        for (Snapshot& s : r.ring) release(s);
        r.since = 0;
        if (++r.target >= r.n_targets) return 1;
        return 0;
    }
    return r.since >= t.frame_limit ? 2 : 0;
}

}  // namespace

uint8_t ffwd_segment_input(const FfwdSegment& s, int c) {
    uint8_t b = s.joy;
    // Bit 0x20 is held from jump_at to jump_at + jump_len inclusive, and not at all when jump_at
    // is 0xFF. Bit 0x10 is set for three frames in every six.
    if (s.jump_at != 0xFF && c >= s.jump_at && c <= s.jump_at + s.jump_len) b |= 0x20;
    if (s.up && c >= 5 && c <= 30) b |= 0x01;
    if (s.grenade && c >= 20 && c <= 23) b |= 0x40;
    if (c % 6 < 3) b |= 0x10;
    return b;
}

int ffwd_choose(const int64_t frames[5], uint64_t played) {
    int newest = -1, oldest = -1;
    for (int i = 0; i < RING; ++i) {
        if (frames[i] < 0) continue;
        const uint64_t f = static_cast<uint64_t>(frames[i]);
        // With slots at frames 60, 90, 120, 150 and 180 and played at 250, only slots up to 130
        // are old enough, so 120 wins. When no slot is old enough, the oldest is taken.
        if (f + SNAPSHOT_AGE <= played && (newest < 0 || frames[i] > frames[newest])) newest = i;
        if (oldest < 0 || frames[i] < frames[oldest]) oldest = i;
    }
    return newest >= 0 ? newest : oldest;
}

void ffwd_begin(const RushState* targets, int count) {
    // Ending an earlier run first restores its saved settings, so the values saved below are the
    // player's own.
    ffwd_end();
    // The run plays a game of its own on the machine: what listens to the
    // player's game (the rumble, the sound test's recent list) hears none
    // of it.
    vx_sound_listeners_hold();
    r.saved_dips = cheats_dips;
    r.saved_devmode = cheats_devmode;
    r.run = targets;
    r.n_targets = std::clamp(count, 1, MAX_TARGETS);
    r.target = 0;
    r.rnd = targets[0].seed ? targets[0].seed : 1;
    r.since = r.played = 0;
    r.in_game = 0;
    r.have_new_game = 0;
    r.seg = FfwdSegment{};
    r.heavy = -1;
    for (int i = 0; i < cheats_weapons(); ++i) {
        const char* name = cheats_weapon_name(i);
        if (name && std::strcmp(name, "Weapon 6") == 0) r.heavy = i;
    }
    vx_power_on();
    std::memset(vx.backup_ram, 0, sizeof vx.backup_ram);
    vx_rtc_set(2026, 10, 25, 0, 12, 0, 0);
    r.start = vx.frame_counter;
    cheats_start_mission_once = targets[0].mission;
    cheats_start_section_once = targets[0].section ? targets[0].section : -1;
    cheats_mission_from = r.start + P.boot_frames;
    cheats_devmode = 0;
    // Debug switches and developer mode are turned off for the run; ffwd_end puts back the values
    // saved above.
    cheats_dips = 0;
    cheats_apply();
}

int ffwd_run(int frames) {
    if (!r.run) return 2;
    if (r.target >= r.n_targets) return 1;
    for (int i = 0; i < frames; ++i) {
        const int result = frame();
        if (result) return result;
    }
    return 0;
}

void ffwd_end() {
    for (Snapshot& s : r.ring) release(s);
    for (Snapshot& s : r.result) release(s);
    // Settings are restored only when a run was active, so a second call to ffwd_end only frees
    // memory.
    if (r.run) {
        cheats_dips = r.saved_dips;
        cheats_devmode = r.saved_devmode;
        cheats_start_mission_once = -1;
        cheats_mission_from = 0;
        cheats_apply();
        vx_sound_listeners_release();
    }
    r.run = nullptr;
}

int ffwd_found() { return r.target; }

float ffwd_progress() {
    if (!r.run) return 0.0f;
    if (r.target >= r.n_targets) return 1.0f;
    const uint32_t limit = r.run[r.target].frame_limit;
    // Progress is the found targets plus the current target's share of its frame limit: target 1
    // of 4 at half its limit gives (1 + 0.5) / 4 = 0.375.
    const float part = limit ? std::min(1.0f, static_cast<float>(r.since) / static_cast<float>(limit)) : 0.0f;
    return (static_cast<float>(r.target) + part) / static_cast<float>(r.n_targets);
}

const uint8_t* ffwd_state(int index, size_t* size, Carry* carry) {
    if (!r.run || index < 0 || index >= r.n_targets || !r.result[index].buffer) return nullptr;
    if (size) *size = r.result[index].size;
    if (carry) *carry = r.new_game;
    return r.result[index].buffer;
}

void ffwd_kill(int max, uint32_t low, uint32_t high) {
    if (P.kill_address != 0) {
        vx.ram[P.kill_address & 0xFFFF] = 0xFF;
        return;
    }
    each_object([&](uint32_t obj) {
        // Both players, the spawn object and, when high is nonzero, codes in [low, high] are
        // spared. Only objects with health from 1 to max are removed.
        if (obj == P.player_objects[0] || obj == P.player_objects[1] || (P.spawn_object && obj == P.spawn_object)) return;
        const uint32_t code = ram32(obj);
        if (high != 0 && code >= low && code <= high) return;
        const int16_t h = static_cast<int16_t>(ram16(obj + P.health_offset));
        if (h < 1 || h > max) return;
        remove_object(obj);
    });
}

void ffwd_kill_range(uint32_t low, uint32_t high) {
    each_object([&](uint32_t obj) {
        const uint32_t code = ram32(obj);
        const int16_t h = static_cast<int16_t>(ram16(obj + P.health_offset));
        if (code >= low && code <= high && h >= 1 && h <= HEALTH_CEILING) remove_object(obj);
    });
}

void ffwd_carry_read(Carry& c) {
    // Digits are packed two to a byte from their low nibbles, so digits 1 and 2 give 0x12.
    if (P.score_digits_address) {
        for (int i = 0; i < 8; ++i) c.score_digits[i] = ram8(P.score_digits_address + i);
        for (int i = 0; i < 4; ++i)
            c.score[i] = static_cast<uint8_t>(c.score_digits[2 * i] << 4 | (c.score_digits[2 * i + 1] & 0x0F));
    } else {
        for (int i = 0; i < 4; ++i) c.score[i] = ram8(P.score_address + i);
        std::memset(c.score_digits, 0, sizeof c.score_digits);
    }
    c.lives = ram8(P.lives_address[0]);
    c.bombs = ram8(P.player_state + P.bombs_offset);
    c.weapon = ram8(P.player_state + P.weapon_offset);
    c.ammo[0] = ram8(P.player_state + P.ammo_offset);
    c.ammo[1] = ram8(P.player_state + P.ammo_offset + 1);
}

void ffwd_carry_write(const Carry& c) {
    for (int i = 0; i < 4; ++i) vx.ram[(P.score_address + i) & 0xFFFF] = c.score[i];
    if (P.score_digits_address)
        for (int i = 0; i < 8; ++i) vx.ram[(P.score_digits_address + i) & 0xFFFF] = c.score_digits[i];
    vx.ram[P.lives_address[0] & 0xFFFF] = c.lives;
    vx.ram[(P.player_state + P.bombs_offset) & 0xFFFF] = c.bombs;
    vx.ram[(P.player_state + P.weapon_offset) & 0xFFFF] = c.weapon;
    vx.ram[(P.player_state + P.ammo_offset) & 0xFFFF] = c.ammo[0];
    vx.ram[(P.player_state + P.ammo_offset + 1) & 0xFFFF] = c.ammo[1];
}
