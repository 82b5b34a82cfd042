// The line of the window's status strip: paused or not, the pace, finished,
// and the keys that matter in that state.
#pragma once

#include <string>

#include "platform/window_pacing.h"

namespace quendra {

enum class WindowPhase { Running, Paused, Finished };

// Writes the line into `line` (its capacity is reused: nothing is allocated
// once it has held a line of this length).
void composeStatusLine(WindowPhase phase, const PacingState& pacing, std::string& line);

}  // namespace quendra
