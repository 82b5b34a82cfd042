/*
 * Maps the result of a fast run onto the figures of the shared result table, then prints that
 * table with lines on the counts, the speed and an early end. Both the rows and the printed text
 * start from fastTableFigures, so they show the same numbers. Theory values are copied from the
 * result, apart from the mean speed, which is corrected here for the finite number of molecules.
 */
#include "request/fast_run_table.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "request/profile_output.h"
#include "model/theory.h"

namespace quendra {

// Settling is the total less the counted collisions, shared out per molecule: with 200 molecules,
// 24000 collisions in total and 20000 counted, 2 * 4000 / 200 gives 40.
TableFigures fastTableFigures(const fast::FastGasResult& r) {
  const fast::FastGasTheory& theory = r.theory;
  auto figure = [](const fast::Estimate& e) { return MeasuredFigure{e.value, e.error}; };
  TableFigures f;
  // This flag also decides the velocity components and the wall contact below.
  f.walls = r.config.boundary == fast::Boundary::Reflecting;
  f.collisions = true;
  f.packingFraction = theory.packingFraction;
  f.blocks = r.blocks;
  // The engine counts nothing of its equilibration: N pair collisions give
  // each molecule two.
  f.settlingCollisionsPerMolecule = 2.0 * static_cast<double>(r.totalCollisions - r.collisions) /
                                    static_cast<double>(r.config.molecules);
  f.idealPressure = theory.idealPressure;
  f.idealCollisionRate = theory.idealCollisionRate;
  f.idealWallHitRate = theory.idealWallHitRate;
  f.theoryMeanSpeed = theory.meanSpeed;
  f.predictedZ = theory.predictedZ;
  f.predictedPressure = theory.predictedPressure;
  f.predictedCollisionRate = theory.predictedCollisionRate;
  f.predictedWallHitRate = theory.predictedWallHitRate;
  // The energy is fixed and the gas finite, so the mean speed is scaled by a factor that depends
  // on the free velocity components. Their number depends on whether the boundary is periodic,
  // hence the negated flag.
  f.predictedMeanSpeed = theory.meanSpeed * fixedEnergyMeanSpeedFactor(freeVelocityComponents(
                                                static_cast<double>(r.config.molecules), !f.walls));
  // With periodic boundaries the faces carry the kinetic part of the pressure
  // alone: the boundary pressure adds the virial to it, block by block.
  f.boundaryPressure = figure(r.boundaryPressure);
  f.virialPressure = figure(r.pressure);
  f.z = figure(r.compressibility);
  f.collisionRate = figure(r.collisionRate);
  f.wallHitRate = figure(r.wallHitRate);
  f.meanSpeed = figure(r.meanSpeed);
  f.bondOrder = r.bondOrder;
  // The profile is read only when the run recorded one; otherwise the contact keeps its initial
  // value.
  if (r.config.densityProfile) {
    f.contact =
        wallContactOf(readProfile(r.profile), f.walls, r.config.diameter, theory.idealPressure);
  }
  return f;
}

std::vector<ResultRow> fastResultRows(const fast::FastGasResult& r) {
  return tableRows(fastTableFigures(r));
}

std::string fastResultTable(const fast::FastGasResult& r) {
  std::string table = tableText(fastTableFigures(r));
  // One buffer serves the lines in turn, each appended before the next overwrites it; snprintf
  // cuts off what does not fit.
  char line[240];
  std::snprintf(line, sizeof line,
                "%llu collisions counted after %llu to settle, in %.4E s of simulated time; "
                "packing fraction %.4f\n",
                static_cast<unsigned long long>(r.collisions),
                static_cast<unsigned long long>(r.totalCollisions - r.collisions), r.simulatedTime,
                r.theory.packingFraction);
  table += line;
  std::snprintf(line, sizeof line,
                "%.3E collisions per second over %.2f s of wall time; "
                "energy drift %.1E\n",
                r.collisionsPerSecond, r.seconds, r.energyDrift);
  table += line;
  // The two counts here include the settling collisions, unlike the counted figure in the line
  // above.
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
