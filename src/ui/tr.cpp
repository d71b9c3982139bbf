/*
 * tr returns its English text unchanged; lang_set does nothing.
 */
#include "ui/tr.h"
const char* tr(const char* english) { return english; }
void lang_set(int) {}
