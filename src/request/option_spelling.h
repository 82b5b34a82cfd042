// Reading a command line before CLI11 does, so that every refusal names the
// option, what it takes and, for a misspelling, the nearest valid spelling,
// in place of CLI11's own words ("1 required K missing", "At Most 1 required
// but received 2", "not expected: 300 --temprature").
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/spelling.h"

namespace CLI {
class App;
}

namespace quendra {

struct KnownOption {
  std::string name;         // "--temperature"
  std::string valueName;    // "K"; empty for a flag
  std::string description;  // its help line, for "needs a value: ..."
  bool repeatable = false;  // may be given more than once (--collect DIR ...)
  bool manyValues = false;  // takes every word up to the next option
};

// The options of an app as the check below reads them.
std::vector<KnownOption> knownOptions(const CLI::App& app);

// The first fault of the command line, as one line without the program's name:
// an unknown option (with the nearest one), an option without its value, an
// option given twice, or a word that belongs to no option. Empty when CLI11
// can take it from here.
std::optional<std::string> checkCommandLine(std::span<const std::string> arguments,
                                            std::span<const KnownOption> options,
                                            std::string_view helpCommand);

}  // namespace quendra
