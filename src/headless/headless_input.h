// The headless runner's inputs: the input script, the recorded input log,
// the frame lists of the outputs and the QW_SAVE_STATE request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Frame lists: unsigned decimals separated by single commas, sorted and
// without repeats.
std::vector<uint64_t> parse_frame_list(const char* text);
bool frame_listed(const std::vector<uint64_t>& frames, uint64_t f);

// 0, or 2 with the message printed.
int read_script(const char* path);
// 0, or 2 with the message printed. Only frames the run will play are
// kept: from the current frame counter for `frames` frames.
int read_input_log(const char* path, int32_t frames);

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
