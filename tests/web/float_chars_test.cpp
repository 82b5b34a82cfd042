// The WebAssembly build's conversions of doubles against the native standard
// library's: the same text for every form Quendra uses, the same doubles and
// errors when reading.
#include "web/cxx/float_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using quendra::float_chars::fromChars;
using quendra::float_chars::toChars;

// One way of calling the conversions. The two writers below read it in a fixed order: plain picks
// the overload with no format and leaves the other two fields unread, then a negative precision
// picks the overload with a format alone, and anything else passes both.
struct Form {
  const char* name;
  bool plain;
  std::chars_format format;
  int precision;  // -1: shortest
};

// The reference text. An error becomes the word "error", so two failures compare as equal here
// whatever their codes; codes are compared in the buffer and reading tests.
std::string native(double value, const Form& form) {
  char text[1200];
  std::to_chars_result r{};
  if (form.plain) {
    r = std::to_chars(text, text + sizeof text, value);
  } else if (form.precision < 0) {
    r = std::to_chars(text, text + sizeof text, value, form.format);
  } else {
    r = std::to_chars(text, text + sizeof text, value, form.format, form.precision);
  }
  return r.ec == std::errc{} ? std::string(text, r.ptr) : "error";
}

// Must branch exactly as native does, or the tests would set different overloads against each
// other.
std::string ours(double value, const Form& form) {
  char text[1200];
  std::to_chars_result r{};
  if (form.plain) {
    r = toChars(text, text + sizeof text, value);
  } else if (form.precision < 0) {
    r = toChars(text, text + sizeof text, value, form.format);
  } else {
    r = toChars(text, text + sizeof text, value, form.format, form.precision);
  }
  return r.ec == std::errc{} ? std::string(text, r.ptr) : "error";
}

// Three shortest forms and three for each of the eleven precisions, 36 in all. General without a
// precision is left out because toChars answers it with invalid_argument.
std::vector<Form> allForms() {
  std::vector<Form> forms{{"plain", true, std::chars_format::general, -1},
                          {"scientific", false, std::chars_format::scientific, -1},
                          {"fixed", false, std::chars_format::fixed, -1}};
  for (int p : {0, 1, 2, 3, 5, 8, 12, 16, 17, 20, 30}) {
    forms.push_back({"scientific with precision", false, std::chars_format::scientific, p});
    forms.push_back({"fixed with precision", false, std::chars_format::fixed, p});
    forms.push_back({"general with precision", false, std::chars_format::general, p});
  }
  return forms;
}

// Values at the edges: zeros, the extremes, powers of two and ten (where the
// gap between doubles changes and the nearest short text may not read back),
// halfway cases, and numbers of the kind a run writes.
std::vector<double> edgeValues() {
  // 0.5 and 2.5 are ties at precision 0, and 0.125 at precision 2, where exact printing rounds to
  // the even digit: "0", "2" and "0.12". 99999 and 100000 straddle the plain form's switch:
  // "99999" beats "9.9999e+04", but "1e+05" is shorter than "100000".
  std::vector<double> values{0.0,
                             -0.0,
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::lowest(),
                             std::numeric_limits<double>::epsilon(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             0.5,
                             2.5,
                             0.125,
                             1e23,
                             9007199254740993.0,
                             123456789012345678.0,
                             300.0,
                             0.34,
                             39.948,
                             1.380649e-23,
                             6.02214076e23,
                             1e-5,
                             1e-4,
                             99999.0,
                             100000.0,
                             1234567.0};
  // From the smallest subnormal, 2^-1074, to the largest finite power of two. Each power comes
  // with its neighbour towards zero, which for the smallest is zero itself.
  for (int e = -1074; e <= 1023; ++e) {
    values.push_back(std::ldexp(1.0, e));
    values.push_back(std::nextafter(std::ldexp(1.0, e), 0.0));
  }
  // Starts among the subnormals. A power that pow rounds slightly off does no harm, since both
  // writers get the same double.
  for (int e = -320; e <= 308; ++e) values.push_back(std::pow(10.0, e));
  return values;
}

TEST(FloatChars, WritesEdgeValuesAsTheNativeLibraryDoes) {
  for (const Form& form : allForms()) {
    for (double value : edgeValues()) {
      if (!form.plain && form.format == std::chars_format::fixed && std::fabs(value) > 1e300) {
        continue;  // longer than the buffer of either
      }
      // Comparing texts also tells -0 from 0 and lets NaN be checked, which comparing doubles
      // would not. The message prints 18 significant digits, enough to identify the double.
      ASSERT_EQ(ours(value, form), native(value, form))
          << form.name << " " << form.precision << " of " << native(value, Form{"", false, std::chars_format::scientific, 17});
    }
  }
}

TEST(FloatChars, WritesRandomDoublesAsTheNativeLibraryDoes) {
  std::mt19937_64 random(20261224);
  const std::vector<Form> forms = allForms();
  for (int k = 0; k < 40000; ++k) {
    // Every bit pattern, and numbers of a few decimal digits.
    double value = std::bit_cast<double>(random());
    // Random bit patterns mostly need 16 or 17 digits. Every second value is instead an integer
    // below 100000 times a power of ten from -25 to 14, so that the search for the shortest text
    // also ends early.
    if (k % 2 == 1) {
      value = static_cast<double>(random() % 100000) * std::pow(10.0, static_cast<int>(random() % 40) - 25);
    }
    for (const Form& form : forms) {
      // The negated comparison is true for NaN as well as for infinities and huge values, so all
      // of these skip the fixed forms.
      if (!form.plain && form.format == std::chars_format::fixed && !(std::fabs(value) < 1e300)) {
        continue;
      }
      ASSERT_EQ(ours(value, form), native(value, form)) << form.name << " " << form.precision;
    }
  }
}

// Four characters are too few for "12345" and "1.500000" but enough for "1.5". No terminator is
// written, so the text ends at the returned pointer.
TEST(FloatChars, ReportsATooSmallBufferAsTheNativeLibraryDoes) {
  char text[4];
  EXPECT_EQ(toChars(text, text + sizeof text, 12345.0).ec, std::errc::value_too_large);
  EXPECT_EQ(toChars(text, text + sizeof text, 1.5, std::chars_format::fixed, 6).ec,
            std::errc::value_too_large);
  const auto fits = toChars(text, text + sizeof text, 1.5);
  EXPECT_EQ(fits.ec, std::errc{});
  EXPECT_EQ(std::string(text, fits.ptr), "1.5");
}

TEST(FloatChars, ReadsAsTheNativeLibraryDoes) {
  // Several texts sit on a rounding boundary: 2.4703282292062328e-324 rounds up to the smallest
  // subnormal, while the same text ending in 7 rounds to zero and is out of range. "0e999" is a
  // plain zero, because fromChars looks for non-zero digits only before the exponent.
  const std::vector<std::string> texts{
      "0",        "1",          "300",        "300.",        "0.34",      "1e5",
      "1E5",      "1e+5",       "1e-5",       "-2.5",        ".5",        "5.",
      "1e400",    "-1e400",     "1e-400",     "0e-400",      "0e999",     "4.9e-324",
      "2.4703282292062328e-324", "2.4703282292062327e-324",  "1.7976931348623158e308",
      "1.7976931348623159e308",  "123456789012345678901234567890e-20",   "inf",
      "-inf",     "nan",        "infinity",   "",            "-",         "+1",
      " 1",       "e5",         "1e",         "1e+",         "0x10",      "1.2.3",
      "12abc",    "00012",      "3400000000e-10"};
  for (const std::string& text : texts) {
    // No text here names -7, so a reader that reported success without storing a value would be
    // caught.
    double nativeValue = -7;
    double ourValue = -7;
    const auto n = std::from_chars(text.data(), text.data() + text.size(), nativeValue);
    const auto o = fromChars(text.data(), text.data() + text.size(), ourValue);
    EXPECT_EQ(o.ec, n.ec) << "'" << text << "'";
    // The end of the parsed part must agree too: "12abc" stops after 2 characters, "1e+" after 1
    // and "1.2.3" after 3.
    EXPECT_EQ(o.ptr - text.data(), n.ptr - text.data()) << "'" << text << "'";
    if (n.ec == std::errc{} && !std::isnan(nativeValue)) {
      // Comparing bits keeps the sign of zero. NaN is left out because its text does not fix its
      // bits.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(ourValue), std::bit_cast<std::uint64_t>(nativeValue))
          << "'" << text << "'";
    }
  }
}

TEST(FloatChars, ReadsBackEveryShortestText) {
  std::mt19937_64 random(7);
  for (int k = 0; k < 20000; ++k) {
    const double value = std::bit_cast<double>(random());
    // NaN never equals itself, so it would fail the comparison below.
    if (!std::isfinite(value)) continue;
    char text[64];
    const auto written = toChars(text, text + sizeof text, value);
    double back = 0;
    // Reading stops at written.ptr, as the rest of the buffer is uninitialised.
    const auto read = fromChars(text, written.ptr, back);
    ASSERT_EQ(read.ec, std::errc{});
    ASSERT_EQ(back, value);
  }
}

}  // namespace
