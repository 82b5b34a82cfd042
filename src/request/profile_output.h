// The density profile of a run for both engines: the CSV of `--profile FILE`,
// the script that plots it, and the figures the table and summaries take.
#pragma once

#include <optional>
#include <string>

#include "request/frontend_options.h"
#include "request/result_table.h"
#include "model/density_profile.h"
#include "model/molecule_set.h"
#include "model/run_parameters.h"

namespace quendra {

// The CSV: one row per bin, at the bin's middle, under the header
// distance_nm,distance_d,density_per_nm3,density_over_mean,density_error_per_nm3
// (distance from the nearest wall, or across the periodic box).
std::string profileCsv(const ProfileReading& reading, double diameterNm);

// The gnuplot script that draws the profile as a PNG on its standard output;
// `subtitle` describes the gas, `walls` says whether the distance is from a wall.
std::string profilePlotScript(const ProfileReading& reading, const std::string& subtitle,
                              bool walls);

// Writes the CSV at `path` through the atomic writer: empty, or why not.
std::string writeProfileCsv(const std::string& path, const ProfileReading& reading,
                            double diameterNm);

// The table's contact rows from a walled box's profile, in SI units (d the
// diameter in metres, idealPressure N k T / V); nothing in a periodic box
// or before a snapshot.
std::optional<WallContact> wallContactOf(const ProfileReading& reading, bool walls, double d,
                                         double idealPressure);

// The middle of the box's packing fraction, pi / 6 times its density (the
// bulk the walls leave); nothing before a snapshot, no error bar from fewer
// than two full blocks.
std::optional<MeasuredFigure> middlePackingFractionOf(const ProfileReading& reading);

// The profile's figures in the summaries of both engines: the contact density
// (per m^3) and the contact theorem's pressure (Pa), between walls, and the
// middle's packing fraction, each with its error; nothing without a profile.
struct ProfileSummary {
  std::optional<WallContact> contact;
  std::optional<MeasuredFigure> middlePackingFraction;
};
ProfileSummary profileSummaryOf(const ProfileReading& reading, bool walls, double d,
                                double idealPressure);

// Whether the request asks for the profile, as CSV or as plot.
bool wantsProfile(const FrontEndRequest& request);

// An empty profile of the exact simulator's container for these parameters.
DensityProfile exactRunProfile(const RunParameters& parameters);

// The exact simulator's molecules 1..n (metres, from the container's centre)
// as one snapshot of the profile.
void sampleMolecules(DensityProfile& profile, const MoleculeSet& molecules, int n, double diameter);

}  // namespace quendra
