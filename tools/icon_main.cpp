// Build-time tool: the program's icon, the helm emblem of the stand-in's
// title screen as pixel art on a dark tile with rounded corners.
//   tarn_icon SIZE FILE   writes a SIZE x SIZE PNG with transparency
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo_assets.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

struct Rgb {
    int r, g, b;
};

// The emblem's colours: the menus' gold crest, steel shades, a dark outline.
Rgb helm_colour(int index) {
    switch (index) {
    case 1: return {242, 169, 0};
    case 2: return {214, 222, 230};
    case 3: return {170, 182, 196};
    case 4: return {128, 140, 156};
    case 5: return {92, 102, 116};
    default: return {10, 12, 14};
    }
}

// How much of pixel (x, y) the rounded tile covers, from 4 x 4 samples.
double tile_cover(int x, int y, int size, double radius) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            const double cx = std::fmin(std::fmax(px, radius), size - radius);
            const double cy = std::fmin(std::fmax(py, radius), size - radius);
            inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
        }
    return inside / 16.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarn_icon SIZE FILE\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "tarn_icon: size %s out of range\n", argv[1]);
        return 2;
    }
    const double radius = size * 0.18;
    const int border = std::max(1, size / 32);
    // The emblem in whole multiples of its 16 pixels, about three quarters
    // of the tile, centred.
    const int scale = std::max(1, size * 3 / 4 / 16);
    const int origin = (size - 16 * scale) / 2;
    std::vector<unsigned char> rgba(size_t(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double cover = tile_cover(x, y, size, radius);
            if (cover <= 0) continue;
            const bool edge = tile_cover(x, y, size, radius) < 1 || x < border || y < border ||
                              x >= size - border || y >= size - border ||
                              tile_cover(x - border, y, size, radius) < 1 ||
                              tile_cover(x + border, y, size, radius) < 1 ||
                              tile_cover(x, y - border, size, radius) < 1 ||
                              tile_cover(x, y + border, size, radius) < 1;
            Rgb c = edge ? Rgb{242, 169, 0} : Rgb{28, 31, 36};
            const int hx = (x - origin) / scale, hy = (y - origin) / scale;
            if (x >= origin && y >= origin && hx < 16 && hy < 16 && da_helm(hx, hy)) c = helm_colour(da_helm(hx, hy));
            unsigned char* p = &rgba[(size_t(y) * size + x) * 4];
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
            p[3] = static_cast<unsigned char>(std::lround(cover * 255));
        }
    if (!stbi_write_png(argv[2], size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "tarn_icon: could not write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
