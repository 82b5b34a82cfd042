// The figures of a fast-engine run as one CSV row under a header (--summary),
// and their reading back, for a sweep that sets large gases beside small ones.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fastengine/fast_gas.h"

namespace quendra {

// The density profile's columns, in both engines' summaries: the density at
// contact (per m^3), the pressure the contact theorem gives from it (Pa) and
// the packing fraction in the middle of the box.
inline constexpr const char* kProfileSummaryColumns =
    "contact_density,contact_density_error,contact_theorem_pressure,"
    "contact_theorem_pressure_error,middle_packing_fraction,middle_packing_fraction_error";

// What a fast run started by a sweep leaves in its directory.
inline constexpr const char* kFastSummaryName = "quendra-summary.csv";

// The engine's columns, then the front end's: the sizes the engine's row
// leaves out, the wall hits behind the wall-hit rate, the full pressure at
// the boundary with its error (boundary_pressure: the walls', or with
// periodic boundaries the momentum through the faces plus the collision
// virial, as the table's first row; wall_pressure keeps its meaning, the
// momentum through the boundary alone), and last whether a signal cut the
// run short. Before that the density profile's figures with their errors
// (kProfileSummaryColumns), nan when the run records no profile (--profile)
// or, for the contact, has no walls.
std::string fastSummaryHeader();
std::string fastSummaryRow(const fast::FastGasResult& result);

// Writes the header and the row to `path` through the atomic writer, so that
// no reader meets half a summary. Empty on success, else the reason.
std::string writeFastSummary(const fast::FastGasResult& result, const std::string& path);

// The row of a summary by column name; empty with a reason when the text is
// not a header and one row of numbers under it.
std::optional<std::map<std::string, double>> parseFastSummary(std::string_view text,
                                                              std::string& reason);

}  // namespace quendra
