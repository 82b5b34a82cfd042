/*
 * Fills molecules 1 to n with start velocities whose squared speeds average the model's mean
 * square speed. One of three draws is chosen by the run's distribution setting; the equal-speed
 * and Gaussian draws finish, for more than one molecule, by removing the common drift and
 * rescaling, while the single-mover draw keeps its net momentum. Squared speeds are stored beside
 * the components and must be refreshed whenever these change.
 */
#include "start/initial_velocities.h"

#include <cmath>

namespace quendra {
namespace {

// Molecules are numbered from 1, so n itself is the highest index written and may equal the
// capacity. Each draw returns without touching velocities or the generator when this fails.
bool countFits(int n) {
  return n >= 1 && n <= kMoleculeCapacity;
}

double centredUniform(RandomGenerator& random) {
  return double(randomUniform(random)) - 0.5;
}

// A direction drawn uniformly in the cube [-0.5, 0.5)^3. The zero vector has no
// direction, so it is drawn again.
struct Direction {
  double a, b, c;
};

Direction drawDirection(RandomGenerator& random) {
  for (;;) {
    // Separate statements fix the order of the three draws, so one seed gives one set of
    // velocities.
    const double a = centredUniform(random);
    const double b = centredUniform(random);
    const double c = centredUniform(random);
    // Callers divide by this sum. Points outside the inscribed sphere are kept, so directions
    // towards the cube's corners come up more often than those along its axes.
    if (a * a + b * b + c * c != 0) return {a, b, c};
  }
}

}  // namespace

void drawInitialVelocities(const RunParameters& parameters, const PhysicalModel& model,
                           MoleculeSet& molecules, RandomGenerator& random) {
  switch (parameters.velocityDistribution) {
    case VelocitiesEqualSpeeds:
      drawEqualSpeeds(parameters, model, molecules, random);
      break;
    case VelocitiesSingleMover:
      drawSingleMover(parameters, model, molecules, random);
      break;
    case VelocitiesGaussian:
      drawGaussianVelocities(parameters, model, molecules, random);
      break;
    // An unlisted distribution leaves the velocities as they were.
    default:
      break;
  }
}

void drawEqualSpeeds(const RunParameters& parameters, const PhysicalModel& model,
                     MoleculeSet& molecules, RandomGenerator& random) {
  const int n = parameters.moleculeCount;
  if (!countFits(n)) return;
  const double meanSquare = model.meanSquareSpeed;
  for (int i = 1; i <= n; ++i) {
    const auto [a, b, c] = drawDirection(random);
    // With a mean square of 3 and a draw of (0.25, 0.25, 0.25), the sum is 0.1875, s is 4 and each
    // component becomes 1.
    const double s = std::sqrt(meanSquare / (a * a + b * b + c * c));
    molecules.vx[i] = s * a;
    molecules.vy[i] = s * b;
    molecules.vz[i] = s * c;
    // The target itself, not the components' sum with its rounding.
    molecules.speedSquared[i] = meanSquare;
  }
  // A lone molecule is its own mean, so removing the drift would take away its whole velocity.
  if (n > 1) normaliseVelocities(parameters, model, molecules);
}

void drawSingleMover(const RunParameters& parameters, const PhysicalModel& model,
                     MoleculeSet& molecules, RandomGenerator& random) {
  const int n = parameters.moleculeCount;
  if (!countFits(n)) return;
  // One molecule carries the squared speed of all n, which keeps the average at the target.
  const double e = model.meanSquareSpeed * model.moleculeCountReal;
  const auto [a, b, c] = drawDirection(random);
  const double q = a * a + b * b + c * c;
  const double s = std::sqrt(e / q);
  molecules.vx[n] = a * s;
  molecules.vy[n] = b * s;
  molecules.vz[n] = c * s;
  molecules.speedSquared[n] =
      c * s * c * s + molecules.vx[n] * molecules.vx[n] + molecules.vy[n] * molecules.vy[n];
  for (int i = 1; i <= n - 1; ++i) {
    molecules.vx[i] = 0;
    molecules.vy[i] = 0;
    molecules.vz[i] = 0;
    molecules.speedSquared[i] = 0;
  }
}

void drawGaussianVelocities(const RunParameters& parameters, const PhysicalModel& model,
                            MoleculeSet& molecules, RandomGenerator& random) {
  const int n = parameters.moleculeCount;
  if (!countFits(n)) return;
  MoleculeSet::Column* const axes[3] = {&molecules.vx, &molecules.vy, &molecules.vz};

  double total = 0;
  for (int i = 1; i <= n; ++i) {
    double m = 0;
    for (MoleculeSet::Column* axis : axes) {
      const double g = gaussianOfTwelveUniforms(random);
      (*axis)[i] = g;
      m = g * g + m;
    }
    total = m + total;
  }
  // For one molecule this is the only scaling; for more, normalising scales again after the drift
  // is gone.
  const double s = std::sqrt(model.meanSquareSpeed * model.moleculeCountReal / total);
  for (MoleculeSet::Column* axis : axes) {
    for (int i = 1; i <= n; ++i) (*axis)[i] = s * (*axis)[i];
  }
  for (int i = 1; i <= n; ++i) {
    molecules.speedSquared[i] = molecules.vx[i] * molecules.vx[i] +
                                molecules.vy[i] * molecules.vy[i] +
                                molecules.vz[i] * molecules.vz[i];
  }
  if (n > 1) normaliseVelocities(parameters, model, molecules);
}

void normaliseVelocities(const RunParameters& parameters, const PhysicalModel& model,
                         MoleculeSet& molecules) {
  const int n = parameters.moleculeCount;
  if (!countFits(n)) return;
  const double count = model.moleculeCountReal;
  double px = 0, py = 0, pz = 0, sum = 0;
  for (int i = 1; i <= n; ++i) {
    px = molecules.vx[i] + px;
    py = molecules.vy[i] + py;
    pz = molecules.vz[i] + pz;
    sum = (molecules.vx[i] * molecules.vx[i] + molecules.vy[i] * molecules.vy[i] +
           molecules.vz[i] * molecules.vz[i]) +
          sum;
  }
  // Squared speeds relative to the mean velocity; none left means all molecules
  // move alike and there is nothing to scale.
  const double k = sum - (px * px + py * py + pz * pz) / count;
  // Rounding can push k slightly below zero, and the negated test also stops on NaN; velocities
  // and squared speeds then stay unchanged.
  if (!(k > 0)) return;
  // The negative factor reverses every velocity relative to the mean while scaling it.
  const double f = -std::sqrt(count * model.meanSquareSpeed / k);
  // Adding this offset gives f times (v - mean), so the momentum cancels. For x velocities 3 and 1
  // with mean square 4, k is 2, f is -2 and ax is 4, giving -2 and 2.
  const double ax = -(f * px / count);
  const double ay = -(f * py / count);
  const double az = -(f * pz / count);
  for (int i = 1; i <= n; ++i) {
    molecules.vx[i] = molecules.vx[i] * f + ax;
    molecules.vy[i] = molecules.vy[i] * f + ay;
    molecules.vz[i] = molecules.vz[i] * f + az;
    molecules.speedSquared[i] = molecules.vx[i] * molecules.vx[i] +
                                molecules.vy[i] * molecules.vy[i] +
                                molecules.vz[i] * molecules.vz[i];
  }
}

}  // namespace quendra
