// ZIP archives, raw DEFLATE and the digests the game-file loader checks
// files with. Everything works on whole files in memory and nothing prints:
// failures are reported by the result alone and the loader words them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One member of an archive as its central directory describes it.
struct ZipEntry {
    char name[256];            // as stored, cut to 255 bytes, NUL-terminated
    uint32_t size;             // uncompressed
    uint32_t compressed_size;
    uint32_t crc32;
    uint32_t local_offset;     // of the member's local header
    uint16_t method;           // 0 stored, 8 DEFLATE
};

// Lists the files of an archive (folders and empty names are left out).
// Returns their number, or -1 with `entries` empty.
int zip_list(const char* path, std::vector<ZipEntry>& entries);

// Reads one member whole and checks its CRC-32. Returns 0 with `out` holding
// exactly the member's uncompressed size, or -1 with `out` empty.
int zip_read(const char* path, const ZipEntry& entry, std::vector<uint8_t>& out);

// zip_read telling why a member could not be read: its DEFLATE stream is
// damaged, its contents fail their CRC-32, or anything else (the archive
// cannot be read, the entry does not fit it).
enum { ZIP_OK = 0, ZIP_UNREADABLE = 1, ZIP_BAD_STREAM = 2, ZIP_BAD_CRC = 3 };
int zip_read_why(const char* path, const ZipEntry& entry, std::vector<uint8_t>& out, int* failure);

// Decodes a raw DEFLATE stream that must fill `dst` exactly. 0 or -1.
int inflate_raw(const uint8_t* src, size_t src_len, uint8_t* dst, size_t dst_len);

// CRC-32 of ZIP and PNG; start with 0 and chain calls.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t len);
void sha1(const uint8_t* data, size_t len, uint8_t out[20]);
void sha256(const uint8_t* data, size_t len, uint8_t out[32]);
// SHA-1 and SHA-256 use the processor's SHA instructions where it has them; clearing
// this selects the portable code (the tests check both).
extern bool digest_cpu_extensions;
// Writes 2n lower-case hex digits and a NUL into `out` (2n + 1 bytes).
void hex_string(const uint8_t* bytes, size_t n, char* out);
