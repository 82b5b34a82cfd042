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
std::optional<ResultFile> readResultFile(const std::string& path, std::string& reason);

// No file the programs write or read back is larger.
inline constexpr long kLargestFileRead = 1 << 20;

// The whole of a small regular file, or nothing with the reason, naming the
// file ("cannot open PATH: why", "cannot read PATH: it is not a regular file").
std::optional<std::string> readWholeFile(const std::string& path, std::string& reason);

// The first row of a periodic box's table: the momentum carried through the
// faces is the kinetic part of the pressure alone, so the virial is added.
inline constexpr const char* kFullFacePressure = "pressure, faces plus virial (Pa)";

struct ResultRow {
  std::string quantity;
  double theory;
  std::optional<double> hardSphere;
  std::optional<double> measured;
  // Per cent from the hard-sphere value where there is one, else from theory.
  std::optional<double> differencePercent;
  std::optional<double> measuredError;  // standard error, where the run gives one
};

// The rows of the table, in print order.
std::vector<ResultRow> resultRows(const ResultFile& result);

// The printed table, with a heading and the counts behind the rates.
std::string resultTable(const ResultFile& result);

// The heading and the rows of such a table; a column of standard errors
// follows the measurements when a row has one.
std::string resultRowsText(std::span<const ResultRow> rows);

// From freezing up, the row that sets the measured Z against the crystal
// branch (model/theory.h); nothing below freezing.
std::optional<ResultRow> crystalBranchRow(double eta, double measuredZ,
                                          std::optional<double> measuredError);

// From freezing up, the lines that say which phase the gas is in, judged by
// its measured Z, and between freezing and melting that it may be either;
// empty below freezing.
std::string phaseLines(double eta, double measuredZ);

// The legend under such a table: which hard spheres the column means (the
// bulk fluid, this walled box, or none for molecules that pass through each
// other) and what the difference is taken from.
std::string resultLegend(bool walls, bool collisions);

}  // namespace quendra
