#include "model/number_text.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quendra {

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

constexpr int kIntegerColumns = 6;
constexpr int kRealColumns = 16;
// A point-less real carries this many implied fraction digits.
constexpr int kImpliedFractionDigits = 10;
// Exponents are clamped here while read; anything near it over- or underflows anyway.
constexpr std::int64_t kExponentClamp = 100000;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string fieldOf(std::string_view word, int width) {
  std::string field(word.substr(0, static_cast<std::size_t>(width)));
  field.resize(static_cast<std::size_t>(width), ' ');
  return field;
}

std::optional<std::int64_t> readIntegerField(std::string_view field16) {
  const std::string_view columns = field16.substr(0, kIntegerColumns);
  bool negative = false;
  bool signSeen = false;
  int digitCount = 0;
  std::int64_t value = 0;
  for (const char c : columns) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !signSeen && digitCount == 0) {
      signSeen = true;
      negative = c == '-';
    } else if (isDigit(c)) {
      value = value * 10 + (c - '0');
      ++digitCount;
    } else {
      return std::nullopt;
    }
  }
  // All blanks read as 0; a sign must be followed by at least one digit.
  if (signSeen && digitCount == 0) return std::nullopt;
  return negative ? -value : value;
}

std::optional<double> readRealField(std::string_view field16) {
  const std::string_view columns = field16.substr(0, kRealColumns);
  // The significant digits (leading zeros dropped) and the power of ten that
  // scales them, collected first so that one correctly rounded conversion
  // gives the value.
  char digits[kRealColumns];
  int digitCount = 0;
  int mantissaDigits = 0;
  int fractionDigits = 0;
  bool negative = false;
  bool signSeen = false;
  bool pointSeen = false;
  bool exponentSeen = false;
  bool exponentNegative = false;
  bool exponentSignSeen = false;
  int exponentDigits = 0;
  std::int64_t exponent = 0;
  bool anyCharacter = false;

  for (const char c : columns) {
    if (c == ' ') continue;
    anyCharacter = true;
    if (!exponentSeen) {
      if ((c == '+' || c == '-') && !signSeen && mantissaDigits == 0 && !pointSeen) {
        signSeen = true;
        negative = c == '-';
      } else if (c == '.' && !pointSeen) {
        pointSeen = true;
      } else if (isDigit(c)) {
        ++mantissaDigits;
        if (pointSeen) ++fractionDigits;
        if (c != '0' || digitCount > 0) digits[digitCount++] = c;
      } else if ((c == 'E' || c == 'e' || c == 'D' || c == 'd') && mantissaDigits > 0) {
        exponentSeen = true;
      } else {
        return std::nullopt;
      }
    } else {
      if ((c == '+' || c == '-') && !exponentSignSeen && exponentDigits == 0) {
        exponentSignSeen = true;
        exponentNegative = c == '-';
      } else if (isDigit(c)) {
        if (exponent < kExponentClamp) exponent = exponent * 10 + (c - '0');
        ++exponentDigits;
      } else {
        return std::nullopt;
      }
    }
  }
  if (!anyCharacter) return 0.0;  // a blank field reads as zero, as for integers
  if (mantissaDigits == 0) return std::nullopt;
  if (exponentSeen && exponentDigits == 0) return std::nullopt;

  const double zero = negative ? -0.0 : 0.0;
  if (digitCount == 0) return zero;

  if (!pointSeen) fractionDigits = kImpliedFractionDigits;
  const std::int64_t scale = (exponentNegative ? -exponent : exponent) - fractionDigits;

  char text[kRealColumns + 32];
  std::memcpy(text, digits, static_cast<std::size_t>(digitCount));
  char* end = text + digitCount;
  *end++ = 'e';
  end = std::to_chars(end, text + sizeof text, scale).ptr;

  double magnitude = 0;
  const auto [ptr, error] = std::from_chars(text, end, magnitude);
  if (error == std::errc::result_out_of_range) {
    // The value lies in [10^(digitCount-1+scale), 10^(digitCount+scale)), so the
    // side of 1 it falls on tells an overflow from an underflow.
    if (digitCount + scale > 0) return negative ? -HUGE_VAL : HUGE_VAL;
    return zero;
  }
  if (error != std::errc{} || ptr != end) return std::nullopt;
  return negative ? -magnitude : magnitude;
}

// ---------------------------------------------------------------------------
// Editing
// ---------------------------------------------------------------------------

namespace {

// Large enough for any text that can still fit a field of kMaxFieldWidth.
constexpr int kTextCapacity = 2 * kMaxFieldWidth + 16;

void fillAsterisks(int width, char* out) {
  std::memset(out, '*', static_cast<std::size_t>(width));
}

// Right-justifies the text in the field, or fills the field with asterisks
// when the text does not fit.
void placeInField(const char* text, int length, int width, char* out) {
  if (length > width) {
    fillAsterisks(width, out);
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - length));
  std::memcpy(out + (width - length), text, static_cast<std::size_t>(length));
}

// True when the magnitude lies exactly halfway between two multiples of 10^q.
// That holds when 2 * magnitude / 10^q is an odd integer. For q <= 0 this is
// magnitude * 2^(1-q) odd (the factor 5^-q is odd and cannot cancel a power of
// two); for q > 0 it is magnitude / 2^(q-1) odd and a multiple of 5^q.
bool isDecimalTie(double magnitude, int q) {
  const double scaled = std::ldexp(magnitude, 1 - q);
  if (scaled != std::floor(scaled) || std::fmod(scaled, 2.0) != 1.0) return false;
  if (q <= 0) return true;
  // An odd double is below 2^53, and 5^23 is above it.
  if (q > 22) return false;
  std::uint64_t power = 1;
  for (int i = 0; i < q; ++i) power *= 5;
  return static_cast<std::uint64_t>(scaled) % power == 0;
}

// The power of ten after the 'e' of a scientific text ending at end.
int exponentOf(const char* text, const char* end) {
  const char* p = std::find(text, end, 'e') + 1;
  if (*p == '+') ++p;
  int exponent = 0;
  std::from_chars(p, end, exponent);
  return exponent;
}

// Adds one unit in the last place of a run of decimal digits; returns the carry.
bool incrementDigits(char* digits, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

struct Significand {
  char digits[kMaxFieldWidth + 2];
  int exponent;  // magnitude ~ d1.d2d3... * 10^exponent
};

// The magnitude (positive, finite) rounded to `count` significant digits:
// nearest to its exact binary value, exact ties away from zero.
Significand roundSignificant(double magnitude, int count) {
  char text[kTextCapacity];
  // Eighteen significant digits never round a double up to the next power of
  // ten, so this exponent is that of the leading digit.
  const char* end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17).ptr;
  const int leading = exponentOf(text, end);
  const bool tie = isDecimalTie(magnitude, leading - count + 1);
  // On a tie the digits up to and including the final 5 are exact.
  end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                      tie ? count : count - 1)
            .ptr;

  Significand result{};
  int n = 0;
  for (const char* p = text; *p != 'e'; ++p) {
    if (isDigit(*p)) result.digits[n++] = *p;
  }
  result.exponent = exponentOf(text, end);
  if (tie && incrementDigits(result.digits, count)) {
    result.digits[0] = '1';
    ++result.exponent;
  }
  return result;
}

// Appends the exponent letter, its sign and at least two digits.
char* appendExponent(char* out, int exponent) {
  *out++ = 'E';
  *out++ = exponent < 0 ? '-' : '+';
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) *out++ = '0';
  return std::to_chars(out, out + 8, magnitude).ptr;
}

void formatExponent(double value, FieldFormat format, char* out) {
  const bool scaled = format.kind == EditKind::ScaledExponent;
  const int count = scaled ? format.digits + 1 : format.digits;
  char text[kTextCapacity];
  char* end = text;
  if (value < 0) *end++ = '-';
  if (value == 0) {
    if (scaled) *end++ = '0';
    *end++ = '.';
    std::memset(end, '0', static_cast<std::size_t>(format.digits));
    end = appendExponent(end + format.digits, 0);
    placeInField(text, static_cast<int>(end - text), format.width, out);
    return;
  }
  const Significand s = roundSignificant(std::fabs(value), count);
  const char* digits = s.digits;
  if (scaled) *end++ = *digits++;
  *end++ = '.';
  std::memcpy(end, digits, static_cast<std::size_t>(format.digits));
  end = appendExponent(end + format.digits, scaled ? s.exponent : s.exponent + 1);
  placeInField(text, static_cast<int>(end - text), format.width, out);
}

void formatFixed(double value, FieldFormat format, char* out) {
  const double magnitude = std::fabs(value);
  // Beyond this the integer digits alone overflow any field.
  if (!(magnitude < 1e32)) {
    fillAsterisks(format.width, out);
    return;
  }
  const bool tie = isDecimalTie(magnitude, -format.digits);
  char text[kTextCapacity];
  char* const digitsStart = text + 2;  // room for a sign and a carried digit
  char* end = std::to_chars(digitsStart, text + sizeof text, magnitude, std::chars_format::fixed,
                            tie ? format.digits + 1 : format.digits)
                  .ptr;
  // Integer digits and fraction digits, without the point.
  int integerCount = 0;
  while (isDigit(digitsStart[integerCount])) ++integerCount;
  char* fraction = digitsStart + integerCount;
  if (fraction < end) {
    std::memmove(fraction, fraction + 1, static_cast<std::size_t>(end - fraction - 1));
    --end;
  }
  char* start = digitsStart;
  if (tie) {
    --end;  // the exact final 5
    if (incrementDigits(start, static_cast<int>(end - start))) {
      *--start = '1';
      ++integerCount;
    }
  }
  const int fractionCount = format.digits;
  bool allZero = true;
  for (const char* p = start; p < end; ++p) allZero = allZero && *p == '0';
  // No digit before the point when the integer part is 0.
  if (integerCount == 1 && *start == '0') {
    ++start;
    integerCount = 0;
  }
  char field[kTextCapacity];
  char* f = field;
  if (value < 0 && !allZero) *f++ = '-';
  std::memcpy(f, start, static_cast<std::size_t>(integerCount));
  f += integerCount;
  *f++ = '.';
  std::memcpy(f, start + integerCount, static_cast<std::size_t>(fractionCount));
  f += fractionCount;
  placeInField(field, static_cast<int>(f - field), format.width, out);
}

void formatWhole(double value, int width, char* out) {
  const double whole = std::trunc(value);
  if (!(std::fabs(whole) < 1e32)) {
    fillAsterisks(width, out);
    return;
  }
  if (std::fabs(whole) < 9e18) {
    formatInteger(static_cast<std::int64_t>(whole), width, out);
    return;
  }
  char text[kTextCapacity];
  const char* end = std::to_chars(text, text + sizeof text, whole, std::chars_format::fixed, 0).ptr;
  placeInField(text, static_cast<int>(end - text), width, out);
}

}  // namespace

void formatInteger(std::int64_t value, int width, char* out) {
  assert(width >= 1 && width <= kMaxFieldWidth);
  char text[24];
  const char* end = std::to_chars(text, text + sizeof text, value).ptr;
  placeInField(text, static_cast<int>(end - text), width, out);
}

void formatNumber(double value, FieldFormat format, char* out) {
  assert(format.width >= 1 && format.width <= kMaxFieldWidth);
  assert(format.digits >= 0 && format.digits < format.width);
  assert(format.kind != EditKind::Exponent || format.digits >= 1);
  if (!std::isfinite(value)) {
    fillAsterisks(format.width, out);
    return;
  }
  switch (format.kind) {
    case EditKind::Integer:
      formatWhole(value, format.width, out);
      return;
    case EditKind::Exponent:
    case EditKind::ScaledExponent:
      formatExponent(value, format, out);
      return;
    case EditKind::Fixed:
      formatFixed(value, format, out);
      return;
  }
}

std::string formatted(double value, FieldFormat format) {
  char field[kMaxFieldWidth];
  formatNumber(value, format, field);
  return std::string(field, static_cast<std::size_t>(format.width));
}

std::string numberApartFrom(double value, double other, int leastDigits) {
  const int least = std::clamp(leastDigits, 1, 17);
  char otherText[32];
  std::snprintf(otherText, sizeof otherText, "%.*g", least, other);
  char text[32];
  for (int digits = least; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strcmp(text, otherText) != 0) break;
  }
  return text;
}

double decimalShifted(double value, int places) {
  char buffer[40];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, written.ptr);
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  text = text.substr(0, e) + "e" + std::to_string(exponent + places);
  return std::strtod(text.c_str(), nullptr);
}

}  // namespace quendra
