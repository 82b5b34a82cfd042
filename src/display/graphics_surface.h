// The 640 x 480 screen of 16 colour indices that the display draws on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quendra {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

enum class ShapeMode { Border, Fill };
enum class PutAction { Replace, And, Or };

// A rectangle of colour indices, row by row from the top.
struct SurfaceImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

struct GraphicsSurface {
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kScreenWidth * kScreenHeight, 15);
  int color = 15;
  int currentX = 0;
  int currentY = 0;
};

namespace surface_detail {

inline bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

}  // namespace surface_detail

int setColor(GraphicsSurface& s, int c);  // returns the previous colour

// The pixel calls are inline: the point styles make two for every molecule at
// every event. The screen holds 4-bit indices, so only the low four bits of the
// colour reach it.
inline void setPixel(GraphicsSurface& s, int x, int y) {
  if (surface_detail::onScreen(x, y))
    s.pixels[y * kScreenWidth + x] = static_cast<std::uint8_t>(s.color & 15);
}

inline int getPixel(const GraphicsSurface& s, int x, int y) {  // -1 off the screen
  return surface_detail::onScreen(x, y) ? s.pixels[y * kScreenWidth + x] : -1;
}

void moveTo(GraphicsSurface& s, int x, int y);
void lineTo(GraphicsSurface& s, int x, int y);
void drawRectangle(GraphicsSurface& s, ShapeMode mode, int x1, int y1, int x2, int y2);
void drawEllipse(GraphicsSurface& s, int x1, int y1, int x2, int y2);
SurfaceImage getImage(const GraphicsSurface& s, int x1, int y1, int x2, int y2);
// Writes into an image already sized for the rectangle; allocates nothing.
void getImageInto(const GraphicsSurface& s, int x1, int y1, int x2, int y2, SurfaceImage& out);

namespace surface_detail {

template <class Word>
inline Word loadWord(const std::uint8_t* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <class Word>
inline void storeWord(std::uint8_t* p, Word w) {
  std::memcpy(p, &w, sizeof w);
}

// The screen's word at `to + k` combined with the images' words at `rows + k`.
template <class Word, class Combine, class... Rows>
inline Word combinedWord(const std::uint8_t* to, int k, Combine combine, const Rows*... rows) {
  return static_cast<Word>(combine(loadWord<Word>(to + k), loadWord<Word>(rows + k)...));
}

// Combines each row of the images with the screen under it, a word of pixels at a
// time. A row whose width is not a multiple of eight ends on a whole word that
// overlaps the one before it, and a row narrower than eight is two overlapping
// words of four, two or one. Each word is worked out from the screen as it was
// before the row was written, so the pixels two words share get the same value
// from both. Reading a row's words before writing any also spares the processor
// a read that straddles a write still in flight, which waits for the write.
template <class Word, class Combine, class... Rows>
inline void combineShortRows(std::uint8_t* to, int width, int height, Combine combine,
                             const Rows*... rows) {
  const int last = width - static_cast<int>(sizeof(Word));
  for (int row = 0; row < height; ++row, to += kScreenWidth) {
    const Word first = combinedWord<Word>(to, 0, combine, rows...);
    const Word end = combinedWord<Word>(to, last, combine, rows...);
    storeWord(to, first);
    storeWord(to + last, end);
    ((rows += width), ...);
  }
}

template <class Combine, class... Rows>
inline void combineRows(std::uint8_t* to, int width, int height, Combine combine,
                        const Rows*... rows) {
  if (width < 2) return combineShortRows<std::uint8_t>(to, width, height, combine, rows...);
  if (width < 4) return combineShortRows<std::uint16_t>(to, width, height, combine, rows...);
  if (width < 8) return combineShortRows<std::uint32_t>(to, width, height, combine, rows...);
  if (width <= 16) return combineShortRows<std::uint64_t>(to, width, height, combine, rows...);
  const int last = width - 8;
  for (int row = 0; row < height; ++row, to += kScreenWidth) {
    const std::uint64_t end = combinedWord<std::uint64_t>(to, last, combine, rows...);
    for (int k = 0; k < last; k += 8) {
      storeWord(to + k, combinedWord<std::uint64_t>(to, k, combine, rows...));
    }
    storeWord(to + last, end);
    ((rows += width), ...);
  }
}

inline bool wholeImageOnScreen(int x, int y, int width, int height) {
  return width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= kScreenWidth &&
         y + height <= kScreenHeight;
}

}  // namespace surface_detail

// An image not wholly on the screen is not drawn at all. Inline, so that the
// molecule view's calls, two for every disc at every event, fold the action away.
inline void putImage(GraphicsSurface& s, int x, int y, const SurfaceImage& image,
                     PutAction action) {
  const int width = image.width;
  const int height = image.height;
  if (!surface_detail::wholeImageOnScreen(x, y, width, height)) return;
  const std::uint8_t* from = image.pixels.data();
  std::uint8_t* to = s.pixels.data() + y * kScreenWidth + x;
  switch (action) {
    case PutAction::Replace:
      for (int row = 0; row < height; ++row, to += kScreenWidth, from += width) {
        std::copy_n(from, width, to);
      }
      break;
    case PutAction::And:
      surface_detail::combineRows(
          to, width, height, [](auto a, auto b) { return a & b; }, from);
      break;
    case PutAction::Or:
      surface_detail::combineRows(
          to, width, height, [](auto a, auto b) { return a | b; }, from);
      break;
  }
}

// The pixels of putImage(Or) of `orImage` and then putImage(And) of `andImage`
// at the same place, in one pass: how a molecule that has not moved on the screen
// is taken off and put back. The images have the same size.
inline void putImageOrThenAnd(GraphicsSurface& s, int x, int y, const SurfaceImage& orImage,
                              const SurfaceImage& andImage) {
  const int width = andImage.width;
  const int height = andImage.height;
  if (!surface_detail::wholeImageOnScreen(x, y, width, height)) return;
  surface_detail::combineRows(
      s.pixels.data() + y * kScreenWidth + x, width, height,
      [](auto screen, auto first, auto second) { return (screen | first) & second; },
      orImage.pixels.data(), andImage.pixels.data());
}

// The standard 16-colour palette as 0xRRGGBB.
inline constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace quendra
