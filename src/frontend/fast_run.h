// A front-end run on the fast engine: headless, a progress line on a
// terminal, the table with error bars, and the summary row when asked.
#pragma once

#include <string>

#include "fastengine/fast_gas.h"
#include "request/frontend_options.h"

namespace quendra {

// The line printed before the run: what is run, with the seed it runs with.
std::string fastRunHeading(const FrontEndRequest& request, const fast::FastGasConfig& config);

// Runs the request's fast gas; returns the exit status: 0 after the run, 1
// when the engine stopped the gas or the summary could not be written.
int runFastFrontEnd(const FrontEndRequest& request);

}  // namespace quendra
