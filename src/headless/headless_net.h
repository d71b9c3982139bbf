// The headless runner playing one side of a network session: this side's
// inputs come from the script, the other player's over the network, and the
// fingerprint file gets the lines of confirmed frames only, so that two
// sides and a local run of both scripts can be compared line by line.
#pragma once

#include <cstdint>

// What the session takes from the command line.
struct HeadlessNetOptions {
    const char* netplay = nullptr;  // "host:PORT" or "join:ADDRESS:PORT"
    int32_t player = 0;             // 0: not given
    const char* script = nullptr;
    const char* inputs = nullptr;  // refused: the script gives this side's inputs
    const char* fingerprints = nullptr;
    const char* output = nullptr;  // where the states of a mismatch go
    int32_t frames = 0;
    int32_t turbo = 0;
    int date_given = 0;
    int32_t date[7] = {};
};

// The exit code: 0 the frames were played and confirmed on both sides, 1 the
// session could not start or ended early (the reason printed), 2 a bad
// script or setting.
int headless_net_run(const HeadlessNetOptions& options);
