// The headless runner playing one side of a network session: this side's
// inputs come from the script, the other player's over the network, and the
// fingerprint file gets the lines of confirmed frames only, so that two
// sides and a local run of both scripts can be compared line by line.
#pragma once

struct LaunchOptions;

// The exit code: 0 the frames were played and confirmed on both sides, 1 the
// session could not start or ended early (the reason printed), 2 a bad
// script or setting.
int headless_net_run(const LaunchOptions& options);
