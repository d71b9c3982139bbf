// Flat shapes for the menu pages and the controls pictures: the palette,
// rectangles, outlines, convex polygons, discs and direction arrows, drawn
// with the renderer's current scale and blend mode in logical units.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

struct UiRgb {
    uint8_t r, g, b;
};

// The menu palette.
inline constexpr UiRgb UI_ACCENT{242, 169, 0}, UI_LIGHT{236, 230, 216}, UI_DARK{14, 16, 18}, UI_BAR{10, 12, 13},
    UI_PANEL{22, 26, 29}, UI_SEPARATOR{46, 53, 60}, UI_ROW_SEP{30, 35, 39}, UI_SECONDARY{168, 163, 154},
    UI_DISABLED{138, 146, 152}, UI_SCROLL{154, 163, 168}, UI_UNBOUND{16, 19, 21}, UI_CONFLICT{232, 72, 58},
    UI_SHORTCUT{111, 195, 211};
// The gamepad and arcade stick pictures.
inline constexpr UiRgb UI_BODY{74, 84, 91}, UI_BODY_DARK{39, 46, 51}, UI_BALL{192, 57, 43},
    UI_BALL_LIGHT{232, 120, 108};

// The 0xAABBGGRR colour the text functions take.
constexpr uint32_t ui_ink(UiRgb c, uint8_t a = 255) {
    return uint32_t(a) << 24 | uint32_t(c.b) << 16 | uint32_t(c.g) << 8 | c.r;
}

void ui_rect(SDL_Renderer* r, float x, float y, float w, float h, UiRgb c, uint8_t a = 255);
// A frame `t` thick inside the rectangle.
void ui_outline(SDL_Renderer* r, float x, float y, float w, float h, float t, UiRgb c, uint8_t a = 255);

// A convex polygon as a fan of triangles from its first point; points past
// UI_FAN_MAX are left out.
inline constexpr int UI_FAN_MAX = 26;
void ui_fan(SDL_Renderer* r, const SDL_FPoint* p, int n, UiRgb c, uint8_t a = 255);
void ui_quad(SDL_Renderer* r, SDL_FPoint p0, SDL_FPoint p1, SDL_FPoint p2, SDL_FPoint p3, UiRgb c, uint8_t a = 255);
// A straight stroke `w` wide from (x0, y0) to (x1, y1); nothing when both ends meet.
void ui_line(SDL_Renderer* r, float x0, float y0, float x1, float y1, float w, UiRgb c, uint8_t a = 255);

// A disc of `segments` slices (at most 24) whose rim closes on its first point.
void ui_disc(SDL_Renderer* r, float cx, float cy, float radius, UiRgb c, int segments = 24, uint8_t a = 255);
// A disc of 24 slices over 25 rim points from angle 0 to a full turn. The
// last point is computed, not copied, so it can lie a rounding step away from
// the first: the controls pictures are drawn with this one, the menu pages
// with ui_disc, and each keeps its own pixels.
void ui_disc_turn(SDL_Renderer* r, float cx, float cy, float radius, UiRgb c);

// A solid triangle `s` across centred on (x, y), pointing right (0), up (1),
// down (2) or left (3 or more).
void ui_arrow(SDL_Renderer* r, float x, float y, float s, int dir, UiRgb c);

// The text in capitals, in one of four rotating buffers: a result stays valid
// until four more calls have been made.
const char* ui_upper(const char* text);
