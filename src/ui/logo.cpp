// The title logo: the first start-up with a preferences folder runs the
// attract sequence unseen until the title screen shows, lifts the logo out
// of the sprite layer and keeps it as "title_logo.png"; later start-ups load
// the file.
#include "ui/logo.h"

#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "features/profile.h"
#include "files/fileio.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Largest cached PNG accepted, 4 << 20 bytes. Larger files are refused before reading, and so are
// empty ones.
constexpr size_t MAX_FILE = 4u << 20;
// Each capture buffer holds one whole screen of W x H pixels, the size vx_video_capture_sprites
// fills.
constexpr int W = VX_SCREEN_W, H = VX_SCREEN_H;

// The logo texture this file owns. logo_prepare replaces it and logo_destroy frees it, and it
// belongs to the renderer passed to logo_prepare.
SDL_Texture* logo = nullptr;

// Two full-screen pixel buffers kept at namespace scope rather than on the stack. a receives the
// logo's sprite range and b the trigger sprite.
struct Captures {
    uint32_t a[W * H];
    uint32_t b[W * H];
};
Captures generate;

// stb_image_write callback that appends each chunk of encoded bytes to the std::vector given as
// context. The whole PNG is in memory before write_file_atomic writes it in one call.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// True when no pixel of a capture is drawn. A frame where either capture is empty is not taken as
// the logo.
bool all_zero(const uint32_t* image) {
    for (int i = 0; i < W * H; ++i)
        if (image[i]) return false;
    return true;
}

// The low nine bits of the profile's trigger pick a block of 64 words in video RAM. The value
// returned joins that block's first word with bits 4-7 of its second word, moved to bits 16-19.
uint32_t trigger_tile() {
    const uint32_t s = game_profile.logo_trigger & 0x1FF;
    const uint16_t* map = vx.vram + s * 64;
    return map[0] | ((static_cast<uint32_t>(map[1]) << 12) & 0xF0000);
}

}  // namespace

// Only a regular file of 1 to MAX_FILE bytes is read. The header's size is checked against
// LOGO_MAX_W x LOGO_MAX_H before decoding, and stb is asked for 4 channels so each pixel arrives
// as R, G, B, A and is repacked here as 0xAARRGGBB.
int logo_read_png(const char* path, std::vector<uint32_t>& pixels, int& w, int& h) {
    uint64_t size = 0;
    if (path_kind(path, &size) != PathKind::file || size == 0 || size > MAX_FILE) return -1;
    std::vector<uint8_t> bytes;
    if (read_file(path, static_cast<size_t>(size), bytes) != 0) return -1;
    int iw = 0, ih = 0, comp = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &iw, &ih, &comp)) return -1;
    if (iw <= 0 || ih <= 0 || iw > LOGO_MAX_W || ih > LOGO_MAX_H) return -1;
    unsigned char* rgba = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &iw, &ih, &comp, 4);
    if (!rgba) return -1;
    pixels.resize(static_cast<size_t>(iw) * ih);
    for (size_t i = 0; i < pixels.size(); ++i) {
        const unsigned char* p = rgba + 4 * i;
        pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    stbi_image_free(rgba);
    w = iw;
    h = ih;
    return 0;
}

// Splits each 0xAARRGGBB pixel into R, G, B, A bytes and encodes the PNG into memory. Returns -1
// on bad arguments or a failed encode, otherwise write_file_atomic's result.
int logo_write_png(const char* path, const uint32_t* pixels, int w, int h) {
    if (!pixels || w <= 0 || h <= 0) return -1;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        const uint32_t p = pixels[i];
        rgba[4 * i] = static_cast<uint8_t>(p >> 16);
        rgba[4 * i + 1] = static_cast<uint8_t>(p >> 8);
        rgba[4 * i + 2] = static_cast<uint8_t>(p);
        rgba[4 * i + 3] = static_cast<uint8_t>(p >> 24);
    }
    std::vector<uint8_t> file;
    if (!stbi_write_png_to_func(append, &file, w, h, 4, rgba.data(), w * 4)) return -1;
    return write_file_atomic(path, file.data(), file.size());
}

// a is overwritten with the merged, opaque image. The box starts inverted (x0 = W, x1 = -1), so
// the first drawn pixel sets all four edges: pixels drawn only at (10,5) and (12,8) give w = 3 and
// h = 4.
int logo_merge(uint32_t* a, const uint32_t* b, std::vector<uint32_t>& out, int& w, int& h) {
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int i = y * W + x;
            const uint32_t v = b[i] ? b[i] : a[i];
            a[i] = v ? (v | 0xFF000000u) : 0;
            if (!v) continue;
            if (x < x0) x0 = x;
            if (x > x1) x1 = x;
            if (y < y0) y0 = y;
            if (y > y1) y1 = y;
        }
    if (x1 < 0) return -1;
    w = x1 - x0 + 1;
    h = y1 - y0 + 1;
    out.resize(static_cast<size_t>(w) * h);
    // Copies each cropped row out of a, which now holds the merged pixels, w * 4 bytes per row.
    for (int y = 0; y < h; ++y) std::memcpy(&out[static_cast<size_t>(y) * w], &a[(y0 + y) * W + x0], w * 4u);
    return 0;
}

int logo_generate(std::vector<uint32_t>& out, int& w, int& h) {
    // The sprite numbers and the title tile fit the known version only; on
    // any other program the search could not succeed and would only cost
    // every start-up thousands of frames.
    const int limit = static_cast<int>(game_profile.logo_frames);
    if (limit <= 0 || !profile_supported()) return -1;
    size_t state_size = 0;
    // The snapshot is what returns the machine to its exact earlier state at the end. Without it
    // the search could not run.
    uint8_t* state = vx_state_save(&state_size);
    if (!state) return -1;
    const int turbo = cpu_turbo;
    const int audio = vx_audio_enabled;
    // Turbo and audio are switched off and sound listeners held for the unseen run. All three are
    // put back below in every outcome.
    cpu_turbo = 0;
    vx_audio_enabled = 0;
    vx_sound_listeners_hold();
    vx_power_on();

    bool found = false;
    int countdown = -1;
    for (int frame = 0; frame < limit && !found; ++frame) {
        vx_run_frame();
        if (countdown < 0) {
            // The frame that shows the title tile sets the countdown to 29. Decrements 29 to 0
            // each continue, and the decrement to -1 captures, 30 frames after the tile appeared.
            if (trigger_tile() == game_profile.logo_tile) countdown = 29;
            continue;
        }
        if (--countdown >= 0) continue;
        vx_video_capture_sprites(generate.a, static_cast<int>(game_profile.logo_sprites[0]),
                                 static_cast<int>(game_profile.logo_sprites[1]));
        vx_video_capture_sprites(generate.b, static_cast<int>(game_profile.logo_trigger),
                                 static_cast<int>(game_profile.logo_trigger));
        // If either capture is empty, the countdown goes back to -1 and the loop looks for the
        // tile again instead of stopping.
        if (all_zero(generate.a) || all_zero(generate.b))
            countdown = -1;
        else
            found = true;
    }
    // The captures are merged only on success. A failed search still restores the machine before
    // returning -1.
    const int result = found ? logo_merge(generate.a, generate.b, out, w, h) : -1;

    cpu_turbo = turbo;
    vx_audio_enabled = audio;
    vx_sound_listeners_release();
    vx_state_load(state, state_size);
    std::free(state);
    return result;
}

// A readable cached PNG is used as it is. Otherwise the logo is generated and written to path, and
// a failed write still leaves the texture for this run.
int logo_prepare(SDL_Renderer* r, const char* path) {
    logo_destroy();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (logo_read_png(path, pixels, w, h) != 0) {
        if (logo_generate(pixels, w, h) != 0) return -1;
        logo_write_png(path, pixels.data(), w, h);
    }
    // The surface borrows the vector's memory, and its 0xAARRGGBB layout matches
    // SDL_PIXELFORMAT_ARGB8888. The surface is destroyed once the texture has been made from it.
    SDL_Surface* s = SDL_CreateSurfaceFrom(w, h, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
    if (!s) return -1;
    // A null renderer yields no texture, so the call returns -1.
    logo = r ? SDL_CreateTextureFromSurface(r, s) : nullptr;
    SDL_DestroySurface(s);
    if (!logo) return -1;
    // Pixel-art sampling where SDL has it (mode 2), else nearest.
    if (!SDL_SetTextureScaleMode(logo, static_cast<SDL_ScaleMode>(2))) SDL_SetTextureScaleMode(logo, SDL_SCALEMODE_NEAREST);
    return 0;
}

SDL_Texture* logo_texture() { return logo; }

void logo_destroy() {
    if (logo) SDL_DestroyTexture(logo);
    logo = nullptr;
}
