/*
 * Changes the running game for the player through player 1's and 2's values in emulated RAM.
 * Direct writes go through cheats_poke8/16, which can also log each byte. Held values use forced
 * bus reads: cheats_apply sets slots 1 to 4, and start_mission_frame drives slot 5. Requests that
 * must wait, such as a spawn, the developer menu's button sequence or a kept fat form, are stored
 * here. cheats_frame, once a frame, and cheats_input then carry them out. Game routines are run on
 * the emulated CPU through cheats_call_game, with a scratch area below the stack that is restored
 * afterwards.
 */
#include "features/cheats.h"

#include <algorithm>
#include <cstring>

#include "board/board.h"
#include "board/bus.h"
#include "board/timing.h"
#include "features/profile.h"
#include "files/romset.h"

uint16_t cheats_dips = 0;
int32_t cheats_devmode = 0;
int32_t cheats_start_mission = 0;
// -1 means no one-time start mission (or section) is requested.
int32_t cheats_start_mission_once = -1;
int32_t cheats_start_section_once = -1;
// Frame from which the one-time mission selector is forced; 0 means not armed.
uint64_t cheats_mission_from = 0;
FILE* cheats_spawn_log = nullptr;

namespace {

const GameProfile& P = game_profile;

constexpr const char* CHEATS_SOLDIER_NAME[4] = {"Soldier 1", "Soldier 2", "Soldier 3", "Soldier 4"};
// Soldier codes used when the profile gives none: index 1 writes code 2 and index 2 writes code 1.
constexpr uint8_t DEFAULT_INTERNAL[4] = {0, 2, 1, 3};
constexpr uint32_t PLAY_STATE = 0x10FDB6;  // players 1 and 2: 1 while playing
constexpr uint8_t SELECT = 0x02, BUTTON_D = 0x80;
// Step limit handed to vx_call68k for one game routine call.
constexpr int64_t CALL_STEPS = 2000000;
constexpr uint32_t CALL_A5 = 0x108000;
// Bytes below the game's stack pointer that a call may use and that are put back afterwards.
constexpr uint32_t SCRATCH = 1024;

// -1 when no spawn is waiting; set by the spawn requests and consumed by spawn_frame.
int32_t spawn_type = -1;
int32_t spawn_param = -1;
int32_t give_player = -1;
// -1 when idle; otherwise the frame number within the scripted developer-menu input.
int32_t dev_frame = -1;
// Per player: 1 while the fat form's timer is held full each frame.
int32_t keep_fat[2] = {0, 0};
// The mission written this frame, or -1; cleared at the start of every cheats_frame.
int32_t start_written = -1;

inline uint8_t ram8(uint32_t a) { return vx.ram[a & 0xFFFF]; }
inline uint16_t ram16(uint32_t a) { return static_cast<uint16_t>(ram8(a) << 8 | ram8(a + 1)); }
inline uint32_t ram32(uint32_t a) { return uint32_t(ram16(a)) << 16 | ram16(a + 2); }

// Reads past the end of the program ROM give 0.
uint8_t rom8(uint32_t a) { return a < vx_roms.program.size() ? vx_roms.program[a] : 0; }
uint16_t rom16(uint32_t a) { return static_cast<uint16_t>(rom8(a) << 8 | rom8(a + 1)); }

// One record per byte: the frame counter minus one, the address rebuilt as 0x10xxxx from its low
// 16 bits, and the value.
void log_byte(uint32_t offset, uint8_t value) {
    std::fprintf(cheats_spawn_log, "%llu,%06X,%02X;", static_cast<unsigned long long>(vx.frame_counter - 1),
                 0x100000u | (offset & 0xFFFF), value);
}

bool valid_player(int p) { return p == 0 || p == 1; }

// The common condition of every player-value cheat.
bool can_change(int p) { return valid_player(p) && profile_supported() && cheats_in_game(p); }

// The block and word strides differ. Player 1's block is player_state + player_state_stride, while
// its word at an offset uses player_word_stride.
uint32_t state_block(int p) { return P.player_state + static_cast<uint32_t>(p) * P.player_state_stride; }
uint32_t state_word(int p, uint32_t offset) {
    return P.player_state + offset + static_cast<uint32_t>(p) * P.player_word_stride;
}
// The profile's form slot offset, or 0x94 when it gives 0.
uint32_t form_slot() { return P.form_slot_offset ? P.form_slot_offset : 0x94; }

bool anyone_playing() { return ram8(PLAY_STATE) == 1 || ram8(PLAY_STATE + 1) == 1; }

// Fills forced-read slot i. pc_from and pc_to stay 0 unless a PC range is given.
void set_slot(int i, bool enabled, uint32_t address, uint16_t mask, uint16_t value, uint32_t pc_from = 0,
              uint32_t pc_to = 0) {
    ForcedRead& s = vx_forced_read[i];
    s.enabled = enabled ? 1 : 0;
    s.address = address;
    s.mask = mask;
    s.value = value;
    s.pc_from = pc_from;
    s.pc_to = pc_to;
}

// Ends a one-time start request and releases the mission selector held by slot 5.
void one_time_done() {
    cheats_start_mission_once = -1;
    cheats_start_section_once = -1;
    cheats_mission_from = 0;
    vx_forced_read[5].enabled = 0;
}

// The start mission: the game takes its next game's mission from the
// next-mission bytes while both are 0; the developers' selector in the
// settings word is held at 0 so that it does not override them.
void start_mission_frame() {
    // Two paths. The due path holds the selector at 0 from cheats_mission_from on, writes the
    // mission into the empty next-mission bytes and its copy, and ends the request once the game
    // has started it. Otherwise the persistent start mission, for example 3, is written into the
    // next-mission and mission bytes while someone plays and the next-mission bytes are both 0.
    const bool supported = profile_supported() != 0;
    const int32_t once = cheats_start_mission_once;
    const int32_t m = once >= 0 ? once : cheats_start_mission;
    const uint32_t n = P.next_mission_address;
    const uint8_t n0 = ram8(n), n1 = ram8(n + 1);
    const uint8_t mb = static_cast<uint8_t>(m);
    const bool due = once >= 0 && cheats_mission_from != 0 && P.mission_select_address != 0 &&
                     P.mission_count != 0 && supported && vx.frame_counter >= cheats_mission_from;
    set_slot(5, due, P.mission_select_address, static_cast<uint16_t>(P.mission_select_mask), 0);
    // "Started" means either the mission byte shows the requested mission while someone plays, or
    // the second next-mission byte is 0xFF, depending on the profile.
    auto started = [&] {
        return P.confirm_by_mission ? ram8(P.mission_address) == mb && anyone_playing() : n1 == 0xFF;
    };
    if (due) {
        if (n0 == 0 && n1 == 0) {
            cheats_poke8(n, mb);
            start_written = m;
            cheats_poke8(P.mission_copy_address, mb);
            if (cheats_start_section_once >= 0)
                cheats_poke8(P.section_address, static_cast<uint8_t>(cheats_start_section_once));
        } else if (n0 == mb && started()) {
            one_time_done();
        }
        return;
    }
    // Nothing to do without missions, without a request, without a supported game or while nobody
    // plays.
    if (P.mission_count == 0 || !(m > 0 || once >= 0) || !supported || !anyone_playing()) return;
    const int32_t section = once >= 0 ? cheats_start_section_once : -1;
    if (n0 == 0 && n1 == 0) {
        if (m > 0) {
            cheats_poke8(n, mb);
            start_written = m;
            cheats_poke8(P.mission_address, mb);
        }
        if (section >= 0) cheats_poke8(P.section_address, static_cast<uint8_t>(section));
        // Without a section, and unless it is a one-time request confirmed by mission, a single
        // write ends the request. Otherwise the request is kept until the game shows it started.
        if (section < 0 && (once < 0 || P.confirm_by_mission == 0)) {
            cheats_start_mission_once = -1;
            cheats_start_section_once = -1;
        }
    } else if (n0 == mb && once >= 0 && (section >= 0 || P.confirm_by_mission != 0) && started()) {
        cheats_start_mission_once = -1;
        cheats_start_section_once = -1;
    }
}

// Waits until the PC lies in the profile's idle range before calling the game's spawn routine. The
// request is dropped even when player 1 is not in game.
void spawn_frame() {
    if (spawn_type < 0) return;
    const uint32_t pc = vx_cpu.pc;
    if (pc < P.safe_pc_from || pc >= P.safe_pc_to) return;  // wait for the main loop's idle point
    if (profile_supported() && cheats_in_game(0)) {
        // Ten-byte record: template bytes 0, 2 and 3, with byte 1 set to 10. The fields are then
        // written as 16-bit values, first byte high.
        uint8_t record[10] = {P.spawn_template[0], 10, P.spawn_template[2], P.spawn_template[3]};
        auto put = [&record](int at, uint32_t v) {
            // A field offset must leave room for two bytes: offset 8 fills bytes 8 and 9, and
            // offset 9 is skipped.
            if (at < 0 || at + 1 >= 10) return;
            record[at] = static_cast<uint8_t>(v >> 8);
            record[at + 1] = static_cast<uint8_t>(v);
        };
        put(P.spawn_fields[0], static_cast<uint32_t>(spawn_type));
        put(P.spawn_fields[1], P.spawn_x);
        put(P.spawn_fields[2], P.spawn_y);
        const uint32_t d[8] = {};
        uint32_t a[8] = {};
        a[6] = P.spawn_a6;
        cheats_call_game(P.spawn_routine, d, a, record, 10);
    }
    spawn_type = -1;
    spawn_param = -1;
}

}  // namespace

void cheats_poke8(uint32_t address, uint8_t value) {
    vx.ram[address & 0xFFFF] = value;
    if (cheats_spawn_log) {
        log_byte(address, value);
        std::fflush(cheats_spawn_log);
    }
}

void cheats_poke16(uint32_t address, uint16_t value) {
    vx.ram[address & 0xFFFF] = static_cast<uint8_t>(value >> 8);
    vx.ram[(address + 1) & 0xFFFF] = static_cast<uint8_t>(value);
    if (cheats_spawn_log) {
        log_byte(address, static_cast<uint8_t>(value >> 8));
        log_byte(address + 1, static_cast<uint8_t>(value));
        std::fflush(cheats_spawn_log);
    }
}

// s is A7 made even. The 1024 bytes below s are saved, and the data (at most 768 bytes) is copied
// to s-1024 with A0 pointing there. The routine then runs with A5 fixed and A7 at s-256, and the
// saved bytes are written back afterwards, so the game's memory below its stack is left as it was.
// Of the given address registers A0 (when data is given), A5 and A7 are replaced. With a log open,
// every RAM byte the call changed is recorded.
int cheats_call_game(uint32_t routine, const uint32_t d[8], const uint32_t a[8], const uint8_t* data, int length) {
    static uint8_t before[sizeof vx.ram];
    const uint32_t s = vx_cpu.a[7] & ~1u;
    if (cheats_spawn_log) std::memcpy(before, vx.ram, sizeof before);
    uint8_t scratch[SCRATCH];
    for (uint32_t i = 0; i < SCRATCH; ++i) scratch[i] = ram8(s - SCRATCH + i);
    uint32_t regs[8];
    for (int i = 0; i < 8; ++i) regs[i] = a[i];
    if (length > 0 && data) {
        const int n = std::min<int>(length, static_cast<int>(SCRATCH) - 256);
        for (int i = 0; i < n; ++i) bus_w8(s - SCRATCH + static_cast<uint32_t>(i), data[i]);
        regs[0] = s - SCRATCH;
    }
    regs[5] = CALL_A5;
    regs[7] = s - 256;
    const int returned = vx_call68k(routine, d, regs, CALL_STEPS);
    for (uint32_t i = 0; i < SCRATCH; ++i) vx.ram[(s - SCRATCH + i) & 0xFFFF] = scratch[i];
    if (cheats_spawn_log) {
        for (uint32_t i = 0; i < sizeof before; ++i)
            if (vx.ram[i] != before[i]) log_byte(i, vx.ram[i]);
        std::fflush(cheats_spawn_log);
    }
    return returned;
}

// Slot 1 forces the set DIP bits on (mask and value are both cheats_dips). Slots 2 and 3 force the
// high byte to 0x01 at both devmode addresses. Slot 4 holds the keep-form value within the
// profile's PC range while either player keeps the fat form.
void cheats_apply() {
    const bool ok = profile_supported() != 0;
    set_slot(1, ok && cheats_dips != 0, P.dips_address, cheats_dips, cheats_dips);
    set_slot(2, ok && cheats_devmode != 0, P.devmode_addresses[0], 0xFF00, 0x0100);
    set_slot(3, ok && cheats_devmode != 0, P.devmode_addresses[1], 0xFF00, 0x0100);
    set_slot(4, ok && P.keep_form_code[0] != 0 && (keep_fat[0] || keep_fat[1]), P.keep_form_address, 0xFFFF,
             static_cast<uint16_t>(P.keep_form_value), P.keep_form_code[0], P.keep_form_code[1]);
}

// The profile's in-game byte decides when it is given. Otherwise the player's play state must be 1
// and the player object's link must point at that player's state block.
int cheats_in_game(int p) {
    if (!valid_player(p) || !profile_supported()) return 0;
    if (P.in_game_address != 0) return ram8(P.in_game_address) == P.in_game_value ? 1 : 0;
    return ram8(PLAY_STATE + static_cast<uint32_t>(p)) == 1 &&
                   ram32(P.player_objects[p] + P.state_link_offset) == state_block(p)
               ? 1
               : 0;
}

int cheats_set_lives(int p, int n) {
    if (!can_change(p)) return 0;
    // Clamped to 0..9, so 12 lives become 9.
    cheats_poke8(P.lives_address[p], static_cast<uint8_t>(std::clamp(n, 0, 9)));
    return 1;
}

int cheats_set_bombs(int p, int n) {
    if (!can_change(p)) return 0;
    // Clamped to 0..99.
    cheats_poke8(state_block(p) + P.bombs_offset, static_cast<uint8_t>(std::clamp(n, 0, 99)));
    return 1;
}

// Writes the weapon index, its type from the ROM table (stride at least 1), a cleared byte, the
// ammunition from a ROM table of 16-bit words, and the weapon's form code. When the player is in
// form 0 or 1, the normal form for the weapon just written replaces that code.
int cheats_give_weapon(int p, int w) {
    if (w < 0 || w >= P.weapon_count || !can_change(p)) return 0;
    const uint32_t b = state_block(p), o = P.player_objects[p];
    const uint32_t wu = static_cast<uint32_t>(w);
    cheats_poke8(b + P.weapon_offset, static_cast<uint8_t>(w));
    cheats_poke8(b + P.weapon_type_offset, rom8(P.weapon_type_table + wu * std::max<uint32_t>(1, P.weapon_type_stride)));
    cheats_poke8(b + P.weapon_clear_offset, 0);
    cheats_poke16(state_word(p, P.ammo_offset), rom16(P.ammo_table + 2 * wu));
    cheats_poke8(o + form_slot(), rom8(P.weapon_form_table + wu));
    cheats_poke8(o + form_slot() + 1, 0);
    if (P.normal_form_table != 0) {
        const uint8_t form = ram8(o + P.form_offset);
        if (form == 0 || form == 1) cheats_poke8(o + form_slot(), static_cast<uint8_t>(cheats_normal_form(p)));
    }
    return 1;
}

int cheats_give_pending() { return give_player >= 0 ? 1 : 0; }

int cheats_weapons() { return P.weapon_count; }

const char* cheats_weapon_name(int i) {
    if (i < 0 || i >= P.weapon_count || !P.weapons) return nullptr;
    return P.weapons[i];
}

int cheats_soldier(int p) {
    if (!valid_player(p)) return 0;
    // Only the low two bits are the soldier index.
    return ram8(P.soldier_address[p]) & 3;
}

// The index goes to soldier_address, and the soldier's code goes to the byte before it and to the
// player object.
int cheats_set_soldier(int p, int s) {
    if (!can_change(p)) return 0;
    const int k = s & 3;
    const uint8_t code = P.soldier_codes ? P.soldier_codes[k] : DEFAULT_INTERNAL[k];
    cheats_poke8(P.soldier_address[p], static_cast<uint8_t>(k));
    cheats_poke8(P.soldier_address[p] - 1, code);
    cheats_poke8(P.player_objects[p] + P.soldier_object_offset, code);
    return 1;
}

const char* cheats_soldier_name(int i) {
    return P.soldier_names ? P.soldier_names[i & 3] : CHEATS_SOLDIER_NAME[i & 3];
}

int cheats_form(int p) {
    if (!valid_player(p)) return 0;
    return ram8(P.player_objects[p] + P.form_offset);
}

// A weapon byte outside the weapon count gives form 0.
int cheats_normal_form(int p) {
    if (!valid_player(p)) return 0;
    const uint8_t w = ram8(state_block(p) + P.weapon_offset);
    if (w >= P.weapon_count) return 0;
    return rom8(P.normal_form_table + w);
}

// Form 2 turns on keeping the fat form with a full timer; any other form clears the timer. The
// byte after the form byte gets f, or the normal form when f is 0. cheats_apply then updates slot
// 4.
int cheats_set_form(int p, int f) {
    if (!can_change(p)) return 0;
    keep_fat[p] = f == 2 ? 1 : 0;
    cheats_poke16(state_word(p, P.form_timer_offset), static_cast<uint16_t>(f == 2 ? P.form_time : 0));
    cheats_poke8(P.player_objects[p] + P.form_offset + 1, static_cast<uint8_t>(f == 0 ? cheats_normal_form(p) : f));
    cheats_apply();
    return 1;
}

// Only queues the vehicle's type; spawn_frame performs the spawn at the next idle point.
int cheats_spawn_vehicle(int i) {
    if (i < 0 || i >= P.vehicle_count || !cheats_in_game(0)) return 0;
    spawn_type = static_cast<int32_t>(P.vehicles[i].type);
    spawn_param = -1;
    return 1;
}

int cheats_spawn_type(int t) {
    if (t < 0 || !cheats_in_game(0)) return 0;
    spawn_type = t;
    spawn_param = -1;
    return 1;
}

int cheats_dev_menu() {
    if (!cheats_devmode || !profile_supported()) return 0;
    dev_frame = 0;
    return 1;
}

// Seventy frames of scripted input. Select is held during frames 0-29 and 40-69, and D is tapped
// during 6-9 and 46-49. Layout 2 swaps which button is held and which is tapped.
void cheats_input(uint8_t player[2], uint8_t control[2]) {
    const int f = dev_frame;
    if (f < 0) return;
    dev_frame = f + 1;
    const bool hold = f < 30 || (f >= 40 && f < 70);
    const bool tap = (f >= 6 && f <= 9) || (f >= 46 && f <= 49);
    // Select held while D is pressed twice.
    if (P.dev_menu_layout != 2) {
        if (hold) control[0] |= SELECT;
        if (tap) player[0] |= BUTTON_D;
    } else {
        if (hold) player[0] |= BUTTON_D;
        if (tap) control[0] |= SELECT;
    }
    if (f >= 69) dev_frame = -1;
}

// Once a frame. start_written is cleared first so it reports only this frame's write; then the
// start mission, then the pending spawn, then the kept forms.
void cheats_frame() {
    start_written = -1;
    start_mission_frame();
    spawn_frame();
    for (int p = 0; p < 2; ++p) {
        if (!keep_fat[p]) continue;
        const uint32_t form = P.player_objects[p] + P.form_offset;
        // The timer is refilled while the player is in game with form 2 in either form byte.
        // Otherwise keeping stops and slot 4 is turned off.
        if (profile_supported() && cheats_in_game(p) && (ram8(form) == 2 || ram8(form + 1) == 2)) {
            cheats_poke16(state_word(p, P.form_timer_offset), static_cast<uint16_t>(P.form_time));
        } else {
            keep_fat[p] = 0;
            cheats_apply();
        }
    }
}

int cheats_spawn_pending() { return spawn_type >= 0 ? 1 : 0; }
int cheats_dev_frame() { return dev_frame; }
int cheats_start_written() { return start_written; }
int cheats_keep_fat(int p) { return valid_player(p) ? keep_fat[p] : 0; }

// Drops every queued request and kept form, then updates the forced-read slots to match.
void cheats_reset_requests() {
    spawn_type = spawn_param = -1;
    give_player = -1;
    dev_frame = -1;
    keep_fat[0] = keep_fat[1] = 0;
    cheats_apply();
}
