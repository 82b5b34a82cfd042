/*
 * Checks the text of option values and formats numbers and messages. The readers either return a
 * value within their limits or leave through refuse, which throws BadOption for parseOptions to
 * turn into exit status 2. addTextOptions only binds strings to the app, so the readers have to
 * run after the parse has filled them.
 */
#include "request/option_values.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "request/option_spelling.h"

namespace quendra {

void refuse(const std::string& option, const std::string& accepts, const std::string& got,
            const std::string& nearest) {
  throw BadOption{option + " accepts " + accepts + "; got '" + got + "'" +
                  (nearest.empty() ? "" : "; did you mean " + nearest + "?")};
}

long wholeNumber(const std::string& option, const std::string& text, long low, long high,
                 const std::string& accepts) {
  long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars reports overflow as an error and takes no leading blank or plus sign; comparing
  // stop with end refuses trailing text such as 12abc.
  if (text.empty() || error != std::errc{} || stop != end || value < low || value > high) {
    refuse(option, accepts, text);
  }
  return value;
}

double positiveReal(const std::string& option, const std::string& text,
                    const std::string& accepts) {
  char* stop = nullptr;
  const double value = std::strtod(text.c_str(), &stop);
  // 1e400 overflows to infinity and 1e-400 may underflow to 0; both are refused here, as is nan.
  if (text.empty() || stop != text.c_str() + text.size() || !std::isfinite(value) || !(value > 0)) {
    refuse(option, accepts, text);
  }
  return value;
}

std::int16_t choice(const std::string& option, const std::string& text,
                    std::initializer_list<std::string_view> names) {
  std::int16_t code = 1;
  for (std::string_view name : names) {
    if (sameIgnoringCase(text, name)) return code;
    ++code;
  }
  std::string accepts;
  int k = 0;
  for (std::string_view name : names) {
    ++k;
    // Three names a, b and c read "a, b or c".
    if (k > 1) accepts += k == static_cast<int>(names.size()) ? " or " : ", ";
    accepts += name;
  }
  refuse(option, accepts, text, nearestSpelling(text, names));
}

std::string shortest(double value) {
  char buffer[32];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars writes no terminating zero, so the end pointer sets the length; the longest double
  // takes 24 characters.
  return std::string(buffer, written.ptr);
}

std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void addTextOptions(CLI::App& app, const std::string& group,
                    std::initializer_list<TextOption> options) {
  // CLI11 keeps a reference to *option.value, so those strings must outlive the parse.
  for (const TextOption& option : options) {
    app.add_option(option.name, *option.value, option.help)
        ->type_name(option.typeName)
        ->group(group);
  }
}

}  // namespace quendra
