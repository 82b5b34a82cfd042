/*
 * Feeds the screen of a running simulation to a GIF writer, one frame per chosen number of cycles
 * with events, between a start that resets the counters and a finish that adds the last screen.
 */
#include "frontend/experiment_animation.h"

#include <utility>

#include "run/simulation.h"

namespace quendra {

std::string startAnimation(AnimationRecording& recording, const std::string& path, long every) {
  recording.every = every;
  recording.cyclesWithEvents = 0;
  recording.eventsSeen = 0;
  return recording.writer.open(path);
}

void recordCycle(AnimationRecording& recording, const RunState& state) {
  // The hook also runs after a cycle without events, which is not counted.
  if (state.loop.events == recording.eventsSeen) return;
  recording.eventsSeen = state.loop.events;
  ++recording.cyclesWithEvents;
  // With every = 3 the frames come at counted cycles 3, 6 and 9. A value of 0 would divide by
  // zero.
  if (recording.cyclesWithEvents % recording.every != 0) return;
  recording.writer.addFrame(state.display.surface, kGifFrameDelay);
}

std::function<void(const RunState&)> recordingThen(AnimationRecording& recording,
                                                   std::function<void(const RunState&)> next) {
  // The hook holds recording by reference, so the recording must outlive it.
  return [&recording, next = std::move(next)](const RunState& state) {
    recordCycle(recording, state);
    if (next) next(state);
  };
}

std::string finishAnimation(AnimationRecording& recording, const GraphicsSurface& finalScreen) {
  recording.writer.addFrame(finalScreen, kGifFinalDelay);
  return recording.writer.finish();
}

}  // namespace quendra
