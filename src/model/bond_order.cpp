#include "model/bond_order.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "model/constants.h"

namespace quendra {

namespace {

constexpr int kOrder = 6;

// The sums over the bonds of Y_6m for m = 0 to 6 (those of -m are their
// conjugates up to a sign), without the normalisation.
struct BondSums {
  std::array<std::complex<double>, kOrder + 1> sum{};
  double bonds = 0;
};

// Adds the bond r (not zero) to the sums: P_6^m(cos theta) e^(i m phi), the
// associated Legendre functions by their recurrence in the degree.
void addBond(BondSums& sums, double rx, double ry, double rz) {
  const double r = std::sqrt(rx * rx + ry * ry + rz * rz);
  const double c = rz / r;
  const double s = std::sqrt(std::max(0.0, 1 - c * c));
  const std::complex<double> phase =
      s > 0 ? std::complex<double>(rx, ry) / (r * s) : std::complex<double>(1, 0);
  std::complex<double> turn(1, 0);  // e^(i m phi)
  double pmm = 1;                   // P_m^m = (2m - 1)!! sin^m, its sign left out
  for (int m = 0; m <= kOrder; ++m) {
    if (m > 0) {
      pmm *= (2 * m - 1) * s;
      turn *= phase;
    }
    double p = pmm;  // P_l^m, from l = m up to 6
    if (m < kOrder) {
      double lower = pmm;
      p = c * (2 * m + 1) * pmm;
      for (int l = m + 2; l <= kOrder; ++l) {
        const double next = ((2 * l - 1) * c * p - (l + m - 1) * lower) / (l - m);
        lower = p;
        p = next;
      }
    }
    sums.sum[static_cast<std::size_t>(m)] += p * turn;
  }
  sums.bonds += 1;
}

double q6Of(const BondSums& sums) {
  if (sums.bonds == 0) return 0;
  // |<Y_6m>|^2 summed over m = -6 to 6: the m and -m terms are equal.
  double total = 0;
  double factorialRatio = 1;  // (6 - m)! / (6 + m)!
  for (int m = 0; m <= kOrder; ++m) {
    if (m > 0) factorialRatio /= static_cast<double>((kOrder + m) * (kOrder - m + 1));
    const double norm = (2 * kOrder + 1) / (4 * kPi) * factorialRatio;
    const double mean = std::norm(sums.sum[static_cast<std::size_t>(m)] / sums.bonds);
    total += (m == 0 ? 1 : 2) * norm * mean;
  }
  return std::sqrt(4 * kPi / (2 * kOrder + 1) * total);
}

double nearestImage(double d, double edge, bool periodic) {
  if (periodic) d -= edge * std::round(d / edge);
  return d;
}

}  // namespace

double bondCutoff(double numberDensity) {
  return (1 + 1 / std::sqrt(2.0)) / 2 * std::cbrt(4 / numberDensity);
}

double globalBondOrder(std::span<const std::array<double, 3>> positions, double edge, bool periodic,
                       double cutoff) {
  BondSums sums;
  const double cut2 = cutoff * cutoff;
  auto visit = [&](std::size_t i, std::size_t j) {
    const double rx = nearestImage(positions[j][0] - positions[i][0], edge, periodic);
    const double ry = nearestImage(positions[j][1] - positions[i][1], edge, periodic);
    const double rz = nearestImage(positions[j][2] - positions[i][2], edge, periodic);
    const double r2 = rx * rx + ry * ry + rz * rz;
    if (r2 < cut2 && r2 > 0) addBond(sums, rx, ry, rz);
  };
  const std::size_t n = positions.size();
  const int side = cutoff > 0 ? static_cast<int>(edge / cutoff) : 0;
  if (side < 3) {
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) visit(i, j);
    return q6Of(sums);
  }
  // Cells at least a cutoff wide: a bond joins neighbouring cells.
  auto cellOf = [&](double x) {
    return std::clamp(static_cast<int>(x / edge * side), 0, side - 1);
  };
  const std::size_t cells = static_cast<std::size_t>(side) * side * side;
  std::vector<std::size_t> first(cells + 1, 0);
  std::vector<std::size_t> cellIndex(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& p = positions[i];
    cellIndex[i] =
        (static_cast<std::size_t>(cellOf(p[2])) * side + cellOf(p[1])) * side + cellOf(p[0]);
    ++first[cellIndex[i] + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) first[c + 1] += first[c];
  std::vector<std::size_t> members(n);
  std::vector<std::size_t> fill(first.begin(), first.end() - 1);
  for (std::size_t i = 0; i < n; ++i) members[fill[cellIndex[i]]++] = i;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t c = cellIndex[i];
    const int cx = static_cast<int>(c % side);
    const int cy = static_cast<int>(c / side % side);
    const int cz = static_cast<int>(c / side / side);
    for (int dz = -1; dz <= 1; ++dz) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int x = cx + dx, y = cy + dy, z = cz + dz;
          if (periodic) {
            x = (x + side) % side;
            y = (y + side) % side;
            z = (z + side) % side;
          } else if (x < 0 || y < 0 || z < 0 || x >= side || y >= side || z >= side) {
            continue;
          }
          const std::size_t other = (static_cast<std::size_t>(z) * side + y) * side + x;
          for (std::size_t k = first[other]; k < first[other + 1]; ++k) {
            if (members[k] > i) visit(i, members[k]);
          }
        }
      }
    }
  }
  return q6Of(sums);
}

}  // namespace quendra
