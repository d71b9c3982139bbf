// Runs the 68000 single-instruction conformance vectors against the core.
//
//   m68k_conformance [folder] [-v] [-f NAME]
//
// folder: a folder of *.json.bin files, or one holding an m68000/ folder of
// them; default $TARN_VECTORS, else the build's default vectors folder.
// -v prints every failing case (default: the first three of each file);
// -f runs only files whose name starts with NAME.
//
// Each case sets the registers and memory, executes one instruction and
// compares registers, status register, memory and the cycle total (the
// core's count plus the runtime's correction). Files of instructions whose
// reference data is marked uncertain (TAS, TRAPV) are reported separately
// and do not fail the run. Exit code 77 (skipped) without vectors.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/cores/m68k.h"
#include "board/rc_cycles.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> mem(1u << 24);
std::vector<uint32_t> touched;
int reset_calls = 0;

void touch(uint32_t a) { touched.push_back(a & 0xFFFFFF); }

void map_fetch_pages(bool on) {
    for (uint32_t page = 0; page < M68K_FETCH_PAGES; ++page)
        m68k_fetch_page[page] = on ? mem.data() + (page << M68K_FETCH_PAGE_BITS) : nullptr;
}

}  // namespace

uint8_t m68k_read_memory_8(uint32_t a) { return mem[a & 0xFFFFFF]; }
uint16_t m68k_read_memory_16(uint32_t a) {
    a &= 0xFFFFFF;
    return static_cast<uint16_t>(mem[a] << 8 | mem[(a + 1) & 0xFFFFFF]);
}
uint32_t m68k_read_memory_32(uint32_t a) {
    return static_cast<uint32_t>(m68k_read_memory_16(a)) << 16 | m68k_read_memory_16(a + 2);
}
void m68k_write_memory_8(uint32_t a, uint8_t v) {
    touch(a);
    mem[a & 0xFFFFFF] = v;
}
void m68k_write_memory_16(uint32_t a, uint16_t v) {
    m68k_write_memory_8(a, static_cast<uint8_t>(v >> 8));
    m68k_write_memory_8(a + 1, static_cast<uint8_t>(v));
}
void m68k_write_memory_32(uint32_t a, uint32_t v) {
    m68k_write_memory_16(a, static_cast<uint16_t>(v >> 16));
    m68k_write_memory_16(a + 2, static_cast<uint16_t>(v));
}
void m68k_reset_instruction() { ++reset_calls; }

namespace {

struct State {
    uint32_t r[19];  // d0-d7, a0-a6, usp, ssp, sr, pc
    uint32_t prefetch[2];
    std::vector<std::pair<uint32_t, uint16_t>> ram;
};

struct Case {
    std::string name;
    State in, out;
    uint32_t cycles;
    bool address_error;  // the reference took an address error
};

enum { USP = 15, SSP = 16, SR = 17, PC = 18 };

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& d) : data_(d) {}
    bool ok() const { return ok_; }
    uint32_t u32() {
        if (pos_ + 4 > data_.size()) {
            ok_ = false;
            return 0;
        }
        uint32_t v;
        std::memcpy(&v, &data_[pos_], 4);  // little-endian host assumed
        pos_ += 4;
        return v;
    }
    uint16_t u16() {
        if (pos_ + 2 > data_.size()) {
            ok_ = false;
            return 0;
        }
        uint16_t v;
        std::memcpy(&v, &data_[pos_], 2);
        pos_ += 2;
        return v;
    }
    std::string text(uint32_t n) {
        if (pos_ + n > data_.size()) {
            ok_ = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(&data_[pos_]), n);
        pos_ += n;
        return s;
    }
    size_t pos() const { return pos_; }
    void seek(size_t p) { pos_ = p; }

private:
    const std::vector<uint8_t>& data_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool read_state(Reader& rd, State& s) {
    const size_t start = rd.pos();
    const uint32_t len = rd.u32();
    if (rd.u32() != 0x01234567) return false;
    for (auto& v : s.r) v = rd.u32();
    s.prefetch[0] = rd.u32();
    s.prefetch[1] = rd.u32();
    const uint32_t n = rd.u32();
    s.ram.clear();
    for (uint32_t i = 0; i < n && rd.ok(); ++i) {
        const uint32_t a = rd.u32();
        const uint16_t w = rd.u16();
        s.ram.emplace_back(a, w);
    }
    rd.seek(start + len);
    return rd.ok();
}

bool load_file(const fs::path& path, std::vector<Case>& cases) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Reader rd(data);
    if (rd.u32() != 0x1A3F5D71) return false;
    const uint32_t count = rd.u32();
    for (uint32_t i = 0; i < count && rd.ok(); ++i) {
        const size_t start = rd.pos();
        const uint32_t len = rd.u32();
        if (rd.u32() != 0xABC12367) return false;
        Case c;
        const size_t name_start = rd.pos();
        const uint32_t name_len = rd.u32();
        if (rd.u32() != 0x89ABCDEF) return false;
        c.name = rd.text(rd.u32());
        rd.seek(name_start + name_len);
        if (!read_state(rd, c.in) || !read_state(rd, c.out)) return false;
        rd.u32();  // transactions block length
        if (rd.u32() != 0x456789AB) return false;
        c.cycles = rd.u32();
        const uint32_t n = rd.u32();
        c.address_error = false;
        for (uint32_t t = 0; t < n && rd.ok(); ++t) {
            uint8_t kind = 0;
            if (rd.pos() < data.size()) kind = data[rd.pos()];
            rd.seek(rd.pos() + 5);
            if (kind != 0) rd.seek(rd.pos() + 20);
            if (kind == 4 || kind == 5) c.address_error = true;
        }
        rd.seek(start + len);
        cases.push_back(std::move(c));
    }
    return rd.ok();
}

void setup(CpuState& cpu, const State& s) {
    for (uint32_t a : touched) mem[a] = 0;
    touched.clear();
    cpu = CpuState{};
    for (int i = 0; i < 8; ++i) cpu.d[i] = s.r[i];
    for (int i = 0; i < 7; ++i) cpu.a[i] = s.r[8 + i];
    const uint16_t sr = static_cast<uint16_t>(s.r[SR]);
    cpu.supervisor = (sr >> 13) & 1;
    cpu.a[7] = cpu.supervisor ? s.r[SSP] : s.r[USP];
    cpu.usp = s.r[USP];
    cpu.ssp = s.r[SSP];
    cpu.trace = (sr >> 15) & 1;
    cpu.int_mask = (sr >> 8) & 7;
    cpu.flag_x = (sr >> 4) & 1;
    cpu.flag_n = (sr >> 3) & 1;
    cpu.flag_z = (sr >> 2) & 1;
    cpu.flag_v = (sr >> 1) & 1;
    cpu.flag_c = sr & 1;
    cpu.pc = s.r[PC] - 4;
    for (const auto& [a, w] : s.ram) m68k_write_memory_16(a, w);
    // The instruction comes from the prefetch queue.
    m68k_write_memory_16(cpu.pc, static_cast<uint16_t>(s.prefetch[0]));
    m68k_write_memory_16(cpu.pc + 2, static_cast<uint16_t>(s.prefetch[1]));
}

// Differences between the core's state and the expected one, as text.
std::string compare(const CpuState& cpu, const State& s, int cycles, uint32_t want_cycles, bool stopped) {
    std::string diff;
    char buf[128];
    auto check = [&](const char* name, uint32_t got, uint32_t want) {
        if (got != want) {
            std::snprintf(buf, sizeof buf, " %s=%08X(want %08X)", name, got, want);
            diff += buf;
        }
    };
    static const char* const DN[8] = {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7"};
    static const char* const AN[7] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6"};
    for (int i = 0; i < 8; ++i) check(DN[i], cpu.d[i], s.r[i]);
    for (int i = 0; i < 7; ++i) check(AN[i], cpu.a[i], s.r[8 + i]);
    check("usp", cpu.supervisor ? cpu.usp : cpu.a[7], s.r[USP]);
    check("ssp", cpu.supervisor ? cpu.a[7] : cpu.ssp, s.r[SSP]);
    check("sr", cpu_sr(cpu), s.r[SR]);
    check("pc", cpu.pc, stopped ? s.r[PC] : s.r[PC] - 4);
    check("stopped", cpu.stopped, stopped);
    for (const auto& [a, w] : s.ram) {
        const uint16_t got = m68k_read_memory_16(a);
        if (got != w) {
            std::snprintf(buf, sizeof buf, " [%06X]=%04X(want %04X)", a, got, w);
            diff += buf;
        }
    }
    if (static_cast<uint32_t>(cycles) != want_cycles) {
        std::snprintf(buf, sizeof buf, " cycles=%d(want %u)", cycles, want_cycles);
        diff += buf;
    }
    return diff;
}

uint16_t ram_word(const State& s, uint32_t a) {
    for (const auto& [addr, w] : s.ram)
        if (addr == (a & 0xFFFFFF)) return w;
    return 0;
}

void set_ram_word(State& s, uint32_t a, uint16_t w) {
    a &= 0xFFFFFF;
    for (auto& [addr, v] : s.ram)
        if (addr == a) {
            v = w;
            return;
        }
    s.ram.emplace_back(a, w);
}

// The reference data ends every instruction before the processor's trace
// exception. When T was set at the start of an instruction that was not
// refused (illegal, privileged, address error), the processor goes on to
// stack SR and the next pc and jump through vector 9: the expected state is
// the reference's final state with that frame on top.
bool trace_follows(const Case& k) {
    if (!(k.in.r[SR] & 0x8000) || k.address_error) return false;
    const uint32_t start = k.in.r[PC] - 4;
    const uint32_t ssp = k.out.r[SSP];
    const bool refused = (k.out.r[SR] & 0x2000) && ssp == k.in.r[SSP] - 6 &&
                         ram_word(k.out, ssp) == static_cast<uint16_t>(k.in.r[SR]) &&
                         ram_word(k.out, ssp + 2) == (start >> 16) &&
                         ram_word(k.out, ssp + 4) == (start & 0xFFFF);
    return !refused;
}

// STOP leaves the prefetch address where it was: the next instruction is at
// the reference's pc itself.
bool is_stop(const Case& k) {
    return k.in.prefetch[0] == 0x4E72 && (k.in.r[SR] & 0x2000);
}

State with_trace(const Case& k, uint32_t next_pc, uint32_t handler) {
    State s = k.out;
    const uint32_t sr = s.r[SR];
    // Enter supervisor mode: the stack is SSP either way.
    const uint32_t sp = s.r[SSP] - 6;
    s.r[SSP] = sp;
    set_ram_word(s, sp, static_cast<uint16_t>(sr));
    set_ram_word(s, sp + 2, static_cast<uint16_t>(next_pc >> 16));
    set_ram_word(s, sp + 4, static_cast<uint16_t>(next_pc));
    s.r[SR] = (sr & 0x7FFF) | 0x2000;
    s.r[PC] = handler + 4;
    return s;
}

bool uncertain(const std::string& file) { return file.rfind("TAS.", 0) == 0 || file.rfind("TRAPV.", 0) == 0; }

fs::path vectors_folder(int argc, char** argv) {
    fs::path p;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-f") {
            ++i;
        } else if (a[0] != '-') {
            p = a;
        }
    }
    if (p.empty()) {
        const char* env = std::getenv("TARN_VECTORS");
        p = env && *env ? fs::path(env) : fs::path(TARN_DEFAULT_VECTORS);
    }
    if (fs::is_directory(p / "m68000")) p /= "m68000";
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-v")) verbose = true;
        else if (!std::strcmp(argv[i], "-f") && i + 1 < argc) only = argv[++i];
    }
    const fs::path folder = vectors_folder(argc, argv);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::printf("m68000: vectors folder %s not found, skipped\n", folder.string().c_str());
        return 77;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().ends_with(".json.bin")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::printf("m68000: no *.json.bin files in %s\n", folder.string().c_str());
        return 1;
    }

    m68k_init();
    long passed = 0, failed = 0, uncertain_failed = 0;
    std::vector<std::string> uncertain_lines;
    for (const auto& path : files) {
        const std::string file = path.filename().string();
        if (!only.empty() && file.rfind(only, 0) != 0) continue;
        std::vector<Case> cases;
        if (!load_file(path, cases)) {
            std::printf("%s: unreadable\n", file.c_str());
            ++failed;
            continue;
        }
        const bool unsure = uncertain(file);
        int file_pass = 0, file_fail = 0;
        for (const Case& k : cases) {
            // Each case runs twice: program words read through
            // m68k_read_memory_16, then read in place through fetch pages
            // over the whole (side-effect free) memory, as the board reads
            // its ROM. Both must match the reference.
            std::string diff;
            for (int in_place = 0; in_place < 2 && diff.empty(); ++in_place) {
                std::string run_diff;
                map_fetch_pages(in_place != 0);
                CpuState cpu;
                setup(cpu, k.in);
                const uint16_t op = m68k_read_memory_16(cpu.pc);
                const int correction = rc_cycle_correction(cpu, op);
                const uint32_t handler = m68k_read_memory_32(0x24);
                const int cycles = m68k_execute(cpu) + correction;
                if (trace_follows(k) && (k.out.r[SSP] & 1)) {
                    // Stacking the trace frame at an odd address is a double
                    // fault: the processor halts.
                    run_diff = cpu.stopped ? std::string() : std::string(" not halted by a double fault");
                    for (int i = 0; i < 8 && run_diff.empty(); ++i)
                        if (cpu.d[i] != k.out.r[i]) run_diff = " data registers changed";
                } else if (trace_follows(k)) {
                    const uint32_t next_pc = is_stop(k) ? k.out.r[PC] : k.out.r[PC] - 4;
                    run_diff = compare(cpu, with_trace(k, next_pc, handler), cycles, k.cycles + 34, false);
                } else {
                    run_diff = compare(cpu, k.out, cycles, k.cycles, is_stop(k));
                }
                if (!run_diff.empty()) diff = run_diff + (in_place ? " [fetched in place]" : "");
            }
            if (diff.empty()) {
                ++file_pass;
                continue;
            }
            ++file_fail;
            std::string line = "  " + k.name + ":" + diff;
            if (unsure) uncertain_lines.push_back(line);
            else if (verbose || file_fail <= 3) std::printf("%s\n", line.c_str());
        }
        std::printf("%s: %d passed, %d failed%s\n", file.c_str(), file_pass, file_fail,
                    unsure && file_fail ? " (uncertain reference, listed below)" : "");
        passed += file_pass;
        if (unsure) uncertain_failed += file_fail;
        else failed += file_fail;
    }
    if (!uncertain_lines.empty()) {
        std::printf("uncertain reference (TAS, TRAPV): %ld cases differ\n", uncertain_failed);
        for (const auto& l : uncertain_lines) std::printf("%s\n", l.c_str());
    }
    std::printf("m68000: %ld passed, %ld failed\n", passed, failed + uncertain_failed);
    return failed ? 1 : 0;
}
