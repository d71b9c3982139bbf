// The headless runner's outputs: the WAV file, the fingerprint file, RAM
// dumps, BMP screenshots, the per-mission report and the summary lines.
#include "headless/headless_output.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "settings/options.h"
#include "board/board.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/video.h"
#include "features/records.h"
#include "files/fileio.h"
#include "files/output.h"
#include "headless/diag.h"
#include "features/fingerprint.h"
#include "headless/headless.h"

// A WAV header's sizes are 32-bit: 36 + 4 x samples must fit.
uint64_t headless_wav_limit = (0xFFFFFFFFull - 36) / 4;
// An output could not be written: the run goes on and exits with 1.
bool output_failed = false;

namespace {

// The --wav file; `wav` is its stream while it is open.
OutputFile wav_out;
FILE* wav = nullptr;
std::string wav_path;
uint64_t wav_samples = 0;
uint64_t wav_header_samples = 0;  // the count the header on disk announces
bool wav_full = false;
OutputFile fingerprint_out;
FILE* fingerprint_file = nullptr;
std::string fingerprint_path;
uint64_t vblank_acks = 0;

constexpr int SAMPLE_RATE = VX_SAMPLE_RATE;

// Little-endian fields of the WAV and BMP headers.
void put_le(uint8_t* at, int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void vblank_hook() {
    if (!fingerprint_file) return;
    fingerprint_vblank_line(fingerprint_file, ++vblank_acks);
}

std::string output_path(const char* folder, const char* pattern, uint64_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, static_cast<unsigned long long>(frame));
    return std::string(folder ? folder : ".") + "/" + name;
}

// The frame's lines, flushed together, so that what reached a pipe (or the
// temporary file of a run stopped part-way) holds only whole lines.
void write_fingerprint(uint64_t frame) {
    fingerprint_frame_lines(fingerprint_file, frame);
    diag_registers(fingerprint_file, frame);
    if (std::fflush(fingerprint_file) != 0 || std::ferror(fingerprint_file)) {
        fingerprint_file = nullptr;
        output_abandon(fingerprint_out);
        could_not_write(fingerprint_path);
        if (!diag_wants_vblank()) vx_on_vblank_ack = nullptr;
    }
}

// The WAV file could not be written on the way: it is dropped (the old
// file, if any, stays) and the failure counts.
void wav_failed() {
    abandon_wav();
    could_not_write(wav_path);
}

}  // namespace

void could_not_write(const std::string& path) {
    std::fprintf(stderr, "Could not write %s\n", path.c_str());
    output_failed = true;
}

// 0, or -1 when the header could not be written.
int write_wav_header(FILE* f, uint64_t samples) {
    const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(samples, headless_wav_limit) * 4);
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put_le(h + 4, 4, 36 + data);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 4, 16);
    put_le(h + 20, 2, 1);
    put_le(h + 22, 2, 2);
    put_le(h + 24, 4, SAMPLE_RATE);
    put_le(h + 28, 4, SAMPLE_RATE * 4);
    put_le(h + 32, 2, 4);
    put_le(h + 34, 2, 16);
    std::memcpy(h + 36, "data", 4);
    put_le(h + 40, 4, data);
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, f) != sizeof h ||
        std::fseek(f, 0, SEEK_END) != 0 || std::fflush(f) != 0)
        return -1;
    return 0;
}

// A header for a stream that cannot go back to mend it (a pipe): it
// announces the largest size a WAV file can have, and the sound runs on
// until the stream ends.
int write_open_wav_header(FILE* f) {
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    put_le(h + 4, 4, 36 + static_cast<uint32_t>(headless_wav_limit * 4));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put_le(h + 16, 4, 16);
    put_le(h + 20, 2, 1);
    put_le(h + 22, 2, 2);
    put_le(h + 24, 4, SAMPLE_RATE);
    put_le(h + 28, 4, SAMPLE_RATE * 4);
    put_le(h + 32, 2, 4);
    put_le(h + 34, 2, 16);
    std::memcpy(h + 36, "data", 4);
    put_le(h + 40, 4, static_cast<uint32_t>(headless_wav_limit * 4));
    return std::fwrite(h, 1, sizeof h, f) == sizeof h && std::fflush(f) == 0 ? 0 : -1;
}

void drain_discard() {
    drain_samples([](const int16_t*, size_t) {});
}

// The fingerprint line first, then the diagnostics' duties, which may
// change work RAM.
void vblank_duties() {
    vblank_hook();
    diag_vblank();
}

// Closes the fingerprint file, which takes its name now (`keep`) or is
// dropped; a write that failed is reported.
void close_fingerprints(bool keep) {
    if (!fingerprint_file) return;
    fingerprint_file = nullptr;
    if (!keep)
        output_abandon(fingerprint_out);
    else if (output_finish(fingerprint_out) != 0)
        could_not_write(fingerprint_path);
    if (!diag_wants_vblank()) vx_on_vblank_ack = nullptr;
}

void dump_ram(const char* folder, uint64_t frame) {
    const std::string path = output_path(folder, "ram_port_%06llu.bin", frame);
    if (write_file_atomic(path.c_str(), vx.ram, sizeof vx.ram) != 0) could_not_write(path);
}

void close_wav() {
    if (!wav) return;
    const bool ok = (!wav_out.seekable || write_wav_header(wav, wav_samples) == 0) && !std::ferror(wav);
    wav = nullptr;
    if (!ok) {
        wav_failed();
        return;
    }
    if (output_finish(wav_out) != 0) could_not_write(wav_path);
}

// Appends the ready samples. The header is brought up to date after every
// second of sound, so that a run stopped by a signal leaves a file whose
// header is true to what it announces; at the largest size a WAV header can
// give the rest of the sound is dropped, with a note.
void drain_to_wav() {
    if (!wav) return;
    drain_samples([](const int16_t* block, size_t n) {
        if (!wav) return;
        const uint64_t room = headless_wav_limit - std::min(wav_samples, headless_wav_limit);
        const size_t keep = static_cast<size_t>(std::min<uint64_t>(n, room));
        if (keep < n && !wav_full) {
            wav_full = true;
            std::fprintf(stderr, "%s reached the largest size a WAV file can have; the rest of the sound is not written\n",
                         wav_path.c_str());
        }
        if (keep && std::fwrite(block, sizeof(int16_t) * 2, keep, wav) != keep) {
            wav_failed();
            return;
        }
        wav_samples += keep;
        if (wav_out.seekable && wav_samples - wav_header_samples >= static_cast<uint64_t>(SAMPLE_RATE)) {
            if (write_wav_header(wav, wav_samples) != 0) {
                wav_failed();
                return;
            }
            wav_header_samples = wav_samples;
        }
    });
}

int save_bmp(const char* path) {
    constexpr size_t ROW = VX_SCREEN_W * 3;
    static uint8_t image[54 + ROW * VX_SCREEN_H];
    uint8_t* header = image;
    std::memset(header, 0, 54);
    header[0] = 'B';
    header[1] = 'M';
    put_le(header + 2, 4, 215094);
    put_le(header + 10, 4, 54);
    put_le(header + 14, 4, 40);
    put_le(header + 18, 4, VX_SCREEN_W);
    put_le(header + 22, 4, VX_SCREEN_H);
    header[26] = 1;
    header[28] = 24;
    put_le(header + 34, 4, 215040);
    uint8_t* row = image + 54;
    for (int y = VX_SCREEN_H - 1; y >= 0; --y, row += ROW) {
        for (int x = 0; x < VX_SCREEN_W; ++x) {
            const uint32_t p = vx.frame[y * VX_SCREEN_W + x];
            row[3 * x] = static_cast<uint8_t>(p);
            row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    static_assert(sizeof image == 215094);
    return write_file_atomic(path, image, sizeof image);
}

void report_mission(uint64_t f) {
    MissionResult r;
    if (!records_frame(r)) return;
    char time[32];
    records_time_text(r.frames, time, sizeof time);
    std::printf("mission %u completed at frame %llu: %u frames (%s), score %u%s%s%s\n", r.mission,
                static_cast<unsigned long long>(f), r.frames, time, r.score,
                r.clean ? "" : r.turbo_used ? " (not clean: slowdown off)" : " (not clean)",
                r.new_time ? ", new best time" : "", r.new_score ? ", new best score" : "");
}

void save_screenshot(const char* folder, uint64_t frame) {
    const std::string path = output_path(folder, "port_%06llu.bmp", frame);
    if (save_bmp(path.c_str()) != 0) could_not_write(path);
}

void open_fingerprints(const char* path) {
    fingerprint_path = path;
    fingerprint_file = output_open(fingerprint_out, path) == 0 ? fingerprint_out.file : nullptr;
    if (fingerprint_file)
        vx_on_vblank_ack = vblank_duties;
    else
        could_not_write(fingerprint_path);
}

void write_fingerprints(uint64_t frame) {
    if (fingerprint_file) write_fingerprint(frame);
}

void abandon_wav() {
    wav = nullptr;
    output_abandon(wav_out);
}

void print_summary(double seconds) {
    const auto frames = static_cast<unsigned long long>(vx.frame_counter);
    std::printf("frames: %llu in %.2f s (%.0f frames/s)  recompiled steps: %llu  interpreted: %llu\n", frames,
                seconds, static_cast<double>(frames) / (seconds > 0 ? seconds : 1.0),
                static_cast<unsigned long long>(rc_recompiled_steps),
                static_cast<unsigned long long>(rc_interpreted_steps));
    std::printf("unmapped reads: %llu  unmapped writes: %llu  watchdog resets: %u\n",
                static_cast<unsigned long long>(vx.unmapped_reads), static_cast<unsigned long long>(vx.unmapped_writes),
                vx.watchdog_resets);
}

int headless_prepare(const LaunchOptions& options) {
    if (options.wav) {
        wav_path = options.wav;
        wav_samples = wav_header_samples = 0;
        wav_full = false;
        wav = output_open(wav_out, options.wav) == 0 ? wav_out.file : nullptr;
        if (!wav ||
            (wav_out.seekable ? write_wav_header(wav, 0) : write_open_wav_header(wav)) != 0) {
            abandon_wav();
            std::fprintf(stderr, "Could not create %s\n", options.wav);
            return 1;
        }
        vx_audio_enabled = 1;
    }
    if (options.test_state || options.sound_catalog || options.test_sounds) vx_audio_enabled = 1;
    return 0;
}
