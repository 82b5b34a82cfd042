/*
 * Turns a CLI11 app's options into a plain table and walks the raw arguments against it, stopping
 * at the first fault with a one-line message. The walk goes left to right and consumes an option's
 * value together with the option, so a value word met at the top of the loop is one too many.
 * Unknown names go through nearestSpelling for a suggestion. Nothing is stored in the app: the
 * result is a message or nullopt.
 */
#include "request/option_spelling.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <map>

namespace quendra {

namespace {

// A word that is a value, not an option: "-5", "-1e3", ".5", "-".
bool looksLikeValue(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return true;
  const char next = word[1];
  // The cast matters because isdigit is undefined for a negative char, which a byte above 0x7F can
  // be.
  return std::isdigit(static_cast<unsigned char>(next)) != 0 || next == '.';
}

// The pointer points into the caller's span and is null when no name matches exactly.
const KnownOption* findOption(std::span<const KnownOption> options, std::string_view name) {
  for (const KnownOption& option : options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string shown(std::string_view word) {
  // Long or odd words are cut and their control bytes shown as escapes.
  std::string out;
  for (char c : word.substr(0, std::min<size_t>(word.size(), 60))) {
    const auto u = static_cast<unsigned char>(c);
    // Testing the unsigned value lets bytes from 0x80 up through as they are, where a signed char
    // would compare below 0x20. An escape byte comes out as the four characters \x1B.
    if (u < 0x20 || u == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
      out += buffer;
    } else {
      out += c;
    }
  }
  if (word.size() > 60) out += "...";
  return out;
}

}  // namespace

std::vector<KnownOption> knownOptions(const CLI::App& app) {
  // Each spelling gets its own entry, so an option with two long names appears twice. An empty
  // valueName is what marks a flag for checkCommandLine, hence the VALUE fallback for an option
  // that takes a value but has no type name.
  std::vector<KnownOption> known;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      KnownOption entry;
      entry.name = "--" + name;
      if (option->get_expected_max() > 0) {  // a flag expects no value
        entry.valueName = option->get_type_name();
        if (entry.valueName.empty()) entry.valueName = "VALUE";
      }
      entry.description = option->get_description();
      entry.manyValues = option->get_expected_max() > 1;
      entry.repeatable = entry.manyValues;
      known.push_back(std::move(entry));
    }
    for (const std::string& name : option->get_snames()) {
      KnownOption entry;
      entry.name = "-" + name;
      entry.description = option->get_description();
      known.push_back(std::move(entry));
    }
  }
  return known;
}

std::optional<std::string> checkCommandLine(std::span<const std::string> arguments,
                                            std::span<const KnownOption> options,
                                            std::string_view helpCommand) {
  std::vector<std::string> names;
  for (const KnownOption& option : options) {
    // One-letter forms such as -h are two characters long and are not offered as suggestions.
    if (option.name.size() > 2) names.push_back(option.name);
  }
  const std::string help = " (" + std::string(helpCommand) + " lists the options)";
  std::map<std::string, std::string> given;  // option -> its first value
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "--") return std::string("'--' is not an option here") + help;
    if (looksLikeValue(word)) {
      const std::string previous = i > 0 ? arguments[i - 1] : std::string();
      const KnownOption* flag = findOption(options, previous);
      // With a flag just before it, the word was probably meant as that flag's value, so the
      // message names the flag.
      if (flag != nullptr && flag->valueName.empty()) {
        return previous + " takes no value; got '" + shown(word) + "'";
      }
      // For --temperature 300 400, the option took 300, so 400 arrives here with the option two
      // words back, and the message can quote both values.
      if (i >= 2 && findOption(options, arguments[i - 2]) != nullptr &&
          !findOption(options, arguments[i - 2])->valueName.empty()) {
        return arguments[i - 2] + " takes one value ('" + shown(previous) + "'); '" +
               shown(word) + "' after it belongs to no option" + help;
      }
      return "'" + shown(word) + "' is not an option, nor the value of one" + help;
    }
    // Only the first '=' separates, so a value may contain more of them; without one, npos makes
    // name the whole word.
    const size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const KnownOption* option = findOption(options, name);
    if (option == nullptr) {
      const std::string nearest = nearestSpelling(name, names);
      return "unknown option " + shown(name) +
             (nearest.empty() ? help : "; did you mean " + nearest + "?");
    }
    std::string value;
    if (!option->valueName.empty() && equals == std::string::npos) {
      // A following word counts as the value unless it is a known option, with or without =value,
      // or starts with two dashes. So -5 is accepted as a value, while --temperature --headless
      // reports a missing one.
      const bool missing = i + 1 >= arguments.size() ||
                           (!looksLikeValue(arguments[i + 1]) &&
                            (findOption(options, arguments[i + 1].substr(
                                                     0, arguments[i + 1].find('='))) != nullptr ||
                             arguments[i + 1].rfind("--", 0) == 0));
      if (missing) {
        return name + " needs a value (" + option->valueName + "): " + option->description;
      }
      // Moving i on here keeps the value from being judged as a stray word in the next round.
      value = arguments[++i];
      while (option->manyValues && i + 1 < arguments.size() && looksLikeValue(arguments[i + 1])) {
        ++i;
      }
    } else if (equals != std::string::npos) {
      value = word.substr(equals + 1);
    }
    // emplace leaves an existing entry alone, so on a repeat at->second is still the first value
    // and the message can show both.
    const auto [at, first] = given.emplace(name, value);
    if (!first && !option->repeatable) {
      if (option->valueName.empty()) return name + " is given twice; give it once";
      return name + " is given twice ('" + shown(at->second) + "' and '" + shown(value) +
             "'); give it once";
    }
  }
  return std::nullopt;
}

}  // namespace quendra
