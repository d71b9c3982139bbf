// One load of full-size synthetic game files, for measuring a load's time
// and peak memory from outside (/usr/bin/time -v):
//   files_load make DIR        writes DIR/release and DIR/mame once
//   files_load release DIR     loads the eight release files
//   files_load mame DIR        loads the MAME set (game.zip beside vexa.zip)
// An optional count repeats the load and reports the fastest.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <cstring>

#include "files/loader.h"
#include "files_data.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: files_load make|release|mame DIR [COUNT]\n");
        return 2;
    }
    std::filesystem::path dir = argv[2];
    bench_files::FullGame game;
    if (std::strcmp(argv[1], "make") == 0) {
        std::filesystem::create_directories(dir / "release");
        std::filesystem::create_directories(dir / "mame");
        game.write_release(dir / "release");
        game.write_mame(dir / "mame");
        return 0;
    }
    bool release = std::strcmp(argv[1], "release") == 0;
    std::string location = release ? (dir / "release").string() : (dir / "mame" / "game.zip").string();
    int count = argc == 4 ? std::atoi(argv[3]) : 1;
    RomSet set;
    char error[1200];
    auto cpu_now = [] {
        timespec t;
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    double seconds = 1e9, cpu = 1e9;
    for (int i = 0; i < count; ++i) {
        vx_roms_free(set);
        double cpu_start = cpu_now();
        auto start = std::chrono::steady_clock::now();
        int r = roms_load_with(game.manifest, game.system, set, location.c_str(), error, sizeof error);
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        cpu = std::min(cpu, cpu_now() - cpu_start);
        if (r != 0) {
            std::fprintf(stderr, "%s\n", error);
            return 1;
        }
    }
    size_t regions = set.program.size() + set.bios.size() + set.fix.size() + set.fix_bios.size() +
                     set.tiles.size() + set.zoom.size() + set.z80.size() + set.adpcm.size();
    std::printf("%s: %.3f s (%.3f s of processor time), regions %zu bytes (%.1f MiB), verified %d\n",
                set.description, seconds, cpu, regions, double(regions) / 1048576.0, set.verified);
    return 0;
}
