// Runs the Z80 core against the single-instruction conformance files: every
// case of every gzip JSON file in $TARN_VECTORS/z80 (default: the vectors
// folder beside the checkout). Each case sets the registers and memory,
// ticks the core until the instruction completes and compares the final
// registers, memory, port accesses, the number of clock cycles and the pins
// of every cycle.
//
// Usage: z80_conformance [substring]   (only files whose name contains it)
// Exit: 0 all pass, 1 a case failed, 77 the vectors folder is absent.
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/cores/z80.h"
#include "board/cores/z80_json.h"

namespace fs = std::filesystem;

namespace {

// Appends the whole decompressed file to `out` in 64 KiB chunks. gzread returns 0 at the end of
// the data and a negative value on error, so the read counts as good only when the loop stopped on
// 0.
bool read_gzip(const fs::path& path, std::string& out) {
    gzFile f = gzopen(path.string().c_str(), "rb");
    if (!f) return false;
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// Gives the integer stored under `key`, or -1 when the key is absent or null. Callers treat a
// negative result as "not given", as compare_state does when it skips fields.
int64_t num(const Json& obj, const char* key) {
    const Json* v = obj.get(key);
    return v && v->kind != Json::Null ? v->num : -1;
}

// One bus cycle, recorded or expected. `flags` has four letters in the order r, w, m, i, with '-'
// for an inactive pin; for example "r-m-" is a memory read.
struct Cycle {
    int addr;  // -1: not given
    int data;  // -1: nothing on the data bus
    std::string flags;
};

// `dir` is 'r' for a read, 'w' for a write and 'a' for the interrupt-acknowledge cycle that
// run_case logs itself. It is '?' when the file's direction string is empty.
struct PortAccess {
    int addr, value;
    char dir;
};

// What one case did, and the kinds of difference found.
struct Outcome {
    std::vector<std::string> state;  // names of final-state fields that differ
    std::vector<std::string> pins;   // kinds of per-cycle difference
    std::string detail;              // first difference, for the report
};

// The flat 64 KiB memory shared by every case. run_case zeroes the bytes it loaded or saw written,
// so each case starts from zeroed memory without clearing all of it.
struct Machine {
    uint8_t mem[65536] = {};
};

// Upper-case hexadecimal with no prefix or padding; for example 255 gives "FF".
std::string hex(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%X", v);
    return b;
}

// Starts from z80_init and then overwrites the registers from the initial state. Eight-bit halves
// are joined, so a=0x12 and f=0x34 give af 0x1234. ei and p become 0 or 1, and q keeps its value
// only when it is positive, so absent keys leave all three at 0.
void set_state(Z80& c, const Json& s) {
    z80_init(c);
    auto pair = [&](const char* hi, const char* lo) {
        return static_cast<uint16_t>((num(s, hi) << 8) | num(s, lo));
    };
    c.af = pair("a", "f");
    c.bc = pair("b", "c");
    c.de = pair("d", "e");
    c.hl = pair("h", "l");
    c.ix = static_cast<uint16_t>(num(s, "ix"));
    c.iy = static_cast<uint16_t>(num(s, "iy"));
    c.sp = static_cast<uint16_t>(num(s, "sp"));
    c.pc = static_cast<uint16_t>(num(s, "pc"));
    c.wz = static_cast<uint16_t>(num(s, "wz"));
    c.af2 = static_cast<uint16_t>(num(s, "af_"));
    c.bc2 = static_cast<uint16_t>(num(s, "bc_"));
    c.de2 = static_cast<uint16_t>(num(s, "de_"));
    c.hl2 = static_cast<uint16_t>(num(s, "hl_"));
    c.i = static_cast<uint8_t>(num(s, "i"));
    c.r = static_cast<uint8_t>(num(s, "r"));
    c.im = static_cast<uint8_t>(num(s, "im"));
    c.iff1 = static_cast<uint8_t>(num(s, "iff1"));
    c.iff2 = static_cast<uint8_t>(num(s, "iff2"));
    c.ei = static_cast<uint8_t>(num(s, "ei") > 0);
    c.p = static_cast<uint8_t>(num(s, "p") > 0);
    c.q = static_cast<uint8_t>(num(s, "q") > 0 ? num(s, "q") : 0);
}

// Checks each register that the final state names against the core, and skips the fields the file
// omits. Every differing name is collected, but detail keeps only the first difference found in
// the whole case.
void compare_state(const Z80& c, const Json& s, Outcome& out) {
    struct Field {
        const char* name;
        int64_t got;
    };
    // The order of this table decides which register mismatch is reported first.
    const Field fields[] = {
        {"a", c.af >> 8},   {"f", c.af & 0xFF},  {"b", c.bc >> 8},  {"c", c.bc & 0xFF}, {"d", c.de >> 8},
        {"e", c.de & 0xFF}, {"h", c.hl >> 8},    {"l", c.hl & 0xFF}, {"ix", c.ix},       {"iy", c.iy},
        {"sp", c.sp},       {"pc", c.pc},        {"wz", c.wz},       {"af_", c.af2},     {"bc_", c.bc2},
        {"de_", c.de2},     {"hl_", c.hl2},      {"i", c.i},         {"r", c.r},         {"im", c.im},
        {"iff1", c.iff1},   {"iff2", c.iff2},    {"ei", c.ei},       {"p", c.p},         {"q", c.q},
    };
    for (const Field& f : fields) {
        int64_t want = num(s, f.name);
        if (want < 0) continue;
        if (want != f.got) {
            out.state.push_back(f.name);
            if (out.detail.empty())
                out.detail = std::string(f.name) + " got " + hex(int(f.got)) + " want " + hex(int(want));
        }
    }
}

// Loads one case into memory and the core, ticks until the instruction is done, then compares
// registers, memory, ports, cycle count and pins. All differences are gathered, so the summary in
// main counts every kind, not only the first.
Outcome run_case(const Json& tc, Machine& m) {
    Outcome out;
    const Json* init = tc.get("initial");
    const Json* fin = tc.get("final");
    const Json* cyc = tc.get("cycles");
    // A case missing one of the three sections counts as a failure of kind "format" rather than
    // being skipped.
    if (!init || !fin || !cyc) {
        out.state.push_back("format");
        out.detail = "case without initial/final/cycles";
        return out;
    }

    std::vector<Cycle> want;
    for (const Json& e : cyc->items) {
        // Entries with fewer than three items are dropped, so the indexing below stays in range. A
        // null address or data value becomes -1.
        if (e.items.size() < 3) continue;
        want.push_back({e.items[0].is_null() ? -1 : int(e.items[0].num),
                        e.items[1].is_null() ? -1 : int(e.items[1].num), e.items[2].str});
    }
    // Expected port accesses. The values of the expected reads are also what the runner feeds to
    // the core on its port reads.
    std::vector<PortAccess> want_ports;
    if (const Json* ports = tc.get("ports"))
        for (const Json& e : ports->items)
            if (e.items.size() >= 3)
                want_ports.push_back({int(e.items[0].num), int(e.items[1].num), e.items[2].str.empty() ? '?' : e.items[2].str[0]});

    // Addresses loaded from the initial RAM, kept so they can be cleared once the case ends.
    std::vector<uint16_t> touched;
    if (const Json* ram = init->get("ram"))
        for (const Json& e : ram->items) {
            uint16_t a = static_cast<uint16_t>(e.items[0].num);
            m.mem[a] = static_cast<uint8_t>(e.items[1].num);
            touched.push_back(a);
        }

    Z80 c;
    set_state(c, *init);

    std::vector<Cycle> got;
    std::vector<PortAccess> got_ports;
    std::vector<uint16_t> written;
    size_t port_reads = 0;
    uint64_t pins = 0;
    int supplied = -1;  // data put on the bus after the previous cycle's read
    // Allows 64 cycles beyond the expected count, so a core that never reports completion stops
    // and is reported as "took N+ cycles".
    const size_t limit = want.size() + 64;
    bool done = false;
    while (got.size() < limit) {
        // Each call advances one clock. The returned pins describe this cycle and, once data has
        // been placed on them, go back into the next tick.
        pins = z80_tick(c, pins);
        const uint16_t addr = z80_addr(pins);
        std::string flags = "----";
        if (pins & Z80_RD) flags[0] = 'r';
        if (pins & Z80_WR) flags[1] = 'w';
        if (pins & Z80_MREQ) flags[2] = 'm';
        if (pins & Z80_IORQ) flags[3] = 'i';
        // On a write the core's own data bus is recorded. Otherwise the data shown is what the
        // runner supplied after the previous cycle's read, or -1.
        int data = (pins & Z80_WR) ? z80_data(pins) : supplied;
        got.push_back({addr, data, flags});
        // Cleared here, so a supplied byte stays on the bus for one tick only.
        supplied = -1;

        // Memory read: the byte is placed on the bus for the core to take on the next tick. Memory
        // write: the byte is stored and its address remembered for the unexpected-write check and
        // the cleanup.
        if ((pins & Z80_MREQ) && (pins & Z80_RD)) {
            supplied = m.mem[addr];
        } else if ((pins & Z80_MREQ) && (pins & Z80_WR)) {
            m.mem[addr] = z80_data(pins);
            written.push_back(addr);
        } else if ((pins & Z80_IORQ) && (pins & Z80_M1)) {
            supplied = 0xFF;
            got_ports.push_back({addr, 0xFF, 'a'});
        } else if ((pins & Z80_IORQ) && (pins & Z80_RD)) {
            // A port read takes the next expected read in file order, and port_reads only moves
            // forward. With expected reads of 0x12 and then 0x34, the core sees 0x12, then 0x34,
            // then 0xFF once none remain.
            int value = 0xFF;
            for (size_t i = port_reads; i < want_ports.size(); ++i)
                if (want_ports[i].dir == 'r') {
                    value = want_ports[i].value;
                    port_reads = i + 1;
                    break;
                }
            supplied = value;
            got_ports.push_back({addr, value, 'r'});
        } else if ((pins & Z80_IORQ) && (pins & Z80_WR)) {
            got_ports.push_back({addr, z80_data(pins), 'w'});
        }
        // Puts the byte on the data bits of pins, which the next z80_tick receives.
        if (supplied >= 0) pins = z80_set_data(pins, static_cast<uint8_t>(supplied));
        // Stops at the end of the instruction. If this never happens, done stays false and the
        // cycle-count check reports it.
        if (z80_opdone(c)) {
            done = true;
            break;
        }
    }

    // The checks run in this order: registers, memory, ports, cycle count, pins. That order
    // decides which difference ends up in detail.
    compare_state(c, *fin, out);

    // Memory: every byte the final state lists, and no write elsewhere.
    std::vector<uint16_t> listed;
    if (const Json* ram = fin->get("ram"))
        for (const Json& e : ram->items) {
            uint16_t a = static_cast<uint16_t>(e.items[0].num);
            listed.push_back(a);
            if (m.mem[a] != e.items[1].num) {
                out.state.push_back("ram");
                if (out.detail.empty())
                    out.detail = "ram[" + hex(a) + "] got " + hex(m.mem[a]) + " want " + hex(int(e.items[1].num));
            }
        }
    // Any written address that the final state does not list is an unexpected write, whatever
    // value was written.
    for (uint16_t a : written)
        if (std::find(listed.begin(), listed.end(), a) == listed.end()) {
            out.state.push_back("ram");
            if (out.detail.empty()) out.detail = "unexpected write to " + hex(a);
        }

    // Ports.
    bool ports_ok = got_ports.size() == want_ports.size();
    // Port accesses must match in count, order, address, direction and value; one mismatch fails
    // the whole list.
    for (size_t i = 0; ports_ok && i < got_ports.size(); ++i)
        ports_ok = got_ports[i].addr == want_ports[i].addr && got_ports[i].dir == want_ports[i].dir &&
                   got_ports[i].value == want_ports[i].value;
    if (!ports_ok) {
        out.state.push_back("ports");
        if (out.detail.empty()) out.detail = "port accesses differ";
    }

    // Clock cycles, then the pins cycle by cycle.
    if (!done || got.size() != want.size()) {
        out.state.push_back("cycles");
        if (out.detail.empty())
            out.detail = "took " + std::to_string(got.size()) + (done ? "" : "+") + " cycles, want " +
                         std::to_string(want.size());
    }
    // Pins are compared over the shorter list, so a count mismatch still reports per-cycle
    // differences where the two lists overlap.
    const size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i) {
        const Cycle& g = got[i];
        const Cycle& w = want[i];
        const char* kind = nullptr;
        // At most one kind is counted per cycle, checked in the order address, control, data, and
        // an address of -1 in the file is not compared. Each kind is counted once per case,
        // however many cycles differ.
        if (w.addr >= 0 && g.addr != w.addr)
            kind = "address";
        else if (g.flags != w.flags)
            kind = "control";
        else if (g.data != w.data)
            kind = "data";
        if (kind) {
            if (std::find(out.pins.begin(), out.pins.end(), kind) == out.pins.end()) out.pins.push_back(kind);
            if (out.detail.empty())
                out.detail = "cycle " + std::to_string(i) + " " + kind + ": got " + hex(g.addr) + " " +
                             (g.data < 0 ? "-" : hex(g.data)) + " " + g.flags + ", want " +
                             (w.addr < 0 ? "-" : hex(w.addr)) + " " + (w.data < 0 ? "-" : hex(w.data)) + " " + w.flags;
        }
    }

    // Zeroes only the loaded and written bytes, which is enough to leave the shared memory zeroed
    // for the next case.
    for (uint16_t a : touched) m.mem[a] = 0;
    for (uint16_t a : written) m.mem[a] = 0;
    return out;
}

}  // namespace

// Finds the vectors folder (TARN_VECTORS if set and non-empty, otherwise the built-in default). It
// runs each matching .json.gz file in name order and prints per-file counts, then totals per kind
// of difference.
int main(int argc, char** argv) {
    const char* env = std::getenv("TARN_VECTORS");
    fs::path root = env && *env ? fs::path(env) : fs::path(TARN_DEFAULT_VECTORS);
    fs::path dir = root / "z80";
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::printf("z80: skipped, no conformance vectors at %s\n", dir.string().c_str());
        // 77 is the exit status commonly taken by test harnesses to mean "skipped".
        return 77;
    }
    const std::string filter = argc > 1 ? argv[1] : "";

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().filename().string().ends_with(".json.gz")) files.push_back(e.path());
    // Sorted because directory_iterator gives no fixed order, which keeps the report order stable.
    std::sort(files.begin(), files.end());

    // Static, so the 64 KiB memory is off the stack and reused across all files.
    static Machine machine;
    long passed = 0, failed = 0;
    std::map<std::string, long> state_kinds, pin_kinds;
    for (const fs::path& path : files) {
        const std::string name = path.filename().string();
        if (!filter.empty() && name.find(filter) == std::string::npos) continue;
        std::string text;
        Json doc;
        // A file that cannot be read, cannot be parsed or is not an array counts as one failure,
        // and the remaining files still run.
        if (!read_gzip(path, text) || !JsonReader(text).parse(doc) || doc.kind != Json::Array) {
            std::printf("%-24s unreadable\n", name.c_str());
            ++failed;
            continue;
        }
        long file_pass = 0, file_fail = 0;
        std::string first;
        for (const Json& tc : doc.items) {
            Outcome o = run_case(tc, machine);
            // A case passes only when neither state nor pin differences were found.
            if (o.state.empty() && o.pins.empty()) {
                ++file_pass;
                continue;
            }
            ++file_fail;
            for (const std::string& k : o.state) ++state_kinds[k];
            for (const std::string& k : o.pins) ++pin_kinds[k];
            // Only the first failing case of each file is named in the report; a case without a
            // name prints "?".
            if (first.empty()) {
                const Json* nm = tc.get("name");
                first = (nm ? nm->str : std::string("?")) + ": " + o.detail;
            }
        }
        passed += file_pass;
        failed += file_fail;
        if (file_fail)
            std::printf("%-24s %ld/%ld  first failure %s\n", name.c_str(), file_pass, file_pass + file_fail,
                        first.c_str());
        else
            std::printf("%-24s %ld/%ld\n", name.c_str(), file_pass, file_pass + file_fail);
    }
    // Totals over all files; std::map prints the kinds in alphabetical order.
    for (const auto& [k, n] : state_kinds) std::printf("final state differs in %s: %ld cases\n", k.c_str(), n);
    for (const auto& [k, n] : pin_kinds) std::printf("cycle pins differ in %s: %ld cases\n", k.c_str(), n);
    std::printf("z80: %ld passed, %ld failed\n", passed, failed);
    // Any failure, including an unreadable file, gives exit status 1.
    return failed ? 1 : 0;
}
