/*
 * Encodes successive screens as one looping GIF through giflib, whose output goes by way of a
 * callback into an AtomicFile. Opening writes the header, palette and loop block; each frame is
 * compared with a copy of what a viewer already shows, and only the differing rectangle is stored.
 * The first failure is kept in failure_ and makes later frames do nothing. Finishing closes the
 * encoder before it commits the file, and discards the file if anything failed or no frame was
 * written.
 */
#include "platform/gif_writer.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstring>

namespace quendra {

namespace {

// The two constants go together: 2^4 = 16. giflib wants a power of two for the size of a colour
// map, and the masks with 15 below keep pixels inside it.
constexpr int kColours = 16;
constexpr int kColourBits = 4;

struct ChangedBox {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// The smallest rectangle holding every pixel that differs from what is shown;
// a single pixel when nothing changed, since a frame needs at least one.
ChangedBox changedBox(const std::vector<std::uint8_t>& shown, const GraphicsSurface& surface) {
  // The edges start inside out, so the first differing pixel sets them all. Differences at (10, 5)
  // and (14, 7) alone give left 10, top 5, width 5 and height 3.
  int left = kScreenWidth;
  int right = -1;
  int top = kScreenHeight;
  int bottom = -1;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* was = shown.data() + y * kScreenWidth;
    const std::uint8_t* now = surface.pixels.data() + y * kScreenWidth;
    int x = 0;
    while (x < kScreenWidth && was[x] == (now[x] & 15)) ++x;
    if (x == kScreenWidth) continue;
    // The scan from the right needs no bound: the row is known to differ at x, so it stops there
    // at the latest.
    int last = kScreenWidth - 1;
    while (was[last] == (now[last] & 15)) --last;
    if (x < left) left = x;
    if (last > right) right = last;
    if (y < top) top = y;
    bottom = y;
  }
  // The single pixel is redrawn in its own colour, which changes nothing on screen but keeps the
  // frame's delay.
  if (right < 0) return {0, 0, 1, 1};
  return {left, top, right - left + 1, bottom - top + 1};
}

int writeToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  // The full length is reported for each call; whether the file was saved is learned from commit()
  // in finish().
  static_cast<AtomicFile*>(gif->UserData)->write(bytes, static_cast<std::size_t>(length));
  return length;
}

}  // namespace

GifAnimationWriter::~GifAnimationWriter() {
  abandon();
}

void GifAnimationWriter::abandon() {
  if (gif_ == nullptr) return;
  int ignored = 0;
  // Closing makes giflib write its trailer through writeToFile, so file_ must still be there and
  // is dropped only afterwards.
  EGifCloseFile(gif_, &ignored);
  gif_ = nullptr;
  file_.abandon();
}

void GifAnimationWriter::fail(const std::string& what, int gifError) {
  // Only the first failure is kept, since later ones are usually its consequences.
  if (!failure_.empty()) return;
  failure_ = "cannot write " + path_ + " (" + what + "): ";
  // giflib reports a failed write of the file as a write error; the system says why.
  failure_ += gifError == E_GIF_ERR_WRITE_FAILED && errno != 0 ? std::strerror(errno)
                                                               : GifErrorString(gifError);
}

std::string GifAnimationWriter::open(const std::string& path) {
  abandon();
  path_ = path;
  failure_.clear();
  frames_ = 0;
  if (std::string failure = file_.open(path); !failure.empty()) return failure;
  int error = 0;
  gif_ = EGifOpen(&file_, writeToFile, &error);
  if (gif_ == nullptr) {
    file_.abandon();
    return "cannot start " + path + ": " + GifErrorString(error);
  }
  // Selects GIF89a, the version that has the extension blocks used for looping and frame delays.
  EGifSetGifVersion(gif_, true);

  GifColorType colours[kColours];
  for (int c = 0; c < kColours; ++c) {
    // Palette entries hold red, green and blue from the high byte down, and the casts keep the low
    // eight bits: 0xAA5500 gives 0xAA, 0x55 and 0x00.
    colours[c].Red = static_cast<GifByteType>(kPalette[c] >> 16);
    colours[c].Green = static_cast<GifByteType>(kPalette[c] >> 8);
    colours[c].Blue = static_cast<GifByteType>(kPalette[c]);
  }
  ColorMapObject* palette = GifMakeMapObject(kColours, colours);
  if (palette == nullptr) {
    abandon();
    return "cannot start " + path_ + ": out of memory";
  }
  const int written = EGifPutScreenDesc(gif_, kScreenWidth, kScreenHeight, kColourBits, 0, palette);
  // giflib keeps its own copy of the map, so this one is freed whether or not the write succeeded.
  GifFreeMapObject(palette);
  if (written == GIF_ERROR) {
    fail("screen", gif_->Error);
    const std::string reason = failure_;
    abandon();
    return reason;
  }
  // The application block that makes viewers play the animation in a loop.
  static const GifByteType kLoopName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopName, kLoopName) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    fail("loop block", gif_->Error);
    const std::string reason = failure_;
    abandon();
    return reason;
  }
  // Nothing is shown before the first frame, which always covers the screen.
  shown_.assign(kScreenWidth * kScreenHeight, 0xFF);
  row_.assign(kScreenWidth, 0);
  return "";
}

void GifAnimationWriter::addFrame(const GraphicsSurface& surface, int delayHundredths) {
  if (gif_ == nullptr || !failure_.empty()) return;
  const ChangedBox box = changedBox(shown_, surface);

  GraphicsControlBlock control{};
  // Each frame stays under the next, which draws only what changed.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayHundredths;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&control, extension);
  // Cleared so that fail() does not take an error left by some earlier call for the cause of a
  // failed write.
  errno = 0;
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
      GIF_ERROR) {
    fail("frame timing", gif_->Error);
    return;
  }
  // Without a colour map of its own the frame uses the global palette.
  if (EGifPutImageDesc(gif_, box.left, box.top, box.width, box.height, false, nullptr) ==
      GIF_ERROR) {
    fail("frame", gif_->Error);
    return;
  }
  // Rows are packed from index 0 while the screen is read from box.left. shown_ is updated before
  // the row is written; a failed write cannot lead to a wrong comparison later, because no further
  // frame is accepted.
  for (int y = box.top; y < box.top + box.height; ++y) {
    const std::uint8_t* now = surface.pixels.data() + y * kScreenWidth;
    std::uint8_t* shown = shown_.data() + y * kScreenWidth;
    for (int x = 0; x < box.width; ++x) {
      const auto colour = static_cast<std::uint8_t>(now[box.left + x] & 15);
      row_[static_cast<size_t>(x)] = colour;
      shown[box.left + x] = colour;
    }
    if (EGifPutLine(gif_, row_.data(), box.width) == GIF_ERROR) {
      fail("pixels", gif_->Error);
      return;
    }
  }
  ++frames_;
}

std::string GifAnimationWriter::finish() {
  if (gif_ == nullptr) return failure_.empty() ? "no animation was started" : failure_;
  int error = 0;
  errno = 0;
  const int closed = EGifCloseFile(gif_, &error);
  gif_ = nullptr;
  // A failure from an earlier frame takes precedence over one met while closing.
  if (closed == GIF_ERROR && failure_.empty()) fail("end", error);
  if (failure_.empty() && frames_ == 0) failure_ = "the animation has no frame";
  if (!failure_.empty()) {
    file_.abandon();
    return failure_;
  }
  failure_ = file_.commit();
  return failure_;
}

}  // namespace quendra
