// The floating-point conversions of <charconv> for a standard library that
// lacks them (the WebAssembly toolchain's): the same text as std::to_chars and
// std::from_chars give for a double, in every form Quendra writes or reads.
//
// - With a precision, the text is printf's in the "C" locale, which is how the
//   standard defines it; the C library's printf is exact.
// - Without a precision, the text is the shortest that reads back as the same
//   double, the nearest to the value among the shortest (ties to even digits),
//   fixed or scientific for plain, whichever is shorter (fixed on a tie).
// - Reading is fast_float's, the parser the native standard library uses.
// Hexadecimal forms are not provided: nothing in Quendra writes them.
#pragma once

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

namespace quendra::float_chars {

namespace detail {

inline std::to_chars_result copyOut(char* first, char* last, const char* text, std::size_t size) {
  if (size > static_cast<std::size_t>(last - first)) return {last, std::errc::value_too_large};
  std::memcpy(first, text, size);
  return {first + size, std::errc{}};
}

// "inf", "-inf", "nan", "-nan", as the native library writes them.
inline std::to_chars_result special(char* first, char* last, double value) {
  std::string text = std::signbit(value) ? "-" : "";
  text += std::isinf(value) ? "inf" : "nan";
  return copyOut(first, last, text.data(), text.size());
}

inline std::string printed(const char* format, int precision, double value) {
  char small[64];
  const int size = std::snprintf(small, sizeof small, format, precision, value);
  if (size < static_cast<int>(sizeof small)) return std::string(small, static_cast<std::size_t>(size));
  std::string text(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, precision, value);
  text.resize(static_cast<std::size_t>(size));
  return text;
}

inline bool readsBackAs(const std::string& text, double value) {
  double back = 0;
  const auto result = fast_float::from_chars(text.data(), text.data() + text.size(), back);
  return result.ec == std::errc{} && back == value;
}

// A scientific text "d.ddde+XX" with one unit more (+1) or less (-1) in its
// last digit, renormalised when the leading digit carries or vanishes.
inline std::string stepLastDigit(const std::string& text, int direction) {
  const std::size_t e = text.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  int exponent = std::stoi(text.substr(e + 1));
  int i = static_cast<int>(digits.size()) - 1;
  if (direction > 0) {
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  } else {
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '0') digits[static_cast<std::size_t>(i--)] = '9';
    --digits[static_cast<std::size_t>(i)];
    if (digits[0] == '0') {
      digits.erase(digits.begin());
      digits += '9';
      --exponent;
    }
  }
  std::string out(1, digits[0]);
  if (digits.size() > 1) out += "." + digits.substr(1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return out + tail;
}

// The shortest scientific text of a positive finite value that reads back as
// the value: of the two texts of each length next to the value, the nearer
// (printf's rounding) first.
inline std::string shortestScientific(double magnitude) {
  for (int precision = 0; precision < 17; ++precision) {
    const std::string nearest = printed("%.*e", precision, magnitude);
    if (readsBackAs(nearest, magnitude)) return nearest;
    double near = 0;
    fast_float::from_chars(nearest.data(), nearest.data() + nearest.size(), near);
    const std::string other = stepLastDigit(nearest, near < magnitude ? 1 : -1);
    if (readsBackAs(other, magnitude)) return other;
  }
  return printed("%.*e", 16, magnitude);
}

// The fixed text of the same value: the shortest digits with the point moved,
// or, for a whole number, its exact digits (as long, and nearer).
inline std::string fixedOf(const std::string& scientific, double magnitude) {
  const std::size_t e = scientific.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  const int exponent = std::stoi(scientific.substr(e + 1));
  const int count = static_cast<int>(digits.size());
  if (exponent >= count - 1) return printed("%.*f", 0, magnitude);
  if (exponent >= 0) {
    return digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
           digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
}

inline std::to_chars_result shortest(char* first, char* last, double value, bool fixed,
                                     bool scientific) {
  if (!std::isfinite(value)) return special(first, last, value);
  const std::string sign = std::signbit(value) ? "-" : "";
  if (value == 0) {
    const std::string text = sign + (fixed || !scientific ? "0" : "0e+00");
    return copyOut(first, last, text.data(), text.size());
  }
  const double magnitude = std::fabs(value);
  const std::string s = shortestScientific(magnitude);
  std::string text = s;
  if (fixed) {
    const std::string f = fixedOf(s, magnitude);
    if (!scientific || f.size() <= s.size()) text = f;
  }
  text = sign + text;
  return copyOut(first, last, text.data(), text.size());
}

}  // namespace detail

// std::to_chars(first, last, value): the shortest text, fixed or scientific.
inline std::to_chars_result toChars(char* first, char* last, double value) {
  return detail::shortest(first, last, value, true, true);
}

// std::to_chars(first, last, value, format): the shortest text in that form.
inline std::to_chars_result toChars(char* first, char* last, double value,
                                    std::chars_format format) {
  if (format == std::chars_format::fixed) return detail::shortest(first, last, value, true, false);
  if (format == std::chars_format::scientific) {
    return detail::shortest(first, last, value, false, true);
  }
  return {last, std::errc::invalid_argument};
}

// std::to_chars(first, last, value, format, precision): printf's %f, %e or %g.
inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
  if (!std::isfinite(value)) return detail::special(first, last, value);
  if (precision < 0) precision = 6;
  const char* pattern = format == std::chars_format::fixed        ? "%.*f"
                        : format == std::chars_format::scientific ? "%.*e"
                        : format == std::chars_format::general    ? "%.*g"
                                                                  : nullptr;
  if (pattern == nullptr) return {last, std::errc::invalid_argument};
  const std::string text = detail::printed(pattern, precision, value);
  return detail::copyOut(first, last, text.data(), text.size());
}

// std::from_chars(first, last, value, format): out of range when the text
// names a value beyond the doubles or a non-zero one that rounds to zero, and
// then the value is left as it was.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value,
                                        std::chars_format format = std::chars_format::general) {
  fast_float::chars_format form = fast_float::chars_format::general;
  if (format == std::chars_format::fixed) form = fast_float::chars_format::fixed;
  if (format == std::chars_format::scientific) form = fast_float::chars_format::scientific;
  if (format == std::chars_format::hex) return {first, std::errc::invalid_argument};
  double read = 0;
  const auto result = fast_float::from_chars(first, last, read, form);
  if (result.ec != std::errc{}) return {result.ptr, result.ec};
  bool nonZeroDigit = false;
  bool named = false;  // "inf" or "nan"
  for (const char* p = first; p < result.ptr && *p != 'e' && *p != 'E'; ++p) {
    nonZeroDigit = nonZeroDigit || (*p >= '1' && *p <= '9');
    named = named || *p == 'i' || *p == 'I' || *p == 'n' || *p == 'N';
  }
  if (!named && (std::isinf(read) || (read == 0 && nonZeroDigit))) {
    return {result.ptr, std::errc::result_out_of_range};
  }
  value = read;
  return {result.ptr, std::errc{}};
}

}  // namespace quendra::float_chars
