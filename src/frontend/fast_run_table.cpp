/*
 * Turns the result of a fast-engine run into the text table shown at its end. Each row sets a
 * measured figure with its error beside the ideal-gas value and, where there is one, the
 * hard-sphere prediction. The rows are built first and can be used on their own; the table
 * function formats them and adds the legend, the phase lines and a few lines about the run itself.
 * The boundary type decides the labels and which predictions apply.
 */
#include "frontend/fast_run_table.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "model/theory.h"

namespace quendra {

std::vector<ResultRow> fastResultRows(const fast::FastGasResult& r) {
  const bool walls = r.config.boundary == fast::Boundary::Reflecting;
  const fast::FastGasTheory& theory = r.theory;
  // Marks rows without a hard-sphere prediction; their difference is taken against the ideal-gas
  // value instead.
  const std::optional<double> noValue;

  auto row = [](std::string quantity, double kinetic, std::optional<double> hardSphere,
                const fast::Estimate& measured) {
    ResultRow result{std::move(quantity), kinetic,      hardSphere,
                     measured.value,      std::nullopt, measured.error};
    const double reference = hardSphere.value_or(kinetic);
    // The percentage stays empty when the reference is zero or the measurement is not finite. A
    // measured Z of 1.1 against a predicted 1.25 gives -12.
    if (reference != 0 && std::isfinite(measured.value)) {
      result.differencePercent = (measured.value - reference) / reference * 100;
    }
    return result;
  };
  // Between walls the hard spheres are those of this box: the predicted
  // figures. With periodic boundaries the faces carry the kinetic part of the
  // pressure alone: the virial is added to it, and the faces are crossed at
  // the ideal rate.
  std::vector<ResultRow> rows = {
      row(walls ? "pressure from wall hits (Pa)" : kFullFacePressure, theory.idealPressure,
          theory.predictedPressure, r.boundaryPressure),
      row("pressure from the virial (Pa)", theory.idealPressure, theory.predictedPressure,
          r.pressure),
      row("Z = PV/(NkT) from the virial", 1.0, theory.predictedZ, r.compressibility),
      row("collisions per second", theory.idealCollisionRate, theory.predictedCollisionRate,
          r.collisionRate),
      row(walls ? "wall hits per second" : "face crossings per second", theory.idealWallHitRate,
          walls ? std::optional<double>(theory.predictedWallHitRate) : noValue, r.wallHitRate),
      row("mean speed, time-averaged (m/s)", theory.meanSpeed, noValue, r.meanSpeed),
  };
  // This row is optional and goes last, so callers should not count on a fixed number of rows.
  if (auto crystal = crystalBranchRow(theory.packingFraction, r.compressibility.value,
                                      r.compressibility.error)) {
    rows.push_back(*crystal);
  }
  return rows;
}

std::string fastResultTable(const fast::FastGasResult& r) {
  const std::vector<ResultRow> rows = fastResultRows(r);
  std::string table = resultRowsText(rows);
  table += resultLegend(r.config.boundary == fast::Boundary::Reflecting, true);
  table += phaseLines(r.theory.packingFraction, r.compressibility.value);
  // One buffer serves all the lines below, so each must be appended to the table before the next
  // is formatted.
  char line[240];
  std::snprintf(line, sizeof line,
                "%llu collisions counted after %llu to settle, in %.4E s of simulated time; "
                "packing fraction %.4f\n",
                static_cast<unsigned long long>(r.collisions),
                static_cast<unsigned long long>(r.totalCollisions - r.collisions), r.simulatedTime,
                r.theory.packingFraction);
  table += line;
  std::snprintf(line, sizeof line,
                "errors from %d blocks; %.3E collisions per second over %.2f s of wall time; "
                "energy drift %.1E\n",
                r.blocks, r.collisionsPerSecond, r.seconds, r.energyDrift);
  table += line;
  // Progress here is measured with the settling collisions included, so the first number can
  // exceed the counted collisions printed above.
  if (r.cutShort) {
    std::snprintf(line, sizeof line,
                  "cut short by a signal after %llu of the %llu collisions planned: these are "
                  "the figures of the part run\n",
                  static_cast<unsigned long long>(r.totalCollisions),
                  static_cast<unsigned long long>(r.plannedCollisions));
    table += line;
  }
  return table;
}

}  // namespace quendra
