// Cheats: change the running game through its work RAM and its own
// routines. Forced reads hold the game's debug switches, developer mode, the
// kept form and the start-mission selector; direct writes set the players'
// values; the game's spawn routine adds vehicles; a button sequence opens
// the developer menu. Everything does nothing unless the loaded program is
// the version the game profile fits.
#pragma once

#include <cstdint>
#include <cstdio>

extern uint16_t cheats_dips;
extern int32_t cheats_devmode;
extern int32_t cheats_start_mission;       // 0-based, 0 = none
extern int32_t cheats_start_mission_once;  // -1 = none
extern int32_t cheats_start_section_once;  // -1 = none
extern uint64_t cheats_mission_from;       // frame from which the one-time start is pressed; 0 = none
extern FILE* cheats_spawn_log;

void cheats_apply();
int cheats_in_game(int p);
int cheats_set_lives(int p, int n);
int cheats_set_bombs(int p, int n);
int cheats_give_weapon(int p, int w);
int cheats_give_pending();
int cheats_weapons();
const char* cheats_weapon_name(int i);
int cheats_soldier(int p);
int cheats_set_soldier(int p, int s);
const char* cheats_soldier_name(int i);
int cheats_form(int p);
int cheats_set_form(int p, int f);
int cheats_normal_form(int p);
int cheats_spawn_vehicle(int i);
int cheats_spawn_type(int t);
int cheats_dev_menu();
void cheats_input(uint8_t player[2], uint8_t control[2]);
void cheats_frame();
void cheats_poke8(uint32_t address, uint8_t value);
void cheats_poke16(uint32_t address, uint16_t value);
int cheats_call_game(uint32_t routine, const uint32_t d[8], const uint32_t a[8], const uint8_t* data, int length);

// Module state, seen by tests and the debug panel.
int cheats_spawn_pending();    // 1 while a spawn waits for the safe range
int cheats_dev_frame();        // -1 idle, else the sequence's next frame
int cheats_keep_fat(int p);    // form 2 is being kept for player p
// The start mission (0-based) the last cheats_frame wrote into the game's
// next-mission byte, or -1 when it wrote none.
int cheats_start_written();
// Forgets pending requests (spawn, developer sequence, kept forms) and the
// one-time start; the settings stay. For a new machine state.
void cheats_reset_requests();
