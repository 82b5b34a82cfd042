// An animated GIF of the screen in the standard 16-colour palette, written
// frame by frame while the run goes on: memory stays at one screen and a row,
// however long the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/graphics_surface.h"
#include "io/atomic_file.h"

struct GifFileType;

namespace quendra {

class GifAnimationWriter {
 public:
  GifAnimationWriter() = default;
  // An animation never finished leaves no file behind.
  ~GifAnimationWriter();
  GifAnimationWriter(const GifAnimationWriter&) = delete;
  GifAnimationWriter& operator=(const GifAnimationWriter&) = delete;

  // Starts the animation beside `path`; it takes that name in finish(), so a
  // reader never sees half an animation. Returns an empty string on success,
  // otherwise a one-line reason.
  std::string open(const std::string& path);

  // Appends the surface as the next frame, shown for `delayHundredths` of a
  // second. Only the rectangle that changed since the previous frame is
  // stored. After a failure the frames are ignored and finish() reports it.
  // Allocates nothing.
  void addFrame(const GraphicsSurface& surface, int delayHundredths);

  // Ends the file and gives it its name. Returns an empty string on success,
  // otherwise the first reason writing failed.
  std::string finish();

  bool isOpen() const { return gif_ != nullptr; }
  int frameCount() const { return frames_; }

  // Drops the animation and its temporary file (and the room it took on the
  // disk); the name stays as it was.
  void abandon();

 private:
  void fail(const std::string& what, int gifError);

  GifFileType* gif_ = nullptr;
  std::string path_;
  AtomicFile file_;
  std::string failure_;
  // The screen as a decoder has composed it after the frames so far.
  std::vector<std::uint8_t> shown_;
  std::vector<std::uint8_t> row_;
  int frames_ = 0;
};

}  // namespace quendra
