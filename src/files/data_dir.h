// The program's own data: the demo cartridge, which lies beside the program
// in the build folder and in the data folder of an installed program.
#pragma once

#include <string>

// The demo cartridge's folder for a program in `base` (its folder, with the
// trailing separator): "<base>demo" when it exists (the build folder), else
// the installed one, "<base>../share/tarn/demo" or wherever the data folder
// lies relative to the program's folder in this build's install layout.
// Empty when neither exists.
std::string demo_folder(const char* base);
