// What the game features posted, read as the screens would read it: each
// call takes every waiting event; the latest notice's text stays until a
// newer notice comes (as the notice box keeps it), the other events are
// listed in the order they came.
#pragma once

#include <string>
#include <vector>

#include "features/events.h"

namespace posted {

inline std::string& last_notice() {
    static std::string text;
    return text;
}

inline std::vector<GameEventKind>& kinds() {
    static std::vector<GameEventKind> list;
    return list;
}

}  // namespace posted

inline const char* posted_notice() {
    GameEvent e;
    while (events_poll(e)) {
        if (e.kind == EVENT_NOTICE)
            posted::last_notice() = e.text;
        else
            posted::kinds().push_back(e.kind);
    }
    return posted::last_notice().c_str();
}

// The events other than notices taken so far (the notice's text is read first).
inline const std::vector<GameEventKind>& posted_kinds() {
    posted_notice();
    return posted::kinds();
}

inline void posted_reset() {
    events_clear();
    posted::last_notice().clear();
    posted::kinds().clear();
}
