// The player's saved games: quick save and load in nine slots, the machine
// snapshot files they and the resume point are made of, and the automatic
// resume point with its picture and summary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct SDL_Renderer;
struct SDL_Texture;

// Quick save and load in the slot cfg.slot (1-9), "state_%d.bin".
void fe_state_save();
void fe_state_load();
// Whether the slot (1-9) holds a saved game.
bool fe_slot_used(int slot);

// Machine snapshot files of the slots and the resume point: the snapshot
// followed by a trailer naming the game program it was taken with (the
// SHA-256 of the whole program), so a file of other game files is refused
// instead of loaded into the wrong program. Reading: 0 loaded; -1 missing
// or empty; -2 refused (size, magic, version, checksum, a field or
// program); -3 an older file that names the program by its first MiB only,
// while this program is longer, so whether it fits cannot be told. The
// machine is unchanged unless the result is 0; `why` (when given) then
// says why, in the loader's words.
int fe_snapshot_write(const char* path);
int fe_snapshot_read(const char* path, std::string* why = nullptr);

// The automatic resume point: "resume.bin", "resume.png", "resume.ini",
// one identifier in all three. resume_save: 0, or -1 when a file could not
// be written (without the snapshot nothing else is written). The picture
// and the text are taken only when they carry the snapshot's identifier
// (or, for a resume point of an earlier version, when none of them has one).
struct ResumeInfo {
    long long mission;  // 1-6, 0 outside a mission
    long long score;
    long long saved;    // wall-clock ns since 1970
};
int resume_save();
int fe_resume_available();
int fe_resume();
// The summary in resume.ini: 1 when the file was read (a number out of
// range, or a damaged line, is left at 0), else 0.
int fe_resume_info(ResumeInfo& out);
void fe_resume_info_parse(std::string_view text, ResumeInfo& out);
SDL_Texture* fe_resume_thumbnail(SDL_Renderer* r);
// Drops the cached thumbnail (the renderer goes away, or a new save).
void fe_resume_thumbnail_drop();

// What a save slot holds. Saving a slot also writes "state_N.png" and
// "state_N.ini" (as the resume point's), whose identifier is the digest of
// the snapshot's bytes: they are taken only while they belong to it.
struct SlotPreview {
    bool used;   // the slot holds a snapshot
    bool known;  // its summary belongs to it (else a slot of an earlier version)
    ResumeInfo info;
};
SlotPreview fe_slot_preview(int slot);
SDL_Texture* fe_slot_thumbnail(SDL_Renderer* r, int slot);
// Drops every cached thumbnail and summary (the renderer goes away).
void fe_previews_drop();
