// Quick save and load in numbered slots and the automatic resume point.
#include "features/slots.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/state.h"
#include "features/bossbar.h"
#include "features/events.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/records.h"
#include "features/session.h"
#include "files/archive.h"
#include "files/fileio.h"
#include "files/png.h"
#include "files/romset.h"
#include "files/textfile.h"
#include "settings/settings.h"
#include "text/tr.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

// After the snapshot: this tag and the SHA-256 of the whole game program
// the machine was running.
constexpr char PROGRAM_TAG[8] = {'Q', 'W', 'P', 'R', 'O', 'G', '0', '2'};
// Older files name the program by the digest of its first MiB only.
constexpr char FIRST_MIB_TAG[8] = {'Q', 'W', 'P', 'R', 'O', 'G', '0', '1'};
constexpr size_t FIRST_MIB = 1u << 20;
constexpr size_t DIGEST = sizeof vx_roms.program_sha256;
constexpr size_t TRAILER = sizeof PROGRAM_TAG + DIGEST;
static_assert(sizeof vx_roms.program_digest == DIGEST);
// The resume point's snapshot ends with this tag and the identifier its
// picture and text carry too, so that the three are known to belong
// together: a picture or a text of another save (one file written and the
// next not, the disk full, the program stopped) is taken as absent.
constexpr char RESUME_TAG[8] = {'Q', 'W', 'R', 'E', 'S', 'U', 'M', 'E'};
constexpr size_t RESUME_BLOCK = sizeof RESUME_TAG + 8;
// The picture's text chunk holding the identifier.
constexpr char RESUME_KEYWORD[] = "tarn-resume";
// Far above any snapshot; a bigger file is not one.
constexpr uint64_t MAX_SNAPSHOT = 64u << 20;
constexpr uint32_t RESUME_EVERY = 3551;
// The resume point's summary is a few short lines, its picture the board's
// screen; far larger files are not theirs.
constexpr size_t MAX_RESUME_TEXT = 64u << 10;
constexpr size_t MAX_THUMBNAIL_FILE = 8u << 20;

SDL_Texture* thumb = nullptr;
bool thumb_tried = false;

std::string slot_path(const char* pattern, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, slot);
    return pref_file(name);
}

// Older installations called the slots "estado_%d.bin".
void legacy_rename(int slot) {
    const std::string now = slot_path("state_%d.bin", slot);
    const std::string old = slot_path("estado_%d.bin", slot);
    if (path_kind(now.c_str()) == PathKind::none && path_kind(old.c_str()) == PathKind::file)
        SDL_RenamePath(old.c_str(), now.c_str());
}

int clamp_slot(int slot) { return slot < 1 ? 1 : slot > 9 ? 9 : slot; }

// The identifier of a slot's snapshot: the first 8 bytes of the SHA-256 of
// the whole file, so that a slot's picture and text are known to belong to
// the snapshot beside them while the snapshot itself stays the same bytes
// for the same machine.
uint64_t bytes_id(const uint8_t* bytes, size_t size) {
    uint8_t digest[32];
    sha256(bytes, size, digest);
    uint64_t id = 0;
    for (int i = 0; i < 8; ++i) id |= uint64_t{digest[i]} << (8 * i);
    return id;
}

// The snapshot with its program trailer and, for the resume point, the
// identifier block after it. `bytes_digest`, when given, receives the
// identifier of the bytes written.
int snapshot_write(const char* path, const uint64_t* resume_id, uint64_t* bytes_digest = nullptr) {
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) return -1;
    const size_t total = size + TRAILER + (resume_id ? RESUME_BLOCK : 0);
    uint8_t* bytes = static_cast<uint8_t*>(std::realloc(snapshot, total));
    if (!bytes) {
        std::free(snapshot);
        return -1;
    }
    std::memcpy(bytes + size, PROGRAM_TAG, sizeof PROGRAM_TAG);
    std::memcpy(bytes + size + sizeof PROGRAM_TAG, vx_roms.program_sha256, DIGEST);
    if (resume_id) {
        uint8_t* block = bytes + size + TRAILER;
        std::memcpy(block, RESUME_TAG, sizeof RESUME_TAG);
        for (int i = 0; i < 8; ++i) block[sizeof RESUME_TAG + i] = static_cast<uint8_t>(*resume_id >> (8 * i));
    }
    const int r = write_file_atomic(path, bytes, total);
    if (r == 0 && bytes_digest) *bytes_digest = bytes_id(bytes, total);
    std::free(bytes);
    return r;
}

// The identifier at the end of resume.bin: 1 with `id`, 0 for a resume
// point of an earlier version (which has none), -1 when there is none.
int resume_snapshot_id(uint64_t& id) {
    const std::string path = pref_file("resume.bin");
    uint64_t size = 0;
    if (path_kind(path.c_str(), &size) != PathKind::file || size == 0) return -1;
    if (size < RESUME_BLOCK) return 0;
    FileHandle file;
    uint8_t block[RESUME_BLOCK];
    if (file.open_read(path.c_str()) != 0 ||
        file.read_at(static_cast<int64_t>(size - RESUME_BLOCK), block, sizeof block) != 0)
        return -1;
    if (std::memcmp(block, RESUME_TAG, sizeof RESUME_TAG) != 0) return 0;
    id = 0;
    for (int i = 0; i < 8; ++i) id |= uint64_t{block[sizeof RESUME_TAG + i]} << (8 * i);
    return 1;
}

void id_text(uint64_t id, char (&text)[17]) {
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
}

// Whether the picture or text that carries `text` as its identifier (empty:
// none) belongs to the snapshot now in resume.bin. A resume point of an
// earlier version matches only a picture and text without one.
bool resume_matches(const std::string& text) {
    uint64_t id = 0;
    const int tagged = resume_snapshot_id(id);
    if (tagged < 0) return false;
    if (tagged == 0) return text.empty();
    char want[17];
    id_text(id, want);
    return text == want;
}

// The identifier the resume point's text carries ("id="), or empty.
std::string resume_text_id(std::string_view text) {
    TextLines lines{text};
    std::string_view line, key, value;
    while (text_next_line(lines, line)) {
        if (text_line_damaged(line) || text_ini_line(line, key, value) != IniLine::entry) continue;
        if (key == "id" && value.size() == 16 && value.find_first_not_of("0123456789abcdef") == std::string_view::npos)
            return std::string(value);
    }
    return {};
}

// A new identifier: the time and SDL's random bits, mixed.
uint64_t new_resume_id() {
    SDL_Time now = 0;
    SDL_GetCurrentTime(&now);
    uint64_t z = static_cast<uint64_t>(now) ^ (uint64_t{SDL_rand_bits()} << 32 | SDL_rand_bits());
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The picture and the summary of a save beside its snapshot: "<base>.png"
// and "<base>.ini", both carrying the snapshot's identifier. Returns the
// name of the file that could not be written, or nullptr.
const char* preview_write(const std::string& base, uint64_t id) {
    char id_hex[17];
    id_text(id, id_hex);
    const char* failed = nullptr;
    if (png_write_argb(pref_file((base + ".png").c_str()).c_str(), vx.frame, VX_SCREEN_W, VX_SCREEN_H,
                       VX_SCREEN_W * 4, RESUME_KEYWORD, id_hex) != 0)
        failed = ".png";
    SDL_Time now = 0;
    SDL_GetCurrentTime(&now);
    char text[128];
    const int n = std::snprintf(text, sizeof text, "mission=%d\nscore=%u\nsaved=%lld\nid=%s\n", fe_mission_now(),
                                fe_score_p1(), static_cast<long long>(now), id_hex);
    if (n <= 0 || write_file_atomic(pref_file((base + ".ini").c_str()).c_str(), text, static_cast<size_t>(n)) != 0)
        failed = ".ini";
    return failed;
}

// The picture "<path>" as a texture when its identifier is `id` (empty: it
// must have none) and it shows the board's screen; else nullptr. A damaged
// picture only loses the thumbnail.
SDL_Texture* picture_load(SDL_Renderer* r, const std::string& path, const std::string& id) {
    if (!r) return nullptr;
    std::vector<uint8_t> bytes;
    std::string error;
    if (read_regular_file(path.c_str(), MAX_THUMBNAIL_FILE, bytes, error) != 0) return nullptr;
    if (png_text(bytes, RESUME_KEYWORD) != id) return nullptr;
    // Its size is read from the header first: only a picture of the board's
    // screen is decoded.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) ||
        w != VX_SCREEN_W || h != VX_SCREEN_H)
        return nullptr;
    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!rgba) return nullptr;
    SDL_Texture* texture = nullptr;
    if (w == VX_SCREEN_W && h == VX_SCREEN_H) {
        texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (texture) {
            SDL_UpdateTexture(texture, nullptr, rgba, w * 4);
            SDL_SetTextureScaleMode(texture, SDL_SCALEMODE_LINEAR);
        }
    }
    stbi_image_free(rgba);
    return texture;
}

// What is known of each slot, read once and again only after the slot's
// snapshot changes size or this program saves it.
struct SlotCache {
    bool read = false;
    uint64_t size = 0;
    SlotPreview preview{};
    std::string id;  // the snapshot's identifier, as text
    SDL_Texture* picture = nullptr;
    bool picture_tried = false;
};
SlotCache slot_cache[10];

void slot_forget(int slot) {
    SlotCache& c = slot_cache[slot];
    if (c.picture) SDL_DestroyTexture(c.picture);
    c = SlotCache{};
}

SlotCache& slot_read(int slot) {
    SlotCache& c = slot_cache[slot];
    legacy_rename(slot);
    const std::string path = slot_path("state_%d.bin", slot);
    uint64_t size = 0;
    const bool used = path_kind(path.c_str(), &size) == PathKind::file && size > 0;
    if (c.read && c.size == size && c.preview.used == used) return c;
    slot_forget(slot);
    c.read = true;
    c.size = size;
    c.preview.used = used;
    if (!used || size > MAX_SNAPSHOT) return c;
    std::vector<uint8_t> bytes;
    if (read_file(path.c_str(), static_cast<size_t>(size), bytes) != 0) return c;
    char hex[17];
    id_text(bytes_id(bytes.data(), bytes.size()), hex);
    c.id = hex;
    std::string text, error;
    char name[32];
    std::snprintf(name, sizeof name, "state_%d.ini", slot);
    if (text_read_file(pref_file(name).c_str(), MAX_RESUME_TEXT, text, error) == TEXT_READ &&
        resume_text_id(text) == c.id) {
        fe_resume_info_parse(text, c.preview.info);
        c.preview.known = true;
    }
    return c;
}

}  // namespace

int fe_snapshot_write(const char* path) { return snapshot_write(path, nullptr); }

int fe_snapshot_read(const char* path, std::string* why) {
    auto refuse = [&](int code, const char* reason) {
        if (why) *why = reason;
        return code;
    };
    uint64_t size = 0;
    const PathKind kind = path_kind(path, &size);
    if (kind == PathKind::none) return refuse(-1, "missing");
    if (kind == PathKind::file && size == 0) return refuse(-1, "empty");
    if (kind != PathKind::file) return refuse(-2, "not a regular file");
    if (size > MAX_SNAPSHOT) return refuse(-2, "far larger than a snapshot");
    std::vector<uint8_t> bytes;
    if (read_file(path, static_cast<size_t>(size), bytes) != 0) return refuse(-2, "cannot be read");
    size_t length = bytes.size();
    // The resume point's identifier comes last.
    if (length >= TRAILER + RESUME_BLOCK &&
        std::memcmp(bytes.data() + length - RESUME_BLOCK, RESUME_TAG, sizeof RESUME_TAG) == 0)
        length -= RESUME_BLOCK;
    // A bare snapshot (as the headless runner writes) carries no program
    // tag and is taken as it is.
    if (length >= TRAILER) {
        const uint8_t* tag = bytes.data() + length - TRAILER;
        const uint8_t* digest = tag + sizeof PROGRAM_TAG;
        if (std::memcmp(tag, PROGRAM_TAG, sizeof PROGRAM_TAG) == 0) {
            if (std::memcmp(digest, vx_roms.program_sha256, DIGEST) != 0) return refuse(-2, "made with other game files");
            length -= TRAILER;
        } else if (std::memcmp(tag, FIRST_MIB_TAG, sizeof FIRST_MIB_TAG) == 0) {
            // The digest of the first MiB tells another program apart, and
            // names a program that fits in it; a longer one may differ past
            // it, which that digest cannot tell.
            if (std::memcmp(digest, vx_roms.program_digest, DIGEST) != 0) return refuse(-2, "made with other game files");
            if (vx_roms.program.size() > FIRST_MIB)
                return refuse(-3, "saved by an older version, which cannot tell whether it fits this game program");
            length -= TRAILER;
        }
    }
    if (vx_state_load(bytes.data(), length) != 0) return refuse(-2, vx_state_error());
    return refuse(0, "");
}

bool fe_slot_used(int slot) {
    const int s = clamp_slot(slot);
    legacy_rename(s);
    uint64_t size = 0;
    return path_kind(slot_path("state_%d.bin", s).c_str(), &size) == PathKind::file && size > 0;
}

void fe_state_save() {
    const int slot = clamp_slot(cfg.slot);
    if (modes_arc.active) {
        fe_notify("%s", tr("Not in Arcade mode"));
        return;
    }
    legacy_rename(slot);
    const std::string path = slot_path("state_%d.bin", slot);
    uint64_t id = 0;
    if (snapshot_write(path.c_str(), nullptr, &id) == 0) {
        slot_forget(slot);
        char base[16];
        std::snprintf(base, sizeof base, "state_%d", slot);
        // The snapshot is what counts: without its picture or summary the
        // slot still loads, and its card says only what it knows.
        if (const char* failed = preview_write(base, id))
            std::fprintf(stderr, "Could not save the picture or summary of slot %d: %s\n", slot,
                         pref_file((std::string(base) + failed).c_str()).c_str());
        // The notice shows the slot's card under it.
        char text[256];
        std::snprintf(text, sizeof text, tr("State saved to slot %d"), slot);
        events_post(EVENT_NOTICE, text, 0, slot);
    } else {
        std::fprintf(stderr, "Could not save slot %d to %s\n", slot, path.c_str());
        fe_notify(tr("Could not save slot %d"), slot);
    }
}

void fe_state_load() {
    const int slot = clamp_slot(cfg.slot);
    if (modes_arc.active) {
        fe_notify("%s", tr("Not in Arcade mode"));
        return;
    }
    legacy_rename(slot);
    std::string why;
    const int r = fe_snapshot_read(slot_path("state_%d.bin", slot).c_str(), &why);
    if (r == -1) {
        fe_notify(tr("Slot %d is empty"), slot);
        return;
    }
    if (r == -3) {
        fe_notify(tr("Slot %d was saved by an older version of the port and cannot be checked"), slot);
        return;
    }
    if (r != 0) {
        // The loader's own reason: a damaged file reads differently from
        // one of another version or of other game files.
        fe_notify(tr("Slot %d cannot be loaded: %s"), slot, tr(why.c_str()));
        std::fprintf(stderr, "Slot %d cannot be loaded: %s\n", slot, why.c_str());
        return;
    }
    session.boot_until = 0;
    records_state_loaded();
    bossbar_reset();
    fe_notify(tr("State loaded from slot %d"), slot);
}

int resume_save() {
    fe_resume_thumbnail_drop();
    session.resume_next = vx.frame_counter + RESUME_EVERY;
    // The snapshot first: without it the picture and text of the last one
    // stay, and still match it.
    const uint64_t id = new_resume_id();
    const char* failed = nullptr;
    if (snapshot_write(pref_file("resume.bin").c_str(), &id) != 0) {
        failed = "resume.bin";
    } else if (const char* which = preview_write("resume", id)) {
        failed = std::strcmp(which, ".png") == 0 ? "resume.png" : "resume.ini";
    }
    if (!failed) return 0;
    std::fprintf(stderr, "Could not save the resume point: %s\n", pref_file(failed).c_str());
    fe_notify("%s", tr("Could not save the game to continue later"));
    return -1;
}

int fe_resume_available() {
    uint64_t size = 0;
    return path_kind(pref_file("resume.bin").c_str(), &size) == PathKind::file && size > 0 ? 1 : 0;
}

int fe_resume() {
    const int r = fe_snapshot_read(pref_file("resume.bin").c_str());
    if (r == -3) {
        fe_notify("%s", tr("The last game was saved by an older version of the port and cannot be continued"));
        return 0;
    }
    if (r != 0) {
        fe_notify("%s", tr("Could not continue the last game"));
        return 0;
    }
    session.boot_until = 0;
    records_state_loaded();
    bossbar_reset();
    return 1;
}

int fe_resume_info(ResumeInfo& out) {
    out = {};
    std::string text, error;
    if (text_read_file(pref_file("resume.ini").c_str(), MAX_RESUME_TEXT, text, error) != TEXT_READ) return 0;
    fe_resume_info_parse(text, out);
    // The text of another save than the snapshot's describes another game.
    if (!resume_matches(resume_text_id(text))) {
        out = {};
        return 0;
    }
    return 1;
}

void fe_resume_info_parse(std::string_view text, ResumeInfo& out) {
    out = {};
    TextLines lines{text};
    std::string_view line, key, value;
    while (text_next_line(lines, line)) {
        if (text_line_damaged(line) || text_ini_line(line, key, value) != IniLine::entry) continue;
        uint64_t v = 0;
        if (key == "mission" && text_unsigned(value, 99, v))
            out.mission = static_cast<long long>(v);
        else if (key == "score" && text_unsigned(value, UINT32_MAX, v))
            out.score = static_cast<long long>(v);
        else if (key == "saved" && text_unsigned(value, INT64_MAX, v))
            out.saved = static_cast<long long>(v);
    }
}

SDL_Texture* fe_resume_thumbnail(SDL_Renderer* r) {
    if (thumb || thumb_tried || !r) return thumb;
    thumb_tried = true;
    // The picture of another save than the snapshot's shows another game.
    uint64_t id = 0;
    const int tagged = resume_snapshot_id(id);
    if (tagged < 0) return nullptr;
    char want[17] = "";
    if (tagged > 0) id_text(id, want);
    thumb = picture_load(r, pref_file("resume.png"), want);
    return thumb;
}

SlotPreview fe_slot_preview(int slot) { return slot_read(clamp_slot(slot)).preview; }

SDL_Texture* fe_slot_thumbnail(SDL_Renderer* r, int slot) {
    SlotCache& c = slot_read(clamp_slot(slot));
    if (c.picture || c.picture_tried || !c.preview.known || !r) return c.picture;
    c.picture_tried = true;
    char name[32];
    std::snprintf(name, sizeof name, "state_%d.png", clamp_slot(slot));
    c.picture = picture_load(r, pref_file(name), c.id);
    return c.picture;
}

void fe_resume_thumbnail_drop() {
    if (thumb) SDL_DestroyTexture(thumb);
    thumb = nullptr;
    thumb_tried = false;
}

void fe_previews_drop() {
    fe_resume_thumbnail_drop();
    for (int slot = 1; slot <= 9; ++slot) slot_forget(slot);
}
