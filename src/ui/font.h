// Text drawing with the four fonts compiled into the program.
//
// Fonts: 0 Black Ops One (titles), 1 Chakra Petch Regular, 2 Chakra Petch
// SemiBold (labels, notices), 3 Chakra Petch Bold. Text is UTF-8: ASCII, the
// Latin-1 letters Spanish needs and a few typographic marks. Positions and
// sizes are logical units; the renderer's scale is read back so that glyphs
// are rasterised at the real output size. Colours are 0xAABBGGRR.
//
// Atlas textures belong to the renderer they were made on: call
// ui_font_destroy before destroying that renderer.
#pragma once

#include <SDL3/SDL.h>

#include <cstddef>
#include <cstdint>

inline constexpr int UI_FONT_COUNT = 4;
inline constexpr int UI_FONT_TITLE = 0;
inline constexpr int UI_FONT_REGULAR = 1;
inline constexpr int UI_FONT_SEMIBOLD = 2;
inline constexpr int UI_FONT_BOLD = 3;

// Label inks: off-white, amber, grey, green.
inline constexpr uint32_t INKS[4] = {0xFFD8E6EC, 0xFF00A9F2, 0xFF98928A, 0xFF6BCB9C};

int font_create(SDL_Renderer *r);
void font_destroy();

int ui_font_init(SDL_Renderer *r);
void ui_font_destroy();

float ui_cap_height(int font, float size);
// Left edge at x, vertical middle of the capitals at y; spacing is added after
// every glyph. Returns the width drawn.
float ui_text(SDL_Renderer *r, int font, float size, float spacing, float x, float y,
              uint32_t colour, const char *text);
float ui_text_centered(SDL_Renderer *r, int font, float size, float spacing, float x, float y,
                       uint32_t colour, const char *text);
float ui_text_right(SDL_Renderer *r, int font, float size, float spacing, float x, float y,
                    uint32_t colour, const char *text);
float ui_text_width(int font, float size, float spacing, const char *text);
// The size at which the text fits in `width`: `size` when it already does.
float ui_fit_size(int font, float size, float spacing, const char *text, float width);

// The window's test mode reads what a picture says: after ui_text_log_start
// every text drawn is kept, one a line, in drawing order (in a fixed buffer;
// texts past its end are left out).
void ui_text_log_start();
const char *ui_text_log();

// Upper-case labels with a drop shadow, in font 2; capitals 7 x scale tall.
char *font_upper(const char *text, char *buffer, size_t size);
float font_text(SDL_Renderer *r, float x, float y, float scale, int ink, const char *text);
float font_centered(SDL_Renderer *r, float centre_x, float y, float scale, int ink,
                    const char *text);
float font_width(const char *text, float scale);
float font_factor(float width, float height);

// Seen from tests and diagnostics.
uint32_t ui_utf8_next(const char **text);    // decodes one code point, advances
int ui_glyph_slot(int font, uint32_t code);  // atlas slot 0..200, -1 before init
int ui_font_atlas_count();                   // atlases in the cache
int ui_font_atlas_builds();                  // atlases rasterised since start
