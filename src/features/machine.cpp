/*
 * Starts the machine the same way for every runner and manages the trace files the command line
 * names. machine_start chooses once per process between the build's translated 68000 functions and
 * the interpreter, then presets the calendar and powers on. The trace files are opened into the
 * vx_trace globals after loading and closed at the end, when they are either kept under their
 * names or dropped.
 */
#include "features/machine.h"

#include <cstring>

#include "board/bus.h"
#include "board/runtime.h"
#include "board/rtc.h"
#include "board/sound.h"
#include "board/timing.h"
#include "files/archive.h"
#include "files/output.h"
#include "files/syspath.h"

const char* const program_p1_sha256 = "";
const char* const program_bios_sha256 = "";

namespace {

// The files behind vx_trace and vx_trace_io.
OutputFile trace_out, trace_io_out;

}  // namespace

int machine_open_traces(const LaunchOptions& o) {
    int result = 0;
    // A failure is remembered in `result` but does not stop the other trace from opening; the
    // returned nullptr leaves that trace off.
    auto open = [&result](OutputFile& out, const char* path) -> FILE* {
        if (output_open(out, path) == 0) return out.file;
        std::fprintf(stderr, "Could not create %s\n", path);
        result = -1;
        return nullptr;
    };
    if (o.trace) vx_trace = open(trace_out, o.trace);
    if (o.trace_io) {
        vx_trace_io = open(trace_io_out, o.trace_io);
        vx_trace_from = o.trace_from;
        vx_trace_to = o.trace_to;
    }
    return result;
}

int machine_close_traces(bool keep) {
    int result = 0;
    auto close = [&result, keep](OutputFile& out, FILE*& file) {
        if (!file) return;
        // The global is cleared before the file is finished or dropped, so tracing sees the trace
        // as off from here on.
        file = nullptr;
        if (!keep) {
            output_abandon(out);
        } else if (output_finish(out) != 0) {
            std::fprintf(stderr, "Could not write %s\n", out.target.c_str());
            result = -1;
        }
    };
    close(trace_out, vx_trace);
    close(trace_io_out, vx_trace_io);
    if (vx_z80_trace_close(keep) != 0) result = -1;
    return result;
}

int machine_translation_fits(const RomSet& set, const char* p1_sha256, const char* bios_sha256) {
    // A null or empty program digest, or a null BIOS digest, means there are no translated
    // functions to fit.
    if (!p1_sha256 || !*p1_sha256 || !bios_sha256) return 0;
    // 32 digest bytes become 64 hex characters plus the terminator.
    char p1[65], bios[65];
    hex_string(set.program_digest, 32, p1);
    hex_string(set.bios_digest, 32, bios);
    if (std::strcmp(p1, p1_sha256) != 0 || std::strcmp(bios, bios_sha256) != 0) return 0;
    // Setting QW_INTERPRETER forces the interpreter even when both digests match.
    return env_text("QW_INTERPRETER") ? 0 : 1;
}

int machine_recompiled() { return machine_translation_fits(vx_roms, program_p1_sha256, program_bios_sha256); }

int machine_start(const LaunchOptions& options) {
    // The translated-or-interpreted choice is made only on the first call; later starts only set
    // the calendar and power on.
    static bool chosen = false;
    if (!chosen) {
        chosen = true;
        if (machine_recompiled())
            program_register();
        else
            rc_interpreter_only = 1;
        rc_interpreter_init();
    }
    if (options.date_given) {
        const int32_t* d = options.date;  // year, month, day, hour, minute, second, weekday
        // The options hold the weekday last, but vx_rtc_set takes it between the day and the hour.
        vx_rtc_set(d[0], d[1], d[2], d[6], d[3], d[4], d[5]);
    }
    vx_power_on();
    return 0;
}

