/*
 * Pins down how fourteen command-line words become run parameters or one error line. Most tests
 * take a list that is accepted, change one or more words and compare the status and message.
 * Reading goes in stages: the word count, then each word as a number of its kind, then the ranges,
 * and the status tells which stage stopped it. Messages are compared in full, so new wording in
 * the reader needs the same change here.
 */
#include "model/run_parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendra {
namespace {

// A runnable command line: 100 nitrogen-like molecules at 300 K in 10^6 nm^3.
std::vector<std::string> goodWords() {
  // The real values carry a point because without one their digits would be read as fraction
  // digits.
  return {"100", "300.", "0.37", "280.", "1000000.", "2", "3", "2", "2", "-1", "0", "3", "2", "2"};
}

// Here k counts from 1, as the error messages do, and must lie in 1..14: 0 would wrap to a huge
// index.
std::vector<std::string> withWord(int k, std::string word) {
  std::vector<std::string> words = goodWords();
  words[static_cast<std::size_t>(k - 1)] = std::move(word);
  return words;
}

TEST(ReadRunParameters, FillsEveryFieldInCommandLineOrder) {
  const ReadResult read = readRunParameters(goodWords());
  // A failed reading stops the test here and prints its message, instead of a string of field
  // mismatches.
  ASSERT_EQ(read.status, ReadStatus::Ok) << read.message;
  EXPECT_TRUE(read.message.empty());
  const RunParameters& p = read.parameters;
  EXPECT_EQ(p.moleculeCount, 100);
  EXPECT_EQ(p.temperature, 300.0);
  EXPECT_EQ(p.diameter, 0.37);
  EXPECT_EQ(p.molarMass, 280.0);
  EXPECT_EQ(p.volume, 1e6);
  EXPECT_EQ(p.placement, 2);
  EXPECT_EQ(p.velocityDistribution, 3);
  EXPECT_EQ(p.container, 2);
  EXPECT_EQ(p.pairCollisions, 2);
  EXPECT_EQ(p.seed, -1);
  EXPECT_EQ(p.cycleLimit, 0);
  EXPECT_EQ(p.moleculeStyle, 3);
  EXPECT_EQ(p.histogramStyle, 2);
  EXPECT_EQ(p.boundary, 2);
}

TEST(ReadRunParameters, ReadsWordsAsFixedFields) {
  // A real without a point has ten implied fraction digits, and is then small but runnable.
  ReadResult read = readRunParameters(withWord(2, "300"));
  ASSERT_EQ(read.status, ReadStatus::Ok) << read.message;
  // 300 is taken as 300 / 10^10 = 3.0e-8, which is still above 0 and so passes the range check.
  EXPECT_EQ(read.parameters.temperature, 3.0e-8);

  // Only the first sixteen characters of a word count.
  read = readRunParameters(withWord(5, "1000000.000000009"));
  ASSERT_EQ(read.status, ReadStatus::Ok) << read.message;
  // The closing 9 is the seventeenth character. A double near 1e6 could hold that difference, so
  // exact equality shows the digit was dropped.
  EXPECT_EQ(read.parameters.volume, 1e6);

  // Seed and cycle limit take every 16-bit value.
  std::vector<std::string> words = goodWords();
  // Indices count from 0, so these are words 10 and 11.
  words[9] = "-32768";
  words[10] = "32767";
  read = readRunParameters(words);
  ASSERT_EQ(read.status, ReadStatus::Ok) << read.message;
  EXPECT_EQ(read.parameters.seed, -32768);
  EXPECT_EQ(read.parameters.cycleLimit, 32767);
}

TEST(ReadRunParameters, RejectsAnyWordCountButFourteen) {
  for (const std::size_t count : {0u, 13u, 15u}) {
    std::vector<std::string> words = goodWords();
    // Shortens the list for 0 and 13, and appends "1" for 15. The added word is a valid number, so
    // only the count can be at fault.
    words.resize(count, "1");
    const ReadResult read = readRunParameters(words);
    EXPECT_EQ(read.status, ReadStatus::BadWordCount) << count;
  }
}

// One changed word and the whole message it must cause; position counts from 1, as in withWord.
struct WordFaultCase {
  int position;
  const char* word;
  const char* message;
};

TEST(ReadRunParameters, NamesTheFirstWordThatIsNotANumberOfItsKind) {
  // An integer beyond 16 bits is a bad number, not a refusal: 40000 stops here, while 700 is read
  // and only then refused. Blanks around a word are left out of the quotation, but a carriage
  // return or line feed is kept and escaped. An exponent too large for a double, written with E or
  // D, has its own message.
  const WordFaultCase cases[] = {
      {6, "1.5", "quendra-sim: word 6 (placement) \"1.5\" is not an integer"},
      {1, "40000", "quendra-sim: word 1 (moleculeCount) \"40000\" is outside -32768..32767"},
      {1, "1234567", "quendra-sim: word 1 (moleculeCount) \"1234567\" is outside -32768..32767"},
      {10, "-32769", "quendra-sim: word 10 (seed) \"-32769\" is outside -32768..32767"},
      {14, "  x ", "quendra-sim: word 14 (boundary) \"x\" is not an integer"},
      {2, "warm", "quendra-sim: word 2 (temperature) \"warm\" is not a number"},
      {3, "1.0E999", "quendra-sim: word 3 (diameter) \"1.0E999\" is not a finite number"},
      {5, "-1D400", "quendra-sim: word 5 (volume) \"-1D400\" is not a finite number"},
      // Unprintable bytes are shown escaped, so the report stays one line.
      {5, "\r\n1.\x7f\xe9",
       "quendra-sim: word 5 (volume) \"\\x0D\\x0A1.\\x7F\\xE9\" is not a number"},
  };
  for (const WordFaultCase& c : cases) {
    const ReadResult read = readRunParameters(withWord(c.position, c.word));
    EXPECT_EQ(read.status, ReadStatus::BadNumber) << c.word;
    EXPECT_EQ(read.message, c.message);
  }
}

TEST(ReadRunParameters, ReportsOnlyTheEarliestBadWord) {
  std::vector<std::string> words = goodWords();
  words[11] = "big";
  words[2] = "thin";
  words[0] = "700";  // refusable, but refusals wait until every word has been read
  // Three faults compete: word 1 is out of range, words 3 and 12 are not numbers. Word 3 wins,
  // since a bad number outranks a range fault at an earlier position.
  const ReadResult read = readRunParameters(words);
  EXPECT_EQ(read.status, ReadStatus::BadNumber);
  EXPECT_EQ(read.message, "quendra-sim: word 3 (diameter) \"thin\" is not a number");
}

TEST(ReadRunParameters, RefusesValuesTheSimulatorCannotRun) {
  // An empty word reads as 0, so it is refused for its value. -1.0E-999 underflows to negative
  // zero, which counts as a number, prints as -0 and fails the test for greater than 0. Seed and
  // cycle limit have no case because their whole 16-bit range is accepted.
  const WordFaultCase cases[] = {
      {1, "700", "quendra-sim: moleculeCount 700 is outside 1..666"},
      {1, "0", "quendra-sim: moleculeCount 0 is outside 1..666"},
      {2, "-5.", "quendra-sim: temperature -5 must be a finite number greater than 0"},
      {3, "0.", "quendra-sim: diameter 0 must be a finite number greater than 0"},
      {4, "", "quendra-sim: molarMass 0 must be a finite number greater than 0"},
      {5, "-1.0E-999", "quendra-sim: volume -0 must be a finite number greater than 0"},
      {6, "3", "quendra-sim: placement 3 is outside 1..2"},
      {7, "0", "quendra-sim: velocityDistribution 0 is outside 1..3"},
      {8, "3", "quendra-sim: container 3 is outside 1..2"},
      {9, "-2", "quendra-sim: pairCollisions -2 is outside 1..2"},
      {12, "4", "quendra-sim: moleculeStyle 4 is outside 1..3"},
      {13, "0", "quendra-sim: histogramStyle 0 is outside 1..2"},
      {14, "3", "quendra-sim: boundary 3 is outside 1..2"},
  };
  for (const WordFaultCase& c : cases) {
    const ReadResult read = readRunParameters(withWord(c.position, c.word));
    EXPECT_EQ(read.status, ReadStatus::Refused) << c.word;
    EXPECT_EQ(read.message, c.message);
  }
}

TEST(ReadRunParameters, RefusesInParameterOrder) {
  std::vector<std::string> words = goodWords();
  words[13] = "9";
  words[5] = "9";
  words[3] = "-280.";
  // Words 4, 6 and 14 are all out of range; the report names word 4, whatever order they were set
  // in.
  const ReadResult read = readRunParameters(words);
  EXPECT_EQ(read.status, ReadStatus::Refused);
  EXPECT_EQ(read.message, "quendra-sim: molarMass -280 must be a finite number greater than 0");
}

TEST(ParameterName, IsEmptyOutsideTheFourteenPositions) {
  // Positions count from 1, so 0 and 15 are the nearest ones outside.
  EXPECT_EQ(parameterName(1), "moleculeCount");
  EXPECT_EQ(parameterName(14), "boundary");
  EXPECT_TRUE(parameterName(0).empty());
  EXPECT_TRUE(parameterName(15).empty());
}

}  // namespace
}  // namespace quendra
