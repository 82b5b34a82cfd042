/*
 * Writes a run's settings as short decimal words and finds the nearest value that such a word can
 * hold. decimalWord takes the shortest digits that give a value back and leaves it to decimalText
 * to place the point. fitToWord uses decimalWord as its test while it sheds digits, and
 * fourteenWords sends its reals the same way.
 */
#include "request/run_words.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quendra {

namespace {

// Writes sign, digits and the position of the point (digits before it) as a
// plain decimal when that is short, else in exponent form with a point.
std::string decimalText(bool negative, std::string_view digits, int pointPosition) {
  std::string text = negative ? "-" : "";
  const int count = static_cast<int>(digits.size());
  // Digits "27315" with the point at 3 give "273.15"; the single digit "3" with the point at 3 is
  // padded to "300.".
  if (pointPosition > 0 && pointPosition <= 15) {
    if (pointPosition >= count) {
      text += digits;
      text.append(static_cast<size_t>(pointPosition - count), '0');
      text += '.';
    } else {
      text += digits.substr(0, static_cast<size_t>(pointPosition));
      text += '.';
      text += digits.substr(static_cast<size_t>(pointPosition));
    }
  } else if (pointPosition <= 0 && pointPosition > -5) {
    // No zero stands before the point, which saves a character: digit "5" at position -1 gives
    // ".05".
    text += '.';
    text.append(static_cast<size_t>(-pointPosition), '0');
    text += digits;
  } else {
    text += digits.substr(0, 1);
    text += '.';
    text += digits.substr(1);
    char exponent[16];
    // One digit stands before the point, so the exponent is one less than the position: "15" at 21
    // gives "1.5E+20".
    std::snprintf(exponent, sizeof exponent, "E%+d", pointPosition - 1);
    text += exponent;
  }
  return text;
}

}  // namespace

std::optional<std::string> decimalWord(double value, int shift) {
  if (!std::isfinite(value)) return std::nullopt;
  // Returned early, because a shift of 1 would pad the digit to "00.".
  if (value == 0) return std::string("0.");
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                     std::chars_format::scientific);
  const std::string_view scientific(buffer, static_cast<size_t>(written.ptr - buffer));
  // "d.ddddde+XX" or "de+XX": gather the significant digits and the exponent.
  const size_t e = scientific.find('e');
  std::string digits(scientific.substr(0, 1));
  if (e > 1) digits += scientific.substr(2, e - 2);
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  // The shift only moves the point, so no multiplication rounds the value: 28.97 shifted by 1
  // becomes "289.7".
  std::string text = decimalText(value < 0, digits, exponent + 1 + shift);
  if (static_cast<int>(text.size()) > kWordWidth) return std::nullopt;
  return text;
}

double fitToWord(double value) {
  if (decimalWord(value)) return value;
  // One third needs 17 characters with 16 digits; at 15 digits it is ".333333333333333" and fits.
  for (int precision = 16; precision >= 1; --precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    const double rounded = std::strtod(buffer, nullptr);
    if (decimalWord(rounded)) return rounded;
  }
  // NaN and infinity end here unchanged, since no precision gives them a word.
  return value;
}

std::array<std::string, 14> fourteenWords(const RunSettings& s) {
  // A value without a word becomes "*", so the words after it keep their places.
  auto real = [](double value, int shift) { return decimalWord(value, shift).value_or("*"); };
  auto integer = [](int value) { return std::to_string(value); };
  return {integer(s.molecules),      real(s.temperature, 0),
          real(s.diameterNm, 0),     real(s.molarMassGPerMol, 1),
          real(s.volumeNm3, 0),      integer(s.placement),
          integer(s.velocities),     integer(s.container),
          integer(s.collisions),     integer(s.seed),
          integer(s.updates),        integer(s.moleculeStyle),
          integer(s.histogramStyle), integer(s.boundary)};
}

std::string joinedWords(const std::array<std::string, 14>& words) {
  std::string text;
  for (const std::string& word : words) {
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

std::string clockSeedLine(int seedFromClock) {
  const std::string seed = std::to_string(seedFromClock);
  return "seed 0 took seed " + seed + " from the clock; --seed " + seed + " repeats this run\n";
}

}  // namespace quendra
