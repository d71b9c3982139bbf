#include "files/data_dir.h"

#include "files/fileio.h"

// The data folder relative to the program's folder once installed; the
// build sets it from its install layout.
#ifndef TARN_DATA_FROM_BIN
#define TARN_DATA_FROM_BIN "../share/tarn"
#endif

std::string demo_folder(const char* base) {
    const std::string b = base ? base : "";
    for (const std::string& folder : {b + "demo", b + TARN_DATA_FROM_BIN "/demo"})
        if (path_kind(folder.c_str()) == PathKind::folder) return folder;
    return {};
}
