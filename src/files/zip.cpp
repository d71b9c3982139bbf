// ZIP archives: the central directory listing and reading one member.
// Sizes, CRC and method always come from the central directory; the local
// header only gives the skip to the data, so members written with a trailing
// data descriptor read the same. No ZIP64, multi-disk or encryption.
#include <cstdio>
#include <cstring>
#include <new>

#include "files/archive.h"
#include "files/fileio.h"

namespace {

// Little-endian signatures of the end record, the central directory header and the local header;
// the sizes are the fixed parts of those records, before their name, extra and comment fields.
constexpr uint32_t SIG_END = 0x06054b50;
constexpr uint32_t SIG_CENTRAL = 0x02014b50;
constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr size_t END_SIZE = 22;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;
// The longest comment (65535 bytes) plus the end record.
constexpr size_t END_WINDOW = 65535 + END_SIZE;
// DEFLATE's best ratio: a 258-byte match in two bits.
constexpr uint64_t DEFLATE_MAX_RATIO = 1032;

// Values are assembled byte by byte, so neither the host's byte order nor the buffer's alignment
// matters.
inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

namespace {

// Returns the number of members kept (names ending in '/' and empty names are skipped), 0 when the
// end record declares none, or -1; `entries` is replaced only when the whole directory parsed.
int list_archive(const char* path, std::vector<ZipEntry>& entries) {
    FileHandle file;
    if (file.open_read(path) != 0) return -1;
    int64_t size = file.size();
    if (size < int64_t(END_SIZE)) return -1;

    size_t window_len = size_t(size) < END_WINDOW ? size_t(size) : END_WINDOW;
    std::vector<uint8_t> window(window_len);
    if (file.read_at(size - int64_t(window_len), window.data(), window_len) != 0) return -1;
    const uint8_t* end = nullptr;
    // Searches backwards from the last place a whole 22-byte record fits, so the signature nearest
    // the end wins; in a 100-byte file the first position tried is 78 and the last is 0.
    for (size_t at = window_len - END_SIZE + 1; at-- > 0;) {
        if (le32(window.data() + at) == SIG_END) {
            end = window.data() + at;
            break;
        }
    }
    if (!end) return -1;
    // In the end record, offset 10 holds the total number of entries, 12 the directory's size and
    // 16 its offset.
    uint32_t total = le16(end + 10);
    uint32_t dir_size = le32(end + 12);
    uint32_t dir_offset = le32(end + 16);
    // Adding in 64 bits keeps an offset near 4 GiB from wrapping past the check.
    if (uint64_t(dir_offset) + dir_size > uint64_t(size)) return -1;
    std::vector<uint8_t> dir(dir_size);
    if (dir_size && file.read_at(dir_offset, dir.data(), dir_size) != 0) return -1;
    if (total == 0) return 0;

    std::vector<ZipEntry> list;
    list.reserve(total);
    size_t at = 0;
    for (uint32_t i = 0; i < total; ++i) {
        // `at` never exceeds `dir_size`, so these subtractions cannot wrap; a count larger than
        // the directory holds ends here with -1.
        if (dir_size - at < CENTRAL_SIZE) return -1;
        const uint8_t* h = dir.data() + at;
        if (le32(h) != SIG_CENTRAL) return -1;
        size_t name_len = le16(h + 28);
        if (name_len > dir_size - at - CENTRAL_SIZE) return -1;
        const char* name = reinterpret_cast<const char*>(h + CENTRAL_SIZE);
        if (name_len > 0 && name[name_len - 1] != '/') {
            ZipEntry e{};
            // A name too long for the field is cut to one byte less than the field; `e{}` zeroed
            // the rest, so the name always ends in NUL.
            size_t keep = name_len < sizeof e.name ? name_len : sizeof e.name - 1;
            std::memcpy(e.name, name, keep);
            // Central header offsets: 10 method, 16 CRC, 20 compressed size, 24 size, 42 local
            // header offset.
            e.method = le16(h + 10);
            e.crc32 = le32(h + 16);
            e.compressed_size = le32(h + 20);
            e.size = le32(h + 24);
            e.local_offset = le32(h + 42);
            list.push_back(e);
        }
        // Steps over the name, the extra field (length at 30) and the comment (length at 32); a
        // step past the directory's end parks `at` at its end, so the next entry's size check
        // fails.
        size_t step = CENTRAL_SIZE + name_len + le16(h + 30) + le16(h + 32);
        at = step > dir_size - at ? dir_size : at + step;
    }
    entries = std::move(list);
    return int(entries.size());
}

// `why` stays ZIP_UNREADABLE for every refusal except a bad stream or a bad CRC; `out` is replaced
// only on success.
int read_member(const char* path, const ZipEntry& entry, std::vector<uint8_t>& out, int& why) {
    why = ZIP_UNREADABLE;
    if (entry.method != 0 && entry.method != 8) return -1;
    if (entry.method == 0 && entry.compressed_size != entry.size) return -1;
    // A size beyond what DEFLATE can expand the compressed bytes to is refused before any
    // allocation: 10 compressed bytes allow at most 11352.
    if (entry.method == 8 && entry.size > (uint64_t(entry.compressed_size) + 1) * DEFLATE_MAX_RATIO) return -1;
    FileHandle file;
    if (file.open_read(path) != 0) return -1;
    int64_t size = file.size();
    uint8_t local[LOCAL_SIZE];
    if (size < 0 || file.read_at(entry.local_offset, local, LOCAL_SIZE) != 0) return -1;
    if (le32(local) != SIG_LOCAL) return -1;
    // The local header's own name (26) and extra (28) lengths give the skip, since they may differ
    // from the central directory's.
    int64_t data_at = int64_t(entry.local_offset) + int64_t(LOCAL_SIZE) + le16(local + 26) + le16(local + 28);
    // The declared size must fit in the file before anything is allocated for it.
    if (data_at > size || int64_t(entry.compressed_size) > size - data_at) return -1;

    std::vector<uint8_t> result;
    reserve_region(result, entry.size);
    if (entry.method == 0) {
        result.resize(entry.size);
        if (entry.size && file.read_at(data_at, result.data(), entry.size) != 0) return -1;
    } else {
        std::vector<uint8_t> packed;
        reserve_region(packed, entry.compressed_size);
        packed.resize(entry.compressed_size);
        if (entry.compressed_size && file.read_at(data_at, packed.data(), packed.size()) != 0) return -1;
        result.resize(entry.size);
        if (inflate_raw(packed.data(), packed.size(), result.data(), result.size()) != 0) {
            why = ZIP_BAD_STREAM;
            return -1;
        }
    }
    // The CRC is computed from seed 0 over the whole output and compared with the central
    // directory's value.
    if (crc32_update(0, result.data(), result.size()) != entry.crc32) {
        why = ZIP_BAD_CRC;
        return -1;
    }
    why = ZIP_OK;
    out = std::move(result);
    return 0;
}

}  // namespace

// Allocation failures end in the same silent -1 as any other failure.
int zip_list(const char* path, std::vector<ZipEntry>& entries) {
    entries.clear();
    try {
        // `entries` was cleared first, so every failure, including an allocation failure, leaves
        // it empty.
        return list_archive(path, entries);
    } catch (const std::bad_alloc&) {
        entries.clear();
        return -1;
    }
}

// `failure`, when given, receives the reason; an allocation failure is reported as ZIP_UNREADABLE.
int zip_read_why(const char* path, const ZipEntry& entry, std::vector<uint8_t>& out, int* failure) {
    out.clear();
    int why = ZIP_UNREADABLE;
    int result;
    try {
        result = read_member(path, entry, out, why);
    } catch (const std::bad_alloc&) {
        out.clear();
        why = ZIP_UNREADABLE;
        result = -1;
    }
    if (failure) *failure = why;
    return result;
}

int zip_read(const char* path, const ZipEntry& entry, std::vector<uint8_t>& out) {
    return zip_read_why(path, entry, out, nullptr);
}
