// Install discovery: the places where a copy of the game usually lies, in
// order of preference. Discovery only finds folders; whether one really holds
// a usable copy is the loader's decision.
//
// The order, on Linux (HOME is the user's home folder, T the game's title,
// t the same in lower case):
//  1. beside the program: <base>game, then <base>roms (when they exist);
//  2. GOG: ~/GOG Games/T (GOG's own Linux installers), ~/Games/Heroic/T
//     (the Heroic launcher), then in every Wine or Proton prefix (below)
//     drive_c/GOG Games/T and drive_c/Program Files (x86)/GOG Galaxy/Games/T;
//  3. Steam: every entry of steamapps/common in each library, the libraries
//     being each Steam root and the "path"s of its
//     steamapps/libraryfolders.vdf; the root is QW_STEAM_ROOT when set, else
//     ~/.steam/steam, ~/.local/share/Steam, the Flatpak root
//     ~/.var/app/com.valvesoftware.Steam/.local/share/Steam and the Snap root
//     ~/snap/steam/common/.local/share/Steam;
//  4. common folders: ~/Games/T, then in every prefix drive_c/T and
//     drive_c/Games/T.
// Prefixes: $WINEPREFIX, ~/.wine, Heroic's ~/Games/Heroic/Prefixes/default/T
// and ~/Games/Heroic/Prefixes/T, Lutris's ~/Games/t and ~/Games/T, every
// bottle of Bottles (~/.local/share/bottles/bottles and its Flatpak twin
// ~/.var/app/com.usebottles.bottles/data/bottles/bottles) and every Proton
// prefix steamapps/compatdata/<id>/pfx of the Steam libraries; a prefix
// counts when it holds a drive_c folder. Names beginning with a dot are
// skipped wherever a folder is listed, and the layout test ignores case.
// On Windows: beside the program, the GOG registry, Steam (QW_STEAM_ROOT or
// the registry) and the four usual folders of every fixed or removable drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A caller's array of place texts being filled. Besides the texts it keeps
// the identity of each listed folder and of each Steam library already
// searched, so that one folder reached by two routes (a symbolic link, two
// Steam roots) is listed or searched once.
struct PlaceList {
    char (*places)[1024] = nullptr;
    int capacity = 0;
    int count = 0;
    struct Id {
        uint64_t device, inode;
    };
    std::vector<Id> ids;        // of places[0..count), {0, 0} when unknown
    std::vector<Id> libraries;  // Steam libraries searched so far
};

// Fills up to `capacity` place texts; returns how many were found. `base` is
// the program's own folder with its trailing separator.
int game_places(const char* base, char (*places)[1024], int capacity);

// Adds `folder` when it holds the PC release's layout, resources/game/<the
// program file> (in any letter case), and is not listed yet.
void try_install(PlaceList& list, const char* folder);

// Tries every entry of <root>/steamapps/common whose name does not begin
// with a dot, in name order.
void steam_library(PlaceList& list, const char* root);

// The libraries named by a Steam libraryfolders.vdf, each once, in file
// order. Lines are read one at a time (their first 1199 characters count);
// a doubled backslash in a path stands for one; paths that do not fit a
// place are left out. Reading stops after VDF_READ_LIMIT bytes or
// VDF_LIBRARY_LIMIT libraries. Returns the count (0 when unreadable).
inline constexpr size_t VDF_READ_LIMIT = size_t(4) << 20;
inline constexpr size_t VDF_LIBRARY_LIMIT = 64;
int steam_vdf_libraries(const char* path, std::vector<std::string>& libraries);
