/*
 * Fits the picture and its status strip into a drawable, and picks the starting scale of a new
 * window. The picture's size is settled first, the strip's height follows from it, and only then
 * are both placed. Both functions are plain integer arithmetic and keep no state.
 */
#include "platform/window_layout.h"

#include <algorithm>

#include "display/graphics_surface.h"

namespace quendra {

namespace {

// Room kept free around a new window for the desktop's bars and frame.
constexpr int kDesktopMarginX = 32;
constexpr int kDesktopMarginY = 96;

}  // namespace

WindowLayout layoutWindow(int drawableWidth, int drawableHeight) {
  const int w = std::max(drawableWidth, 1);
  const int h = std::max(drawableHeight, 1);
  WindowLayout layout;
  ScreenRect& picture = layout.picture;
  const int whole = std::min(w / kScreenWidth, h / kScreenHeight);
  if (whole >= 2) {
    picture.width = kScreenWidth * whole;
    picture.height = kScreenHeight * whole;
    layout.wholeScale = true;
  } else if (static_cast<long long>(w) * kScreenHeight <= static_cast<long long>(h) * kScreenWidth) {
    picture.width = w;
    picture.height = std::max(1, static_cast<int>(static_cast<long long>(w) * kScreenHeight / kScreenWidth));
  } else {
    picture.height = h;
    picture.width = std::max(1, static_cast<int>(static_cast<long long>(h) * kScreenWidth / kScreenHeight));
  }
  // A smooth fit that lands on exactly 1x counts as whole too.
  layout.wholeScale = layout.wholeScale || picture.width == kScreenWidth;
  const int stripHeight = std::max(1, picture.height * kStripRows / kScreenHeight);
  picture.x = (w - picture.width) / 2;
  // At 1920 x 1080 the picture is 1280 x 960 and the strip 24 high: the 120 spare rows hold it, so
  // picture.y is 48. At 1024 x 768 no rows are spare, and the strip covers the picture.
  layout.stripOverPicture = h - picture.height < stripHeight;
  picture.y = layout.stripOverPicture ? (h - picture.height) / 2
                                      : (h - picture.height - stripHeight) / 2;
  layout.strip = {picture.x,
                  layout.stripOverPicture ? picture.y + picture.height - stripHeight
                                          : picture.y + picture.height,
                  picture.width, stripHeight};
  return layout;
}

// A 1920 x 1080 area gives min(1888 / 640, 984 / 492) = 2.
int windowScaleForDesktop(int usableWidth, int usableHeight) {
  const int byWidth = (usableWidth - kDesktopMarginX) / kScreenWidth;
  const int byHeight = (usableHeight - kDesktopMarginY) / (kScreenHeight + kStripRows);
  return std::max(1, std::min(byWidth, byHeight));
}

}  // namespace quendra
