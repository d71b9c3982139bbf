// libFuzzer target: arbitrary bytes as a ZIP archive (listing and reading
// every member) and as a raw DEFLATE stream. Built only with -DTARN_FUZZ=ON
// and clang; run by hand, e.g. ./archive_fuzz -max_total_time=300
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "files/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/tarn_archive_fuzz_" + std::to_string(getpid()) + ".zip";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
        std::vector<ZipEntry> entries;
        if (zip_list(path.c_str(), entries) > 0) {
            for (const ZipEntry& e : entries) {
                std::vector<uint8_t> out;
                if (e.size <= (16u << 20)) zip_read(path.c_str(), e, out);
            }
        }
    }
    if (size >= 2) {
        std::vector<uint8_t> dst(size_t(data[0]) << 8 | data[1]);
        inflate_raw(data + 2, size - 2, dst.data(), dst.size());
    }
    return 0;
}
