// Throughput of the DEFLATE decoder beside zlib's on the same streams, of
// the digests, and of whole loads of full-size synthetic game files.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "files/loader.h"
#include "files_data.h"

namespace {

using bench_files::Bytes;

const Bytes& sample() {
    // An 8 MiB game-like sample with seed 42, built on first use and shared by every benchmark
    // here.
    static const Bytes data = bench_files::game_like(8 << 20, 42);
    return data;
}

// One raw DEFLATE stream per compression level 0-9, each made on first request and kept.
const Bytes& stream(int level) {
    static Bytes streams[10];
    if (streams[level].empty()) streams[level] = fixtures::deflate_raw(sample(), level);
    return streams[level];
}

void BM_inflate_raw(benchmark::State& state) {
    const Bytes& src = stream(int(state.range(0)));
    // The output holds exactly the uncompressed size.
    Bytes dst(sample().size());
    for (auto _ : state) {
        if (inflate_raw(src.data(), src.size(), dst.data(), dst.size()) != 0) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

void BM_zlib_inflate(benchmark::State& state) {
    const Bytes& src = stream(int(state.range(0)));
    Bytes dst(sample().size());
    for (auto _ : state) {
        z_stream z{};
        // Negative window bits select raw DEFLATE with no zlib header, as deflate_raw makes. Setup
        // and teardown sit inside the loop, so their cost is timed too.
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(src.data());
        z.avail_in = uInt(src.size());
        z.next_out = dst.data();
        z.avail_out = uInt(dst.size());
        // One Z_FINISH call with room for the whole output must end the stream.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
}

BENCHMARK(BM_inflate_raw)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_zlib_inflate)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);

void BM_sha256(benchmark::State& state) {
    uint8_t out[32];
    for (auto _ : state) sha256(sample().data(), sample().size(), out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().size()));
}
void BM_sha1(benchmark::State& state) {
    uint8_t out[20];
    for (auto _ : state) sha1(sample().data(), sample().size(), out);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().size()));
}
void BM_crc32(benchmark::State& state) {
    // The CRC starts from 0 over the whole sample.
    for (auto _ : state) benchmark::DoNotOptimize(crc32_update(0, sample().data(), sample().size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sample().size()));
}
BENCHMARK(BM_sha256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sha1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_crc32)->Unit(benchmark::kMillisecond);

// Whole loads; the files are made once in the build folder.
const bench_files::FullGame& game() {
    static const bench_files::FullGame g;
    return g;
}

std::filesystem::path folder(const char* kind) {
    auto dir = std::filesystem::temp_directory_path() / "tarn_files_bench" / kind;
    // The marker is written last, so a folder without it is wiped and written again.
    if (!std::filesystem::exists(dir / "done")) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Any kind but "release" gets the MAME zips.
        if (std::string(kind) == "release")
            game().write_release(dir);
        else
            game().write_mame(dir);
        fixtures::write_file(dir / "done", {});
    }
    return dir;
}

void load(benchmark::State& state, const std::string& location) {
    char error[1200];
    for (auto _ : state) {
        // A fresh set for every load.
        RomSet set;
        if (roms_load_with(game().manifest, game().system, set, location.c_str(), error, sizeof error) != 0 ||
            !set.verified)
            state.SkipWithError(error);
        benchmark::DoNotOptimize(set.tiles.data());
    }
}

void BM_load_release_folder(benchmark::State& state) { load(state, folder("release").string()); }
// The game zip is the location; the system zip lies beside it.
void BM_load_mame_zips(benchmark::State& state) { load(state, (folder("mame") / "game.zip").string()); }
// Real time, because the loads read files from disk.
BENCHMARK(BM_load_release_folder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_load_mame_zips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
