// PNG files of pictures, written whole (temporary name, then rename).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes w x h pixels of 0xAARRGGBB (row pitch in bytes) as an RGB PNG,
// with a text chunk (`keyword`, `text`: printable ASCII) after its header
// when `keyword` is given. 0, or -1 when the file could not be written.
int png_write_argb(const char* path, const uint32_t* pixels, int w, int h, int pitch, const char* keyword = nullptr,
                   const char* text = nullptr);

// The text of the first text chunk named `keyword` in a PNG file's bytes;
// empty when there is none (or the file is not a PNG).
std::string png_text(const std::vector<uint8_t>& file, const char* keyword);
