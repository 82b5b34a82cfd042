// Configurations of the fast engine's gas as extended XYZ text, the format
// that standard viewers and ASE read: a line with the number of molecules, a
// line of key=value settings, then a line a molecule with its symbol, its
// centre in angstroms and its velocity in angstroms per femtosecond:
//
//   4000
//   Lattice="68.1 0 0 0 68.1 0 0 0 68.1" Properties=species:S:1:pos:R:3:velo:R:3
//   pbc="T T T" diameter_angstrom=3.4 mass_u=39.948 temperature_K=300
//   Ar 0.54 1.2 3.3 0.0021 -0.0013 0.0007
//   ...
//
// (the second line is one line in the file). The lattice is the cube the
// centres span; pbc says periodic ("T T T") or between walls ("F F F").
// Numbers are written with the fewest digits that read back to the same
// double, and a configuration read back gives the engine the very numbers it
// was written from, so that saving, loading and saving again gives the same
// bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fastengine/fast_gas.h"
#include "fastengine/gas_state.h"

namespace quendra::fast {

// What the molecules are, and so what the engine's numbers stand for:
// lengths in diameters, velocities in sqrt(k T / m).
struct MoleculeUnits {
  double diameter = 0;     // m
  double mass = 0;         // kg
  double temperature = 0;  // K
  std::string symbol = "X";
};

// A configuration in the engine's units.
struct Configuration {
  MoleculeUnits units;
  double edge = 0;  // diameters
  bool periodic = true;
  std::vector<double> positions;   // x, y, z of each molecule, diameters
  std::vector<double> velocities;  // vx, vy, vz, sqrt(k T / m)
  std::int64_t molecules() const { return static_cast<std::int64_t>(positions.size() / 3); }
};

// The gas at its current time (every molecule is moved there first) as text.
std::string configurationText(GasState& gas, const MoleculeUnits& units);

// Reads a configuration; empty, or one line that names the line at fault.
// The settings the text leaves out (diameter_angstrom, mass_u, temperature_K)
// are taken from `defaults`. Every centre must lie in the cube (periodic:
// any centre, wrapped into it) and no two molecules may overlap.
std::string readConfiguration(std::string_view text, const MoleculeUnits& defaults,
                              Configuration& out);

// Makes the run start from the configuration: its molecules, cube, boundary,
// diameter, mass and temperature; the configuration must outlive the run.
void takeConfiguration(FastGasConfig& config, const Configuration& configuration);

// Puts the configuration's molecules into a gas prepared for its number and
// cube, all at time 0.
void placeConfiguration(GasState& gas, const Configuration& configuration);

}  // namespace quendra::fast
