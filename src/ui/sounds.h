// The sound test's screen: the tabs, the list with names, lengths and
// rumble choices, what plays, the rename editor and the keys.
#pragma once

#include "features/sound_test.h"

struct SDL_Renderer;

void sounds_draw(SDL_Renderer* r, int w, int h);
