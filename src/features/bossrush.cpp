#include "features/bossrush.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/state.h"
#include "features/bossbar.h"
#include "features/cheats.h"
#include "features/profile.h"
#include "files/fileio.h"

int32_t bossrush_first = 0;

namespace {

const GameProfile& P = game_profile;

constexpr char MAGIC[8] = {'Q', 'W', 'R', 'U', 'S', 'H', '2', 0};
constexpr int MAX_LOADED = 16;
constexpr int SLICE_FRAMES = 20;
constexpr int MAX_OBJECTS = 400;
constexpr uint16_t HEALTH_CEILING = 0x6FFF;
constexpr int GONE_FRAMES = 90;
constexpr size_t SRAM = sizeof vx.backup_ram;

struct Rush {
    int active = 0;
    int phase = 0;
    int seg = 0;
    int defeated = 0;
    int event = 0;
    std::string dir;
    std::vector<uint8_t> loaded[MAX_LOADED];
    Carry new_game{};
    Carry last{};
    uint8_t ammo_pending = 0;
    uint8_t ammo[2] = {};
    int gone = 0;
    uint8_t seen = 0;
    uint8_t user_sram[SRAM] = {};
    uint8_t have_user_sram = 0;
    int prep_group = -1;
    int prep_count = 0;
    int prep_written = 0;
    uint8_t prep_sram[SRAM] = {};
    uint8_t have_prep_sram = 0;
    std::string prep_error;
    int failed_boss = -1;
};
Rush st;

inline uint8_t ram8(uint32_t a) { return vx.ram[a & 0xFFFF]; }
inline uint16_t ram16(uint32_t a) { return static_cast<uint16_t>(ram8(a) << 8 | ram8(a + 1)); }
inline uint32_t ram32(uint32_t a) { return uint32_t(ram16(a)) << 16 | ram16(a + 2); }
uint8_t dead_bits() { return static_cast<uint8_t>(P.dead_mask ? P.dead_mask : 0x80); }

int total() { return P.rush_states ? std::max(0, P.rush_state_count) : 0; }

// The digest text a state file must carry: that of the program version the
// loaded game matched, so a state made with one accepted version is never
// loaded into another; the profile's own when nothing matched.
void digest_text(char out[65]) {
    std::memset(out, 0, 65);
    const ProfileVersion* v = profile_version();
    const char* d = v && v->digest ? v->digest : P.version_digest;
    if (d) std::strncpy(out, d, 64);
}

void release_loaded() {
    for (std::vector<uint8_t>& b : st.loaded) std::vector<uint8_t>().swap(b);
}

void put_sram_back(const uint8_t* saved, uint8_t& have) {
    if (have) std::memcpy(vx.backup_ram, saved, SRAM);
    have = 0;
}

// Reads state file k: 0 with the snapshot (and the carry record), -1 when
// the file is missing, foreign, of another build, short or damaged.
int read_state(int k, std::vector<uint8_t>& out, Carry* carry) {
    out.clear();
    char path[1200];
    bossrush_file(k, path, sizeof path);
    // Only a regular file is opened: a FIFO would block, a device never end.
    if (path_kind(path) != PathKind::file) return -1;
    FileHandle f;
    if (f.open_read(path) != 0) return -1;
    RushFileHeader h;
    if (f.read_at(0, &h, sizeof h) != 0) return -1;
    char want[65];
    digest_text(want);
    const uint32_t n = uint32_t(h.size[0]) | uint32_t(h.size[1]) << 8 | uint32_t(h.size[2]) << 16 |
                       uint32_t(h.size[3]) << 24;
    if (std::memcmp(h.magic, MAGIC, sizeof MAGIC) != 0 || std::memcmp(h.digest, want, sizeof want) != 0 ||
        n != vx_state_size())
        return -1;
    out.resize(n);
    // A snapshot damaged on disk would only be refused when the rush starts,
    // and then never prepared again: it counts as missing here.
    if (f.read_at(sizeof h, out.data(), n) != 0 || vx_state_verify(out.data(), n) != 0) {
        std::vector<uint8_t>().swap(out);
        return -1;
    }
    if (carry) *carry = h.carry;
    return 0;
}

bool readable(int k) {
    std::vector<uint8_t> b;
    return read_state(k, b, nullptr) == 0;
}

// Starts the fast-forward for the first group from target g with a file
// that does not read; prep_group = -1 when none is left.
void next_group(int g) {
    const int n = total();
    while (g < n) {
        int size = 1;
        while (g + size < n && P.rush_states[g + size].mission == P.rush_states[g].mission) ++size;
        for (int k = g; k < g + size; ++k) {
            if (!readable(k)) {
                st.prep_group = g;
                st.prep_count = size;
                st.prep_written = 0;
                ffwd_begin(P.rush_states + g, size);
                return;
            }
        }
        g += size;
    }
    st.prep_group = -1;
}

int write_state(int k, const uint8_t* snapshot, size_t n, const Carry& carry) {
    if (!st.dir.empty()) SDL_CreateDirectory(st.dir.c_str());
    std::vector<uint8_t> bytes(sizeof(RushFileHeader) + n);
    RushFileHeader h{};
    std::memcpy(h.magic, MAGIC, sizeof MAGIC);
    digest_text(h.digest);
    h.carry = carry;
    for (int i = 0; i < 4; ++i) h.size[i] = static_cast<uint8_t>(n >> (8 * i));
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + sizeof h, snapshot, n);
    char path[1200];
    bossrush_file(k, path, sizeof path);
    // Written whole: an interrupted write leaves the old file or none.
    return write_file_atomic(path, bytes.data(), bytes.size());
}

int fail_preparation() {
    ffwd_end();
    put_sram_back(st.prep_sram, st.have_prep_sram);
    st.prep_group = -1;
    return -1;
}

// The carried equipment into the game, and the weapon granted again so the
// game sets the weapon up; the grant resets the ammunition, which is put
// back once the grant has taken effect.
void carry_in(const Carry& c) {
    ffwd_carry_write(c);
    st.ammo_pending = 0;
    if (cheats_give_weapon(0, c.weapon)) {
        st.ammo_pending = 1;
        st.ammo[0] = c.ammo[0];
        st.ammo[1] = c.ammo[1];
    }
    st.last = c;
    bossbar_reset();
    st.gone = 0;
    st.seen = 0;
}

// Looks for the current boss: returns whether a living object of its code
// range was found, and sets `seen` when any object of the range was met.
bool boss_living(const BossInfo& b) {
    const uint32_t head = P.object_list;
    uint32_t at = ram32(head + 8);
    for (int n = 0; n < MAX_OBJECTS && at != head && at >= 0x100000 && at <= 0x10EFFF; ++n) {
        const uint32_t code = ram32(at);
        if (code >= b.code_low && code <= b.code_high) {
            st.seen = 1;
            const uint16_t h = ram16(at + P.health_offset);
            if (h >= 1 && h <= HEALTH_CEILING && !(ram8(at + P.status_offset) & dead_bits())) return true;
        }
        at = ram32(at + 8);
    }
    return false;
}

}  // namespace

int bossrush_supported() {
    return total() > 0 && P.object_list != 0 && P.mission_address != 0 && profile_supported() ? 1 : 0;
}

int bossrush_total() { return total(); }
int bossrush_active() { return st.active; }
int bossrush_running() { return st.active && st.phase == 1 ? 1 : 0; }
int bossrush_defeated() { return st.defeated; }
int bossrush_current() { return st.seg; }

void bossrush_set_dir(const char* path) {
    st.dir = path ? path : "";
    if (!st.dir.empty() && st.dir.back() != '/' && st.dir.back() != '\\') st.dir += '/';
}

const char* bossrush_dir() { return st.dir.c_str(); }

void bossrush_file(int k, char* out, size_t size) {
    std::snprintf(out, size, "%sboss%d.state", st.dir.c_str(), k + 1);
}

const char* bossrush_boss_name(int k) {
    if (k < 0 || k >= total()) return nullptr;
    const int b = P.rush_states[k].boss;
    return P.bosses && b < P.boss_count ? P.bosses[b].name : nullptr;
}

int bossrush_needs_prepare() {
    for (int k = 0; k < total(); ++k)
        if (!readable(k)) return 1;
    return 0;
}

int bossrush_prepare_begin() {
    st.prep_error.clear();
    st.failed_boss = -1;
    // The player's backup RAM: kept from before a rush or a preparation
    // that still holds it, never the zeroed one of a fast-forward.
    if (!st.have_prep_sram) {
        std::memcpy(st.prep_sram, st.have_user_sram ? st.user_sram : vx.backup_ram, SRAM);
        st.have_prep_sram = 1;
    }
    next_group(0);
    if (st.prep_group >= 0) return 1;
    put_sram_back(st.prep_sram, st.have_prep_sram);
    return 0;
}

int bossrush_prepare_step(int budget_ms) {
    if (st.prep_group < 0) return 1;
    const uint64_t deadline = SDL_GetTicksNS() + static_cast<uint64_t>(std::max(0, budget_ms)) * 1000000ull;
    if (SDL_GetTicksNS() >= deadline) return 0;
    for (;;) {
        const int result = ffwd_run(SLICE_FRAMES);
        while (st.prep_written < ffwd_found()) {
            const int k = st.prep_group + st.prep_written;
            size_t n = 0;
            Carry carry{};
            const uint8_t* snapshot = ffwd_state(st.prep_written, &n, &carry);
            if (!snapshot || write_state(k, snapshot, n, carry) != 0) {
                char path[1200];
                bossrush_file(k, path, sizeof path);
                st.prep_error = std::string("could not write ") + path;
                return fail_preparation();
            }
            ++st.prep_written;
        }
        if (result == 1) {
            ffwd_end();
            next_group(st.prep_group + st.prep_count);
            if (st.prep_group < 0) {
                put_sram_back(st.prep_sram, st.have_prep_sram);
                return 1;
            }
        } else if (result == 2) {
            const int k = st.prep_group + ffwd_found();
            const char* name = bossrush_boss_name(k);
            char text[200];
            std::snprintf(text, sizeof text, "boss %d of %d (%s) was not reached within %u frames", k + 1, total(),
                          name ? name : "?", P.rush_states[std::min(k, total() - 1)].frame_limit);
            st.prep_error = text;
            st.failed_boss = k;
            return fail_preparation();
        }
        if (SDL_GetTicksNS() >= deadline) return 0;
    }
}

void bossrush_prepare_cancel() {
    if (st.prep_group >= 0) ffwd_end();
    put_sram_back(st.prep_sram, st.have_prep_sram);
    st.prep_group = -1;
}

int bossrush_prepare_boss() { return st.prep_group >= 0 ? st.prep_group + ffwd_found() : 0; }

float bossrush_progress_of(int group, int count, float ffwd, int n) {
    return n > 0 ? (static_cast<float>(count) * ffwd + static_cast<float>(group)) / static_cast<float>(n) : 1.0f;
}

float bossrush_prepare_progress() {
    if (st.prep_group < 0) return 1.0f;
    return bossrush_progress_of(st.prep_group, st.prep_count, ffwd_progress(), total());
}

const char* bossrush_prepare_error() { return st.prep_error.c_str(); }
int bossrush_prepare_failed_boss() { return st.failed_boss; }

int bossrush_start() {
    if (!bossrush_supported()) return 0;
    release_loaded();
    const int n = std::min(total(), MAX_LOADED);
    for (int k = 0; k < n; ++k) {
        if (read_state(k, st.loaded[k], k == 0 ? &st.new_game : nullptr) != 0) {
            release_loaded();
            return 0;
        }
    }
    st.seg = bossrush_first > 0 && bossrush_first < total() ? bossrush_first : 0;
    st.defeated = 0;
    st.event = 0;
    // A rush started over another keeps the backup RAM of before the first.
    if (!st.have_user_sram) {
        std::memcpy(st.user_sram, vx.backup_ram, SRAM);
        st.have_user_sram = 1;
    }
    int result = 0;
    const std::vector<uint8_t>& b = st.loaded[st.seg];
    if (vx_state_load(b.data(), b.size()) == 0) {
        // The equipment of the new game, whichever boss comes first.
        carry_in(st.new_game);
        result = 1;
    }
    st.active = result;
    st.phase = 1;
    return result;
}

int bossrush_frame() {
    if (st.active) {
        const RushState& e = P.rush_states[st.seg];
        if (st.ammo_pending && !cheats_give_pending()) {
            st.ammo_pending = 0;
            vx.ram[(P.player_state + P.ammo_offset) & 0xFFFF] = st.ammo[0];
            vx.ram[(P.player_state + P.ammo_offset + 1) & 0xFFFF] = st.ammo[1];
        }
        const uint8_t mission = ram8(P.mission_address);
        if (cheats_in_game(0) && mission == e.mission) ffwd_carry_read(st.last);
        const bool living = e.boss < P.boss_count && boss_living(P.bosses[e.boss]);
        bool over;
        if (e.ends_with_mission) {
            over = mission == e.mission + 1;
        } else {
            over = false;
            if (st.seen && !living) over = st.gone++ >= GONE_FRAMES - 1;
        }
        if (over) {
            ++st.defeated;
            if (st.seg + 1 >= total()) {
                st.event = 2;
                st.active = 0;
                release_loaded();
            } else {
                ++st.seg;
                const std::vector<uint8_t>& b = st.loaded[st.seg < MAX_LOADED ? st.seg : 0];
                if (st.seg < MAX_LOADED && !b.empty() && vx_state_load(b.data(), b.size()) == 0) {
                    carry_in(st.last);
                    st.event = 1;
                } else {
                    st.active = 0;
                    release_loaded();
                }
            }
        }
    }
    const int event = st.event;
    st.event = 0;
    return event;
}

void bossrush_stop() {
    st.active = 0;
    release_loaded();
    put_sram_back(st.user_sram, st.have_user_sram);
}

void bossrush_test_defeat() {
    if (!st.active) return;
    const int b = P.rush_states[st.seg].boss;
    if (b >= P.boss_count) return;
    if (P.kill_address != 0) ffwd_kill(0, 0, 0);
    ffwd_kill_range(P.bosses[b].code_low, P.bosses[b].code_high);
}
