// Controls: keyboard and gamepads into the board's input bytes, and the
// port's shortcuts.
#pragma once

#include <cstdint>

union SDL_Event;

// Handles one control event (keys, gamepads, mouse); returns true when it
// was one.
bool input_event(const SDL_Event& event);

// Samples both players' controls for one player-controlled frame.
void input_frame(uint8_t player[2], uint8_t control[2]);

// 1 while the shortcut's key or gamepad input is held.
int hk_held(int shortcut);
bool input_service_held();
bool input_fast_forward_held();

// Closes both players' gamepads.
void input_close();
