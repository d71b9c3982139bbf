// The game picture in the window: upload, placement with the chosen aspect
// and scaling, and the filter.
#pragma once

struct SDL_FRect;

// Where the picture lands in an output of w x h pixels.
SDL_FRect picture_rect(int w, int h, int aspect, int filter, bool integer_scale);

// Uploads the frame buffer and draws it; with draw false only the rectangle
// is worked out (unseen boot). Returns the picture rectangle.
SDL_FRect present_picture(int w, int h, bool draw);
