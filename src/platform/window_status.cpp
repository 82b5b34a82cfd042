/*
 * Builds the status strip's text for the window's phase. The line is cleared first, so nothing of
 * the previous phase remains; the pace is named while paused or running, but not once finished.
 */
#include "platform/window_status.h"

namespace quendra {

void composeStatusLine(WindowPhase phase, const PacingState& pacing, std::string& line) {
  line.clear();
  switch (phase) {
    case WindowPhase::Finished:
      line += "finished: press any key    S save PNG    F11 full screen    H keys";
      return;
    case WindowPhase::Paused:
      line += "paused at ";
      line += paceName(pacing);
      line += "    Space resume    Right one cycle    + - pace    H keys    Esc end";
      return;
    case WindowPhase::Running:
      line += paceName(pacing);
      line += "    Space pause    + - pace    F full speed    F11 full screen    H keys    Esc end";
      return;
  }
}

}  // namespace quendra
