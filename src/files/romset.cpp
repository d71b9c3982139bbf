/*
 * Empties a loaded set and lists its part matches, one line each.
 */
#include "files/romset.h"

void vx_roms_free(RomSet& set) { set = RomSet{}; }

std::string vx_roms_matches(const RomSet& set) {
    std::string out;
    for (const RomMatch& m : set.matches) out += m.part + ": " + m.file + " (" + m.how + "; " + m.digest + ")\n";
    return out;
}
