// The table a fast-engine run prints: each quantity against kinetic theory
// and the hard-sphere prediction, with the standard error of the measurement.
#pragma once

#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "request/result_table.h"

namespace quendra {

// The run as the figures of the table both engines print.
TableFigures fastTableFigures(const fast::FastGasResult& result);

// The rows in print order.
std::vector<ResultRow> fastResultRows(const fast::FastGasResult& result);

// The printed table, with the counts, the time and the speed of the run.
std::string fastResultTable(const fast::FastGasResult& result);

}  // namespace quendra
