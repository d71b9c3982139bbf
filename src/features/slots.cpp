// Quick save and load in numbered slots and the automatic resume point.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "features/bossbar.h"
#include "board/state.h"
#include "features/actions.h"
#include "features/profile.h"
#include "features/records.h"
#include "files/fileio.h"
#include "files/romset.h"
#include "files/syspath.h"
#include "frontend/frontend.h"
#include "frontend/png.h"
#include "settings/settings.h"
#include "ui/tr.h"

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

// After the snapshot: this tag and the SHA-256 of the game program the
// machine was running.
constexpr char PROGRAM_TAG[8] = {'Q', 'W', 'P', 'R', 'O', 'G', '0', '1'};
constexpr size_t TRAILER = sizeof PROGRAM_TAG + sizeof vx_roms.program_digest;
// Far above any snapshot; a bigger file is not one.
constexpr uint64_t MAX_SNAPSHOT = 64u << 20;
constexpr uint32_t RESUME_EVERY = 3551;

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

}  // namespace

int fe_snapshot_write(const char* path) {
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) return -1;
    uint8_t* bytes = static_cast<uint8_t*>(std::realloc(snapshot, size + TRAILER));
    if (!bytes) {
        std::free(snapshot);
        return -1;
    }
    std::memcpy(bytes + size, PROGRAM_TAG, sizeof PROGRAM_TAG);
    std::memcpy(bytes + size + sizeof PROGRAM_TAG, vx_roms.program_digest, sizeof vx_roms.program_digest);
    const int r = write_file_atomic(path, bytes, size + TRAILER);
    std::free(bytes);
    return r;
}

int fe_snapshot_read(const char* path) {
    uint64_t size = 0;
    const PathKind kind = path_kind(path, &size);
    if (kind == PathKind::none || (kind == PathKind::file && size == 0)) return -1;
    if (kind != PathKind::file || size > MAX_SNAPSHOT) return -2;
    std::vector<uint8_t> bytes;
    if (read_file(path, static_cast<size_t>(size), bytes) != 0) return -2;
    size_t length = bytes.size();
    // A bare snapshot (as the headless runner writes) carries no program
    // tag and is taken as it is.
    if (length >= TRAILER && std::memcmp(bytes.data() + length - TRAILER, PROGRAM_TAG, sizeof PROGRAM_TAG) == 0) {
        if (std::memcmp(bytes.data() + length - sizeof vx_roms.program_digest, vx_roms.program_digest,
                        sizeof vx_roms.program_digest) != 0)
            return -2;
        length -= TRAILER;
    }
    return vx_state_load(bytes.data(), length) == 0 ? 0 : -2;
}

void fe_state_save() {
    const int slot = clamp_slot(cfg.slot);
    if (arc.active) {
        fe_notify("%s", tr("Not in Arcade mode"));
        return;
    }
    legacy_rename(slot);
    if (fe_snapshot_write(slot_path("state_%d.bin", slot).c_str()) == 0)
        fe_notify(tr("State saved to slot %d"), slot);
    else
        fe_notify(tr("Could not save slot %d"), slot);
}

void fe_state_load() {
    const int slot = clamp_slot(cfg.slot);
    if (arc.active) {
        fe_notify("%s", tr("Not in Arcade mode"));
        return;
    }
    legacy_rename(slot);
    const int r = fe_snapshot_read(slot_path("state_%d.bin", slot).c_str());
    if (r == -1) {
        fe_notify(tr("Slot %d is empty"), slot);
        return;
    }
    if (r != 0) {
        fe_notify(tr("Slot %d is from another port version"), slot);
        return;
    }
    boot_until = 0;
    records_invalidate();
    bossbar_reset();
    fe_notify(tr("State loaded from slot %d"), slot);
}

void resume_save() {
    fe_resume_thumbnail_drop();
    resume_next = vx.frame_counter + RESUME_EVERY;
    // Written silently: a file that cannot be made is skipped.
    fe_snapshot_write(pref_file("resume.bin").c_str());
    png_write_argb(pref_file("resume.png").c_str(), vx.frame, VX_SCREEN_W, VX_SCREEN_H,
                   VX_SCREEN_W * 4);
    SDL_Time now = 0;
    SDL_GetCurrentTime(&now);
    char text[96];
    const int n = std::snprintf(text, sizeof text, "mission=%d\nscore=%u\nsaved=%lld\n", fe_mission_now(),
                                fe_score_p1(), static_cast<long long>(now));
    if (n > 0) write_file_atomic(pref_file("resume.ini").c_str(), text, static_cast<size_t>(n));
}

int fe_resume_available() {
    uint64_t size = 0;
    return path_kind(pref_file("resume.bin").c_str(), &size) == PathKind::file && size > 0 ? 1 : 0;
}

int fe_resume() {
    if (fe_snapshot_read(pref_file("resume.bin").c_str()) != 0) {
        fe_notify("%s", tr("Could not continue the last game"));
        return 0;
    }
    boot_until = 0;
    records_invalidate();
    bossbar_reset();
    return 1;
}

int fe_resume_info(ResumeInfo& out) {
    out = {};
    FILE* f = file_open(pref_file("resume.ini").c_str(), "r");
    if (!f) return 0;
    char line[128];
    while (std::fgets(line, sizeof line, f)) {
        const bool whole = std::strchr(line, '\n') != nullptr;
        long long v = 0;
        if (std::sscanf(line, "mission=%lld", &v) == 1)
            out.mission = v;
        else if (std::sscanf(line, "score=%lld", &v) == 1)
            out.score = v;
        else if (std::sscanf(line, "saved=%lld", &v) == 1)
            out.saved = v;
        if (!whole) {
            int c;
            while ((c = std::fgetc(f)) != EOF && c != '\n') {}
        }
    }
    std::fclose(f);
    return 1;
}

SDL_Texture* fe_resume_thumbnail() {
    if (thumb || thumb_tried || !render) return thumb;
    thumb_tried = true;
    const std::string path = pref_file("resume.png");
    uint64_t size = 0;
    std::vector<uint8_t> bytes;
    // A damaged picture only loses the thumbnail.
    if (path_kind(path.c_str(), &size) != PathKind::file || size > (8u << 20) ||
        read_file(path.c_str(), static_cast<size_t>(size), bytes) != 0)
        return nullptr;
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (!rgba) return nullptr;
    if (w == VX_SCREEN_W && h == VX_SCREEN_H) {
        thumb = SDL_CreateTexture(render, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
        if (thumb) {
            SDL_UpdateTexture(thumb, nullptr, rgba, w * 4);
            SDL_SetTextureScaleMode(thumb, SDL_SCALEMODE_LINEAR);
        }
    }
    stbi_image_free(rgba);
    return thumb;
}

void fe_resume_thumbnail_drop() {
    if (thumb) SDL_DestroyTexture(thumb);
    thumb = nullptr;
    thumb_tried = false;
}
