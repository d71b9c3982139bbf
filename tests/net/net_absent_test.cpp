// A build without network play says so when asked to play online, with the
// usage error's exit code, before it loads anything or opens a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

using run_program::RunResult;
using run_program::run_tarn;
using run_program::scratch;

TEST(NetAbsent, AskingToPlayOnlineIsAnError) {
    const auto dir = scratch("absent");
    const std::vector<std::vector<std::string>> cases = {
        {TARN_STANDIN_DIR, "--host"},
        {TARN_STANDIN_DIR, "--host", "7000"},
        {TARN_STANDIN_DIR, "--join", "127.0.0.1:7000"},
        {"--headless", "--frames", "10", "--roms", TARN_STANDIN_DIR, "--netplay", "host:7000"},
    };
    for (const auto& args : cases) {
        const RunResult r = run_tarn(dir, "", args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_EQ(r.err, "This build has no network play\n") << args.back();
    }
}

}  // namespace
