/*
 * Draws the sound test overlay while sounds_state reports it open. It dims the whole window, then
 * in a scaled space draws the four tabs, a scrolling list of the current tab's sounds with their
 * code, length and rumble choice, then the playing line and key hints. It only reads state. The
 * list is fetched again from sounds_list every frame, up to 256 entries.
 */
#include "ui/sounds.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>

#include "features/rumble.h"
#include "features/sound_test.h"
#include "ui/font.h"
#include "text/tr.h"

void sounds_draw(SDL_Renderer* r, int w, int h) {
    const SoundTestState& st = sounds_state();
    if (!st.open || !r) return;
    const float f = font_factor(float(w), float(h));
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 215);
    // Filled before the scale is set, so the dimming covers the whole window.
    SDL_RenderFillRect(r, nullptr);
    SDL_SetRenderScale(r, f, f);
    // W and H are the window's size in scaled units, which every later position uses.
    const float W = w / f, H = h / f, cx = W / 2;
    font_centered(r, cx, 12, 3, 1, tr("MUSIC AND SOUNDS"));
    const char* tabs[4] = {tr("Music"), tr("Effects"), tr("Voices"), tr("Recent")};
    for (int t = 0; t < 4; ++t) {
        const float x = W * (t + 0.5f) / 4;
        font_centered(r, x, 45, 1.5f, t == st.tab ? 1 : 0, tabs[t]);
        if (t == st.tab) {
            const float tw = font_width(tabs[t], 1.5f) + 12;
            SDL_SetRenderDrawColor(r, 255, 190, 60, 255);
            const SDL_FRect box{x - tw / 2, 42, tw, 18};
            SDL_RenderRect(r, &box);
        }
    }
    SoundPair items[256];
    const int n = sounds_list(st.tab, items, 256);
    const float x0 = cx - 210;
    if (n == 0) {
        font_centered(r, cx, 100, 1, 2, tr(st.tab == 3 ? "Nothing has played in the game yet" : "Empty"));
    }
    if (st.tab != 0) font_text(r, x0 + 372, 66, 1, 2, tr("RUMBLE"));
    // Counts the 13-unit rows that fit between the list top at 80 and the 58 units kept for the
    // footer, with a minimum of 3. For H = 480, (480 - 138) / 13 gives 26.
    const int rows = std::max(3, static_cast<int>((H - 80 - 58) / 13));
    // The stored selection is clamped to the list, so a list that has shrunk still marks its last
    // item.
    const int sel = n ? std::min(st.selection[st.tab], n - 1) : 0;
    // Centres the visible window on the selection, bounded by the list ends. With n = 40, rows =
    // 26 and sel = 30, the start is 17, capped at 14, so rows 14 to 39 show.
    int first = std::clamp(sel - rows / 2, 0, std::max(0, n - rows));
    char text[96];
    for (int i = first; i < n && i < first + rows; ++i) {
        const float y = 80 + 13.0f * (i - first);
        const SoundPair p = items[i];
        const bool is_sel = i == sel;
        if (is_sel) {
            SDL_SetRenderDrawColor(r, 255, 190, 60, 40);
            const SDL_FRect box{x0 - 6, y - 3, 432, 13};
            SDL_RenderFillRect(r, &box);
            font_text(r, x0 - 4, y, 1, 1, ">");
        }
        // Compares by mode and command rather than by index, so the playing sound is marked on any
        // tab that lists it.
        const bool now_playing = st.playing && st.playing_sound.mode == p.mode && st.playing_sound.command == p.command;
        if (is_sel && st.editing) {
            std::snprintf(text, sizeof text, "%s_", st.edit);
            font_text(r, x0 + 8, y, 1, 3, text);
        } else {
            font_text(r, x0 + 8, y, 1, now_playing ? 3 : is_sel ? 1 : 0, sounds_name(p.mode, p.command));
        }
        std::snprintf(text, sizeof text, "%02X:%02X", p.mode, p.command);
        font_text(r, x0 + 256, y, 1, 2, text);
        if (const TarnSound* s = sounds_find(p.mode, p.command)) {
            // 0xFFFF marks a looping sound. Other durations are in tenths of a second, so 25
            // prints as "2.5s".
            if (s->duration == 0xFFFF)
                std::snprintf(text, sizeof text, "%s", tr("loop"));
            else
                std::snprintf(text, sizeof text, "%d.%ds", s->duration / 10, s->duration % 10);
            // Right-aligned so the lengths line up at x0 + 356.
            font_text(r, x0 + 356 - font_width(text, 1), y, 1, 2, text);
        }
        // The rumble column is left out on the first tab and for mode 0 entries.
        if (st.tab != 0 && p.mode != 0x00) {
            const int choice = sounds_rumble(p.mode, p.command);
            // Choices 0 to 3 are shown by name. Anything higher shows "auto" when rumble_builtin
            // has an entry, and "-" otherwise.
            if (choice <= 3)
                font_text(r, x0 + 372, y, 1, 1, tr(sounds_rumble_name(choice)));
            else if (rumble_builtin(p.mode, p.command))
                font_text(r, x0 + 372, y, 1, 2, tr("auto"));
            else
                font_text(r, x0 + 372, y, 1, 2, "-");
        }
    }
    if (st.playing) {
        const uint64_t s = (SDL_GetTicksNS() - st.playing_since) / 1000000000ull;
        std::snprintf(text, sizeof text, tr("Playing: %s  %02d:%02d"),
                      sounds_name(st.playing_sound.mode, st.playing_sound.command), int(s / 60), int(s % 60));
        font_centered(r, cx, H - 46, 1, 3, text);
    }
    if (st.editing) {
        font_centered(r, cx, H - 30, 1, 0, tr("Type the name   Enter save   Esc cancel"));
    } else {
        font_centered(r, cx, H - 30, 1, 2, tr("Enter/A listen   Del/Y stop   F2 rename"));
        font_centered(r, cx, H - 16, 1, 2, tr("V/X rumble   </> LB/RB tab   Esc/B back"));
    }
    // Restores unit scale for whatever draws after the overlay.
    SDL_SetRenderScale(r, 1, 1);
}
