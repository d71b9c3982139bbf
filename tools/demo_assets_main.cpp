// Build-time tool of the demo cartridge.
//   demo_assets layout DIR              include files for the assemblers
//   demo_assets pack DIR GAME BIOS Z80  the eight release files
//   demo_assets pack-standin DIR GAME BIOS Z80
//                                       the same for the stand-in game, whose
//                                       title screen also shows the helm emblem
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_assets.h"

namespace {

// Returns -1 only when the file cannot be opened; once it opens, it returns 0.
int read_file(const char* path, std::vector<uint8_t>& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return -1;
    // This replaces whatever out held before, so an empty file gives an empty vector and still
    // returns 0.
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return 0;
}

int write_file(const std::string& path, const void* data, size_t size) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return -1;
    f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Returns 0 only if the open and the write both succeeded, so callers can chain calls with ||
    // and stop at the first failure.
    return f.good() ? 0 : -1;
}

// Leaves an unchanged file alone so its dependants are not rebuilt.
int write_text(const std::string& path, const std::string& text) {
    // A missing file or a different size skips the byte comparison and goes straight to writing.
    std::vector<uint8_t> old;
    if (read_file(path.c_str(), old) == 0 && old.size() == text.size() &&
        std::memcmp(old.data(), text.data(), text.size()) == 0)
        return 0;
    return write_file(path, text.data(), text.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "layout") == 0) {
        DemoAssets a = da_build_assets();
        std::string dir = argv[2];
        // The || chain short-circuits, so the first include file that fails to write stops the
        // rest, and the message names only the directory.
        if (write_text(dir + "/layout.inc", a.m68k_layout) || write_text(dir + "/tables.inc", a.m68k_tables) ||
            write_text(dir + "/layout_z80.inc", a.z80_layout) ||
            write_text(dir + "/tables_z80.inc", a.z80_tables)) {
            std::fprintf(stderr, "demo_assets: cannot write the include files in %s\n", dir.c_str());
            return 1;
        }
        return 0;
    }
    // This needs exactly six arguments, so "pack-standin" with the wrong count falls through to
    // the usage message.
    const bool standin = argc == 6 && std::strcmp(argv[1], "pack-standin") == 0;
    if (argc == 6 && (std::strcmp(argv[1], "pack") == 0 || standin)) {
        std::vector<uint8_t> game, bios, driver;
        if (read_file(argv[3], game) || read_file(argv[4], bios) || read_file(argv[5], driver)) {
            std::fprintf(stderr, "demo_assets: cannot read the assembled programs\n");
            return 1;
        }
        DemoAssets a = da_build_assets();
        DemoFiles files;
        std::string error;
        // A nonzero return means da_pack filled error, for example when an assembled program does
        // not fit its file.
        if (da_pack(a, game, bios, driver, files, error)) {
            std::fprintf(stderr, "demo_assets: %s\n", error.c_str());
            return 1;
        }
        // The emblem is drawn into the packed tiles file after packing, so the assets themselves
        // stay as built.
        if (standin) da_standin_tiles(files.tiles);
        // The order must match DA_FILE_NAMES, because index i pairs each region with its file
        // name.
        const std::vector<uint8_t>* regions[8] = {&files.program, &files.bios,  &files.fix, &files.biosfix,
                                                  &files.tiles,   &files.zoom,  &files.z80, &files.adpcm};
        std::string dir = argv[2];
        for (int i = 0; i < 8; ++i)
            if (write_file(dir + "/" + DA_FILE_NAMES[i], regions[i]->data(), regions[i]->size())) {
                std::fprintf(stderr, "demo_assets: cannot write %s/%s\n", dir.c_str(), DA_FILE_NAMES[i]);
                return 1;
            }
        return 0;
    }
    // Exit code 2 marks bad usage, while 1 marks a read, pack or write failure.
    std::fprintf(stderr, "usage: demo_assets layout DIR | demo_assets pack[-standin] DIR GAME BIOS Z80\n");
    return 2;
}
