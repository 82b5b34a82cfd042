/*
 * Copies text blank by blank, escaping control bytes on the way and shortening words over the
 * limit. Only the space character separates words, and each one is copied back, so runs of spaces
 * and trailing spaces survive.
 */
#include "model/printable_text.h"

#include <cstdio>

namespace quendra {

namespace {

void appendEscaped(std::string& out, std::string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    // U+0080 to U+009F, in UTF-8 C2 80 to C2 9F, are controls too (CSI is C2 9B).
    if (c == 0xC2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\xc2\\x%02x",
                    static_cast<unsigned char>(text[k + 1]));
      out += escaped;
      // The second byte of the pair is already written; without this step it would be copied again
      // as a stray continuation byte.
      ++k;
      continue;
    }
    // Bytes from 0x80 up pass unchanged, which keeps other UTF-8 characters whole.
    if (c >= 0x20 && c != 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      case 0x1B:
        out += "\\e";
        break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += escaped;
      }
    }
  }
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t blank = text.find(' ', start);
    const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
    const std::string_view word = text.substr(start, end - start);
    if (word.size() > kLongestWordShown) {
      // Cut between characters, never inside one of UTF-8.
      auto continues = [&word](std::size_t at) {
        return (static_cast<unsigned char>(word[at]) & 0xC0) == 0x80;
      };
      // Head moves back and tail moves forward to a character start. They cannot overlap: the
      // shortest word cut has 201 bytes, so tail starts at 141 or later while head is at most 120.
      std::size_t head = 120;
      while (head > 0 && continues(head)) --head;
      std::size_t tail = word.size() - 60;
      while (tail < word.size() && continues(tail)) ++tail;
      appendEscaped(out, word.substr(0, head));
      out += "...";
      appendEscaped(out, word.substr(tail));
      out += " (" + std::to_string(word.size()) + " bytes)";
    } else {
      appendEscaped(out, word);
    }
    if (blank == std::string_view::npos) break;
    out += ' ';
    start = blank + 1;
  }
  return out;
}

}  // namespace quendra
