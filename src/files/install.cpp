#include "files/install.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_iostream.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "files/fileio.h"
#include "files/manifest.h"
#include "files/syspath.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr size_t PLACE_BYTES = 1024;
// Steam writes short lines; a longer one is only looked at up to here.
constexpr size_t VDF_LINE = 1199;

#ifdef _WIN32
constexpr char SEP = '\\';
#else
constexpr char SEP = '/';
#endif

bool is_sep(char c) { return c == '/' || c == SEP; }

// "dir" + separator + "name", without doubling a separator the folder
// already ends with.
std::string join(std::string_view dir, std::string_view name) {
    std::string out(dir);
    while (out.size() > 1 && is_sep(out.back())) out.pop_back();
    if (out.empty() || !is_sep(out.back())) out += SEP;
    out += name;
    return out;
}

bool full(const PlaceList& list) { return list.count >= list.capacity; }

// The identity of what a path names (after following links), so that two
// routes to one folder compare equal. Windows keeps to the texts.
bool identity(const std::string& path, PlaceList::Id& id) {
#ifdef _WIN32
    (void)path;
    (void)id;
    return false;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    return true;
#endif
}

bool same(const PlaceList::Id& a, const PlaceList::Id& b) {
    return a.inode != 0 && a.device == b.device && a.inode == b.inode;
}

bool seen(std::vector<PlaceList::Id>& ids, const std::string& path) {
    PlaceList::Id id{0, 0};
    if (!identity(path, id)) return false;
    for (const PlaceList::Id& other : ids)
        if (same(other, id)) return true;
    ids.push_back(id);
    return false;
}

// Appends a place unless it is listed already (by its text in any case, or
// as the same folder), the list is full, or it does not fit a place whole.
void place_add(PlaceList& list, const std::string& path) {
    if (full(list) || path.empty() || path.size() >= PLACE_BYTES) return;
    PlaceList::Id id{0, 0};
    identity(path, id);
    list.ids.resize(size_t(list.count), PlaceList::Id{0, 0});
    for (int i = 0; i < list.count; ++i)
        if (SDL_strcasecmp(list.places[i], path.c_str()) == 0 || same(list.ids[size_t(i)], id)) return;
    std::memcpy(list.places[list.count], path.c_str(), path.size() + 1);
    list.ids.push_back(id);
    ++list.count;
}

PathKind kind(const std::string& path) { return path_kind(path.c_str()); }

#ifndef _WIN32
struct CaseMatch {
    const std::string* dir;
    const char* name;
    PathKind want;
    std::string found;
};

SDL_EnumerationResult match_name(void* data, const char*, const char* name) {
    auto* m = static_cast<CaseMatch*>(data);
    if (SDL_strcasecmp(name, m->name) != 0 || std::strcmp(name, m->name) == 0) return SDL_ENUM_CONTINUE;
    std::string path = join(*m->dir, name);
    if (kind(path) != m->want) return SDL_ENUM_CONTINUE;
    m->found = std::move(path);
    return SDL_ENUM_SUCCESS;
}
#endif

// The entry `name` of `dir` when it is of kind `want`. A copy taken from a
// Windows install or an archive may spell its names in other capitals, which
// a case-sensitive file system keeps apart: then the folder is searched for
// the name in any case.
bool child(const std::string& dir, const char* name, PathKind want, std::string& out) {
#ifdef _WIN32
    out = join(dir, name);
    return kind(out) == want;
#else
    // A folder's link count is two plus its subfolders on the usual Linux
    // file systems (others report one): with two there is no subfolder to
    // look for. Looking at the folder first keeps a Steam library full of
    // other games at one look per game.
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (want == PathKind::folder && st.st_nlink == 2) return false;
    out = join(dir, name);
    if (kind(out) == want) return true;
    CaseMatch m{&dir, name, want, {}};
    SDL_EnumerateDirectory(dir.c_str(), match_name, &m);
    if (m.found.empty()) return false;
    out = std::move(m.found);
    return true;
#endif
}

// The entries of a folder not beginning with a dot, in name order.
std::vector<std::string> visible_entries(const std::string& dir) {
    std::vector<std::string> names;
    if (list_folder(dir.c_str(), names) != 0) return {};
    std::erase_if(names, [](const std::string& n) { return n.empty() || n[0] == '.'; });
    std::sort(names.begin(), names.end());
    return names;
}

// A vdf line's library, if it has one: the text between the pair of double
// quotes after "path", with each doubled backslash made one.
bool vdf_path(std::string_view line, std::string& out) {
    size_t key = line.find("\"path\"");
    if (key == std::string_view::npos) return false;
    size_t open = line.find('"', key + 6);
    if (open == std::string_view::npos) return false;
    size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) return false;
    std::string_view value = line.substr(open + 1, close - open - 1);
    out.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\0') return false;
        if (c == '\\' && i + 1 < value.size() && value[i + 1] == '\\') ++i;
        out += c;
    }
    // A path cut to fit would name some other folder: leave it out.
    return !out.empty() && out.size() < PLACE_BYTES;
}

const char* title() { return vx_game().title; }

// Every Steam library to search, each once: each root, then the libraries
// its libraryfolders.vdf names.
std::vector<std::string> steam_libraries(const std::vector<std::string>& roots) {
    std::vector<std::string> libraries;
    std::vector<PlaceList::Id> ids;
    auto add = [&](const std::string& lib) {
        if (kind(lib) == PathKind::folder && !seen(ids, lib)) libraries.push_back(lib);
    };
    for (const std::string& root : roots) {
        add(root);
        std::vector<std::string> listed;
        steam_vdf_libraries(join(join(root, "steamapps"), "libraryfolders.vdf").c_str(), listed);
        for (const std::string& lib : listed) add(lib);
    }
    return libraries;
}

void add_beside(PlaceList& list, const char* base) {
    if (!base || !*base) return;
    for (const char* name : {"game", "roms"}) {
        std::string path = std::string(base) + name;
        if (kind(path) != PathKind::none) place_add(list, path);
    }
}

#ifdef _WIN32

// A string value of a key (or of its subkey), at most 2048 wide characters.
bool registry_text(HKEY key, const wchar_t* subkey, const wchar_t* value, std::string& out) {
    wchar_t buffer[2048];
    DWORD size = sizeof buffer;
    if (RegGetValueW(key, subkey, value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) return false;
    buffer[2047] = L'\0';
    out = utf8_from_wide(buffer);
    return !out.empty();
}

// GOG's installer records each game under its product id in the 32-bit view
// of the machine's software key.
void gog_registry(PlaceList& list) {
    const GameManifest& game = vx_game();
    if (!game.store_id || !*game.store_id) return;
    HKEY games;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\GOG.com\\Games", 0, KEY_READ | KEY_WOW64_32KEY, &games) !=
        ERROR_SUCCESS)
        return;
    std::string path;
    std::wstring id = wide_from_utf8(game.store_id);
    if (registry_text(games, id.c_str(), L"path", path)) try_install(list, path.c_str());
    wchar_t name[256];
    for (DWORD i = 0; !full(list); ++i) {
        DWORD length = DWORD(std::size(name));
        LONG result = RegEnumKeyExW(games, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS) break;
        if (result != ERROR_SUCCESS) continue;
        std::string game_name;
        if (registry_text(games, name, L"gameName", game_name) && game_name.find(game.title) != std::string::npos &&
            registry_text(games, name, L"path", path))
            try_install(list, path.c_str());
    }
    RegCloseKey(games);
}

std::vector<std::string> steam_roots() {
    if (const char* root = env_text("QW_STEAM_ROOT"); root && *root) return {root};
    std::string root;
    if (registry_text(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", root)) return {root};
    return {};
}

void drives(PlaceList& list) {
    DWORD present = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z' && !full(list); ++letter) {
        if (!(present & (1u << (letter - 'A')))) continue;
        char drive[4] = {letter, ':', '\\', '\0'};
        UINT type = GetDriveTypeA(drive);
        if (type != DRIVE_REMOVABLE && type != DRIVE_FIXED) continue;
        for (const char* folder : {"GOG Games\\", "", "Program Files (x86)\\GOG Galaxy\\Games\\", "Games\\"}) {
            std::string path = std::string(drive) + folder + title();
            try_install(list, path.c_str());
        }
    }
}

#else

std::string home_folder() {
    if (const char* home = env_text("HOME"); home && *home) return home;
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir) return user->pw_dir;
    return {};
}

std::vector<std::string> steam_roots(const std::string& home) {
    if (const char* root = env_text("QW_STEAM_ROOT"); root && *root) return {root};
    if (home.empty()) return {};
    return {join(home, ".steam/steam"), join(home, ".local/share/Steam"),
            join(home, ".var/app/com.valvesoftware.Steam/.local/share/Steam"),
            join(home, "snap/steam/common/.local/share/Steam")};
}

// Wine and Proton prefixes (folders holding a drive_c) in the places the
// usual tools make them, each once.
std::vector<std::string> wine_prefixes(const std::string& home, const std::vector<std::string>& steam) {
    std::vector<std::string> candidates;
    if (const char* prefix = env_text("WINEPREFIX"); prefix && *prefix) candidates.push_back(prefix);
    if (!home.empty()) {
        std::string slug = title();
        for (char& c : slug) c = c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
        candidates.push_back(join(home, ".wine"));
        candidates.push_back(join(join(home, "Games/Heroic/Prefixes/default"), title()));
        candidates.push_back(join(join(home, "Games/Heroic/Prefixes"), title()));
        candidates.push_back(join(join(home, "Games"), slug));
        candidates.push_back(join(join(home, "Games"), title()));
        for (const char* bottles : {".local/share/bottles/bottles", ".var/app/com.usebottles.bottles/data/bottles/bottles"}) {
            std::string dir = join(home, bottles);
            for (const std::string& name : visible_entries(dir)) candidates.push_back(join(dir, name));
        }
    }
    for (const std::string& library : steam) {
        std::string dir = join(library, "steamapps/compatdata");
        for (const std::string& name : visible_entries(dir)) candidates.push_back(join(join(dir, name), "pfx"));
    }
    std::vector<std::string> prefixes;
    std::vector<PlaceList::Id> ids;
    for (const std::string& prefix : candidates) {
        std::string drive = join(prefix, "drive_c");
        if (kind(drive) == PathKind::folder && !seen(ids, drive)) prefixes.push_back(prefix);
    }
    return prefixes;
}

void try_in(PlaceList& list, const std::string& dir, const char* folder) {
    try_install(list, join(join(dir, folder), title()).c_str());
}

#endif

}  // namespace

int steam_vdf_libraries(const char* path, std::vector<std::string>& libraries) {
    libraries.clear();
    // Only a plain file: a pipe or a device in its place could block or
    // never end.
    if (!path || path_kind(path) != PathKind::file) return 0;
    SDL_IOStream* io = SDL_IOFromFile(path, "rb");
    if (!io) return 0;
    char line[VDF_LINE];
    size_t length = 0;
    std::string library;
    auto take_line = [&] {
        if (vdf_path(std::string_view(line, length), library) &&
            std::find(libraries.begin(), libraries.end(), library) == libraries.end())
            libraries.push_back(library);
        length = 0;
    };
    char chunk[16384];
    size_t total = 0;
    while (total < VDF_READ_LIMIT && libraries.size() < VDF_LIBRARY_LIMIT) {
        size_t got = SDL_ReadIO(io, chunk, std::min(sizeof chunk, VDF_READ_LIMIT - total));
        if (got == 0) break;
        total += got;
        for (size_t i = 0; i < got && libraries.size() < VDF_LIBRARY_LIMIT; ++i) {
            if (chunk[i] == '\n')
                take_line();
            else if (length < VDF_LINE)
                line[length++] = chunk[i];
            // the rest of an overlong line is passed over up to its end
        }
    }
    if (length && libraries.size() < VDF_LIBRARY_LIMIT) take_line();
    SDL_CloseIO(io);
    return int(libraries.size());
}

void try_install(PlaceList& list, const char* folder) {
    if (!folder || !*folder || full(list) || std::strlen(folder) >= PLACE_BYTES) return;
    std::string dir(folder), resources, game, program;
    if (child(dir, "resources", PathKind::folder, resources) && child(resources, "game", PathKind::folder, game) &&
        child(game, vx_game().files[FILE_PROGRAM].name, PathKind::file, program))
        place_add(list, dir);
}

void steam_library(PlaceList& list, const char* root) {
    if (!root || !*root || full(list) || seen(list.libraries, root)) return;
    std::string common = join(join(root, "steamapps"), "common");
    for (const std::string& name : visible_entries(common)) {
        if (full(list)) break;
        try_install(list, join(common, name).c_str());
    }
}

int game_places(const char* base, char (*places)[1024], int capacity) {
    if (!places || capacity <= 0) return 0;
    PlaceList list;
    list.places = places;
    list.capacity = capacity;

    add_beside(list, base);
#ifdef _WIN32
    gog_registry(list);
    for (const std::string& library : steam_libraries(steam_roots())) steam_library(list, library.c_str());
    drives(list);
#else
    std::string home = home_folder();
    std::vector<std::string> steam = steam_libraries(steam_roots(home));
    std::vector<std::string> prefixes = wine_prefixes(home, steam);

    // GOG: its own Linux installers, the Heroic launcher, and GOG's Windows
    // installers or GOG Galaxy run under Wine or Proton.
    if (!home.empty()) {
        try_in(list, home, "GOG Games");
        try_in(list, home, "Games/Heroic");
    }
    for (const std::string& prefix : prefixes) {
        try_in(list, prefix, "drive_c/GOG Games");
        try_in(list, prefix, "drive_c/Program Files (x86)/GOG Galaxy/Games");
    }
    for (const std::string& library : steam) steam_library(list, library.c_str());
    // Common folders: a copy put there by hand or by another launcher.
    if (!home.empty()) try_in(list, home, "Games");
    for (const std::string& prefix : prefixes) {
        try_in(list, prefix, "drive_c");
        try_in(list, prefix, "drive_c/Games");
    }
#endif
    return list.count;
}
