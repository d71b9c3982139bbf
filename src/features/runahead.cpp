#include "features/runahead.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/hooks.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "files/syspath.h"

namespace {

// The snapshot of the present and the future picture; made once and kept,
// so that running ahead every frame does not allocate.
std::vector<uint8_t> present;
uint32_t ahead[VX_SCREEN_W * VX_SCREEN_H];
static_assert(sizeof ahead == sizeof vx.frame);

}  // namespace

int runahead_frames(int count) {
    if (count <= 0) return 0;
    const size_t size = vx_state_size();
    if (present.size() != size) present.resize(size);
    if (vx_state_copy_out(present.data(), present.size()) != 0) return 0;

    const VxHostHooks saved = vx_host_hooks_silence();
    // The inputs of the present frame are still in vx.inputs.
    for (int i = 0; i < std::min(count, 2); ++i) vx_run_frame();
    std::memcpy(ahead, vx.frame, sizeof ahead);
    const int restored = vx_state_copy_in(present.data(), present.size());
    vx_host_hooks_restore(saved);
    if (restored != 0) return 0;  // the machine stays in the future
    std::memcpy(vx.frame, ahead, sizeof ahead);
    return 1;
}

int runahead_from_env() {
    const char* text = env_text("QW_RUNAHEAD");
    if (!text) return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end == text || n <= 0) return 0;
    return static_cast<int>(std::min(n, 2L));
}
