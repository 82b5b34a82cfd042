/*
 * Reads the simulator's four-line result file and sets its measurements against kinetic theory and
 * hard-sphere predictions in a text table. parseResultFile checks and splits the text,
 * exactTableFigures turns it into figures, with the errors and the counted part of the run where
 * given, and tableRows makes the rows that tableText prints with the legend and notes. A caller
 * with its own TableFigures can start at tableRows or tableText. The phase, fluid or crystal, is
 * worked out from the figures whenever it is needed, so rows, legend and notes agree as long as
 * they get the same unconverted figures.
 */
#include "request/result_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "model/bond_order.h"
#include "model/molecule_set.h"
#include "model/physical_model.h"
#include "model/run_parameters.h"
#include "model/theory.h"
#include "model/walled_box.h"
#include "request/run_blocks.h"

namespace quendra {

namespace {

// With the leading blank, a line of ten integers has 1 + 6 * 10 = 61 characters and a line of six
// reals 1 + 13 * 6 = 79.
constexpr int kIntegerWidth = 6;
constexpr int kRealWidth = 13;

// The simulator fills a field with asterisks when its value cannot be shown
// there (too large, or not a finite number).
bool allAsterisks(std::string_view field) {
  // A field with a blank or a digit among its asterisks does not count, nor does an empty one.
  return !field.empty() && field.find_first_not_of('*') == std::string_view::npos;
}

// The values are written as they are read, so after a false return out may be partly filled and
// must not be used.
bool readFields(std::string_view line, int width, int count, double* out, bool asterisks) {
  // One blank, then the fields; a carriage return may end the line.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The length is compared first, so an empty line is refused before its first character is read.
  // The match is exact: a missing or extra character would shift the columns.
  if (static_cast<int>(line.size()) != 1 + width * count || line[0] != ' ') return false;
  for (int k = 0; k < count; ++k) {
    // strtod needs a terminated string, which a piece of a string_view is not.
    const std::string field(
        line.substr(static_cast<size_t>(1 + width * k), static_cast<size_t>(width)));
    if (asterisks && allAsterisks(field)) {
      // The mark is stored in place of a number, and resultTable later looks for it by equality to
      // explain it below the table.
      out[k] = kTooLargeToShow;
      continue;
    }
    // An integer field holds a whole number as the simulator writes it, not
    // "nan", "inf" or "1e99".
    if (!asterisks) {
      // Blanks may stand only in front: "   -12" passes, while a lone minus sign, a plus sign, "1
      // 2" and an all-blank field are refused.
      const size_t first = field.find_first_not_of(' ');
      if (first == std::string::npos) return false;
      const size_t digits = field[first] == '-' ? first + 1 : first;
      if (digits == field.size() ||
          field.find_first_not_of("0123456789", digits) != std::string::npos) {
        return false;
      }
    }
    char* stop = nullptr;
    // strtod skips leading blanks and stops at the first character it cannot use. Only blanks may
    // follow, so "1.5 2" is refused, and a blank real field is refused because nothing was
    // converted.
    out[k] = std::strtod(field.c_str(), &stop);
    if (stop == field.c_str()) return false;
    while (*stop == ' ') ++stop;
    if (*stop != '\0') return false;
  }
  return true;
}

std::string number(double value) {
  // Values that are infinite or not a number are put in words, in the table and in the lines below
  // it.
  if (!std::isfinite(value)) return "too large";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4E", value);
  return buffer;
}

// The reduced density and contact factor by the simulator's own rules, from
// the sizes the file reports.
PhysicalModel hardSphereModel(const ResultFile& r) {
  RunParameters parameters;
  parameters.moleculeCount = static_cast<std::int16_t>(r.switches[0]);
  PhysicalModel model;
  // The constants and the sizes from the file have to be in the model before deriveStepping works
  // out the rest from them.
  setConstants(model);
  model.moleculeCountReal = r.setUp[0];
  model.diameter = r.setUp[2];
  model.diameterSquared = r.setUp[2] * r.setUp[2];
  model.volume = r.setUp[4];
  model.halfSize = r.setUp[5];
  // The molecules are all zeros, as only quantities that follow from the sizes are wanted here.
  const MoleculeSet resting{};
  deriveStepping(parameters, resting, model);
  return model;
}

}  // namespace

std::optional<ResultFile> parseResultFile(std::string_view text, std::string& reason) {
  std::string_view lines[4];
  for (int k = 0; k < 4; ++k) {
    const size_t end = text.find('\n');
    // The fourth line also needs its newline. Text after it is ignored.
    if (end == std::string_view::npos) {
      reason = "the result file has fewer than four lines";
      return std::nullopt;
    }
    lines[k] = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  // The result is returned only when all four lines have passed, so a caller never gets one that
  // is half filled; on failure the reason names the line.
  ResultFile result;
  double switches[10];
  if (!readFields(lines[0], kIntegerWidth, 10, switches, false)) {
    reason = "line 1 of the result file is not ten integers of six characters";
    return std::nullopt;
  }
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

namespace {

ResultRow tableRow(std::string quantity, double theory, std::optional<double> hardSphere,
                   std::optional<MeasuredFigure> measured) {
  ResultRow row{std::move(quantity), theory,       hardSphere,  std::nullopt,
                std::nullopt,        std::nullopt, std::nullopt};
  // A row without a measurement keeps its predictions and has no error and no differences.
  if (!measured) return row;
  row.measured = measured->value;
  // An error of 0, below the rounding of the figure or not finite is none:
  // no difference is taken in it.
  const std::optional<double>& error = measured->error;
  // For a measured 1e5 the error must exceed 1e-7 to count. If the measured value is infinite or
  // not a number, this comparison fails and the error is dropped as well.
  if (error && std::isfinite(*error) && *error > 1e-12 * std::abs(measured->value)) {
    row.measuredError = error;
  }
  // The difference is taken from the hard spheres where there is a prediction, else from the ideal
  // gas. Measured 1.05e5 against 1.00e5 with an error of 2.5e3 gives +5 per cent and +2 errors.
  const double reference = hardSphere.value_or(theory);
  // A reference of 0 would make the percentage infinite, so both differences are left out.
  if (reference != 0 && std::isfinite(measured->value) && std::isfinite(reference)) {
    row.differencePercent = (measured->value - reference) / reference * 100;
    if (row.measuredError) {
      row.differenceErrors = (measured->value - reference) / *row.measuredError;
    }
  }
  return row;
}

}  // namespace

std::vector<ResultRow> tableRows(const TableFigures& figures) {
  // The hard-sphere column follows the phase of the gas: f holds the crystal's predictions if the
  // gas counts as a crystal, else the figures as they came.
  const TableFigures f = inTablePhase(figures);
  // Molecules that pass through each other are an ideal gas: no hard-sphere
  // column, no collisions and a mean speed that never changes.
  const bool c = f.collisions;
  auto predicted = [c](double value) { return c ? std::optional<double>(value) : std::nullopt; };
  auto measured = [c](const MeasuredFigure& value) {
    return c ? std::optional<MeasuredFigure>(value) : std::nullopt;
  };
  // The order matters, since the contact rows go in directly after the first one. A wall-hit
  // prediction that is not a number means there is none, and the column stays empty.
  std::vector<ResultRow> rows = {
      tableRow(f.walls ? "pressure from wall hits (Pa)" : kFullFacePressure, f.idealPressure,
               predicted(f.predictedPressure), f.boundaryPressure),
      tableRow("pressure from the virial (Pa)", f.idealPressure, predicted(f.predictedPressure),
               f.virialPressure),
      tableRow("Z = PV/(NkT) from the virial", 1.0, predicted(f.predictedZ), f.z),
      tableRow("collisions per second", f.idealCollisionRate, predicted(f.predictedCollisionRate),
               measured(f.collisionRate)),
      // The faces of a periodic box are crossed at the ideal rate at any
      // density; a wall is hit as often as its pressure says.
      tableRow(
          f.walls ? "wall hits per second" : "face crossings per second", f.idealWallHitRate,
          std::isnan(f.predictedWallHitRate) ? std::nullopt : predicted(f.predictedWallHitRate),
          f.wallHitRate),
      // The speeds of hard spheres in equilibrium are those of an ideal gas
      // at any density and next to any wall: at fixed energy the law of N
      // molecules, Maxwell-Boltzmann's as N grows.
      tableRow("mean speed, time-averaged (m/s)", f.theoryMeanSpeed,
               predicted(f.predictedMeanSpeed), measured(f.meanSpeed)),
  };
  if (c && f.walls && f.contact) {
    // Beside the pressure the walls receive, the one their contact density gives.
    const WallContact& w = *f.contact;
    // By the contact theorem the density at the wall is Z times the mean: with Z = 1.5 it should
    // be 1.5 times the mean density, which stands in the theory column.
    rows.insert(rows.begin() + 1, {tableRow("pressure, contact theorem (Pa)", f.idealPressure,
                                            predicted(f.predictedPressure), w.pressure),
                                   tableRow("density at contact (1/m^3)", w.meanDensity,
                                            predicted(f.predictedZ * w.meanDensity), w.density)});
  }
  // inCrystal marks this case by a wall-hit rate that is not a number. Without a prediction,
  // tableRow has taken the difference of the crossings from the ideal gas, so it has to be cleared
  // afterwards.
  if (c && std::isnan(f.predictedWallHitRate)) {
    // The faces of a periodic crystal: its molecules cross them only where
    // its lattice planes lie across them, and carry momentum through them
    // as they cross. No prediction, and no difference from the ideal gas.
    for (ResultRow& row : rows) {
      // The rows are found by their labels, so a changed label above must be changed here too.
      if (row.quantity != kFullFacePressure && row.quantity != "face crossings per second")
        continue;
      row.hardSphere.reset();
      row.differencePercent.reset();
      row.differenceErrors.reset();
    }
  }
  if (c) {
    // This takes the original figures, not f: in a crystal f no longer holds the fluid's
    // predictions, which the extra rows then need.
    for (ResultRow& row : otherBranchRows(figures)) rows.push_back(std::move(row));
  }
  return rows;
}

Phase tablePhase(const TableFigures& f) {
  // Below freezing the gas is a fluid whatever its other figures say. Above it the bond order
  // decides if it was measured, and the nearness of Z to either branch only if not.
  if (f.packingFraction < kFreezingPackingFraction) return Phase::Fluid;
  if (f.bondOrder) return *f.bondOrder > kCrystalBondOrder ? Phase::Crystal : Phase::Fluid;
  return phaseFromZ(f.packingFraction, f.z.value);
}

namespace {

// The figures with the crystal's predictions in the hard-sphere column.
TableFigures inCrystal(const TableFigures& figures) {
  TableFigures f = figures;
  const double eta = f.packingFraction;
  f.predictedZ = speedyCrystalZ(eta);
  f.predictedPressure = f.idealPressure * f.predictedZ;
  // The virial theorem gives Z - 1 = 4 eta g, with g the factor by which collisions exceed the
  // ideal rate. At eta = 0.5 and Z = 13 the rate is 12 / 2 = 6 times the ideal one. Both callers
  // come here only at or above freezing, so eta is not 0.
  f.predictedCollisionRate = f.idealCollisionRate * (f.predictedZ - 1) / (4 * eta);
  // Not a number stands for "no prediction" at periodic faces, and tableRows tests for it.
  f.predictedWallHitRate =
      f.walls ? f.idealWallHitRate * f.predictedZ : std::numeric_limits<double>::quiet_NaN();
  return f;
}

}  // namespace

TableFigures inTablePhase(const TableFigures& f) {
  // The fields the phase is judged by are not changed by inCrystal, so converted figures still
  // count as a crystal.
  if (!f.collisions || tablePhase(f) != Phase::Crystal) return f;
  return inCrystal(f);
}

std::vector<ResultRow> otherBranchRows(const TableFigures& f) {
  const double eta = f.packingFraction;
  // Below freezing there is no second branch to compare with.
  if (!f.collisions || eta < kFreezingPackingFraction) return {};
  const bool crystal = tablePhase(f) == Phase::Crystal;
  // Past melting a crystal is not set against the fluid, but a gas that stayed fluid there still
  // gets the crystal's rows.
  if (crystal && eta >= kMeltingPackingFraction) return {};
  // The branch the column does not take: the fluid in this box, or the crystal.
  const TableFigures other = crystal ? f : inCrystal(f);
  return {tableRow(crystal ? "Z = PV/(NkT), fluid" : "Z = PV/(NkT), crystal (Speedy)", 1.0,
                   other.predictedZ, f.z),
          tableRow(crystal ? "collisions per second, fluid" : "collisions per second, crystal",
                   f.idealCollisionRate, other.predictedCollisionRate, f.collisionRate)};
}

std::string tableText(const TableFigures& f) {
  const std::vector<ResultRow> rows = tableRows(f);
  std::string text = resultRowsText(rows);
  // The crystal flag repeats the test of inTablePhase, so the legend describes the predictions
  // that stand in the column.
  text += resultLegend(f.walls, f.collisions, f.blocks,
                       f.collisions && tablePhase(f) == Phase::Crystal);
  text += settlingLine(f);
  if (f.collisions && f.walls && f.contact) {
    text +=
        "contact theorem: P = kT n(contact), n(contact) the density profile extrapolated to "
        "the wall (docs/walled-box.md)\n";
  }
  if (f.collisions) text += phaseLines(f);
  return text;
}

TableFigures exactTableFigures(const ResultFile& r, const RunErrors* errors,
                               const WallContact* contact) {
  // Both pointers may be null: without errors the figures come from the result file alone, and
  // without a contact the table has no contact rows.
  TableFigures f;
  if (contact != nullptr) f.contact = *contact;
  f.collisions = r.switches[4] == PairCollisionsOn;
  f.walls = r.switches[9] == BoundaryReflecting;
  const PhysicalModel model = hardSphereModel(r);
  const double eta = packingFractionOf(model);
  f.packingFraction = eta;
  f.idealPressure = r.theory[0];
  f.idealCollisionRate = r.theory[4];
  f.idealWallHitRate = r.theory[5];
  f.theoryMeanSpeed = r.theory[2];
  // Between walls the hard spheres are those of this box: the walls cut the
  // collision shell and move molecules out of the middle (docs/walled-box.md).
  const WalledBox box{
      r.switches[3] == ContainerSphere ? WalledShape::Sphere : WalledShape::Cube,
      (r.switches[3] == ContainerSphere ? 1.0 : 2.0) * model.halfSize / model.diameter,
      static_cast<double>(r.switches[0])};
  // The box is measured in diameters, by its radius for a sphere and its full side for a cube: a
  // half size of 5 diameters gives 5 or 10.
  const BoxPrediction prediction = hardSpheresInThisBox(f.walls, box, eta);
  f.predictedZ = prediction.z;
  f.predictedPressure = f.idealPressure * f.predictedZ;
  // Hard spheres collide more often than the ideal rate by the contact value of the bulk fluid;
  // the last factor corrects that for this box.
  f.predictedCollisionRate = r.theory[4] * contactValue(eta) * prediction.collisionFactor;
  f.predictedWallHitRate = f.walls ? r.theory[5] * f.predictedZ : r.theory[5];
  // The velocities start with no momentum as a whole, which periodic
  // boundaries keep.
  f.predictedMeanSpeed =
      f.theoryMeanSpeed * fixedEnergyMeanSpeedFactor(freeVelocityComponents(r.setUp[0], !f.walls));

  // With too few blocks the errors are dropped and f.blocks keeps its initial value, while the
  // counted figures below are still used.
  const bool withErrors = errors != nullptr && errors->blocks >= kFewestRunBlocks;
  auto error = [withErrors](const std::optional<double>& e) {
    return withErrors ? e : std::nullopt;
  };
  if (withErrors) f.blocks = errors->blocks;
  // The counted part of the run where it recorded one, else the result file's
  // figures, from the start.
  double wallPressure = r.measured[0];
  double virialPressure = r.measured[1];
  double wallHits = r.measured[2];
  double collisions = r.measured[3];
  double time = r.measured[4];
  double meanSpeed = r.measured[5];
  // The sums and the time are replaced together, because the rates below divide one by the other.
  // A count from after settling over the time of the whole run would give too low a rate.
  if (errors != nullptr && errors->counted.time > 0) {
    const CountedRun& c = errors->counted;
    wallPressure = c.wallPressure;
    virialPressure = c.virialPressure;
    wallHits = c.wallHits;
    collisions = c.collisions;
    time = c.time;
    // If the counted part has no mean speed, the one from the result file stays.
    if (c.meanSpeed > 0) meanSpeed = c.meanSpeed;
    if (f.collisions) {
      // Each collision involves two molecules: 5000 collisions among 100 molecules are 100 for
      // each.
      f.settlingCollisionsPerMolecule = 2 * c.settlingPairCollisions / r.setUp[0];
      f.unsettled = !c.settled;
    }
  }
  // With periodic boundaries the momentum carried through the faces is the
  // kinetic part of the pressure alone: the collision virial, the virial
  // pressure less the ideal pressure it starts from, is added to it.
  f.boundaryPressure = {f.walls ? wallPressure : wallPressure + (virialPressure - f.idealPressure),
                        error(errors == nullptr ? std::nullopt
                              : f.walls         ? errors->wallPressure
                                                : errors->facesPlusVirialPressure)};
  f.virialPressure = {virialPressure, error(errors ? errors->virialPressure : std::nullopt)};
  // The ideal pressure may be the mark for asterisks. Z is then not a number, and phaseLines says
  // nothing about the phase.
  const bool idealShown = f.idealPressure > 0 && std::isfinite(f.idealPressure);
  f.z = {idealShown ? virialPressure / f.idealPressure : std::numeric_limits<double>::quiet_NaN(),
         std::nullopt};
  if (f.virialPressure.error && idealShown) {
    // The ideal pressure has no error of its own, so the error of Z is that of the pressure
    // scaled: 2000 Pa in 100000 Pa is 0.02.
    f.z.error = *f.virialPressure.error / f.idealPressure;
  }
  f.collisionRate = {collisions / time, error(errors ? errors->collisionRate : std::nullopt)};
  f.wallHitRate = {wallHits / time, error(errors ? errors->wallHitRate : std::nullopt)};
  f.meanSpeed = {meanSpeed, error(errors ? errors->meanSpeed : std::nullopt)};
  return f;
}

std::vector<ResultRow> resultRows(const ResultFile& r, const RunErrors* errors) {
  return tableRows(exactTableFigures(r, errors));
}

std::string phaseLines(const TableFigures& f) {
  const double eta = f.packingFraction;
  // Below freezing the phase is not in question, and without a finite Z it cannot be set against
  // the branches.
  if (eta < kFreezingPackingFraction || !std::isfinite(f.z.value)) return "";
  const bool crystal = tablePhase(f) == Phase::Crystal;
  // The nearest branch by Z is reported beside the phase itself. The two can differ when the bond
  // order decided; without a bond order they are the same test.
  const bool zSaysCrystal = phaseFromZ(eta, f.z.value) == Phase::Crystal;
  char line[320];
  std::string text = std::string("phase: ") + (crystal ? "crystal" : "fluid");
  if (f.bondOrder) {
    std::snprintf(line, sizeof line,
                  ", by its bond order Q6 %.3f (a crystal above %.2f, a fluid near 0);",
                  *f.bondOrder, kCrystalBondOrder);
    text += line;
  } else {
    text += ",";
  }
  std::snprintf(line, sizeof line,
                " the measured Z %.3f lies nearer the %s branch (fluid %.3f, crystal %.3f)\n",
                f.z.value, zSaysCrystal ? "crystal" : "fluid", hardSphereZ(eta),
                speedyCrystalZ(eta));
  text += line;
  // In this range otherBranchRows gives two rows for either phase, and tableRows puts them last,
  // as the sentence says.
  if (eta < kMeltingPackingFraction) {
    text +=
        "between freezing (packing fraction 0.494) and melting (0.545) the gas may be "
        "either fluid or crystal: the last two rows set it against the other branch\n";
  }
  return text;
}

std::string resultRowsText(std::span<const ResultRow> rows) {
  // The two heading lines and the rows share this layout, so the columns stay aligned. Its widths
  // and blanks add up to 107 characters, well within the buffer; a longer label shifts its own row
  // but is not cut.
  constexpr const char* kLayout = "%-33s %12s %13s %12s %10s %11s %10s\n";
  std::string table;
  char line[240];
  std::snprintf(line, sizeof line, kLayout, "", "kinetic", "hard spheres", "", "standard",
                "difference", "difference");
  table += line;
  std::snprintf(line, sizeof line, kLayout, "quantity", "theory", "in this box", "measured",
                "error", "(per cent)", "(errors)");
  table += line;
  for (const ResultRow& row : rows) {
    // A dash marks a figure that is absent, which differs from a measured 0. The plus in the
    // formats shows the sign of a positive difference too.
    char percent[32] = "-";
    if (row.differencePercent) {
      std::snprintf(percent, sizeof percent, "%+.2f", *row.differencePercent);
    }
    char errors[32] = "-";
    if (row.differenceErrors) std::snprintf(errors, sizeof errors, "%+.1f", *row.differenceErrors);
    char error[32] = "-";
    if (row.measuredError) std::snprintf(error, sizeof error, "%.2E", *row.measuredError);
    // The strings made by number live until the call has returned, so their character pointers are
    // valid while snprintf reads them.
    std::snprintf(line, sizeof line, kLayout, row.quantity.c_str(), number(row.theory).c_str(),
                  row.hardSphere ? number(*row.hardSphere).c_str() : "-",
                  row.measured ? number(*row.measured).c_str() : "-", error, percent, errors);
    table += line;
  }
  return table;
}

std::string resultLegend(bool walls, bool collisions, int blocks, bool crystal) {
  std::string legend = "kinetic theory: the ideal gas, point molecules at this density\n";
  legend += "hard spheres in this box: ";
  // The order of the cases matters: without collisions the phase means nothing, and a crystal
  // between walls must get the crystal's text, not that of the walled fluid.
  if (!collisions) {
    legend += "none, the molecules pass through each other";
  } else if (crystal) {
    legend += walls ? "the face-centred cubic crystal (Speedy), its collisions from its Z by the "
                      "virial theorem and its wall hits from its pressure; the walls' free "
                      "energy left out"
                    : "the face-centred cubic crystal (Speedy), its collisions from its Z by the "
                      "virial theorem; none for the faces, which its molecules cross only where "
                      "its lattice planes lie across them";
  } else if (walls) {
    legend +=
        "this walled box, the bulk fluid in its middle and the walls' free energy "
        "(measured within 0.1 % in Z and 0.3 % in collisions: cubes up to packing fraction 0.45 "
        "on the fast engine, cubes and spheres up to 0.3, the densest the simulator takes; see "
        "docs/walled-box.md)";
  } else {
    legend += "the bulk fluid (Kolafa-Labik-Malijevsky)";
  }
  legend += "\nstandard error: ";
  if (blocks > 0) {
    legend += "from the spread of " + std::to_string(blocks) + " blocks of the run";
  } else {
    legend += "none, the run is too short for blocks";
  }
  // The wording follows the reference in tableRow, which falls back to kinetic theory when the
  // hard-sphere column is empty.
  legend += collisions ? "\ndifference: measured minus hard spheres in this box, in per cent of "
                         "it and in standard errors of the measurement\n"
                       : "\ndifference: measured minus kinetic theory (an ideal gas), in per "
                         "cent of it and in standard errors of the measurement\n";
  return legend;
}

std::string settlingLine(const TableFigures& f) {
  if (!f.collisions) return "";
  char line[240];
  // An unsettled run is tested first, because it too can have a settling count above 0 and would
  // otherwise be described as settled.
  if (f.unsettled) {
    std::snprintf(line, sizeof line,
                  "measured: from the start, the run ended before the %.0f collisions of each "
                  "molecule it settles for; its figures include the start\n",
                  f.settlingCollisionsPerMolecule);
  } else if (f.settlingCollisionsPerMolecule > 0) {
    std::snprintf(line, sizeof line,
                  "measured: after the gas settled, %.4g collisions of each molecule not "
                  "counted\n",
                  f.settlingCollisionsPerMolecule);
  } else {
    return "measured: from the start of the run, with no settling\n";
  }
  return line;
}

std::string resultTable(const ResultFile& r, const RunErrors* errors, const WallContact* contact) {
  std::string table = tableText(exactTableFigures(r, errors, contact));
  auto count = [](double value) {
    // Counts are doubles and may be the mark for asterisks, so a value that is not finite is put
    // in words.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return std::isfinite(value) ? std::string(text) : std::string("too many to show");
  };
  char line[240];
  const char* hits = r.switches[9] == BoundaryReflecting ? "wall hits" : "face crossings";
  // This asks for more than exactTableFigures does: the run must also have settled. An unsettled
  // run is described by the totals of the result file.
  if (errors != nullptr && errors->counted.settled && errors->counted.time > 0) {
    const CountedRun& c = errors->counted;
    std::snprintf(line, sizeof line,
                  "%s %s and %s collisions counted after %s to settle, in %s s of simulated "
                  "time; packing fraction %.4f\n",
                  count(c.wallHits).c_str(), hits, count(c.collisions).c_str(),
                  count(c.uncountedPairCollisions).c_str(), number(c.time).c_str(),
                  packingFractionOf(hardSphereModel(r)));
  } else {
    std::snprintf(line, sizeof line,
                  "%s %s and %s collisions in %s s of simulated time; packing fraction %.4f\n",
                  count(r.measured[2]).c_str(), hits, count(r.measured[3]).c_str(),
                  number(r.measured[4]).c_str(), packingFractionOf(hardSphereModel(r)));
  }
  table += line;
  bool overflowed = false;
  // Asterisks are accepted in these three blocks only; in the line of integers they make parsing
  // fail.
  for (const auto* values : {&r.setUp, &r.theory, &r.measured}) {
    for (double v : *values) overflowed = overflowed || v == kTooLargeToShow;
  }
  if (overflowed) {
    table +=
        "too large: the simulator's result file had asterisks, a value too large for its "
        "field\n";
  }
  return table;
}

}  // namespace quendra
