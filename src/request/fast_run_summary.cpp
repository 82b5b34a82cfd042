/*
 * Writes a fast run as a CSV header and row, and reads such text back into a map from column name
 * to number. The engine supplies its own columns and the front end appends sizes, wall hits,
 * boundary pressure, profile figures and the cut-short flag. Header and row are built separately,
 * so their order must be changed together. A missing figure is written as nan, which the reader
 * accepts as a number.
 */
#include "request/fast_run_summary.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "request/frontend_options.h"
#include "request/profile_output.h"
#include "request/result_table.h"
#include "io/atomic_file.h"
#include "model/run_parameters.h"
#include "model/theory.h"

namespace quendra {

namespace {

// Ten significant digits, so a value read back can differ from the run's beyond the tenth.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// A figure and its error, each nan where the run has none.
std::string figureFields(const std::optional<MeasuredFigure>& figure) {
  constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
  if (!figure) return number(kNoValue) + ',' + number(kNoValue);
  return number(figure->value) + ',' + number(figure->error.value_or(kNoValue));
}

// Empty fields are kept: "a,,b" gives three fields and an empty line gives one. Quotes have no
// special meaning.
std::vector<std::string> fields(std::string_view line) {
  std::vector<std::string> result;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    result.emplace_back(
        line.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return result;
}

// Cuts the first line off `text`, which then starts after the newline; a carriage return before it
// is dropped.
std::string_view takeLine(std::string_view& text) {
  const size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::string fastSummaryHeader() {
  return fast::fastGasCsvHeader() +
         ",diameter_m,molecule_mass_kg,volume_m3,wall_hits,boundary_pressure,"
         "boundary_pressure_error," +
         kProfileSummaryColumns + ",cut_short";
}

std::string fastSummaryRow(const fast::FastGasResult& r) {
  // The rate times the counted time gives back the count it was made of.
  const double wallHits = std::round(r.wallHitRate.value * r.simulatedTime);
  ProfileSummary profile;
  // Without a profile the optional figures stay empty and figureFields prints them as nan.
  if (r.config.densityProfile) {
    profile =
        profileSummaryOf(readProfile(r.profile), r.config.boundary == fast::Boundary::Reflecting,
                         r.config.diameter, r.theory.idealPressure);
  }
  const std::optional<MeasuredFigure> contactDensity =
      profile.contact ? std::optional(profile.contact->density) : std::nullopt;
  const std::optional<MeasuredFigure> contactPressure =
      profile.contact ? std::optional(profile.contact->pressure) : std::nullopt;
  // After the engine's fields come six of the front end's, six of the profile and the flag, in the
  // order of fastSummaryHeader.
  return fast::fastGasCsvRow(r) + ',' + number(r.config.diameter) + ',' +
         number(r.config.moleculeMass) + ',' + number(r.theory.volume) + ',' + number(wallHits) +
         ',' + number(r.boundaryPressure.value) + ',' + number(r.boundaryPressure.error) + ',' +
         figureFields(contactDensity) + ',' + figureFields(contactPressure) + ',' +
         figureFields(profile.middlePackingFraction) + (r.cutShort ? ",1" : ",0");
}

std::string writeFastSummary(const fast::FastGasResult& result, const std::string& path) {
  return writeFileAtomically(path, fastSummaryHeader() + '\n' + fastSummaryRow(result) + '\n');
}

std::optional<std::map<std::string, double>> parseFastSummary(std::string_view text,
                                                              std::string& reason) {
  const std::vector<std::string> names = fields(takeLine(text));
  const std::string_view rowLine = takeLine(text);
  // The calls run left to right and each consumes text. One blank line after the row is accepted;
  // anything further is refused.
  if (rowLine.empty() || !takeLine(text).empty() || !text.empty()) {
    reason = "the summary is not a header and one row under it";
    return std::nullopt;
  }
  const std::vector<std::string> values = fields(rowLine);
  // The loop below uses one index for both lists, so their lengths must agree first.
  if (values.size() != names.size()) {
    reason = "the summary's row has " + std::to_string(values.size()) + " fields under " +
             std::to_string(names.size()) + " names";
    return std::nullopt;
  }
  std::map<std::string, double> row;
  for (size_t k = 0; k < names.size(); ++k) {
    char* stop = nullptr;
    const double value = std::strtod(values[k].c_str(), &stop);
    // strtod stops at the first character it cannot use, so "1.5x" is refused. An empty field
    // would also end at the terminator and needs its own test.
    if (values[k].empty() || *stop != '\0') {
      reason = "the summary's " + names[k] + " is not a number: '" + values[k] + "'";
      return std::nullopt;
    }
    // If a name occurs twice in the header, the later value stays.
    row[names[k]] = value;
  }
  return row;
}

}  // namespace quendra
