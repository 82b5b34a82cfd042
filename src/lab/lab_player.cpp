/*
 * Runs the gas through its script frame by frame. playLab first applies the actions that are due,
 * then begins a frame ending at the nearest of the frame grid, the next action and the run's end,
 * and runs it in one call or several. LabPlayer carries the place in the script and the open frame
 * between calls.
 */
#include "lab/lab_player.h"

#include <algorithm>

namespace quendra::lab {
namespace {

constexpr double kDueTolerance = 1e-12;

// Counts the frame the gas has just finished when it reached a boundary.
void countFrame(LabPlayer& p, const LabGas& g, const LabScript& s) {
  if (g.now >= (p.frames + 1) * s.frame * (1 - kDueTolerance)) ++p.frames;
}

}  // namespace

std::string applyNow(LabPlayer& p, LabGas& g, const LabAction& a) {
  if (a.kind == ActionKind::PistonHold) p.holdPressure = a.value;
  // A plain move or stop ends the hold; otherwise holdPiston would replace its speed at the next
  // frame.
  if (a.kind == ActionKind::Piston) p.holdPressure = 0;
  return applyAction(g, a);
}

LabPlay playLab(LabPlayer& p, LabGas& g, const LabScript& s, double until,
                const std::function<bool()>& stopAsked) {
  if (!p.inFrame) {
    while (p.next < s.actions.size() && s.actions[p.next].time <= g.now * (1 + kDueTolerance)) {
      const LabAction& a = s.actions[p.next++];
      ++p.applied;
      if (std::string fault = applyNow(p, g, a); !fault.empty()) {
        p.refused = &a;
        p.fault = std::move(fault);
        return LabPlay::Refused;
      }
    }
    const double end = g.now < s.runTime * (1 - kDueTolerance) ? s.runTime : kInfinity;
    double stop = std::min(end, (p.frames + 1) * s.frame);
    if (p.next < s.actions.size()) stop = std::min(stop, s.actions[p.next].time);
    // A grid time not ahead of the gas would give a frame without length.
    if (stop <= g.now) stop = std::min(end, g.now + s.frame);
    holdPiston(g, p.holdPressure, s.frame);
    p.frame = beginLabFrame(g, stop - g.now);
    p.inFrame = true;
  }
  if (!runLabTo(g, std::min(until, p.frame.end), stopAsked)) return LabPlay::Stopped;
  if (g.now < p.frame.end) return LabPlay::Reached;
  endLabFrame(g, p.frame);
  p.inFrame = false;
  countFrame(p, g, s);
  return LabPlay::Recorded;
}

bool cutFrame(LabPlayer& p, LabGas& g, const LabScript& s) {
  if (!p.inFrame) return false;
  p.inFrame = false;
  // Nothing has run yet, so there is no time to divide by and no row.
  if (!(g.now > p.frame.start)) return false;
  p.frame.seconds = g.now - p.frame.start;
  endLabFrame(g, p.frame);
  countFrame(p, g, s);
  return true;
}

}  // namespace quendra::lab
