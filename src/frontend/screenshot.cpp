#include "frontend/screenshot.h"

#include <SDL3/SDL.h>

#include <cstdio>

#include "board/board.h"
#include "features/events.h"
#include "files/fileio.h"
#include "files/manifest.h"
#include "files/png.h"
#include "settings/settings.h"
#include "text/tr.h"

std::string screenshot_path(const std::string& folder, const SDL_DateTime& when) {
    char stem[1200];
    std::snprintf(stem, sizeof stem, "%s/%s_%04d%02d%02d_%02d%02d%02d", folder.c_str(), vx_game().short_name,
                  when.year, when.month, when.day, when.hour, when.minute, when.second);
    std::string path = std::string(stem) + ".png";
    // Never over an earlier picture of the same second, up to a limit.
    for (int n = 2; n <= 99 && path_kind(path.c_str()) != PathKind::none; ++n)
        path = std::string(stem) + "_" + std::to_string(n) + ".png";
    return path;
}

void screenshot() {
    const std::string folder = pref_file("screenshots");
    // A folder that cannot be made shows up as a failed save below.
    SDL_CreateDirectory(folder.c_str());
    SDL_Time now = 0;
    SDL_DateTime when{};
    const bool dated = SDL_GetCurrentTime(&now) && SDL_TimeToDateTime(now, &when, true);
    if (dated && png_write_argb(screenshot_path(folder, when).c_str(), vx.frame, VX_SCREEN_W, VX_SCREEN_H,
                                VX_SCREEN_W * 4) == 0)
        fe_notify("%s", tr("Screenshot saved"));
    else
        fe_notify("%s", tr("Could not save the screenshot"));
}
