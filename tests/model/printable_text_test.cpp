#include "model/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace quendra {
namespace {

TEST(PrintableText, ControlBytesAreShownAsEscapesAndLongWordsCut) {
  struct Case {
    std::string given;
    std::string shown;
  };
  const Case cases[] = {
      {"argon at 300 K", "argon at 300 K"},
      {"\x1b[31mRED\x1b[0m", "\\e[31mRED\\e[0m"},
      {"two\nlines\r\tand\x7f\x01", "two\\nlines\\r\\tand\\x7f\\x01"},
      {"caf\xc3\xa9 \xc2\x9b" "31m", "caf\xc3\xa9 \\xc2\\x9b" "31m"},  // C1 CSI, UTF-8
      {std::string("a\0b", 3), "a\\x00b"},
      // Not UTF-8: a stray continuation, a lead byte cut short, an overlong
      // slash, a surrogate, beyond U+10FFFF; each byte shown alone.
      {"\x80x \xe2\x82 \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80",
       "\\x80x \\xe2\\x82 \\xc0\\xaf \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80"},
      {"\xe2\x82\xac \xf0\x9f\x99\x82", "\xe2\x82\xac \xf0\x9f\x99\x82"},  // a euro sign, an emoji
      // Right-to-left override and a line separator.
      {"a\xe2\x80\xaetxt.exe \xe2\x80\xa8", "a\\xe2\\x80\\xaetxt.exe \\xe2\\x80\\xa8"},
      {"", ""},
      {std::string(200, 'x'), std::string(200, 'x')},
      {"word " + std::string(120, 'a') + std::string(9820, 'b') + std::string(60, 'c') + " end",
       "word " + std::string(120, 'a') + "..." + std::string(60, 'c') +
           " (10000 bytes) end"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.given), c.shown) << c.given.size();
  // A cut falls between the characters of UTF-8, never inside one.
  std::string accents = "x";
  for (int k = 0; k < 150; ++k) accents += "\xc3\xa9";
  const std::string shown = printableText(accents);
  EXPECT_EQ(shown, accents.substr(0, 119) + "..." + accents.substr(241) + " (301 bytes)");
}

}  // namespace
}  // namespace quendra
