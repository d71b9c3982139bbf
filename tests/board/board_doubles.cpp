/*
 * Replaces the video chip, sound board and 68000 core with recording fakes, so board tests can
 * drive the scheduler and inspect what reached each device. Video writes and line starts are
 * logged with the CPU cycle count, and sound commands, targets, replies and resets are recorded or
 * counted. The core runs only opcodes registered with define_op; any other opcode moves pc on by 2
 * and costs 4 cycles. reset clears the logs and the op table, reinitialises the interpreter,
 * rebuilds a zero-filled program and BIOS with every word set to 0x4E71 and clears the hooks, so
 * tests call it before defining ops.
 */
#include "board_doubles.h"

#include <gtest/gtest.h>

#include <limits>
#include <unordered_map>

#include "board/bus.h"
#include "board/cores/m68k.h"
#include "board/rc_cycles.h"
#include "board/runtime.h"
#include "board/sound.h"
#include "board/state.h"
#include "board/timing.h"
#include "board/video.h"
#include "files/romset.h"

// The shared global set; reset replaces it with a 5 MiB program and a 128 KiB BIOS.
RomSet vx_roms;

namespace doubles {

std::vector<LineStart> lines;
std::vector<VideoWrite> video_writes;
int anim_ticks;
uint16_t video_registers[4];

std::vector<SoundCommand> sound_commands;
std::vector<int64_t> sound_until;
// The maximum value means no sound event is pending.
int64_t sound_next_event = std::numeric_limits<int64_t>::max();
uint8_t sound_reply;
int sound_replies;
int sound_resets;

namespace {
std::unordered_map<uint16_t, FakeOp> ops;

// Stores big-endian: 0x1234 puts 0x12 at offset and 0x34 at offset + 1.
void put16(std::vector<uint8_t>& region, uint32_t offset, uint16_t value) {
    region[offset] = static_cast<uint8_t>(value >> 8);
    region[offset + 1] = static_cast<uint8_t>(value);
}
}  // namespace

// The runtime copies the core's base counts when it is initialised, so it
// is initialised again whenever the stand-in's table changes.
void define_op(uint16_t opcode, FakeOp op) {
    ops[opcode] = std::move(op);
    rc_interpreter_init();
}

void put_program16(uint32_t offset, uint16_t value) { put16(vx_roms.program, offset, value); }
// High word first, so 0x00C00400 becomes 0x00C0 followed by 0x0400.
void put_program32(uint32_t offset, uint32_t value) {
    put_program16(offset, static_cast<uint16_t>(value >> 16));
    put_program16(offset + 2, static_cast<uint16_t>(value));
}
void put_bios16(uint32_t offset, uint16_t value) { put16(vx_roms.bios, offset, value); }
void put_bios32(uint32_t offset, uint32_t value) {
    put_bios16(offset, static_cast<uint16_t>(value >> 16));
    put_bios16(offset + 2, static_cast<uint16_t>(value));
}

void define_common_ops() {
    FakeOp stop;
    stop.length = 4;
    // The status word is read at pc - 2 because m68k_execute has already moved pc by the length 4;
    // 0x2700, for example, gives supervisor 1, mask 7 and every flag cleared.
    stop.action = [](CpuState& cpu) {
        const uint16_t sr = m68k_read_memory_16(cpu.pc - 2);
        cpu.trace = (sr >> 15) & 1;
        cpu.supervisor = (sr >> 13) & 1;
        cpu.int_mask = (sr >> 8) & 7;
        cpu.flag_x = (sr >> 4) & 1;
        cpu.flag_n = (sr >> 3) & 1;
        cpu.flag_z = (sr >> 2) & 1;
        cpu.flag_v = (sr >> 1) & 1;
        cpu.flag_c = sr & 1;
        // Setting stopped is what makes execute_charged call m68k_on_status_change.
        cpu.stopped = 1;
    };
    define_op(0x4E72, stop);
    FakeOp rts;
    rts.base = rts.used = 16;
    rts.action = [](CpuState& cpu) {
        cpu.pc = m68k_read_memory_32(cpu.a[7]);  // all 32 bits, as the processor keeps them
        cpu.a[7] += 4;
    };
    define_op(0x4E75, rts);
    FakeOp addq;
    addq.base = addq.used = 8;
    addq.action = [](CpuState& cpu) { cpu.a[7] += 4; };
    define_op(0x588F, addq);
}

void reset() {
    lines.clear();
    video_writes.clear();
    anim_ticks = 0;
    for (uint16_t& r : video_registers) r = 0;
    sound_commands.clear();
    sound_until.clear();
    sound_next_event = std::numeric_limits<int64_t>::max();
    sound_reply = 0;
    sound_replies = 0;
    sound_resets = 0;
    ops.clear();
    rc_interpreter_init();

    vx_roms = RomSet{};
    vx_roms.program.assign(5u << 20, 0);
    vx_roms.program_size = 5u << 20;
    vx_roms.bios.assign(128u << 10, 0);
    // Every word of both regions gets the same opcode, which runs through the unregistered path
    // unless a test defines it.
    for (uint32_t i = 0; i < vx_roms.program.size(); i += 2) put_program16(i, 0x4E71);
    for (uint32_t i = 0; i < vx_roms.bios.size(); i += 2) put_bios16(i, 0x4E71);
    // The first two long words of the BIOS are set to 0x10F300 and 0xC00400.
    put_bios32(0, 0x10F300);
    put_bios32(4, 0xC00400);

    for (auto& slot : vx_forced_read) slot = ForcedRead{};
    vx_hook_word = 0;
    vx_on_hook_write = nullptr;
    vx_watch_write = 0xFFFFFFFF;
    vx_before_input_read = nullptr;
    vx_trace_io = nullptr;
    vx_trace_reads = nullptr;
    vx_on_vblank_ack = nullptr;
}

}  // namespace doubles

using namespace doubles;

// ---- video chip: the registers the scheduler depends on ----
void (*vx_on_vblank_ack)();
VxDebug vx_dbg;

// Masking with 3 keeps every register number inside the four-entry array.
uint16_t vx_video_read(int reg) { return video_registers[reg & 3]; }

void vx_video_write(int reg, uint16_t value) {
    // Records the cycle count and the number of lines started so far, so a test can tell which
    // line a write fell in, then passes the write on to the timer.
    video_writes.push_back({reg, value, vx_cpu.cycles, lines.size()});
    vx_timer_register_write(reg, value);
}

// Masking with 0x1FFF keeps every index within the palette.
void vx_palette_write(int index, uint16_t value) { vx.palette[index & 0x1FFF] = value; }
void vx_video_line_start(int line) { lines.push_back({line, vx_cpu.cycles}); }
void vx_video_anim_tick() { ++anim_ticks; }
void vx_video_init() { vx.timer_next = -1; }

// ---- sound board ----
int vx_audio_enabled;
int vx_sound_listen(VxSoundListener) { return 0; }
void vx_sound_unlisten(VxSoundListener) {}
int vx_sound_listening(VxSoundListener) { return 0; }
void vx_sound_listeners_hold() {}
void vx_sound_listeners_release() {}
void vx_sound_init() {}
void vx_sound_reset() { ++sound_resets; }
void vx_sound_until(int64_t t) {
    sound_until.push_back(t);
    // An event due at or before t counts as consumed, so the next query reports none pending.
    if (sound_next_event <= t) sound_next_event = std::numeric_limits<int64_t>::max();
}
int64_t vx_sound_next_event() { return sound_next_event; }
void vx_sound_command(uint8_t byte, int64_t t) { sound_commands.push_back({byte, t}); }
uint8_t vx_sound_reply() {
    ++sound_replies;
    return sound_reply;
}
void vx_sound_state(StateStream&) {}
// Snapshots here hold no sound part, so the real field checks do not apply.
const char* vx_state_check_parts(const uint8_t*, size_t) { return nullptr; }

// ---- 68000 core ----
namespace {
const FakeOp* find_op(uint16_t opcode) {
    auto it = ops.find(opcode);
    return it == ops.end() ? nullptr : &it->second;
}
}  // namespace

const uint8_t* m68k_fetch_page[M68K_FETCH_PAGES];
void (*m68k_on_status_change)(const CpuState& cpu);
void m68k_init() {}
// Unregistered opcodes report 4 cycles, matching what m68k_execute charges for them.
int m68k_cycles(uint16_t opcode) {
    const FakeOp* op = find_op(opcode);
    return op ? op->base : 4;
}
int m68k_execute(CpuState& cpu) {
    const uint16_t opcode = m68k_read_memory_16(cpu.pc);
    const FakeOp* op = find_op(opcode);
    if (!op) {
        cpu.pc += 2;
        return 4;
    }
    // pc moves before the action runs, so actions read operands and return addresses relative to
    // the next instruction.
    cpu.pc += op->length;
    if (op->action) op->action(cpu);
    return op->used;
}
namespace {
// Charges (base + k) >> turbo before running and then adds (used >> turbo) - (base >> turbo); with
// turbo 1, base 16, k 2 and used 20, that is 9 cycles and then 2 more. insn_start keeps the count
// from before any charge.
void execute_charged(CpuState& cpu, int turbo, bool mask_after) {
    cpu.pc &= 0xFFFFFF;
    const uint16_t opcode = m68k_read_memory_16(cpu.pc);
    const int base = m68k_cycles(opcode);
    const int k = rc_cycle_correction(cpu, opcode);
    cpu.opcode = opcode;
    cpu.insn_start = cpu.cycles;
    cpu.cycles += (base + k) >> turbo;
    // The mask and stopped values are saved so that a lowered mask or a newly stopped core can be
    // detected after execution.
    const uint8_t mask = cpu.int_mask;
    const uint8_t stopped = cpu.stopped;
    const int used = m68k_execute(cpu);
    cpu.cycles += (used >> turbo) - (base >> turbo);
    // Like the real core: a stand-in that lowers the mask or stops says so.
    if (m68k_on_status_change && (cpu.int_mask < mask || cpu.stopped > stopped)) m68k_on_status_change(cpu);
    if (mask_after) cpu.pc &= 0xFFFFFF;
    // Copies a7 into the stack pointer of the current mode, so later mode changes find it up to
    // date.
    if (cpu.supervisor) cpu.ssp = cpu.a[7];
    else cpu.usp = cpu.a[7];
}
}  // namespace
void m68k_execute_charged(CpuState& cpu, int turbo) { execute_charged(cpu, turbo, true); }
// Like the real core, the back-to-back step leaves bits 24-31 of the pc.
void m68k_execute_charged_back_to_back(CpuState& cpu, int turbo) { execute_charged(cpu, turbo, false); }
// Registered ops supply their own correction k; unregistered opcodes get 0.
int rc_cycle_correction(const CpuState&, uint16_t opcode) {
    const FakeOp* op = find_op(opcode);
    return op ? op->k : 0;
}
