// Marks a function that takes a printf format, so that the compiler checks
// its calls. MinGW's printf is the C99 one (with %zu and %lld) in C++, but
// GCC takes plain "printf" there as Microsoft's older format rules.
#pragma once

#if defined(__MINGW32__) && !defined(__clang__)
#define PRINTF_FORMAT(format_index, first_argument) \
    __attribute__((format(gnu_printf, format_index, first_argument)))
#else
#define PRINTF_FORMAT(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#endif
