// libFuzzer target: arbitrary bytes as a Steam libraryfolders.vdf. Every
// library returned must fit a place whole, hold no NUL, be listed once, and
// the count must stay within the limit. Built only with -DTARN_FUZZ=ON and
// clang; run by hand, e.g. ./vdf_fuzz -max_total_time=300
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/install.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/tarn_vdf_fuzz_" + std::to_string(getpid()) + ".vdf";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::vector<std::string> libraries;
    int n = steam_vdf_libraries(path.c_str(), libraries);
    if (n != int(libraries.size()) || libraries.size() > VDF_LIBRARY_LIMIT) std::abort();
    for (size_t i = 0; i < libraries.size(); ++i) {
        const std::string& lib = libraries[i];
        if (lib.empty() || lib.size() >= 1024 || lib.find('\0') != std::string::npos) std::abort();
        if (std::find(libraries.begin(), libraries.begin() + long(i), lib) != libraries.begin() + long(i)) std::abort();
    }
    return 0;
}
