// The game-location prompt. It runs before the fonts and the game window
// exist, so it draws with SDL's built-in 8 x 8 debug text on a 320 x 224
// logical screen.
#include "frontend/prompt.h"

#include <SDL3/SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "features/profile.h"
#include "files/data_dir.h"
#include "files/manifest.h"
#include "files/romset.h"
#include "files/syspath.h"
#include "files/png.h"
#include "settings/settings.h"
#include "text/tr.h"

namespace {

constexpr size_t PATH_SIZE = 1024;
constexpr int LINE_CHARS = 38;  // of 8 pixels, within the 320-unit screen

// The folder dialog answers from whatever thread the system uses; the path
// is complete before `dialog_done` is set.
std::atomic<int> dialog_done{0};
char dialog_path[PATH_SIZE];

// The help texts: for a game sold in a PC release, and for one known only
// as a MAME set. Empty rows are blank lines.
constexpr const char* LINES[11] = {
    "Your copy of the game was not found.",
    "",
    "Drop its folder or zip on this window,",
    "or press ENTER to choose a folder.",
    "",
    "It works with the GOG or Steam release",
    "(the install folder) or a MAME set",
    "(the game's zip + vexa.zip, or files).",
    "",
    "Or copy it to the \"game\" folder",
    "next to the executable.",
};
constexpr const char* LINES_MAME[11] = {
    "Your copy of the game was not found.",
    "",
    "Drop its folder or zip on this window,",
    "or press ENTER to choose a folder.",
    "",
    "It works with the MAME set",
    "(the game's zip + vexa.zip,",
    "or their files).",
    "",
    "Or copy it to the \"game\" folder",
    "next to the executable.",
};

void text(SDL_Renderer* r, int y, const char* s, Uint8 red, Uint8 green, Uint8 blue) {
    SDL_SetRenderDrawColor(r, red, green, blue, 255);
    SDL_RenderDebugText(r, 8, static_cast<float>(y), s);
}

// The message in pieces of at most 38 characters from y = `top` on, while y
// stays above the last row. A line break in the message also starts a new
// piece. A report (`words`) breaks its lines between words where it can,
// and one that does not fit ends its last piece with "...".
void message(SDL_Renderer* r, const char* s, int top, bool words) {
    SDL_SetRenderDrawColor(r, 255, 120, 100, 255);
    for (int y = top; *s && y < 200; y += 10) {
        size_t n = 0;
        while (s[n] && s[n] != '\n' && n < LINE_CHARS) ++n;
        size_t next = n;
        if (words && n == LINE_CHARS && s[n] && s[n] != '\n' && s[n] != ' ') {
            size_t space = n;
            while (space > 0 && s[space - 1] != ' ') --space;
            if (space > 0) n = next = space;
        }
        char piece[LINE_CHARS + 1];
        std::memcpy(piece, s, n);
        piece[n] = 0;
        s += next;
        if (*s == '\n') ++s;
        while (words && *s == ' ') ++s;
        if (words && *s && y + 10 >= 200) std::memcpy(piece + (n > LINE_CHARS - 3 ? LINE_CHARS - 3 : n), "...", 4);
        SDL_RenderDebugText(r, 8, static_cast<float>(y), piece);
    }
}

// The offer of the demo cartridge, right-aligned on the bottom row.
constexpr Uint8 OFFER[3] = {120, 200, 255};

void draw(SDL_Renderer* r, const char* shown, bool demo) {
    SDL_SetRenderDrawColor(r, 16, 16, 24, 255);
    SDL_RenderClear(r);
    char header[160];
    std::snprintf(header, sizeof header, "%s  native port v%s", game_profile.title, "2.0.0");
    text(r, 8, header, 255, 200, 64);
    const char* const* lines = vx_game().store_id && *vx_game().store_id ? LINES : LINES_MAME;
    if (std::strchr(shown, '\n')) {
        // The loader's report of a location that did not load: the help
        // keeps what to do next and the report takes the rest.
        for (int i : {0, 2, 3}) text(r, 28 + 10 * (i ? i - 1 : 0), tr(lines[i]), 230, 230, 230);
        message(r, shown, 64, true);
    } else {
        for (int i = 0; i < 11; ++i)
            if (*lines[i]) text(r, 28 + 10 * i, tr(lines[i]), 230, 230, 230);
        message(r, shown, 146, false);
    }
    text(r, 210, tr("ESC: quit"), 160, 160, 160);
    if (demo) {
        const char* offer = tr("D: play the demo");
        SDL_SetRenderDrawColor(r, OFFER[0], OFFER[1], OFFER[2], 255);
        SDL_RenderDebugText(r, static_cast<float>(312 - 8 * static_cast<int>(std::strlen(offer))), 210, offer);
    }
}

// The drawn frame as a PNG; a failure is reported and otherwise ignored.
void save_frame(SDL_Renderer* r, const char* path) {
    SDL_Surface* shot = SDL_RenderReadPixels(r, nullptr);
    SDL_Surface* argb = shot ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (!argb || png_write_argb(path, static_cast<const uint32_t*>(argb->pixels), argb->w, argb->h, argb->pitch) != 0)
        std::fprintf(stderr, "QW_FIND_TEST: could not write %s\n", path);
    SDL_DestroySurface(argb);
    SDL_DestroySurface(shot);
}

bool opens_dialog(const SDL_Event& e) {
    switch (e.type) {
    case SDL_EVENT_KEY_DOWN: return e.key.key == SDLK_RETURN || e.key.key == SDLK_KP_ENTER;
    case SDL_EVENT_MOUSE_BUTTON_DOWN: return e.button.button == SDL_BUTTON_LEFT;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN: return e.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH;
    default: return false;
    }
}

// D, or the west button of a gamepad: the demo cartridge.
bool picks_demo(const SDL_Event& e) {
    return (e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_D) ||
           (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN && e.gbutton.button == SDL_GAMEPAD_BUTTON_WEST);
}

bool ends_prompt(const SDL_Event& e) {
    return e.type == SDL_EVENT_QUIT || e.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED ||
           (e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_ESCAPE);
}

struct Prompt {
    SDL_Window* window = nullptr;
    std::vector<SDL_Gamepad*> pads;
    std::string candidate;
    std::string demo;  // the demo cartridge's folder, empty when there is none
    bool demo_chosen = false;
    bool end = false;
};

// Gamepads are opened as they appear so that their south button works.
void gamepad_added(Prompt& p, SDL_JoystickID id) {
    if (SDL_Gamepad* pad = SDL_OpenGamepad(id)) p.pads.push_back(pad);
}

// Shows the folder dialog and waits for its answer, still handling the
// window's events (a quit request stops the wait).
void choose_folder(Prompt& p) {
    dialog_done.store(0);
    dialog_path[0] = 0;
    SDL_ShowOpenFolderDialog(on_folder_chosen, nullptr, p.window, nullptr, false);
    while (!dialog_done.load(std::memory_order_acquire)) {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 50)) continue;
        if (ends_prompt(e)) {
            p.end = true;
            return;
        }
        if (e.type == SDL_EVENT_GAMEPAD_ADDED) gamepad_added(p, e.gdevice.which);
    }
    if (dialog_path[0]) {
        p.candidate = dialog_path;
        p.demo_chosen = false;
    }
}

void handle(Prompt& p, const SDL_Event& e) {
    if (ends_prompt(e)) {
        p.end = true;
    } else if (e.type == SDL_EVENT_DROP_FILE && e.drop.data) {
        p.candidate = e.drop.data;
        p.demo_chosen = false;
    } else if (e.type == SDL_EVENT_GAMEPAD_ADDED) {
        gamepad_added(p, e.gdevice.which);
    } else if (!p.demo.empty() && picks_demo(e)) {
        p.candidate = p.demo;
        p.demo_chosen = true;
    } else if (opens_dialog(e)) {
        choose_folder(p);
    }
}

}  // namespace

void on_folder_chosen(void*, const char* const* filelist, int) {
    dialog_path[0] = 0;
    if (filelist && filelist[0]) SDL_strlcpy(dialog_path, filelist[0], sizeof dialog_path);
    dialog_done.store(1, std::memory_order_release);
}

int ask_for_game(char* error, size_t error_size) {
    Prompt p;
    SDL_Renderer* render = nullptr;
    if (!SDL_CreateWindowAndRenderer(vx_game().title, 960, 672, SDL_WINDOW_RESIZABLE, &p.window, &render)) {
        std::fprintf(stderr, "SDL_CreateWindowAndRenderer: %s\n", SDL_GetError());
        return 0;
    }
    SDL_SetRenderLogicalPresentation(render, 320, 224, SDL_LOGICAL_PRESENTATION_LETTERBOX);
    p.demo = demo_folder(SDL_GetBasePath());
    const char* find_test = env_text("QW_FIND_TEST");
    int result = 0;
    bool loading = false;  // "Loading..." has been on screen for one frame
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(p, e);
        draw(render, p.candidate.empty() ? error : tr("Loading..."), !p.demo.empty());
        if (find_test) save_frame(render, find_test);
        SDL_RenderPresent(render);
        if (find_test || p.end) break;
        if (p.candidate.empty()) {
            SDL_Delay(16);
            continue;
        }
        if (!loading) {
            loading = true;
            continue;
        }
        loading = false;
        const std::string location = std::move(p.candidate);
        p.candidate.clear();
        if (vx_roms_load(vx_roms, location.c_str(), error, error_size) == 0) {
            // The demo is a try-out: the next start looks for the game again.
            if (!p.demo_chosen) SDL_strlcpy(cfg.roms, location.c_str(), sizeof cfg.roms);
            result = 1;
            break;
        }
        std::fprintf(stderr, "%s\n", error);
    }
    for (SDL_Gamepad* pad : p.pads) SDL_CloseGamepad(pad);
    SDL_DestroyRenderer(render);
    SDL_DestroyWindow(p.window);
    return result;
}
