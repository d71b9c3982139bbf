#include "files/romset.h"

RomSet vx_roms;

void vx_roms_free(RomSet& set) { set = RomSet{}; }
