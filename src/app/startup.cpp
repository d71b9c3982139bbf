/*
 * Chooses between the windowed and the headless run and, for a headless run, finds and loads the
 * game files before handing over to the runner. startup_main parses the arguments, refuses network
 * options when the transport is unavailable, and passes the options to window_run or
 * headless_start. headless_start loads the global vx_roms, from the --roms location or else the
 * base path's "game" then "roms". An environment variable can select a utility instead of a run: a
 * place listing, a comparison or a region dump. Otherwise it checks diagnostics, makes the output
 * folder, opens traces, prepares, runs and closes the traces, folding trace failures into the exit
 * code.
 */
#include "app/startup.h"

#include <SDL3/SDL_filesystem.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "board/bus.h"
#include "board/rtc.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/timing.h"
#include "files/archive.h"
#include "files/fileio.h"
#include "files/install.h"
#include "files/manifest.h"
#include "files/output.h"
#include "features/machine.h"
#include "features/profile.h"
#include "files/syspath.h"
#include "frontend/window.h"
#include "headless/diag.h"
#include "headless/headless.h"
#include "net/net_transport.h"

namespace {

constexpr size_t ERROR_SIZE = 1200;
constexpr size_t PLACE_SIZE = 1024;
constexpr int PLACE_COUNT = 16;

struct Region {
    const char* name;
    std::span<const uint8_t> bytes;
};

// Clamps to the bytes actually held, so a declared size larger than the vector never reads past
// it: a 100000-byte bios vector gives a 100000-byte span, not 131072.
std::span<const uint8_t> first(const std::vector<uint8_t>& data, size_t length) {
    return {data.data(), std::min(length, data.size())};
}

// The loaded regions by name, always in this order.
std::array<Region, 8> regions_of(const RomSet& s) {
    // compare_sets pairs the two sets' entries by index, so both arrays must come from here; tiles
    // count 128 bytes per tile.
    return {{
        {"p", first(s.program, s.program_size)},
        {"bios", first(s.bios, 131072)},
        {"fix_game", first(s.fix, s.fix_size)},
        {"fix_bios", first(s.fix_bios, 131072)},
        {"tiles", first(s.tiles, size_t(s.tile_count) * 128)},
        {"zoom", first(s.zoom, 131072)},
        {"z80", first(s.z80, s.z80_size)},
        {"adpcm", first(s.adpcm, s.adpcm_size)},
    }};
}

bool env_set(const char* name) { return env_text(name) != nullptr; }

// Exact, whole-item match against a comma-separated list: "tiles,zoom" matches "zoom" but not
// "zoo"; a null list matches nothing.
bool on_list(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* item = list;;) {
        const char* comma = std::strchr(item, ',');
        size_t len = comma ? size_t(comma - item) : std::strlen(item);
        if (len == n && std::strncmp(item, name, n) == 0) return true;
        if (!comma) return false;
        item = comma + 1;
    }
}

// The output folder of a headless run, made (with its parents) before the
// run starts, so that a long run never ends on a picture it cannot write.
// 0, or -1 after a message with the reason.
int make_output_folder(const char* folder) {
    // An existing folder is accepted as it is; any other existing object of that name is refused
    // rather than replaced.
    const PathKind kind = path_kind(folder);
    if (kind == PathKind::folder) return 0;
    if (kind != PathKind::none) {
        std::fprintf(stderr, "Could not create the output folder %s: something else of that name is there\n", folder);
        return -1;
    }
    // The kind is checked again after creation, so success means a folder is really there.
    if (!SDL_CreateDirectory(folder) || path_kind(folder) != PathKind::folder) {
        std::fprintf(stderr, "Could not create the output folder %s: %s\n", folder, SDL_GetError());
        return -1;
    }
    return 0;
}

}  // namespace

void roms_report(const RomSet& set, FILE* out) {
    std::fprintf(out, "%s\n%s\nprofile %s\n", set.description, machine_recompiled() ? "recompiled" : "interpreter",
                 profile_supported() ? "supported" : "not supported");
    std::fputs(vx_roms_matches(set).c_str(), out);
}

int compare_sets(const RomSet& a, const RomSet& b, const char* known, FILE* out) {
    // A differing size ends the comparison with 1 before any region line is printed.
    if (a.program_size != b.program_size || a.tile_count != b.tile_count || a.adpcm_size != b.adpcm_size ||
        a.fix_size != b.fix_size || a.z80_size != b.z80_size)
        return 1;
    // An empty list counts as no list, so any difference then fails.
    if (known && !*known) known = nullptr;
    auto ra = regions_of(a), rb = regions_of(b);
    for (size_t i = 0; i < ra.size(); ++i) {
        bool different = ra[i].bytes.size() != rb[i].bytes.size() ||
                         !std::equal(ra[i].bytes.begin(), ra[i].bytes.end(), rb[i].bytes.begin());
        bool listed = on_list(known, ra[i].name);
        std::fprintf(out, "%-9s %s%s\n", ra[i].name, different ? "DIFFERENT" : "identical",
                     listed ? " (known difference)" : "");
        // With a list, a region fails when its state disagrees with the list, so a listed region
        // that turns out identical fails too; the first failure stops the printout there.
        if (known ? different != listed : different) return 1;
    }
    return 0;
}

// Every region goes to a temporary name first; only when all are written
// do they take their names, so a failed dump leaves no region file behind.
int dump_roms(const char* folder) {
    const auto regions = regions_of(vx_roms);
    std::array<OutputFile, regions.size()> files;
    auto discard = [&] {
        for (OutputFile& f : files) output_abandon(f);
    };
    for (size_t i = 0; i < regions.size(); ++i) {
        const std::string path = std::string(folder) + "/" + regions[i].name + ".bin";
        const std::span<const uint8_t> bytes = regions[i].bytes;
        // An empty region skips the write, so it still yields an empty file.
        const bool ok = output_open(files[i], path.c_str()) == 0 &&
                        (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), files[i].file) == bytes.size()) &&
                        output_close(files[i]) == 0;
        if (!ok) {
            // Abandons all the temporaries, those already closed included, so none is renamed.
            discard();
            std::fprintf(stderr, "Could not write %s\n", path.c_str());
            return 1;
        }
    }
    // Second pass: the renames and the size report happen only after every region was written.
    for (size_t i = 0; i < regions.size(); ++i) {
        const std::string path = std::string(folder) + "/" + regions[i].name + ".bin";
        if (output_commit(files[i]) != 0) {
            discard();
            std::fprintf(stderr, "Could not write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s %u bytes\n", path.c_str(), unsigned(regions[i].bytes.size()));
    }
    return 0;
}

int headless_start(const LaunchOptions& options) {
    std::string base;
    // When SDL gives no base path, the default locations become the relative "game" and "roms".
    if (const char* b = SDL_GetBasePath()) base = b;

    // Lists the candidate game places and exits 0 without loading any game files.
    if (env_set("QW_FIND_PLACES")) {
        // Static, keeping the 16 KiB of place buffers off the stack.
        static char places[PLACE_COUNT][PLACE_SIZE];
        int n = game_places(base.c_str(), places, PLACE_COUNT);
        for (int i = 0; i < n; ++i) std::printf("place: %s\n", places[i]);
        return 0;
    }

    // The preferences folder of a headless run, when one is named, may hold
    // the player's file list.
    if (const char* pref = env_text("QW_PREF")) vx_roms_list_folder = pref;
    char error[ERROR_SIZE] = {};
    std::string location;
    if (options.roms) {
        location = options.roms;  // a location too long for the set is refused by the loader
    } else {
        // A trial load of "<base>game", freed at once; if it fails, "<base>roms" is used and its
        // own error is the one reported below.
        location = base + "game";
        RomSet probe;
        if (vx_roms_load(probe, location.c_str(), error, sizeof error) == 0)
            vx_roms_free(probe);
        else
            location = base + "roms";
    }
    if (vx_roms_load(vx_roms, location.c_str(), error, sizeof error) != 0) {
        std::fprintf(stderr, "%s\n", error);
        std::fputs("Pass your copy of the game (a folder or a zip) with --roms.\n", stderr);
        return 1;
    }
    std::fputs(vx_roms.notes.c_str(), stderr);

    // The report does not end the run; the utilities below do.
    if (env_set("QW_ROMS_INFO")) roms_report(vx_roms, stdout);
    // Exit code from compare_sets, or 1 when the second set fails to load; both sets are freed
    // either way.
    if (const char* second = env_text("QW_COMPARE_ROMS")) {
        RomSet other;
        int result;
        if (vx_roms_load(other, second, error, sizeof error) != 0) {
            std::fprintf(stderr, "%s\n", error);
            result = 1;
        } else {
            std::printf("%s\n", other.description);
            result = compare_sets(vx_roms, other, env_text("QW_COMPARE_KNOWN"), stdout);
            vx_roms_free(other);
        }
        vx_roms_free(vx_roms);
        return result;
    }
    if (const char* folder = env_text("QW_DUMP_ROMS")) {
        int result = dump_roms(folder);
        vx_roms_free(vx_roms);
        return result;
    }

    // Trace files are created only now, so a failed load or a diagnostic
    // setting that does not read leaves none.
    if (diag_check() != 0) {
        vx_roms_free(vx_roms);
        return 2;
    }
    if (options.output && make_output_folder(options.output) != 0) {
        vx_roms_free(vx_roms);
        return 1;
    }
    // A trace that failed to open does not stop the run, but it makes the final exit code
    // non-zero.
    const int traces = machine_open_traces(options);
    // A negative turbo is clamped to 0.
    cpu_turbo = std::max(options.turbo, 0);
    if (headless_prepare(options) != 0) {
        // Closed with the same false flag that a run ending with code 2 passes.
        machine_close_traces(false);
        return 1;
    }
    machine_start(options);
    int code = headless_run(options);
    // A run stopped by bad input leaves no trace behind.
    if (machine_close_traces(code != 2) != 0 || traces != 0) code = code ? code : 1;
    return code;
}

int startup_main(int argc, char** argv) {
    LaunchOptions options;
    // With no arguments at all, nothing is parsed: the window opens with default options.
    if (argc < 2) return window_run(options);
    switch (parse_launch_options(argc, argv, options)) {
    case PARSE_VERSION: print_version(stdout); return 0;
    case PARSE_HELP: print_help(stdout); return 0;
    case PARSE_USAGE: print_usage(stderr); return 2;
    case PARSE_RUN: break;
    }
    // Any of the three network options needs the transport, checked before either run starts.
    if ((options.netplay || options.host || options.join) && !net_transport_available()) {
        std::fputs("This build has no network play\n", stderr);
        return 2;
    }
    if (!options.headless) return window_run(options);
    return headless_start(options);
}
