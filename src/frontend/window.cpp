// The windowed program: start-up, the main loop with its pacing, and an
// orderly shutdown that keeps the backup RAM and the settings.
#include "frontend/window.h"
#include "features/session.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "features/bossbar.h"
#include "features/bossrush.h"
#include "features/cheats.h"
#include "features/debug.h"
#include "features/events.h"
#include "features/machine.h"
#include "features/modes.h"
#include "features/profile.h"
#include "features/progress.h"
#include "features/records.h"
#include "features/rumble.h"
#include "features/runahead.h"
#include "features/slots.h"
#include "files/fileio.h"
#include "files/install.h"
#include "files/manifest.h"
#include "files/output.h"
#include "files/png.h"
#include "files/romset.h"
#include "files/syspath.h"
#include "frontend/audio_out.h"
#include "frontend/crt.h"
#include "frontend/frame_step.h"
#include "frontend/input.h"
#include "frontend/latency.h"
#include "frontend/pacing.h"
#include "frontend/platform.h"
#include "frontend/present.h"
#include "frontend/prompt.h"
#include "frontend/record.h"
#include "frontend/netplay.h"
#include "frontend/screens.h"
#include "frontend/screenshot.h"
#include "frontend/test_crawl.h"
#include "frontend/test_pages.h"
#include "frontend/test_sessions.h"
#include "settings/settings.h"
#include "text/tr.h"
#include "ui/bossbar_draw.h"
#include "ui/debug_draw.h"
#include "ui/font.h"
#include "ui/logo.h"
#include "ui/menu.h"
#include "ui/notice.h"
#include "ui/sounds.h"

namespace {

constexpr size_t ERROR_SIZE = 1200;
constexpr int PLACE_COUNT = 16;
constexpr size_t SRAM_SIZE = sizeof vx.backup_ram;

// QW_WINDOW_TEST: after `frames` iterations the picture goes to `path` and
// the program quits; `page` names the screen to open first. With
// QW_TEST_TEXT set, the texts of the last picture go to the standard output
// as well, one "text: " line each.
struct TestMode {
    long frames = 0;
    char path[1024] = {};
    char page[16] = {};
    bool text = false;
    bool ended_waiting = false;  // the last pass was a picture of an online game's wait
};

// Test page "keys": QW_TEST_KEYS lists "iteration:scancode" pairs (comma
// separated); each key press is pushed into SDL's queue at the start of its
// iteration, as the keyboard would. "first-last:scancode" presses the key
// at every iteration from first to last, as a key held down plays.
void push_test_keys(long iteration) {
    const char* list = env_text("QW_TEST_KEYS");
    for (const char* at = list; at && *at;) {
        long when = 0, last = 0;
        int scancode = 0, used = 0;
        if (std::sscanf(at, "%ld-%ld:%d%n", &when, &last, &scancode, &used) != 3) {
            if (std::sscanf(at, "%ld:%d%n", &when, &scancode, &used) != 2) break;
            last = when;
        }
        if (iteration >= when && iteration <= last) {
            SDL_Event e{};
            e.type = SDL_EVENT_KEY_DOWN;
            e.key.scancode = static_cast<SDL_Scancode>(scancode);
            e.key.down = true;
            SDL_PushEvent(&e);
        }
        at += used;
        if (*at == ',') ++at;
    }
}

TestMode test;
long test_iteration = 0;  // the test mode's loop passes so far
bool prefs_writable = true;
// The backup RAM file is written back only when it was read or absent, or
// once the game has run, so an old file that failed to read is not lost
// before the player has played.
bool sram_keep_old = false;

bool env_number(const char* name, double& out) {
    const char* text = env_text(name);
    if (!text || !*text) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || !std::isfinite(v)) {
        std::fprintf(stderr, "%s: \"%s\" is not a number; ignored\n", name, text);
        return false;
    }
    out = v;
    return true;
}

void choose_pref_dir() {
    if (const char* p = env_text("QW_PREF")) {
        pref_dir = folder_path(p);
        return;
    }
    const char* base = SDL_GetBasePath();
    if (base) {
        std::string save = std::string(base) + "save";
        if (path_kind(save.c_str()) == PathKind::folder) {
            pref_dir = save + "/";
            return;
        }
    }
    if (char* p = SDL_GetPrefPath("Quillwork", vx_game().short_name)) {
        pref_dir = p;
        SDL_free(p);
        return;
    }
    pref_dir.clear();
}

// Temporary files of earlier runs that ended before they could rename them:
// ours by their form (files/output.h), in the preferences folder and the
// folders the program makes in it, and the fixed "<file>.tmp" names of the
// player's files that earlier versions used.
void remove_stale_temporaries() {
    std::vector<std::string> legacy = {std::string(vx_game().short_name) + ".ini.tmp"};
    for (const char* name : {"sram.bin", "resume.bin", "resume.png", "resume.ini", "records.ini", "progress.ini",
                             "sounds.ini", "title_logo.png", ".tarn-write-test"})
        legacy.push_back(std::string(name) + ".tmp");
    for (int slot = 1; slot <= 9; ++slot) legacy.push_back("state_" + std::to_string(slot) + ".bin.tmp");
    output_remove_stale(pref_dir.c_str(), legacy);
    output_remove_stale(pref_file("bossrush").c_str());
    output_remove_stale(pref_file("recordings").c_str());
}

// Whether files can be made in the preferences folder: a probe file of a
// name no other file has, removed at once.
bool check_prefs_writable() { return output_folder_writable(pref_dir); }

int find_game(const LaunchOptions& options, char* error) {
    if (const char* base = SDL_GetBasePath()) vx_roms_system_path = std::string(base) + "game";
    const char* tried = nullptr;
    if (options.roms) {
        tried = options.roms;
    } else if (cfg.roms[0]) {
        tried = cfg.roms;
    }
    if (tried) {
        if (vx_roms_load(vx_roms, tried, error, ERROR_SIZE) == 0) {
            SDL_strlcpy(cfg.roms, tried, sizeof cfg.roms);
            return 0;
        }
        return -1;
    }
    static char places[PLACE_COUNT][1024];
    const char* base = SDL_GetBasePath();
    const int n = game_places(base ? base : "", places, PLACE_COUNT);
    char first_error[ERROR_SIZE] = {};
    for (int i = 0; i < n; ++i) {
        if (vx_roms_load(vx_roms, places[i], error, ERROR_SIZE) == 0) {
            SDL_strlcpy(cfg.roms, places[i], sizeof cfg.roms);
            return 0;
        }
        if (!first_error[0]) SDL_strlcpy(first_error, error, sizeof first_error);
    }
    if (first_error[0])
        SDL_strlcpy(error, first_error, ERROR_SIZE);
    else if (!error[0])
        SDL_strlcpy(error, "No copy of the game was found beside the program or in a store install.", ERROR_SIZE);
    return -1;
}

void load_sram() {
    const std::string path = pref_file("sram.bin");
    uint64_t size = 0;
    const PathKind kind = path_kind(path.c_str(), &size);
    if (kind == PathKind::none) return;  // first run: the board starts empty
    std::vector<uint8_t> bytes;
    if (kind != PathKind::file || size != SRAM_SIZE || read_file(path.c_str(), SRAM_SIZE, bytes) != 0) {
        std::fprintf(stderr, "%s: not a backup RAM file of %zu bytes; the game starts with empty backup RAM\n",
                     path.c_str(), SRAM_SIZE);
        std::memset(vx.backup_ram, 0, SRAM_SIZE);
        sram_keep_old = true;
        return;
    }
    std::memcpy(vx.backup_ram, bytes.data(), SRAM_SIZE);
}

// 0, or -1 (with a message on the standard error stream) when the file
// could not be written.
int save_sram() {
    // A file that could not be read is replaced only once the game has
    // booted and had the chance to set up its backup RAM itself.
    if (sram_keep_old && vx.frame_counter < session.power_on_frame + game_profile.boot_frames) return 0;
    const std::string path = pref_file("sram.bin");
    if (write_file_atomic(path.c_str(), vx.backup_ram, SRAM_SIZE) == 0) return 0;
    std::fprintf(stderr, "Could not save the backup RAM to %s\n", path.c_str());
    return -1;
}

// The snapshot's path when one was loaded, else null.
const char* load_state_at_start() {
    const char* path = env_text("QW_LOAD_STATE");
    if (!path) return nullptr;
    std::string why;
    const int r = fe_snapshot_read(path, &why);
    if (r == -1) {
        std::fprintf(stderr, "QW_LOAD_STATE: %s cannot be read; normal start\n", path);
        return nullptr;
    }
    if (r == -3) {
        std::fprintf(stderr, "QW_LOAD_STATE: %s was saved by an older version, which cannot tell whether it "
                     "fits this game program; normal start\n", path);
        return nullptr;
    }
    if (r != 0) {
        std::fprintf(stderr, "QW_LOAD_STATE: %s is not a state of this version (%s); normal start\n", path,
                     why.c_str());
        return nullptr;
    }
    session.boot_until = 0;
    records_state_loaded();
    return path;
}

// A settings file that could not be read whole is copied before it is
// written again, and the player is told in the window; when no copy can be
// made, the file is left as it is for this run (the settings are not kept).
std::string settings_notice(int result, const std::string& message) {
    if (message.empty()) return {};
    std::string copy;
    if (result != CONFIG_NOT_OPENED && config_keep_copy(cfg_path.c_str(), copy) == 0) {
        std::fprintf(stderr, "A copy of it is kept as %s\n", copy.c_str());
        const size_t slash = copy.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? copy : copy.substr(slash + 1);
        char text[256];
        std::snprintf(text, sizeof text,
                      result == CONFIG_PARTLY ? tr("Some settings could not be read; the file was copied to %s")
                                              : tr("The settings could not be read; the file was copied to %s"),
                      name.c_str());
        return text;
    }
    std::fprintf(stderr, "It is left as it is; the settings of this run are not kept\n");
    cfg_path.clear();
    return tr("The settings could not be read; the file is left as it is");
}

void read_hz() {
    double value = 0;
    if (env_number("QW_HZ", value) && value > 0) {
        platform.hz = value;
        return;
    }
    platform.hz = 60.0;
    if (!platform.window) return;
    const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(platform.window));
    if (mode && mode->refresh_rate > 1.0f) platform.hz = mode->refresh_rate;
}

void parse_test_mode() {
    const char* text = env_text("QW_WINDOW_TEST");
    if (!text) return;
    if (std::sscanf(text, "%ld,%1023[^,],%15s", &test.frames, test.path, test.page) < 1) test.frames = 0;
    if (test.frames > 0) {
        platform.no_wait = true;
        notice_clock_stepped(true);
    }
    test.text = test.frames > 0 && env_text("QW_TEST_TEXT") != nullptr;
}

void print_test_text() {
    const char* at = ui_text_log();
    while (*at) {
        const char* end = std::strchr(at, '\n');
        const int n = static_cast<int>(end ? end - at : std::strlen(at));
        std::printf("text: %.*s\n", n, at);
        at += n + (end ? 1 : 0);
    }
    std::fflush(stdout);
}

void save_test_picture() {
    SDL_Surface* shot = SDL_RenderReadPixels(platform.render, nullptr);
    SDL_Surface* argb = shot ? SDL_ConvertSurface(shot, SDL_PIXELFORMAT_ARGB8888) : nullptr;
    if (!argb || png_write_argb(test.path, static_cast<const uint32_t*>(argb->pixels), argb->w, argb->h,
                                argb->pitch) != 0)
        std::fprintf(stderr, "Could not write %s\n", test.path);
    SDL_DestroySurface(argb);
    SDL_DestroySurface(shot);
}

// The test mode goes on while an online game waits to begin: each picture
// of the wait is a loop pass, the page's keys and script still act (Back
// gives up the wait), and a run that ends there keeps that picture and its
// texts. Called once the picture is drawn.
void test_wait_frame() {
    if (++test_iteration >= test.frames) {
        save_test_picture();
        test.ended_waiting = true;
        session.quit = true;
        return;
    }
    if (std::strcmp(test.page, "keys") == 0) push_test_keys(test_iteration);
    if (test_page_script(test.page)) test_page_step(test.page, test_iteration);
    notice_clock_advance(16666667);
}

// What could not be kept as the window closes, on the last picture for as
// long as a notice shows (a key, a button or closing the window again ends
// it sooner); in test mode one picture, which replaces the test picture.
void show_exit_notice(const std::string& lost) {
    fe_notify(tr("Not saved: %s"), lost.c_str());
    screens_take_events();
    for (bool first = true; first || notice_now() < notice_until(); first = false) {
        bool done = test.frames > 0 || platform.no_wait;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_EVENT_QUIT || e.type == SDL_EVENT_KEY_DOWN || e.type == SDL_EVENT_GAMEPAD_BUTTON_DOWN)
                done = true;
        int w = 0, h = 0;
        SDL_GetRenderOutputSize(platform.render, &w, &h);
        SDL_SetRenderDrawColor(platform.render, 0, 0, 0, 255);
        SDL_RenderClear(platform.render);
        present_picture(w, h, true);
        notice_draw(platform.render, w, h);
        if (first && test.frames > 0 && test.path[0]) save_test_picture();
        SDL_RenderPresent(platform.render);
        if (done) break;
        SDL_Delay(16);
    }
}

void update_cursor(uint64_t now, uint64_t last_mouse, bool& shown) {
    bool show;
    if (platform.pad_mode)
        show = false;
    else
        show = menu_open() || sounds_open() || now - last_mouse < 2000000000ull;
    if (show == shown) return;
    shown = show;
    if (show)
        SDL_ShowCursor();
    else
        SDL_HideCursor();
}

// Where the window opens: where it was left, when the display it was on is
// still there and the place still overlaps it; otherwise the size of the
// scale setting, sized for the display's content scale (a 200 % display
// gets a window twice as many pixels wide) and centred on the primary
// display.
struct WindowPlace {
    int x, y, w, h;
    bool maximized;
};

WindowPlace window_place() {
    int count = 0;
    SDL_DisplayID* displays = SDL_GetDisplays(&count);
    SDL_DisplayID found = 0;
    for (int i = 0; displays && i < count && cfg.window_display[0] && cfg.window_w > 0; ++i) {
        const char* name = SDL_GetDisplayName(displays[i]);
        SDL_Rect bounds{};
        if (!name || std::strcmp(name, cfg.window_display) != 0 || !SDL_GetDisplayBounds(displays[i], &bounds))
            continue;
        const SDL_Rect saved{cfg.window_x, cfg.window_y, cfg.window_w, cfg.window_h};
        if (SDL_HasRectIntersection(&saved, &bounds)) found = displays[i];
    }
    SDL_free(displays);
    if (found)
        return {cfg.window_x, cfg.window_y, std::max(cfg.window_w, 320), std::max(cfg.window_h, 224),
                cfg.window_maximized != 0};
    const SDL_DisplayID primary = SDL_GetPrimaryDisplay();
    float content = primary ? SDL_GetDisplayContentScale(primary) : 1.0f;
    if (!(content >= 1.0f && content <= 4.0f)) content = 1.0f;
    const int scale = std::clamp(cfg.scale, 1, 16);
    int w = static_cast<int>((cfg.aspect == 1 ? 320 * scale : 896 * scale / 3) * content);
    int h = static_cast<int>(224 * scale * content);
    SDL_Rect usable{};
    if (primary && SDL_GetDisplayUsableBounds(primary, &usable) && usable.w > 0 && usable.h > 0 &&
        (w > usable.w || h > usable.h)) {
        const float fit = std::min(float(usable.w) / w, float(usable.h) / h);
        w = std::max(320, static_cast<int>(w * fit));
        h = std::max(224, static_cast<int>(h * fit));
    }
    return {static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(primary)),
            static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(primary)), w, h, cfg.window_maximized != 0};
}

// Keeps the window's place in the settings while it is a plain window (a
// maximised or fullscreen window keeps the place it will come back to).
void window_track() {
    if (!platform.window) return;
    const SDL_WindowFlags f = SDL_GetWindowFlags(platform.window);
    if (!(f & SDL_WINDOW_FULLSCREEN)) cfg.window_maximized = (f & SDL_WINDOW_MAXIMIZED) != 0;
    if (f & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) return;
    int x = 0, y = 0, w = 0, h = 0;
    if (!SDL_GetWindowPosition(platform.window, &x, &y) || !SDL_GetWindowSize(platform.window, &w, &h) || w <= 0 || h <= 0) return;
    cfg.window_x = x;
    cfg.window_y = y;
    cfg.window_w = w;
    cfg.window_h = h;
    const char* name = SDL_GetDisplayName(SDL_GetDisplayForWindow(platform.window));
    SDL_strlcpy(cfg.window_display, name ? name : "", sizeof cfg.window_display);
}

void shutdown_sdl() {
    input_close();
    logo_destroy();
    font_destroy();
    crt_destroy();
    debug_shutdown();
    if (platform.tex_big) SDL_DestroyTexture(platform.tex_big);
    if (platform.tex) SDL_DestroyTexture(platform.tex);
    if (platform.render) SDL_DestroyRenderer(platform.render);
    if (platform.window) SDL_DestroyWindow(platform.window);
    platform.tex_big = platform.tex = nullptr;
    platform.render = nullptr;
    platform.window = nullptr;
    SDL_Quit();
}

}  // namespace

int window_run(const LaunchOptions& options) {
    SDL_InitFlags flags = SDL_INIT_VIDEO | SDL_INIT_GAMEPAD;
    if (!options.no_audio) flags |= SDL_INIT_AUDIO;
    if (!SDL_Init(flags)) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }

    session_begin();
    choose_pref_dir();
    cfg_path = pref_file(vx_game().short_name) + ".ini";
    bossrush_set_dir(pref_file("bossrush/").c_str());
    config_defaults(cfg);
    std::string message;
    const int settings_read = config_load(cfg, cfg_path.c_str(), &message);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    lang_set(cfg.language);
    const std::string settings_problem = settings_notice(settings_read, message);
    if (options.scale > 0) cfg.scale = std::min(options.scale, 16);
    if (options.turbo >= 0) cfg.turbo = options.turbo;

    char error[ERROR_SIZE] = {};
    vx_roms_list_folder = pref_dir;  // the player's file list may lie there
    if (find_game(options, error) != 0 && ask_for_game(error, sizeof error) != 1) {
        std::fprintf(stderr, "%s\n", error);
        std::fputs("Pass your copy of the game (a folder or a zip) as the first argument or with --roms.\n", stderr);
        SDL_Quit();
        return 1;
    }
    std::fputs(vx_roms.notes.c_str(), stderr);
    // Outputs the options name that could not be made or written: the exit
    // code says so.
    bool outputs_failed = machine_open_traces(options) != 0;
    prefs_writable = check_prefs_writable();
    bool settings_saved = true;
    if (prefs_writable) {
        remove_stale_temporaries();
        settings_saved = fe_save_config() == 0;
    } else {
        std::fprintf(stderr, "%s: cannot write there; settings and backup RAM will not be kept\n",
                     pref_dir.empty() ? "(current folder)" : pref_dir.c_str());
    }

    vx_audio_enabled = !options.no_audio;
    cpu_turbo = cfg.turbo;
    machine_start(options);
    session.power_on_frame = vx.frame_counter;
    session.boot_until = cfg.fast_boot ? session.power_on_frame + game_profile.boot_frames : 0;
    const char* snapshot = load_state_at_start();

    debug_enable(cfg.debug);
    fe_apply_blood();
    cheats_devmode = cfg.devmode;
    cheats_apply();

    if (!options.empty_sram) load_sram();
    {
        // Older installations called the file "sonidos.ini".
        const std::string names = pref_file("sounds.ini"), old = pref_file("sonidos.ini");
        if (path_kind(names.c_str()) == PathKind::none && path_kind(old.c_str()) == PathKind::file)
            SDL_RenamePath(old.c_str(), names.c_str());
        // The sound test's list of the sounds the game played last.
        vx_sound_listen(sounds_observe);
    }
    progress_load(pref_file("progress.ini").c_str());
    records_load(pref_file("records.ini").c_str());
    // Recording starts from the machine the first frame will see.
    if (options.fingerprints && record_fingerprints_open(options.fingerprints) != 0) {
        std::fprintf(stderr, "Could not create %s\n", options.fingerprints);
        outputs_failed = true;
    }
    if (options.record) record_start(options.record, nullptr, snapshot);

    const WindowPlace place = window_place();
    SDL_WindowFlags window_flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
    if (place.maximized) window_flags |= SDL_WINDOW_MAXIMIZED;
    const SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, vx_game().title);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, place.x);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, place.y);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, place.w);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, place.h);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, window_flags);
    platform.window = SDL_CreateWindowWithProperties(props);
    SDL_DestroyProperties(props);
    platform.render = platform.window ? SDL_CreateRenderer(platform.window, nullptr) : nullptr;
    if (!platform.window || !platform.render) {
        std::fprintf(stderr, "Could not open the window: %s\n", SDL_GetError());
        record_stop();
        record_fingerprints_close();
        machine_close_traces(true);
        vx_roms_free(vx_roms);
        SDL_Quit();
        return 1;
    }
    SDL_SetWindowMinimumSize(platform.window, 320, 224);
    window_track();
    // What the menus change in the window, the sound and the pads reaches them.
    platform_connect_menus();
    sounds_init(platform.window, pref_file("sounds.ini").c_str());
    if (vx_trace) {
        const char* name = SDL_GetRendererName(platform.render);
        std::fprintf(vx_trace, "renderer: %s\n", name ? name : "?");
    }
    latency_renderer_setup(platform.render);
    platform.tex = SDL_CreateTexture(platform.render, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, VX_SCREEN_W, VX_SCREEN_H);
    parse_test_mode();
    platform_apply_video();
    font_create(platform.render);
    const int logo_ok = logo_prepare(platform.render, pref_file("title_logo.png").c_str());
    std::fprintf(stderr, "Preferences: %s\nTitle logo: %s\n", pref_dir.empty() ? "(none)" : pref_dir.c_str(),
                 logo_ok == 0 ? "ok" : "not available (the title screen was not found)");
    if (cfg.start_screen) menu_start();

    if (vx_audio_enabled) audio_open(cfg.volume);
    rumble_init(platform.pads, 2);
    rumble_choices(sounds_rumble);
    rumble_strength(cfg.rumble);

    auto key_name = [](int scancode) {
        const char* n = scancode ? SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode)) : "";
        return n && *n ? n : "-";
    };
    if (!menu_open())
        fe_notify(tr("%s: menu   %s/%s: save/load game"), key_name(cfg.hotkey_keys[HK_MENU]),
                  key_name(cfg.hotkey_keys[HK_QUICK_SAVE]), key_name(cfg.hotkey_keys[HK_QUICK_LOAD]));
    if (!profile_supported()) fe_notify("%s", tr("Unrecognized game version: cheats and debug are off"));
    if (!settings_problem.empty()) {
        // Long enough to be read at start-up.
        events_post(EVENT_NOTICE, settings_problem.c_str(), 8000000000ull);
    }
    // A settings file that could not be written says so over the others.
    if (!settings_saved) fe_notify("%s", tr("Could not save the settings"));

    session.resume_writes = !(test.frames > 0) || env_text("QW_PREF") != nullptr;
    session.resume_next = vx.frame_counter + 3551;
    read_hz();
    double quit_after = 0;
    env_number("QW_QUIT_AFTER", quit_after);

    netplay_request(options.host, options.host_port, options.join, options.date_given, options.date);
    const uint64_t start = SDL_GetTicksNS();
    const uint64_t start_frame = vx.frame_counter;
    uint64_t iterations = 0;
    uint64_t last_mouse = start;
    bool cursor_shown = true;
    // The schedule starts with the loop, so a slow first iteration (the first
    // picture, the audio device waking up) is caught up like any other lag.
    Pacing pacing;
    pacing.last = start;
    pacing.next_start = start;
    test_iteration = 0;
    netplay_set_wait_frame(test.frames > 0 ? test_wait_frame : nullptr);

    while (!session.quit) {
        if (test.frames > 0 && std::strcmp(test.page, "keys") == 0) push_test_keys(test_iteration);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_EVENT_QUIT: session.quit = true; break;
            case SDL_EVENT_WINDOW_FOCUS_LOST:
                if (cfg.focus_pause && test.frames <= 0) {
                    platform.focus_paused = true;
                    audio_pause(true);
                }
                break;
            case SDL_EVENT_WINDOW_FOCUS_GAINED:
                if (platform.focus_paused) audio_pause(false);
                platform.focus_paused = false;
                break;
            case SDL_EVENT_WINDOW_DISPLAY_CHANGED:
                read_hz();
                window_track();
                break;
            case SDL_EVENT_WINDOW_MOVED:
            case SDL_EVENT_WINDOW_RESIZED:
            case SDL_EVENT_WINDOW_RESTORED: window_track(); break;
            case SDL_EVENT_WINDOW_ENTER_FULLSCREEN:
            case SDL_EVENT_WINDOW_LEAVE_FULLSCREEN:
                cfg.fullscreen = e.type == SDL_EVENT_WINDOW_ENTER_FULLSCREEN;
                read_hz();
                break;
            case SDL_EVENT_MOUSE_MOTION:
            case SDL_EVENT_MOUSE_BUTTON_DOWN:
            case SDL_EVENT_MOUSE_WHEEL:
                if (platform.pad_mode && e.type == SDL_EVENT_MOUSE_MOTION &&
                    std::fabs(e.motion.xrel) + std::fabs(e.motion.yrel) < 4)
                    break;
                platform.pad_mode = false;
                last_mouse = SDL_GetTicksNS();
                screens_event(e);
                break;
            default: screens_event(e); break;
            }
        }

        const uint64_t now = SDL_GetTicksNS();
        record_tick(now);
        update_cursor(now, last_mouse, cursor_shown);

        int frames = pacing_frames(pacing, now, platform.synced, platform.hz);
        bool fast = false;
        if (!modes_arc.active && !menu_open() && !sounds_open() && !platform.paused && !netplay_wanted() &&
            input_fast_forward_held()) {
            frames *= 4;
            fast = true;
        }
        if (platform.focus_paused) frames = 0;
        if (quit_after > 0 && double(now - start) / 1e9 >= quit_after) session.quit = true;

        // Pages the menus script are theirs; the game-session pages act
        // on the game directly.
        if (test.frames > 0 && !test_page_script(test.page)) test_page_iteration(test.page, test_iteration + 1);
        const FrameResult ran = frame_step(frames);
        if (test.ended_waiting) break;
        screens_take_events();
        // Test page "bossbar": every boss in sight counts as hit, so the bar shows.
        if (test.frames > 0 && std::strcmp(test.page, "bossbar") == 0) bossbar_test_engage();
        audio_feed(platform.focus_paused || ran.booted || fast || session.rush_prep, platform.synced, platform.hz);
        if (cfg.runahead > 0 && ran.played > 0 && !fast && !netplay_wanted()) runahead_frames(cfg.runahead);

        int out_w = 0, out_h = 0;
        SDL_GetRenderOutputSize(platform.render, &out_w, &out_h);
        if (test.text) ui_text_log_start();
        SDL_SetRenderDrawColor(platform.render, 0, 0, 0, 255);
        SDL_RenderClear(platform.render);
        const SDL_FRect picture = present_picture(out_w, out_h, !ran.booted && !session.rush_prep);
        if (cfg.boss_bar && !ran.booted && !session.rush_prep) bossbar_draw(platform.render, picture);
        debug_draw(platform.render, picture, out_w, out_h, cfg.turbo);
        screens_draw(platform.render, out_w, out_h);
        if (fast) fe_notify("%s", tr("Fast forward"));
        if (platform.focus_paused) fe_notify("%s", tr("Paused (window not active)"));
        screens_take_events();
        netplay_draw(platform.render, out_w, out_h);
        notice_draw(platform.render, out_w, out_h);

        if (test.frames > 0 && !test_crawl_step(test.page, test_iteration)) test_page_step(test.page, test_iteration);
        // A notice in the test mode shows for as many loops as it would at
        // 60 a second.
        notice_clock_advance(16666667);
        if (test.frames > 0 && ++test_iteration == test.frames) {
            if (std::strcmp(test.page, "screenshot") == 0) screenshot();
            save_test_picture();
            session.quit = true;
        }
        SDL_RenderPresent(platform.render);
        ++iterations;

        if (!platform.synced && !platform.no_wait) {
            const uint64_t wait = pacing_wait(pacing, SDL_GetTicksNS());
            if (wait) SDL_DelayPrecise(wait);
        }
    }

    // The run's rates cover the loop itself, not the file writes below.
    const double seconds = std::max(double(SDL_GetTicksNS() - start) / 1e9, 1e-9);

    // Shutdown: the player's files first, then everything in reverse order.
    if (test.text) print_test_text();
    if (test.frames > 0) test_page_end(test.page);
    if (test.frames > 0) test_crawl_end();
    sounds_close();
    netplay_close();
    // Each file that could not be kept is named on the standard error stream
    // by its writer, and all of them on the picture before the window goes.
    std::string lost;
    auto not_kept = [&lost](const char* what) {
        if (!lost.empty()) lost += ", ";
        lost += tr(what);
    };
    // The last resume point first, while Arcade mode or a Boss Rush
    // preparation still runs: those never write it.
    if (fe_resume_due_ok(menu_game_runs()) && resume_save() != 0) not_kept("game to continue");
    if (session.rush_prep) bossrush_prepare_cancel();
    session.rush_prep = false;
    fe_arcade_stop();
    fe_previews_drop();
    if (record_stop() != 0) not_kept("recording");
    if (record_fingerprints_close() != 0) outputs_failed = true;
    if (!options.empty_sram && prefs_writable && save_sram() != 0) not_kept("backup RAM");
    window_track();
    if (prefs_writable && fe_save_config() != 0) not_kept("settings");
    if (!lost.empty()) show_exit_notice(lost);
    if (vx_trace) {
        std::fprintf(vx_trace, "pacing: monitor %.2f Hz, vsync %d, %.2f loops/s, %.3f emulated frames/s\n", platform.hz,
                     cfg.vsync, double(iterations) / seconds, double(vx.frame_counter - start_frame) / seconds);
    }
    // QW_TR_MISSING: the texts shown in Spanish that have no translation.
    if (env_text("QW_TR_MISSING"))
        for (const std::string& text : tr_missing()) std::fprintf(stderr, "Untranslated: %s\n", text.c_str());
    audio_close(vx_trace);
    if (machine_close_traces(true) != 0) outputs_failed = true;
    shutdown_sdl();
    vx_roms_free(vx_roms);
    return lost.empty() && !outputs_failed ? 0 : 1;
}
