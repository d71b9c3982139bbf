/*
 * File access over SDL's I/O and filesystem calls, each reporting 0 or -1. FileHandle owns one SDL
 * stream, opened by open_read and closed by close or by its destructor. read_file and
 * read_regular_file read through it with read_at. path_kind and folder_path describe paths, and
 * list_folder gathers the names in a folder. write_file_atomic hands data to the OutputFile
 * helpers, and split_lines cuts text read this way into lines.
 */
#include "files/fileio.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "files/output.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

void reserve_region(std::vector<uint8_t>& v, size_t n) {
    v.clear();
    v.reserve(n);
    // 2 MiB pages behind the untouched buffer: one page fault then maps
    // what would take 512, which on a virtual machine is most of the cost
    // of reading a region. Only a hint; without such pages nothing changes.
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t PAGE = uintptr_t{2} << 20;
    // from rounds the start up to the next 2 MiB boundary and to rounds the end down, so only
    // pages lying wholly inside the reserved buffer are advised. A buffer under 2 MiB never holds
    // such a page, so to <= from and madvise is not called.
    const uintptr_t from = (reinterpret_cast<uintptr_t>(v.data()) + PAGE - 1) & ~(PAGE - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(v.data()) + n) & ~(PAGE - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

FileHandle::~FileHandle() {
    if (io) SDL_CloseIO(io);
}

int FileHandle::open_read(const char* path) {
    io = SDL_IOFromFile(path, "rb");
    return io ? 0 : -1;
}

int64_t FileHandle::size() { return io ? SDL_GetIOSize(io) : -1; }

int FileHandle::read_at(int64_t offset, void* buffer, size_t len) {
    // Seeks on every call, so a read never depends on where the last one stopped; a seek that
    // lands elsewhere gives -1.
    if (!io || offset < 0 || SDL_SeekIO(io, offset, SDL_IO_SEEK_SET) != offset) return -1;
    auto* to = static_cast<uint8_t*>(buffer);
    while (len) {
        size_t got = SDL_ReadIO(io, to, len);
        // SDL_ReadIO returns 0 at end of file or on error, and short reads loop until len is met.
        // On -1 the buffer may already be partly written.
        if (got == 0) return -1;
        to += got;
        len -= got;
    }
    return 0;
}

int FileHandle::write(const void* buffer, size_t len) {
    return io && SDL_WriteIO(io, buffer, len) == len ? 0 : -1;
}

int FileHandle::close() {
    if (!io) return -1;
    bool ok = SDL_CloseIO(io);
    // Cleared even when closing failed, so the destructor never closes the stream a second time.
    io = nullptr;
    return ok ? 0 : -1;
}

PathKind path_kind(const char* path, uint64_t* size) {
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path, &info)) return PathKind::none;
    // The size is written only when the path info was obtained, and only if a pointer was given.
    if (size) *size = info.size;
    switch (info.type) {
    case SDL_PATHTYPE_FILE: return PathKind::file;
    case SDL_PATHTYPE_DIRECTORY: return PathKind::folder;
    case SDL_PATHTYPE_OTHER: return PathKind::other;
    default: return PathKind::none;
    }
}

std::string folder_path(const char* path) {
    std::string folder = path ? path : "";
    // An empty path stays empty rather than becoming the root; "a" becomes "a/", while "a/" is
    // returned unchanged.
    if (folder.empty() || folder.back() == '/') return folder;
#if defined(_WIN32)
    if (folder.back() == '\\') return folder;
#endif
    return folder + '/';
}

static SDL_EnumerationResult collect(void* data, const char*, const char* name) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(name);
    return SDL_ENUM_CONTINUE;
}

int list_folder(const char* path, std::vector<std::string>& names) {
    names.clear();
    return SDL_EnumerateDirectory(path, collect, &names) ? 0 : -1;
}

// Reads exactly len bytes from the start. A longer file is cut to len, a shorter one gives -1 with
// out empty, and a len of 0 gives an empty out without any read.
int read_file(const char* path, size_t len, std::vector<uint8_t>& out) {
    out.clear();
    FileHandle file;
    if (file.open_read(path) != 0) return -1;
    // The regions run to tens of megabytes: rather than zero-filling the
    // whole vector first and then reading over it, the file is read in
    // blocks through a small buffer and appended, so the region's memory is
    // written once. A file that ends early leaves nothing behind.
    std::vector<uint8_t> data;
    reserve_region(data, len);
    constexpr size_t BLOCK = 256 * 1024;
    const std::unique_ptr<uint8_t[]> block(new uint8_t[std::min(len, BLOCK) + 1]);
    while (data.size() < len) {
        const size_t n = std::min(len - data.size(), BLOCK);
        if (file.read_at(static_cast<int64_t>(data.size()), block.get(), n) != 0) return -1;
        data.insert(data.end(), block.get(), block.get() + n);
    }
    out = std::move(data);
    return 0;
}

int write_file_atomic(const char* path, const void* data, size_t len) {
    if (!path || !*path || (len && !data)) return -1;
    OutputFile out;
    if (output_open(out, path) != 0) return -1;
    if (len && std::fwrite(data, 1, len, out.file) != len) {
        output_abandon(out);
        return -1;
    }
    return output_finish(out);
}

int read_regular_file(const char* path, size_t limit, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
    uint64_t size = 0;
    const PathKind kind = path_kind(path, &size);
    if (kind == PathKind::none) {
        error = "cannot be opened";
        return -1;
    }
    if (kind != PathKind::file) {
        error = "not a regular file";
        return -1;
    }
    if (size > limit) {
        error = "larger than " + std::to_string(limit) + " bytes";
        return -1;
    }
    FileHandle file;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (file.open_read(path) != 0 || (size && file.read_at(0, data.data(), data.size()) != 0)) {
        error = "cannot be read";
        return -1;
    }
    // A file that grew since it was measured is not taken half.
    uint8_t extra;
    // For example, with a measured size of 100, a successful read of one byte at offset 100 means
    // the file grew after it was measured.
    if (file.read_at(static_cast<int64_t>(size), &extra, 1) == 0) {
        error = "changed while it was read";
        return -1;
    }
    out = std::move(data);
    return 0;
}

int split_lines(const std::vector<uint8_t>& text, size_t max_line, std::vector<std::string>& lines,
                size_t& bad_line) {
    lines.clear();
    size_t start = 0;
    const size_t n = text.size();
    // A line ends at \n, at \r, or at \r\n taken as one break. "a\r\nb\n" gives "a" and "b" with
    // no empty last line, while "\r\r" gives two empty lines. bad_line counts from 1, and lines
    // keeps those read before the long one.
    while (start < n) {
        size_t end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
        if (end - start > max_line) {
            bad_line = lines.size() + 1;
            return -1;
        }
        lines.emplace_back(reinterpret_cast<const char*>(text.data()) + start, end - start);
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return 0;
}
