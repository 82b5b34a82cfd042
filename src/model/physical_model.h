// The physical model: constants, SI sizes, kinetic-theory values, tolerances
// and the stepping quantities. Written before the loop, read by all.
#pragma once

#include "model/molecule_set.h"
#include "model/run_parameters.h"

namespace quendra {

struct PhysicalModel {
  double pi = 0;
  double boltzmann = 0;       // J/K
  double avogadroScaled = 0;  // Avogadro's number times 10^4
  double epsilon = 0;         // 2^-52

  double diameter = 0;      // m
  double moleculeMass = 0;  // kg
  double volume = 0;        // m^3

  double halfSize = 0;  // cube half-edge or sphere radius, m
  double wallArea = 0;  // m^2
  double pressureFactor = 0;
  double moleculeCountReal = 0;
  double diameterSquared = 0;
  double idealPressure = 0;      // Pa
  double meanSquareSpeed = 0;    // m^2/s^2
  double meanSpeed = 0;          // m/s
  double rmsSpeed = 0;           // m/s
  double pairCollisionRate = 0;  // 1/s, whole container
  double wallCollisionRate = 0;  // 1/s, whole wall
  double lengthTolerance = 0;
  double speedTolerance = 0;
  double squaredSpeedTolerance = 0;
  double timeTolerance = 0;

  double reducedDensity = 0;  // y, four times the packing fraction
  double contactFactor = 0;
  double stepDistance = 0;       // m
  double maxComponentSpeed = 0;  // m/s
};

// The four constants; set first, before seeding and unit conversion.
void setConstants(PhysicalModel& model);

// Diameter, molecule mass and volume in SI units.
void convertUnits(const RunParameters& parameters, PhysicalModel& model);

// Every field from halfSize to timeTolerance.
void derivePhysicalModel(const RunParameters& parameters, PhysicalModel& model);

// The model as a run has it before the molecules are placed: constants, SI
// units and every derived field up to the tolerances.
PhysicalModel makePhysicalModel(const RunParameters& parameters);

// reducedDensity, contactFactor, stepDistance and maxComponentSpeed, once the
// velocities exist.
void deriveStepping(const RunParameters& parameters, const MoleculeSet& molecules,
                    PhysicalModel& model);

}  // namespace quendra
