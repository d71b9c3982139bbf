// The parsed command line, one record per process. Text fields point into
// the argument vector and are never copied or freed.
#pragma once

#include <cstdint>
#include <cstdio>

struct LaunchOptions {
    const char* roms = nullptr;
    int32_t scale = 0;
    int headless = 0;
    int empty_sram = 0;
    int32_t turbo = -1;  // -1: not given, the settings decide
    int32_t frames = 0;
    const char* screenshots = nullptr;
    const char* output = nullptr;
    const char* script = nullptr;
    const char* wav = nullptr;
    const char* inputs = nullptr;
    const char* fingerprints = nullptr;
    const char* record = nullptr;  // windowed: the input log to record
    const char* dump = nullptr;
    int no_audio = 0;
    uint32_t test_state = 0;
    const char* sound_catalog = nullptr;
    int test_sounds = 0;
    int blood = 0;
    int32_t date[7] = {};  // year, month, day, hour, minute, second, weekday
    int date_given = 0;
    // Trace files are only named while parsing; they are opened once every
    // check has passed.
    const char* trace = nullptr;
    const char* trace_io = nullptr;
    int64_t trace_from = 0;  // 68000 cycles
    int64_t trace_to = 0;
    // Network play: the headless runner's "host:PORT" or "join:ADDRESS:PORT"
    // and its player; the window's --host [PORT] and --join ADDRESS[:PORT].
    const char* netplay = nullptr;
    int32_t player = 0;  // 0: not given
    int host = 0;
    int32_t host_port = 0;  // 0: the default
    const char* join = nullptr;
};

enum ParseResult { PARSE_RUN = 0, PARSE_VERSION = 1, PARSE_HELP = 2, PARSE_USAGE = -1 };

// Reads and checks the arguments (argc >= 2) without acting on them.
ParseResult parse_launch_options(int argc, char** argv, LaunchOptions& options);

// Decimal conversions of the command line: leading white space, a sign and
// the digits up to the first other character; no digits reads as 0.
int32_t option_integer(const char* text);
double option_number(const char* text);
// The whole text as a decimal integer (optional sign, digits, nothing else)
// within [low, high]; false otherwise, with `out` untouched.
bool option_integer_strict(const char* text, int64_t low, int64_t high, int32_t& out);
// A calendar preset (year, month, day, hour, minute, second, weekday 0-6)
// that names a real moment.
bool date_possible(const int32_t date[7]);

void print_usage(FILE* to);
// The usage lines, then one line per option and per group of environment
// variables, then the exit codes.
void print_help(FILE* to);
void print_version(FILE* to);
