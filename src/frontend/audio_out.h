// Sound output: one SDL audio stream on the default playback device, fed
// each loop iteration from the sound board's ring, its playback speed nudged
// so the queue stays near 50 ms.
#pragma once

#include <cstdint>
#include <cstdio>

struct AudioStats {
    uint64_t fed = 0;          // iterations that fed the stream
    uint64_t queued_sum = 0;   // bytes queued, summed over those iterations
    uint64_t empty = 0;        // times the queue was found empty
    uint64_t drops = 0;        // iterations whose samples were dropped
};

extern AudioStats audio_stats;

constexpr int AUDIO_BYTES_PER_SECOND = 55555 * 4;
constexpr int AUDIO_TARGET = 11111;  // bytes, about 50 ms
constexpr int AUDIO_LOW = 2221;
constexpr int AUDIO_HIGH = 33333;

// Opens the stream when sound is on; on failure prints "No audio: ..." and
// turns the sound board's output off. 0 or -1.
int audio_open(int volume);
// Stream gain for a volume of 0 to 100.
float audio_gain(int volume);
void audio_set_volume(int volume);
// The playback-speed ratio for a queue of `queued` bytes.
float audio_ratio(int queued, bool synced, double hz);
// One iteration's feeding; `discard` throws this iteration's samples away
// (focus pause, unseen boot, fast forward, Boss Rush preparation).
void audio_feed(bool discard, bool synced, double hz);
void audio_pause(bool pause);
// Bytes queued in the stream (-1 without one).
int audio_queued();
// Writes the statistics line to `trace` (when open and fed) and closes.
void audio_close(FILE* trace);
