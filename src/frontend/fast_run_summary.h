// The figures of a fast-engine run as one CSV row under a header (--summary),
// and their reading back, for a sweep that sets large gases beside small ones.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fastengine/fast_gas.h"

namespace quendra {

// What a fast run started by a sweep leaves in its directory.
inline constexpr const char* kFastSummaryName = "quendra-summary.csv";

// The engine's columns, then the front end's: the sizes the engine's row
// leaves out, the wall hits behind the wall-hit rate, the full pressure at
// the boundary with its error (boundary_pressure: the walls', or with
// periodic boundaries the momentum through the faces plus the collision
// virial, as the table's first row; wall_pressure keeps its meaning, the
// momentum through the boundary alone), and last whether a signal cut the
// run short.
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
