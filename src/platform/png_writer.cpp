/*
 * Encodes the surface's colour indices as a 4-bit palette PNG, row by row, into an atomic file.
 * writeSurfacePng owns the file, the row buffer and the error text, and encode drives libpng over
 * them. libpng reaches the file and the error text through pointers registered with it, so both
 * must outlive encode. The file is committed only after encode succeeds.
 */
#include "platform/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "io/atomic_file.h"

namespace quendra {

namespace {

constexpr int kColours = 16;

struct EncodeError {
  char message[200] = "";
};

// libpng requires that an error handler does not return, so this one keeps the message, cut to 199
// characters, and jumps back to the setjmp in encode.
void onPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<EncodeError*>(png_get_error_ptr(png));
  std::snprintf(error->message, sizeof error->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void writeToFile(png_structp png, png_bytep data, png_size_t length) {
  static_cast<AtomicFile*>(png_get_io_ptr(png))->write(data, length);
}

void flushNothing(png_structp) {}

// Everything that libpng may jump out of lives here, with no destructor to skip;
// the caller owns the file and the row buffer. Two pixels go into each byte, the
// left one in the high nibble.
bool encode(AtomicFile& file, const GraphicsSurface& surface, png_bytep row, EncodeError& error) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(error.message, sizeof error.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // An error in a later libpng call lands here again with a nonzero value. png and info are set
  // before setjmp and left alone until cleanup, so they still hold after the jump.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    if (error.message[0] == '\0')
      std::snprintf(error.message, sizeof error.message, "out of memory");
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &file, writeToFile, flushNothing);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[kColours];
  for (int c = 0; c < kColours; ++c) {
    palette[c].red = static_cast<png_byte>(kPalette[c] >> 16);
    palette[c].green = static_cast<png_byte>(kPalette[c] >> 8);
    palette[c].blue = static_cast<png_byte>(kPalette[c]);
  }
  png_set_PLTE(png, info, palette, kColours);
  png_write_info(png, info);
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* pixels = surface.pixels.data() + y * kScreenWidth;
    for (int x = 0; x < kScreenWidth; x += 2) {
      // Indices 3 and 10 pack to 0x3A; the masks keep a larger index out of its neighbour's
      // nibble.
      row[x / 2] = static_cast<png_byte>(((pixels[x] & 15) << 4) | (pixels[x + 1] & 15));
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string writeSurfacePng(const GraphicsSurface& surface, const std::string& path) {
  AtomicFile file;
  if (std::string failure = file.open(path); !failure.empty()) return failure;
  std::vector<png_byte> row(kScreenWidth / 2);
  EncodeError error;
  if (!encode(file, surface, row.data(), error)) {
    return "cannot write " + path + " as PNG: " + error.message;
  }
  return file.commit();
}

}  // namespace quendra
