// The globals the video chip reaches outside its own module, and the common
// fixture. The chip is linked on its own so that its tests do not depend on
// the rest of the board.
#include <cstring>

#include "scratch.h"
#include "video_fixture.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

BoardState vx;
CpuState vx_cpu;
RomSet vx_roms;
// The interrupt module's view for the runtime, which is not linked here.
int rc_irq_level;

namespace vt {

void write_png(const std::string& name, const uint32_t* pixels) {
    std::vector<uint8_t> rgba(320 * 224 * 4);
    for (int i = 0; i < 320 * 224; ++i) {
        rgba[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        rgba[i * 4 + 3] = 0xFF;
    }
    const std::string path = (test_scratch::test_dir() / (name + ".png")).string();
    stbi_write_png(path.c_str(), 320, 224, 4, rgba.data(), 320 * 4);
}

void VideoTest::SetUp() {
    std::memset(&vx, 0, sizeof vx);
    std::memset(&vx_cpu, 0, sizeof vx_cpu);
    std::memset(&vx_dbg, 0, sizeof vx_dbg);
    vx_on_vblank_ack = nullptr;
    rc_irq_level = 0;
    vx_video_init();

    vx_roms = RomSet{};
    vx_roms.tiles.assign(SPRITE_TILES * 128, 0);
    vx_roms.tile_count = SPRITE_TILES;
    vx_roms.fix_bios.assign(BIOS_FIX_TILES * 32, 0);
    vx_roms.fix.assign(CART_FIX_TILES * 32, 0);
    vx_roms.fix_size = CART_FIX_TILES * 32;
    // Zoom table of the tests: at vertical shrink vs the first vs + 1 lines
    // step evenly through the 256 source lines (slot in the high nibble,
    // row in the low one); later lines show the last source line.
    vx_roms.zoom.assign(0x20000, 0);
    for (int vs = 0; vs < 256; ++vs)
        for (int v = 0; v < 256; ++v)
            vx_roms.zoom[vs * 256 + v] = static_cast<uint8_t>(v <= vs ? v * 256 / (vs + 1) : 255);

    for (int i = 0; i < 8192; ++i) {
        vx.palette_argb[i] = 0xFF000000u | static_cast<uint32_t>(i);
        vx.palette_argb[8192 + i] = 0xFF800000u | static_cast<uint32_t>(i);
    }
}

void VideoTest::TearDown() {
    if (HasFailure()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("video_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        write_png(name, vx.frame);
    }
    vx_roms = RomSet{};
}

}  // namespace vt
