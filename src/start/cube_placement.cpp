#include <span>

#include "start/placement.h"
#include "start/start_table.h"

namespace quendra {
namespace {

enum class Mapping {
  Scaled,        // c * S
  ThreeCells,    // ((c - 3) * S) / 3, table coordinates 0..6
  FourCells,     // ((c - 4) * S) / 4, table coordinates 0..8
  DoubleScaled,  // (c * S) * 2, table coordinates -0.5..0.5
};

struct LatticeRow {
  int maxCount;  // the row serves counts up to this one (from the previous row's + 1)
  bool fromGrid;
  int offset;  // molecule I takes entry I + offset
  Mapping mapping;
};

// Small counts take small lattices; a periodic cube needs only the points of one
// period, so its rows hold more molecules per lattice.
constexpr LatticeRow kReflectingRows[] = {
    {1, false, 9, Mapping::Scaled},         {2, false, 0, Mapping::Scaled},
    {9, false, 1, Mapping::Scaled},         {14, false, 10, Mapping::Scaled},
    {27, false, 24, Mapping::Scaled},       {63, false, 51, Mapping::Scaled},
    {172, false, 114, Mapping::ThreeCells}, {365, false, 286, Mapping::FourCells},
    {666, true, 0, Mapping::DoubleScaled},
};
constexpr LatticeRow kPeriodicRows[] = {
    {2, false, 9, Mapping::Scaled},         {4, false, 10, Mapping::Scaled},
    {8, false, 24, Mapping::Scaled},        {32, false, 51, Mapping::Scaled},
    {108, false, 114, Mapping::ThreeCells}, {256, false, 286, Mapping::FourCells},
    {666, true, 0, Mapping::DoubleScaled},
};

double mapCoordinate(Mapping mapping, double c, double s) {
  switch (mapping) {
    case Mapping::ThreeCells:
      return ((c - 3.0) * s) / 3.0;
    case Mapping::FourCells:
      return ((c - 4.0) * s) * 0.25;
    case Mapping::DoubleScaled:
      return (c * s) * 2.0;
    case Mapping::Scaled:
      break;
  }
  return c * s;
}

}  // namespace

void placeLatticeInCube(const RunParameters& parameters, const PhysicalModel& model,
                        MoleculeSet& molecules) {
  const int n = parameters.moleculeCount;
  // No lattice row holds a count beyond the molecule capacity.
  if (n < 1 || n > kMoleculeCapacity) return;
  const bool periodic = parameters.boundary == BoundaryPeriodic;

  double s = model.halfSize * 0.99;
  // A full periodic lattice puts molecules on opposite faces; keep their images
  // from touching across the boundary.
  if (periodic && n > 500) s = ((model.halfSize - model.diameter * 0.5) * s) / model.halfSize;

  const std::span<const LatticeRow> rows = periodic ? std::span<const LatticeRow>(kPeriodicRows)
                                                    : std::span<const LatticeRow>(kReflectingRows);
  const LatticeRow* row = &rows.back();
  for (const LatticeRow& candidate : rows) {
    if (n <= candidate.maxCount) {
      row = &candidate;
      break;
    }
  }

  const StartTable& table = startTable();
  for (int i = 1; i <= n; ++i) {
    const StartPoint& p =
        row->fromGrid ? table.gridPoints[i + row->offset] : table.latticePoints[i + row->offset];
    molecules.x[i] = mapCoordinate(row->mapping, p.x, s);
    molecules.y[i] = mapCoordinate(row->mapping, p.y, s);
    molecules.z[i] = mapCoordinate(row->mapping, p.z, s);
  }
}

bool placeRandomInCube(const RunParameters& parameters, const PhysicalModel& model,
                       MoleculeSet& molecules, RandomGenerator& random) {
  const int n = parameters.moleculeCount;
  if (n > kMoleculeCapacity) return false;
  const double a = model.halfSize - model.diameter * 0.505;
  return placeAtRandom(n, a, false, model, molecules, random);
}

}  // namespace quendra
