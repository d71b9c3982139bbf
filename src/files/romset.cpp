#include "files/romset.h"

void vx_roms_free(RomSet& set) { set = RomSet{}; }
