// A libFuzzer target's entry run over every file of its seed folder: the
// inputs that once found a fault, and a few that show each kind of input,
// run in every build as ordinary test cases. A seed that makes the entry
// abort (its own checks) or crash fails the test; the sanitizer build also
// catches what only a sanitizer sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

TEST(TARN_FUZZ_SUITE, EverySeedRunsClean) {
    std::vector<fs::path> seeds;
    for (const fs::directory_entry& e : fs::directory_iterator(TARN_FUZZ_SEEDS))
        if (e.is_regular_file()) seeds.push_back(e.path());
    std::sort(seeds.begin(), seeds.end());
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << TARN_FUZZ_SEEDS;
    for (const fs::path& seed : seeds) {
        SCOPED_TRACE(seed.filename().string());
        std::ifstream in(seed, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

}  // namespace
