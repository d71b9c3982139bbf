// The Boss Rush preparation's screen, drawn instead of the game picture:
// which boss is sought, how far along, for how long.
#pragma once

struct SDL_Renderer;

void rush_prep_draw(SDL_Renderer* renderer, int w, int h);
