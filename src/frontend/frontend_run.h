// The front end's whole run: options, screen, the simulator in the same
// process through its fourteen words, the result file and the table.
#pragma once

#include <span>
#include <string>

namespace quendra {

// Where a headless run leaves its final screen when --png does not say.
inline constexpr const char* kDefaultScreenFile = "quendra-final.png";

// Runs the front end with these arguments (program name excluded) and returns
// its exit status: 0 after a run or --help, 2 for a bad option, and the
// simulator's status when it refuses the words.
int runFrontEnd(std::span<const std::string> arguments);

}  // namespace quendra
