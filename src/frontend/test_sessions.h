// Scripted steps of the window's test mode for the game-session screens:
// each page name sets the game up so the screenshot shows what it names.
#pragma once

// Called once per main-loop iteration (1, 2, ...) before the frames run.
void test_page_iteration(const char* page, long iteration);
// Called after the loop ends, before shutdown writes its files.
void test_page_end(const char* page);
