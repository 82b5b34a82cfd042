#include <cmath>

#include "engine/collision_engine.h"
#include "engine/contact_time.h"
#include "engine/pair_grid.h"
#include "engine/periodic_image.h"
#include "engine/reference_pair_search.h"

namespace quendra {

namespace {

using detail::choicesOf;
using detail::CoordinateChoices;
using detail::flagIf;

struct PeriodicGeometry {
  double imageThreshold;
  double cellEdge;
};

PeriodicGeometry periodicGeometry(const PhysicalModel& model) {
  return PeriodicGeometry{model.halfSize - 0.5 * model.diameter, model.halfSize + model.halfSize};
}

struct Choices3 {
  CoordinateChoices x, y, z;
};

Choices3 choicesOfMolecule(const MoleculeSet& s, int i, const PeriodicGeometry& g) {
  return Choices3{choicesOf(s.x[i], g.imageThreshold, g.cellEdge),
                  choicesOf(s.y[i], g.imageThreshold, g.cellEdge),
                  choicesOf(s.z[i], g.imageThreshold, g.cellEdge)};
}

// Where accepted events go: straight into the list, or into a buffer that the
// narrowed search empties into the list in the order of the full search.
struct EventSink {
  EventList* list = nullptr;
  detail::PendingEvents* pending = nullptr;
  void operator()(double t, std::int16_t molecule, std::int16_t partner, std::int16_t kind) const {
    if (pending != nullptr) {
      pending->add(t, molecule, partner, kind);
    } else {
      insertEvent(*list, t, molecule, partner, kind);
    }
  }
};

// Runs through the molecule's choices against one fixed choice of the partner's
// coordinates (px, py, pz) and hands on every combination that meets in time.
// The relative velocity (molecule minus partner) has passed the speed filter.
void tryMoleculeChoices(const EventSink& sink, const detail::PairLimits& limits,
                        const Choices3& molecule, double px, double py, double pz, double dvx,
                        double dvy, double dvz, double vv, double q, std::int16_t moleculeNumber,
                        std::int16_t partnerNumber, std::int16_t partnerFlags) {
  for (int a = 0; a < molecule.x.count; ++a) {
    const double dx = molecule.x.value[a] - px;
    if (std::fabs(dx) > limits.searchRadius) continue;
    for (int b = 0; b < molecule.y.count; ++b) {
      const double dy = molecule.y.value[b] - py;
      if (std::fabs(dy) > limits.searchRadius) continue;
      for (int c = 0; c < molecule.z.count; ++c) {
        const double dz = molecule.z.value[c] - pz;
        if (std::fabs(dz) > limits.searchRadius) continue;
        double t = 0;
        if (detail::approachTime(dx, dy, dz, dvx, dvy, dvz, vv, q, limits, t)) {
          const auto flags =
              static_cast<std::int16_t>(partnerFlags | flagIf(a, moleculeImageX) |
                                        flagIf(b, moleculeImageY) | flagIf(c, moleculeImageZ));
          sink(t, moleculeNumber, partnerNumber, flags);
        }
      }
    }
  }
}

std::int16_t partnerFlagsOf(int a, int b, int c) {
  return static_cast<std::int16_t>(flagIf(a, partnerImageX) | flagIf(b, partnerImageY) |
                                   flagIf(c, partnerImageZ));
}

// One partner I under one choice of its coordinates against molecule J: the
// relative speed first, then every choice of J's coordinates.
void tryPartnerChoice(const EventSink& sink, const MoleculeSet& s, const detail::PairLimits& limits,
                      const Choices3& molecule, int i, int j, double px, double py, double pz,
                      std::int16_t partnerFlags) {
  const double dvx = s.vx[j] - s.vx[i];
  const double dvy = s.vy[j] - s.vy[i];
  const double dvz = s.vz[j] - s.vz[i];
  const double vv = dvx * dvx + dvy * dvy + dvz * dvz;
  if (vv < limits.squaredSpeedTolerance) return;
  const double q = -(1 / vv);
  tryMoleculeChoices(sink, limits, molecule, px, py, pz, dvx, dvy, dvz, vv, q,
                     static_cast<std::int16_t>(j), static_cast<std::int16_t>(i), partnerFlags);
}

// True when some choice of the molecule's coordinate passes the axis filter
// against `partner`, exactly as the filter of the contact test decides.
bool anyWithin(const CoordinateChoices& molecule, double partner, double searchRadius) {
  for (int e = 0; e < molecule.count; ++e) {
    if (!(std::fabs(molecule.value[e] - partner) > searchRadius)) return true;
  }
  return false;
}

bool anyWithin(const CoordinateChoices& molecule, const CoordinateChoices& partner,
               double searchRadius) {
  for (int a = 0; a < partner.count; ++a) {
    if (anyWithin(molecule, partner.value[a], searchRadius)) return true;
  }
  return false;
}

// Runs `visit(a, b, c)` over the partner's choices, x outside y outside z, the
// real coordinate before its image.
template <typename Visit>
void forEachChoice(const Choices3& choices, Visit&& visit) {
  for (int a = 0; a < choices.x.count; ++a) {
    for (int b = 0; b < choices.y.count; ++b) {
      for (int c = 0; c < choices.z.count; ++c) visit(a, b, c);
    }
  }
}

// Molecule m against partner j after a response: the relative speed, then the
// partner's choices outside the molecule's.
void trySwappedPair(CollisionEngine& engine, const detail::PairLimits& limits,
                    const Choices3& molecule, const Choices3& partner, int m, int j) {
  const MoleculeSet& s = engine.molecules;
  // The relative velocity is the same under every choice of coordinates.
  const double dvx = s.vx[m] - s.vx[j];
  const double dvy = s.vy[m] - s.vy[j];
  const double dvz = s.vz[m] - s.vz[j];
  const double vv = dvx * dvx + dvy * dvy + dvz * dvz;
  if (vv < limits.squaredSpeedTolerance) return;
  const double q = -(1 / vv);
  forEachChoice(partner, [&](int a, int b, int c) {
    tryMoleculeChoices(EventSink{&engine.events}, limits, molecule, partner.x.value[a],
                       partner.y.value[b], partner.z.value[c], dvx, dvy, dvz, vv, q,
                       static_cast<std::int16_t>(m), static_cast<std::int16_t>(j),
                       partnerFlagsOf(a, b, c));
  });
}

// Partner i under one choice of its coordinates against every molecule below it.
void tryEveryMolecule(CollisionEngine& engine, const detail::PairLimits& limits,
                      const PeriodicGeometry& geometry, int i, double px, double py, double pz,
                      std::int16_t partnerFlags) {
  const MoleculeSet& s = engine.molecules;
  for (int j = 1; j < i; ++j) {
    tryPartnerChoice(EventSink{&engine.events}, s, limits, choicesOfMolecule(s, j, geometry), i, j,
                     px, py, pz, partnerFlags);
  }
}

}  // namespace

void searchPeriodicPairEventsReference(CollisionEngine& engine) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const PeriodicGeometry geometry = periodicGeometry(engine.model);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  for (int i = 2; i <= n; ++i) {
    const Choices3 partner = choicesOfMolecule(s, i, geometry);
    forEachChoice(partner, [&](int a, int b, int c) {
      tryEveryMolecule(engine, limits, geometry, i, partner.x.value[a], partner.y.value[b],
                       partner.z.value[c], partnerFlagsOf(a, b, c));
    });
  }
}

// The reference's pairs in the reference's order, each partner meeting only the
// lower-numbered molecules of the grid cells that lie within the search radius
// of one of its coordinate choices, directly or one cell edge away (where the
// images of those molecules are).
void searchPeriodicPairEvents(CollisionEngine& engine) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const PeriodicGeometry geometry = periodicGeometry(engine.model);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  detail::PairGrid grid;
  if (!detail::buildPairGrid(s, n, limits.searchRadius, geometry.cellEdge, grid)) {
    searchPeriodicPairEventsReference(engine);
    return;
  }
  std::int16_t candidates[kMoleculeCapacity];
  detail::PendingEvents pending;
  const EventSink sink{nullptr, &pending};
  for (int i = 2; i <= n; ++i) {
    const Choices3 partner = choicesOfMolecule(s, i, geometry);
    const CoordinateChoices* axes[3] = {&partner.x, &partner.y, &partner.z};
    detail::AxisCells cells[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
      for (int k = 0; k < axes[axis]->count; ++k) {
        const double v = axes[axis]->value[k];
        detail::addAxisCells(grid, axis, v, cells[axis]);
        detail::addAxisCells(grid, axis, v + geometry.cellEdge, cells[axis]);
        detail::addAxisCells(grid, axis, v - geometry.cellEdge, cells[axis]);
      }
    }
    const int count = detail::collectCandidates(grid, cells, i, candidates);
    if (count == 0) continue;
    forEachChoice(partner, [&](int a, int b, int c) {
      const double px = partner.x.value[a], py = partner.y.value[b], pz = partner.z.value[c];
      const std::int16_t partnerFlags = partnerFlagsOf(a, b, c);
      for (int k = 0; k < count; ++k) {
        // A candidate that fails an axis under every choice gives nothing; pass it
        // over before forming the relative velocity.
        const Choices3 molecule = choicesOfMolecule(s, candidates[k], geometry);
        if (!anyWithin(molecule.x, px, limits.searchRadius) ||
            !anyWithin(molecule.y, py, limits.searchRadius) ||
            !anyWithin(molecule.z, pz, limits.searchRadius)) {
          continue;
        }
        tryPartnerChoice(sink, s, limits, molecule, i, candidates[k], px, py, pz, partnerFlags);
      }
      if (pending.overflowed) {
        // Not reached while the grid has three cells on an axis (a molecule then
        // gives at most one event per choice of the partner), but should it be:
        // nothing of this choice is in the list yet, so do it over all molecules.
        pending.clear();
        tryEveryMolecule(engine, limits, geometry, i, px, py, pz, partnerFlags);
      } else if (pending.count > 0) {
        detail::insertInMoleculeOrder(pending, engine.events);
      }
    });
  }
}

void repredictPeriodicPairEventsReference(CollisionEngine& engine, int m) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const PeriodicGeometry geometry = periodicGeometry(engine.model);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  const Choices3 molecule = choicesOfMolecule(s, m, geometry);
  for (int j = 1; j <= n; ++j) {
    if (j == m) continue;
    trySwappedPair(engine, limits, molecule, choicesOfMolecule(s, j, geometry), m, j);
  }
}

// As the reference, but a partner none of whose coordinate choices comes within
// the search radius of one of the molecule's on some axis is passed over before
// its relative velocity is formed: every combination would fail that axis.
void repredictPeriodicPairEvents(CollisionEngine& engine, int m) {
  const detail::PairLimits limits = detail::pairLimits(engine);
  const PeriodicGeometry geometry = periodicGeometry(engine.model);
  const MoleculeSet& s = engine.molecules;
  const int n = engine.parameters.moleculeCount;
  const Choices3 molecule = choicesOfMolecule(s, m, geometry);
  for (int j = 1; j <= n; ++j) {
    if (j == m) continue;
    const CoordinateChoices px = choicesOf(s.x[j], geometry.imageThreshold, geometry.cellEdge);
    if (!anyWithin(molecule.x, px, limits.searchRadius)) continue;
    const CoordinateChoices py = choicesOf(s.y[j], geometry.imageThreshold, geometry.cellEdge);
    if (!anyWithin(molecule.y, py, limits.searchRadius)) continue;
    const CoordinateChoices pz = choicesOf(s.z[j], geometry.imageThreshold, geometry.cellEdge);
    if (!anyWithin(molecule.z, pz, limits.searchRadius)) continue;
    trySwappedPair(engine, limits, molecule, Choices3{px, py, pz}, m, j);
  }
}

}  // namespace quendra
