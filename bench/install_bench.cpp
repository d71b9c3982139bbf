// Install discovery on a fake home folder of 100,000 entries. Discovery only
// looks at the named places, so entries of the home folder itself cost
// nothing; the worst case is a Steam library, whose every entry is examined:
//  0: 100,000 files in the home folder, one install in a small library;
//  1: the 100,000 entries spread over the home folder, ~/Games, a Steam
//     library (40,000 empty game folders), Proton prefixes and bottles;
//  2: all 100,000 as empty game folders in one Steam library.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "files/install.h"
#include "files/manifest.h"

namespace {

namespace fs = std::filesystem;

void touch(const fs::path& p) {
    if (FILE* f = std::fopen(p.c_str(), "wb")) std::fclose(f);
}

void fill(const fs::path& dir, int count, bool folders, const char* stem) {
    fs::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        fs::path p = dir / (stem + std::to_string(i));
        if (folders)
            fs::create_directory(p);
        else
            touch(p);
    }
}

fs::path make_home(int layout) {
    fs::path home = fs::path(TARN_TEST_BINARY_DIR) / "scratch" / ("install_bench_" + std::to_string(layout));
    fs::path marker = home / ".made";
    if (fs::exists(marker)) return home;
    fs::remove_all(home);
    fs::path common = home / ".local/share/Steam/steamapps/common";
    fs::path install = common / vx_game().title / "resources/game";
    fs::create_directories(install);
    touch(install / vx_game().files[FILE_PROGRAM].name);
    switch (layout) {
    case 0: fill(home, 100000, false, "file "); break;
    case 1:
        fill(home, 40000, false, "file ");
        fill(home / "Games", 10000, true, "game ");
        fill(common, 40000, true, "game ");
        fill(home / ".local/share/Steam/steamapps/compatdata", 5000, true, "");
        fill(home / ".local/share/bottles/bottles", 5000, true, "bottle ");
        break;
    default: fill(common, 100000, true, "game "); break;
    }
    touch(marker);
    return home;
}

void BM_game_places(benchmark::State& state) {
    fs::path home = make_home(int(state.range(0)));
    setenv("HOME", home.c_str(), 1);
    unsetenv("QW_STEAM_ROOT");
    unsetenv("WINEPREFIX");
    static char places[16][1024];
    int n = 0;
    for (auto _ : state) {
        n = game_places("/nonexistent/", places, 16);
        benchmark::DoNotOptimize(places);
    }
    if (n != 1) state.SkipWithError("the one install was not found");
}

}  // namespace

BENCHMARK(BM_game_places)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
