// Where the window puts the 640 x 480 picture and its status strip in a
// drawable of any size. The picture takes the largest size that fits: by
// whole steps (2x, 3x, ...) when two or more fit, so that every screen pixel
// stays a sharp square, and smoothly below that (a 1024 x 768 projector shows
// it at 1.6x, a small window shrinks it), letterboxed with black bars. The
// strip sits below the picture when the bar there holds it; otherwise (a 4:3
// full screen) it is laid over the picture's lowest rows for a moment after
// each change. Nothing here touches the surface or a saved PNG.
#pragma once

namespace quendra {

// Rows of the strip at the surface's own scale: a line of letters and a margin.
inline constexpr int kStripRows = 12;

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct WindowLayout {
  ScreenRect picture;
  ScreenRect strip;
  bool wholeScale = false;        // picture.width is a whole multiple of 640
  bool stripOverPicture = false;  // no room below: the strip covers the picture's bottom
};

WindowLayout layoutWindow(int drawableWidth, int drawableHeight);

// The source index (0 .. sourceSize - 1) shown at target pixel `target` of a
// side scaled from sourceSize to targetSize pixels: nearest sampling.
inline int sampledIndex(int target, int targetSize, int sourceSize) {
  return static_cast<int>(static_cast<long long>(target) * sourceSize / targetSize);
}

// The whole factor for a new window on a desktop with this usable area,
// leaving room for the desktop's bars and frame (at least 1).
int windowScaleForDesktop(int usableWidth, int usableHeight);

}  // namespace quendra
