// Number reading from fixed-width fields and number editing into fixed-width fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

// A word as a field of `width` characters: cut after width, blank-padded on the right.
std::string fieldOf(std::string_view word, int width);

// Integer from the first six characters of a 16-character field; blanks ignored,
// an optional sign then decimal digits; six blanks give 0. Empty result when the
// characters are not an integer. The value is not range-checked here.
std::optional<std::int64_t> readIntegerField(std::string_view field16);

// Real from the whole 16-character field: optional sign, digits with an optional
// point, optional exponent (E or D, optionally signed integer); blanks ignored.
// Without a point the digit string carries ten implied fraction digits.
std::optional<double> readRealField(std::string_view field16);

enum class EditKind { Integer, Exponent, ScaledExponent, Fixed };

struct FieldFormat {
  EditKind kind;
  int width;
  int digits;  // digits after the point (unused for Integer)
};

inline constexpr FieldFormat I6{EditKind::Integer, 6, 0};
inline constexpr FieldFormat I8{EditKind::Integer, 8, 0};
inline constexpr FieldFormat E13_6{EditKind::Exponent, 13, 6};
inline constexpr FieldFormat PE8_1{EditKind::ScaledExponent, 8, 1};
inline constexpr FieldFormat PE9_2{EditKind::ScaledExponent, 9, 2};
inline constexpr FieldFormat F8_1{EditKind::Fixed, 8, 1};

inline constexpr int kMaxFieldWidth = 32;

// Writes exactly format.width characters into out (no terminator). Integer
// formats take the value as an integer (the caller rounds). Allocates nothing.
void formatNumber(double value, FieldFormat format, char* out);
void formatInteger(std::int64_t value, int width, char* out);

// Convenience for tests and file writing outside the running gas.
std::string formatted(double value, FieldFormat format);

// `value` in the shortest %g form, of at least `leastDigits` significant
// digits, that differs from `other` written with `leastDigits` digits: a value
// beside its bound in a message ("0.30000000000000004 is above 0.3", not "0.3
// is above 0.3"); equal values, all seventeen digits.
std::string numberApartFrom(double value, double other, int leastDigits = 6);

// The value with its shortest decimal digits moved `places` to the left (a
// negative number: to the right), read back: 3.4e-10 moved by 10 is 3.4, not
// the 3.400000000000001 a multiplication by 1e10 gives.
double decimalShifted(double value, int places);

}  // namespace quendra
