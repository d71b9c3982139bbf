#include "features/profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/archive.h"
#include "files/romset.h"
#include "files/syspath.h"

namespace {

// The byte ranges of the program that identify a version: the vectors and
// header, the main loop's wait for the next frame (where game routines may
// be called), the spawn routine, the entry code of the six bosses, the
// weapon and form tables, the code that reads the kept-form word, and the
// main code around them. Both accepted versions are told apart by these
// same ranges.
constexpr ProfileWindow WINDOWS[] = {
    {0x000000, 0x000100}, {0x000100, 0x000124}, {0x0039B0, 0x003A42}, {0x003A42, 0x003A82},
    {0x003B00, 0x003B8D}, {0x003C80, 0x003D0D}, {0x003E00, 0x003E8D}, {0x003F80, 0x00400D},
    {0x004100, 0x00418D}, {0x004280, 0x00430D}, {0x004400, 0x00448D}, {0x004580, 0x00460D},
    {0x004700, 0x00478D}, {0x004880, 0x00490D}, {0x004A00, 0x004AA8}, {0x01A0A6, 0x01A126},
    {0x0235E8, 0x023600}, {0x026354, 0x02636C}, {0x0415BA, 0x0415D8}, {0x04A380, 0x04A398},
    {0x0A0C9A, 0x0A0CB2}, {0x0C08A8, 0x0C08D8}, {0x0C0918, 0x0C0928}, {0x0C0BAE, 0x0C0BF2},
    {0x0D5A92, 0x0D5AAA},
};
constexpr int32_t WINDOW_COUNT = sizeof WINDOWS / sizeof WINDOWS[0];
static_assert(WINDOW_COUNT == 25);
constexpr uint32_t window_bytes() {
    uint32_t n = 0;
    for (const ProfileWindow& w : WINDOWS) n += w.end - w.start;
    return n;
}
static_assert(window_bytes() == 2490);

// The game's own release: its digest is unknown for this build (no copy of
// the game is at hand), so that entry never matches until it is filled in.
// The stand-in game (demo/standin) keeps its state where the game does and
// is accepted as a version of its own, so that every game feature runs
// without the game.
constexpr const char* VERSION_DIGEST_UNKNOWN = "";
constexpr ProfileVersion VERSIONS[] = {
    {"Tarnhelm", VERSION_DIGEST_UNKNOWN},
    {"Tarnhelm stand-in", "02d4861190bb68b6701728cdb81179734657fb6117aa4f82d203bcad35dcfa92"},
};

constexpr const char* WEAPONS[16] = {
    "Weapon 1", "Weapon 2",  "Weapon 3",  "Weapon 4",  "Weapon 5",  "Weapon 6",  "Weapon 7",  "Weapon 8",
    "Weapon 9", "Weapon 10", "Weapon 11", "Weapon 12", "Weapon 13", "Weapon 14", "Weapon 15", "Weapon 16",
};

constexpr ProfileVehicle VEHICLES[12] = {
    {0x2EC, "Vehicle 1"}, {0x2F0, "Vehicle 2"},  {0x2F4, "Vehicle 3"},  {0x2F8, "Vehicle 4"},
    {0x2FC, "Vehicle 5"}, {0x300, "Vehicle 6"},  {0x304, "Vehicle 7"},  {0x308, "Vehicle 8"},
    {0x30C, "Vehicle 9"}, {0x310, "Vehicle 10"}, {0x314, "Vehicle 11"}, {0x318, "Vehicle 12"},
};

constexpr ProfileForm FORMS[3] = {{0, "Form 1"}, {2, "Form 2"}, {3, "Form 3"}};

constexpr BossInfo BOSSES[6] = {
    {0x0D5A92, 0x0D67E6, 5000, "IRON COLOSSUS MK2", 0},
    {0x026354, 0x026FCE, 3500, "STORM WING", 0},
    {0x04A380, 0x04ACDC, 5500, "DREAD CRAWLER", 0},
    {0x0235E8, 0x0241CC, 0, "WAR BARGE", 0},
    {0x0A0C9A, 0x0A0EE2, 5000, "HYDRA", 0},
    {0x0415BA, 0x0417FE, 6500, "WARLORD", 0},
};

constexpr RushState RUSH_STATES[6] = {
    {0, 0, 1, 60, 15, 40, 10, 1, 20000, 0},  {1, 1, 1, 60, 15, 40, 10, 1, 20000, 12},
    {2, 2, 1, 60, 15, 40, 10, 1, 40000, 0},  {3, 3, 1, 60, 15, 40, 10, 1, 30000, 0},
    {4, 4, 1, 60, 15, 40, 10, 1, 30000, 0},  {5, 5, 1, 60, 15, 40, 10, 1, 40000, 0},
};

constexpr RumbleEntry RUMBLE[15] = {
    {0x22, {65535, 40960, 380}}, {0xF2, {57344, 36864, 300}}, {0x25, {49152, 32768, 260}},
    {0x21, {49152, 32768, 260}}, {0xA3, {45056, 28672, 240}}, {0xF5, {40960, 24576, 200}},
    {0x84, {36864, 28672, 140}}, {0x8C, {10240, 20480, 45}},  {0x8D, {8192, 16384, 40}},
    {0xF7, {6144, 12288, 35}},   {0x27, {57344, 38912, 320}}, {0x2F, {57344, 38912, 320}},
    {0xF8, {57344, 38912, 320}}, {0xF4, {36864, 28672, 150}}, {0x48, {8192, 16384, 45}},
};

// Every field is named; a 0, {} or nullptr is a feature this game does not
// have (or a default the feature itself stands for, as its field says).
constexpr GameProfile GAME_PROFILE = {
    .title = "TARNHELM",
    .subtitle = "THE IRON HELM",
    .windows = WINDOWS,
    .window_count = WINDOW_COUNT,
    .version_digest = VERSION_DIGEST_UNKNOWN,
    .versions = VERSIONS,
    .version_count = sizeof VERSIONS / sizeof VERSIONS[0],
    .vehicles = VEHICLES,
    .vehicle_count = 12,
    .spawn_object = 0,
    .spawn_slot_table = 0,
    .spawn_slot_handlers = {},
    .spawn_slot_offsets = {},
    // The built-in sound table arrives with the sound test.
    .sounds = nullptr,
    .sound_count = 0,
    .rumble = RUMBLE,
    .rumble_count = 15,
    .sound_test_values = {},
    .stop_sequence = nullptr,
    .stop_sequence_length = 0,
    .safe_pc_from = 0x39B0,
    .safe_pc_to = 0x3A42,
    .debug_byte = 0x8A,
    .dips_address = 0x10F000,
    .devmode_addresses = {0x10FE80, 0x10C2BE},
    .in_game_address = 0x100088,
    .in_game_value = 2,
    .player_state = 0x10C718,
    .player_objects = {0x1014C4, 0x101574},
    .soldier_object_offset = 0x6F,
    .form_offset = 0x93,
    .form_time = 1920,
    .keep_form_address = 0x10C2F6,
    .keep_form_code = {0xC0BAE, 0xC0BF2},
    .keep_form_value = 4,
    .spawn_routine = 0x1A0A6,
    .spawn_a6 = 0x101414,
    .spawn_x = 256,
    .spawn_y = 96,
    .soldier_address = {0x101287, 0x101337},
    .lives_address = {0x101288, 0x101338},
    .weapon_type_table = 0xC08A8,
    .ammo_table = 0xC08B8,
    .weapon_form_table = 0xC0918,
    .blood_address = 0x10FD8E,
    .blood_mask = 0x00FF,
    .mission_select_address = 0x10FD8E,
    .mission_select_mask = 0xFF00,
    .logo_sprites = {41, 124},
    .logo_trigger = 380,
    .logo_tile = 0x309CA,
    .logo_frames = 3000,
    .boot_frames = 304,
    .corner_size = 0,
    .next_mission_address = 0x10C2FD,
    .mission_count = 6,
    .confirm_by_mission = 1,
    .mission_copy_address = 0x10C2F5,
    .section_address = 0x10C2FF,
    .mission_address = 0x10C2F5,
    .score_address = 0x10C46A,
    .score_digits_address = 0,
    .dip_masks = {0x8000, 0x0004, 0x0008, 0x0001, 0x6000, 0x0100, 0x1800, 0x0400, 0x0002, 0x0200},
    .player_state_stride = 1,
    .player_word_stride = 2,
    .weapon_clear_offset = 2,
    .weapon_type_offset = 4,
    .weapon_offset = 6,
    .bombs_offset = 8,
    .ammo_offset = 12,
    .weapon_count = 16,
    .weapons = WEAPONS,
    .weapon_type_stride = 1,
    .ammo_stride = 2,
    .form_slot_offset = 0,
    .previous_weapon_offset = 0,
    .weapon_routine = 0,
    .soldier_mapping = 0,
    .soldier_names = nullptr,
    .soldier_codes = nullptr,
    .state_link_offset = 0,
    .dev_menu_layout = 1,
    .forms = FORMS,
    .form_count = 3,
    .normal_form_table = 0xC0918,
    .form_table_switch = 0,
    .form_tables = {},
    .form_table_bytes = {},
    .form_table_reference = nullptr,
    .form_table_byte = 0,
    .form_timer_offset = 0x10,
    .forms_help = "Form 2 lasts until you die or change it; form 3 until cured",
    .form_reset = 0,
    .spawn_template = {0x07, 0x0A, 0x09, 0x80},
    .spawn_fields = {4, 6, 8},
    .camera_addresses = {},
    .pickup_switch = 0,
    .pickup_x = 0,
    .pickup_table = 0,
    .object_list = 0x1010A4,
    .health_offset = 0x4E,
    .status_offset = 0x5F,
    .dead_mask = 0,
    .kill_address = 0x1067E3,
    .defeat_routine = 0,
    .lives_routine = 0,
    .lives_routine_argument = 0,
    .min_health = 300,
    .signed_health = 0,
    .bosses = BOSSES,
    .boss_count = 6,
    .rush_segments = nullptr,
    .rush_segment_count = 0,
    .rush_weapon = 0,
    .rush_states = RUSH_STATES,
    .rush_state_count = 6,
};

// An empty digest stands for an unknown one and matches nothing.
bool digest_matches(const char* text, const char* digest) {
    return digest && digest[0] && std::strcmp(text, digest) == 0;
}

}  // namespace

const GameProfile game_profile = GAME_PROFILE;

int profile_check(const GameProfile& profile, const uint8_t* program, size_t size, ProfileCache& cache) {
    if (!program || size == 0 || profile.window_count <= 0 || !profile.windows) return 0;
    if (program == cache.program && size == cache.size) return cache.answer;

    size_t total = 0;
    for (int32_t i = 0; i < profile.window_count; ++i) {
        const ProfileWindow& w = profile.windows[i];
        if (w.end > w.start) total += w.end - w.start;
    }
    // Windows that reach past the end of a shorter program take only what
    // is there; such a program cannot match anyway.
    std::vector<uint8_t> bytes;
    bytes.reserve(total);
    for (int32_t i = 0; i < profile.window_count; ++i) {
        const ProfileWindow& w = profile.windows[i];
        for (uint32_t at = w.start; at < w.end && at < size; ++at) bytes.push_back(program[at]);
    }
    uint8_t digest[32];
    sha256(bytes.data(), bytes.size(), digest);
    char text[65];
    hex_string(digest, sizeof digest, text);
    if (env_text("QW_PROFILE_HASH")) std::printf("profile windows: %s\n", text);

    cache.program = program;
    cache.size = size;
    cache.matched = nullptr;
    cache.computed += 1;
    static ProfileVersion own;
    if (digest_matches(text, profile.version_digest)) {
        own = {profile.title, profile.version_digest};
        cache.matched = &own;
    }
    for (int32_t i = 0; !cache.matched && profile.versions && i < profile.version_count; ++i) {
        const ProfileVersion& v = profile.versions[i];
        if (digest_matches(text, v.digest)) cache.matched = &v;
    }
    cache.answer = cache.matched != nullptr;
    return cache.answer;
}

namespace {
ProfileCache supported_cache;
}

int profile_supported() {
    return profile_check(game_profile, vx_roms.program.data(), vx_roms.program.size(), supported_cache);
}

const ProfileVersion* profile_version() { return profile_supported() ? supported_cache.matched : nullptr; }
