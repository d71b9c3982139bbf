// PNG files of pictures, written whole (temporary name, then rename).
#pragma once

#include <cstdint>

// Writes w x h pixels of 0xAARRGGBB (row pitch in bytes) as an RGB PNG.
// 0, or -1 when the file could not be written.
int png_write_argb(const char* path, const uint32_t* pixels, int w, int h, int pitch);
