/*
 * Builds the flat shapes for the menu pages and the controls pictures on SDL's renderer:
 * rectangles go through SDL_RenderFillRect, and quads, strokes, discs and arrows become point
 * lists handed to ui_fan, which turns them into one SDL_RenderGeometry call. ui_upper gives out
 * capitalised copies of text from a small rotating set of static buffers.
 */
#include "ui/draw.h"

#include <algorithm>
#include <cmath>

#include "ui/font.h"

void ui_rect(SDL_Renderer* r, float x, float y, float w, float h, UiRgb c, uint8_t a) {
    SDL_SetRenderDrawColor(r, c.r, c.g, c.b, a);
    const SDL_FRect f{x, y, w, h};
    SDL_RenderFillRect(r, &f);
}

void ui_outline(SDL_Renderer* r, float x, float y, float w, float h, float t, UiRgb c, uint8_t a) {
    ui_rect(r, x, y, w, t, c, a);
    ui_rect(r, x, y + h - t, w, t, c, a);
    // The side strips are shortened by t at both ends so no corner is filled twice, which would
    // darken translucent outlines.
    ui_rect(r, x, y + t, t, h - 2 * t, c, a);
    ui_rect(r, x + w - t, y + t, t, h - 2 * t, c, a);
}

void ui_fan(SDL_Renderer* r, const SDL_FPoint* p, int n, UiRgb c, uint8_t a) {
    SDL_Vertex v[UI_FAN_MAX];
    int idx[3 * (UI_FAN_MAX - 2)];
    // SDL_Vertex takes colour as floats from 0 to 1.
    const SDL_FColor fc{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, a / 255.0f};
    // With fewer than 3 points the loop below emits no indices and nothing is drawn.
    n = std::clamp(n, 0, UI_FAN_MAX);
    for (int i = 0; i < n; ++i) v[i] = SDL_Vertex{p[i], fc, {0, 0}};
    int k = 0;
    // Fans from point 0: four points give triangles (0,1,2) and (0,2,3).
    for (int i = 1; i + 1 < n; ++i) {
        idx[k++] = 0;
        idx[k++] = i;
        idx[k++] = i + 1;
    }
    SDL_RenderGeometry(r, nullptr, v, n, idx, k);
}

void ui_quad(SDL_Renderer* r, SDL_FPoint p0, SDL_FPoint p1, SDL_FPoint p2, SDL_FPoint p3, UiRgb c, uint8_t a) {
    const SDL_FPoint p[4] = {p0, p1, p2, p3};
    ui_fan(r, p, 4, c, a);
}

void ui_line(SDL_Renderer* r, float x0, float y0, float x1, float y1, float w, UiRgb c, uint8_t a) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0) return;
    // A normal vector half the width long; the four corners sit at both ends, offset to each side
    // of the centre line.
    const float nx = -dy / len * w / 2, ny = dx / len * w / 2;
    const SDL_FPoint p[4] = {{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}};
    ui_fan(r, p, 4, c, a);
}

void ui_disc(SDL_Renderer* r, float cx, float cy, float radius, UiRgb c, int segments, uint8_t a) {
    SDL_Vertex v[25];
    int idx[72];
    const SDL_FColor fc{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, a / 255.0f};
    // The vertex and index arrays hold 24 slices; larger counts are cut to 24, and a count below 1
    // draws nothing.
    segments = std::min(segments, 24);
    if (segments < 1) return;
    v[0] = SDL_Vertex{{cx, cy}, fc, {0, 0}};
    for (int i = 0; i < segments; ++i) {
        const float t = 6.2831853f * i / segments;
        v[i + 1] = SDL_Vertex{{cx + radius * std::cos(t), cy + radius * std::sin(t)}, fc, {0, 0}};
        idx[i * 3] = 0;
        idx[i * 3 + 1] = i + 1;
        // The last slice wraps to rim vertex 1; with 4 segments the fourth triangle is (0, 4, 1).
        idx[i * 3 + 2] = (i + 1) % segments + 1;
    }
    SDL_RenderGeometry(r, nullptr, v, segments + 1, idx, segments * 3);
}

void ui_disc_turn(SDL_Renderer* r, float cx, float cy, float radius, UiRgb c) {
    SDL_FPoint p[26];
    p[0] = {cx, cy};
    // 25 rim points plus the centre make 26 points, filling UI_FAN_MAX and giving 24 triangles.
    for (int i = 0; i <= 24; ++i) {
        const float t = 6.2831853f * i / 24;
        p[i + 1] = {cx + radius * std::cos(t), cy + radius * std::sin(t)};
    }
    ui_fan(r, p, 26, c);
}

void ui_arrow(SDL_Renderer* r, float x, float y, float s, int dir, UiRgb c) {
    // h is half the size; each case sets a triangle's two base corners and its tip.
    const float h = s / 2;
    SDL_FPoint p[3];
    switch (dir) {
    case 0: p[0] = {x - 0.8f * h, y - h}; p[1] = {x - 0.8f * h, y + h}; p[2] = {x + 0.9f * h, y}; break;
    case 1: p[0] = {x - h, y + 0.7f * h}; p[1] = {x + h, y + 0.7f * h}; p[2] = {x, y - 0.8f * h}; break;
    case 2: p[0] = {x - h, y - 0.7f * h}; p[1] = {x + h, y - 0.7f * h}; p[2] = {x, y + 0.8f * h}; break;
    default: p[0] = {x + 0.8f * h, y - h}; p[1] = {x + 0.8f * h, y + h}; p[2] = {x - 0.9f * h, y}; break;
    }
    ui_fan(r, p, 3, c);
}

const char* ui_upper(const char* text) {
    static char buffers[4][256];
    static int next = 0;
    char* b = buffers[next];
    // Four buffers let up to four results be used together, such as the arguments of one call.
    next = (next + 1) % 4;
    // Texts longer than 255 bytes are cut to fit the 256-byte buffer.
    return font_upper(text, b, 256);
}
