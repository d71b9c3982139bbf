/*
 * Defines the one shared session record; session_begin puts every field back to its default.
 */
#include "features/session.h"

GameSession session;

void session_begin() { session = GameSession{}; }
