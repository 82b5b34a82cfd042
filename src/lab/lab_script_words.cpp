/*
 * Turns the words of one script line into numbers, SI quantities, faces and keywords, moving a
 * cursor along as words are taken. A reader that fails returns false and leaves its message in the
 * shared `fault`, where the first one stays, so calls can be chained with && and the fault read at
 * the end. Quantities go through one unit table that holds both the factor to SI and the dimension
 * a unit measures. Numbers, quantities and faces are consumed before they are checked, so after
 * such a fault the cursor already stands past the word.
 */
#include "lab/lab_script_words.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lab/lab_bounds.h"
#include "model/printable_text.h"
#include "model/spelling.h"

namespace quendra::lab {
namespace {

constexpr double kKelvinAtZeroCelsius = 273.15;

struct Unit {
  const char* name;
  Dimension dimension;
  double factor;
  double offset = 0;  // added after the factor: degrees Celsius
};
// Names are matched exactly, case included. A unit added here must also be written into
// dimensionText by hand, or the messages will not offer it.
constexpr Unit kUnits[] = {
    {"fs", Dimension::Time, 1e-15},       {"ps", Dimension::Time, 1e-12},
    {"ns", Dimension::Time, 1e-9},        {"us", Dimension::Time, 1e-6},
    {"ms", Dimension::Time, 1e-3},        {"s", Dimension::Time, 1},
    {"pm", Dimension::Length, 1e-12},     {"nm", Dimension::Length, 1e-9},
    {"um", Dimension::Length, 1e-6},      {"mm", Dimension::Length, 1e-3},
    {"m", Dimension::Length, 1},          {"pm^2", Dimension::Area, 1e-24},
    {"nm^2", Dimension::Area, 1e-18},     {"um^2", Dimension::Area, 1e-12},
    {"m^2", Dimension::Area, 1},          {"nm^3", Dimension::Volume, 1e-27},
    {"um^3", Dimension::Volume, 1e-18},   {"m^3", Dimension::Volume, 1},
    {"m/s", Dimension::Speed, 1},         {"km/s", Dimension::Speed, 1e3},
    {"K", Dimension::Temperature, 1},     {"C", Dimension::Temperature, 1, kKelvinAtZeroCelsius},
    {"Pa", Dimension::Pressure, 1},       {"kPa", Dimension::Pressure, 1e3},
    {"MPa", Dimension::Pressure, 1e6},    {"bar", Dimension::Pressure, 1e5},
    {"atm", Dimension::Pressure, 101325}, {"u", Dimension::Mass, kAtomicMassUnit},
    {"kg", Dimension::Mass, 1},           {"/s", Dimension::Rate, 1},
    {"/us", Dimension::Rate, 1e6},        {"/ns", Dimension::Rate, 1e9},
    {"/ps", Dimension::Rate, 1e12},
};

// `accepts` completes "expected ..." and "... is not ...", hence its article; `si` is what the
// overflow and underflow messages name.
struct DimensionText {
  const char* accepts;
  const char* si;
};
DimensionText dimensionText(Dimension d) {
  switch (d) {
    case Dimension::Time:
      return {"a time (fs, ps, ns, us, ms, s)", "s"};
    case Dimension::Length:
      return {"a length (pm, nm, um, mm, m)", "m"};
    case Dimension::Area:
      return {"an area (pm^2, nm^2, um^2, m^2)", "m^2"};
    case Dimension::Volume:
      return {"a volume (nm^3, um^3, m^3)", "m^3"};
    case Dimension::Speed:
      return {"a speed (m/s, km/s)", "m/s"};
    case Dimension::Temperature:
      return {"a temperature (K, or C for degrees Celsius)", "K"};
    case Dimension::Pressure:
      return {"a pressure (Pa, kPa, MPa, bar, atm)", "Pa"};
    case Dimension::Mass:
      return {"a mass (u, kg)", "kg"};
    case Dimension::Rate:
      return {"a rate (/s, /us, /ns, /ps)", "/s"};
  }
  return {"", ""};
}

// The index is the face number that face() returns: 3 is y+, and odd numbers are the high ends.
constexpr const char* kFaceNames[kFaces] = {"x-", "x+", "y-", "y+", "z-", "z+"};

}  // namespace

std::string quoted(std::string_view word) {
  return "\"" + printableText(word) + "\"";
}

std::string nearWord(std::string_view typed, std::initializer_list<std::string_view> choices) {
  const std::string near = nearestSpelling(typed, choices);
  return near.empty() ? std::string() : "; did you mean " + near + "?";
}

bool Words::next(std::string& out, const char* what) {
  if (done()) return fail(std::string("expected ") + what + " at the end of the line");
  out = w[at++];
  return true;
}

// Unlike next(), this leaves the cursor on a word that does not match, so the message can quote
// it.
bool Words::expect(const char* word) {
  if (accept(word)) return true;
  if (done()) return fail(std::string("expected \"") + word + "\" at the end of the line");
  return fail(std::string("expected \"") + word + "\" where " + quoted(w[at]) + " stands" +
              nearWord(w[at], {word}));
}

bool Words::number(double& out, const char* what) {
  std::string t;
  if (!next(t, what)) return false;
  const char* end = t.data() + t.size();
  const auto r = std::from_chars(t.data(), end, out);
  // The pointer test refuses trailing characters, so "20nm" is no plain number. from_chars accepts
  // "inf" and "nan", which isfinite turns away.
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(out))
    return fail(quoted(t) + " is not a number (" + what + ")");
  return true;
}

bool Words::count(int& out, const char* what, int most) {
  std::string t;
  if (!next(t, what)) return false;
  const char* end = t.data() + t.size();
  long long v = 0;
  const auto r = std::from_chars(t.data(), end, v);
  // The range is checked while the value is still a long long, so the cast below cannot lose
  // anything. "2.5" fails because reading stops at the dot.
  if (r.ec != std::errc() || r.ptr != end || v < 0 || v > most)
    return fail(quoted(t) + " is not a whole number from 0 to " + std::to_string(most) + " (" +
                what + ")");
  out = static_cast<int>(v);
  return true;
}

bool Words::quantity(double& out, Dimension d, const char* what) {
  std::string t;
  if (!next(t, what)) return false;
  const char* end = t.data() + t.size();
  double v = 0;
  const auto r = std::from_chars(t.data(), end, v);
  // There is no test for leftover characters here: whatever follows the digits becomes the unit,
  // so "20nm" splits into 20 and "nm".
  if (r.ec != std::errc() || !std::isfinite(v))
    return fail(quoted(t) + " is not a number (" + what + ")");
  const std::string number(t.c_str(), r.ptr);
  std::string unit(r.ptr, end);
  // Only when nothing was joined to the number is a second word taken as the unit.
  if (unit.empty() && !next(unit, dimensionText(d).accepts)) return false;
  const std::string typed = number + " " + unit;
  const Unit* found = nullptr;
  for (const Unit& u : kUnits) {
    if (unit == u.name) found = &u;
  }
  if (found == nullptr) {
    std::vector<std::string> names;
    for (const Unit& u : kUnits) {
      if (u.dimension == d) names.emplace_back(u.name);
    }
    return fail("unknown unit " + quoted(unit) + " (" + what + ": " + dimensionText(d).accepts +
                ")" + didYouMean(unit, names));
  }
  // A known unit of the wrong kind, such as ps for a length, gets its own message and no spelling
  // hint.
  if (found->dimension != d)
    return fail(quoted(unit) + " is not " + dimensionText(d).accepts + " (" + what + ")");
  out = v * found->factor;
  if (found->offset != 0) {
    // To 15 digits, so that 27 C is 300.15 K and not the sum's 300.14999999999998.
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.15g", out + found->offset);
    out = std::strtod(rounded, nullptr);
  }
  // A finite number can still overflow in SI: 1e308 km/s becomes infinite.
  if (!std::isfinite(out))
    return fail(quoted(typed) + " is too large (" + what + "): it overflows in " +
                dimensionText(d).si);
  // The product is tested without the offset, because adding 273.15 would hide an underflow.
  // DBL_MIN also refuses subnormal results, such as 1e-300 nm, which is 1e-309 m; a typed 0
  // passes.
  if (v != 0 && std::fabs(v * found->factor) < DBL_MIN)
    return fail(quoted(typed) + " is too small (" + what + "): it underflows to 0 " +
                dimensionText(d).si);
  // The limits apply in kelvin, after conversion: -273.15 C comes to 0 and is reported as absolute
  // zero, -300 C as below it. For other dimensions zero and negative values pass, and the caller
  // must judge them.
  if (d == Dimension::Temperature) {
    if (out < 0) return fail(quoted(typed) + " is below absolute zero (" + what + ")");
    if (out == 0)
      return fail(quoted(typed) + " is absolute zero (" + what +
                  "); temperatures must lie above it");
    if (out < kLowestTemperature)
      return fail(quoted(typed) + " is below the lab's lowest temperature, " +
                  roughNumber(kLowestTemperature) + " K (" + what + ")");
    if (out > kHighestTemperature)
      return fail(quoted(typed) + " is above the lab's highest temperature, " +
                  roughNumber(kHighestTemperature) + " K (" + what + ")");
  }
  return true;
}

bool Words::face(int& out) {
  std::string t;
  if (!next(t, "a face (x- x+ y- y+ z- z+)")) return false;
  for (int f = 0; f < kFaces; ++f) {
    if (t == kFaceNames[f]) {
      out = f;
      return true;
    }
  }
  return fail(quoted(t) + " is not a face (x- x+ y- y+ z- z+)" +
              nearWord(t, {"x-", "x+", "y-", "y+", "z-", "z+"}));
}

// Belongs after the last word a line may hold; without it, extra words would go unnoticed.
bool Words::end() {
  if (!done()) return fail("unexpected " + quoted(w[at]));
  return true;
}

}  // namespace quendra::lab
