// The pictures the built program writes, read back by a test: its PNG
// screenshots and window test shots, and the headless runner's BMP frames.
// It brings stb_image's implementation, so one source file per test program
// includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "stb_png.h"

namespace picture_files {

// Empty (0 x 0) when the file is missing or does not read.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB, rows top to bottom
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
};

inline Picture read_png(const std::filesystem::path& path) {
    Picture pic;
    int n = 0;
    uint8_t* data = stbi_load(path.string().c_str(), &pic.w, &pic.h, &n, 3);
    if (!data) return Picture{};
    pic.px.reserve(size_t(pic.w) * pic.h);
    for (size_t i = 0; i < size_t(pic.w) * pic.h; ++i)
        pic.px.push_back(uint32_t(data[i * 3]) << 16 | uint32_t(data[i * 3 + 1]) << 8 | data[i * 3 + 2]);
    stbi_image_free(data);
    return pic;
}

// The headless runner's 24-bit bottom-up BMP.
inline Picture read_bmp(const std::filesystem::path& path) {
    const std::string b = run_program::slurp(path);
    Picture pic;
    if (b.size() < 54) return pic;
    auto le = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    const uint32_t offset = le(10);
    pic.w = static_cast<int>(le(18));
    pic.h = static_cast<int>(le(22));
    const size_t stride = (size_t(pic.w) * 3 + 3) & ~size_t(3);
    if (b.size() < offset + stride * pic.h) return Picture{};
    pic.px.reserve(size_t(pic.w) * pic.h);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const size_t at = offset + size_t(pic.h - 1 - y) * stride + size_t(x) * 3;
            pic.px.push_back(uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at]));
        }
    return pic;
}

// Rows 24 and below: the notice box may cover the top 20 rows of a
// 224-row window.
inline std::vector<uint32_t> below_notice(const Picture& pic) {
    const size_t top = size_t(24) * pic.w;
    return pic.px.size() > top ? std::vector<uint32_t>(pic.px.begin() + top, pic.px.end()) : std::vector<uint32_t>{};
}

}  // namespace picture_files
