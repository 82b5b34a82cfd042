// Text from the user, made safe to print in a message: control bytes (an
// escape sequence that colours the terminal, a line break that splits a
// message in two) are shown as escapes, and a word too long to read is cut.
#pragma once

#include <string>
#include <string_view>

namespace quendra {

// Words longer than this are cut to their start and end, with their length.
inline constexpr std::size_t kLongestWordShown = 200;

// `text` with every control byte, every byte that is not part of well-formed
// UTF-8, and every character of UTF-8 that steers the terminal or the text's
// direction (C1 controls, line separators, bidirectional overrides) written
// as \n, \t, \r, \e or \xHH, and every word (a run without blanks) longer than
// kLongestWordShown cut to "START...END (N bytes)". Printable text,
// other UTF-8 included, comes back as it was.
std::string printableText(std::string_view text);

}  // namespace quendra
