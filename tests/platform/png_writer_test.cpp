/*
 * Writes a surface as a PNG into a scratch directory, reads it back with libpng and compares size,
 * palette and pixels with the source. The failure tests check that the writer returns a reason,
 * where success returns an empty string, and that nothing extra stays in the directory. The
 * fixture makes that directory before each test and removes it afterwards.
 */
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quendra {
namespace {

namespace fs = std::filesystem;

// The zero defaults make a picture that could not be opened fail the later comparisons in a
// predictable way.
struct DecodedPng {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> indices;  // one byte per pixel
};

// Reads through the classic libpng interface, unpacking to a byte per pixel.
// Returns false when libpng reports an error. Everything libpng may jump out of
// is plain data or owned by the caller.
bool readPng(std::FILE* file, DecodedPng& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no handlers given, libpng reports an error by jumping back here, so this must come before
  // the first reading call. The jump runs no destructors: a local vector or string added below
  // would break that.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int entries = 0;
  // The palette pointer refers to memory that libpng frees with its structs, so the entries are
  // copied now.
  if (png_get_PLTE(png, info, &palette, &entries) != 0)
    out.palette.assign(palette, palette + entries);
  // Packing must be requested before png_read_update_info, which applies it to info. The bit depth
  // was taken earlier and so still gives the depth in the file, not the unpacked 8.
  png_set_packing(png);
  png_read_update_info(png, info);
  out.indices.assign(static_cast<std::size_t>(out.width) * out.height, 0);
  rows.resize(out.height);
  // The row pointers lead into indices, which must not be resized until the image has been read.
  for (png_uint_32 y = 0; y < out.height; ++y) rows[y] = out.indices.data() + y * out.width;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

DecodedPng decode(const fs::path& path) {
  DecodedPng decoded;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_NE(file, nullptr) << path;
  // ASSERT_NE cannot be used in a function that returns a value, hence the explicit return.
  if (file == nullptr) return decoded;
  std::vector<png_bytep> rows;
  EXPECT_TRUE(readPng(file, decoded, rows));
  std::fclose(file);
  return decoded;
}

struct PngWriterFixture : ::testing::Test {
  PngWriterFixture() {
    // Process id and test name keep tests running in parallel apart; clearing first removes
    // leftovers of an earlier process with the same id.
    directory = fs::temp_directory_path() /
                ("quendra_png_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory);
    fs::create_directories(directory);
  }
  ~PngWriterFixture() override { fs::remove_all(directory); }

  // Colours run over 0..15. A step right adds 7 and a step down adds 3, modulo 16, so neighbours
  // always differ and swapped pixels or shifted rows show up.
  static GraphicsSurface pattern(int shift) {
    GraphicsSurface surface;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        surface.pixels[y * kScreenWidth + x] =
            static_cast<std::uint8_t>((x * 7 + y * 3 + shift) % 16);
      }
    }
    return surface;
  }

  // Comparing the whole listing with one name also proves that no temporary file stayed behind.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path directory;
};

TEST_F(PngWriterFixture, WritesAnIndexedPictureWithTheSixteenColourPalette) {
  const GraphicsSurface surface = pattern(0);
  const fs::path path = directory / "screen.png";
  ASSERT_EQ(writeSurfacePng(surface, path.string()), "");
  EXPECT_EQ(entries(), std::vector<std::string>{"screen.png"});

  const DecodedPng png = decode(path);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bitDepth, 4);
  ASSERT_EQ(png.palette.size(), 16u);
  for (int c = 0; c < 16; ++c) {
    // Packs the three bytes as red, green, blue from the high end, the layout kPalette is compared
    // in.
    const std::uint32_t rgb = (static_cast<std::uint32_t>(png.palette[c].red) << 16) |
                              (static_cast<std::uint32_t>(png.palette[c].green) << 8) |
                              png.palette[c].blue;
    EXPECT_EQ(rgb, kPalette[c]) << "colour " << c;
  }
  EXPECT_EQ(png.indices, surface.pixels);
}

TEST_F(PngWriterFixture, ReplacesAnEarlierPicture) {
  const fs::path path = directory / "screen.png";
  ASSERT_EQ(writeSurfacePng(pattern(0), path.string()), "");
  // A shift of 5 changes every pixel, so the earlier picture cannot pass for the new one.
  const GraphicsSurface second = pattern(5);
  ASSERT_EQ(writeSurfacePng(second, path.string()), "");
  EXPECT_EQ(decode(path).indices, second.pixels);
  EXPECT_EQ(entries(), std::vector<std::string>{"screen.png"});
}

TEST_F(PngWriterFixture, ReportsAFileThatCannotBeCreatedInOneLine) {
  // The parent directory does not exist, and the empty listing below shows that the writer did not
  // create it.
  const fs::path path = directory / "missing" / "screen.png";
  const std::string reason = writeSurfacePng(pattern(0), path.string());
  EXPECT_NE(reason, "");
  EXPECT_EQ(reason.find('\n'), std::string::npos);
  EXPECT_NE(reason.find("missing"), std::string::npos) << reason;
  EXPECT_TRUE(entries().empty());
}

TEST_F(PngWriterFixture, ReportsAFailedRenameAndLeavesNoTemporaryFile) {
  const fs::path path = directory / "screen.png";
  fs::create_directory(path);  // a directory cannot be replaced by a file
  EXPECT_NE(writeSurfacePng(pattern(0), path.string()), "");
  // The one entry left is the directory made above.
  EXPECT_EQ(entries(), std::vector<std::string>{"screen.png"});
  EXPECT_TRUE(fs::is_directory(path));
}

}  // namespace
}  // namespace quendra
