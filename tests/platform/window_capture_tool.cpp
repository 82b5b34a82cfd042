// Test tool: reads the pixels of an X window from the X server and compares
// them with a PNG of the 640 x 480 surface. The picture must sit at the
// largest whole scale that fits the window, centred, each surface pixel a
// sharp square of its palette colour, with black bars around it.
//
//   window_capture_tool WINDOW_ID SURFACE_PNG
//
// Exit status 0 when every window pixel is as expected, 1 otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

int shiftOf(unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

bool readSurface(const char* path, std::vector<std::uint32_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) return false;
  if (image.width != kWidth || image.height != kHeight) return false;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return false;
  rgb.resize(static_cast<size_t>(kWidth) * kHeight);
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgb[i] = (static_cast<std::uint32_t>(bytes[3 * i]) << 16) |
             (static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8) | bytes[3 * i + 2];
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: window_capture_tool WINDOW_ID SURFACE_PNG\n", stderr);
    return 2;
  }
  std::vector<std::uint32_t> surface;
  if (!readSurface(argv[2], surface)) {
    std::fprintf(stderr, "cannot read a 640 x 480 PNG from %s\n", argv[2]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("cannot open the X display\n", stderr);
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0) {
    std::fprintf(stderr, "no window %s\n", argv[1]);
    return 2;
  }
  const int w = attributes.width;
  const int h = attributes.height;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(w),
                            static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fputs("cannot read the window's pixels\n", stderr);
    return 2;
  }
  const int scale = std::min(w / kWidth, h / kHeight);
  if (scale < 1) {
    std::fprintf(stderr, "window %d x %d is smaller than the surface\n", w, h);
    return 1;
  }
  const int left = (w - kWidth * scale) / 2;
  const int top = (h - kHeight * scale) / 2;
  const int redShift = shiftOf(image->red_mask);
  const int greenShift = shiftOf(image->green_mask);
  const int blueShift = shiftOf(image->blue_mask);
  long wrong = 0;
  long shown = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const std::uint32_t rgb =
          static_cast<std::uint32_t>(((pixel & image->red_mask) >> redShift) << 16 |
                                     ((pixel & image->green_mask) >> greenShift) << 8 |
                                     ((pixel & image->blue_mask) >> blueShift));
      const int sx = (x - left) / scale;
      const int sy = (y - top) / scale;
      const bool inside = x >= left && y >= top && sx < kWidth && sy < kHeight;
      const std::uint32_t expected = inside ? surface[static_cast<size_t>(sy) * kWidth + sx] : 0;
      if (rgb != expected) {
        if (wrong < 5) {
          std::fprintf(stderr, "window pixel %d,%d is %06x, expected %06x\n", x, y, rgb,
                       expected);
        }
        ++wrong;
      }
      shown += inside;
    }
  }
  XDestroyImage(image);
  XCloseDisplay(display);
  std::printf("window %d x %d, scale %d, picture at %d,%d: %ld of %ld pixels differ\n", w, h,
              scale, left, top, wrong, static_cast<long>(w) * h);
  return wrong == 0 && shown == static_cast<long>(kWidth) * kHeight * scale * scale ? 0 : 1;
}
