// The density profile of a gas: the number density of the centres against
// their distance from the nearest wall, from snapshots of the positions.
// docs/walled-box.md says how it is read.
//
// All lengths are in molecular diameters and densities in centres per d^3.
// The distance u runs from 0 at the surface the centres reach to the middle
// of the box:
//   walled cube of edge L:   u = L/2 - max(|x|, |y|, |z|), the nearest face;
//   walled sphere, radius R: u = R - |r|;
//   periodic cube of edge L: u = L/2 - |x_a| along each axis a in turn, each
//                            axis counted with weight 1/3 (the profile across
//                            the box, averaged over the three axes; flat).
// with x, y, z measured from the centre of the box.
//
// The middle of the box holds the centres at least middleFrom = min(4 d,
// u_max / 2) from every wall: there a dense gas has lost its wall layers
// (3 d and 5 d give the same density within its error bars at packing
// fraction 0.45). The contact density is the profile extrapolated to u = 0:
// a cubic fitted by least squares to the averages of kContactBins narrow
// bins next to the wall (0.2 d), tallied beside the profile's own bins. The contact theorem turns it into the wall pressure,
// P = k T n(contact), at every point of a hard wall: the molecules at contact
// cross it at the speeds of the equilibrium gas, whatever the wall's shape.
//
// Error bars come from block averages. The run's length need not be known:
// the samples fill kProfileBlocks blocks; when they are full, neighbouring
// blocks are merged in pairs and each block takes twice as many samples
// from then on, so that there are always between kProfileBlocks / 2 and
// kProfileBlocks blocks of equal length. Every buffer is sized when the
// profile is made: sampling allocates nothing.
//
//   DensityProfile profile = makeDensityProfile(ProfileBox::WalledCube, edge, n);
//   // at each snapshot, every centre, then the end of the snapshot:
//   addCentre(profile, x, y, z);  ...  endSample(profile);
//   ProfileReading reading = readProfile(profile);
#pragma once

#include <cstdint>
#include <vector>

#include "model/statistics.h"

namespace quendra {

enum class ProfileBox { WalledCube, WalledSphere, PeriodicCube };

inline constexpr int kProfileBlocks = 32;
inline constexpr double kProfileBinWidth = 0.05;   // diameters, aimed at
inline constexpr double kProfileMiddleFrom = 4.0;  // diameters, at most
// The wall layer the contact density is fitted to: this many bins, each
// kContactBinWidth wide (narrower in a box too small for them).
inline constexpr int kContactBins = 20;
inline constexpr double kContactBinWidth = 0.01;  // diameters

struct DensityProfile {
  ProfileBox box = ProfileBox::WalledCube;
  double reach = 0;      // the edge L or the radius R the centres reach
  double molecules = 0;  // N
  double largest = 0;    // the largest distance from the wall: L/2 or R
  double binWidth = 0;   // largest / bins, near kProfileBinWidth
  int bins = 0;
  double middleFrom = 0;
  double volume = 0;  // the region the centres reach
  std::vector<double> binVolume;
  double middleVolume = 0;
  double contactBinWidth = 0;
  std::vector<double> contactBinVolume;  // kContactBins

  // The tallies, one row of fields: the centres counted per bin, then in the
  // middle, then per narrow bin at the wall.
  std::vector<double> total;  // over every sample
  std::vector<double> block;  // kProfileBlocks rows
  std::int64_t samples = 0;
  int blocksDone = 0;  // full blocks; the next row fills
  std::int64_t samplesPerBlock = 1;
  std::int64_t samplesInBlock = 0;
};

// An empty profile of this box, reach in diameters, for n centres; the bins
// are as near kProfileBinWidth wide as divide the largest distance evenly.
DensityProfile makeDensityProfile(ProfileBox box, double reach, double molecules);

// The distance from the nearest wall (periodic: from the face of axis 0), in
// diameters, of a centre at x, y, z from the box's centre; clamped to 0..largest.
double wallDistance(const DensityProfile& profile, double x, double y, double z);

// One centre of the current snapshot, at x, y, z (diameters) from the box's centre.
void addCentre(DensityProfile& profile, double x, double y, double z);

// Ends the current snapshot: its counts join the block being filled.
void endSample(DensityProfile& profile);

struct ProfileBin {
  double from = 0, to = 0;  // diameters from the wall
  double centre = 0;
  double density = 0;  // centres per d^3
  double error = 0;    // its standard error over the blocks
};

struct ProfileReading {
  double meanDensity = 0;  // N / V, centres per d^3
  std::vector<ProfileBin> bins;
  MeanAndError middleDensity;   // centres per d^3, the middle of the box
  MeanAndError contactDensity;  // centres per d^3, extrapolated to the wall
  // Z from the contact theorem, n(contact) / (N / V): P V / (N k T) with P
  // the pressure on the walls. 0 in the periodic cube, which has none.
  MeanAndError contactZ;
  MeanAndError middlePackingFraction;  // pi / 6 times the middle density
  int blocks = 0;                      // full blocks the error bars come from
  std::int64_t samples = 0;
};

// The profile's figures; the error bars are 0 for fewer than two full blocks.
ProfileReading readProfile(const DensityProfile& profile);

// The contact value of a profile given as bin averages density[0..count-1]
// of bins of equal width, the first starting at the wall: a least-squares
// cubic in the distance (of lower degree for fewer than five bins), fitted
// to the bins' averages, evaluated at 0.
double contactValue(const double* density, int count, double binWidth);

}  // namespace quendra
