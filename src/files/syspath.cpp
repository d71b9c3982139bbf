/*
 * Opens and removes files by UTF-8 path and reads environment texts. On Windows each text is
 * converted to UTF-16 for the wide C calls; elsewhere the C library gets it unchanged. Both
 * branches force binary mode.
 */
#include "files/syspath.h"

#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <forward_list>
#endif

namespace {

// The mode with "b" added when it has none.
std::string binary_mode(const char* mode) {
    // A null mode becomes "rb"; "w" becomes "wb", and "wbx" stays as it is.
    std::string m = mode ? mode : "r";
    if (m.find('b') == std::string::npos) m += 'b';
    return m;
}

}  // namespace

#ifdef _WIN32

std::wstring wide_from_utf8(const char* text) {
    if (!text || !*text) return {};
    // Passing -1 as the length makes n include the terminating NUL. MB_ERR_INVALID_CHARS makes
    // invalid UTF-8 return 0, so n <= 1 covers both invalid and empty input. The final resize
    // drops the NUL.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), n);
    out.resize(size_t(n - 1));
    return out;
}

std::string utf8_from_wide(const wchar_t* text) {
    if (!text || !*text) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.resize(size_t(n - 1));
    return out;
}

std::FILE* file_open(const char* path, const char* mode) {
    const std::wstring wpath = wide_from_utf8(path);
    const std::wstring wmode = wide_from_utf8(binary_mode(mode).c_str());
    // Null, empty or invalid UTF-8 paths all convert to empty, and such a path opens nothing.
    if (wpath.empty()) return nullptr;
    return _wfopen(wpath.c_str(), wmode.c_str());
}

int file_remove(const char* path) {
    const std::wstring wpath = wide_from_utf8(path);
    return !wpath.empty() && _wremove(wpath.c_str()) == 0 ? 0 : -1;
}

const char* env_text(const char* name) {
    const std::wstring wname = wide_from_utf8(name);
    const wchar_t* value = wname.empty() ? nullptr : _wgetenv(wname.c_str());
    if (!value) return nullptr;
    // Every value handed out is kept, so an earlier pointer never dangles
    // when the variable is read again; the variables are few and read a
    // few times each.
    static std::forward_list<std::string> kept;
    std::string text = utf8_from_wide(value);
    for (const std::string& k : kept)
        if (k == text) return k.c_str();
    kept.push_front(std::move(text));
    return kept.front().c_str();
}

#else

std::FILE* file_open(const char* path, const char* mode) {
    if (!path || !*path) return nullptr;
    return std::fopen(path, binary_mode(mode).c_str());
}

int file_remove(const char* path) { return path && std::remove(path) == 0 ? 0 : -1; }

const char* env_text(const char* name) { return std::getenv(name); }

#endif
