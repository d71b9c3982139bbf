/*
 * Feeds the sound board's samples into one SDL playback stream of 16-bit stereo at the board's
 * rate. audio_open creates the stream, primes it with silence and starts it; after that,
 * audio_feed runs once per loop iteration: it sets the stream's playback speed from how full the
 * queue is, then queues whatever the board's ring holds, tops the queue up with silence when it
 * runs low and throws samples away when it is too full. While no stream is open every call except
 * audio_open does nothing, and audio_close gathers the counters into one trace line.
 */
#include "frontend/audio_out.h"

#include <SDL3/SDL.h>

#include <algorithm>

#include "board/sound.h"

AudioStats audio_stats;

namespace {

SDL_AudioStream* audio = nullptr;
constexpr size_t READ_FRAMES = 4096;
constexpr int START_SILENCE = 11108;  // about 50 ms
constexpr int REFILL_SILENCE = 4444;  // about 20 ms

// Two int16 values per stereo frame, so one frame is 4 bytes; that is why the byte count queued is
// n * 4.
int16_t samples[READ_FRAMES * 2];
const uint8_t zeros[START_SILENCE] = {};

}  // namespace

float audio_gain(int volume) {
    const float v = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
    // A cubic curve gives finer control at low volumes: a volume of 50 gives a gain of 0.125, and
    // 0 gives silence.
    return v * v * v;
}

float audio_ratio(int queued, bool synced, double hz) {
    if (!synced) return 1.0f;
    // The error is clamped to ±1, so the speed varies by at most ±0.5 %: a queue of 16666 bytes
    // gives an error of 0.5 and a ratio of 1.0025 before the display factor.
    const double error = std::clamp((queued - AUDIO_TARGET) / double(AUDIO_TARGET), -1.0, 1.0);
    // On a display near the board's rate the loop runs one frame a refresh,
    // so the sound must run at the display's rate as well.
    const double display = hz >= 58.0 && hz <= 62.0 ? hz / 59.1856 : 1.0;
    return static_cast<float>((1.0 + 0.005 * error) * display);
}

int audio_open(int volume) {
    audio_stats = {};
    // With sound off, `audio` stays null, so every other function here returns at once.
    if (!vx_audio_enabled) return -1;
    const SDL_AudioSpec format{SDL_AUDIO_S16LE, 2, VX_SAMPLE_RATE};
    audio = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &format, nullptr, nullptr);
    if (!audio) {
        std::fprintf(stderr, "No audio: %s\n", SDL_GetError());
        // Switching the board's output off makes any later audio_open return -1 straight away.
        vx_audio_enabled = 0;
        return -1;
    }
    SDL_PutAudioStreamData(audio, zeros, START_SILENCE);
    audio_set_volume(volume);
    SDL_ResumeAudioStreamDevice(audio);
    return 0;
}

void audio_set_volume(int volume) {
    if (audio) SDL_SetAudioStreamGain(audio, audio_gain(volume));
}

int audio_queued() { return audio ? SDL_GetAudioStreamQueued(audio) : -1; }

void audio_pause(bool pause) {
    if (!audio) return;
    if (pause)
        SDL_PauseAudioStreamDevice(audio);
    else
        SDL_ResumeAudioStreamDevice(audio);
}

void audio_feed(bool discard, bool synced, double hz) {
    if (!audio) return;
    SDL_SetAudioStreamFrequencyRatio(audio, audio_ratio(SDL_GetAudioStreamQueued(audio), synced, hz));
    if (discard) {
        // Discarding drains the board's ring completely, reading until a read returns no frames.
        while (vx_audio_read(samples, READ_FRAMES) != 0) {
        }
        return;
    }
    const size_t n = vx_audio_read(samples, READ_FRAMES);
    const int queued = SDL_GetAudioStreamQueued(audio);
    // The queue is measured before the silence goes in, so the statistics see the low level that
    // triggered it.
    if (queued <= AUDIO_LOW) SDL_PutAudioStreamData(audio, zeros, REFILL_SILENCE);
    ++audio_stats.fed;
    audio_stats.queued_sum += static_cast<uint64_t>(std::max(queued, 0));
    if (queued == 0) ++audio_stats.empty;
    if (n == 0) return;
    // Above AUDIO_HIGH the frames already read are lost; each such iteration counts as one drop.
    if (queued >= AUDIO_HIGH) {
        ++audio_stats.drops;
        return;
    }
    SDL_PutAudioStreamData(audio, samples, static_cast<int>(n * 4));
}

void audio_close(FILE* trace) {
    if (trace && audio_stats.fed) {
        // The mean is in bytes per fed iteration, turned into milliseconds through the stream's 4
        // bytes per frame.
        const double mean_ms = double(audio_stats.queued_sum) / double(audio_stats.fed) /
                               AUDIO_BYTES_PER_SECOND * 1000.0;
        std::fprintf(trace, "audio: %llu frames, mean queue %.1f ms, queue empty %llu times, drops %llu\n",
                     static_cast<unsigned long long>(audio_stats.fed), mean_ms,
                     static_cast<unsigned long long>(audio_stats.empty),
                     static_cast<unsigned long long>(audio_stats.drops));
    }
    if (audio) SDL_DestroyAudioStream(audio);
    audio = nullptr;
}
