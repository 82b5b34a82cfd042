// The state of the fast engine and the exact event-driven dynamics on it.
//
// Units inside the engine: lengths in molecular diameters, masses in molecule
// masses, energies in kT, so velocities are in sqrt(kT/m) and times in
// d / sqrt(kT/m). The cube spans [0, edge] on every axis.
//
// Each molecule keeps its own time and is moved only when it takes part in an
// event. It owns exactly one entry in the event calendar: the earlier of its best
// known collision (the candidate) and its next cell-face crossing. A candidate
// goes stale when the partner's collision counter has moved on since it was
// predicted; stale candidates are caught when they come due and the molecule
// is re-predicted then. A stale candidate is never later than the true event,
// so lazy invalidation loses nothing.
//
// A dense gas can instead keep a list of neighbours per molecule: the
// molecules whose list centres lie within 1 + skin diameters of its own,
// where a list centre is where the molecule stood when its list was made.
// While every molecule stays within skin / 2 of its centre, only listed pairs
// can meet, so a prediction tests the list and touches no cell. Leaving the
// skin is an event of its own: the molecule takes its position as its new
// centre, and its list is made again from the cells, which hold the centres
// and are touched at nothing else. The entry is then the earliest of the
// candidate, the skin exit and, in the reflecting cube, the next wall.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "eventkit/event_calendar.h"
#include "eventkit/page_memory.h"

namespace quendra::fast {

// The event queue and the page-backed arrays are the event kit's.
using namespace kit;

inline constexpr double kNever = std::numeric_limits<double>::infinity();
inline constexpr int kMaxCellsPerSide = 1023;  // ten bits per packed coordinate
inline constexpr std::int32_t kCandidateNext = 3;
inline constexpr std::int32_t kSkinNext = 4;  // with the lists: the entry is a skin exit

// A list entry holds the neighbour's number in its low bits and, above them,
// which of the 27 images of the periodic cube is the neighbour (13: itself).
inline constexpr int kListIdBits = 27;
inline constexpr std::uint32_t kListIdMask = (std::uint32_t{1} << kListIdBits) - 1;
inline constexpr int kListLineWords = 16;

struct alignas(64) ListLine {
  std::uint32_t word[kListLineWords];
};

// Where a molecule's list was made, and how long the list is: four to a cache
// line, so that making a list reads the centres around it in few lines.
struct alignas(16) ListCentre {
  float x = 0, y = 0, z = 0;
  std::uint32_t count = 0;
};

// Each cell keeps its first kCellSlots - 1 molecules in slots filled from the
// front; the last slot heads a chain, linked through Molecule::next (with
// the lists, through their own links), of the
// rest. Gathering copies the slots and follows the chain's first link without
// a test, which covers every cell of up to three molecules: nearly all of
// them at the densities of a fluid.
inline constexpr int kCellSlots = 2;

// One cache line: everything the neighbour scan reads about a molecule.
struct alignas(64) Molecule {
  double x = 0, y = 0, z = 0;     // diameters, at time t
  double vx = 0, vy = 0, vz = 0;  // sqrt(kT/m)
  double t = 0;                   // the molecule's own time
  std::int32_t next = -1;         // next molecule in its cell's chain, -1 at the end
  std::uint32_t cell = 0;         // cell coordinates cx | cy << 10 | cz << 20
};

struct EventRecord {
  std::uint64_t counter = 0;           // velocity changes of this molecule
  std::uint64_t partnerCounter = 0;    // the partner's counter when the candidate was found
  double candidateTime = kNever;       // absolute time of the candidate collision
  std::int32_t partner = -1;           // candidate partner, -1 for none
  std::int32_t next = kCandidateNext;  // 0, 1, 2: the calendar entry is a crossing on that axis
};

// What the events add up; the run takes differences between two readings.
struct GasTally {
  std::uint64_t collisions = 0;
  std::uint64_t wallHits = 0;   // reflections, or face crossings of the periodic cube
  std::uint64_t events = 0;     // every event taken from the calendar
  std::uint64_t crossings = 0;  // cell-face crossings inside the cube
  std::uint64_t staleEvents = 0;
  std::uint64_t skinExits = 0;   // with the lists: molecules that left their skin
  std::uint64_t listResets = 0;  // lists made again for every molecule, as a list overflowed
  double virialSum = 0;          // sum over collisions of -(r_ij . v_ij), r_ij at contact
  double wallImpulse = 0;        // sum over wall hits of the normal speed
};

struct GasLayout {
  std::int32_t molecules = 0;
  double edge = 0;  // diameters
  bool periodic = true;
  double minimumCellWidth = 1.0;  // diameters; at least 1
};

struct NeighbourLists {
  double skin = 0;               // diameters; 0 while the lists are off and the cells are scanned
  double reachSquared = 0;       // (1 + skin)^2, and a hair for rounding
  double skinRadiusSquared = 0;  // (skin / 2)^2
  int lines = 0;                 // cache lines a list may take
  int capacity = 0;              // neighbours a list holds
  int words = 0;                 // a list's stride in the store: capacity rounded up to even
  // The lists side by side, words apart, and one line more: the lists are
  // read in whole lines of words from their start.
  PageVector<ListLine> store;
  PageVector<ListCentre> centres;
  // The cells' chains while the cells hold centres: next to the centres in
  // the molecules' order, not one molecule record a link.
  PageVector<std::int32_t> cellNext;
  double shift[27][3] = {};  // the image offsets, by the code in a list entry
};

struct GasState {
  std::int32_t n = 0;
  bool periodic = true;
  double edge = 0;
  int cellsPerSide = 0;
  double cellWidth = 0;
  int gridSide = 0;  // cells per side of the stored grid (a padding layer when reflecting)
  int brickSide = 0;
  std::vector<double> bound;  // face positions 0..cellsPerSide; bound[cellsPerSide] = edge
  // Index c + 1 for c in -1..cellsPerSide: the stored-grid part of a cell
  // coordinate on each axis, wrapped for the periodic cube, and the image
  // shift that goes with the wrap.
  std::vector<std::int32_t> partX, partY, partZ;
  std::vector<double> shift;
  PageVector<std::int32_t> cellSlots;  // kCellSlots per stored cell, -1 when empty

  // molecules[0..n-1], with a sentinel at molecules[-1] whose next is -1.
  PageVector<Molecule> moleculeStore;
  Molecule* molecules = nullptr;
  PageVector<EventRecord> events;
  EventCalendar calendar;
  NeighbourLists lists;
  GasTally tally;

  double now = 0;         // time of the last event taken
  double timeOrigin = 0;  // time already shifted out by rebasing
  std::uint64_t eventsSinceCollision = 0;
  std::uint64_t stuckLimit = 0;  // events in a row without a collision before giving up
  bool lookAhead = false;        // prefetch for the events after the next one
  std::int32_t coming = -1;      // the molecule whose neighbours are still to be asked for

  GasState() = default;
  GasState(const GasState&) = delete;
  GasState& operator=(const GasState&) = delete;
  GasState(GasState&&) = default;
  GasState& operator=(GasState&&) = default;
};

inline std::span<Molecule> liveMolecules(GasState& gas) {
  return {gas.molecules, static_cast<std::size_t>(gas.n)};
}
inline std::span<const Molecule> liveMolecules(const GasState& gas) {
  return {gas.molecules, static_cast<std::size_t>(gas.n)};
}

// Sizes every buffer for the run; nothing is allocated after this. Returns an
// empty string, or why the layout cannot be run.
std::string prepareGas(const GasLayout& layout, GasState& gas);

// Bytes held per molecule by the buffers prepareGas sized.
double bytesPerMolecule(const GasState& gas);

// Files the molecules into cells from their positions, predicts every event
// and orders the calendar. Positions and velocities must be set, all at time 0.
void startEvents(GasState& gas);

// Interrupted comes from the driver alone: a stop asked for between events.
enum class StopReason { CollisionLimit, TimeLimit, NoEvents, Stuck, Interrupted };

// Takes events in time order until the collision tally reaches collisionLimit
// or the next event lies beyond timeLimit (engine time, see elapsedTime).
StopReason advance(GasState& gas, std::uint64_t collisionLimit, double timeLimit);

// Time since the start, across rebasing.
inline double elapsedTime(const GasState& gas) {
  return gas.timeOrigin + gas.now;
}

// Moves every molecule to the current time.
void synchronise(GasState& gas);

// Synchronises and restarts the clock at zero, so that event times keep their
// full precision over long runs.
void rebase(GasState& gas);

// Renumbers the molecules in the order of their cells, so that neighbours in
// space are neighbours in memory. Changes no trajectory.
void sortByCell(GasState& gas);

// Re-derives every calendar entry from the stored candidates and crossings.
void rebuildCalendar(GasState& gas);

// Turns on the neighbour lists with the given skin and cache lines per list,
// each holding up to capacity neighbours (0: as many as the lines hold):
// regrids the cells to hold centres, makes every list and predicts every
// event again. Returns false, with the cell scan kept, where the cube is too
// small for lists (fewer than three cells of 1 + skin a side), the skin below
// a tenth of a diameter or the gas too large for the list entries. Should a
// list ever overflow, the lists are made again for every molecule; should
// that overflow too, the skin is narrowed until they fit, and below a tenth of
// a diameter the gas goes back to the cell scan for good.
bool useNeighbourLists(GasState& gas, double skin, int lines, int capacity = 0);
inline bool neighbourListsOn(const GasState& gas) {
  return gas.lists.skin > 0;
}
// The link after molecule i in its cell's chain.
inline std::int32_t& cellLink(GasState& gas, std::int32_t i) {
  return neighbourListsOn(gas) ? gas.lists.cellNext[static_cast<std::size_t>(i)]
                               : gas.molecules[i].next;
}
inline std::int32_t cellLink(const GasState& gas, std::int32_t i) {
  return neighbourListsOn(gas) ? gas.lists.cellNext[static_cast<std::size_t>(i)]
                               : gas.molecules[i].next;
}

// The listed neighbours of molecule i.
std::span<const std::uint32_t> listedNeighbours(const GasState& gas, std::int32_t i);

// Checks on the state, for tests and benchmarks.
double kineticEnergy(const GasState& gas);  // sum of v^2 / 2
std::array<double, 3> totalMomentum(const GasState& gas);
double closestApproach(const GasState& gas);  // smallest centre distance, minimum image
// The global bond order Q6 of the centres now (model/bond_order.h).
double globalBondOrder(const GasState& gas);
// Every centre within [0, edge], to rounding. With the lists in the periodic
// cube, which do not wrap a centre until it leaves its skin: every centre
// within skin / 2 of the cube, and within skin / 2 of its list centre.
bool allInsideCube(const GasState& gas);

// Position of molecule i at the current time, wrapped into the periodic cube.
std::array<double, 3> currentPosition(const GasState& gas, std::int32_t i);

// Index of a molecule's cell in the stored grid.
inline std::int32_t storedCell(const GasState& gas, std::uint32_t packed);

void addToCell(GasState& gas, std::int32_t cell, std::int32_t i);
void removeFromCell(GasState& gas, std::int32_t cell, std::int32_t i);

template <class Visit>
void forEachInCell(const GasState& gas, std::int32_t cell, Visit&& visit) {
  const std::int32_t* slot = &gas.cellSlots[static_cast<std::size_t>(cell) * kCellSlots];
  for (int k = 0; k < kCellSlots - 1; ++k) {
    if (slot[k] < 0) return;
    visit(slot[k]);
  }
  for (std::int32_t m = slot[kCellSlots - 1]; m >= 0; m = cellLink(gas, m)) visit(m);
}

inline int cellCoordinate(std::uint32_t packed, int axis) {
  return static_cast<int>((packed >> (10 * axis)) & 1023u);
}
inline std::uint32_t packCell(int cx, int cy, int cz) {
  return static_cast<std::uint32_t>(cx) | (static_cast<std::uint32_t>(cy) << 10) |
         (static_cast<std::uint32_t>(cz) << 20);
}

inline std::int32_t storedCell(const GasState& gas, std::uint32_t packed) {
  return gas.partX[static_cast<std::size_t>(cellCoordinate(packed, 0) + 1)] +
         gas.partY[static_cast<std::size_t>(cellCoordinate(packed, 1) + 1)] +
         gas.partZ[static_cast<std::size_t>(cellCoordinate(packed, 2) + 1)];
}

}  // namespace quendra::fast
