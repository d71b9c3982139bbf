// Screenshots: the emulated picture at its native 320 x 224, without
// filters or effects, as a PNG in the "screenshots" folder of the
// preferences folder.
#pragma once

#include <string>

struct SDL_DateTime;

// Saves the current picture and tells the player how it went.
void screenshot();

// The file a screenshot taken at `when` goes to inside `folder`: the game's
// short name and the date and time, with "_2" to "_99" added when that name
// is taken (the last one is replaced).
std::string screenshot_path(const std::string& folder, const SDL_DateTime& when);
