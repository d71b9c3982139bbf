/*
 * Converts ARGB pixels to packed RGB, encodes them in memory with stb_image_write, optionally
 * inserts one tEXt chunk just after the header chunk, and writes the bytes with write_file_atomic.
 * png_text walks a file's chunks to read such a chunk back, checking it with the same crc32_update
 * call used to write it.
 */
#include "files/png.h"

#include <cstring>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fileio.h"

// The system's stb header does not build cleanly at our warning level.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The signature and the header chunk (13 bytes of data).
constexpr size_t AFTER_HEADER = 8 + 12 + 13;

// stb hands over the encoded file in pieces; each piece is appended to the vector passed as the
// context.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

void put_be32(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v >> 24);
    at[1] = static_cast<uint8_t>(v >> 16);
    at[2] = static_cast<uint8_t>(v >> 8);
    at[3] = static_cast<uint8_t>(v);
}

uint32_t be32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// A tEXt chunk: length, type, keyword, NUL, text, CRC of type and data.
std::vector<uint8_t> text_chunk(const char* keyword, const char* text) {
    // With keyword "Shot" and text "abc", the chunk is 12 + 4 + 1 + 3 = 20 bytes and its length
    // field holds 8. The CRC covers the type and the data, that is chunk.size() - 8 bytes starting
    // at offset 4.
    const size_t k = std::strlen(keyword), t = text ? std::strlen(text) : 0;
    std::vector<uint8_t> chunk(12 + k + 1 + t);
    put_be32(chunk.data(), static_cast<uint32_t>(k + 1 + t));
    std::memcpy(chunk.data() + 4, "tEXt", 4);
    std::memcpy(chunk.data() + 8, keyword, k);
    chunk[8 + k] = 0;
    if (t) std::memcpy(chunk.data() + 9 + k, text, t);
    put_be32(chunk.data() + chunk.size() - 4, crc32_update(0, chunk.data() + 4, chunk.size() - 8));
    return chunk;
}

}  // namespace

int png_write_argb(const char* path, const uint32_t* pixels, int w, int h, int pitch, const char* keyword,
                   const char* text) {
    if (!pixels || w <= 0 || h <= 0) return -1;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        // The pitch is in bytes, so each row is found by byte offset. The output rows are packed
        // at w × 3 bytes, and the alpha byte is dropped.
        const auto* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + y * pitch);
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            out[3 * x] = static_cast<uint8_t>(p >> 16);
            out[3 * x + 1] = static_cast<uint8_t>(p >> 8);
            out[3 * x + 2] = static_cast<uint8_t>(p);
        }
    }
    std::vector<uint8_t> file;
    if (!stbi_write_png_to_func(append, &file, w, h, 3, rgb.data(), w * 3)) return -1;
    if (keyword) {
        if (file.size() < AFTER_HEADER) return -1;
        const std::vector<uint8_t> chunk = text_chunk(keyword, text);
        file.insert(file.begin() + AFTER_HEADER, chunk.begin(), chunk.end());
    }
    return write_file_atomic(path, file.data(), file.size());
}

std::string png_text(const std::vector<uint8_t>& file, const char* keyword) {
    if (file.size() < 8 || std::memcmp(file.data(), SIGNATURE, 8) != 0) return {};
    const size_t k = std::strlen(keyword);
    size_t at = 8;
    // Each chunk needs at least its 12-byte frame. A length that runs past the end of the file (a
    // cut file) stops the walk, and so does IEND.
    while (file.size() - at >= 12) {
        const uint32_t length = be32(file.data() + at);
        if (length > file.size() - at - 12) break;
        const uint8_t* type = file.data() + at + 4;
        const uint8_t* data = type + 4;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        // The check data[k] == 0 rejects a longer keyword that merely starts with `keyword`.
        // length > k guarantees the NUL lies inside the data. A chunk whose CRC does not match is
        // skipped, and the walk moves on to the next chunk.
        if (std::memcmp(type, "tEXt", 4) == 0 && length > k && std::memcmp(data, keyword, k) == 0 && data[k] == 0 &&
            be32(data + length) == crc32_update(0, type, length + 4))
            return std::string(reinterpret_cast<const char*>(data) + k + 1, length - k - 1);
        at += 12 + size_t{length};
    }
    return {};
}
