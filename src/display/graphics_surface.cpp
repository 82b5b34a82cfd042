#include "display/graphics_surface.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quendra {

namespace {

void horizontalSpan(GraphicsSurface& s, int xa, int xb, int y) {
  if (y < 0 || y >= kScreenHeight) return;
  xa = std::max(xa, 0);
  xb = std::min(xb, kScreenWidth - 1);
  if (xa > xb) return;
  std::fill_n(s.pixels.begin() + (y * kScreenWidth + xa), xb - xa + 1,
              static_cast<std::uint8_t>(s.color & 15));
}

}  // namespace

int setColor(GraphicsSurface& s, int c) {
  return std::exchange(s.color, c);
}

void moveTo(GraphicsSurface& s, int x, int y) {
  s.currentX = x;
  s.currentY = y;
}

// Bresenham's line with both end points; pixels off the screen are skipped one by
// one, so a line that leaves the screen still draws its visible part exactly.
void lineTo(GraphicsSurface& s, int x, int y) {
  int px = s.currentX;
  int py = s.currentY;
  const int dx = std::abs(x - px);
  const int dy = -std::abs(y - py);
  const int stepX = px < x ? 1 : -1;
  const int stepY = py < y ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    setPixel(s, px, py);
    if (px == x && py == y) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += stepX;
    }
    if (twice <= dx) {
      error += dx;
      py += stepY;
    }
  }
  moveTo(s, x, y);
}

void drawRectangle(GraphicsSurface& s, ShapeMode mode, int x1, int y1, int x2, int y2) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  if (mode == ShapeMode::Fill) {
    for (int y = top; y <= bottom; ++y) horizontalSpan(s, left, right, y);
    return;
  }
  horizontalSpan(s, left, right, top);
  horizontalSpan(s, left, right, bottom);
  for (int y = top + 1; y < bottom; ++y) {
    setPixel(s, left, y);
    setPixel(s, right, y);
  }
}

// A pixel is inside when its centre lies in the ellipse through the centres of the
// rectangle's outermost pixels. Working in doubled coordinates keeps the test exact
// in integers, so the shape is symmetric about its centre and a square of odd side
// gives the disc x^2 + y^2 <= r^2. A side of even length has no centre pixel; the
// shape one pixel narrower is drawn with its middle column (or row) doubled, so
// that every ellipse still touches all four sides of its rectangle.
void drawEllipse(GraphicsSurface& s, int x1, int y1, int x2, int y2) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  const long long oddX = (right - left) & 1;
  const long long oddY = (bottom - top) & 1;
  const long long a = right - left - oddX;  // doubled semi-axes, even
  const long long b = bottom - top - oddY;
  const long long limit = a * a * b * b;
  for (int y = top; y <= bottom; ++y) {
    const long long dy = std::abs(2LL * y - (top + bottom)) - oddY;
    const long long rowTerm = dy * dy * a * a;
    long long half = a;
    while (half >= 0 && half * half * b * b + rowTerm > limit) half -= 2;
    if (half < 0) continue;
    const long long reach = half + oddX;  // has the parity of left + right
    horizontalSpan(s, static_cast<int>((left + right - reach) / 2),
                   static_cast<int>((left + right + reach) / 2), y);
  }
}

SurfaceImage getImage(const GraphicsSurface& s, int x1, int y1, int x2, int y2) {
  SurfaceImage image;
  getImageInto(s, x1, y1, x2, y2, image);
  return image;
}

// Pixels of the rectangle that lie off the screen are not read; they come back 0.
void getImageInto(const GraphicsSurface& s, int x1, int y1, int x2, int y2, SurfaceImage& out) {
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  out.width = std::max(x1, x2) - left + 1;
  out.height = std::max(y1, y2) - top + 1;
  // Within the capacity the image already has, resize reuses its storage.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  std::uint8_t* to = out.pixels.data();
  for (int y = top; y < top + out.height; ++y) {
    for (int x = left; x < left + out.width; ++x) {
      *to++ = surface_detail::onScreen(x, y) ? s.pixels[y * kScreenWidth + x] : 0;
    }
  }
}

}  // namespace quendra
