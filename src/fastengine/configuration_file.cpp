/*
 * Turns the state of a gas into extended XYZ text and such text back into a gas that a run can
 * start from. Writing multiplies engine numbers by two scales, one for length and one for
 * velocity. Reading rebuilds the same scales from the settings line and searches for the doubles
 * that give the file's numbers again. A file passes through the count, the settings, the molecules
 * and last the overlap check, and the first fault ends the reading with a message. A configuration
 * that passes is first entered in the run's settings, and its molecules are copied into the gas
 * once that has been sized.
 */
#include "fastengine/configuration_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "fastengine/fast_gas.h"
#include "model/constants.h"
#include "model/number_text.h"
#include "model/printable_text.h"

// Sections: number text; the scales between the engine's units and the
// file's; writing; reading the settings line; reading the molecules; the
// overlap check; placing.

namespace quendra::fast {
namespace {

// The writer prints this text and the reader accepts no other, so the columns are fixed: one
// symbol, three coordinates and three velocity components, seven words a line.
constexpr std::string_view kProperties = "species:S:1:pos:R:3:velo:R:3";
// 1e-10 m in 1e-15 s is 1e5 m/s.
constexpr double kMetresPerSecondPerAngstromPerFemtosecond = 1e5;
constexpr double kUnifiedMassesPerKilogram = kAvogadro * 1e3;  // u per kg

// --- number text ---------------------------------------------------------

void appendNumber(std::string& text, double value) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // the conversion cannot run out of room and its error code is not looked at.
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  text.append(buffer, written.ptr);
}

// Takes the word only as a whole: "1.5x" fails because parsing stops before the x, and "inf" and
// "nan" parse but are not finite. The value may have been changed even when the answer is false.
bool readNumber(std::string_view word, double& value) {
  if (word.empty()) return false;
  // std::from_chars accepts a leading minus but no plus.
  if (word.front() == '+') word.remove_prefix(1);
  const auto read = std::from_chars(word.data(), word.data() + word.size(), value);
  return read.ec == std::errc() && read.ptr == word.data() + word.size() && std::isfinite(value);
}

// The x near y / scale whose product with the scale rounds to y, as the writer
// made y from x; the nearest one when no double does (a file from elsewhere).
double inverse(double y, double scale) {
  // The division rounds, so the guess can be a last digit away from a number whose product is y.
  // The loop tries the guess, then up to three neighbours on each side, nearest first. A y of zero
  // returns at once.
  const double guess = y / scale;
  double up = guess;
  double down = guess;
  for (int step = 0; step < 4; ++step) {
    if (up * scale == y) return up;
    if (down * scale == y) return down;
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    down = std::nextafter(down, -std::numeric_limits<double>::infinity());
  }
  return guess;
}

// --- the scales ------------------------------------------------------------
// Both are worked out from the numbers the settings line holds, so that the
// writer and the reader use the very same ones.

struct Scales {
  double length = 0;    // angstroms a diameter: the diameter in angstroms
  double velocity = 0;  // angstroms per femtosecond in a unit of sqrt(k T / m)
};

// The speed sqrt(k T / m) comes out in m/s and is then divided by 1e5. For 39.948 u at 300 K it is
// about 250 m/s, or 0.0025 angstroms per femtosecond.
Scales scalesOf(double diameterAngstrom, double massU, double temperature) {
  const double mass = massU / kUnifiedMassesPerKilogram;
  return {diameterAngstrom,
          std::sqrt(kBoltzmann * temperature / mass) / kMetresPerSecondPerAngstromPerFemtosecond};
}

// A piece of the file as a message shows it: printable, and at most a
// line's worth of it.
std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 80;
  if (text.size() <= kShown) return printableText(text);
  return printableText(text.substr(0, kShown)) + "...";
}

std::string lineFault(std::int64_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

// --- writing ---------------------------------------------------------------

std::string configurationText(GasState& gas, const MoleculeUnits& units) {
  synchronise(gas);
  // Metres to angstroms. The scales below are built from the two values that go into the text, not
  // from the SI ones, since those are all the reader will have.
  const double diameterAngstrom = decimalShifted(units.diameter, 10);
  const double massU = units.mass * kUnifiedMassesPerKilogram;
  const Scales s = scalesOf(diameterAngstrom, massU, units.temperature);
  const double edge = gas.edge * s.length;
  std::string text;
  // A guess at the size that spares repeated growth; longer lines still fit, as the string grows
  // when needed.
  text.reserve(static_cast<std::size_t>(gas.n) * 120 + 256);
  text += std::to_string(gas.n);
  text += "\nLattice=\"";
  for (int k = 0; k < 9; ++k) {
    if (k > 0) text += ' ';
    // Entries 0, 4 and 8 of the nine are the diagonal of the 3 by 3 matrix.
    if (k % 4 == 0) {
      appendNumber(text, edge);
    } else {
      text += '0';
    }
  }
  text += "\" Properties=";
  text += kProperties;
  text += gas.periodic ? " pbc=\"T T T\"" : " pbc=\"F F F\"";
  text += " diameter_angstrom=";
  appendNumber(text, diameterAngstrom);
  text += " mass_u=";
  appendNumber(text, massU);
  text += " temperature_K=";
  appendNumber(text, units.temperature);
  text += '\n';
  // Molecule i goes to line i + 3, after the count and the settings; the overlap message of the
  // reader relies on this numbering.
  for (std::int32_t i = 0; i < gas.n; ++i) {
    const std::array<double, 3> p = currentPosition(gas, i);
    const Molecule& m = gas.molecules[i];
    // The symbol has to be one word without blanks, or the line would not have the seven words the
    // reader asks for.
    text += units.symbol;
    for (double c : p) {
      text += ' ';
      appendNumber(text, c * s.length);
    }
    for (double v : {m.vx, m.vy, m.vz}) {
      text += ' ';
      appendNumber(text, v * s.velocity);
    }
    text += '\n';
  }
  return text;
}

// --- reading the settings line -----------------------------------------------

namespace {

// The three flags record which required keys were seen. The last three numbers need no flag: zero
// means not given, as a zero in the file is refused.
struct Settings {
  bool lattice = false, properties = false, pbc = false;
  double edge = 0;  // angstroms
  bool periodic = true;
  double diameterAngstrom = 0, massU = 0, temperature = 0;
};

// The words of a line, a double-quoted value kept whole as one word.
std::vector<std::string_view> settingWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
    const std::size_t start = k;
    bool quoted = false;
    while (k < line.size() && (quoted || (line[k] != ' ' && line[k] != '\t'))) {
      if (line[k] == '"') quoted = !quoted;
      ++k;
    }
    // Blanks at the end of the line leave k at start, and no empty word is added.
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

// The words are views into the text, which must outlive them. A blank line gives none, which is
// how the reader recognises one.
std::vector<std::string_view> fields(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    const std::size_t start = k;
    while (k < text.size() && text[k] != ' ' && text[k] != '\t') ++k;
    if (k > start) out.push_back(text.substr(start, k - start));
  }
  return out;
}

// Empty when the value is good, otherwise the message. Refusing zero is what lets zero stand for
// an absent setting.
std::string readPositive(std::string_view key, std::string_view value, double& out) {
  if (!readNumber(value, out) || !(out > 0)) {
    return std::string(key) + " must be a positive number, not \"" + quoted(value) + "\"";
  }
  return {};
}

// Unknown keys, and words without an equals sign, are passed over, so files with further settings
// can be read. When a key is repeated the last value stands, but each one is checked.
std::string readSettings(std::string_view line, Settings& s) {
  for (std::string_view word : settingWords(line)) {
    const std::size_t equals = word.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = word.substr(0, equals);
    std::string_view value = word.substr(equals + 1);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (key == "Lattice") {
      const std::vector<std::string_view> numbers = fields(value);
      double m[9] = {};
      bool read = numbers.size() == 9;
      for (std::size_t k = 0; read && k < 9; ++k) read = readNumber(numbers[k], m[k]);
      // The edges are compared exactly, as numbers and not as text: 68.1 and 68.10 agree, while a
      // box that differs in the last digit is not a cube.
      if (!read || !(m[0] > 0) || m[0] != m[4] || m[0] != m[8] || m[1] != 0 || m[2] != 0 ||
          m[3] != 0 || m[5] != 0 || m[6] != 0 || m[7] != 0) {
        return "Lattice must be a cube, \"L 0 0 0 L 0 0 0 L\" with L > 0, not \"" + quoted(value) +
               "\"";
      }
      s.lattice = true;
      s.edge = m[0];
    } else if (key == "Properties") {
      if (value != kProperties) {
        return "Properties must be " + std::string(kProperties) + ", not " + quoted(value);
      }
      s.properties = true;
    } else if (key == "pbc") {
      if (value != "T T T" && value != "F F F") {
        return "pbc must be \"T T T\" (periodic) or \"F F F\" (walls), not \"" + quoted(value) +
               "\"";
      }
      s.pbc = true;
      s.periodic = value == "T T T";
    } else if (key == "diameter_angstrom") {
      if (std::string f = readPositive(key, value, s.diameterAngstrom); !f.empty()) return f;
    } else if (key == "mass_u") {
      if (std::string f = readPositive(key, value, s.massU); !f.empty()) return f;
    } else if (key == "temperature_K") {
      if (std::string f = readPositive(key, value, s.temperature); !f.empty()) return f;
    }
  }
  // Only these three are required; the caller fills in an absent diameter, mass or temperature.
  if (!s.lattice) return "no Lattice=\"L 0 0 0 L 0 0 0 L\": the cube is not given";
  if (!s.properties) return "no Properties=" + std::string(kProperties);
  if (!s.pbc) return "no pbc=\"T T T\" (periodic) or pbc=\"F F F\" (walls)";
  return {};
}

// --- the overlap check ---------------------------------------------------------

// The first two molecules that overlap (centres less than a diameter apart,
// beyond rounding), by cells a diameter or more wide; false when none do.
bool firstOverlap(const Configuration& c, std::int64_t& a, std::int64_t& b, double& distance) {
  // Sorts the molecules into cells by counting, then compares each with those in its own and the
  // adjoining cells. The pair reported has the lowest a that overlaps a higher-numbered molecule;
  // b is the first such partner in the order the cells are visited.
  const std::int64_t n = c.molecules();
  const double cubeRootN = std::cbrt(static_cast<double>(n));
  // The floor keeps a cell at least one diameter wide, so overlapping centres are never more than
  // one cell apart. The upper limit keeps a thin gas from needing a huge grid: 1000 molecules in
  // an edge of 500 get 21 cells a side, not 500.
  const int side = static_cast<int>(std::clamp(std::floor(c.edge), 1.0, 2 * cubeRootN + 1));
  const double width = c.edge / side;
  std::vector<std::int64_t> start(static_cast<std::size_t>(side) * side * side + 1, 0);
  std::vector<std::int64_t> members(static_cast<std::size_t>(n));
  std::vector<std::int64_t> cellOf(static_cast<std::size_t>(n));
  const auto axisCell = [&](double x) {
    // A centre exactly on the far face, which the reader allows, would fall in cell number side;
    // it is put in the last one.
    return std::clamp(static_cast<int>(std::floor(x / width)), 0, side - 1);
  };
  for (std::int64_t i = 0; i < n; ++i) {
    const double* p = &c.positions[static_cast<std::size_t>(3 * i)];
    const std::int64_t cell =
        (static_cast<std::int64_t>(axisCell(p[2])) * side + axisCell(p[1])) * side + axisCell(p[0]);
    cellOf[static_cast<std::size_t>(i)] = cell;
    // Counted one place further on, so that the running sum turns counts into beginnings: cells
    // holding 2, 0 and 3 give 0, 2, 2, 5, and cell c owns start[c] up to start[c + 1].
    ++start[static_cast<std::size_t>(cell) + 1];
  }
  for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
  // A copy moves forward as the cells fill, because start is still needed for the search.
  std::vector<std::int64_t> fill(start.begin(), start.end() - 1);
  for (std::int64_t i = 0; i < n; ++i) {
    members[static_cast<std::size_t>(
        fill[static_cast<std::size_t>(cellOf[static_cast<std::size_t>(i)])]++)] = i;
  }
  // Molecules in contact can come out a hair under one diameter apart after rounding; this slack
  // lets them pass.
  constexpr double kContact = 1 - 1e-9;
  // A single cell has no neighbours to visit. With two periodic cells the same neighbour is met
  // from both sides, which repeats work but cannot change the answer.
  const int reach = side >= 3 ? 1 : side - 1;
  for (std::int64_t i = 0; i < n; ++i) {
    const double* p = &c.positions[static_cast<std::size_t>(3 * i)];
    const int cx = axisCell(p[0]), cy = axisCell(p[1]), cz = axisCell(p[2]);
    for (int dz = -reach; dz <= reach; ++dz) {
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          int x = cx + dx, y = cy + dy, z = cz + dz;
          if (!c.periodic && (x < 0 || y < 0 || z < 0 || x >= side || y >= side || z >= side))
            continue;
          // Adding side first keeps the remainder from being negative: -1 becomes side - 1.
          x = (x + side) % side;
          y = (y + side) % side;
          z = (z + side) % side;
          const std::size_t cell = (static_cast<std::size_t>(z) * side + y) * side + x;
          for (std::int64_t k = start[cell]; k < start[cell + 1]; ++k) {
            const std::int64_t j = members[static_cast<std::size_t>(k)];
            // Skips the molecule itself and the pairs already tried from the lower number.
            if (j <= i) continue;
            const double* q = &c.positions[static_cast<std::size_t>(3 * j)];
            double r2 = 0;
            for (int axis = 0; axis < 3; ++axis) {
              double d = q[axis] - p[axis];
              // Takes the nearest periodic image: with an edge of 10, a difference of 9.5 becomes
              // -0.5.
              if (c.periodic) d -= c.edge * std::round(d / c.edge);
              r2 += d * d;
            }
            if (r2 < kContact * kContact) {
              a = i;
              b = j;
              distance = std::sqrt(r2);
              return true;
            }
          }
        }
      }
    }
  }
  return false;
}

}  // namespace

// --- reading the molecules -----------------------------------------------------

std::string readConfiguration(std::string_view text, const MoleculeUnits& defaults,
                              Configuration& out) {
  // Clears what an earlier reading left. After a fault, out may be partly filled, so it is to be
  // used only when the returned text is empty.
  out = Configuration{};
  std::int64_t lineNumber = 0;
  std::size_t at = 0;
  const auto nextLine = [&](std::string_view& line) {
    if (at >= text.size()) return false;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // After a last line without a newline this is one past the end of the text, which the count of
    // lines below has to allow for.
    at = end + 1;
    ++lineNumber;
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return "the configuration is empty";
  std::int64_t n = 0;
  {
    const std::vector<std::string_view> words = fields(line);
    const auto read = words.size() == 1
                          ? std::from_chars(words[0].data(), words[0].data() + words[0].size(), n)
                          : std::from_chars_result{nullptr, std::errc::invalid_argument};
    // The error code is tested first: when the line does not hold exactly one word, it is set and
    // words[0], which may not exist, is not touched.
    if (read.ec != std::errc() || read.ptr != words[0].data() + words[0].size() || n < 2 ||
        n > kMaxFastMolecules) {
      return lineFault(1, "the number of molecules, from 2 to " +
                              std::to_string(kMaxFastMolecules) + ", not \"" + quoted(line) + "\"");
    }
  }
  if (!nextLine(line)) return lineFault(2, "the settings line is missing");
  Settings s;
  if (std::string fault = readSettings(line, s); !fault.empty()) return lineFault(2, fault);
  out.periodic = s.periodic;
  out.units = defaults;
  // An absent setting falls back to the default by the same conversion the writer uses, so the
  // scales agree in either case.
  const double diameterAngstrom =
      s.diameterAngstrom > 0 ? s.diameterAngstrom : decimalShifted(defaults.diameter, 10);
  const double massU = s.massU > 0 ? s.massU : defaults.mass * kUnifiedMassesPerKilogram;
  out.units.temperature = s.temperature > 0 ? s.temperature : defaults.temperature;
  out.units.diameter = decimalShifted(diameterAngstrom, -10);
  out.units.mass = inverse(massU, kUnifiedMassesPerKilogram);
  const Scales scales = scalesOf(diameterAngstrom, massU, out.units.temperature);
  // Extreme settings can make the unit zero or infinite, and every velocity is about to be divided
  // by it.
  if (!(scales.velocity > 0) || !std::isfinite(scales.velocity)) {
    return lineFault(2, "the temperature and mass give no unit of speed");
  }
  out.edge = inverse(s.edge, scales.length);
  // The edge is now in diameters: 68.1 angstroms at 3.4 a diameter is about 20.03. The negated
  // test also refuses a value that is not a number.
  if (!(out.edge >= 1)) return lineFault(2, "the cube is narrower than a molecule");
  // Sized from the count only once the lines are there to fill it.
  const std::size_t lines =
      static_cast<std::size_t>(
          std::count(text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())),
                     text.end(), '\n')) +
      1;
  if (lines < static_cast<std::size_t>(n)) {
    return "the configuration promises " + std::to_string(n) + " molecules but holds at most " +
           std::to_string(lines) + " lines of them";
  }
  out.positions.resize(static_cast<std::size_t>(3 * n));
  out.velocities.resize(static_cast<std::size_t>(3 * n));
  for (std::int64_t i = 0; i < n; ++i) {
    if (!nextLine(line)) {
      return "the configuration ends after " + std::to_string(i) + " of its " + std::to_string(n) +
             " molecules";
    }
    const std::vector<std::string_view> words = fields(line);
    if (words.size() != 7) {
      return lineFault(lineNumber, "a symbol and six numbers (x y z vx vy vz), not " +
                                       std::to_string(words.size()) + " words");
    }
    // The gas has one symbol, taken from the first molecule; those on later lines are not compared
    // with it.
    if (i == 0) out.units.symbol = std::string(words[0]);
    for (int k = 0; k < 6; ++k) {
      double value = 0;
      if (!readNumber(words[static_cast<std::size_t>(k + 1)], value)) {
        return lineFault(lineNumber, "\"" + quoted(words[static_cast<std::size_t>(k + 1)]) +
                                         "\" is not a finite number");
      }
      if (k < 3) {
        double x = inverse(value, scales.length);
        if (!(x >= 0 && x <= out.edge)) {
          if (!out.periodic) {
            char edge[32];
            std::snprintf(edge, sizeof edge, "%.6g", s.edge);
            return lineFault(lineNumber, std::string("the centre lies outside the cube of edge ") +
                                             edge + " angstroms");
          }
          // Moves the centre by whole edges: with an edge of 20, -0.5 becomes 19.5 and 45 becomes
          // 5. Rounding can leave a tiny negative value exactly on the far face, which counts as
          // inside.
          x -= out.edge * std::floor(x / out.edge);
        }
        out.positions[static_cast<std::size_t>(3 * i + k)] = x;
      } else {
        out.velocities[static_cast<std::size_t>(3 * i + k - 3)] = inverse(value, scales.velocity);
      }
    }
  }
  // Blank lines after the last molecule are allowed.
  while (nextLine(line)) {
    if (!fields(line).empty()) {
      return lineFault(lineNumber,
                       "more lines than the " + std::to_string(n) + " molecules promised");
    }
  }
  std::int64_t a = 0, b = 0;
  double distance = 0;
  // Left until last because it needs every centre, already wrapped into the cube.
  if (firstOverlap(out, a, b, distance)) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.6g", distance);
    return "the molecules of lines " + std::to_string(a + 3) + " and " + std::to_string(b + 3) +
           " overlap: their centres are " + figure + " diameters apart";
  }
  return {};
}

// --- placing ---------------------------------------------------------------------

void takeConfiguration(FastGasConfig& config, const Configuration& c) {
  // The cube goes over as a volume in cubic metres, and the packing fraction is cleared so that no
  // earlier density stays beside it. The cube root of that volume need not give back the same edge
  // to the last digit, so startGas takes the edge through startFrom, which is a pointer and not a
  // copy.
  config.molecules = c.molecules();
  config.diameter = c.units.diameter;
  config.moleculeMass = c.units.mass;
  config.temperature = c.units.temperature;
  const double edge = c.edge * c.units.diameter;
  config.volume = edge * edge * edge;
  config.packingFraction = 0;
  config.boundary = c.periodic ? Boundary::Periodic : Boundary::Reflecting;
  config.startFrom = &c;
}

void placeConfiguration(GasState& gas, const Configuration& c) {
  // The gas must already be sized by prepareGas for the same number of molecules; the loop goes by
  // gas.n and does not compare the two. The velocities come from the file too, so none are drawn,
  // and startEvents must follow.
  for (std::int32_t i = 0; i < gas.n; ++i) {
    Molecule& m = gas.molecules[i];
    const double* p = &c.positions[static_cast<std::size_t>(3 * i)];
    const double* v = &c.velocities[static_cast<std::size_t>(3 * i)];
    m.x = p[0];
    m.y = p[1];
    m.z = p[2];
    m.vx = v[0];
    m.vy = v[1];
    m.vz = v[2];
    // A molecule's position holds for its own time t, so all of them start from the same instant.
    m.t = 0;
  }
}

}  // namespace quendra::fast
