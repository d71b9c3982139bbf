// Where paths and environment texts meet the system's C library. Paths and
// texts are UTF-8 everywhere inside the program; Windows takes UTF-8 only
// through its wide-character calls (its narrow ones read the ANSI code
// page), so there the texts are converted to UTF-16 here and nowhere else.
// SDL's own file functions already take UTF-8 on every system.
#pragma once

#include <cstdio>
#include <string>

// The separator the system writes between a folder and a name.
#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = '\\';
#else
inline constexpr char PATH_SEPARATOR = '/';
#endif

// std::fopen for a UTF-8 path. Files are always opened in binary mode, so
// that a file holds the same bytes on every system (no CR added before LF).
std::FILE* file_open(const char* path, const char* mode);

// std::remove for a UTF-8 path: 0 when the file is gone.
int file_remove(const char* path);

// The value of an environment variable as UTF-8, or null when it is not
// set. The text stays valid for the whole run.
const char* env_text(const char* name);

#ifdef _WIN32
// UTF-8 to UTF-16 and back; an invalid or empty text gives an empty one.
std::wstring wide_from_utf8(const char* text);
std::string utf8_from_wide(const wchar_t* text);
#endif
