/*
 * Turns a finished run of the fast engine into CSV text, one header line and one row of numbers.
 * Both are built from the table kColumns, whose entries pair a column name with a small function
 * that takes one figure from a FastGasResult and passes it to csvNumber. Because header and row
 * walk the same table, adding, moving or removing an entry changes both together. Apart from casts
 * and two flags nothing is computed here; the figures go out as the result holds them.
 */
#include <string>

#include "fastengine/fast_gas.h"
#include "io/csv_table.h"

namespace quendra::fast {
namespace {

// Rates are for the whole gas; collision_frequency is per molecule.
constexpr CsvColumn<FastGasResult> kColumns[] = {
    {"molecules",
     [](const FastGasResult& r) { return csvNumber(static_cast<double>(r.config.molecules)); }},
    {"packing_fraction",
     [](const FastGasResult& r) { return csvNumber(r.theory.packingFraction); }},
    {"periodic",
     [](const FastGasResult& r) {
       // The cells are numbers, so the boundary becomes a flag: 1 for Boundary::Periodic, 0 for
       // whatever else the enum holds. A further kind of boundary would also read as 0.
       return csvNumber(r.config.boundary == Boundary::Periodic ? 1.0 : 0.0);
     }},
    {"lattice_start",
     [](const FastGasResult& r) {
       // A flag in the same way: a lattice start gives 1, and a start by another arrangement, such
       // as a random one, gives 0.
       return csvNumber(r.config.start == StartArrangement::Lattice ? 1.0 : 0.0);
     }},
    {"seed", [](const FastGasResult& r) { return csvNumber(static_cast<double>(r.config.seed)); }},
    {"temperature", [](const FastGasResult& r) { return csvNumber(r.config.temperature); }},
    {"blocks", [](const FastGasResult& r) { return csvNumber(static_cast<double>(r.blocks)); }},
    {"collisions",
     [](const FastGasResult& r) { return csvNumber(static_cast<double>(r.collisions)); }},
    {"total_collisions",
     [](const FastGasResult& r) { return csvNumber(static_cast<double>(r.totalCollisions)); }},
    {"events", [](const FastGasResult& r) { return csvNumber(static_cast<double>(r.events)); }},
    {"simulated_time", [](const FastGasResult& r) { return csvNumber(r.simulatedTime); }},
    {"seconds", [](const FastGasResult& r) { return csvNumber(r.seconds); }},
    {"collisions_per_second",
     [](const FastGasResult& r) { return csvNumber(r.collisionsPerSecond); }},
    {"Z", [](const FastGasResult& r) { return csvNumber(r.compressibility.value); }},
    {"Z_error", [](const FastGasResult& r) { return csvNumber(r.compressibility.error); }},
    {"kolafa_Z", [](const FastGasResult& r) { return csvNumber(r.theory.kolafaZ); }},
    {"carnahan_starling_Z",
     [](const FastGasResult& r) { return csvNumber(r.theory.carnahanStarlingZ); }},
    {"pressure", [](const FastGasResult& r) { return csvNumber(r.pressure.value); }},
    {"pressure_error", [](const FastGasResult& r) { return csvNumber(r.pressure.error); }},
    {"ideal_pressure", [](const FastGasResult& r) { return csvNumber(r.theory.idealPressure); }},
    {"wall_pressure", [](const FastGasResult& r) { return csvNumber(r.wallPressure.value); }},
    {"wall_pressure_error", [](const FastGasResult& r) { return csvNumber(r.wallPressure.error); }},
    {"collision_rate", [](const FastGasResult& r) { return csvNumber(r.collisionRate.value); }},
    {"collision_rate_error",
     [](const FastGasResult& r) { return csvNumber(r.collisionRate.error); }},
    {"enskog_rate", [](const FastGasResult& r) { return csvNumber(r.theory.enskogCollisionRate); }},
    {"ideal_collision_rate",
     [](const FastGasResult& r) { return csvNumber(r.theory.idealCollisionRate); }},
    {"collision_frequency",
     [](const FastGasResult& r) { return csvNumber(r.collisionFrequency.value); }},
    {"wall_hit_rate", [](const FastGasResult& r) { return csvNumber(r.wallHitRate.value); }},
    {"wall_hit_rate_error", [](const FastGasResult& r) { return csvNumber(r.wallHitRate.error); }},
    {"ideal_wall_hit_rate",
     [](const FastGasResult& r) { return csvNumber(r.theory.idealWallHitRate); }},
    {"mean_speed", [](const FastGasResult& r) { return csvNumber(r.meanSpeed.value); }},
    {"mean_speed_error", [](const FastGasResult& r) { return csvNumber(r.meanSpeed.error); }},
    {"theory_mean_speed", [](const FastGasResult& r) { return csvNumber(r.theory.meanSpeed); }},
    {"rms_speed", [](const FastGasResult& r) { return csvNumber(r.rmsSpeed.value); }},
    {"rms_speed_error", [](const FastGasResult& r) { return csvNumber(r.rmsSpeed.error); }},
    {"theory_rms_speed", [](const FastGasResult& r) { return csvNumber(r.theory.rmsSpeed); }},
    {"chi_square", [](const FastGasResult& r) { return csvNumber(r.histogram.chiSquare); }},
    {"chi_square_dof",
     [](const FastGasResult& r) {
       // The cast hands csvNumber a double, as for the molecule, event and collision counts above.
       // A double holds whole numbers exactly up to 2^53, about 9.007e15, so smaller counts lose
       // nothing in the cast itself.
       return csvNumber(static_cast<double>(r.histogram.degreesOfFreedom));
     }},
    {"chi_square_p", [](const FastGasResult& r) { return csvNumber(r.histogram.pValue); }},
    {"energy_drift", [](const FastGasResult& r) { return csvNumber(r.energyDrift); }},
    {"bytes_per_molecule", [](const FastGasResult& r) { return csvNumber(r.bytesPerMolecule); }},
    // Hard spheres in this box, beside the measured columns above.
    {"predicted_Z", [](const FastGasResult& r) { return csvNumber(r.theory.predictedZ); }},
    {"predicted_pressure",
     [](const FastGasResult& r) { return csvNumber(r.theory.predictedPressure); }},
    {"predicted_collision_rate",
     [](const FastGasResult& r) { return csvNumber(r.theory.predictedCollisionRate); }},
    {"predicted_wall_hit_rate",
     [](const FastGasResult& r) { return csvNumber(r.theory.predictedWallHitRate); }},
};

}  // namespace

// Needs no result, so the header can be written before a run has ended. The simulator's summary
// uses many of the same names for the same figures; a column renamed here would no longer match
// it.
std::string fastGasCsvHeader() {
  return csvHeader<FastGasResult>(kColumns);
}

// The table has no column for result.ok or result.message, so a row does not show by itself that a
// run failed. The caller has to test ok first, as runFastFrontEnd does before it writes a summary.
std::string fastGasCsvRow(const FastGasResult& result) {
  return csvRow<FastGasResult>(kColumns, result);
}

}  // namespace quendra::fast
