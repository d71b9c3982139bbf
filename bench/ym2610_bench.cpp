// Samples per second of our YM2610 core with every part busy: four FM
// channels (all operators keyed, LFO tremolo and vibrato, feedback), three
// SSG tones with noise and the envelope, six ADPCM-A channels and ADPCM-B.
#include <benchmark/benchmark.h>

#include <random>

#include "board/cores/ym2610.h"
#include "board/cores/ym2610_test_util.h"

namespace {

using fake_ym::write;

void everything_playing() {
  fake_ym::board.rom.resize(0x100000);
  std::mt19937 rng(7);
  for (auto& b : fake_ym::board.rom) b = static_cast<uint8_t>(rng());
  fake_ym::power_on();
  write(0, 0x22, 0x0D);
  for (int ch : ymt::FM_CHANNELS) {
    ymt::quiet_channel(ch, ch, 6);
    for (int s = 0; s < 4; ++s)
      ymt::op_setup(ch, s, ymt::Op{.tl = 8 * s, .ar = 28, .dr = 8, .sr = 2, .sl = 4, .rr = 6,
                                   .ks = 1, .mul = s + 1, .dt = s, .am = 1});
    ymt::ch_write(ch, 0xB4, 0xC0 | 0x37);
    ymt::set_freq(ch, 500 + 150 * ch, 4);
    ymt::key(ch, 15);
  }
  for (int r = 0; r < 6; ++r) write(0, static_cast<uint8_t>(r), static_cast<uint8_t>(40 + 50 * r));
  write(0, 6, 7);
  write(0, 7, 0x00);
  write(0, 8, 15);
  write(0, 9, 0x10);
  write(0, 10, 12);
  write(0, 11, 30);
  write(0, 13, 0x0E);
  for (int c = 0; c < 6; ++c) {
    write(1, static_cast<uint8_t>(0x10 + c), static_cast<uint8_t>(c * 0x40));
    write(1, static_cast<uint8_t>(0x18 + c), 0);
    write(1, static_cast<uint8_t>(0x20 + c), static_cast<uint8_t>(c * 0x40 + 0x3F));
    write(1, static_cast<uint8_t>(0x28 + c), 0);
    write(1, static_cast<uint8_t>(0x08 + c), static_cast<uint8_t>(0xC0 | 31));
  }
  write(1, 0x01, 63);
  write(0, 0x12, 0x00);
  write(0, 0x13, 0x08);
  write(0, 0x14, 0xFF);
  write(0, 0x15, 0x0F);
  write(0, 0x19, 0x00);
  write(0, 0x1A, 0xC0);
  write(0, 0x1B, 0xFF);
  write(0, 0x11, 0xC0);
  write(0, 0x10, 0x90);
}

void BM_Ym2610AllChannels(benchmark::State& state) {
  everything_playing();
  const int samples = 55555;  // one second of output per iteration
  int64_t sum = 0;
  for (auto _ : state) {
    write(1, 0x00, 0x3F);  // 16 KiB each: playing all through the second
    int32_t out[3];
    for (int i = 0; i < samples; ++i) {
      ym_generate(out);
      sum += out[0] + out[1] + out[2];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * samples);
  // ROM bytes read per second of output, to show the ADPCM channels ran.
  state.counters["adpcm_a_bytes"] = benchmark::Counter(
      static_cast<double>(fake_ym::board.rom_reads[0]) / state.iterations());
  state.counters["adpcm_b_bytes"] = benchmark::Counter(
      static_cast<double>(fake_ym::board.rom_reads[1]) / state.iterations());
}

BENCHMARK(BM_Ym2610AllChannels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
