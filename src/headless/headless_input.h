// The headless runner's inputs: the input script, the recorded input log,
// the frame lists of the outputs and the QW_SAVE_STATE request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Frame lists: unsigned decimals separated by single commas, sorted and
// without repeats.
std::vector<uint64_t> parse_frame_list(const char* text);
bool frame_listed(const std::vector<uint64_t>& frames, uint64_t f);

// The input script: lines "FIRST LAST input..." hold the inputs from frame
// FIRST to frame LAST; '#' starts a comment line. At most 16 MiB (a line for
// every frame of three hours). 0, or 2 with the message printed.
int read_script(const char* path);
// The same for a script's text (`path` names it in the messages).
int read_script_text(const char* path, std::string_view text);
// The recorded input log: "E frame p1 p2 control status test" (the port
// bytes in hexadecimal) or "C time time port byte" lines. At most 64 MiB.
// Only frames the run will play are kept: from the current frame counter
// for `frames` frames. A line cut short, a line that is not text and a file
// without a single input line are refused. 0, or 2 with the message printed.
int read_input_log(const char* path, int32_t frames);
int read_input_log_text(const char* path, std::string_view text, int32_t frames);
// Forgets the script and the input log (tests).
void headless_inputs_reset();

// The script's inputs held at `frame`: player 1's stick and buttons in bits
// 0-7, start1/select1/coin1 in bits 8-10, start2/select2/coin2 in bits
// 16-18, test in bit 24, player 2's stick and buttons in bits 32-39.
uint64_t script_bits(uint64_t frame);
// The script's inputs for `frame` into the board's input record.
void apply_script_inputs(uint64_t frame);
// Before the frame numbered `f`: the input log's raw ports for it, or the
// script's inputs when no log was read.
void apply_frame_inputs(uint64_t f);

struct SaveStateRequest {
    unsigned long long frame = 0;
    std::string path;
};

// "frame,path"; anything else asks for nothing.
SaveStateRequest parse_save_state(const char* text);
