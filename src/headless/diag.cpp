// Diagnostics of the headless runner. Every variable is read and checked
// once before the run (a value that does not read is a usage error, so a
// long trace run never starts with a setting silently off); the hooks then
// work from the checked values without allocating, except where they write
// a requested file.
#include "headless/diag.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/bus.h"
#include "board/runtime.h"
#include "board/video.h"
#include "features/ffwd.h"
#include "features/profile.h"
#include "files/fileio.h"
#include "files/output.h"
#include "headless/headless.h"
#include "files/syspath.h"

namespace {

// Upper bound used by good_path; a longer path makes the variable a usage error instead of being
// cut short.
constexpr size_t PATH_MAX_CHARS = 1023;
// read_poke refuses QW_POKE with exit code 2 once a value holds more than this many entries, so
// the per-frame scan in diag_after_frame_pokes stays bounded.
constexpr int MAX_POKES = 2048;
// Bus range of work RAM; ram_byte keeps only the low 16 bits, so 100000 maps to vx.ram[0] and
// 10FFFF to vx.ram[FFFF].
constexpr uint32_t RAM_FIRST = 0x100000, RAM_LAST = 0x10FFFF;
// 240 lines of 768 cycles: where the frame's vertical blank begins.
constexpr int64_t VISIBLE_CYCLES = 240 * 768;

// One QW_POKE entry: after frame `frame` ends, the byte at `address` is set to `value`.
struct Poke {
    uint64_t frame;
    uint32_t address;
    uint8_t value;
};

// A "FRAME,PATH" request; `on` is set only after read_frame_path accepts the whole value, and
// `frame` is compared for equality, so the request fires on one frame only.
struct FileRequest {
    bool on = false;
    uint64_t frame = 0;
    std::string path;
};

// The checked settings.
struct Settings {
    // Set by QW_WATCH_PC: the hook prints a W line each time the PC equals watch_pc, from frame
    // watch_from on.
    bool watch = false;
    uint32_t watch_pc = 0;
    uint64_t watch_from = 0;
    bool count = false;
    uint32_t count_pc = 0;
    // Empty means no per-frame count file; the summary line is still printed.
    std::string count_path;
    bool trace = false;
    std::string trace_path;
    // Inclusive cycle window for QW_TRACE_INSTR; both bounds are at most INT64_MAX and trace_from
    // never exceeds trace_to.
    int64_t trace_from = 0, trace_to = 0;
    bool trace_regs = false;
    bool watch_write = false;
    uint32_t watch_write_address = 0;
    // Empty leaves the read trace off.
    std::string reads_path;
    bool kill_enemies = false;
    int kill_enemies_max = 0;
    uint64_t kill_enemies_from = 0;
    bool kill_flag = false;
    // Index into vx.ram (at most FFFF), written with FF on each vertical blank of frames from
    // kill_flag_from up to, but not including, kill_flag_until.
    uint32_t kill_flag_offset = 0;
    uint64_t kill_flag_from = 0, kill_flag_until = UINT64_MAX;
    // Lowest health reported by trace_life; 0 keeps it off, since diag_vblank tests trace_life >
    // 0.
    int trace_life = 0;
    std::vector<Poke> pokes;
    FileRequest sprites;
    FileRequest capture;
    // Inclusive sprite range for the capture, with first never above last.
    int capture_first = 0, capture_last = 0;
    bool registers = false;
    // Kept sorted by read_dump_v so dump_at_vblank can use binary_search.
    std::vector<uint64_t> dump_v;
    std::string dump_dir = ".";
    bool dump_vram = false;
};

// The single settings instance: diag_check resets it, the readers fill it, and every hook reads it
// afterwards.
Settings s;

// Run state.
FILE* trace_file = nullptr;
// Opened lazily by the first count_after_frame, not by diag_setup.
FILE* count_file = nullptr;
// The files behind trace_file, count_file and vx_trace_reads.
OutputFile trace_out, count_out, reads_out;
// Makes create_trace run once even when opening fails, so the error is not repeated every frame.
bool count_file_tried = false;
uint64_t count_frame = 0, count_total = 0, frames_counted = 0, frames_without_loop = 0;
// Vertical blanks seen since diag_setup; the first diag_vblank makes it 1, and QW_DUMP_V numbers
// are matched against it.
uint64_t n_vblanks = 0;
// Sticky: any failed write sets it, and nothing but diag_setup clears it; diag_output_failed
// reports it.
bool failed = false;
// True between diag_setup and diag_end; diag_vblank and diag_end do nothing while it is false.
bool hooks_on = false;

struct LifeSeen {
    uint32_t object, handler;
};
// Once 512 pairs are stored, new pairs are still printed but not remembered, so they may print
// again on later blanks.
constexpr int LIFE_REMEMBERED = 512;
LifeSeen life_seen[LIFE_REMEMBERED];
int life_count = 0;

// ---- Reading the values --------------------------------------------------

int refuse(const char* name, const char* value, const char* expected) {
    // Returns 2, which diag_check passes straight back as the usage-error exit code.
    std::fprintf(stderr, "%s: \"%s\" is not valid; expected %s\n", name, value, expected);
    return 2;
}

// An unsigned number in `base` with nothing else, at most `max`.
bool read_unsigned(const std::string& text, int base, uint64_t max, uint64_t& out) {
    // Twenty characters is enough for UINT64_MAX in decimal. The character check rejects signs,
    // spaces and a "0x" prefix, which strtoull would otherwise accept; "-1" would wrap to a huge
    // value.
    if (text.empty() || text.size() > 20) return false;
    for (char c : text)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    // errno is cleared so an ERANGE seen here comes from this call alone.
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text.c_str(), &end, base);
    if (errno == ERANGE || *end || v > max) return false;
    out = v;
    return true;
}

// Once max_parts - 1 pieces are cut, the last part keeps the rest, separators included:
// split("5,a,b", ',', 2) gives "5" and "a,b". Even empty text yields one part, so callers may read
// element 0 without a size check.
std::vector<std::string> split(const std::string& text, char sep, size_t max_parts = SIZE_MAX) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < max_parts) {
        const size_t at = text.find(sep, start);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool good_path(const std::string& path) { return !path.empty() && path.size() <= PATH_MAX_CHARS; }

// "FRAME,PATH" (the path is the rest of the value).
bool read_frame_path(const std::string& text, FileRequest& r) {
    // Only the first comma splits, so the path itself may hold commas.
    const std::vector<std::string> parts = split(text, ',', 2);
    if (parts.size() != 2 || !good_path(parts[1])) return false;
    if (!read_unsigned(parts[0], 10, UINT64_MAX, r.frame)) return false;
    r.on = true;
    r.path = parts[1];
    return true;
}

// Comma-separated numbers, every one of them valid.
bool read_list(const std::string& text, int base, uint64_t max, std::vector<uint64_t>& out) {
    out.clear();
    for (const std::string& item : split(text, ',')) {
        uint64_t v = 0;
        if (!read_unsigned(item, base, max, v)) return false;
        out.push_back(v);
    }
    return true;
}

// Each variable: its name, and a reader that fills `s` and returns 0 or 2.
using Reader = int (*)(const char* name, const char* value);

// "1A2B,300" gives pc 1A2B from frame 300; "1A2B" alone watches from frame 0.
int read_watch_pc(const char* name, const char* value) {
    const std::vector<std::string> p = split(value, ',');
    uint64_t pc = 0, from = 0;
    if (p.size() > 2 || !read_unsigned(p[0], 16, 0xFFFFFF, pc) ||
        (p.size() == 2 && !read_unsigned(p[1], 10, UINT64_MAX, from)))
        return refuse(name, value, "PC[,FRAME]: a hexadecimal address up to FFFFFF and a frame number");
    s.watch = true;
    s.watch_pc = static_cast<uint32_t>(pc);
    s.watch_from = from;
    return 0;
}

int read_count_pc(const char* name, const char* value) {
    uint64_t pc = 0;
    if (!read_unsigned(value, 16, 0xFFFFFF, pc)) return refuse(name, value, "a hexadecimal address up to FFFFFF");
    s.count = true;
    s.count_pc = static_cast<uint32_t>(pc);
    return 0;
}

int read_count_file(const char* name, const char* value) {
    if (!good_path(value)) return refuse(name, value, "a file name");
    s.count_path = value;
    return 0;
}

int read_trace_instr(const char* name, const char* value) {
    // The path may hold commas: the two numbers are the last two items.
    const std::string text = value;
    // "out,1.txt,100,200" finds the last comma before "200" and the one before it in front of
    // "100", leaving "out,1.txt" as the path. The second == 0 test keeps second - 1 from wrapping.
    const size_t second = text.rfind(',');
    const size_t first = second == std::string::npos || second == 0 ? std::string::npos : text.rfind(',', second - 1);
    uint64_t from = 0, to = 0;
    // INT64_MAX as the maximum lets both values be cast to int64_t unchanged.
    if (first == std::string::npos || !good_path(text.substr(0, first)) ||
        !read_unsigned(text.substr(first + 1, second - first - 1), 10, INT64_MAX, from) ||
        !read_unsigned(text.substr(second + 1), 10, INT64_MAX, to) || to < from)
        return refuse(name, value, "FILE,FIRST,LAST with cycle counts from 0 and FIRST not above LAST");
    s.trace = true;
    s.trace_path = text.substr(0, first);
    s.trace_from = static_cast<int64_t>(from);
    s.trace_to = static_cast<int64_t>(to);
    return 0;
}

int read_trace_regs(const char*, const char*) {
    s.trace_regs = true;
    return 0;
}

int read_watch_w(const char* name, const char* value) {
    uint64_t a = 0;
    if (!read_unsigned(value, 16, 0xFFFFFF, a)) return refuse(name, value, "a hexadecimal address up to FFFFFF");
    s.watch_write = true;
    // The low bit is cleared so the watched address is a word address: 10A3 becomes 10A2.
    s.watch_write_address = static_cast<uint32_t>(a) & 0xFFFFFE;
    return 0;
}

int read_trace_reads(const char* name, const char* value) {
    if (!good_path(value)) return refuse(name, value, "a file name");
    s.reads_path = value;
    return 0;
}

int read_kill_flag(const char* name, const char* value) {
    const std::vector<std::string> p = split(value, ',');
    // UNTIL defaults to UINT64_MAX, and until <= from is refused, so the frame window is never
    // empty.
    uint64_t offset = 0, from = 0, until = UINT64_MAX;
    if (p.size() < 2 || p.size() > 3 || !read_unsigned(p[0], 16, 0xFFFF, offset) ||
        !read_unsigned(p[1], 10, UINT64_MAX, from) || (p.size() == 3 && !read_unsigned(p[2], 10, UINT64_MAX, until)) ||
        until <= from)
        return refuse(name, value,
                      "OFFSET,FROM[,UNTIL]: a hexadecimal work-RAM offset up to FFFF and frames with FROM below UNTIL");
    s.kill_flag = true;
    s.kill_flag_offset = static_cast<uint32_t>(offset);
    s.kill_flag_from = from;
    s.kill_flag_until = until;
    return 0;
}

int read_kill_enemies(const char* name, const char* value) {
    const std::vector<std::string> p = split(value, ',');
    uint64_t max = 0, from = 0;
    if (p.size() != 2 || !read_unsigned(p[0], 10, 0x7FFF, max) || !read_unsigned(p[1], 10, UINT64_MAX, from))
        return refuse(name, value, "MAX,FROM: the highest health removed (0 to 32767) and the first frame");
    s.kill_enemies = true;
    s.kill_enemies_max = static_cast<int>(max);
    s.kill_enemies_from = from;
    return 0;
}

int read_trace_life(const char* name, const char* value) {
    uint64_t n = 0;
    // Values up to 6FFF are accepted; 0 leaves the life trace off.
    if (!read_unsigned(value, 10, 0x6FFF, n)) return refuse(name, value, "a health from 0 to 28671 (0: off)");
    s.trace_life = static_cast<int>(n);
    return 0;
}

int read_poke(const char* name, const char* value) {
    // Each QW_POKE value replaces any earlier list.
    s.pokes.clear();
    for (const std::string& entry : split(value, ';')) {
        if (entry.empty()) continue;  // a trailing ";"
        const std::vector<std::string> p = split(entry, ',');
        uint64_t frame = 0, address = 0, byte = 0;
        if (p.size() != 3 || !read_unsigned(p[0], 10, UINT64_MAX, frame) ||
            !read_unsigned(p[1], 16, 0xFFFFFF, address) || !read_unsigned(p[2], 16, 0xFF, byte))
            return refuse(name, value, "entries FRAME,ADDRESS,BYTE separated by \";\" (address and byte hexadecimal)");
        // Checked before the push, so exactly 2048 entries are accepted and the next one is
        // refused.
        if (s.pokes.size() == MAX_POKES) {
            std::fprintf(stderr, "%s: more than %d entries\n", name, MAX_POKES);
            return 2;
        }
        s.pokes.push_back({frame, static_cast<uint32_t>(address), static_cast<uint8_t>(byte)});
    }
    return 0;
}

// Only checks the value, so a bad one still stops the run early; the parsed request is dropped.
int read_save_state(const char* name, const char* value) {
    FileRequest r;
    if (!read_frame_path(value, r)) return refuse(name, value, "FRAME,FILE");
    return 0;  // the runner itself writes the state
}

int read_dump_sprites(const char* name, const char* value) {
    if (!read_frame_path(value, s.sprites)) return refuse(name, value, "FRAME,FILE");
    return 0;
}

int read_capture_sprites(const char* name, const char* value) {
    // Splitting into at most four parts lets the file name hold commas.
    const std::vector<std::string> p = split(value, ',', 4);
    uint64_t frame = 0, a = 0, b = 0;
    if (p.size() != 4 || !read_unsigned(p[0], 10, UINT64_MAX, frame) ||
        !read_unsigned(p[1], 10, VX_SPRITES - 1, a) || !read_unsigned(p[2], 10, VX_SPRITES - 1, b) || b < a ||
        !good_path(p[3]))
        return refuse(name, value, "FRAME,FIRST,LAST,FILE with sprites 0 to 380 and FIRST not above LAST");
    s.capture = {true, frame, p[3]};
    s.capture_first = static_cast<int>(a);
    s.capture_last = static_cast<int>(b);
    return 0;
}

int read_registers(const char*, const char*) {
    s.registers = true;
    return 0;
}

// Duplicates are accepted; a repeated number still gives one dump per blank, because binary_search
// only tests membership.
int read_dump_v(const char* name, const char* value) {
    if (!read_list(value, 10, UINT64_MAX, s.dump_v))
        return refuse(name, value, "vertical-blank numbers separated by commas");
    std::sort(s.dump_v.begin(), s.dump_v.end());
    return 0;
}

int read_dump_dir(const char* name, const char* value) {
    if (!good_path(value)) return refuse(name, value, "a folder");
    s.dump_dir = value;
    return 0;
}

int read_dump_vram(const char*, const char*) {
    s.dump_vram = true;
    return 0;
}

// Only checks the value so that an error is reported up front; the list is thrown away.
int read_catalog_prefix(const char* name, const char* value) {
    std::vector<uint64_t> commands;
    if (!read_list(value, 16, 0xFF, commands))
        return refuse(name, value, "sound commands 0 to FF in hexadecimal, separated by commas");
    return 0;  // the catalogue reads it itself
}

struct Variable {
    const char* name;
    Reader read;
};

// diag_check reads the variables in this order and stops at the first invalid one, so a later bad
// value is not reported in the same run.
constexpr Variable VARIABLES[] = {
    {"QW_WATCH_PC", read_watch_pc},       {"QW_COUNT_PC", read_count_pc},
    {"QW_COUNT_FILE", read_count_file},   {"QW_TRACE_INSTR", read_trace_instr},
    {"QW_TRACE_REGS", read_trace_regs},   {"QW_WATCH_W", read_watch_w},
    {"QW_TRACE_READS", read_trace_reads}, {"QW_KILL_FLAG", read_kill_flag},
    {"QW_KILL_ENEMIES", read_kill_enemies},
    {"QW_TRACE_LIFE", read_trace_life},   {"QW_POKE", read_poke},
    {"QW_SAVE_STATE", read_save_state},   {"QW_DUMP_SPRITES", read_dump_sprites},
    {"QW_CAPTURE_SPRITES", read_capture_sprites}, {"QW_REGISTERS", read_registers},
    {"QW_DUMP_V", read_dump_v},           {"QW_DUMP_DIR", read_dump_dir},
    {"QW_DUMP_VRAM", read_dump_vram},     {"QW_CATALOG_PREFIX", read_catalog_prefix},
};

// ---- Memory seen by the diagnostics --------------------------------------

// A word as the 68000 would read it from ROM or RAM; other areas (I/O,
// whose reads act on the board) read as FFFF without being touched.
uint16_t peek16(uint32_t address) {
    // The address is rounded down to even, and its top nibble picks a 1 MB area: 0x10A3 reads the
    // word at 0x10A2 through area 0. Only areas 0, 1, 2, C and D go through bus_r16.
    const uint32_t a = address & 0xFFFFFE;
    switch (a >> 20) {
    case 0x0:
    case 0x1:
    case 0x2:
    case 0xC:
    case 0xD: return bus_r16(a);
    default: return 0xFFFF;
    }
}

// Big-endian: the word at `address` becomes the high half.
uint32_t peek32(uint32_t address) { return static_cast<uint32_t>(peek16(address)) << 16 | peek16(address + 2); }

// Returns a reference, so pokes and the kill flag write through it; 0x10ABCD reaches vx.ram[ABCD].
uint8_t& ram_byte(uint32_t address) { return vx.ram[address & 0xFFFF]; }

// High byte first, as the 68000 stores words.
uint16_t ram_word(uint32_t address) {
    return static_cast<uint16_t>(ram_byte(address) << 8 | ram_byte(address + 1));
}

uint32_t ram_long(uint32_t address) { return static_cast<uint32_t>(ram_word(address)) << 16 | ram_word(address + 2); }

// ---- The instruction hook --------------------------------------------------

void watch_line(const CpuState& c) {
    // "ret" is the long at the stack pointer A7, so A7 itself is not printed with A0 to A6. The
    // line ends with twelve words read from A0 onward.
    std::printf("W f=%" PRIu64 " c=%" PRId64 " ret=%06X", vx.frame_counter, c.cycles, peek32(c.a[7]));
    for (int i = 0; i < 8; ++i) std::printf(" D%d=%08X", i, c.d[i]);
    for (int i = 0; i < 7; ++i) std::printf(" A%d=%08X", i, c.a[i]);
    std::printf(" [A0]=");
    for (int i = 0; i < 12; ++i) std::printf("%04X", peek16(c.a[0] + 2 * static_cast<uint32_t>(i)));
    std::printf("\n");
}

// Runs before every instruction once diag_setup installs it. count_frame is zeroed by
// count_after_frame, and the trace window includes both ends.
void instruction_hook(const CpuState& c) {
    if (s.watch && c.pc == s.watch_pc && vx.frame_counter >= s.watch_from) watch_line(c);
    if (s.count && c.pc == s.count_pc) ++count_frame;
    if (trace_file && c.cycles >= s.trace_from && c.cycles <= s.trace_to) {
        std::fprintf(trace_file, "C=%" PRId64 " %06X:", c.cycles, c.pc);
        if (s.trace_regs)
            for (int i = 0; i < 8; ++i) std::fprintf(trace_file, " D%d=%08X", i, c.d[i]);
        std::fputc('\n', trace_file);
    }
}

// On success, returns the stream owned by `out`. On failure it sets `failed` and returns null, so
// only that trace is off and the run goes on.
FILE* create_trace(const char* variable, OutputFile& out, const std::string& path) {
    if (output_open(out, path.c_str()) == 0) return out.file;
    std::fprintf(stderr, "%s: could not create %s; that trace is off\n", variable, path.c_str());
    failed = true;
    return nullptr;
}

// ---- Vertical-blank duties -------------------------------------------------

void dump_at_vblank() {
    // Runs only for listed blank numbers: blank 42 writes "/ram_port_v000042.bin" under dump_dir.
    if (!std::binary_search(s.dump_v.begin(), s.dump_v.end(), n_vblanks)) return;
    char name[64];
    std::snprintf(name, sizeof name, "/ram_port_v%06" PRIu64 ".bin", n_vblanks);
    std::string path = s.dump_dir + name;
    if (write_file_atomic(path.c_str(), vx.ram, sizeof vx.ram) != 0) {
        std::fprintf(stderr, "Could not write %s\n", path.c_str());
        failed = true;
    }
    if (!s.dump_vram) return;
    // A static buffer avoids allocating per dump. Each VRAM word is stored high byte first, so the
    // file's byte order does not depend on the host.
    static uint8_t vram[sizeof vx.vram];
    for (size_t i = 0; i < sizeof vx.vram / 2; ++i) {
        vram[2 * i] = static_cast<uint8_t>(vx.vram[i] >> 8);
        vram[2 * i + 1] = static_cast<uint8_t>(vx.vram[i]);
    }
    std::snprintf(name, sizeof name, "/vram_port_v%06" PRIu64 ".bin", n_vblanks);
    path = s.dump_dir + name;
    if (write_file_atomic(path.c_str(), vram, sizeof vram) != 0) {
        std::fprintf(stderr, "Could not write %s\n", path.c_str());
        failed = true;
    }
}

bool life_remembered(uint32_t object, uint32_t handler) {
    for (int i = 0; i < life_count; ++i)
        if (life_seen[i].object == object && life_seen[i].handler == handler) return true;
    return false;
}

// Objects of the game's list with at least the asked health, each (object,
// handler) pair printed once.
void trace_life() {
    // Object list 0 in the profile means there is no list to walk. The first object is the long at
    // head+8 and each next one sits at object+8. The walk stops after 400 steps, when a pointer
    // leaves the checked range, or when it comes back to head.
    const uint32_t head = game_profile.object_list;
    if (!head) return;
    uint32_t object = ram_long(head + 8);
    for (int visited = 0; visited < 400 && object >= RAM_FIRST && object <= 0x10EFFF && object != head; ++visited) {
        const uint32_t handler = ram_long(object);
        // Read as signed 16 bits, so values at or above 8000 hexadecimal become negative and fall
        // below any positive threshold.
        const int health = static_cast<int16_t>(ram_word(object + game_profile.health_offset));
        if (health < 0x7000 && health >= s.trace_life && !life_remembered(object, handler)) {
            if (life_count < LIFE_REMEMBERED) life_seen[life_count++] = {object, handler};
            // The mission byte is printed one-based, and parent is the long at object+12.
            std::printf("life f=%" PRIu64 " m=%d obj=%06X rt=%06X life=%d parent=%06X\n", vx.frame_counter,
                        ram_byte(game_profile.mission_address) + 1, object, handler, health,
                        ram_long(object + 12));
        }
        object = ram_long(object + 8);
    }
}

// ---- After-frame reports ---------------------------------------------------

void dump_sprites() {
    std::string text;
    char line[128];
    for (int i = 0; i < VX_SPRITES; ++i) {
        const VxDebugBox& b = vx_dbg.boxes[i];
        // A box with x1 below x0 means the video chip recorded no box for that sprite, so the
        // sprite is left out.
        if (b.x1 < b.x0) continue;
        const uint16_t attr = vx.vram[i * 64 + 1];
        // Bits 4 to 7 of attr become tile bits 16 to 19: attr 0030 adds 30000 to the tile number.
        const uint32_t tile = vx.vram[i * 64] | ((attr << 12) & 0xF0000u);
        std::snprintf(line, sizeof line, "%3d box %4d,%4d-%4d,%4d scb2 %04X scb3 %04X scb4 %04X tile0 %05X attr %04X\n",
                      i, b.x0, b.y0, b.x1, b.y1, vx.vram[0x8000 + i], vx.vram[0x8200 + i], vx.vram[0x8400 + i], tile,
                      attr);
        text += line;
    }
    if (write_file_atomic(s.sprites.path.c_str(), text.data(), text.size()) != 0) {
        std::fprintf(stderr, "Could not write %s\n", s.sprites.path.c_str());
        failed = true;
    }
}

// The selected sprites alone, magenta where none drew, written through the
// runner's BMP writer; the frame buffer is put back afterwards.
void capture_sprites() {
    // Static, so frame-sized buffers are neither on the stack nor allocated; the static_assert
    // ensures the swap below copies the whole frame.
    static uint32_t picture[VX_SCREEN_W * VX_SCREEN_H];
    static uint32_t kept[VX_SCREEN_W * VX_SCREEN_H];
    static_assert(sizeof picture == sizeof vx.frame);
    vx_video_capture_sprites(picture, s.capture_first, s.capture_last);
    for (uint32_t& p : picture)
        if (p == 0) p = 0xFFFF00FFu;
    // save_bmp writes vx.frame, so the picture is swapped in and the frame is restored before the
    // result is checked, leaving later frames and reports with the real image.
    std::memcpy(kept, vx.frame, sizeof kept);
    std::memcpy(vx.frame, picture, sizeof picture);
    const int result = save_bmp(s.capture.path.c_str());
    std::memcpy(vx.frame, kept, sizeof kept);
    if (result != 0) {
        std::fprintf(stderr, "Could not write %s\n", s.capture.path.c_str());
        failed = true;
    }
}

void count_after_frame() {
    ++frames_counted;
    count_total += count_frame;
    if (count_frame == 0) ++frames_without_loop;
    if (!s.count_path.empty() && !count_file_tried) {
        count_file_tried = true;
        count_file = create_trace("QW_COUNT_FILE", count_out, s.count_path);
    }
    // One character per frame: 3 passes write '3', and 10 or more write '+'.
    if (count_file) std::fputc(count_frame < 10 ? static_cast<int>('0' + count_frame) : '+', count_file);
    count_frame = 0;
}

}  // namespace

// Must run before diag_setup. Each variable is fetched with env_text, unset ones are skipped, and
// the first nonzero reader result is returned.
int diag_check() {
    s = Settings{};
    for (const Variable& v : VARIABLES) {
        const char* value = env_text(v.name);
        if (!value) continue;
        if (int r = v.read(v.name, value)) return r;
    }
    return 0;
}

// Resets the per-run counters and opens the requested files. When the read trace opens and
// trace_io_given is false, its window is widened to the whole run.
void diag_setup(bool trace_io_given) {
    failed = false;
    count_frame = count_total = frames_counted = frames_without_loop = 0;
    n_vblanks = 0;
    life_count = 0;
    count_file = nullptr;
    count_file_tried = false;
    // Only warns; the entries stay in the list, and diag_after_frame_pokes skips them.
    for (const Poke& p : s.pokes)
        if (p.address < RAM_FIRST || p.address > RAM_LAST)
            std::fprintf(stderr, "QW_POKE: %06X is outside work RAM (100000-10FFFF); that entry writes nothing\n",
                         p.address);
    if (s.watch_write) vx_watch_write = s.watch_write_address;
    if (!s.reads_path.empty()) {
        vx_trace_reads = create_trace("QW_TRACE_READS", reads_out, s.reads_path);
        if (vx_trace_reads && !trace_io_given) {
            vx_trace_from = 0;
            vx_trace_to = INT64_MAX;
        }
    }
    if (s.trace) trace_file = create_trace("QW_TRACE_INSTR", trace_out, s.trace_path);
    // The hook is installed only when a watch, count or open trace needs it.
    if (s.watch || s.count || trace_file) {
        // The hook sees every instruction only when none runs translated.
        rc_interpreter_only = 1;
        rc_trace = instruction_hook;
    }
    // The sprite list needs the video chip to keep each sprite's box.
    if (s.sprites.on) {
        vx_video_debug_reset_boxes();
        vx_dbg.enabled = 1;
    }
    hooks_on = true;
}

// Lets the runner skip calling diag_vblank when no vertical-blank duty is set.
bool diag_wants_vblank() {
    return hooks_on && (!s.dump_v.empty() || s.kill_enemies || s.kill_flag || s.trace_life > 0);
}

void diag_vblank() {
    if (!hooks_on) return;
    // Counted before dumping, so the first blank is number 1.
    ++n_vblanks;
    if (!s.dump_v.empty()) dump_at_vblank();
    if (s.kill_enemies && vx.frame_counter >= s.kill_enemies_from) ffwd_kill(s.kill_enemies_max, 0, 0);
    if (s.kill_flag && vx.frame_counter >= s.kill_flag_from && vx.frame_counter < s.kill_flag_until)
        vx.ram[s.kill_flag_offset] = 0xFF;
    if (s.trace_life > 0) trace_life();
}

// Called by the runner with the finished frame's number. When several entries match one address on
// the same frame, the last one in the list wins.
void diag_after_frame_pokes(uint64_t frame) {
    for (const Poke& p : s.pokes)
        if (p.frame == frame && p.address >= RAM_FIRST && p.address <= RAM_LAST) ram_byte(p.address) = p.value;
}

void diag_after_frame(uint64_t frame) {
    if (s.count) count_after_frame();
    if (s.sprites.on && s.sprites.frame == frame) dump_sprites();
    if (s.capture.on && s.capture.frame == frame) capture_sprites();
}

void diag_registers(FILE* f, uint64_t frame) {
    if (!s.registers) return;
    const CpuState& c = vx_cpu;
    std::fprintf(f, "R %" PRIu64 " %06X %04X", frame, c.pc & 0xFFFFFF, cpu_sr(c));
    for (uint32_t d : c.d) std::fprintf(f, " %08X", d);
    for (uint32_t a : c.a) std::fprintf(f, " %08X", a);
    // The last field is how many cycles the CPU ran past the start of the vertical blank
    // (frame_base + 184320). For example, cycles = frame_base + 184370 prints 50, and a negative
    // value means the blank had not yet begun.
    std::fprintf(f, " exceso=%" PRId64 "\n", c.cycles - vx.frame_base - VISIBLE_CYCLES);
}

void diag_summary() {
    if (!s.count) return;
    // With no frames counted, dividing by 1 gives 0% instead of dividing by zero.
    const double base = frames_counted ? static_cast<double>(frames_counted) : 1.0;
    std::printf("PC %06X: %" PRIu64 " times in %" PRIu64 " frames; frames without passing: %" PRIu64 " (%.1f%%)\n",
                s.count_pc, count_total, frames_counted, frames_without_loop,
                100.0 * static_cast<double>(frames_without_loop) / base);
}

void diag_end() {
    if (!hooks_on) return;
    // Cleared first, so a second diag_end does nothing. rc_trace is unhooked before its file is
    // closed.
    hooks_on = false;
    rc_trace = nullptr;
    // Each trace takes its name only now, whole.
    auto close = [](FILE*& f, OutputFile& out, const char* what) {
        if (!f) return;
        f = nullptr;
        if (output_finish(out) != 0) {
            std::fprintf(stderr, "%s: the trace could not be written whole\n", what);
            failed = true;
        }
    };
    close(trace_file, trace_out, "QW_TRACE_INSTR");
    close(count_file, count_out, "QW_COUNT_FILE");
    close(vx_trace_reads, reads_out, "QW_TRACE_READS");
    // Restores the board's watch and box recording to off, as they were before diag_setup.
    if (s.watch_write) vx_watch_write = 0;
    if (s.sprites.on) vx_dbg.enabled = 0;
}

// True if any requested file or trace failed during the run.
bool diag_output_failed() { return failed; }
