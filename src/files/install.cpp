#include "files/install.h"

// No places are searched yet.
int game_places(const char*, char (*)[1024], int) { return 0; }
