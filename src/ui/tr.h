/*
 * Declares the text lookup tr and the language setter lang_set.
 */
#pragma once
const char* tr(const char* english);
void lang_set(int language);
