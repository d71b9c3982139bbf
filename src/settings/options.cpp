// The command line: every option, its conversion and the checks that follow.
#include "settings/options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/manifest.h"

namespace {

constexpr const char* VERSION_TEXT = "2.0.0";
// Microseconds on the command line become cycles at this rate: 250.5 µs gives 3006 cycles.
constexpr double CYCLES_PER_MICROSECOND = 12.0;

// Unreadable text reads as 0 through strtod. Results beyond about ±9.2e18 cycles clamp to the
// int64 limits instead of overflowing the cast, and NaN gives 0. "-0.1" gives -1.2, truncated to
// -1.
int64_t microseconds_to_cycles(const char* text) {
    double cycles = option_number(text) * CYCLES_PER_MICROSECOND;
    if (std::isnan(cycles)) return 0;
    if (cycles >= 9.2e18) return INT64_MAX;
    if (cycles <= -9.2e18) return INT64_MIN;
    return int64_t(cycles);  // truncates toward zero
}

}  // namespace

// Lenient: skips leading space, takes an optional sign and the digits that follow, and ignores the
// rest, so "12x" gives 12 and "" gives 0. The running value stops at INT32_MAX+1, so "-2147483648"
// gives INT32_MIN, while "+2147483648" and any longer number give INT32_MAX.
int32_t option_integer(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text))) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    while (*text >= '0' && *text <= '9') {
        value = value * 10 + (*text++ - '0');
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;  // saturate
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

// Trailing text is ignored, and text with no number in front reads as 0.
double option_number(const char* text) { return std::strtod(text, nullptr); }

// Strict: an optional sign, at least one digit and nothing after. Runs past 2^40 fail so the value
// cannot overflow, and out is untouched unless the range check passes. "+7" against 1..2 fails;
// "0012" against 0..9999 gives 12.
bool option_integer_strict(const char* text, int64_t low, int64_t high, int32_t& out) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t{1} << 40) return false;
    }
    if (*p) return false;  // "1e3", "12x": not a whole number
    if (negative) value = -value;
    if (value < low || value > high) return false;
    out = int32_t(value);
    return true;
}

// d holds year, month, day, hour, minute, second and weekday. February has 29 days in the table
// and is cut to 28 outside leap years: 1900 is not leap, 2000 is. The weekday is only checked to
// be 0..6, never matched against the date.
bool date_possible(const int32_t d[7]) {
    static constexpr int DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int32_t year = d[0], month = d[1], day = d[2];
    if (year < 0 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int days = month == 2 && !leap ? 28 : DAYS[month - 1];
    return day <= days && d[3] >= 0 && d[3] <= 23 && d[4] >= 0 && d[4] <= 59 && d[5] >= 0 && d[5] <= 59 &&
           d[6] >= 0 && d[6] <= 6;
}

void print_usage(FILE* to) {
    const char* name = vx_game().short_name;
    std::fprintf(to,
                 "Usage: %s [GAME | --roms GAME] [--scale N] [--turbo N] [--empty-sram] [--no-audio]\n"
                 "              [--date YYYY-MM-DD-hh-mm-ss-D] [--record FILE] [--fingerprints FILE]\n"
                 "       %s --headless --frames N [--screenshots a,b,c --output FOLDER] [--script FILE]\n"
                 "              [--inputs FILE] [--fingerprints FILE] [--wav FILE] [--trace FILE]\n"
                 "              [--trace-io FILE FROM_US TO_US]\n",
                 name, name);
}

// Usage first, then the option, environment and exit-code lines, one line each.
void print_help(FILE* to) {
    print_usage(to);
    static constexpr const char* LINES[] = {
        "",
        "Options:",
        "  GAME, --roms GAME    the game's folder or zip (PC release files or a MAME set)",
        "  --scale N            window size in multiples of the picture (0: the settings)",
        "  --turbo N            0 real speed, 1 the 68000 at 2x, 2 at 4x",
        "  --empty-sram         neither load nor save the backup RAM file",
        "  --no-audio           start without sound",
        "  --date YYYY-MM-DD-hh-mm-ss-D  preset the calendar (D: weekday, 0 Sunday)",
        "  --record FILE        windowed: record the player's inputs as an input log",
        "  --fingerprints FILE  per-frame fingerprints of every frame run",
        "  --host [PORT]        play online: wait for the other player (player 2)",
        "  --join ADDRESS[:PORT]  play online: join the host as player 2",
        "  --headless           run without a window (needs --frames)",
        "  --frames N           headless: run N frames",
        "  --screenshots a,b,c  headless: frames to save as BMP pictures",
        "  --output FOLDER      headless: where pictures and dumps go (made if missing)",
        "  --script FILE        headless: input script, lines 'FIRST LAST word...'",
        "  --inputs FILE        headless: replay a recorded input log",
        "  --wav FILE           headless: write the sound as a WAV file",
        "  --dump a,b           headless: work RAM dumps after these frames",
        "  --test-state N       headless: check that a snapshot at frame N restores",
        "  --sound-catalog FILE headless: all 256 sound commands with their length",
        "  --test-sounds        headless: the sound self-check",
        "  --blood              headless: red blood",
        "  --netplay host:PORT|join:ADDRESS:PORT  headless: play the script online",
        "  --player 1|2         headless: the player the script plays (host 1, joiner 2)",
        "  --trace FILE         headless: sound-board trace",
        "  --trace-io FILE FROM_US TO_US  headless: I/O trace between two times",
        "  --version            print the version and exit",
        "  --help               print this help and exit",
        "",
        "Environment variables by group (man tarn describes each):",
        "  places  QW_PREF QW_STEAM_ROOT QW_FIND_PLACES",
        "  files   QW_ROMS_INFO QW_COMPARE_* QW_DUMP_ROMS QW_INTERPRETER",
        "  states  QW_LOAD_STATE QW_SAVE_STATE QW_POKE QW_SPAWN_POKES",
        "  traces  QW_WATCH_* QW_COUNT_* QW_TRACE_* QW_REGISTERS QW_CATALOG_PREFIX",
        "  dumps   QW_DUMP_* QW_CAPTURE_SPRITES",
        "  game    QW_BLOOD QW_DIPS QW_DEVMODE QW_CHEAT QW_START_MISSION QW_*_ONCE",
        "  bosses  QW_BOSSRUSH* QW_FFWD* QW_BOSSBAR QW_KILL_ENEMIES QW_KILL_FLAG",
        "  reports QW_PROGRESS QW_RECORDS* QW_PROFILE_HASH QW_RUNAHEAD",
        "  window  QW_HZ QW_QUIT_AFTER QW_WINDOW_TEST QW_TEST_KEYS QW_FIND_TEST",
        "  online  QW_NET_SIM QW_NET_DELAY QW_NET_VANISH QW_NET_DESYNC",
        "",
        "Exit codes:",
        "  0  success",
        "  1  the game did not load, or a check, an output or the run failed",
        "  2  a usage error, or an input file or setting that does not read",
    };
    for (const char* line : LINES) std::fprintf(to, "%s\n", line);
}

void print_version(FILE* to) { std::fprintf(to, "%s %s\n", vx_game().project_name, VERSION_TEXT); }

// Starts from defaults and walks argv once; an option with a value consumes the next argument.
// Value options are matched only when a next argument exists, so a trailing "--roms" falls through
// and fails as a usage error for starting with '-'. --version and --help return as soon as they
// are met, whatever came before.
ParseResult parse_launch_options(int argc, char** argv, LaunchOptions& o) {
    o = LaunchOptions{};
    struct TextOption {
        const char* name;
        const char* LaunchOptions::*field;
    };
    // The fields keep argv's own pointers; nothing is copied, and a repeated option overwrites the
    // earlier value.
    static constexpr TextOption TEXT[] = {
        {"--roms", &LaunchOptions::roms},
        {"--screenshots", &LaunchOptions::screenshots},
        {"--output", &LaunchOptions::output},
        {"--script", &LaunchOptions::script},
        {"--wav", &LaunchOptions::wav},
        {"--inputs", &LaunchOptions::inputs},
        {"--fingerprints", &LaunchOptions::fingerprints},
        {"--record", &LaunchOptions::record},
        {"--dump", &LaunchOptions::dump},
        {"--sound-catalog", &LaunchOptions::sound_catalog},
        {"--trace", &LaunchOptions::trace},
        {"--netplay", &LaunchOptions::netplay},
        {"--join", &LaunchOptions::join},
    };
    struct IntegerOption {
        const char* name;
        int32_t LaunchOptions::*field;
        int32_t low, high;
    };
    // --frames accepts any int here; the headless check below is what demands it be above 0.
    static constexpr IntegerOption INTEGER[] = {
        {"--turbo", &LaunchOptions::turbo, -1, 2},
        {"--frames", &LaunchOptions::frames, INT32_MIN, INT32_MAX},
        {"--player", &LaunchOptions::player, 1, 2},
    };
    struct FlagOption {
        const char* name;
        int LaunchOptions::*field;
    };
    // Flags set their field to 1, so repeating one changes nothing.
    static constexpr FlagOption FLAG[] = {
        {"--no-audio", &LaunchOptions::no_audio},   {"--test-sounds", &LaunchOptions::test_sounds},
        {"--blood", &LaunchOptions::blood},         {"--headless", &LaunchOptions::headless},
        {"--empty-sram", &LaunchOptions::empty_sram},
    };

    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        bool has_value = i + 1 < argc;
        bool matched = false;
        if (has_value) {
            for (const TextOption& t : TEXT)
                if (std::strcmp(arg, t.name) == 0) {
                    o.*t.field = argv[++i];
                    matched = true;
                    break;
                }
            // Numbers are whole decimal numbers within their range; anything
            // else ("1e3", "-7" turbo levels, 0 frames) is a usage error.
            if (!matched && std::strcmp(arg, "--scale") == 0) {
                o.scale = option_integer(argv[++i]);
                matched = true;
            }
            for (const IntegerOption& t : INTEGER)
                if (!matched && std::strcmp(arg, t.name) == 0) {
                    // A value out of range or not a whole number ends the whole parse as a usage
                    // error.
                    if (!option_integer_strict(argv[++i], t.low, t.high, o.*t.field)) return PARSE_USAGE;
                    matched = true;
                    break;
                }
            if (!matched && std::strcmp(arg, "--test-state") == 0) {
                int32_t n = 0;
                // Frame 0 is refused; the value is stored unsigned.
                if (!option_integer_strict(argv[++i], 1, INT32_MAX, n)) return PARSE_USAGE;
                o.test_state = uint32_t(n);
                matched = true;
            }
            if (!matched && std::strcmp(arg, "--date") == 0) {
                int32_t d[7];
                std::string text = argv[++i];
                size_t start = 0;
                // Seven fields split on '-': the first six end at a dash, the last runs to the end
                // of the text. Too few dashes fail at find, and extra dashes leave a dash in the
                // last field, which then fails.
                for (int k = 0; k < 7; ++k) {
                    const size_t dash = k < 6 ? text.find('-', start) : text.size();
                    if (dash == std::string::npos) return PARSE_USAGE;
                    const std::string field = text.substr(start, dash - start);
                    // An empty field (two dashes in a row) is refused, and so is a sign, which
                    // option_integer_strict would otherwise accept; each field must be 0..9999
                    // here.
                    if (field.empty() || field[0] == '-' || field[0] == '+' ||
                        !option_integer_strict(field.c_str(), 0, 9999, d[k]))
                        return PARSE_USAGE;
                    start = dash + 1;
                }
                // Fields that read can still name an impossible day or time, such as a 31st in a
                // 30-day month; that is a usage error too.
                if (!date_possible(d)) return PARSE_USAGE;
                std::memcpy(o.date, d, sizeof d);
                o.date_given = 1;
                matched = true;
            }
        }
        // --host takes a port when one follows.
        if (!matched && std::strcmp(arg, "--host") == 0) {
            o.host = 1;
            // A next argument starting with a digit is taken as the port (1..65535); anything else
            // is left for the next round, so "--host --headless" reads both options and leaves
            // host_port as it was.
            if (has_value && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') {
                if (!option_integer_strict(argv[++i], 1, 65535, o.host_port)) return PARSE_USAGE;
            }
            matched = true;
        }
        // Needs three more arguments; with fewer, --trace-io falls through to the unknown-option
        // usage error.
        if (!matched && i + 3 < argc && std::strcmp(arg, "--trace-io") == 0) {
            o.trace_io = argv[i + 1];
            o.trace_from = microseconds_to_cycles(argv[i + 2]);
            o.trace_to = microseconds_to_cycles(argv[i + 3]);
            i += 3;
            matched = true;
        }
        // Flags are checked even when no argument follows, so one may come last.
        for (const FlagOption& f : FLAG)
            if (!matched && std::strcmp(arg, f.name) == 0) {
                o.*f.field = 1;
                matched = true;
            }
        if (!matched && std::strcmp(arg, "--version") == 0) return PARSE_VERSION;
        if (!matched && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) return PARSE_HELP;
        if (matched) continue;
        // Anything unmatched that starts with '-' is unknown; otherwise it names the game, which
        // may be given only once, bare or with --roms.
        if (arg[0] == '-' || o.roms) return PARSE_USAGE;
        o.roms = arg;
    }
    // These checks run after every argument is read, so the order on the line does not matter.
    // --scale must not be negative, and a headless run needs a frame count above 0.
    if (o.scale < 0 || o.turbo > 2 || (o.headless && o.frames <= 0)) return PARSE_USAGE;
    // The headless runner plays over the network with --netplay, the
    // window with --host or --join; never both ways at once.
    if (o.netplay && !o.headless) return PARSE_USAGE;
    // --host and --join belong to the window only and exclude each other.
    if ((o.host || o.join) && (o.headless || (o.host && o.join))) return PARSE_USAGE;
    // --player is accepted only together with --netplay.
    if (o.player && !o.netplay) return PARSE_USAGE;
    return PARSE_RUN;
}
