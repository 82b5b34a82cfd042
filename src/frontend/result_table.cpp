/*
 * Parses the simulator's fixed-width result file and sets its measurements beside theory in a text
 * table. parseResultFile fills a ResultFile; resultRows rebuilds the physical model from the sizes
 * in it, works out the hard-sphere predictions and gives one ResultRow per quantity;
 * resultRowsText lays the rows out. resultTable joins these with the legend, the phase verdict and
 * the totals. Values travel as doubles, with kTooLargeToShow for a field of asterisks, and an
 * empty optional becomes a dash in the table.
 */
#include "frontend/result_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"
#include "model/theory.h"
#include "model/walled_box.h"

namespace quendra {

namespace {

// With the leading blank, a line of ten integers has 1 + 6 * 10 = 61 characters, and one of six
// reals has 1 + 13 * 6 = 79.
constexpr int kIntegerWidth = 6;
constexpr int kRealWidth = 13;

// The simulator fills a field with asterisks when its value cannot be shown
// there (too large, or not a finite number).
bool allAsterisks(std::string_view field) {
  return !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
}

// Cuts the line by position, not at blanks, so fields that fill their width and touch are still
// told apart. The asterisks flag also chooses the kind of field: true for reals, false for
// integers, where asterisks are refused. On false, out may already hold the fields before the bad
// one.
bool readFields(std::string_view line, int width, int count, double* out, bool asterisks) {
  // One blank, then the fields; a carriage return may end the line.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The length is tested first, so an empty line never reaches line[0].
  if (static_cast<int>(line.size()) != 1 + width * count || line[0] != ' ') return false;
  for (int k = 0; k < count; ++k) {
    const std::string field(
        line.substr(static_cast<size_t>(1 + width * k), static_cast<size_t>(width)));
    if (asterisks && allAsterisks(field)) {
      out[k] = kTooLargeToShow;
      continue;
    }
    // An integer field holds a whole number as the simulator writes it, not
    // "nan", "inf" or "1e99".
    if (!asterisks) {
      const size_t first = field.find_first_not_of(' ');
      if (first == std::string::npos) return false;
      // One leading minus is allowed, but a minus alone is refused. Digits must run to the end of
      // the field: "    12" passes and "12    " does not.
      const size_t digits = field[first] == '-' ? first + 1 : first;
      if (digits == field.size() ||
          field.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
      }
    }
    char* stop = nullptr;
    out[k] = std::strtod(field.c_str(), &stop);
    // No character was used, as in a field of blanks. Blanks after the number are skipped below,
    // and anything else left over, such as the x of "1.5x", refuses the line.
    if (stop == field.c_str()) return false;
    while (*stop == ' ') ++stop;
    if (*stop != '\0') return false;
  }
  return true;
}

std::string number(double value) {
  // A finite value takes the form 2.7315E+02 for 273.15, short enough for the table's columns of
  // twelve.
  if (!std::isfinite(value)) return "too large";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4E", value);
  return buffer;
}

// The reduced density and contact factor by the simulator's own rules, from
// the sizes the file reports.
PhysicalModel hardSphereModel(const ResultFile& r) {
  // Only what the file reports is filled in; the remaining parameters keep their defaults. The
  // diameter's square is set by hand beside the diameter, and both must be in place before
  // deriveStepping runs.
  RunParameters parameters;
  parameters.moleculeCount = static_cast<std::int16_t>(r.switches[0]);
  PhysicalModel model;
  setConstants(model);
  model.moleculeCountReal = r.setUp[0];
  model.diameter = r.setUp[2];
  model.diameterSquared = r.setUp[2] * r.setUp[2];
  model.volume = r.setUp[4];
  model.halfSize = r.setUp[5];
  // The file holds no positions or velocities, so a default set of molecules takes their place.
  const MoleculeSet resting{};
  deriveStepping(parameters, resting, model);
  return model;
}

}  // namespace

// Each of the first four lines must end in a newline, so a file cut off within its fourth line is
// refused. Text after the fourth line is not looked at. The reason is written only on failure.
std::optional<ResultFile> parseResultFile(std::string_view text, std::string& reason) {
  std::string_view lines[4];
  for (int k = 0; k < 4; ++k) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      reason = "the result file has fewer than four lines";
      return std::nullopt;
    }
    lines[k] = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  ResultFile result;
  double switches[10];
  if (!readFields(lines[0], kIntegerWidth, 10, switches, false)) {
    reason = "line 1 of the result file is not ten integers of six characters";
    return std::nullopt;
  }
  // Six characters hold at most 999999, which a double stores exactly, so rounding changes only
  // the type.
  for (int k = 0; k < 10; ++k) result.switches[static_cast<size_t>(k)] = std::lround(switches[k]);
  std::array<double, 6>* reals[3] = {&result.setUp, &result.theory, &result.measured};
  for (int k = 0; k < 3; ++k) {
    if (!readFields(lines[k + 1], kRealWidth, 6, reals[k]->data(), true)) {
      reason = "line " + std::to_string(k + 2) +
               " of the result file is not six numbers of thirteen characters (or asterisks)";
      return std::nullopt;
    }
  }
  return result;
}


// Relies on fixed places in the file's arrays: switches 3, 4 and 9 are container, pair collisions
// and boundary; measured 0 to 5 are boundary pressure, virial pressure, boundary hits, pair
// collisions, simulated time and mean speed. The standard errors stay empty, as the file has none.
std::vector<ResultRow> resultRows(const ResultFile& r) {
  const bool collisions = r.switches[4] == PairCollisionsOn;
  const bool walls = r.switches[9] == BoundaryReflecting;
  const double time = r.measured[4];
  const PhysicalModel model = hardSphereModel(r);
  const double eta = packingFractionOf(model);
  const double idealPressure = r.theory[0];
  // Between walls the hard spheres are those of this box: the walls cut the
  // collision shell and move molecules out of the middle (docs/walled-box.md).
  const WalledBox box{
      r.switches[3] == ContainerSphere ? WalledShape::Sphere : WalledShape::Cube,
      (r.switches[3] == ContainerSphere ? 1.0 : 2.0) * model.halfSize / model.diameter};
  // The box is sized in molecular diameters, by halfSize for a sphere and twice that for a cube: a
  // halfSize of 5 nm and a diameter of 0.5 nm give 10 or 20. Periodic faces cut no collision
  // shell, so the collision rate below is then multiplied by 1.
  const double collisionFactor = walls ? walledCollisionFactor(box, eta) : 1.0;
  const double z = walledZ(hardSphereZ(eta), collisionFactor);

  auto row = [](std::string quantity, double theory, std::optional<double> hardSphere,
                std::optional<double> measured) {
    ResultRow result{std::move(quantity), theory, hardSphere, measured, std::nullopt, std::nullopt};
    // Hard spheres are the better yardstick where they have a value: measured 105 against theory
    // 100 and hard spheres 110 gives -4.55 per cent, not +5. A missing measurement, a zero
    // reference or a value that is not finite leaves the difference empty.
    const double reference = hardSphere.value_or(theory);
    if (measured && reference != 0 && std::isfinite(*measured) && std::isfinite(reference)) {
      result.differencePercent = (*measured - reference) / reference * 100;
    }
    return result;
  };
  std::optional<double> noValue;
  std::vector<ResultRow> rows;
  // Molecules that pass through each other are an ideal gas. With periodic
  // boundaries the momentum carried through the faces is the kinetic part of
  // the pressure alone: the collision virial, the virial pressure less the
  // ideal pressure it starts from, is added to it.
  const std::optional<double> pressureHs =
      collisions ? std::optional<double>(idealPressure * z) : noValue;
  // For example, 99 Pa through periodic faces with a virial pressure of 112 Pa and an ideal one of
  // 100 Pa gives 99 + 12 = 111 Pa. Between walls the measured pressure stands as it is.
  const double boundaryPressure =
      walls ? r.measured[0] : r.measured[0] + (r.measured[1] - idealPressure);
  // Without pair collisions the hard-sphere column is empty throughout, and the collision rate and
  // the mean speed have no measurement either. Rates are counts divided by the simulated time.
  rows = {
      row(walls ? "pressure from wall hits (Pa)" : kFullFacePressure, idealPressure, pressureHs,
          boundaryPressure),
      row("pressure from the virial (Pa)", idealPressure, pressureHs, r.measured[1]),
      row("collisions per second", r.theory[4],
          collisions ? std::optional<double>(r.theory[4] * contactValue(eta) * collisionFactor)
                     : noValue,
          collisions ? std::optional<double>(r.measured[3] / time) : noValue),
      // The wall is hit as often as its pressure says: the hard-sphere factor applies.
      row(walls ? "wall hits per second" : "face crossings per second", r.theory[5],
          collisions && walls ? std::optional<double>(r.theory[5] * z) : noValue,
          r.measured[2] / time),
      row("mean speed, time-averaged (m/s)", r.theory[2], noValue,
          collisions ? std::optional<double>(r.measured[5]) : noValue),
  };
  // The measured Z is the virial pressure over the ideal one, so the ideal pressure must be
  // positive. Whether the gas is dense enough for the crystal row is left to crystalBranchRow.
  if (collisions && idealPressure > 0) {
    if (auto crystal = crystalBranchRow(eta, r.measured[1] / idealPressure, noValue)) {
      rows.push_back(*crystal);
    }
  }
  return rows;
}

std::optional<ResultRow> crystalBranchRow(double eta, double measuredZ,
                                          std::optional<double> measuredError) {
  if (eta < kFreezingPackingFraction) return std::nullopt;
  // The crystal's Z goes in the hard-sphere column and 1.0 in the theory column, since PV/(NkT) is
  // 1 for an ideal gas. The difference is taken from the crystal: 12.3 measured against 12 is +2.5
  // per cent.
  const double crystalZ = speedyCrystalZ(eta);
  ResultRow row{
      "Z = PV/(NkT), crystal (Speedy)", 1.0, crystalZ, measuredZ, std::nullopt, measuredError};
  if (std::isfinite(measuredZ)) row.differencePercent = (measuredZ - crystalZ) / crystalZ * 100;
  return row;
}

std::string phaseLines(double eta, double measuredZ) {
  // Below freezing only the fluid is considered, so there is no verdict to print.
  if (eta < kFreezingPackingFraction) return "";
  const bool crystal = phaseFromZ(eta, measuredZ) == Phase::Crystal;
  char line[240];
  std::snprintf(line, sizeof line,
                "phase: %s, the measured Z %.3f lies nearer the %s branch (fluid %.3f, "
                "crystal %.3f)\n",
                crystal ? "crystal" : "fluid", measuredZ, crystal ? "crystal" : "fluid",
                hardSphereZ(eta), speedyCrystalZ(eta));
  std::string text = line;
  // A packing fraction of 0.52 gets both the verdict and this caution; one of 0.60 gets the
  // verdict alone.
  if (eta < kMeltingPackingFraction) {
    text +=
        "between freezing (packing fraction 0.494) and melting (0.545) the gas may be "
        "either fluid or crystal\n";
  }
  return text;
}

std::string resultRowsText(std::span<const ResultRow> rows) {
  // One row with an error gives the whole table the column, so this must be known before the
  // headings are printed.
  bool errors = false;
  for (const ResultRow& row : rows) errors = errors || row.measuredError.has_value();
  // The error column sits between the measurement and the difference.
  auto errorColumn = [errors](const char* text) {
    // Stays empty when no row has an error, which removes the column from headings and rows alike;
    // otherwise it adds a blank and ten characters.
    char field[32] = "";
    if (errors) std::snprintf(field, sizeof field, " %10s", text);
    return std::string(field);
  };
  std::string table;
  char line[200];
  std::snprintf(line, sizeof line, "%-33s %12s %12s %12s%s %11s\n", "", "kinetic", "hard", "",
                errorColumn("standard").c_str(), "difference");
  table += line;
  std::snprintf(line, sizeof line, "%-33s %12s %12s %12s%s %11s\n", "quantity", "theory", "spheres",
                "measured", errorColumn("error").c_str(), "(per cent)");
  table += line;
  for (const ResultRow& row : rows) {
    std::string difference = "-";
    if (row.differencePercent) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%+.2f", *row.differencePercent);
      difference = buffer;
    }
    // Shown for a row without an error in a table where another row has one.
    char error[32] = "-";
    if (row.measuredError) std::snprintf(error, sizeof error, "%.2E", *row.measuredError);
    std::snprintf(line, sizeof line, "%-33s %12s %12s %12s%s %11s\n", row.quantity.c_str(),
                  number(row.theory).c_str(),
                  row.hardSphere ? number(*row.hardSphere).c_str() : "-",
                  row.measured ? number(*row.measured).c_str() : "-", errorColumn(error).c_str(),
                  difference.c_str());
    table += line;
  }
  return table;
}

std::string resultLegend(bool walls, bool collisions) {
  std::string legend = "hard spheres: ";
  // Tested before the walls: without collisions resultRows gives no hard-sphere values, whatever
  // the boundary. The legend takes the same two switches as the rows and must change with them.
  if (!collisions) {
    legend += "none, the molecules pass through each other";
  } else if (walls) {
    legend +=
        "this walled box, the walls cutting the collision shell (first order in the "
        "density; from packing fraction 0.2 the wall layers move the figures by 1 to 7 %, "
        "see docs/walled-box.md)";
  } else {
    legend += "the bulk fluid (Kolafa-Labik-Malijevsky)";
  }
  return legend +
         "\ndifference: measured against hard spheres, against kinetic theory where they "
         "have no value\n";
}

std::string resultTable(const ResultFile& r) {
  const std::vector<ResultRow> rows = resultRows(r);
  std::string table = resultRowsText(rows);
  table += resultLegend(r.switches[9] == BoundaryReflecting, r.switches[4] == PairCollisionsOn);
  // Both pressures must be finite and the ideal one positive, or their ratio would be no Z to
  // judge a phase by.
  if (r.switches[4] == PairCollisionsOn && r.theory[0] > 0 && std::isfinite(r.theory[0]) &&
      std::isfinite(r.measured[1])) {
    table += phaseLines(packingFractionOf(hardSphereModel(r)), r.measured[1] / r.theory[0]);
  }
  // Counts are held as doubles; they print whole, without decimals or exponent.
  auto count = [](double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return std::isfinite(value) ? std::string(text) : std::string("too many to show");
  };
  char line[200];
  std::snprintf(line, sizeof line, "%s %s and %s collisions in %s s of simulated time; "
                "packing fraction %.4f\n",
                count(r.measured[2]).c_str(),
                r.switches[9] == BoundaryReflecting ? "wall hits" : "face crossings",
                count(r.measured[3]).c_str(), number(r.measured[4]).c_str(),
                packingFractionOf(hardSphereModel(r)));
  table += line;
  bool overflowed = false;
  // All three arrays are searched, so the note also appears for a value that has no row in the
  // table. Plain equality is enough, as readFields stored this very constant.
  for (const auto* values : {&r.setUp, &r.theory, &r.measured}) {
    for (double v : *values) overflowed = overflowed || v == kTooLargeToShow;
  }
  if (overflowed) {
    table += "too large: the simulator's result file had asterisks, a value too large for its "
             "field\n";
  }
  return table;
}

}  // namespace quendra
