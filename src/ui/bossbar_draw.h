// The bosses' health bar over the game picture: a vertical gauge with the
// boss's name at the picture's right, easing towards the boss's health.
#pragma once

struct SDL_Renderer;
struct SDL_FRect;

void bossbar_draw(SDL_Renderer* renderer, const SDL_FRect& rect);
