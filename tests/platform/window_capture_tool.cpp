// Test tool: reads the pixels of an X window from the X server and compares
// them with a PNG of the 640 x 480 surface.
//
//   window_capture_tool WINDOW_ID SURFACE_PNG LEFT TOP WIDTH HEIGHT [STRIP]
//
// The picture must fill the rectangle LEFT, TOP, WIDTH x HEIGHT of the window,
// window pixel (x, y) showing surface pixel ((x - LEFT) * 640 / WIDTH,
// (y - TOP) * 480 / HEIGHT), and every pixel outside it must be black, except
// in the STRIP rows below the picture (as wide as it), which must hold some
// lit pixels. It prints a checksum of those rows, so that a caller can see
// the strip change. SURFACE_PNG "-" checks the strip alone.
//
// Exit status 0 when every window pixel is as expected, 1 otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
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
  if (argc != 7 && argc != 8) {
    std::fputs("usage: window_capture_tool WINDOW_ID SURFACE_PNG LEFT TOP WIDTH HEIGHT [STRIP]\n",
               stderr);
    return 2;
  }
  const int left = std::atoi(argv[3]);
  const int top = std::atoi(argv[4]);
  const int width = std::atoi(argv[5]);
  const int height = std::atoi(argv[6]);
  const int strip = argc == 8 ? std::atoi(argv[7]) : 0;
  if (width <= 0 || height <= 0 || strip < 0) {
    std::fputs("the picture's rectangle needs a positive size\n", stderr);
    return 2;
  }
  const bool stripOnly = std::string_view(argv[2]) == "-";
  std::vector<std::uint32_t> surface;
  if (!stripOnly && !readSurface(argv[2], surface)) {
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
  const int redShift = shiftOf(image->red_mask);
  const int greenShift = shiftOf(image->green_mask);
  const int blueShift = shiftOf(image->blue_mask);
  long wrong = 0;
  long shown = 0;
  long lit = 0;
  std::uint32_t stripSum = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      const std::uint32_t rgb =
          static_cast<std::uint32_t>(((pixel & image->red_mask) >> redShift) << 16 |
                                     ((pixel & image->green_mask) >> greenShift) << 8 |
                                     ((pixel & image->blue_mask) >> blueShift));
      const bool across = x >= left && x < left + width;
      const bool inside = across && y >= top && y < top + height;
      if (across && y >= top + height && y < top + height + strip) {
        lit += rgb != 0;
        stripSum = stripSum * 31 + rgb;
        continue;
      }
      if (stripOnly) continue;
      std::uint32_t expected = 0;
      if (inside) {
        const long sx = static_cast<long>(x - left) * kWidth / width;
        const long sy = static_cast<long>(y - top) * kHeight / height;
        expected = surface[static_cast<size_t>(sy * kWidth + sx)];
      }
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
  std::printf("window %d x %d, picture %d x %d at %d,%d: %ld of %ld pixels differ", w, h, width,
              height, left, top, wrong, static_cast<long>(w) * h);
  if (strip > 0) std::printf("; strip %ld lit, checksum %08x", lit, stripSum);
  std::printf("\n");
  const bool whole = stripOnly || shown == static_cast<long>(width) * height;
  if (!whole) std::fputs("the picture does not lie wholly in the window\n", stderr);
  if (strip > 0 && lit == 0) std::fputs("the strip below the picture is empty\n", stderr);
  return wrong == 0 && whole && (strip == 0 || lit > 0) ? 0 : 1;
}
