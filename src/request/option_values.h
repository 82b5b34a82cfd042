// Reading command-line option values, shared by the runs' options and the
// sweep's: each check refuses a bad value with the one line that names the
// option and what it accepts, and the options are declared from a table.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace quendra {

// A value that fails a check: the one line that names the option and what it accepts.
struct BadOption {
  std::string line;
};

// Throws BadOption: "OPTION accepts ACCEPTS; got 'GOT'", and "; did you mean
// NEAREST?" when there is a nearest spelling.
[[noreturn]] void refuse(const std::string& option, const std::string& accepts,
                         const std::string& got, const std::string& nearest = {});

// A whole number from low to high.
long wholeNumber(const std::string& option, const std::string& text, long low, long high,
                 const std::string& accepts);
// A finite number above 0.
double positiveReal(const std::string& option, const std::string& text, const std::string& accepts);
// The code of a named choice: the first name is code 1, the next 2, ...
// Names are read in any case; a misspelt one is refused with the nearest.
std::int16_t choice(const std::string& option, const std::string& text,
                    std::initializer_list<std::string_view> names);

// The shortest text that reads back as the value.
std::string shortest(double value);
// CLI11's words on one line.
std::string oneLine(std::string text);

// An option that takes a text, read by the checks above after the parse.
struct TextOption {
  const char* name;
  std::string* value;
  std::string help;
  const char* typeName;
};
void addTextOptions(CLI::App& app, const std::string& group,
                    std::initializer_list<TextOption> options);

struct ParsedOptions {
  bool proceed = false;  // the options were read and checked
  int exitStatus = 0;    // 2 for bad options
  std::string text;      // the help, or the line that says what was wrong
};

// Parses the arguments (program name excluded) with `app`, then calls
// `check()`, which throws BadOption on a bad value. `program` starts every
// complaint.
template <typename Check>
ParsedOptions parseOptions(CLI::App& app, const std::string& program,
                           std::span<const std::string> arguments, Check check) {
  ParsedOptions outcome;
  std::vector<const char*> argv{program.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
    check();
    outcome.proceed = true;
  } catch (const CLI::CallForHelp&) {
    outcome.text = app.help();
  } catch (const CLI::CallForVersion& version) {
    outcome.text = std::string(version.what()) + "\n";
  } catch (const CLI::ParseError& error) {
    outcome.exitStatus = 2;
    outcome.text =
        program + ": " + oneLine(error.what()) + " (" + program + " --help lists the options)";
  } catch (const BadOption& bad) {
    outcome.exitStatus = 2;
    outcome.text = program + ": " + bad.line;
  }
  return outcome;
}

}  // namespace quendra
