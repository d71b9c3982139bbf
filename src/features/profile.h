// The game version profile: everything the front end knows about the game
// itself (RAM and code addresses, ROM tables, names, Boss Rush targets), in
// one constant record. The addresses fit one version of the game's program
// only, so every feature that touches game RAM or code first asks
// profile_supported().
#pragma once

#include <cstddef>
#include <cstdint>

struct ProfileWindow {
    uint32_t start;  // byte offsets into the program region, [start, end)
    uint32_t end;
};

// One accepted version of the program: a label for reports and the SHA-256
// of its windows' bytes (lower-case hex; empty while unknown, never matches).
struct ProfileVersion {
    const char* label;
    const char* digest;
};

struct ProfileVehicle {
    uint32_t type;
    const char* name;
};

struct ProfileForm {
    uint32_t value;
    const char* name;
};

struct BossInfo {
    uint32_t code_low;   // the boss object's handler lies in [code_low, code_high]
    uint32_t code_high;
    uint32_t full_health;  // 0: use what is seen
    const char* name;      // capitals, or nullptr
    int32_t mission;       // 0: any mission, else the 1-based mission where it counts
};

struct RushState {
    uint8_t boss;
    uint8_t mission;
    uint8_t ends_with_mission;
    uint8_t right;
    uint8_t left;
    uint8_t jump;
    uint8_t grenade;
    uint32_t seed;
    uint32_t frame_limit;
    uint8_t section;
};

struct RumbleEffect {
    uint16_t low;   // low-frequency motor strength
    uint16_t high;  // high-frequency motor strength
    uint16_t ms;
};

struct RumbleEntry {
    uint8_t command;
    RumbleEffect effect;
};

struct SoundEntry {
    uint8_t mode;
    uint8_t command;
    uint16_t duration;  // tenths of a second; 0xFFFF loops
    const char* name;
};

struct GameProfile {
    const char* title;
    const char* subtitle;
    const ProfileWindow* windows;
    int32_t window_count;
    const char* version_digest;  // lower-case hex SHA-256 of the windows' bytes
    const ProfileVersion* versions;  // every accepted version, the game's first
    int32_t version_count;
    const ProfileVehicle* vehicles;
    int32_t vehicle_count;
    uint32_t spawn_object;
    uint32_t spawn_slot_table;
    uint32_t spawn_slot_handlers[4];
    uint8_t spawn_slot_offsets[4];
    const SoundEntry* sounds;
    int32_t sound_count;
    const RumbleEntry* rumble;
    int32_t rumble_count;
    uint32_t sound_test_values[2];
    const uint8_t* stop_sequence;
    int32_t stop_sequence_length;
    uint32_t safe_pc_from;
    uint32_t safe_pc_to;
    uint32_t debug_byte;
    uint32_t dips_address;
    uint32_t devmode_addresses[2];
    uint32_t in_game_address;
    uint32_t in_game_value;
    uint32_t player_state;
    uint32_t player_objects[2];
    uint32_t soldier_object_offset;
    uint32_t form_offset;
    uint32_t form_time;
    uint32_t keep_form_address;
    uint32_t keep_form_code[2];
    uint32_t keep_form_value;
    uint32_t spawn_routine;
    uint32_t spawn_a6;
    uint32_t spawn_x;
    uint32_t spawn_y;
    uint32_t soldier_address[2];
    uint32_t lives_address[2];
    uint32_t weapon_type_table;
    uint32_t ammo_table;
    uint32_t weapon_form_table;
    uint32_t blood_address;
    uint32_t blood_mask;
    uint32_t mission_select_address;
    uint32_t mission_select_mask;
    uint32_t logo_sprites[2];  // first, last
    uint32_t logo_trigger;
    uint32_t logo_tile;
    uint32_t logo_frames;
    uint32_t boot_frames;
    uint32_t corner_size;
    uint32_t next_mission_address;
    int32_t mission_count;
    uint32_t confirm_by_mission;
    uint32_t mission_copy_address;
    uint32_t section_address;
    uint32_t mission_address;
    uint32_t score_address;
    uint32_t score_digits_address;
    uint16_t dip_masks[10];
    uint32_t player_state_stride;
    uint32_t player_word_stride;
    uint32_t weapon_clear_offset;
    uint32_t weapon_type_offset;
    uint32_t weapon_offset;
    uint32_t bombs_offset;
    uint32_t ammo_offset;
    int32_t weapon_count;
    const char* const* weapons;
    uint32_t weapon_type_stride;
    uint32_t ammo_stride;
    uint32_t form_slot_offset;  // 0 stands for 0x94
    uint32_t previous_weapon_offset;
    uint32_t weapon_routine;
    uint32_t soldier_mapping;
    const char* const* soldier_names;  // nullptr: the cheats' built-in names
    const uint8_t* soldier_codes;      // nullptr: the cheats' built-in codes
    uint32_t state_link_offset;
    uint32_t dev_menu_layout;
    const ProfileForm* forms;
    int32_t form_count;
    uint32_t normal_form_table;
    uint32_t form_table_switch;
    uint32_t form_tables[2];
    uint8_t form_table_bytes[2];
    const uint8_t* form_table_reference;
    uint8_t form_table_byte;
    uint32_t form_timer_offset;
    const char* forms_help;
    uint32_t form_reset;
    uint8_t spawn_template[4];
    uint8_t spawn_fields[3];  // offsets of type, x and y in a spawn record
    uint32_t camera_addresses[2];
    uint32_t pickup_switch;
    uint32_t pickup_x;
    uint32_t pickup_table;
    uint32_t object_list;
    uint16_t health_offset;
    uint16_t status_offset;
    uint32_t dead_mask;  // 0 stands for 0x80
    uint32_t kill_address;
    uint32_t defeat_routine;
    uint32_t lives_routine;
    uint32_t lives_routine_argument;
    int16_t min_health;
    int16_t signed_health;
    const BossInfo* bosses;
    int32_t boss_count;
    const void* rush_segments;
    int32_t rush_segment_count;
    uint32_t rush_weapon;
    const RushState* rush_states;
    int32_t rush_state_count;
};

extern const GameProfile game_profile;

// Remembers the last answer for one program buffer.
struct ProfileCache {
    const uint8_t* program = nullptr;
    size_t size = 0;
    int answer = 0;
    int computed = 0;  // digests actually computed (for diagnostics)
    const ProfileVersion* matched = nullptr;  // the accepted version, when answer is 1
};

// 1 when the program's windows hash to the profile's version digest or to
// one of its accepted versions. The answer is cached per program buffer.
int profile_check(const GameProfile& profile, const uint8_t* program, size_t size, ProfileCache& cache);

// 1 when the loaded program (vx_roms) is the version game_profile fits.
int profile_supported();

// The accepted version the loaded program matched (its digest goes into
// Boss Rush state files), or nullptr when it is not supported.
const ProfileVersion* profile_version();
