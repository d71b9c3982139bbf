// Full-size synthetic game files for the loader's benchmarks: the real
// names and sizes, generated contents, and a manifest whose checksums are
// those of the generated files so every check does its real work.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "files/archive.h"
#include "files/fileio.h"
#include "files/manifest.h"
#include "files/fixtures.h"

namespace bench_files {

namespace fs = std::filesystem;
using fixtures::Bytes;

// Half compressible: runs of repeated short patterns between random blocks,
// roughly what tile and sample data give a DEFLATE compressor.
inline Bytes game_like(size_t n, uint32_t seed) {
    Bytes out(n);
    uint64_t x = 0x9E3779B97F4A7C15ull ^ seed;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    size_t at = 0;
    while (at < n) {
        size_t run = 256 + next() % 4096;
        if (next() & 1) {
            for (size_t i = 0; i < run && at < n; ++i) out[at++] = uint8_t(next());
        } else {
            uint8_t pattern[8];
            size_t period = 1 + next() % 8;
            for (auto& p : pattern) p = uint8_t(next());
            for (size_t i = 0; i < run && at < n; ++i) out[at++] = pattern[i % period];
        }
    }
    return out;
}

inline std::string sha1_text(const Bytes& b) {
    uint8_t d[20];
    char t[41];
    sha1(b.data(), b.size(), d);
    hex_string(d, 20, t);
    return t;
}

inline std::string sha256_text(const Bytes& b) {
    uint8_t d[32];
    char t[65];
    sha256(b.data(), b.size(), d);
    hex_string(d, 32, t);
    return t;
}

struct FullGame {
    std::vector<KnownFile> mame, system;
    std::vector<std::string> texts;
    GameManifest manifest{};

    // The generated data of a part: regenerated whenever needed so that no
    // more than one file is held at a time.
    static Bytes part_data(const KnownFile& k, uint32_t salt) { return game_like(k.size, salt); }

    FullGame() {
        const GameManifest& real = vx_game();
        manifest = real;
        texts.reserve(64);
        uint32_t salt = 1;
        for (const KnownFile& k : real.mame) {
            KnownFile c = k;
            Bytes d = part_data(c, salt++);
            c.crc32 = crc32_update(0, d.data(), d.size());
            texts.push_back(sha1_text(d));
            c.sha1 = texts.back().c_str();
            mame.push_back(c);
        }
        for (int kind : {KIND_BIOS_FIX, KIND_ZOOM, KIND_BIOS}) {
            for (const KnownFile& k : vx_system_files())
                if (k.kind == kind) {
                    KnownFile c = k;
                    Bytes d = part_data(c, salt++);
                    c.crc32 = crc32_update(0, d.data(), d.size());
                    texts.push_back(sha1_text(d));
                    c.sha1 = texts.back().c_str();
                    system.push_back(c);
                    break;
                }
        }
        for (int i = 0; i < 8; ++i) {
            Bytes d = game_like(real.files[i].size, 100 + uint32_t(i));
            texts.push_back(sha256_text(d));
            manifest.files[i].sha256 = texts.back().c_str();
        }
        manifest.mame = mame;
    }

    // Seeds match the constructor's order.
    void write_release(const fs::path& dir) const {
        for (int i = 0; i < 8; ++i)
            fixtures::write_file(dir / manifest.files[i].name, game_like(manifest.files[i].size, 100 + uint32_t(i)));
    }
    void write_mame(const fs::path& dir) const {
        std::vector<fixtures::Member> game, bios;
        uint32_t salt = 1;
        for (size_t i = 0; i < mame.size(); ++i, ++salt)
            if (i != 1) game.push_back({mame[i].name, part_data(mame[i], salt), 8});  // not the second first part
        for (const KnownFile& k : system) bios.push_back({k.name, part_data(k, salt++), 8});
        fixtures::write_file(dir / "game.zip", fixtures::make_zip(game).bytes);
        fixtures::write_file(dir / "vexa.zip", fixtures::make_zip(bios).bytes);
    }
};

}  // namespace bench_files
