#include "model/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendra {
namespace {

TEST(Spelling, NearestSpellingIsOfferedOnlyWhenItIsNearEnough) {
  const std::vector<std::string> names = {"--temperature",     "--molecules", "--molecules-as",
                                          "--molar-mass",      "--seed",      "--seeds",
                                          "--packing-fraction"};
  struct Case {
    const char* typed;
    const char* nearest;  // "" for none
  };
  const Case cases[] = {
      {"--temprature", "--temperature"},    // two letters swapped and one lost
      {"--TEMPERATURE", "--temperature"},   // case
      {"--temp", "--temperature"},          // a unique beginning
      {"--mol", ""},                        // the beginning of three options
      {"--seeeds", "--seeds"},              // the nearer of two
      {"--sead", "--seed"},                 // one letter off a short name
      {"--packing", "--packing-fraction"},  // a unique beginning
      {"--colour", ""},                     // nothing like it
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearestSpelling(c.typed, names), c.nearest) << c.typed;
  }
  EXPECT_EQ(nearestSpelling("argn", {"helium", "argon", "krypton"}), "argon");
  EXPECT_EQ(nearestSpelling("xx", {"cube", "sphere"}), "");
}

}  // namespace
}  // namespace quendra
