// The measurements of a lab gas as CSV, one row a frame: the one table that
// `quendra lab --csv` writes and the lab page offers.
#pragma once

#include <span>
#include <string>

#include "lab/lab_gas.h"

namespace quendra::lab {

// The header for a gas of one or two species (without a line end), and one
// row for its last frame appended to `text` with its line end.
std::string labCsvHeader(int species);

// The end of a species' own column names: "_" and its name where the two
// species have names of their own that differ ("_helium", "_xenon"), else
// "_" and its number from 1.
std::string speciesColumnSuffix(std::span<const std::string> names, int k);

// A CSV (the frames' or the stages') whose header names each species' own
// columns by speciesColumnSuffix: "temperature_K_1" becomes
// "temperature_K_helium". One species' columns carry no suffix to change.
std::string withSpeciesNames(std::string csv, const LabSetup& setup);
void appendLabCsvRow(std::string& text, const LabGas& gas);

// The density and temperature in slabs across x since the last action, as CSV:
// x_nm (the slab's middle), density_per_nm3, temperature_K (0 in an empty slab).
std::string labProfileCsv(const LabGas& gas);

}  // namespace quendra::lab
