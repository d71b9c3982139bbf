// The headless runner: plays the board for a fixed number of frames with no
// window, fed by a script or a recorded input log, and writes what automated
// comparison needs (screenshots, RAM dumps, a WAV file, fingerprints). This
// file holds the frame loop; the inputs, the outputs and the self-checks
// each have their own.
#include "headless/headless.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/profile.h"
#include "features/progress.h"
#include "features/records.h"
#include "features/runahead.h"
#include "features/session.h"
#include "features/slots.h"
#include "files/fileio.h"
#include "files/romset.h"
#include "files/syspath.h"
#include "headless/diag.h"
#include "headless/headless_cheats.h"
#include "headless/headless_checks.h"
#include "headless/headless_input.h"
#include "headless/headless_net.h"
#include "headless/headless_output.h"
#include "headless/headless_rush.h"
#include "settings/options.h"

namespace {

constexpr size_t MAX_STATE_FILE = size_t{16} << 20;

// A run that stops on bad input before any frame leaves no output behind:
// the WAV file that preparation began is dropped.
int input_error() {
    abandon_wav();
    headless_cheats_end(false);
    return 2;
}

// 0, or -1 with the reason (the file's or the snapshot's) in `why`. A
// bare snapshot, or a save slot or resume point of the windowed program
// (which names the game program it was taken with).
int load_state_file(const char* path, std::string& why) {
    std::vector<uint8_t> bytes;
    // A state is well under a megabyte; a huge file cannot be one.
    if (read_regular_file(path, MAX_STATE_FILE, bytes, why) != 0) return -1;
    if (fe_snapshot_read(path, &why) != 0) return -1;
    return 0;
}

void save_state_file(const std::string& path) {
    size_t size = 0;
    uint8_t* snapshot = vx_state_save(&size);
    if (!snapshot || write_file_atomic(path.c_str(), snapshot, size) != 0) could_not_write(path);
    std::free(snapshot);
}

}  // namespace

int headless_run(const LaunchOptions& options) {
    int failed = 0;
    output_failed = false;
    session_begin();

    // Red blood: the game reads its blood setting as the value for red.
    if ((options.blood || env_text("QW_BLOOD")) && profile_supported()) {
        ForcedRead& slot = vx_forced_read[0];
        slot.enabled = 1;
        slot.address = game_profile.blood_address;
        slot.mask = static_cast<uint16_t>(game_profile.blood_mask);
        slot.value = static_cast<uint16_t>(game_profile.blood_mask & 0x0101);
        slot.pc_from = 0;
        slot.pc_to = 0;
    }
    // Diagnostic set-up variables and the cheats act here. Every diagnostic
    // value is checked first, so a bad one stops the run before anything
    // is written.
    if (diag_check() != 0) return input_error();
    // A network session plays on its own terms: this side's script against
    // the other player's inputs, nothing else acting on the machine.
    if (options.netplay) {
        abandon_wav();
        HeadlessNetOptions net;
        net.netplay = options.netplay;
        net.player = options.player;
        net.script = options.script;
        net.inputs = options.inputs;
        net.fingerprints = options.fingerprints;
        net.output = options.output;
        net.frames = options.frames;
        net.turbo = options.turbo;
        net.date_given = options.date_given;
        std::copy(std::begin(options.date), std::end(options.date), net.date);
        return headless_net_run(net);
    }
    headless_cheats_setup();
    // A Boss Rush that cannot start and the fast-forward run end here,
    // without the frames (and without their sound).
    if (int code = headless_rush_setup(options.script || options.inputs); code >= 0) {
        abandon_wav();
        if (headless_cheats_end(true) != 0 && code == 0) code = 1;
        vx_roms_free(vx_roms);
        return code;
    }
    if (int code = headless_ffwd(); code >= 0) {
        abandon_wav();
        if (headless_cheats_end(true) != 0 && code == 0) code = 1;
        vx_roms_free(vx_roms);
        return code;
    }
    if (const char* path = env_text("QW_LOAD_STATE")) {
        std::string why;
        if (load_state_file(path, why) != 0) {
            std::fprintf(stderr, "QW_LOAD_STATE: %s is not a state of this version (%s)\n", path, why.c_str());
            return input_error();
        }
    }
    SaveStateRequest save_request = parse_save_state(env_text("QW_SAVE_STATE"));

    if (options.script && read_script(options.script) != 0) return input_error();
    if (options.inputs && read_input_log(options.inputs, options.frames) != 0) return input_error();
    // Trace and report switches act here.
    diag_setup(options.trace_io != nullptr);
    const bool report_progress = env_text("QW_PROGRESS") != nullptr;
    if (report_progress) progress_load(env_text("QW_PROGRESS"));
    const bool report_records = env_text("QW_RECORDS") != nullptr;
    if (report_records) records_load(env_text("QW_RECORDS"));

    if (options.fingerprints) open_fingerprints(options.fingerprints);
    if (diag_wants_vblank()) vx_on_vblank_ack = vblank_duties;

    const std::vector<uint64_t> shots = parse_frame_list(options.screenshots);
    const std::vector<uint64_t> dumps = parse_frame_list(options.dump);

    const int runahead = runahead_from_env();
    const auto start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < options.frames; ++i) {
        const uint64_t f = vx.frame_counter;
        apply_frame_inputs(f);
        // Per-frame input drivers and the cheats' input filter act here.
        headless_rush_before(f);
        headless_cheats_before(f);
        vx_run_frame();
        // The cheats' per-frame work and the per-frame reports act here.
        diag_after_frame_pokes(f);
        headless_cheats_after(f);
        if (report_progress) {
            if (const int m = progress_frame(); m > 0)
                std::printf("mission %d unlocked at frame %llu\n", m, static_cast<unsigned long long>(f));
            if (progress_take_completed())
                std::printf("game completed at frame %llu\n", static_cast<unsigned long long>(f));
        }
        if (!save_request.path.empty() && save_request.frame == f) save_state_file(save_request.path);
        headless_rush_after(f);
        if (report_records) report_mission(f);
        diag_after_frame(f);
        headless_bossbar_report(f);
        write_fingerprints(f);
        if (frame_listed(dumps, f)) dump_ram(options.output, f);
        drain_to_wav();
        if (frame_listed(shots, f)) save_screenshot(options.output, f);
        // The run-ahead switch acts here.
        if (runahead > 0) runahead_frames(runahead);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    print_summary(seconds);
    diag_summary();
    close_wav();
    close_fingerprints(true);
    diag_end();
    headless_rush_end();
    if (headless_cheats_end(true) != 0) failed = 1;
    std::fflush(stdout);
    if (output_failed || diag_output_failed()) failed = 1;

    if (options.test_state > 0) failed |= snapshot_check(options.test_state);
    if (options.sound_catalog) failed |= sound_catalog(options.sound_catalog, options.output);
    if (options.test_sounds) failed |= sound_test_check();
    vx_roms_free(vx_roms);
    return failed ? 1 : 0;
}
