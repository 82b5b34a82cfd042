// The fourteen command-line words of a run, written so that the simulator
// reads back exactly the values the front end means: every real carries a
// decimal point (a word without one has ten implied fraction digits) and fits
// the sixteen characters the simulator reads of a word.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quendra {

inline constexpr int kWordWidth = 16;

// The physical set-up and switches of a run, in the front end's units.
struct RunSettings {
  int molecules = 0;
  double temperature = 0;       // K
  double diameterNm = 0;        // nm
  double molarMassGPerMol = 0;  // g/mol; the word is in tenths
  double volumeNm3 = 0;         // nm^3
  std::int16_t placement = 0;
  std::int16_t velocities = 0;
  std::int16_t container = 0;
  std::int16_t collisions = 0;
  std::int16_t seed = 0;
  std::int16_t updates = 0;
  std::int16_t moleculeStyle = 0;
  std::int16_t histogramStyle = 0;
  std::int16_t boundary = 0;
};

// The decimal text of value times 10^shift, from the shortest digits that give
// value back, with a decimal point; empty when it needs more than 16 characters.
std::optional<std::string> decimalWord(double value, int shift = 0);

// The value nearest to `value` whose word fits the sixteen characters.
double fitToWord(double value);

// For a run of seed 0: the seed the clock gave and the option that repeats
// the run, as one line.
std::string clockSeedLine(int seedFromClock);

std::array<std::string, 14> fourteenWords(const RunSettings& settings);

// The words joined by single blanks, as they would be typed after quendra-sim.
std::string joinedWords(const std::array<std::string, 14>& words);

}  // namespace quendra
