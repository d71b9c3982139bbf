// Install discovery: the places where a copy of the game usually lies, in
// order of preference (beside the program, then store installs).
#pragma once

// Fills up to `capacity` place texts; returns how many were found.
int game_places(const char* base, char (*places)[1024], int capacity);
