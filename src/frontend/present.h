// The game picture in the window: upload, placement with the chosen aspect
// and scaling, the three filters, and the scanlines or the CRT effect.
#pragma once

struct SDL_FRect;

// Where the picture lands in an output of w x h pixels.
SDL_FRect picture_rect(int w, int h, int aspect, int filter, bool integer_scale);

// Uploads the frame buffer and draws it with the settings' look; with draw
// false only the rectangle is worked out (unseen boot). Returns the picture
// rectangle, which the overlays that sit on the picture use.
SDL_FRect present_picture(int w, int h, bool draw);
