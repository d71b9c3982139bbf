/*
 * Converts a 0xAARRGGBB picture to packed RGB bytes, has stb_image_write encode them as PNG into a
 * memory buffer through the append callback, and hands that buffer to write_file_atomic.
 */
#include "frontend/png.h"

#include <vector>

#include "files/fileio.h"

// The system's stb header does not build cleanly at our warning level.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// stb calls this for each chunk of encoded output; context is the vector given to
// stbi_write_png_to_func, so chunks land in the order stb emits them.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

int png_write_argb(const char* path, const uint32_t* pixels, int w, int h, int pitch) {
    if (!pixels || w <= 0 || h <= 0) return -1;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // The pitch counts bytes, so each row is found through a byte pointer; rows may be padded
        // beyond w * 4.
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * pitch);
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // Alpha is dropped: 0xFF102030 gives R 0x10, G 0x20, B 0x30.
            out[3 * x] = static_cast<uint8_t>(p >> 16);
            out[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(p);
        }
    }
    std::vector<uint8_t> file;
    // An encoding failure returns -1 before any file is touched; otherwise the result is
    // write_file_atomic's.
    if (!stbi_write_png_to_func(append, &file, w, h, 3, rgb.data(), w * 3)) return -1;
    return write_file_atomic(path, file.data(), file.size());
}
