#include "frontend/netplay.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/state.h"
#include "board/timing.h"
#include "features/events.h"
#include "features/modes.h"
#include "features/session.h"
#include "features/slots.h"
#include "features/cheats.h"
#include "features/debug.h"
#include "frontend/input.h"
#include "frontend/platform.h"
#include "frontend/present.h"
#include "net/net_rollback.h"
#include "net/net_session.h"
#include "net/net_transport.h"
#include "settings/settings.h"
#include "ui/draw.h"
#include "ui/font.h"
#include "ui/menu.h"
#include "text/tr.h"

namespace {

struct Request {
    int wanted = 0;
    int hosting = 0;
    std::string address;
    uint16_t port = NET_DEFAULT_PORT;
};

// The calendar the command line set (--date), for every session of this run.
struct Calendar {
    int given = 0;
    int32_t date[7] = {};
};

Request request;
Calendar calendar;
std::string addresses;  // this computer's, while a hosted game waits
int active = 0;
int held = 0;
uint16_t local_word = 0;  // this side's controls, read once a frame
// This side's own machine before the session (the joiner's is replaced by
// the host's), put back when the session ends: the backup RAM and the
// resume point written later are this player's, not the session's.
std::vector<uint8_t> own_machine;

void restore_own_machine() {
    if (own_machine.empty()) return;
    if (vx_state_load(own_machine.data(), own_machine.size()) != 0)
        std::fprintf(stderr, "The machine before the online game could not be put back: %s\n", vx_state_error());
    own_machine.clear();
    own_machine.shrink_to_fit();
}

uint16_t sample(uint32_t) { return local_word; }

// What the session did, for the standard error stream.
void summary() {
    const NetSessionInfo& info = net_session_info();
    const NetRollbackStats& stats = net_rollback_stats();
    std::fprintf(stderr, "netplay: player %d, %u frames confirmed, input delay %d, round trip %u ms, rollbacks %llu\n",
                 info.player, net_rollback_confirmed() - net_rollback_first(), info.delay, info.rtt_ms,
                 static_cast<unsigned long long>(stats.rollbacks));
}

// Ends the session: the notice says why, and the start screen follows.
void end_session(const std::string& why) {
    summary();
    net_session_close();
    restore_own_machine();
    active = 0;
    request.wanted = 0;
    held = 0;
    fe_notify("%s", why.c_str());
    std::fprintf(stderr, "%s\n", why.c_str());
    menu_start();
}

// The window's test mode, told of each picture of the wait.
void (*wait_frame)() = nullptr;

// While the session waits to begin the window keeps answering: the last
// picture with a line that says so, and what is Back in the menus (Escape,
// a pad's B, Back with Start) or closing the window give up (closing also
// quits).
bool keep_waiting_in_window() {
    bool stop = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_EVENT_QUIT) {
            session.quit = true;
            stop = true;
        } else if (e.type == SDL_EVENT_KEY_DOWN && !e.key.repeat) {
            stop = stop || input_key_command(e.key.scancode) == CMD_BACK;
        } else if (e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN) {
            stop = stop || input_pad_command(e.gbutton.which, e.gbutton.button) == CMD_BACK;
        }
    }
    if (SDL_Renderer* r = platform.render) {
        // The test mode reads the texts of each picture of the wait.
        if (wait_frame) ui_text_log_start();
        int w = 0, h = 0;
        SDL_GetRenderOutputSize(r, &w, &h);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        present_picture(w, h, true);
        const float s = h / 720.0f;
        SDL_SetRenderScale(r, s, s);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        const float vw = w / s;
        char what[160];
        if (request.hosting)
            std::snprintf(what, sizeof what, tr("Waiting for the other player on port %u…"), request.port);
        else
            std::snprintf(what, sizeof what, tr("Joining %s:%u…"), request.address.c_str(), request.port);
        // What the other player types to join, on a home network.
        char here[200] = {};
        if (request.hosting && !addresses.empty())
            std::snprintf(here, sizeof here, tr("This computer: %s"), addresses.c_str());
        const char* cancel = tr("Esc or B: cancel");
        // The game dimmed, and a panel with the lines on it.
        ui_rect(r, 0, 0, vw, 720, UI_DARK, 150);
        const float pw = std::max({ui_text_width(3, 22, 0, what), ui_text_width(2, 17, 0, here),
                                   ui_text_width(2, 16, 0, cancel)}) + 80;
        const float px = (vw - pw) / 2, py = here[0] ? 280 : 296;
        const float ph = here[0] ? 160 : 128;
        ui_rect(r, px, py, pw, ph, UI_PANEL, 240);
        ui_rect(r, px, py, pw, 3, UI_ACCENT);
        ui_text_centered(r, 3, 22, 0, vw / 2, py + 40, ui_ink(UI_LIGHT), what);
        if (here[0]) ui_text_centered(r, 2, 17, 0, vw / 2, py + 80, ui_ink(UI_LIGHT), here);
        ui_text_centered(r, 2, 16, 0, vw / 2, py + ph - 32, ui_ink(UI_SECONDARY), cancel);
        SDL_SetRenderScale(r, 1, 1);
        if (wait_frame) wait_frame();
        SDL_RenderPresent(r);
    }
    return !stop && !session.quit;
}

int open_session() {
    NetSetup setup;
    setup.hosting = request.hosting;
    setup.address = request.address;
    setup.port = request.port;
    setup.hello = net_hello_here();
    setup.hello.blood = cfg.blood ? 1 : 0;
    setup.hello.turbo = static_cast<uint8_t>(cfg.turbo);
    setup.hello.cheats = cheats_devmode || cheats_dips != 0 || cheats_start_mission ? 1 : 0;
    setup.hello.date_given = calendar.given ? 1 : 0;
    for (int i = 0; i < 7; ++i) setup.hello.date[i] = static_cast<int16_t>(calendar.date[i]);
    setup.input_delay = cfg.net_delay;
    setup.sample_local = sample;
    setup.keep_waiting = keep_waiting_in_window;
    // The player gives up with Back; a friend may take a while to come.
    setup.wait_ms = 10 * 60 * 1000;
    addresses = request.hosting ? net_local_addresses(3) : std::string();
    // The states of a mismatch go with the player's other files.
    setup.diagnosis_folder = pref_dir;
    std::string& folder = setup.diagnosis_folder;
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    if (request.hosting)
        std::fprintf(stderr, "Waiting for the other player on port %u\n", request.port);
    else
        std::fprintf(stderr, "Joining %s:%u\n", request.address.c_str(), request.port);
    size_t size = 0;
    if (uint8_t* own = vx_state_save(&size)) {
        own_machine.assign(own, own + size);
        std::free(own);
    }
    std::string why;
    if (net_session_open(setup, why) != 0) {
        restore_own_machine();
        request.wanted = 0;
        fe_notify("%s", why.c_str());
        std::fprintf(stderr, "Network play: %s\n", why.c_str());
        // Back where another try is one press away.
        if (!session.quit) menu_online(request.hosting);
        return -1;
    }
    active = 1;
    menu_reset_all();
    debug_enable(false);
    fe_notify("%s", tr("Online: slots, records, cheats, debug, run-ahead, fast-forward and Boss Rush are off"));
    return 0;
}

}  // namespace

void netplay_request(int host, int32_t host_port, const char* join, int date_given, const int32_t date[7]) {
    calendar.given = date_given;
    for (int i = 0; i < 7; ++i) calendar.date[i] = date[i];
    if (!host && !join) return;
    request = Request{};
    if (join) {
        if (net_parse_address(join, request.address, request.port) != 0) {
            fe_notify("%s", tr("The address to join is not ADDRESS or ADDRESS:PORT"));
            return;
        }
    } else {
        request.hosting = 1;
        if (host_port > 0) request.port = static_cast<uint16_t>(host_port);
    }
    request.wanted = 1;
}

void netplay_from_menu(int hosting) {
    if (active || request.wanted) return;
    request = Request{};
    request.hosting = hosting ? 1 : 0;
    if (hosting) {
        request.port = static_cast<uint16_t>(cfg.net_port > 0 && cfg.net_port <= 65535 ? cfg.net_port : NET_DEFAULT_PORT);
    } else if (net_parse_address(cfg.net_address, request.address, request.port) != 0) {
        fe_notify("%s", tr("The address to join is not ADDRESS or ADDRESS:PORT"));
        menu_online(0);
        return;
    }
    request.wanted = 1;
}

void netplay_set_wait_frame(void (*hook)()) { wait_frame = hook; }

void netplay_leave() {
    if (active) end_session(tr("You left the online game"));
}

int netplay_wanted() { return request.wanted || active; }
int netplay_active() { return active; }

int netplay_step(int frames, bool hold) {
    if (!active && request.wanted && open_session() != 0) return 0;
    if (!active) return 0;
    if (hold != (held != 0)) {
        held = hold ? 1 : 0;
        net_session_pause(held);
    }
    int played = 0;
    // No frame due this time: the network is still served.
    if (frames <= 0) {
        if (net_session_pump(0) != NET_RUNNING)
            end_session(net_session_message().empty() ? tr("The online game has ended") : net_session_message());
        return 0;
    }
    for (int i = 0; i < frames; ++i) {
        uint8_t player[2] = {}, control[2] = {};
        input_frame(player, control);
        local_word = net_input_word(static_cast<uint8_t>(player[0] | player[1]),
                                    static_cast<uint8_t>(control[0] | control[1]));
        vx.inputs.test_port = 0x80;
        const uint32_t before = net_rollback_frame();
        const NetStatus status = net_session_tick();
        played += static_cast<int>(net_rollback_frame() - before);
        if (status == NET_RUNNING) continue;
        end_session(net_session_message().empty() ? tr("The online game has ended") : net_session_message());
        break;
    }
    return played;
}

void netplay_draw(SDL_Renderer* renderer, int w, int h) {
    if (!active) return;
    const NetSessionInfo& info = net_session_info();
    char line[160];
    std::snprintf(line, sizeof line, tr("Online P%d  %u ms  delay %d  rollback %u"), info.player, info.rtt_ms,
                  info.delay, net_rollback_stats().last_length);
    const float size = h / 40.0f;
    ui_text(renderer, 1, size, 0, size, h - size, 0xFFC0C0C0, line);
    if (info.remote_paused) ui_text_centered(renderer, 1, size * 1.5f, 0, w / 2.0f, h / 2.0f, 0xFFFFFFFF,
                                             tr("The other player paused the game"));
}

void netplay_close() {
    if (active) {
        summary();
        net_session_close();
        restore_own_machine();
    }
    active = 0;
    request.wanted = 0;
}

bool netplay_allows_shortcut(int shortcut) {
    if (!active) return true;
    switch (shortcut) {
    case HK_MENU:
    case HK_PAUSE:
    case HK_SCREENSHOT:
    case HK_FULLSCREEN: return true;
    default: fe_notify("%s", tr("Not during an online game")); return false;
    }
}
