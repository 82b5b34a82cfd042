#include <cmath>
#include <iterator>

#include "start/placement.h"
#include "start/start_table.h"

namespace quendra {
namespace {

struct ShellRow {
  int maxCount;  // counts up to this one (from the previous row's + 1) use shell limit
  int shell;
};

// Shell limit by count: the smallest shell whose running total of grid points
// reaches the count.
constexpr ShellRow kShellRows[] = {
    {6, 1},    {14, 3},   {38, 5},   {68, 9},   {92, 11},  {116, 13}, {164, 17},
    {188, 19}, {236, 21}, {266, 25}, {298, 27}, {370, 29}, {418, 33}, {466, 35},
    {514, 41}, {538, 43}, {586, 45}, {610, 51}, {634, 57}, {658, 59}, {666, 75},
};

int shellLimit(int n) {
  for (const ShellRow& row : kShellRows) {
    if (n <= row.maxCount) return row.shell;
  }
  return kShellRows[std::size(kShellRows) - 1].shell;
}

// Sum of the squared coordinates counted in tenths; the addend lifts sums that
// land just below their whole number.
int shellNumber(const StartPoint& p) {
  return static_cast<int>((p.x * p.x + p.y * p.y + p.z * p.z) * 100 + 0.000001);
}

}  // namespace

void placeLatticeInSphere(const RunParameters& parameters, const PhysicalModel& model,
                          MoleculeSet& molecules) {
  const int n = parameters.moleculeCount;
  if (n < 1 || n > kMoleculeCapacity) return;
  const double r = model.halfSize;
  const int k = shellLimit(n);
  double scale = r * 9.9 / std::sqrt(static_cast<double>(k));
  if (parameters.boundary == BoundaryPeriodic) scale = (r - model.diameter * 0.5) * scale / r;

  const StartTable& table = startTable();
  int selected = 0;
  for (int entry = 1; entry <= kGridPointCount && selected < n; ++entry) {
    const StartPoint& p = table.gridPoints[entry];
    if (shellNumber(p) <= k) {
      ++selected;
      molecules.x[selected] = p.x * scale;
      molecules.y[selected] = p.y * scale;
      molecules.z[selected] = p.z * scale;
    }
  }
}

bool placeRandomInSphere(const RunParameters& parameters, const PhysicalModel& model,
                         MoleculeSet& molecules, RandomGenerator& random) {
  const int n = parameters.moleculeCount;
  if (n > kMoleculeCapacity) return false;
  const double a = model.halfSize - model.diameter * 0.505;
  // No centre can lie within a negative distance: the draws would never end.
  if (a < 0) return false;
  return placeAtRandom(n, a, true, model, molecules, random);
}

}  // namespace quendra
