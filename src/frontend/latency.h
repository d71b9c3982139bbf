// The fewest frames queued ahead of the display, where the renderer lets
// the program choose.
#pragma once

struct SDL_Renderer;

// With SDL's Direct3D 11 renderer, sets the maximum frame latency of its
// device to one frame. 1 when it was set, 0 for other renderers or when the
// device refuses.
int latency_renderer_setup(SDL_Renderer* render);
