// Recording the player's inputs of a windowed session as an input log the
// headless runner replays (--inputs), and the window's own fingerprint file
// (--fingerprints) with the headless runner's lines, so that a session and
// its replay can be compared frame by frame.
#pragma once

#include <cstdint>
#include <string>

// Starts a recording into `path`, from the machine as it is now. `snapshot`
// (may be null) is a file holding exactly that machine, named in the log
// for the replay; without one, a machine that a headless replay could not
// start from by itself (backup RAM in use, or a session that began from the
// snapshot `started_from`) is saved beside the log as "<path>.state".
// Replaces a recording already running (which is saved).
void record_start(const char* path, const char* snapshot, const char* started_from = nullptr);
// Saves the log whole and stops; a log that cannot be written is reported
// once. 0, or -1 when the recording (its log or its snapshot) could not be
// written; 0 when no recording runs.
int record_stop();
bool record_active();
// The record shortcut: stops a running recording, or saves a snapshot of
// the machine in "recordings" under the preferences folder and records from
// it, both named from the local date and time.
void record_toggle();
// Rewrites the log now and then while it runs (`now` in SDL nanoseconds),
// so a session that ends badly still leaves most of it.
void record_tick(uint64_t now);

// Opens the window's fingerprint file and hooks the vertical blank; 0 or -1.
int record_fingerprints_open(const char* path);
// Closes it; the file takes its name only now. 0, or -1 (with a message)
// when it could not be written.
int record_fingerprints_close();

// Around every frame the window runs (boot, menu and player frames alike):
// the ports the game will read, and afterwards the frame's fingerprint.
void record_before_frame();
void record_after_frame();

// The five port bytes as the game reads them from the board's input record
// (player 1, player 2, control, status low bits, test port), the values of
// an input log's "E" line.
void record_port_bytes(uint8_t out[5]);

// The log text so far (tests).
const std::string& record_text();
