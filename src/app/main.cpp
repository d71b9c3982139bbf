// Process entry. SDL builds the UTF-8 argument vector on Windows; elsewhere
// the ordinary entry hands its arguments straight to SDL_main.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "app/startup.h"

int SDL_main(int argc, char* argv[]) { return startup_main(argc, argv); }

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>

namespace {

bool usable(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

UINT console_code_page = 0;

void restore_code_page() { SetConsoleOutputCP(console_code_page); }

// The program is a window program, so starting it opens no console window.
// Started from a console, its messages (a headless run's report, the usage,
// the version) go to that console, in UTF-8 while it runs; output already
// sent to a file or a pipe stays there.
void attach_console() {
    const bool out = usable(STD_OUTPUT_HANDLE), err = usable(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
    console_code_page = GetConsoleOutputCP();
    if (console_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_code_page);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    attach_console();
    return SDL_RunApp(0, nullptr, SDL_main, nullptr);
}
#else
int main(int argc, char* argv[]) { return SDL_main(argc, argv); }
#endif
