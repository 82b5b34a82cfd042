/*
 * Checks checkCommandLine against a small option table of its own; the result is empty when the
 * command line is well formed and otherwise holds the message to show.
 */
#include "request/option_spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendra {
namespace {

TEST(OptionSpelling, ValuesThatLookLikeOptionsAreStillValues) {
  const std::vector<KnownOption> options = {{"--seed", "S", "random seed", false, false},
                                            {"--headless", "", "no window", false, false},
                                            {"--collect", "DIR", "result dirs", true, true}};
  // -5 starts with a dash like an option, yet must be taken as the seed, both as a separate word
  // and after an equals sign.
  EXPECT_FALSE(checkCommandLine(std::vector<std::string>{"--seed", "-5"}, options, "x --help"));
  EXPECT_FALSE(checkCommandLine(std::vector<std::string>{"--seed=-5", "--headless"}, options,
                                "x --help"));
  // --collect takes both a and b; for an option with a single value, b would be a stray word.
  EXPECT_FALSE(checkCommandLine(std::vector<std::string>{"--collect", "a", "b", "--headless"},
                                options, "x --help"));
  const auto twice =
      checkCommandLine(std::vector<std::string>{"--headless", "--headless"}, options, "x --help");
  // Asserted first, because the next line dereferences the optional.
  ASSERT_TRUE(twice);
  EXPECT_EQ(*twice, "--headless is given twice; give it once");
  // Control bytes of an unknown option are shown escaped, never raw.
  const auto odd =
      checkCommandLine(std::vector<std::string>{"--\x1b[31mred"}, options, "x --help");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->find('\x1b'), std::string::npos) << *odd;
  EXPECT_NE(odd->find("\\x1B"), std::string::npos) << *odd;
}

}  // namespace
}  // namespace quendra
