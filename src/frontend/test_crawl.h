// QW_WINDOW_TEST's crawl pages ("crawl-keys", "crawl-pad", "crawl-mouse"):
// every menu page a player can reach, walked with one kind of input by
// events pushed into SDL's queue, with what went wrong written to
// QW_CRAWL_REPORT.
#pragma once

// Called once per loop iteration after the drawing; false when the page is
// not a crawl.
bool test_crawl_step(const char* page, long iteration);
// Writes the report's end.
void test_crawl_end();
