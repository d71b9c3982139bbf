// Process entry. SDL builds the UTF-8 argument vector on Windows; elsewhere
// the ordinary entry hands its arguments straight to SDL_main.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "app/startup.h"

int SDL_main(int argc, char* argv[]) { return startup_main(argc, argv); }

#ifdef _WIN32
#include <windows.h>
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return SDL_RunApp(0, nullptr, SDL_main, nullptr); }
#else
int main(int argc, char* argv[]) { return SDL_main(argc, argv); }
#endif
