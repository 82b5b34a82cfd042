// The front end's named options: what the teacher types, checked and turned
// into the fourteen words of a run.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "request/option_spelling.h"
#include "fastengine/fast_gas.h"
#include "request/fast_run_options.h"
#include "request/run_words.h"

namespace quendra {

// A gas that shows collisions and the approach of the speed histogram to the
// Maxwell-Boltzmann curve, and ends by itself.
inline constexpr double kDefaultPackingFraction = 0.05;
// Above this the random start gives up and the lattice start makes molecules
// overlap; the front end refuses denser gases.
inline constexpr double kMaxPackingFraction = 0.3;
// One GIF frame per readout for 129 to 256 molecules.
inline constexpr long kDefaultGifEvery = 8;

struct FrontEndRequest {
  RunSettings settings;            // unused when the words were given as they are
  std::vector<std::string> words;  // the words passed to the simulator
  bool wordsGiven = false;         // --words: passed through untouched
  std::string gasName;             // "argon", or "custom" when size and mass were set
  bool headless = false;
  bool fullScreen = false;  // the window opens on the whole screen
  bool everydayUnits = false;  // --units everyday: the table also in bar, degrees C, ps, nm
  long stopAfter = 0;  // Escape at this counted cycle; 0 for none
  std::string pngPath;
  std::string csvPath;
  std::string gifPath;               // an animated GIF of the screen, when given
  long gifEvery = kDefaultGifEvery;  // counted cycles between its frames
  // More than 666 molecules, or --engine fast: the fast engine runs the gas
  // headless, and settings and words are unused.
  Engine engine = Engine::Exact;
  fast::FastGasConfig fastGas;
  bool fastByMoleculeCount = false;  // the fast engine because of the count, not --engine
  bool fastSeedFromClock = false;  // seed 0: fastGas.seed is taken when the run starts
  std::string summaryPath;         // the fast run's figures as a CSV row, when given
  std::string profilePath;         // the density profile as CSV, when given
  std::string profilePngPath;      // its plot, when given
  // The fast run's last configuration as extended XYZ, and the one it starts
  // from (which sets its molecules, cube and boundary), when given.
  std::string saveConfigurationPath;
  std::string startFromPath;
  bool equilibrationGiven = false;  // --equilibration: else the settling of the gas run
  std::string gnuplot = "gnuplot";  // draws the plot: looked up on the path
};

struct OptionsOutcome {
  bool run = false;    // false: print and end with exitStatus
  int exitStatus = 0;  // 0 after --help, 2 after a bad option
  std::string text;    // help for standard output, or one error line for standard error
  FrontEndRequest request;
};

// Reads the options (program name excluded).
OptionsOutcome parseFrontEndOptions(std::span<const std::string> arguments);

// quendra's options, for a reader that passes them on (quendra sweep).
std::vector<KnownOption> frontEndOptions();

}  // namespace quendra
