// One load of full-size synthetic game files, for measuring a load's time
// and peak memory from outside (/usr/bin/time -v):
//   files_load make DIR        writes DIR/release and DIR/mame once
//   files_load release DIR     loads the eight release files
//   files_load mame DIR        loads the MAME set (game.zip beside vexa.zip)
#include <chrono>
#include <cstdio>
#include <cstring>

#include "files/loader.h"
#include "files_data.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: files_load make|release|mame DIR\n");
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
    RomSet set;
    char error[1200];
    auto start = std::chrono::steady_clock::now();
    int r = roms_load_with(game.manifest, game.system, set, location.c_str(), error, sizeof error);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r != 0) {
        std::fprintf(stderr, "%s\n", error);
        return 1;
    }
    size_t regions = set.program.size() + set.bios.size() + set.fix.size() + set.fix_bios.size() +
                     set.tiles.size() + set.zoom.size() + set.z80.size() + set.adpcm.size();
    std::printf("%s: %.3f s, regions %zu bytes (%.1f MiB), verified %d\n", set.description, seconds, regions,
                double(regions) / 1048576.0, set.verified);
    return 0;
}
