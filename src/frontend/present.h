// The game picture in the window: upload, placement with the chosen aspect
// and scaling, the three filters, and the scanlines or the CRT effect, and
// whether the CRT keeps up.
#pragma once

#include <cstdint>

struct SDL_FRect;

// Where the picture lands in an output of w x h pixels.
SDL_FRect picture_rect(int w, int h, int aspect, int filter, bool integer_scale);

// Whether the CRT picture keeps up: a picture step that takes more than
// half a board frame is slow; three slow ones in a row mark the CRT as too
// slow here, thirty quick ones in a row clear the mark.
struct PictureTiming {
    int slow_run = 0;
    int quick_run = 0;
    bool too_slow = false;
};
inline constexpr uint64_t PICTURE_BUDGET_NS = 16896000 / 2;
void picture_timing_add(PictureTiming& timing, uint64_t ns);
// The CRT picture's timing in the window (reset while the CRT is off).
extern PictureTiming picture_timing;

// Uploads the frame buffer and draws it with the settings' look; with draw
// false only the rectangle is worked out (unseen boot). Returns the picture
// rectangle, which the overlays that sit on the picture use.
SDL_FRect present_picture(int w, int h, bool draw);
