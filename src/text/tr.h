// The player's language: every text shown in the window is written as its
// English literal and passed through tr when drawn or notified.
#pragma once

#include <span>
#include <string>
#include <vector>

// 0 = English, 1 = Spanish.
extern int lang;

struct TrPair {
    const char *english;
    const char *spanish;
};

// Stores code if it is 0 or 1, else 0; returns what was stored.
int lang_set(unsigned code);

// The text in the current language; the argument itself in English or when
// the table has no row for it. Static storage, never freed. Translate a
// format string before formatting, never the formatted result.
const char *tr(const char *english);

// The built-in table, for tests and tools.
std::span<const TrPair> tr_table();

// Texts asked for in Spanish that have no row (each once, in order of first
// request), so tests of the pages can assert that nothing is left in
// English. Texts without a letter of their own (number formats such as
// "%d / %d") are not listed: they read the same in every language.
const std::vector<std::string> &tr_missing();
void tr_missing_clear();
