// libFuzzer target: arbitrary bytes as the player's small INI files (the
// records, the mission progress, the sound test's names and rumble choices,
// the resume point's summary), read the way the program reads them: decoded
// (UTF-8, or UTF-16 with a byte-order mark) and split by the shared line
// reader. Nothing may crash, and every value read must be one the program
// could have written. Built only with -DTARN_FUZZ=ON and clang; run by hand,
// e.g. ./ini_fuzz -max_total_time=300 -close_fd_mask=2
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "features/progress.h"
#include "features/records.h"
#include "features/slots.h"
#include "features/sound_test.h"
#include "files/textfile.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = text_decode(std::string_view(reinterpret_cast<const char*>(data), size));

    // The line reader: every line is a piece of the text without a line end.
    TextLines lines{text};
    std::string_view line;
    size_t bytes = 0;
    while (text_next_line(lines, line)) {
        check(line.find_first_of("\r\n") == std::string_view::npos);
        bytes += line.size();
    }
    check(bytes <= text.size() && lines.number <= text.size());

    records_reset();
    records_parse(text);
    check(records_arcade_mission() >= 0 && records_arcade_mission() <= 8);
    check(records_rush_defeated() >= 0 && records_rush_defeated() <= 64);
    for (int n = 1; n <= 8; ++n) check(!records_mission_has(n) || records_mission_frames(n) != 0);

    progress_reset();
    progress_parse(text);
    check(progress_unlocked() >= 1 && (progress_rush_unlocked() == 0 || progress_rush_unlocked() == 1));

    sounds_init(nullptr, "");
    sounds_parse(text);
    for (int mode : {0x00, 0x10, 0x11})
        for (int command = 0; command < 256; ++command) {
            const std::string_view name = sounds_name(static_cast<uint8_t>(mode), static_cast<uint8_t>(command));
            check(name.size() <= 31);
            const int rumble = sounds_rumble(static_cast<uint8_t>(mode), static_cast<uint8_t>(command));
            check(rumble <= 3 || rumble == 255);
        }

    ResumeInfo info{};
    fe_resume_info_parse(text, info);
    check(info.mission >= 0 && info.mission <= 99 && info.score >= 0 && info.score <= 4294967295LL && info.saved >= 0);
    return 0;
}
