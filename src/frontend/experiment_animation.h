// An animation of a run for slides: the screen every few counted display
// cycles, as an animated GIF, taken from the end-of-cycle hook so that the
// run's numbers are those of a run without it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/gif_writer.h"

namespace quendra {

struct RunState;

// A tenth of a second per frame, and the final screen held for three seconds.
inline constexpr int kGifFrameDelay = 10;
inline constexpr int kGifFinalDelay = 300;

struct AnimationRecording {
  GifAnimationWriter writer;
  long every = 1;
  // Cycles with at least one event so far: the counted cycles, including one
  // that ends the run on Escape.
  long cyclesWithEvents = 0;
  std::int64_t eventsSeen = 0;
};

// Opens the file; an empty string on success, otherwise a one-line reason.
std::string startAnimation(AnimationRecording& recording, const std::string& path, long every);

// The end-of-cycle hook: a frame at every `every`-th cycle with events.
void recordCycle(AnimationRecording& recording, const RunState& state);

// The hook that records and then calls `next` (when there is one).
std::function<void(const RunState&)> recordingThen(AnimationRecording& recording,
                                                   std::function<void(const RunState&)> next);

// Adds the final screen as the last frame and closes the file; an empty
// string on success, otherwise a one-line reason.
std::string finishAnimation(AnimationRecording& recording, const GraphicsSurface& finalScreen);

}  // namespace quendra
