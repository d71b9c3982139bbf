/*
 * Holds game events in a fixed ring of 32 between posting and polling. The counters posted and
 * taken only ever grow, each slot is a counter modulo the ring size, and their difference is how
 * many events are waiting.
 */
#include "features/events.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int QUEUE_SIZE = 32;

struct EventQueue {
    GameEvent ring[QUEUE_SIZE];
    uint64_t posted = 0;  // index of the next event posted
    uint64_t taken = 0;   // index of the next event polled
};

EventQueue queue;

}  // namespace

void events_post(GameEventKind kind, const char* text, uint64_t hold_ns, int slot) {
    GameEvent& e = queue.ring[queue.posted % QUEUE_SIZE];
    e.kind = kind;
    e.hold_ns = hold_ns;
    e.slot = slot;
    const size_t n = text ? std::strlen(text) : 0;
    // Longer text is cut to 255 bytes so the terminating zero always fits.
    const size_t kept = n < sizeof e.text ? n : sizeof e.text - 1;
    if (kept) std::memcpy(e.text, text, kept);
    e.text[kept] = 0;
    ++queue.posted;
    // When more than 32 events are waiting, taken jumps ahead past the entry this post just
    // overwrote, so polling resumes at the oldest entry still in the ring.
    if (queue.posted - queue.taken > QUEUE_SIZE) queue.taken = queue.posted - QUEUE_SIZE;
}

bool events_poll(GameEvent& out) {
    if (queue.taken == queue.posted) return false;
    out = queue.ring[queue.taken % QUEUE_SIZE];
    ++queue.taken;
    return true;
}

uint64_t events_posted() { return queue.posted; }

void events_clear() { queue.taken = queue.posted; }

void fe_notify(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    events_post(EVENT_NOTICE, text);
}
