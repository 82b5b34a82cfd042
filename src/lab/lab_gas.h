// The lab engine: exact event-driven dynamics of a few to about 20,000 hard
// spheres of one or two species in a walled box or a periodic cube, advanced
// by simulated time one frame at a time, with experiments applied between
// frames: thermal walls, an instant temperature rescale, a piston (the high-x
// face moving at a set speed), an instant resize, a pump that feeds molecules
// in through a face and a hole through which they effuse.
//
// Stepping interface (what a drawing front end needs):
//   LabGas gas;
//   std::string fault = setUpLab(gas, setup);       // empty when the box is set up
//   loop: apply actions (setWall, setPiston, ...),   // each returns a fault or ""
//         advanceLab(gas, frameSeconds);
//         read gas.position, gas.velocity, gas.species, gas.active, gas.tagged,
//         gas.trails and labReadout(gas, ...) for the measurements.
// Every array is sized by setUpLab (with room for setup.capacity molecules);
// nothing is allocated while the gas runs. Single-threaded, on the standard
// library, the constants and random generator of src/model and the event
// kit. Units are SI throughout (m, s, kg, K, Pa, J).
//
// Slots: a molecule lives in a slot of index 0 .. capacity-1; slots whose
// `active` flag is 0 are empty (never filled, or emptied by the hole) and are
// refilled by the pump.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "eventkit/event_calendar.h"
#include "model/constants.h"
#include "model/random_generator.h"

namespace quendra::lab {

// kBoltzmann and kPi are Quendra's own (model/constants.h).
inline constexpr int kMaxSpecies = 2;
inline constexpr int kFaces = 6;
inline constexpr double kInfinity = 1e300;

// Faces of the box: 0 low x, 1 high x (the piston), 2 low y, 3 high y, 4 low z, 5 high z.
inline constexpr int XLow = 0, XHigh = 1, YLow = 2, YHigh = 3, ZLow = 4, ZHigh = 5;
enum class LabBoundary { Walls, Periodic };
enum class LabVelocities {
  Maxwell,     // Maxwell-Boltzmann at the set temperature
  EqualSpeed,  // every molecule of a species at the same speed, random directions
  OneFast,     // all at rest but one, which carries the whole kinetic energy
};

struct Vec3 {
  double x = 0, y = 0, z = 0;
  double& operator[](int a) { return a == 0 ? x : (a == 1 ? y : z); }
  double operator[](int a) const { return a == 0 ? x : (a == 1 ? y : z); }
};

struct LabSpecies {
  double diameter = 3.4e-10;  // m
  double mass = 6.634e-26;    // kg
};

struct LabSetup {
  LabBoundary boundary = LabBoundary::Walls;
  double edge = 2e-8;    // m, the cube's edge at the start
  double maxEdge = 0;    // m, the largest any edge may grow to (piston, resize); 0 = edge
  int speciesCount = 1;  // 1 or 2
  std::array<LabSpecies, kMaxSpecies> species{};
  // As the script names them ("argon", "CO2"), for columns, keys and readouts; may be empty.
  std::array<std::string, kMaxSpecies> speciesName{};
  std::array<int, kMaxSpecies> molecules{500, 0};  // at the start, per species
  int capacity = 0;          // slots, room for pumped molecules; 0 = the molecules at the start
  double temperature = 300;  // K
  LabVelocities velocities = LabVelocities::Maxwell;
  std::uint64_t seed = 1;
  int windowFrames = 10;  // k, the frames of the windowed readouts
  int histogramBins = 30;
  double histogramMaxSpeed = 0;  // m/s; 0 = 4 most probable speeds of species 1 at the set T
  int profileBins = 20;          // slabs across x for the density and temperature profiles
  int maxTrails = 16;            // tagged molecules whose paths are kept
  int trailPoints = 512;         // corners kept per trail
};

// Empty when the set-up can be built; otherwise one line naming the field at fault.
std::string validateLabSetup(const LabSetup& setup);

struct WallSetting {
  bool thermal = false;        // re-emits with the wall's flux distribution when true
  double temperature = 0;      // K
  double holeArea = 0;         // m^2, a square hole centred on the face; 0 = none
  double pumpRate = 0;         // molecules per second fed in through the face
  int pumpSpecies = 0;         // 0-based
  double pumpTemperature = 0;  // K
  double pumpOwed = 0;         // molecules of the rate not yet placed
};

// The quantities measured every frame.
enum Quantity : int {
  QTemperature,  // K, whole gas
  QTemperature1,
  QTemperature2,
  QPressure,      // Pa: the walls' pressure, or the virial's in a periodic cube
  QWallPressure,  // Pa, momentum given to all faces per area and time
  QVirialPressure,
  QFacePressure0,                            // Pa, per face, six in a row
  QCollisionRate = QFacePressure0 + kFaces,  // pair collisions per second in the gas
  QWallHitRate,                              // hits per second on all faces
  QMeanFreePath,                             // m, mean speed times mean time between collisions
  QMeanCollisionTime,                        // s, between two collisions of one molecule
  QMolecules,
  QMolecules1,
  QMolecules2,
  QVolume,         // m^3
  QEffusionRate1,  // molecules per second out of the hole
  QEffusionRate2,
  QHeatFlow0,  // W into the gas through each face (walls, piston, pump and hole)
  QMeanSpeed1 = QHeatFlow0 + kFaces,
  QMeanSpeed2,
  kQuantities
};

struct Estimate {
  double value = 0;
  double error = 0;  // standard error of the mean of the frame values; 0 with one frame
  int frames = 0;
};

struct TrailPoint {
  Vec3 position;
  double time = 0;
  bool jump = false;  // the path is cut here (a periodic wrap)
};

struct Trail {
  int slot = -1;  // the molecule, -1 when unused
  int start = 0;  // oldest point in the ring
  int count = 0;
};

// A molecule as the dynamics keep it: its position at its own time t.
struct LabMolecule {
  Vec3 r;
  Vec3 v;
  double t = 0;
  double radius = 0;
};

struct LabEvent {
  double time = kInfinity;
  int partner = -1;
  std::uint32_t partnerCount = 0;
  std::int8_t kind = 0;    // 0 none, 1 pair, 2 cell crossing, 3 wall
  std::int8_t detail = 0;  // crossing: axis*2 + (1 if upward); wall: face
};

// The whole state of a lab gas. Fields are public so that a front end can
// read them; change it only through the operations below.
struct LabGas {
  LabSetup setup;
  double now = 0;  // s, simulated time
  // Box: low corner at the origin, high corner at `high`; high.x is the piston.
  Vec3 high;
  double pistonSpeed = 0;                // m/s along +x; negative moves in
  double pistonTime = 0;                 // the time at which high.x was last fixed
  double pistonLow = 0, pistonHigh = 0;  // the travel allowed to high.x
  std::array<WallSetting, kFaces> walls{};

  // Per slot. position and velocity are what a reader sees: copied from
  // `molecule` at `now` after set-up, every frame and every action.
  std::vector<Vec3> position;
  std::vector<Vec3> velocity;
  std::vector<LabMolecule> molecule;  // the dynamics' own record, one cache line each
  std::vector<std::uint8_t> species;
  std::vector<std::uint8_t> active;
  std::vector<std::uint8_t> tagged;
  std::vector<std::uint32_t> count;  // events of the molecule, for stale predictions
  std::vector<LabEvent> event;
  std::vector<LabEvent> pending;      // the best pair of the last search, kept over crossings
  std::vector<int> cell, next, prev;  // cell lists, doubly linked
  kit::EventCalendar calendar;        // the slots by their event's time
  std::vector<int> freeSlots;
  std::vector<Vec3> scratch;  // positions kept while a resize is tried
  int freeCount = 0;

  // Cells.
  std::array<int, 3> cells{};  // per axis
  int maxCellsPerAxis = 0;
  Vec3 cellSize;
  std::vector<int> head;

  // Random numbers: the model's generator, reproducible everywhere.
  RandomGenerator random;

  // Trails of tagged molecules.
  std::vector<Trail> trails;
  std::vector<TrailPoint> trailPoints;  // maxTrails * trailPoints

  // Running totals since the set-up.
  std::uint64_t collisions = 0;
  std::uint64_t wallHits = 0;
  std::uint64_t events = 0;
  std::array<std::uint64_t, kMaxSpecies> effused{};
  std::array<std::uint64_t, kMaxSpecies> pumped{};
  std::array<double, kFaces> faceEnergy{};  // J given to the gas by each face
  std::array<Vec3, kFaces> faceMomentum{};  // given to the gas by each face
  double actionEnergy = 0;                  // J given by rescales and placed molecules
  Vec3 actionMomentum;
  double pumpEnergy = 0, holeEnergy = 0;  // J brought in by the pump, taken out by the hole
  Vec3 pumpMomentum, holeMomentum;
  double startEnergy = 0;
  Vec3 startMomentum;

  // This frame's tallies.
  std::array<double, kFaces> frameImpulse{};  // outward momentum delivered to each face
  std::array<double, kFaces> frameHeat{};
  std::array<std::uint64_t, kFaces> frameHits{};
  std::array<std::uint64_t, kMaxSpecies> frameEffused{};
  std::uint64_t frameCollisions = 0;
  double frameVirial = 0;  // sum of contact distance times impulse

  // Measurements: frame values in a ring of windowFrames, and sums since the
  // last change.
  std::vector<std::array<double, kQuantities>> window;
  int windowStart = 0, windowCount = 0;
  std::array<double, kQuantities> sum{}, sumSquares{};
  int sumFrames = 0;
  double changeTime = 0;  // s, when the last change was applied
  // Histograms and profiles: this frame's, per frame in the window, and since the change.
  int bins = 0, slabs = 0;
  double binWidth = 0;                  // m/s; the last bin takes all faster ones
  std::vector<double> frameHistogram;   // [species][bin]
  std::vector<double> histogramWindow;  // [frame][species][bin]
  std::vector<double> histogramSum;
  std::vector<double> frameProfile;  // [slab] molecules then [slab] kinetic energy
  std::vector<double> profileWindow;
  std::vector<double> profileSum;
};

std::string setUpLab(LabGas& gas, const LabSetup& setup);

// Runs the gas for `seconds` of simulated time (any positive length) and
// records one frame of measurements.
void advanceLab(LabGas& gas, double seconds);

// The same frame in pieces, for a caller that shows the gas or looks for a
// stop between them; advanceLab is the three in a row, and a frame run in
// pieces runs exactly as one run whole. beginLabFrame feeds the pumps for the
// whole frame; runLabTo runs the events up to `time` (at most the frame's
// end), asking `stopAsked` (when given) every kEventsBetweenStopChecks events,
// and returns false when it said stop, the gas then at its last event's time;
// endLabFrame records the frame's measurements.
struct LabFrame {
  double start = 0, end = 0;  // s
  double seconds = 0;         // the length the measurements are taken over
  double startLength = 0;     // m, the box along x at the start
};
inline constexpr std::uint64_t kEventsBetweenStopChecks = 4096;
LabFrame beginLabFrame(LabGas& gas, double seconds);
bool runLabTo(LabGas& gas, double time, const std::function<bool()>& stopAsked = {});
void endLabFrame(LabGas& gas, const LabFrame& frame);

// --- actions, between frames; each returns "" or the reason it was refused --
std::string setWall(LabGas& gas, int face, bool thermal, double temperature);
// Scales the velocities of one species (or all, -1) to the temperature.
std::string rescaleTemperature(LabGas& gas, double temperature, int species = -1);
// Moves the high-x face at `speed` (m/s, negative inward) until it reaches
// `limit` (an x position, m) or is set again; it stops at its travel's ends.
// `markAsChange` false keeps the averages, for a piston steered every frame.
std::string setPiston(LabGas& gas, double speed, double limit, bool markAsChange = true);
std::string resizeBox(LabGas& gas, double volume);
std::string setHole(LabGas& gas, int face, double area);
std::string setPump(LabGas& gas, int face, double rate, int species, double temperature);
// Puts the molecule of a slot (filled or empty) at r with velocity v; refused
// when it would overlap another or a wall. For set pieces and tests.
std::string placeMolecule(LabGas& gas, int slot, int species, const Vec3& r, const Vec3& v);
// Tags a molecule; its path is kept while a trail is free. Returns false for an empty slot.
bool tagMolecule(LabGas& gas, int slot);
// Forgets the averages since the last change: called by every action.
void markChange(LabGas& gas);

// --- readouts ---------------------------------------------------------------
double volume(const LabGas& gas);
int moleculeCount(const LabGas& gas, int species = -1);  // -1 = all species
double kineticEnergy(const LabGas& gas);                 // J, at `now`
Vec3 momentum(const LabGas& gas);
// The kinetic energy the exchanges say the gas should have: at the start, plus
// what faces, pump, hole and actions brought.
double expectedEnergy(const LabGas& gas);
// The same for the momentum.
Vec3 expectedMomentum(const LabGas& gas);
double temperatureOf(const LabGas& gas, int species = -1);  // K, at `now`
Estimate windowed(const LabGas& gas, Quantity q);
Estimate sinceChange(const LabGas& gas, Quantity q);
// The last frame's value.
double lastFrame(const LabGas& gas, Quantity q);
// Speed histogram of a species pooled over the window (or since the change):
// counts per bin, binWidth apart, the last bin holding everything faster.
void speedHistogram(const LabGas& gas, int species, bool sinceLastChange, std::vector<double>& out);
// Density (molecules per m^3) and temperature (K) in slabs across x.
void profiles(const LabGas& gas, bool sinceLastChange, std::vector<double>& density,
              std::vector<double>& temperature);
// Points of a trail from the oldest on.
TrailPoint trailPoint(const LabGas& gas, int trail, int i);
// Smallest gap between two surfaces, or between a surface and a wall, in m
// (negative for an overlap); O(N^2), for tests.
double smallestGap(const LabGas& gas);

}  // namespace quendra::lab
