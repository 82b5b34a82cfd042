/*
 * Turns a run's parameters into the SI sizes, kinetic-theory rates and tolerances of one
 * PhysicalModel, filled in stages that each read what earlier ones stored. Constants come first,
 * then the unit conversion, then the derived values, and makePhysicalModel runs these three in
 * that order. deriveStepping is a separate last stage, because it also needs the molecules'
 * velocities.
 */
#include "model/physical_model.h"

#include <algorithm>
#include <cmath>

#include "model/constants.h"
namespace quendra {

void setConstants(PhysicalModel& model) {
  model.pi = kPi;
  model.boltzmann = kBoltzmann;
  model.avogadroScaled = kAvogadroScaled;
  model.epsilon = 2.220446049250313e-16;
}

void convertUnits(const RunParameters& parameters, PhysicalModel& model) {
  model.diameter = kMetresPerNanometre * parameters.diameter;
  // molarMass is in tenths of g/mol and avogadroScaled carries a factor of 10^4, so the quotient
  // is in kg: 280 stands for 0.028 kg/mol. Before setConstants the divisor would still be 0.
  model.moleculeMass = parameters.molarMass / model.avogadroScaled;
  model.volume = kCubicMetresPerCubicNanometre * parameters.volume;
}

void derivePhysicalModel(const RunParameters& parameters, PhysicalModel& model) {
  const double pi = model.pi;
  const double kB = model.boltzmann;
  const double T = parameters.temperature;
  const double m = model.moleculeMass;
  const double d = model.diameter;
  const double V = model.volume;
  constexpr double kThird = 0.3333333333333333;

  if (parameters.container == ContainerCube) {
    const double L = std::pow(V, kThird);
    model.halfSize = L * 0.5;
    // Six faces of (2h)^2 make 24 h^2: a 1000 nm^3 cube has h = 5 nm and 600 nm^2 of wall.
    model.wallArea = model.halfSize * model.halfSize * 24;
  } else {
    const double R = std::pow(V * 0.75 / pi, kThird);
    model.halfSize = R;
    model.wallArea = R * pi * R * 4;
  }
  const double h = model.halfSize;
  model.pressureFactor = m * 2 / model.wallArea;
  model.moleculeCountReal = parameters.moleculeCount;
  model.diameterSquared = d * d;
  const double N = model.moleculeCountReal;
  model.idealPressure = N * kB * T / V;
  const double kT = kB * T;
  model.meanSquareSpeed = kT * 3 / m;
  model.meanSpeed = std::sqrt(kT * 8 / (pi * m));
  model.rmsSpeed = std::sqrt(model.meanSquareSpeed);
  // The mean relative speed is twice this root; the half that counts each pair once cancels that
  // two.
  model.pairCollisionRate = std::sqrt(kT * 4 / (pi * m)) * pi * model.diameterSquared * N * N / V;
  model.wallCollisionRate = model.idealPressure * model.wallArea / std::sqrt(pi * m * kB * T * 2);
  model.lengthTolerance = model.epsilon * h;
  model.speedTolerance = model.epsilon * model.rmsSpeed;
  model.squaredSpeedTolerance = model.epsilon * model.meanSquareSpeed;
  model.timeTolerance = model.lengthTolerance / model.rmsSpeed;
}

PhysicalModel makePhysicalModel(const RunParameters& parameters) {
  PhysicalModel model;
  setConstants(model);
  convertUnits(parameters, model);
  derivePhysicalModel(parameters, model);
  return model;
}

void deriveStepping(const RunParameters& parameters, const MoleculeSet& molecules,
                    PhysicalModel& model) {
  const double d = model.diameter;
  const double h = model.halfSize;
  const double b = model.pi * model.diameterSquared * d * 2 / 3;
  const double y = b * model.moleculeCountReal / model.volume;
  model.reducedDensity = y;
  // Hard-sphere virial series in Horner form; one coefficient is single precision.
  constexpr double kSquaredCoefficient = static_cast<double>(0.2869f);
  model.contactFactor =
      ((((y * 0.0138 + 0.0386) * y + 0.11) * y + kSquaredCoefficient) * y + 0.625) * y + 1;
  model.stepDistance = h * 0.2;
  // With 100 molecules of 0.37 nm in 1000 nm^3, y is about 0.0106, just above the threshold, so
  // the collision rates set the step. A fifth of halfSize is the ceiling in both cases.
  if (y > 0.01) {
    model.stepDistance = model.rmsSpeed * 5 /
                         (model.wallCollisionRate * model.contactFactor + model.pairCollisionRate);
    if (h * 0.2 < model.stepDistance) model.stepDistance = h * 0.2;
  }
  double vmax = 0;
  // Molecules are numbered from 1. The result is the largest single component in magnitude, not
  // the largest speed.
  for (int i = 1; i <= parameters.moleculeCount; ++i) {
    vmax =
        std::max(std::max(std::max(vmax, std::fabs(molecules.vx[i])), std::fabs(molecules.vy[i])),
                 std::fabs(molecules.vz[i]));
  }
  model.maxComponentSpeed = vmax;
}

}  // namespace quendra
