// The one player of experiment scripts, for `quendra lab` and the lab page:
// it runs the gas frame by frame and applies the script's timed actions at
// frame boundaries, an action falling inside a frame cutting it there.
//
//   LabPlayer player;
//   while (gas.now < script.runTime * (1 - 1e-12)) {
//     switch (playLab(player, gas, script, script.runTime)) { ... }
//   }
//
// Frames end at whole multiples of the script's frame; an action is due once
// the gas has reached its time to within one part in 10^12, so that a frame
// ending a rounding short of an action's time applies it and leaves no sliver
// of a frame before it. The piston held at a pressure is steered once a frame,
// over the script's frame. A caller that shows the gas between animation
// frames plays up to any time it likes: a frame run in pieces runs and
// measures exactly as one run whole, so the page and `quendra lab` give one
// script the same rows.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "lab/lab_gas.h"
#include "lab/lab_script.h"

namespace quendra::lab {

struct LabPlayer {
  std::size_t next = 0;                // the script's first action not yet applied
  double holdPressure = 0;             // Pa the piston keeps, or 0
  long frames = 0;                     // whole frames the gas has passed
  bool inFrame = false;                // a frame is begun and not yet recorded
  LabFrame frame;                      // ... that one
  int applied = 0;                     // the script's actions applied so far
  const LabAction* refused = nullptr;  // the last action refused, for its line and time
  std::string fault;                   // ... and the reason
};

enum class LabPlay {
  Recorded,  // a frame ended and its measurements were recorded: one CSV row
  Reached,   // the gas is at `until`, inside a frame
  Stopped,   // the stop asked for came first; the gas is at its last event's time
  Refused,   // a script action was refused (player.refused, player.fault); it is
             // passed over, and playing on goes on after it
};

// Plays on until the gas reaches `until` or a frame ends, whichever is first.
// Frames inside the run end no later than its end; after the end (a page that
// keeps the gas running) they go on a frame at a time.
LabPlay playLab(LabPlayer& player, LabGas& gas, const LabScript& script, double until,
                const std::function<bool()>& stopAsked = {});

// An action of the user's, now: the frame under way is cut here and recorded
// (true when it was, for its CSV row), then the action is applied as a
// script's would be ("" or the reason it was refused).
bool cutFrame(LabPlayer& player, LabGas& gas, const LabScript& script);
std::string applyNow(LabPlayer& player, LabGas& gas, const LabAction& action);

}  // namespace quendra::lab
