// The notice the window would show now: the events the game features
// posted go to the screens first, as the window's loop hands them over.
#pragma once

#include "features/events.h"
#include "frontend/screens.h"
#include "ui/notice.h"

inline const char* shown_notice() {
    screens_take_events();
    return notice_text();
}

inline void shown_notice_reset() {
    events_clear();
    notice_clear();
}
