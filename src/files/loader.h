// The game-file loader's inner steps, open to the tests: the whole load
// driven by any manifest, the two tile conversions and the description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "files/manifest.h"
#include "files/romset.h"

int roms_load_with(const GameManifest& game, std::span<const KnownFile> system, RomSet& set,
                   const char* location, char* error, size_t error_size);

// Fix tiles of the game files into the board's 32-byte layout.
void fix_to_dovrel(const uint8_t* src, uint8_t* dst, size_t len);
// Sprite tiles from a pair of files of `len` bytes each into 2 * len bytes.
void sprites_to_dovrel(const uint8_t* a, const uint8_t* b, size_t len, uint8_t* dst);
// Fills source, verified, the digests, the identity and the description.
void describe(const GameManifest& game, RomSet& set, int source, int verified);
