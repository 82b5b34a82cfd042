// The summary `quendra lab` prints at the end of a run: what the gas holds
// then, and what it settled to in the last stage, in the units of the stage
// table (K, nm^3, kPa), each figure rounded to the digits its error allows.
#pragma once

#include <string>
#include <vector>

#include "lab/lab_gas.h"
#include "lab/lab_stages.h"

namespace quendra {

// "value +- error" rounded to the error's leading digits: two when they begin
// with 1 or 2, else one (2276.75, 5.86 -> "2277 +- 6"; 299.53, 0.143 ->
// "299.53 +- 0.14"). Without an error beyond rounding (or a finite one), four
// significant digits.
std::string roundedToError(double value, double error);

// The summary's lines: the molecules and volume at the end, and the
// temperatures and pressure of the last stage (or, when no stage settled,
// since the last change), then the counts of the run.
std::string labSummary(const lab::LabGas& gas, const std::vector<lab::LabStage>& stages,
                       const std::vector<std::string>& names);

}  // namespace quendra
