#include "model/printable_text.h"

#include <cstdio>

namespace quendra {

namespace {

// The length of the well-formed UTF-8 character of two or more bytes at
// text[k], or 0 when the bytes there are not one (a stray continuation, an
// overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8Length(std::string_view text, std::size_t k) {
  const auto c = static_cast<unsigned char>(text[k]);
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF)
    n = 2;
  else if (c == 0xE0)
    n = 3, low = 0xA0;
  else if (c == 0xED)
    n = 3, high = 0x9F;
  else if (c >= 0xE1 && c <= 0xEF)
    n = 3;
  else if (c == 0xF0)
    n = 4, low = 0x90;
  else if (c == 0xF4)
    n = 4, high = 0x8F;
  else if (c >= 0xF1 && c <= 0xF3)
    n = 4;
  if (n == 0 || k + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[k + i]);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return 0;
  }
  return n;
}

// Characters that are well formed but steer the terminal or the text's
// direction: the C1 controls U+0080 to U+009F (CSI is U+009B), the line and
// paragraph separators U+2028 and U+2029, and the bidirectional embeddings,
// overrides and isolates U+202A to U+202E and U+2066 to U+2069.
bool steers(std::string_view character) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(character[i]); };
  if (character.size() == 2) return b(0) == 0xC2 && b(1) <= 0x9F;
  if (character.size() != 3 || b(0) != 0xE2) return false;
  return (b(1) == 0x80 && b(2) >= 0xA8 && b(2) <= 0xAE) ||
         (b(1) == 0x81 && b(2) >= 0xA6 && b(2) <= 0xA9);
}

void appendByte(std::string& out, unsigned char c) {
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
  out += escaped;
}

void appendEscaped(std::string& out, std::string_view text) {
  for (std::size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c >= 0x80) {
      const std::size_t n = utf8Length(text, k);
      if (n == 0) {
        appendByte(out, c);  // not UTF-8: the byte alone
        continue;
      }
      const std::string_view character = text.substr(k, n);
      if (steers(character)) {
        for (char byte : character) appendByte(out, static_cast<unsigned char>(byte));
      } else {
        out += character;
      }
      k += n - 1;
      continue;
    }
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
      default:
        appendByte(out, c);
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
