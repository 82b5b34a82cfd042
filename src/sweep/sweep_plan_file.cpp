/*
 * Turns a sweep's plan into the text of its two files and reads those files back. The writers
 * return text and leave the saving to their caller; readStoredPlan reads the options first, then
 * the plan line by line, and stops at the first fault, so a caller gets a whole plan or none.
 * Nothing is quoted, so a comma in a directory name or a line break in the options would not read
 * back as written.
 */
#include "sweep/sweep_plan_file.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string_view>

#include "request/option_values.h"
#include "frontend/result_file_reading.h"

namespace quendra {

namespace {

namespace fs = std::filesystem;

// A million runs take some 40 MB of plan.
constexpr long kLargestPlan = 256L << 20;
// The first line of a stored plan must equal this exactly, and fields are read by position, so a
// change here must go with sweepPlanRow and readPlanRow.
constexpr const char* kHeader = "run,directory,packing_fraction,seed,engine";

// The end check refuses text after the digits, such as "12x"; from_chars refuses an empty text, a
// leading space and a plus sign. Leading zeros pass, so "001" reads as 1.
bool wholeNumberIn(std::string_view text, long low, long high, long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Keeps empty fields: "a,,b" gives three parts. They point into the text of `line`, which must
// outlive them.
std::vector<std::string_view> split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = line.find(separator, start);
    parts.push_back(line.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

// Why line `number` of the plan is not the row of run `number - 1`, or empty.
std::string readPlanRow(std::string_view line, size_t expected, PlannedRun& run) {
  const std::vector<std::string_view> fields = split(line, ',');
  if (fields.size() != 5) return "it has not the 5 fields of the header";
  long number = 0;
  if (!wholeNumberIn(fields[0], 1, 10'000'000, number) || static_cast<size_t>(number) != expected) {
    return "its run is not " + std::to_string(expected);
  }
  run.number = static_cast<int>(number);
  run.directoryName = std::string(fields[1]);
  // substr throws when its start is past the end, so a name shorter than "run-" is cut at its own
  // length and left to the prefix check below. Digits must fill the rest, so the name can hold no
  // slash.
  const std::string_view digits = fields[1].substr(std::min<size_t>(4, fields[1].size()));
  long ignored = 0;
  if (!fields[1].starts_with("run-") || !wholeNumberIn(digits, 1, 10'000'000, ignored)) {
    return "its directory is not run- and a number";
  }
  const std::string fraction(fields[2]);
  char* stop = nullptr;
  run.packingFraction = std::strtod(fraction.c_str(), &stop);
  // The negated test also refuses NaN, which strtod accepts. The limit lies just above 0.7405, the
  // densest packing of equal spheres.
  if (fraction.empty() || *stop != '\0' ||
      !(run.packingFraction > 0 && run.packingFraction < 0.75)) {
    return "its packing fraction is not one spheres can have";
  }
  long seed = 0;
  if (!wholeNumberIn(fields[3], 1, 32767, seed)) return "its seed is not one of 1 to 32767";
  run.seed = static_cast<int>(seed);
  if (fields[4] != "exact" && fields[4] != "fast") return "its engine is not exact or fast";
  run.fast = fields[4] == "fast";
  return {};
}

// The options file's lines: "options ...", then "jobs" and "slurm M T SCRIPT" where printed.
std::string readOptionsLines(const std::string& text, StoredPlan& plan) {
  std::istringstream stream(text);
  bool hasOptions = false;
  for (std::string line; std::getline(stream, line);) {
    const std::string_view view(line);
    if (view.starts_with("options ")) {
      plan.options = line.substr(8);
      hasOptions = true;
    } else if (view == "jobs") {
      plan.jobsPrinted = true;
    } else if (view.starts_with("slurm ")) {
      const std::vector<std::string_view> parts = split(view.substr(6), ' ');
      long perTask = 0;
      long perArray = 0;
      if (parts.size() < 3 || !wholeNumberIn(parts[0], 1, 1'000'000, perTask) ||
          !wholeNumberIn(parts[1], 1, 100'000'000, perArray)) {
        return "its slurm line is not: slurm RUNS-PER-TASK TASKS-PER-ARRAY SCRIPT";
      }
      // The script's path is cut from the line, not taken from parts[2], so that its spaces
      // survive. In "slurm 10 999 /a b.sh" it starts at 6 + 2 + 1 + 3 + 1 = 13.
      const size_t scriptAt = 6 + parts[0].size() + 1 + parts[1].size() + 1;
      plan.slurm =
          SlurmArrays{line.substr(scriptAt), static_cast<int>(perTask), static_cast<int>(perArray)};
    } else {
      return "it holds a line that is none of options, jobs and slurm";
    }
  }
  if (!hasOptions) return "it has no options line";
  return {};
}

}  // namespace

std::string sweepPlanHeader() {
  return std::string(kHeader) + '\n';
}

std::string sweepPlanRow(const PlannedRun& run) {
  return std::to_string(run.number) + ',' + run.directoryName + ',' +
         shortest(run.packingFraction) + ',' + std::to_string(run.seed) + ',' +
         (run.fast ? "fast" : "exact") + '\n';
}

std::string sweepOptionsText(const StoredPlan& plan) {
  std::string text = "options " + plan.options + '\n';
  if (plan.jobsPrinted) text += "jobs\n";
  if (plan.slurm) {
    text += "slurm " + std::to_string(plan.slurm->runsPerTask) + ' ' +
            std::to_string(plan.slurm->tasksPerArray) + ' ' + plan.slurm->script + '\n';
  }
  return text;
}

std::optional<StoredPlan> readStoredPlan(const std::string& directory, std::string& reason) {
  reason.clear();
  const fs::path options = fs::path(directory) / kSweepOptionsName;
  const fs::path runs = fs::path(directory) / kSweepPlanName;
  std::error_code error;
  const bool hasOptions = fs::exists(fs::symlink_status(options, error));
  const bool hasRuns = fs::exists(fs::symlink_status(runs, error));
  // A dangling link counts as present, and one file without the other goes on to the reads below,
  // so neither passes for a directory without a plan.
  if (!hasOptions && !hasRuns) return std::nullopt;
  StoredPlan plan;
  const std::optional<std::string> optionsText = readWholeFile(options.string(), reason);
  if (!optionsText) return std::nullopt;
  if (const std::string fault = readOptionsLines(*optionsText, plan); !fault.empty()) {
    reason = options.string() + ": " + fault;
    return std::nullopt;
  }
  const std::optional<std::string> text = readWholeFile(runs.string(), reason, kLargestPlan);
  if (!text) return std::nullopt;
  std::string_view rest(*text);
  size_t lineNumber = 0;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    // When the last line has no line break, npos + 1 would wrap to 0 and the same line would come
    // round for ever. A final line break adds no blank line.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;
    std::string fault;
    if (lineNumber == 1) {
      if (line != kHeader) fault = std::string("it is not the header ") + kHeader;
    } else {
      PlannedRun run;
      fault = readPlanRow(line, lineNumber - 1, run);
      plan.runs.push_back(std::move(run));
    }
    if (!fault.empty()) {
      reason = runs.string() + ": line " + std::to_string(lineNumber) + ": " + fault;
      return std::nullopt;
    }
  }
  if (plan.runs.empty()) {
    reason = runs.string() + ": it lists no run";
    return std::nullopt;
  }
  return plan;
}

std::string numberRanges(const std::vector<int>& numbers, std::string_view between,
                         std::string_view to, std::string_view after) {
  std::string text;
  // Takes the longest stretch of consecutive numbers from `k` on: 3, 7, 8 with the marks " ", ","
  // and "p" gives "3p 7,8p". A lone number gets no `to`.
  for (size_t k = 0; k < numbers.size();) {
    size_t last = k;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    if (!text.empty()) text += between;
    text += std::to_string(numbers[k]);
    if (last > k) (text += to) += std::to_string(numbers[last]);
    text += after;
    k = last + 1;
  }
  return text;
}

}  // namespace quendra
