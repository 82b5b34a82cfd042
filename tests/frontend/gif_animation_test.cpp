/*
 * Checks the animated GIFs by decoding them again with giflib and comparing the result with what
 * was to be recorded. Some tests drive GifAnimationWriter directly, in the order open, addFrame,
 * finish; the others go through the front end's run() and its --gif options. decodeGif lays each
 * frame over the ones before it, so that whole screens are compared and not the changed parts a
 * frame may store. pngColours reads the final screen's PNG, which gives an independent picture to
 * hold the last frame against.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/experiment_animation.h"
#include "frontend/frontend_run.h"
#include "frontend/frontend_test_support.h"
#include "request/result_table.h"
#include "platform/gif_writer.h"
#include "run/simulation.h"

namespace quendra {
namespace {

using namespace testing;  // the shared helpers, fs = std::filesystem among them

// What a standard decoder makes of the file: the frames composed one over the
// other as their disposal asks, and each frame's delay.
struct DecodedGif {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> palette;  // 0xRRGGBB
  bool loops = false;
  // One entry for each frame: the complete screen after that frame, as palette indices, row by
  // row.
  std::vector<std::vector<std::uint8_t>> screens;
  // In hundredths of a second, the unit of the GIF format.
  std::vector<int> delays;
  std::vector<int> disposals;
};

// A file that cannot be opened or decoded is recorded as a test failure and gives a DecodedGif
// without screens, so callers check the number of screens before they index them.
DecodedGif decodeGif(const fs::path& path) {
  DecodedGif decoded;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "cannot open " << path << ": " << GifErrorString(error);
    return decoded;
  }
  // Slurp reads the whole file into memory. On failure the reason is in the handle, so it is read
  // before the handle is closed.
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "cannot decode " << path << ": " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return decoded;
  }
  decoded.width = gif->SWidth;
  decoded.height = gif->SHeight;
  if (gif->SColorMap != nullptr) {
    for (int c = 0; c < gif->SColorMap->ColorCount; ++c) {
      const GifColorType& rgb = gif->SColorMap->Colors[c];
      decoded.palette.push_back(
          static_cast<std::uint32_t>(rgb.Red << 16 | rgb.Green << 8 | rgb.Blue));
    }
  }
  // Starts as the background colour and is carried from frame to frame. Nothing is restored
  // between frames, which fits the disposal DISPOSE_DO_NOT; the first test checks that the writer
  // asks for it.
  std::vector<std::uint8_t> screen(static_cast<size_t>(gif->SWidth * gif->SHeight),
                                   static_cast<std::uint8_t>(gif->SBackGroundColor));
  for (int k = 0; k < gif->ImageCount; ++k) {
    const SavedImage& image = gif->SavedImages[k];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      // Looping is asked for by an application block whose 11-byte identifier is NETSCAPE2.0. The
      // bytes have no terminating zero, so the length is checked first and then passed on.
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        decoded.loops = true;
      }
    }
    // A frame without a control block leaves delay and disposal at 0.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, k, &control);
    decoded.delays.push_back(control.DelayTime);
    decoded.disposals.push_back(control.DisposalMode);
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        // A frame covers just its own rectangle, placed by Left and Top. On a screen 10 wide, with
        // Top 2 and Left 3, the frame's pixel x = 1, y = 0 lands at index (2 + 0) * 10 + 3 + 1 =
        // 24.
        screen[static_cast<size_t>((d.Top + y) * gif->SWidth + d.Left + x)] =
            image.RasterBits[y * d.Width + x];
      }
    }
    // Stored as a copy, because the next frame is drawn over the same screen.
    decoded.screens.push_back(screen);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

// The RGB pixels of a PNG, as a standard decoder reads them.
std::vector<std::uint32_t> pngColours(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // A file that cannot be read gives an empty vector, which the caller's size check turns into a
  // failure.
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return {};
  // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format. It also makes
  // libpng convert whatever the file holds to three bytes a pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return {};
  std::vector<std::uint32_t> colours;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    colours.push_back(
        static_cast<std::uint32_t>(bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2]));
  }
  return colours;
}

using GifAnimation = testing::FrontEndRunTest;

TEST_F(GifAnimation, DecodedFramesComposeToEverySurfaceWritten) {
  // A full first frame, a change at two far corners, a frame with no change
  // (a GIF frame still needs a pixel), and colour indices above 15, which the
  // surface never holds but which must not leave the palette.
  std::vector<GraphicsSurface> surfaces(4);
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    surfaces[0].pixels[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i % 7);
  }
  surfaces[1] = surfaces[0];
  surfaces[1].pixels[5 * kScreenWidth + 3] = 12;
  // Together with the pixel at x = 3, y = 5, this makes a rectangle around the changes that spans
  // nearly the whole screen.
  surfaces[1].pixels[470 * kScreenWidth + 630] = 14;
  surfaces[2] = surfaces[1];
  surfaces[3] = surfaces[2];
  surfaces[3].pixels[100 * kScreenWidth + 200] = 0x1F;

  GifAnimationWriter writer;
  ASSERT_EQ(writer.open("frames.gif"), "");
  EXPECT_FALSE(fs::exists("frames.gif")) << "the name is taken only when the file is whole";
  // The delays are 5, 6, 7 and 8, all different, so that a delay given to the wrong frame shows.
  for (size_t k = 0; k < surfaces.size(); ++k)
    writer.addFrame(surfaces[k], 5 + static_cast<int>(k));
  EXPECT_EQ(writer.frameCount(), 4);
  ASSERT_EQ(writer.finish(), "");
  // Looks for names that begin with a dot and the target's name, as a file still being written
  // would have.
  for (const auto& entry : fs::directory_iterator(".")) {
    EXPECT_EQ(entry.path().filename().string().rfind(".frames.gif", 0), std::string::npos)
        << "a temporary file is left: " << entry.path();
  }

  const DecodedGif gif = decodeGif("frames.gif");
  EXPECT_EQ(gif.width, kScreenWidth);
  EXPECT_EQ(gif.height, kScreenHeight);
  ASSERT_EQ(gif.palette.size(), 16u);
  for (int c = 0; c < 16; ++c) EXPECT_EQ(gif.palette[static_cast<size_t>(c)], kPalette[c]);
  EXPECT_TRUE(gif.loops);
  ASSERT_EQ(gif.screens.size(), 4u);
  EXPECT_EQ(gif.delays, (std::vector<int>{5, 6, 7, 8}));
  for (int disposal : gif.disposals) EXPECT_EQ(disposal, DISPOSE_DO_NOT);
  // The fourth frame is left out here because it is not expected to come back as it was given.
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_TRUE(gif.screens[k] == surfaces[k].pixels) << "frame " << k;
  }
  std::vector<std::uint8_t> expected = surfaces[3].pixels;
  // Just the low four bits of an index are kept: 0x1F is 31, and 31 - 16 = 15, or 0x0F, the last
  // of the 16 colours.
  expected[100 * kScreenWidth + 200] = 0x0F;
  EXPECT_TRUE(gif.screens[3] == expected);
}

TEST_F(GifAnimation, AnAnimationThatCannotBeMadeLeavesNoFile) {
  GifAnimationWriter writer;
  const std::string reason = writer.open("no-such-folder/a.gif");
  EXPECT_EQ(reason, "cannot write no-such-folder/a.gif: No such file or directory");
  EXPECT_FALSE(writer.isOpen());
  {
    // The writer goes out of scope with a frame added but finish() never called, so its destructor
    // has to do the clearing up.
    GifAnimationWriter abandoned;
    ASSERT_EQ(abandoned.open("abandoned.gif"), "");
    abandoned.addFrame(GraphicsSurface{}, 10);
  }
  EXPECT_TRUE(fs::is_empty(directory_)) << "an unfinished animation is removed";
  GifAnimationWriter empty;
  ASSERT_EQ(empty.open("empty.gif"), "");
  // With no frame added there is nothing to write, so finish() returns a reason and leaves no file
  // behind.
  EXPECT_NE(empty.finish(), "");
  EXPECT_TRUE(fs::is_empty(directory_));
}

TEST_F(GifAnimation, RunGivesAFrameEveryNCountedCyclesAndEndsOnTheFinalScreen) {
  // 200 molecules show a readout every 8 counted cycles: 5 updates are 40
  // cycles, so frames at cycles 10, 20, 30 and 40, then the final screen.
  ASSERT_EQ(run({"--headless", "--molecules", "200", "--updates", "5", "--molecules-as", "dots",
                 "--gif", "run.gif", "--gif-every", "10", "--png", "final.png"}),
            0)
      << err_;
  EXPECT_NE(err_.find("run.gif"), std::string::npos) << "says where the animation went";
  const DecodedGif gif = decodeGif("run.gif");
  ASSERT_EQ(gif.screens.size(), 5u);
  EXPECT_EQ(gif.delays, (std::vector<int>{kGifFrameDelay, kGifFrameDelay, kGifFrameDelay,
                                          kGifFrameDelay, kGifFinalDelay}));
  EXPECT_FALSE(gif.screens[0] == gif.screens[1]) << "the molecules move between frames";

  const std::vector<std::uint32_t> finalScreen = pngColours("final.png");
  ASSERT_EQ(finalScreen.size(), static_cast<size_t>(kScreenWidth * kScreenHeight));
  size_t differing = 0;
  for (size_t i = 0; i < finalScreen.size(); ++i) {
    // The GIF holds palette indices and the PNG colours, so each index is looked up before
    // comparing. Differences are counted and reported once instead of failing pixel by pixel.
    if (kPalette[gif.screens.back()[i]] != finalScreen[i]) ++differing;
  }
  EXPECT_EQ(differing, 0u) << "the last frame is the final screen";

  // A run that stops on Escape between frames still ends on its final screen.
  ASSERT_EQ(run({"--headless", "--molecules", "200", "--updates", "0", "--stop-after", "25",
                 "--molecules-as", "dots", "--gif", "stopped.gif", "--gif-every", "10"}),
            0)
      << err_;
  // Frames at cycles 10 and 20, then the final screen at the stop on cycle 25, make 3.
  EXPECT_EQ(decodeGif("stopped.gif").screens.size(), 3u);
}

TEST_F(GifAnimation, RecordingChangesNoNumberOfTheRun) {
  const std::vector<std::string> common = {"--headless", "--molecules", "60",     "--updates", "6",
                                           "--boundary", "periodic",    "--seed", "9"};
  ASSERT_EQ(run(common), 0) << err_;
  const std::string plain = fileText(kResultFileName);
  std::vector<std::string> recorded = common;
  recorded.insert(recorded.end(), {"--gif", "every.gif", "--gif-every", "1"});
  ASSERT_EQ(run(recorded), 0) << err_;
  EXPECT_EQ(fileText(kResultFileName), plain);
  // A frame at each of 6 x 64 = 384 counted cycles and the final screen make 385. Recording at
  // every cycle gives it the most chances to disturb the run.
  EXPECT_EQ(decodeGif("every.gif").screens.size(), 6u * 64 + 1) << "60 molecules: 64 per readout";
}

TEST_F(GifAnimation, BadGifOptionsGetOneLineAndStatusTwo) {
  // The first case has --gif-every without the --gif it belongs to; the others give a step of zero
  // and one that is no number.
  const std::vector<std::vector<std::string>> bad = {
      {"--gif-every", "4"},
      {"--gif", "a.gif", "--gif-every", "0"},
      {"--gif", "a.gif", "--gif-every", "x"},
  };
  for (const auto& arguments : bad) {
    std::vector<std::string> full = {"--headless"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    EXPECT_EQ(run(full), 2) << arguments.back();
    EXPECT_NE(err_.find("--gif-every"), std::string::npos) << err_;
    // The first line end must also be the last character. An empty err_ would pass this
    // comparison, since both sides would then be npos, but the check before it rules that out.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
  }
  EXPECT_FALSE(fs::exists("a.gif"));

  // A file that cannot be made stops the run before it starts.
  EXPECT_EQ(run({"--headless", "--molecules", "20", "--gif", "missing/a.gif"}), 1);
  EXPECT_NE(err_.find("--gif: cannot write missing/a.gif: No such file"), std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(kResultFileName));
}

}  // namespace
}  // namespace quendra
