/*
 * Reads the command-line words into RunParameters, driven by one table that gives each position
 * its name, its target member and its allowed range. A first pass converts the words in order and
 * stops at the first that is not a usable number. Only when all have been read does a second pass
 * over the same table look for values that cannot run. A malformed last word is therefore reported
 * ahead of an out-of-range first one.
 */
#include "model/run_parameters.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "model/molecule_set.h"
#include "model/number_text.h"

namespace quendra {

namespace {

constexpr int kFieldWidth = 16;

// One command-line position: its field and, for codes and counts, the values a
// run can take.
struct ParameterSlot {
  std::string_view name;
  // Exactly one of the two member pointers is set, and the reading and checking code picks the
  // number type by testing real.
  std::int16_t RunParameters::*integer;  // null for a real
  double RunParameters::*real;           // null for an integer
  // When false, low and high are ignored and an integer may take any 16-bit value, negative ones
  // included.
  bool limited;
  std::int16_t low, high;
};

using R = RunParameters;
// The order is the command-line order, since a word's position selects its slot. Codes are checked
// only as a range from low to high, so the codes of one switch must stay consecutive.
constexpr std::array<ParameterSlot, kParameterWordCount> kSlots = {{
    {"moleculeCount", &R::moleculeCount, nullptr, true, 1, kMoleculeCapacity},
    {"temperature", nullptr, &R::temperature, false, 0, 0},
    {"diameter", nullptr, &R::diameter, false, 0, 0},
    {"molarMass", nullptr, &R::molarMass, false, 0, 0},
    {"volume", nullptr, &R::volume, false, 0, 0},
    {"placement", &R::placement, nullptr, true, PlacementLattice, PlacementRandom},
    {"velocityDistribution", &R::velocityDistribution, nullptr, true, VelocitiesEqualSpeeds,
     VelocitiesGaussian},
    {"container", &R::container, nullptr, true, ContainerCube, ContainerSphere},
    {"pairCollisions", &R::pairCollisions, nullptr, true, PairCollisionsOff, PairCollisionsOn},
    {"seed", &R::seed, nullptr, false, 0, 0},
    {"cycleLimit", &R::cycleLimit, nullptr, false, 0, 0},
    {"moleculeStyle", &R::moleculeStyle, nullptr, true, MoleculesAsDots, MoleculesAsDiscs},
    {"histogramStyle", &R::histogramStyle, nullptr, true, HistogramCurrent, HistogramAverage},
    {"boundary", &R::boundary, nullptr, true, BoundaryReflecting, BoundaryPeriodic},
}};

// k counts from 1 and is not checked here; callers keep it within 1..kParameterWordCount.
const ParameterSlot& slotAt(int k) {
  return kSlots[static_cast<std::size_t>(k - 1)];
}

std::string_view trimmedBlanks(std::string_view word) {
  const auto first = word.find_first_not_of(' ');
  // A word of blanks alone has no last non-blank to measure to, so it ends here as empty text.
  if (first == std::string_view::npos) return {};
  return word.substr(first, word.find_last_not_of(' ') - first + 1);
}

// The word as the report shows it: control and other unprintable bytes as \xNN,
// so that the report stays one readable line whatever the word holds.
void appendPrintable(std::string& message, std::string_view word) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char ch : word) {
    // Where char is signed, a byte such as 0xE9 would be negative and the shift below would give a
    // negative index into kHex.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte >= 0x20 && byte < 0x7f) {
      message += ch;
    } else {
      message += "\\x";
      message += kHex[byte >> 4];
      message += kHex[byte & 15];
    }
  }
}

// Quotes the word as typed, apart from outer blanks, and not the 16-character field that was
// actually read.
std::string wordFault(int k, std::string_view word, std::string_view fault) {
  std::string message = "quendra-sim: word ";
  message += std::to_string(k);
  message += " (";
  message += slotAt(k).name;
  message += ") \"";
  appendPrintable(message, trimmedBlanks(word));
  message += "\" ";
  message += fault;
  return message;
}

std::string realText(double value) {
  char text[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same double,
  // which fits easily in 32 characters.
  char* end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// The first value, in command-line order, that the simulator cannot run, as one
// line; empty when every value can run.
std::string refusal(const RunParameters& p) {
  for (const ParameterSlot& slot : kSlots) {
    const std::string name(slot.name);
    if (slot.real) {
      const double value = p.*slot.real;
      // Written as a negated condition so that NaN is refused along with zero, negative and
      // infinite values. The physical model divides by volume, temperature and mass, so zero must
      // not get through.
      if (!(std::isfinite(value) && value > 0)) {
        return "quendra-sim: " + name + " " + realText(value) +
               " must be a finite number greater than 0";
      }
    } else if (slot.limited) {
      const std::int16_t value = p.*slot.integer;
      if (value < slot.low || value > slot.high) {
        return "quendra-sim: " + name + " " + std::to_string(value) + " is outside " +
               std::to_string(slot.low) + ".." + std::to_string(slot.high);
      }
    }
  }
  return {};
}

}  // namespace

std::string_view parameterName(int k) {
  if (k < 1 || k > kParameterWordCount) return {};
  return slotAt(k).name;
}

ReadResult readRunParameters(std::span<const std::string> words) {
  ReadResult result;
  if (words.size() != static_cast<std::size_t>(kParameterWordCount)) {
    result.status = ReadStatus::BadWordCount;
    return result;
  }
  for (int k = 1; k <= kParameterWordCount; ++k) {
    const std::string& word = words[static_cast<std::size_t>(k - 1)];
    // Characters after the sixteenth are dropped, and an integer uses only the first six:
    // "0000100" reads as 10, not 100. A real without a point has ten implied fraction digits, so
    // "300" reads as 0.00000003 and "300." as 300.
    const std::string field = fieldOf(word, kFieldWidth);
    const ParameterSlot& slot = slotAt(k);
    if (slot.real) {
      const std::optional<double> value = readRealField(field);
      if (!value) {
        result.status = ReadStatus::BadNumber;
        result.message = wordFault(k, word, "is not a number");
        return result;
      }
      if (!std::isfinite(*value)) {
        result.status = ReadStatus::BadNumber;
        result.message = wordFault(k, word, "is not a finite number");
        return result;
      }
      result.parameters.*slot.real = *value;
    } else {
      const std::optional<std::int64_t> value = readIntegerField(field);
      if (!value) {
        result.status = ReadStatus::BadNumber;
        result.message = wordFault(k, word, "is not an integer");
        return result;
      }
      // The range is tested while the value is still 64 bits wide; cast first, 40000 would wrap to
      // -25536 and could pass as a valid seed.
      if (*value < std::numeric_limits<std::int16_t>::min() ||
          *value > std::numeric_limits<std::int16_t>::max()) {
        result.status = ReadStatus::BadNumber;
        result.message = wordFault(k, word, "is outside -32768..32767");
        return result;
      }
      result.parameters.*slot.integer = static_cast<std::int16_t>(*value);
    }
  }
  // On refusal the parameters stay filled in, so callers must go by status and not by whether the
  // fields hold values.
  result.message = refusal(result.parameters);
  if (!result.message.empty()) result.status = ReadStatus::Refused;
  return result;
}

}  // namespace quendra
