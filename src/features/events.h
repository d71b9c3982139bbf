// What the game features tell the screens above them: a notice for the
// player, the end of an Arcade game or a Boss Rush, the end of a Boss Rush
// preparation. Features post; the window run polls once a loop and hands
// each event to the screens. A run that polls nothing (the headless run)
// keeps only the latest events: the queue is a fixed ring that drops its
// oldest entry when full.
#pragma once

#include <cstdint>

#include "files/printf_format.h"

enum GameEventKind : int {
    EVENT_NOTICE,
    EVENT_ARCADE_OVER,
    EVENT_RUSH_OVER,
    EVENT_PREP_DONE,
    EVENT_PREP_FAILED,
};

struct GameEvent {
    GameEventKind kind;
    uint64_t hold_ns;  // a notice: how long it shows (0: the usual time)
    int slot;          // a notice: the save slot whose card shows under it, or 0
    char text[256];    // a notice's text
};

void events_post(GameEventKind kind, const char* text = "", uint64_t hold_ns = 0, int slot = 0);
// The oldest event not yet taken: true and `out` set, or false when none waits.
bool events_poll(GameEvent& out);
// How many events were ever posted: a caller compares two readings to tell
// whether something in between said anything.
uint64_t events_posted();
// Drops every waiting event.
void events_clear();

// Posts a formatted notice for the player.
void fe_notify(const char* format, ...) PRINTF_FORMAT(1, 2);
