/*
 * Silencing zeroes the word hook, both callbacks and the audio flag, holds the sound listeners and
 * returns the old values; restoring puts them back and releases one listener hold.
 */
#include "board/hooks.h"

#include "board/bus.h"
#include "board/sound.h"
#include "board/video.h"

VxHostHooks vx_host_hooks_silence() {
    const VxHostHooks saved{vx_hook_word, vx_on_vblank_ack, vx_before_input_read, vx_audio_enabled};
    vx_hook_word = 0;
    vx_on_vblank_ack = nullptr;
    vx_before_input_read = nullptr;
    vx_audio_enabled = 0;
    vx_sound_listeners_hold();
    return saved;
}

void vx_host_hooks_restore(const VxHostHooks& saved) {
    vx_hook_word = saved.hook_word;
    vx_on_vblank_ack = saved.vblank_ack;
    vx_before_input_read = saved.before_input_read;
    vx_audio_enabled = saved.audio_enabled;
    vx_sound_listeners_release();
}
