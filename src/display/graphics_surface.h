// The 640 x 480 screen of 16 colour indices that the display draws on.
#pragma once

#include <cstdint>
#include <vector>

namespace quendra {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

enum class ShapeMode { border, fill };
enum class PutAction { replace, and_, or_ };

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

int setColor(GraphicsSurface& s, int c);  // returns the previous colour
void setPixel(GraphicsSurface& s, int x, int y);
int getPixel(const GraphicsSurface& s, int x, int y);  // -1 off the screen
void moveTo(GraphicsSurface& s, int x, int y);
void lineTo(GraphicsSurface& s, int x, int y);
void drawRectangle(GraphicsSurface& s, ShapeMode mode, int x1, int y1, int x2, int y2);
void drawEllipse(GraphicsSurface& s, int x1, int y1, int x2, int y2);
SurfaceImage getImage(const GraphicsSurface& s, int x1, int y1, int x2, int y2);
// Writes into an image already sized for the rectangle; allocates nothing.
void getImageInto(const GraphicsSurface& s, int x1, int y1, int x2, int y2, SurfaceImage& out);
void putImage(GraphicsSurface& s, int x, int y, const SurfaceImage& image, PutAction action);

// The standard 16-colour palette as 0xRRGGBB.
inline constexpr std::uint32_t kPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

}  // namespace quendra
