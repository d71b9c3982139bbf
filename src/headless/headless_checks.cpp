// The headless runner's self-checks after the frames: the snapshot
// save-and-restore comparison, the catalogue of all sound commands and the
// check of the sound test screen.
#include "headless/headless_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "files/output.h"
#include "headless/headless.h"
#include "headless/headless_input.h"
#include "headless/headless_output.h"
#include "features/sound_test.h"
#include "files/syspath.h"

namespace {

constexpr uint32_t FNV_OFFSET = 0x811C9DC5u;
constexpr uint32_t FNV_PRIME = 16777619u;
constexpr int SAMPLE_RATE = VX_SAMPLE_RATE;

uint32_t fnv1a(uint32_t h, const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ bytes[i]) * FNV_PRIME;
    return h;
}

// Writes one catalogue WAV's samples; null when no file.
struct CatalogWav {
    OutputFile out;
    FILE* file = nullptr;
    uint64_t samples = 0;
};

}  // namespace

uint32_t fingerprint_span(int n) {
    uint32_t h = FNV_OFFSET;
    for (int i = 0; i < n; ++i) {
        apply_script_inputs(vx.frame_counter);
        vx_run_frame();
        // The hash covers RAM, the frame buffer and the sound of every frame, chained across the
        // span, so it differs if any one of them differs on any frame.
        h = fnv1a(h, vx.ram, sizeof vx.ram);
        h = fnv1a(h, reinterpret_cast<const uint8_t*>(vx.frame), sizeof vx.frame);
        drain_samples([&](const int16_t* block, size_t count) {
            // Each sample is a left and right int16 pair, four bytes.
            h = fnv1a(h, reinterpret_cast<const uint8_t*>(block), count * 4);
        });
    }
    return h;
}

int snapshot_check(uint32_t n) {
    // Drops any input-log hook, so the spans run on the script's inputs alone.
    vx_before_input_read = nullptr;
    // Samples queued before the snapshot are dropped, so the first span hashes only its own.
    drain_discard();
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) return 1;
    const uint32_t a = fingerprint_span(static_cast<int>(n));
    // Powering on and running three frames moves the machine away from the snapshot, so the load
    // has to restore it rather than find it unchanged.
    vx_power_on();
    fingerprint_span(3);
    if (vx_state_load(snapshot, size) != 0) {
        std::printf("state rejected\n");
        std::fprintf(stderr, "%s\n", vx_state_error());
        std::free(snapshot);
        return 1;
    }
    const uint32_t b = fingerprint_span(static_cast<int>(n));
    std::free(snapshot);
    std::printf("state: %zu bytes; %d frames after saving %08X, after loading %08X: %s\n", size,
                static_cast<int>(n), a, b, a == b ? "IDENTICAL" : "DIFFERENT");
    return a == b ? 0 : 1;
}

int sound_catalog(const char* path, const char* folder) {
    OutputFile catalog;
    if (output_open(catalog, path) != 0) {
        could_not_write(path);
        return 1;
    }
    FILE* out = catalog.file;
    int failed = 0;
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot) {
        output_abandon(catalog);
        return 1;
    }
    std::fprintf(out, "# cmd\tseconds\tloop\tpeak\tfm\tssg\tadpcm_a\tadpcm_b\n");
    std::vector<uint8_t> prefix;
    // Hexadecimal bytes separated by commas, sent before every command. For example, "1,2F" gives
    // 0x01 then 0x2F; reading stops at the first item that is not hexadecimal or is not followed
    // by a comma.
    if (const char* text = env_text("QW_CATALOG_PREFIX")) {
        for (const char* p = text; *p;) {
            char* end = nullptr;
            const unsigned long v = std::strtoul(p, &end, 16);
            if (end == p) break;
            prefix.push_back(static_cast<uint8_t>(v));
            p = (*end == ',') ? end + 1 : end;
            if (*end != ',') break;
        }
    }
    for (int n = 0; n < 256; ++n) {
        // Every command starts from the same saved state, so nothing is left over from the
        // previous one.
        vx_state_load(snapshot, size);
        drain_discard();
        uint32_t notes_before[4];
        std::memcpy(notes_before, vx_notes, sizeof notes_before);
        CatalogWav cw;
        char name[16];
        std::snprintf(name, sizeof name, "/snd_%02X.wav", n);
        const std::string cw_path = folder ? std::string(folder) + name : std::string();
        if (folder) {
            // A seekable file gets a header for zero samples, rewritten with the count at the end;
            // other outputs get an open-ended header. A failed file marks the catalogue failed,
            // but the command is still measured.
            cw.file = output_open(cw.out, cw_path.c_str()) == 0 ? cw.out.file : nullptr;
            if (cw.file &&
                (cw.out.seekable ? write_wav_header(cw.file, 0) : write_open_wav_header(cw.file)) != 0) {
                output_abandon(cw.out);
                cw.file = nullptr;
            }
            if (!cw.file) {
                could_not_write(cw_path);
                failed = 1;
            }
        }
        // Each prefix command gets one frame of board time, and its sound is dropped.
        for (uint8_t c : prefix) {
            vx_sound_only_command(c);
            vx_sound_only_advance(VX_CYCLES_PER_FRAME);
            drain_discard();
        }
        vx_sound_only_command(static_cast<uint8_t>(n));
        uint64_t t = 0;
        int64_t last_loud = -1;
        int peak = 0;
        bool by_length = false;
        for (;;) {
            vx_sound_only_advance(VX_CYCLES_PER_FRAME);
            drain_samples([&](const int16_t* block, size_t count) {
                for (size_t i = 0; i < count; ++i) {
                    const int l = std::abs(static_cast<int>(block[2 * i]));
                    const int r = std::abs(static_cast<int>(block[2 * i + 1]));
                    peak = std::max({peak, l, r});
                    // Samples above 64 in either channel count as loud; t counts stereo samples.
                    if (l > 64 || r > 64) last_loud = static_cast<int64_t>(t);
                    ++t;
                }
                if (cw.file) {
                    std::fwrite(block, 4, count, cw.file);
                    cw.samples += count;
                }
            });
            // A sound that never falls quiet is cut at this length and flagged.
            if (t > 2222199) {
                by_length = true;
                break;
            }
            // The command stops early if nothing loud has come after 55555 samples, and stops once
            // 166665 samples pass after the last loud one. For example, with last_loud 1000, it
            // stops when t exceeds 167665.
            if (last_loud < 0 && t > 55555) break;
            if (static_cast<int64_t>(t) - last_loud > 166665) break;
        }
        if (cw.file) {
            bool ok = (!cw.out.seekable || write_wav_header(cw.file, cw.samples) == 0) && !std::ferror(cw.file);
            if (ok)
                ok = output_finish(cw.out) == 0;
            else
                output_abandon(cw.out);
            if (!ok) {
                could_not_write(cw_path);
                failed = 1;
            }
        }
        // The loop flag is 1 only for a sound cut at the length limit that was still loud in its
        // last 55554 samples.
        const int loop = by_length && last_loud > 2166645;
        // Seconds up to the end of the last loud sample; a silent command (last_loud -1) gives
        // 0.00. The note columns are counter differences over this command.
        std::fprintf(out, "%02X\t%.2f\t%d\t%d\t%u\t%u\t%u\t%u\n", n, static_cast<double>(last_loud + 1) / SAMPLE_RATE,
                     loop, peak, vx_notes[0] - notes_before[0], vx_notes[1] - notes_before[1],
                     vx_notes[2] - notes_before[2], vx_notes[3] - notes_before[3]);
        // Each command's line reaches the file as soon as that command is done.
        std::fflush(out);
    }
    std::free(snapshot);
    if (output_finish(catalog) != 0) {
        could_not_write(path);
        failed = 1;
    }
    return failed;
}


// The sound test plays the game's music and voices on the sound board alone
// and leaves the game exactly as it was.
int sound_test_check() {
    vx_before_input_read = nullptr;
    drain_discard();
    size_t size = 0;
    uint8_t* s = vx_state_save(&size);
    if (!s) return 1;
    // The game's fingerprint over 300 frames without the menu; the snapshot then puts the game
    // back to the same starting point.
    const uint32_t without = fingerprint_span(300);
    vx_state_load(s, size);
    std::free(s);
    sounds_show();
    if (!sounds_open()) return 1;
    // The first reading is thrown away; silence is measured over the next ten.
    sounds_energy(3);
    const double silence = sounds_energy(10);
    sounds_navigate(SND_DOWN);
    sounds_navigate(SND_ACCEPT);
    const double music = sounds_energy(300);
    // After the music, two steps right and an accept start the voice that is measured.
    sounds_navigate(SND_RIGHT);
    sounds_navigate(SND_RIGHT);
    sounds_navigate(SND_ACCEPT);
    const double voice = sounds_energy(120);
    sounds_close();
    drain_discard();
    // The same 300 frames after the menu must hash the same as without it.
    const uint32_t after = fingerprint_span(300);
    // Silence must stay below a tenth of the music. For example, music at 500 allows silence only
    // under 50.
    const bool ok = voice > 20 && music > 200 && after == without && silence < music / 10;
    std::printf("sound menu: silence %.0f, music %.0f, voice %.0f; game after %08X / without menu %08X: %s\n", silence,
                music, voice, after, without, ok ? "OK" : "FAIL");
    return ok ? 0 : 1;
}
