// The front end's reading of the result file and the table it prints: each
// quantity against kinetic theory and, where the molecules' size matters,
// against the hard-sphere prediction.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/box_prediction.h"
#include "model/theory.h"
#include "model/walled_box.h"

namespace quendra {

inline constexpr const char* kResultFileName = "QUENDRA.TMP";

struct ResultFile {
  // Line 1: N, placement, velocities, container, collisions, seed, limit,
  // style, histogram, boundary.
  std::array<long, 10> switches{};
  // Line 2: N, T (K), d (m), m (kg), V (m^3), half size (m).
  std::array<double, 6> setUp{};
  // Line 3: ideal pressure, mean-square speed, mean speed, rms speed,
  // collision rate, wall-hit rate.
  std::array<double, 6> theory{};
  // Line 4: wall pressure, virial pressure, wall hits, collisions,
  // simulated time, averaged mean speed.
  std::array<double, 6> measured{};
};

// A real field the simulator filled with asterisks: too large to show.
inline constexpr double kTooLargeToShow = std::numeric_limits<double>::infinity();

// Parses the four lines; empty with a reason when they are not as written.
std::optional<ResultFile> parseResultFile(std::string_view text, std::string& reason);

// No file the programs write or read back is larger.
inline constexpr long kLargestFileRead = 1 << 20;

// The first row of a periodic box's table: the momentum carried through the
// faces is the kinetic part of the pressure alone, so the virial is added.
inline constexpr const char* kFullFacePressure = "pressure, faces plus virial (Pa)";

struct ResultRow {
  std::string quantity;
  double theory;
  // Hard spheres in this box; what the difference is taken from where there
  // is one, else kinetic theory (molecules that pass through each other).
  std::optional<double> hardSphere;
  std::optional<double> measured;
  std::optional<double> differencePercent;
  std::optional<double> measuredError;  // standard error, where the run gives one
  // The difference over the standard error, where there is both.
  std::optional<double> differenceErrors;
};

// A measured figure and its standard error, where the run gives one.
struct MeasuredFigure {
  double value = 0;
  std::optional<double> error;
};

// The wall's contact density from the density profile (--profile): the
// profile extrapolated to the wall, and the pressure the contact theorem
// gives from it, P = k T n(contact) (docs/walled-box.md).
struct WallContact {
  double meanDensity = 0;   // N / V, per m^3: the ideal gas's density at the wall
  MeasuredFigure density;   // per m^3
  MeasuredFigure pressure;  // Pa
};

// What the table of either engine is made of: both print the same rows in the
// same words from it.
struct TableFigures {
  bool walls = true;
  bool collisions = true;  // false: the molecules pass through each other
  double packingFraction = 0;
  int blocks = 0;  // behind the standard errors; 0 when there are none
  // The settling before the measured figures, in collisions of each molecule
  // (twice the pair collisions over N); 0 when they count from the start.
  double settlingCollisionsPerMolecule = 0;
  // The run ended before it settled: its figures include the start.
  bool unsettled = false;
  // Kinetic theory: the ideal gas of point molecules at this density.
  double idealPressure = 0;       // Pa
  double idealCollisionRate = 0;  // per second, the whole gas
  double idealWallHitRate = 0;    // per second, the whole wall (or the faces)
  double theoryMeanSpeed = 0;     // m/s, Maxwell-Boltzmann
  // Hard spheres in this box: between walls the walled-box prediction
  // (model/walled_box.h), with periodic boundaries the bulk fluid.
  double predictedZ = 0;
  double predictedPressure = 0;       // Pa
  double predictedCollisionRate = 0;  // per second
  double predictedWallHitRate = 0;    // per second; the ideal rate for the faces
  // m/s: the mean speed of the gas's N molecules at fixed energy
  // (model/theory.h), a little above Maxwell-Boltzmann's in a small gas.
  double predictedMeanSpeed = 0;
  // Measured. The boundary's pressure: the walls', or with periodic
  // boundaries the momentum through the faces plus the collision virial.
  MeasuredFigure boundaryPressure;
  MeasuredFigure virialPressure;
  MeasuredFigure z;              // from the virial
  MeasuredFigure collisionRate;  // not shown when the molecules pass through each other
  MeasuredFigure wallHitRate;    // or face crossings
  MeasuredFigure meanSpeed;      // time-averaged; not shown without collisions
  // Between walls, with a density profile: two rows after the wall pressure.
  std::optional<WallContact> contact;
  // The global bond order Q6 of the positions at the end, where the engine
  // measures it (model/bond_order.h): it tells the phase beside the pressure.
  std::optional<double> bondOrder;
};

// The phase the table sets the gas in: below freezing the fluid; from
// freezing up the crystal when its bond order says so (above
// kCrystalBondOrder), or, where there is none, when its measured Z lies
// nearer the crystal branch.
Phase tablePhase(const TableFigures& figures);

// Hard spheres in this box in the table's phase: in the crystal the
// face-centred cubic crystal's Z (Speedy) for the pressures and Z, the
// collision rate from it by the virial theorem, Z = 1 + 4 e g, rate = ideal
// rate times g, and between walls the wall hits from it; the faces of a
// periodic crystal, their crossings and the momentum through them, have no
// prediction (predictedWallHitRate NaN). Otherwise the figures as they are.
TableFigures inTablePhase(const TableFigures& figures);

// The rows of the table, in print order.
std::vector<ResultRow> tableRows(const TableFigures& figures);

// The heading, the rows, the legend and, from freezing up, the phase.
std::string tableText(const TableFigures& figures);

// The simulator's run as table figures. When the run recorded blocks
// (frontend/run_blocks.h) the measured figures are those of its counted part,
// after the settling, with the blocks' standard errors; otherwise the result
// file's, from the start.
struct RunErrors;
TableFigures exactTableFigures(const ResultFile& result, const RunErrors* errors = nullptr,
                               const WallContact* contact = nullptr);

// The rows of the simulator's table, in print order.
std::vector<ResultRow> resultRows(const ResultFile& result, const RunErrors* errors = nullptr);

// The printed table, with a heading and the counts behind the rates.
std::string resultTable(const ResultFile& result, const RunErrors* errors = nullptr,
                        const WallContact* contact = nullptr);

// The heading and the rows of such a table.
std::string resultRowsText(std::span<const ResultRow> rows);

// The rows of the branch the table's phase does not take, the measured Z and
// collisions against it: between freezing and melting, where the gas may be
// either, and above melting for a fluid; none otherwise.
std::vector<ResultRow> otherBranchRows(const TableFigures& figures);

// From freezing up, the lines that say which phase the gas is in, by its
// bond order where there is one and by its measured Z, and between freezing
// and melting that it may be either; empty below freezing.
std::string phaseLines(const TableFigures& figures);

// The legend under such a table: what each column is, which hard spheres
// (the bulk fluid, this walled box, or none for molecules that pass through
// each other), and what the difference is taken from.
std::string resultLegend(bool walls, bool collisions, int blocks, bool crystal = false);

// The legend's line on what the measured column counts: after a settling of so
// many collisions of each molecule, or from the start, saying why.
std::string settlingLine(const TableFigures& figures);

}  // namespace quendra
