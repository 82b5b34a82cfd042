/*
 * Turns the outcome of one exact run into CSV text, a header line and a single row. One table
 * pairs each column name with a function that reads its figure from a SummaryRow, so header and
 * row come from the same list and stay aligned. exactSummaryRow first has the table figures worked
 * out from the result and its errors, then lets the columns pick from those figures, the raw
 * result and the density profile. writeExactSummary joins both lines and hands the text to the
 * atomic file writer.
 */
#include "request/exact_run_summary.h"

#include <cmath>
#include <limits>

#include "io/atomic_file.h"
#include "io/csv_table.h"
#include "model/run_parameters.h"
#include "model/theory.h"

namespace quendra {

namespace {

// Stands for a figure this run does not have. The column is still filled, so the later ones keep
// their places, and a missing figure is not mistaken for a measured zero.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

// What a column function gets to read. It refers to the summary without copying it, so the summary
// must outlive the row; the derived figures are held here so that they are worked out once and not
// per column. It is filled by position, summary first.
struct SummaryRow {
  const ExactRunSummary& summary;
  TableFigures figures;
  const ResultFile& r() const { return summary.result; }
  bool collisions() const { return figures.collisions; }
  // A hard-sphere prediction says nothing about molecules that pass through each other, so without
  // collisions it becomes NaN.
  double predicted(double value) const { return figures.collisions ? value : kNoValue; }
  const std::optional<WallContact>& contact() const { return summary.profile.contact; }
};

CsvField number(double value) {
  return csvNumber(value);
}
// An error that could not be given arrives as an empty optional and is passed on as NaN, not as 0,
// which would claim an exact figure.
CsvField error(const std::optional<double>& value) {
  return csvNumber(value.value_or(kNoValue));
}
CsvField flag(bool value) {
  return csvNumber(value ? 1.0 : 0.0);
}
// The pointer to member picks the density or the pressure, so one helper serves both contact
// columns. Without a wall contact in the profile the value is NaN.
CsvField value(const std::optional<WallContact>& contact, MeasuredFigure WallContact::*figure) {
  return csvNumber(contact ? ((*contact).*figure).value : kNoValue);
}
// The error can be missing in two ways, no contact at all or a contact whose figure has no error;
// both end as NaN through error().
CsvField errorOf(const std::optional<WallContact>& contact, MeasuredFigure WallContact::*figure) {
  return error(contact ? ((*contact).*figure).error : std::nullopt);
}
// Guards the three chi-square columns together: with no speed snapshot taken there was no test,
// and they are all NaN.
bool hasSpeeds(const SummaryRow& s) {
  return s.summary.errors.speeds.snapshots > 0;
}

// The fast engine's names and order (fastengine/result_csv.cpp and
// frontend/fast_run_summary.cpp) for the figures both engines have; the
// simulator's own (sphere, updates) at the end. Rates are for the whole gas.
constexpr CsvColumn<SummaryRow> kColumns[] = {
    {"molecules", [](const SummaryRow& s) { return number(s.r().setUp[0]); }},
    {"packing_fraction", [](const SummaryRow& s) { return number(s.figures.packingFraction); }},
    {"periodic", [](const SummaryRow& s) { return flag(s.r().switches[9] == BoundaryPeriodic); }},
    {"lattice_start",
     [](const SummaryRow& s) { return flag(s.r().switches[1] == PlacementLattice); }},
    {"seed", [](const SummaryRow& s) { return number(s.summary.seed); }},
    {"temperature", [](const SummaryRow& s) { return number(s.r().setUp[1]); }},
    {"blocks", [](const SummaryRow& s) { return number(s.summary.errors.blocks); }},
    {"collisions", [](const SummaryRow& s) { return number(s.r().measured[3]); }},
    {"simulated_time", [](const SummaryRow& s) { return number(s.r().measured[4]); }},
    {"Z", [](const SummaryRow& s) { return number(s.figures.z.value); }},
    {"Z_error", [](const SummaryRow& s) { return error(s.figures.z.error); }},
    {"kolafa_Z",
     [](const SummaryRow& s) { return number(kolafaLabikMalijevskyZ(s.figures.packingFraction)); }},
    {"carnahan_starling_Z",
     [](const SummaryRow& s) { return number(carnahanStarlingZ(s.figures.packingFraction)); }},
    {"pressure", [](const SummaryRow& s) { return number(s.figures.virialPressure.value); }},
    {"pressure_error", [](const SummaryRow& s) { return error(s.figures.virialPressure.error); }},
    {"ideal_pressure", [](const SummaryRow& s) { return number(s.figures.idealPressure); }},
    // The momentum the walls receive; with periodic boundaries the momentum
    // carried through the faces, the kinetic part of the pressure alone. As
    // every figure with an error, after the gas settled.
    {"wall_pressure",
     [](const SummaryRow& s) {
       // The counted stretch gives the pressure when it has any length. With a counted time of 0
       // the result's own wall pressure, measured[0], is used instead, so the column still has a
       // value.
       const CountedRun& c = s.summary.errors.counted;
       return number(c.time > 0 ? c.wallPressure : s.r().measured[0]);
     }},
    {"wall_pressure_error",
     [](const SummaryRow& s) { return error(s.summary.errors.wallPressure); }},
    {"collision_rate",
     [](const SummaryRow& s) {
       // Without collisions the rate is known to be 0, so a number is written here, while its
       // error in the next column is NaN.
       return number(s.collisions() ? s.figures.collisionRate.value : 0.0);
     }},
    {"collision_rate_error",
     [](const SummaryRow& s) {
       return error(s.collisions() ? s.figures.collisionRate.error : std::nullopt);
     }},
    {"enskog_rate",
     [](const SummaryRow& s) {
       // The ideal rate raised by the contact value at this packing fraction. Unlike the predicted
       // columns it is also given when collisions are off, so it then stands beside a measured
       // rate of 0.
       return number(s.figures.idealCollisionRate * contactValue(s.figures.packingFraction));
     }},
    {"ideal_collision_rate",
     [](const SummaryRow& s) { return number(s.figures.idealCollisionRate); }},
    {"collision_frequency",
     [](const SummaryRow& s) {
       // Collisions per molecule: each one involves two molecules, hence the factor 2. With 1000
       // molecules and a gas-wide rate of 5000 per second this gives 2 * 5000 / 1000 = 10 per
       // second.
       return number(s.collisions() ? 2 * s.figures.collisionRate.value / s.r().setUp[0] : 0.0);
     }},
    {"wall_hit_rate", [](const SummaryRow& s) { return number(s.figures.wallHitRate.value); }},
    {"wall_hit_rate_error", [](const SummaryRow& s) { return error(s.figures.wallHitRate.error); }},
    {"ideal_wall_hit_rate", [](const SummaryRow& s) { return number(s.figures.idealWallHitRate); }},
    // Molecules that pass through each other keep their speeds: no average.
    {"mean_speed",
     [](const SummaryRow& s) {
       return number(s.collisions() ? s.figures.meanSpeed.value : kNoValue);
     }},
    {"mean_speed_error",
     [](const SummaryRow& s) {
       return error(s.collisions() ? s.figures.meanSpeed.error : std::nullopt);
     }},
    {"theory_mean_speed", [](const SummaryRow& s) { return number(s.figures.theoryMeanSpeed); }},
    {"theory_rms_speed", [](const SummaryRow& s) { return number(s.r().theory[3]); }},
    {"chi_square",
     [](const SummaryRow& s) {
       return number(hasSpeeds(s) ? s.summary.errors.speeds.chiSquare : kNoValue);
     }},
    {"chi_square_dof",
     [](const SummaryRow& s) {
       return number(hasSpeeds(s) ? s.summary.errors.speeds.degreesOfFreedom : kNoValue);
     }},
    {"chi_square_p",
     [](const SummaryRow& s) {
       return number(hasSpeeds(s) ? s.summary.errors.speeds.pValue : kNoValue);
     }},
    // Hard spheres in this box, beside the measured columns above.
    {"predicted_Z", [](const SummaryRow& s) { return number(s.predicted(s.figures.predictedZ)); }},
    {"predicted_pressure",
     [](const SummaryRow& s) { return number(s.predicted(s.figures.predictedPressure)); }},
    {"predicted_collision_rate",
     [](const SummaryRow& s) { return number(s.predicted(s.figures.predictedCollisionRate)); }},
    {"predicted_wall_hit_rate",
     [](const SummaryRow& s) { return number(s.predicted(s.figures.predictedWallHitRate)); }},
    {"diameter_m", [](const SummaryRow& s) { return number(s.r().setUp[2]); }},
    {"molecule_mass_kg", [](const SummaryRow& s) { return number(s.r().setUp[3]); }},
    {"volume_m3", [](const SummaryRow& s) { return number(s.r().setUp[4]); }},
    {"wall_hits", [](const SummaryRow& s) { return number(s.r().measured[2]); }},
    // The full pressure at the boundary, as the table's first row: the walls',
    // or with periodic boundaries the momentum through the faces plus the
    // collision virial.
    {"boundary_pressure",
     [](const SummaryRow& s) { return number(s.figures.boundaryPressure.value); }},
    {"boundary_pressure_error",
     [](const SummaryRow& s) { return error(s.figures.boundaryPressure.error); }},
    // The density profile's, in the columns of kProfileSummaryColumns.
    {"contact_density",
     [](const SummaryRow& s) { return value(s.contact(), &WallContact::density); }},
    {"contact_density_error",
     [](const SummaryRow& s) { return errorOf(s.contact(), &WallContact::density); }},
    {"contact_theorem_pressure",
     [](const SummaryRow& s) { return value(s.contact(), &WallContact::pressure); }},
    {"contact_theorem_pressure_error",
     [](const SummaryRow& s) { return errorOf(s.contact(), &WallContact::pressure); }},
    {"middle_packing_fraction",
     [](const SummaryRow& s) {
       // Bound by reference to the optional in the summary; it is empty when the profile has no
       // middle figure, and then both this column and its error are NaN.
       const auto& middle = s.summary.profile.middlePackingFraction;
       return number(middle ? middle->value : kNoValue);
     }},
    {"middle_packing_fraction_error",
     [](const SummaryRow& s) {
       const auto& middle = s.summary.profile.middlePackingFraction;
       return error(middle ? middle->error : std::nullopt);
     }},
    {"cut_short", [](const SummaryRow& s) { return flag(s.summary.cutShort); }},
    {"sphere", [](const SummaryRow& s) { return flag(s.r().switches[3] == ContainerSphere); }},
    {"updates", [](const SummaryRow& s) { return number(static_cast<double>(s.r().switches[6])); }},
};

}  // namespace

std::string exactSummaryHeader() {
  // The line break is not added here but in writeExactSummary, as for the row.
  return csvHeader<SummaryRow>(kColumns);
}

std::string exactSummaryRow(const ExactRunSummary& summary) {
  // The errors go in by address and the row refers to the caller's summary; both are needed only
  // until csvRow has built the text.
  const SummaryRow row{summary, exactTableFigures(summary.result, &summary.errors)};
  return csvRow<SummaryRow>(kColumns, row);
}

std::string writeExactSummary(const ExactRunSummary& summary, const std::string& path) {
  // The text is complete before the writer is called, so header and row go out in one piece and
  // each ends with a line break. The writer's string is returned unchanged to the caller.
  return writeFileAtomically(path, exactSummaryHeader() + '\n' + exactSummaryRow(summary) + '\n');
}

}  // namespace quendra
