// preview/shift_jis.h: Shift-JIS (code page 932) text as UTF-8, for showing the
// tool's messages to people.
#pragma once

#include <string>

// Decodes ASCII, half-width katakana, hiragana, full-width digits and Latin
// letters, the common punctuation and the kanji of the tool's own messages;
// any other character becomes U+FFFD.
std::string shift_jis_to_utf8(const std::string& text);
