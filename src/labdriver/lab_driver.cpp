/*
 * Runs one experiment script from the command line, from argument checks to result files and exit
 * status. Arguments, output paths, script and gas set-up are checked in that order before the
 * first frame, so a mistake costs no simulation time. The main loop then plays the script one step
 * at a time and feeds each finished frame both to the CSV text and to the record from which the
 * stages are cut. Both stay in memory until the loop ends, which is why an action refused halfway
 * leaves no files behind. Progress and faults go to standard error, the summary and the stage
 * table to standard output.
 */
#include "labdriver/lab_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "io/atomic_file.h"
#include "lab/lab_csv.h"
#include "lab/lab_player.h"
#include "lab/lab_stages.h"
#include "labdriver/lab_plots.h"
#include "labdriver/lab_summary.h"
#include "model/printable_text.h"
#include "platform/terminal_keyboard.h"
#include "sweep/sweep_plots.h"

namespace quendra {
namespace {

using namespace lab;

// Goes to standard output with status 0 when asked for, and to standard error with status 2 after
// a bad argument.
constexpr const char* kUsage =
    "Usage: quendra lab SCRIPT [--csv FILE] [--stages FILE] [--profile FILE] [--png FILE]\n"
    "Runs the experiment in SCRIPT (set-up lines, then \"at TIME ACTION\" lines;\n"
    "examples in docs/experiments/) and prints its progress and a summary.\n"
    "\n"
    "Options:\n"
    "  --csv FILE     the measurements of every frame as CSV\n"
    "  --stages FILE  the stages, what the gas settled to between actions, as CSV\n"
    "                 (a table of them is printed at the end)\n"
    "  --profile FILE the density and temperature in slabs across x since the last\n"
    "                 action, as CSV\n"
    "  --png FILE     the script's law panel and the measurements against time\n"
    "                 (needs gnuplot)\n"
    "  -h,--help      print this help and end\n";

// Nine significant digits without trailing zeros: 12.5 gives "12.5" and 1e12 gives "1e+12". The
// longest such text, with sign and exponent, fits well within the 32 bytes.
std::string number(double v) {  // for the summary
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Deletes a scratch directory and what is in it when it goes out of scope.
std::string parentOf(const std::string& path) {
  // A bare file name has an empty parent, which no directory test would accept, so it becomes the
  // current directory: "out/run.csv" gives "out", "run.csv" gives ".".
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

// A script is a regular file of at most 1 MiB. It is opened without
// blocking, so that a FIFO without a writer cannot hold the program here, and
// anything else (a FIFO, a device, a directory) is refused before a byte is
// read; of a file too long, no more than one byte past the limit is read.
std::string readScript(const std::string& path, std::string& text) {
  constexpr std::size_t kLongest = std::size_t{1} << 20;
  // O_NOCTTY keeps a terminal named as the script from becoming the controlling one, and O_CLOEXEC
  // keeps the descriptor out of programs started later. Past the next line there is no early
  // return, so the one close below serves success and failure alike.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat status {};
  std::string fault;
  // Asks about the open descriptor, not the path, so the file judged here is the file read below
  // even if the path is renamed in between.
  if (fstat(fd, &status) != 0) {
    fault = std::strerror(errno);
  } else if (S_ISDIR(status.st_mode)) {
    fault = "is a directory";
  } else if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
    fault = "is a pipe or socket, not a regular file";
  } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    fault = "is a device, not a regular file";
  } else if (!S_ISREG(status.st_mode)) {
    fault = "is not a regular file";
  }
  std::size_t got = 0;
  if (fault.empty()) {
    // The extra byte tells a script of exactly the limit from a longer one: 1,048,576 bytes read
    // are accepted, 1,048,577 are refused.
    text.assign(kLongest + 1, '\0');
    // A read may return less than was asked for, so it repeats until the end of the file (0), an
    // error or a full buffer. A read interrupted by a signal is simply tried again.
    while (got < text.size()) {
      const ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fault = std::strerror(errno);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // Cuts off the zero bytes the buffer was filled with beyond what was read.
    text.resize(got);
  }
  close(fd);
  if (fault.empty() && got > kLongest) fault = "longer than 1 MiB (1,048,576 bytes); not a script";
  // After any fault the caller gets an empty text, never part of a script. An empty return value
  // means success.
  if (!fault.empty()) text.clear();
  return fault;
}

// The script a SCRIPT argument names: the file itself, or else one of the
// installed example experiments.
std::string scriptFile(const std::string& given, const std::string& experiments) {
  std::error_code error;
  // A path with a slash, or one that exists here, is taken as it stands, so a local file wins over
  // an installed experiment of the same name. The error_code overloads report a failed lookup
  // without throwing.
  if (experiments.empty() || given.find('/') != std::string::npos ||
      std::filesystem::exists(given, error))
    return given;
  // The exact name is tried before the one with the ending: for "a" first "a", then "a.txt".
  for (const std::string& name : {given, given + ".txt"}) {
    const std::filesystem::path shipped = std::filesystem::path(experiments) / name;
    if (std::filesystem::is_regular_file(shipped, error)) return shipped.string();
  }
  // Nothing found: the name goes back unchanged, so that opening it fails and the message shows
  // what the user typed.
  return given;
}

// The installed example experiments by name, for the help.
std::string shippedExperiments(const std::string& experiments) {
  std::vector<std::string> names;
  std::error_code error;
  // If the directory cannot be opened, the error_code form yields an empty range, and the help
  // then leaves this paragraph out.
  for (const auto& entry : std::filesystem::directory_iterator(experiments, error)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  }
  if (names.empty()) return "";
  // Directory order is unspecified; sorting makes the help read the same each time.
  std::sort(names.begin(), names.end());
  std::string text =
      "\nSCRIPT may also name an example experiment installed in " + experiments + ":\n ";
  for (const std::string& name : names) text += " " + name;
  return text + "\n";
}

}  // namespace

int runLab(std::span<const std::string> arguments, const LabTools& tools) {
  std::string scriptPath, csvPath, pngPath, stagesPath, profilePath;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Arguments are handled from left to right, so a bad option before this one still ends the run
    // with status 2.
    if (a == "--help" || a == "-h") {
      std::cout << kUsage << shippedExperiments(tools.experiments);
      return 0;
    }
    if (a == "--csv" || a == "--png" || a == "--stages" || a == "--profile") {
      // An empty name is refused because an empty path below means that the option was not given.
      // The next argument is taken as the name even if it begins with a dash, and a repeated
      // option replaces the earlier name.
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        std::cerr << "quendra lab: " << a << " needs a file name\n" << kUsage;
        return 2;
      }
      (a == "--csv"      ? csvPath
       : a == "--png"    ? pngPath
       : a == "--stages" ? stagesPath
                         : profilePath) = arguments[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "quendra lab: unknown option " << printableText(a) << "\n" << kUsage;
      return 2;
    } else if (scriptPath.empty()) {
      // An empty argument leaves the path empty, so on its own it ends in "no script given" below.
      scriptPath = a;
    } else {
      std::cerr << "quendra lab: one script only (" << printableText(a) << ")\n" << kUsage;
      return 2;
    }
  }
  if (scriptPath.empty()) {
    std::cerr << "quendra lab: no script given\n" << kUsage;
    return 2;
  }
  const std::pair<const std::string*, const char*> outputs[] = {{&csvPath, "--csv"},
                                                                {&stagesPath, "--stages"},
                                                                {&profilePath, "--profile"},
                                                                {&pngPath, "--png"}};
  // Starting j after i compares each pair once, six for the four outputs. Two options on one file
  // would have the later write replace the earlier result.
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      if (!outputs[i].first->empty() && !outputs[j].first->empty() &&
          namesOneFile(*outputs[i].first, *outputs[j].first)) {
        std::cerr << "quendra lab: " << outputs[i].second << " and " << outputs[j].second
                  << " name the same file\n";
        return 2;
      }
    }
  }
  // Outputs that could never be written are refused before the run, not after it.
  for (const std::string* out : {&csvPath, &stagesPath, &profilePath, &pngPath}) {
    if (out->empty()) continue;
    std::string fault = refusalToReplace(*out);
    std::error_code error;
    if (fault.empty() && !std::filesystem::is_directory(parentOf(*out), error))
      fault = "cannot write " + *out + ": no such directory";
    if (!fault.empty()) {
      std::cerr << "quendra lab: " << printableText(fault) << "\n";
      return 2;
    }
  }
  // From here the resolved path is used for opening, and its printable form for messages.
  scriptPath = scriptFile(scriptPath, tools.experiments);
  const std::string shownScript = printableText(scriptPath);
  std::string text;
  if (std::string fault = readScript(scriptPath, text); !fault.empty()) {
    std::cerr << "quendra lab: " << shownScript << ": " << fault << "\n";
    return 2;
  }
  LabScript script;
  if (std::string fault = parseLabScript(text, script); !fault.empty()) {
    std::cerr << shownScript << ": " << fault << "\n";
    return 2;
  }
  // Notes are shown but do not stop the run, unlike the faults around them.
  for (const std::string& note : script.notes) std::cerr << shownScript << ": " << note << "\n";
  LabGas gas;
  if (std::string fault = setUpLab(gas, script.setup); !fault.empty()) {
    std::cerr << shownScript << ": " << fault << "\n";
    return 2;
  }

  const int species = script.setup.speciesCount;
  std::string csv = withSpeciesNames(labCsvHeader(species) + "\n", script.setup);
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const auto started = std::chrono::steady_clock::now();
  auto lastShown = started;
  const double end = script.runTime;
  // On a terminal each call overwrites the same line and clears its rest; elsewhere only the last
  // call prints, so a log gets one line. Factors turn seconds into nanoseconds and Pa into kPa: a
  // time of 2.5e-9 s shows as 2.5.
  auto progress = [&](bool last) {
    char line[200];
    std::snprintf(
        line, sizeof line, "lab: %.4g of %.4g ns, %d molecules, %.1f K, %.4g kPa, %llu collisions",
        gas.now * 1e9, end * 1e9, moleculeCount(gas), temperatureOf(gas),
        windowed(gas, QPressure).value * 1e-3, static_cast<unsigned long long>(gas.collisions));
    if (terminal)
      std::cerr << "\r" << line << "\033[K" << (last ? "\n" : "") << std::flush;
    else if (last)
      std::cerr << line << "\n";
  };
  // Ctrl-C, a terminate or a hang-up ends the experiment within a few
  // thousand events, with the frames measured until then written.
  LabPlayer player;
  LabRecord record;
  {
    std::vector<double> changes;
    for (const LabAction& a : script.actions) {
      // A tag is left out because the times kept here separate the stages, and a tag would split
      // one without a change to the gas.
      if (a.kind != ActionKind::Tag) changes.push_back(a.time);
    }
    planRecord(record, script.runTime, script.frame, std::move(changes));
  }
  bool cutShort = false;
  double filledAt = -1;  // s, when a pump first found no free slot
  // The margin absorbs rounding in the summed time. For an end of 1e-8 s the loop stops within
  // 1e-20 s of it, where an exact comparison could start one more frame of almost no length.
  while (gas.now < end * (1 - 1e-12)) {
    if (interruptReceived()) {
      cutShort = true;
      break;
    }
    // The signal test is passed in as well, so that a run can stop inside a frame. Such a frame
    // breaks out before the recording below and appears in neither the CSV nor the stages.
    const LabPlay played = playLab(player, gas, script, end, interruptReceived);
    if (played == LabPlay::Stopped) {
      cutShort = true;
      break;
    }
    if (played == LabPlay::Refused) {
      // Moves off the progress line, which has no line break yet, so that the message does not run
      // into it.
      if (terminal) std::cerr << "\n";
      char when[64];
      std::snprintf(when, sizeof when, "at %.6g ns", player.refused->time * 1e9);
      std::cerr << shownScript << ": line " << player.refused->line << ": " << when << ": "
                << player.fault << "; nothing written\n";
      return 2;
    }
    appendLabCsvRow(csv, gas);
    // A piston that moves while a pressure is being held does not count as driven; only one at a
    // set speed does, and those frames go to the settling of a stage.
    recordFrame(record, gas, gas.pistonSpeed != 0 && player.holdPressure == 0);
    // The negative start value makes this report appear once. The time is that of the frame's end,
    // so the slots may have filled up to a frame earlier.
    if (filledAt < 0 && pumpFull(gas)) {
      filledAt = gas.now;
      std::cerr << (terminal ? "\r\033[K" : "") << "quendra lab: at " << number(filledAt * 1e9)
                << " ns the pump has filled all " << gas.setup.capacity
                << " slots (\"capacity\"); it adds no more while none is free\n";
    }
    const auto now = std::chrono::steady_clock::now();
    // At most about four updates a second, however short the frames are.
    if (now - lastShown > std::chrono::milliseconds(250)) {
      lastShown = now;
      progress(false);
    }
  }
  progress(true);
  if (cutShort) {
    std::cerr << "quendra lab: cut short by a signal at " << number(gas.now * 1e9) << " of "
              << number(end * 1e9) << " ns; the frames measured until then are written\n";
  }
  std::cerr.flush();
  // Covers the frames alone: the clock was started after the script was parsed and the gas set up.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::vector<LabStage> stages = cutStages(record, script.setup);
  char counts[160];
  std::snprintf(counts, sizeof counts, "%.3g s", seconds);
  std::cout << labSummary(gas, stages, script.speciesNames) << gas.collisions << " collisions, "
            << gas.wallHits << " wall hits and " << gas.events << " events in " << counts
            << std::endl;
  std::cout << "\n" << stagesTable(stages, script.speciesNames) << std::flush;
  if (filledAt >= 0) {
    std::cout << "the pump filled all " << gas.setup.capacity << " slots at "
              << number(filledAt * 1e9) << " ns and added " << gas.pumped[0] + gas.pumped[1]
              << " molecules in all" << std::endl;
  }

  // A run cut short still goes through all the writing below. A file that fails does not keep the
  // next ones from being tried.
  int status = cutShort ? 3 : 0;
  if (!csvPath.empty()) {
    if (std::string fault = writeFileAtomically(csvPath, csv); !fault.empty()) {
      std::cerr << "quendra lab: " << printableText(fault) << "\n";
      status = std::max(status, 1);
    } else {
      std::cerr << "quendra lab: wrote " << printableText(csvPath) << "\n";
    }
  }
  // Both texts are built even when their option is absent; the empty path then skips the write.
  for (const auto& [path, text] :
       {std::pair{&stagesPath, withSpeciesNames(stagesCsv(stages, species), script.setup)},
        std::pair{&profilePath, labProfileCsv(gas)}}) {
    if (path->empty()) continue;
    if (std::string fault = writeFileAtomically(*path, text); !fault.empty()) {
      std::cerr << "quendra lab: " << printableText(fault) << "\n";
      status = std::max(status, 1);
    } else {
      std::cerr << "quendra lab: wrote " << printableText(*path) << "\n";
    }
  }
  if (!pngPath.empty()) {
    // Escaped: a line break in a file name would end gnuplot's command there.
    const std::string title = printableText(std::filesystem::path(scriptPath).filename().string());
    // The plot takes its data from the CSV text in memory, so --png works without --csv.
    const PlotResult plot = drawPlotsSafely(parentOf(pngPath), {{"lab.csv", csv, ""}},
                                            labPlotScript(title, script, record, stages),
                                            tools.gnuplot, {{"plot.png", "", pngPath}}, "");
    // The reason is kept only when no plot was made, so an empty fault means success here as it
    // does for the other files.
    std::string fault = plot.outcome == PlotOutcome::Made ? std::string() : plot.reason;
    if (plot.outcome == PlotOutcome::NoGnuplot) {
      fault = "gnuplot is not installed (" + fault +
              "); install it (apt-get install gnuplot-nox) and run again";
    }
    if (!fault.empty()) {
      std::cerr << "quendra lab: no plot: " << printableText(fault) << "\n";
      status = std::max(status, 1);
    } else {
      std::cerr << "quendra lab: wrote " << printableText(pngPath) << "\n";
    }
  }
  return status;
}

}  // namespace quendra
