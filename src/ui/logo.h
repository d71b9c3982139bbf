// The game's title logo for the start screen: lifted once from the sprite
// layer of the game's own title screen and kept as a PNG in the preferences
// folder.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <vector>

// 0 when the texture exists afterwards, -1 otherwise.
int logo_prepare(SDL_Renderer* r, const char* path);
SDL_Texture* logo_texture();
void logo_destroy();

// The cache is never larger than the game's screen; a file that declares a
// larger picture is refused before anything is allocated.
inline constexpr int LOGO_MAX_W = 320;
inline constexpr int LOGO_MAX_H = 224;
// Reads a PNG into 0xAARRGGBB pixels; -1 for a file that is missing,
// damaged or of absurd size.
int logo_read_png(const char* path, std::vector<uint32_t>& pixels, int& w, int& h);
// Merges two 320 x 224 captures (the second wins where it is not zero),
// makes every drawn pixel opaque and crops to the bounding box. Returns 0
// with the cropped image, -1 when nothing was drawn.
int logo_merge(uint32_t* a, const uint32_t* b, std::vector<uint32_t>& out, int& w, int& h);
// Writes 0xAARRGGBB pixels as a PNG with alpha, whole. 0 or -1.
int logo_write_png(const char* path, const uint32_t* pixels, int w, int h);
// Runs the board unseen until the title screen shows and lifts the logo;
// the machine is left exactly as it was. 0 with the image, -1 without.
int logo_generate(std::vector<uint32_t>& out, int& w, int& h);
