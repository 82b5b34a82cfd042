/*
 * Tallies centres by their distance from the wall and turns the counts into densities with error
 * bars. makeDensityProfile fixes the bins, their volumes and the buffers; addCentre then adds each
 * centre to both the running total and the row of the block being filled, and endSample closes the
 * snapshot and moves the blocks on. readProfile divides the counts by snapshots and volume, taking
 * values from the total and errors from the spread of the full blocks; it leaves the tallies
 * unchanged, so sampling can go on afterwards.
 */
#include "model/density_profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quendra {

namespace {

double cube(double v) {
  return v * v * v;
}

// The volume of the centres' region from the wall out to distance u.
double volumeWithin(const DensityProfile& p, double u) {
  switch (p.box) {
    case ProfileBox::WalledCube:
      return cube(p.reach) - cube(p.reach - 2 * u);
    case ProfileBox::WalledSphere:
      return 4.0 / 3.0 * std::numbers::pi * (cube(p.reach) - cube(p.reach - u));
    case ProfileBox::PeriodicCube:
      // Two slabs, one at each face of an axis; at u = L/2 they meet and give L^3.
      return p.reach * p.reach * 2 * u;
  }
  return 0;
}

// A distance kept within 0..largest; a position that is not a number counts
// at the wall rather than as a bin past the end.
double withinBox(double u, double largest) {
  return u > 0 ? std::min(u, largest) : 0.0;
}

int fields(const DensityProfile& p) {
  return p.bins + 1 + kContactBins;
}

// The bin, the middle and the narrow wall bins are tallied independently, so one centre can appear
// in several fields of a row.
void count(DensityProfile& p, double u, double weight) {
  // At u = largest the quotient can reach bins, which is the middle's field; the min keeps that
  // centre in the last bin.
  const int bin = std::min(p.bins - 1, static_cast<int>(u / p.binWidth));
  double* row = p.block.data() + static_cast<std::ptrdiff_t>(p.blocksDone) * fields(p);
  row[bin] += weight;
  p.total[static_cast<std::size_t>(bin)] += weight;
  if (u >= p.middleFrom) {
    row[p.bins] += weight;
    p.total[static_cast<std::size_t>(p.bins)] += weight;
  }
  if (u < kContactBins * p.contactBinWidth) {
    const int k = p.bins + 1 + std::min(kContactBins - 1, static_cast<int>(u / p.contactBinWidth));
    row[k] += weight;
    p.total[static_cast<std::size_t>(k)] += weight;
  }
}

// Solves the m x m system a x = b (m <= 4) by elimination with pivoting.
void solve(double a[4][4], double b[4], int m) {
  // Both a and b are overwritten, and the solution ends up in b.
  for (int c = 0; c < m; ++c) {
    int pivot = c;
    for (int r = c + 1; r < m; ++r) {
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    }
    std::swap(a[c], a[pivot]);
    std::swap(b[c], b[pivot]);
    for (int r = c + 1; r < m; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < m; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int c = m - 1; c >= 0; --c) {
    for (int k = c + 1; k < m; ++k) b[c] -= a[c][k] * b[k];
    b[c] /= a[c][c];
  }
}

// The densities of one tally row (bins + 1 fields) over `samples` snapshots.
struct RowDensities {
  std::vector<double> bins;
  double middle = 0;
  double contact = 0;
};

RowDensities densitiesOf(const DensityProfile& p, const double* row, double samples) {
  RowDensities d;
  d.bins.resize(static_cast<std::size_t>(p.bins));
  for (int b = 0; b < p.bins; ++b) {
    d.bins[static_cast<std::size_t>(b)] =
        row[b] / (samples * p.binVolume[static_cast<std::size_t>(b)]);
  }
  d.middle = p.middleVolume > 0 ? row[p.bins] / (samples * p.middleVolume) : 0;
  double wall[kContactBins];
  for (int k = 0; k < kContactBins; ++k) {
    wall[k] = row[p.bins + 1 + k] / (samples * p.contactBinVolume[static_cast<std::size_t>(k)]);
  }
  d.contact = contactValue(wall, kContactBins, p.contactBinWidth);
  return d;
}

// The central value covers every snapshot, those of the unfinished block included; the blocks
// supply only the error.
MeanAndError withError(double central, const std::vector<double>& blockValues) {
  return {central, meanAndStandardError(blockValues).standardError};
}

}  // namespace

DensityProfile makeDensityProfile(ProfileBox box, double reach, double molecules) {
  DensityProfile p;
  p.box = box;
  p.reach = reach;
  p.molecules = molecules;
  p.largest = box == ProfileBox::WalledSphere ? reach : reach / 2;
  // A cube with L = 10 has largest 5 and 100 bins of 0.05; its middle starts at min(4, 2.5) = 2.5
  // and has volume (10 - 5)^3 = 125.
  p.bins = std::max(1, static_cast<int>(std::lround(p.largest / kProfileBinWidth)));
  p.binWidth = p.largest / p.bins;
  p.middleFrom = std::min(kProfileMiddleFrom, p.largest / 2);
  p.volume = volumeWithin(p, p.largest);
  p.binVolume.resize(static_cast<std::size_t>(p.bins));
  for (int b = 0; b < p.bins; ++b) {
    // The last edge is largest itself, so rounding in the product cannot leave the bins short of
    // the whole volume.
    const double to = b + 1 == p.bins ? p.largest : (b + 1) * p.binWidth;
    p.binVolume[static_cast<std::size_t>(b)] = volumeWithin(p, to) - volumeWithin(p, b * p.binWidth);
  }
  p.middleVolume = p.volume - volumeWithin(p, p.middleFrom);
  p.contactBinWidth = std::min(kContactBinWidth, p.largest / kContactBins);
  p.contactBinVolume.resize(kContactBins);
  for (int k = 0; k < kContactBins; ++k) {
    p.contactBinVolume[static_cast<std::size_t>(k)] =
        volumeWithin(p, (k + 1) * p.contactBinWidth) - volumeWithin(p, k * p.contactBinWidth);
  }
  p.total.assign(static_cast<std::size_t>(fields(p)), 0.0);
  p.block.assign(static_cast<std::size_t>(kProfileBlocks) * static_cast<std::size_t>(fields(p)),
                 0.0);
  return p;
}

double wallDistance(const DensityProfile& p, double x, double y, double z) {
  double u = 0;
  switch (p.box) {
    case ProfileBox::WalledCube:
      u = p.largest - std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
      break;
    case ProfileBox::WalledSphere:
      u = p.largest - std::sqrt(x * x + y * y + z * z);
      break;
    case ProfileBox::PeriodicCube:
      u = p.largest - std::fabs(x);
      break;
  }
  return withinBox(u, p.largest);
}

void addCentre(DensityProfile& p, double x, double y, double z) {
  if (p.box != ProfileBox::PeriodicCube) {
    count(p, wallDistance(p, x, y, z), 1.0);
    return;
  }
  // The three counts of one centre add up to 1, so the densities divide by snapshots and volume
  // just as between walls.
  const double third = 1.0 / 3.0;
  for (const double a : {x, y, z}) count(p, withinBox(p.largest - std::fabs(a), p.largest), third);
}

// Call once per snapshot, after its last centre, because count picks its row by blocksDone, which
// moves here. After 32 snapshots the 32 blocks of 1 become 16 of 2; after 64 they become 16 of 4.
void endSample(DensityProfile& p) {
  ++p.samples;
  if (++p.samplesInBlock < p.samplesPerBlock) return;
  p.samplesInBlock = 0;
  if (++p.blocksDone < kProfileBlocks) return;
  // Every block is full: pairs merge into the first half, which fills on at
  // twice the length.
  const auto f = static_cast<std::size_t>(fields(p));
  // Merging in place works because row b is built from rows 2b and 2b + 1, which no earlier step
  // has overwritten.
  for (std::size_t b = 0; b < kProfileBlocks / 2; ++b) {
    for (std::size_t k = 0; k < f; ++k) {
      p.block[b * f + k] = p.block[2 * b * f + k] + p.block[(2 * b + 1) * f + k];
    }
  }
  // count adds to what a row already holds, so the freed half must start from zero.
  std::fill(p.block.begin() + static_cast<std::ptrdiff_t>(kProfileBlocks / 2 * f), p.block.end(),
            0.0);
  p.blocksDone = kProfileBlocks / 2;
  p.samplesPerBlock *= 2;
}

double contactValue(const double* density, int count, double binWidth) {
  if (count <= 0) return 0;
  // Fewer bins get fewer terms, to keep the fit determined: 20 bins give 4 terms, a cubic, and 3
  // bins give 2, a straight line.
  const int m = std::min(4, (count + 1) / 2);
  // Basis: 1, u, u^2 and u^3, each averaged over the bin.
  double a[4][4] = {};
  double b[4] = {};
  for (int i = 0; i < count; ++i) {
    const double lo = i * binWidth;
    const double hi = lo + binWidth;
    double f[4];
    double powerLo = lo, powerHi = hi;
    for (int k = 0; k < 4; ++k) {
      // The mean of u^k over the bin; for the first bin and k = 1 it is binWidth / 2. Fitting
      // means to means avoids taking a bin's average for the density at its centre.
      f[k] = (powerHi - powerLo) / ((k + 1) * binWidth);
      powerLo *= lo;
      powerHi *= hi;
    }
    for (int r = 0; r < m; ++r) {
      for (int k = 0; k < m; ++k) a[r][k] += f[r] * f[k];
      b[r] += f[r] * density[i];
    }
  }
  solve(a, b, m);
  // At u = 0 only the constant term is left.
  return b[0];
}

ProfileReading readProfile(const DensityProfile& p) {
  ProfileReading r;
  r.meanDensity = p.volume > 0 ? p.molecules / p.volume : 0;
  r.samples = p.samples;
  r.blocks = p.blocksDone;
  // With no snapshot the densities below would divide by zero, so bins stays empty.
  if (p.samples == 0) return r;

  const RowDensities all = densitiesOf(p, p.total.data(), static_cast<double>(p.samples));
  std::vector<std::vector<double>> binBlocks(static_cast<std::size_t>(p.bins));
  std::vector<double> middle, contact;
  // The unfinished block is left out: it holds fewer than samplesPerBlock snapshots, so its
  // densities would come out too low.
  for (int k = 0; k < p.blocksDone; ++k) {
    const RowDensities d =
        densitiesOf(p, p.block.data() + static_cast<std::ptrdiff_t>(k) * fields(p),
                    static_cast<double>(p.samplesPerBlock));
    for (int b = 0; b < p.bins; ++b) {
      binBlocks[static_cast<std::size_t>(b)].push_back(d.bins[static_cast<std::size_t>(b)]);
    }
    middle.push_back(d.middle);
    contact.push_back(d.contact);
  }
  r.bins.resize(static_cast<std::size_t>(p.bins));
  for (int b = 0; b < p.bins; ++b) {
    ProfileBin& bin = r.bins[static_cast<std::size_t>(b)];
    bin.from = b * p.binWidth;
    bin.to = b + 1 == p.bins ? p.largest : (b + 1) * p.binWidth;
    bin.centre = (bin.from + bin.to) / 2;
    const MeanAndError e =
        withError(all.bins[static_cast<std::size_t>(b)], binBlocks[static_cast<std::size_t>(b)]);
    bin.density = e.mean;
    bin.error = e.standardError;
  }
  r.middleDensity = withError(all.middle, middle);
  // A sphere of diameter 1 has volume pi / 6.
  r.middlePackingFraction = {r.middleDensity.mean * std::numbers::pi / 6,
                             r.middleDensity.standardError * std::numbers::pi / 6};
  if (p.box != ProfileBox::PeriodicCube) {
    r.contactDensity = withError(all.contact, contact);
    if (r.meanDensity > 0) {
      r.contactZ = {r.contactDensity.mean / r.meanDensity,
                    r.contactDensity.standardError / r.meanDensity};
    }
  }
  return r;
}

}  // namespace quendra
