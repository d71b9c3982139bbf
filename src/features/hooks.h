// The per-frame and start-up hooks of the game features that are not part
// of this build yet. Each is an empty call here so the frame step keeps
// them in their order; a feature replaces its entry when it lands.
#pragma once

#include <cstdint>

#include "features/actions.h"
#include "ui/tr.h"

// What a menu item whose feature is not in this build says when chosen.
inline void feature_not_built(const char* label) {
    fe_notify(tr("%s: not available in this version yet"), tr(label));
}

// Boss Rush and its preparation.
inline void rush_prep_cancel() {}
inline void fe_rush_start() { feature_not_built("Boss Rush"); }
inline void bossrush_stop() {}
inline int bossrush_defeated() { return 0; }
inline int bossrush_total() { return 0; }
inline int bossrush_running() { return 0; }
inline int bossrush_supported() { return 0; }
// 2 all bosses beaten, 1 a boss beaten, else 0.
inline int bossrush_frame() { return 0; }
