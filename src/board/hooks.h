// The host's view into the board: the word hook, the callbacks, the sound
// output and the sound listeners. Frames that are run again or run only to
// look ahead (run-ahead, network rollback) must reach none of it: features
// that watch the game see only the frames that really happen, and the
// sound of a frame plays once.
#pragma once

#include <cstdint>

struct VxHostHooks {
    uint32_t hook_word;
    void (*vblank_ack)();
    void (*before_input_read)(uint32_t);
    int audio_enabled;
};

// Silences every host hook and returns what was installed.
VxHostHooks vx_host_hooks_silence();
// Puts back what vx_host_hooks_silence returned.
void vx_host_hooks_restore(const VxHostHooks& saved);
