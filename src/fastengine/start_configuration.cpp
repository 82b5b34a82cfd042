/*
 * Fills a gas with starting positions and velocities, in units where a molecule's diameter is 1.
 * Positions come either from a regular lattice, picked by comparing three cubic ones, or from
 * random points tested against the molecules already placed. Both ways report failure as a message
 * and success as an empty string. Random placement also records each molecule's cell and enters it
 * in the cell lists, while lattice placement sets only coordinates and time. Velocities are drawn
 * separately and do not depend on the positions.
 */
#include "fastengine/start_configuration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace quendra::fast {
namespace {

struct LatticeGeometry {
  // The basis holds sites as fractions of the cell edge. Only the first basisCount rows are read;
  // the zero rows after them are padding, not extra sites.
  LatticeKind kind;
  int basisCount;
  double offset;  // fraction of a unit cell between the first site and the cube's face
  std::array<std::array<double, 3>, 4> basis;
  double nearestFactor;  // nearest-neighbour distance over the unit-cell edge
};

// The order must match LatticeKind, because geometryOf uses the enum value as an index. It also
// settles ties in chooseLattice, where the earlier entry wins.
constexpr std::array<LatticeGeometry, 3> kLattices{{
    {LatticeKind::FaceCentred,
     4,
     0.25,
     {{{0, 0, 0}, {0.5, 0.5, 0}, {0.5, 0, 0.5}, {0, 0.5, 0.5}}},
     0.7071067811865476},
    {LatticeKind::BodyCentred,
     2,
     0.25,
     {{{0, 0, 0}, {0.5, 0.5, 0.5}, {0, 0, 0}, {0, 0, 0}}},
     0.8660254037844386},
    {LatticeKind::SimpleCubic, 1, 0.5, {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}, 1.0},
}};

const LatticeGeometry& geometryOf(LatticeKind kind) {
  return kLattices[static_cast<std::size_t>(kind)];
}

std::string fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

}  // namespace

// For n = 32 the candidates are 4 * 2^3 = 32, 2 * 3^3 = 54 and 4^3 = 64 sites, so the face-centred
// lattice wins if its neighbours are at least one diameter apart.
LatticeChoice chooseLattice(std::int64_t n, double edge) {
  LatticeChoice best;
  bool haveFitting = false;
  LatticeChoice fewestSites;
  bool haveAny = false;
  for (const LatticeGeometry& lattice : kLattices) {
    // The cube root is only a first guess: it is rounded down and may be off by rounding. The two
    // loops then settle on the smallest k whose sites hold n, never below 1.
    std::int64_t k = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(std::cbrt(
                                                   static_cast<double>(n) / lattice.basisCount))));
    while (lattice.basisCount * k * k * k < n) ++k;
    while (k > 1 && lattice.basisCount * (k - 1) * (k - 1) * (k - 1) >= n) --k;
    LatticeChoice choice;
    choice.kind = lattice.kind;
    choice.cellsPerSide = static_cast<int>(k);
    choice.sites = lattice.basisCount * k * k * k;
    choice.nearestDistance = edge / static_cast<double>(k) * lattice.nearestFactor;
    choice.fits = choice.nearestDistance >= 1.0;
    // Fewer sites first; among equals the earlier lattice in the table.
    if (!haveAny || choice.sites < fewestSites.sites) {
      fewestSites = choice;
      haveAny = true;
    }
    if (choice.fits && (!haveFitting || choice.sites < best.sites)) {
      best = choice;
      haveFitting = true;
    }
  }
  // When nothing fits, the smallest lattice is still returned with fits false, so the caller can
  // quote its nearest distance.
  return haveFitting ? best : fewestSites;
}

std::string placeOnLattice(GasState& gas) {
  const LatticeChoice choice = chooseLattice(gas.n, gas.edge);
  if (!choice.fits) {
    const double packing = gas.n * 0.5235987755982988 / (gas.edge * gas.edge * gas.edge);
    return "no cubic lattice holds " + std::to_string(gas.n) + " molecules at packing fraction " +
           fixed(packing, 4) + " without overlap (nearest sites " +
           fixed(choice.nearestDistance, 4) + " diameters apart)";
  }
  const LatticeGeometry& lattice = geometryOf(choice.kind);
  const std::int64_t k = choice.cellsPerSide;
  const double a = gas.edge / static_cast<double>(k);
  for (std::int64_t j = 0; j < gas.n; ++j) {
    // Spread the empty sites evenly through the lattice.
    const std::int64_t site = j * choice.sites / gas.n;
    // The site number splits into a basis index and a unit cell, with x running fastest. With four
    // basis sites and k = 2, site 27 is basis site 3 of cell 6, which is (0, 1, 1).
    const std::int64_t b = site % lattice.basisCount;
    const std::int64_t unit = site / lattice.basisCount;
    const std::int64_t ix = unit % k;
    const std::int64_t iy = unit / k % k;
    const std::int64_t iz = unit / (k * k);
    const auto& offset = lattice.basis[static_cast<std::size_t>(b)];
    Molecule& m = gas.molecules[j];
    m.x = (static_cast<double>(ix) + offset[0] + lattice.offset) * a;
    m.y = (static_cast<double>(iy) + offset[1] + lattice.offset) * a;
    m.z = (static_cast<double>(iz) + offset[2] + lattice.offset) * a;
    m.t = 0;
  }
  return {};
}

std::string placeAtRandom(GasState& gas, RandomGenerator& random) {
  constexpr std::int64_t kTriesPerMolecule = 100000;
  // The shared budget bounds the whole placement, while the other limit bounds one molecule. For
  // 100 molecules it is 300000 tries, so three that use up their own limit would exhaust it.
  const std::int64_t budget = 2000 * static_cast<std::int64_t>(gas.n) + kTriesPerMolecule;
  // The lists must start empty, or the overlap test would meet molecules from an earlier
  // arrangement.
  std::fill(gas.cellSlots.begin(), gas.cellSlots.end(), -1);
  std::int64_t tries = 0;
  for (std::int32_t i = 0; i < gas.n; ++i) {
    bool placed = false;
    for (std::int64_t attempt = 0; attempt < kTriesPerMolecule && tries < budget; ++attempt) {
      ++tries;
      const double p[3] = {randomUniform30(random) * gas.edge, randomUniform30(random) * gas.edge,
                           randomUniform30(random) * gas.edge};
      int c[3];
      for (int axis = 0; axis < 3; ++axis) {
        // Rounding in the division could give cellsPerSide for a point close to the far face; the
        // clamp keeps it in the last cell.
        c[axis] = std::clamp(static_cast<int>(std::floor(p[axis] / gas.cellWidth)), 0,
                             gas.cellsPerSide - 1);
      }
      bool overlaps = false;
      for (int dz = 0; dz < 3 && !overlaps; ++dz) {
        // Each axis reads three consecutive table entries starting at the point's own cell number,
        // so the part and shift tables need cellsPerSide + 2 entries.
        const std::size_t iz = static_cast<std::size_t>(c[2] + dz);
        for (int dy = 0; dy < 3 && !overlaps; ++dy) {
          const std::size_t iy = static_cast<std::size_t>(c[1] + dy);
          for (int dx = 0; dx < 3 && !overlaps; ++dx) {
            const std::size_t ix = static_cast<std::size_t>(c[0] + dx);
            const std::int32_t cell = gas.partX[ix] + gas.partY[iy] + gas.partZ[iz];
            forEachInCell(gas, cell, [&](std::int32_t k) {
              const Molecule& other = gas.molecules[k];
              // The shift moves the other molecule's coordinate to the image that belongs to this
              // table entry before the distance is taken.
              const double rx = other.x + gas.shift[ix] - p[0];
              const double ry = other.y + gas.shift[iy] - p[1];
              const double rz = other.z + gas.shift[iz] - p[2];
              // Squared distances avoid a root. Spheres that exactly touch are accepted.
              if (rx * rx + ry * ry + rz * rz < 1.0) overlaps = true;
            });
          }
        }
      }
      if (overlaps) continue;
      Molecule& m = gas.molecules[i];
      m.x = p[0];
      m.y = p[1];
      m.z = p[2];
      m.t = 0;
      m.cell = packCell(c[0], c[1], c[2]);
      // Entering the molecule now is what lets the later ones see it in their overlap test.
      addToCell(gas, storedCell(gas, m.cell), i);
      placed = true;
      break;
    }
    if (!placed) {
      // Here i is both the index of the molecule that failed and the number already placed, which
      // is why the message adds 1 to it.
      const double reached = i * 0.5235987755982988 / (gas.edge * gas.edge * gas.edge);
      const double wanted = gas.n * 0.5235987755982988 / (gas.edge * gas.edge * gas.edge);
      return "random placement found no room for molecule " + std::to_string(i + 1) + " of " +
             std::to_string(gas.n) + " after " + std::to_string(tries) +
             " tries in all (packing fraction " + fixed(reached, 4) + " reached of " +
             fixed(wanted, 4) + "); start from the lattice instead";
    }
  }
  return {};
}

void drawVelocities(GasState& gas, RandomGenerator& random) {
  double p[3] = {0, 0, 0};
  for (Molecule& m : liveMolecules(gas)) {
    double* v[3] = {&m.vx, &m.vy, &m.vz};
    for (int axis = 0; axis < 3; ++axis) {
      *v[axis] = gaussianOfTwelveUniforms(random);
      p[axis] += *v[axis];
    }
  }
  // Subtracting the mean velocity brings the total momentum to zero, up to rounding. This must
  // precede the scaling, since a later shift would change the mean of v^2.
  const double n = gas.n;
  const double mean[3] = {p[0] / n, p[1] / n, p[2] / n};
  double sum = 0;
  for (Molecule& m : liveMolecules(gas)) {
    m.vx -= mean[0];
    m.vy -= mean[1];
    m.vz -= mean[2];
    sum += m.vx * m.vx + m.vy * m.vy + m.vz * m.vz;
  }
  // If the shifted squares of 2 molecules sum to 12, f = sqrt(6 / 12) and they then sum to 6, or 3
  // each. A single molecule is left at rest by the shift, and the test avoids dividing by zero.
  const double f = sum > 0 ? std::sqrt(3.0 * n / sum) : 0.0;
  for (Molecule& m : liveMolecules(gas)) {
    m.vx *= f;
    m.vy *= f;
    m.vz *= f;
  }
}

}  // namespace quendra::fast
