// libFuzzer target: arbitrary bytes as settings text. Whatever is read must
// be written and read back to the same record, and nothing may crash. Built
// only with -DTARN_FUZZ=ON and clang; run by hand, e.g.
// ./config_fuzz -max_total_time=300
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > CONFIG_MAX_BYTES) return 0;
    static Settings first, second;
    config_defaults(first);
    config_parse(first, std::string_view(reinterpret_cast<const char*>(data), size));
    config_defaults(second);
    config_parse(second, config_format(first));
    if (std::memcmp(&first, &second, sizeof first) != 0) std::abort();
    return 0;
}
