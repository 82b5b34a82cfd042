#include "labdriver/lab_driver.h"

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
#include "io/csv_table.h"
#include "platform/terminal_keyboard.h"
#include "sweep/sweep_plots.h"

namespace quendra {
namespace {

using namespace lab;

constexpr const char* kUsage =
    "Usage: quendra lab SCRIPT [--csv FILE] [--png FILE]\n"
    "Runs the experiment in SCRIPT (set-up lines, then \"at TIME ACTION\" lines;\n"
    "examples in docs/experiments/) and prints its progress and a summary.\n"
    "\n"
    "Options:\n"
    "  --csv FILE   the measurements of every frame as CSV\n"
    "  --png FILE   their plot against time (needs gnuplot)\n"
    "  -h,--help    print this help and end\n";

std::string number(double v) {  // for the summary
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

// Deletes a scratch directory and what is in it when it goes out of scope.
std::string parentOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

std::string plotScript(int species, const std::string& title) {
  std::string quoted = "'";
  for (char c : title) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  quoted += "'";
  std::string s =
      "set datafile separator ','\n"
      "if (strstrt(GPVAL_TERMINALS, 'pngcairo') > 0) {\n"
      "  set terminal pngcairo size 1000,1000 font 'sans,11'\n"
      "} else {\n"
      "  set terminal png size 1000,1000\n"
      "}\n"
      "set output 'plot.png'\n"
      "set grid lc rgb '#dddddd'\n"
      "set key top left\n"
      "set xlabel 'time (ns)'\n"
      "set multiplot layout 3,2 title " +
      quoted +
      "\n"
      "set ylabel 'temperature (K)'\n";
  if (species == 2) {
    s += "plot 'lab.csv' using ($1*1e9):'temperature_K_1' with lines title 'species 1', "
         "'' using ($1*1e9):'temperature_K_2' with lines title 'species 2', "
         "'' using ($1*1e9):'temperature_K' with lines lc rgb 'black' title 'all'\n";
  } else {
    s += "plot 'lab.csv' using ($1*1e9):'temperature_K' with lines title 'T'\n";
  }
  s += "set ylabel 'pressure (Pa)'\n"
       "plot 'lab.csv' using ($1*1e9):'pressure_Pa':'pressure_error_Pa' with yerrorlines pt 7 ps 0.3 "
       "title 'p (window mean)', '' using ($1*1e9):'ideal_pressure_Pa' with lines title 'NkT/V'\n"
       "set ylabel 'volume (m^3)'\n"
       "plot 'lab.csv' using ($1*1e9):'volume_m3' with lines title 'V'\n"
       "set ylabel 'molecules'\n";
  if (species == 2) {
    s += "plot 'lab.csv' using ($1*1e9):'molecules_1' with lines title 'species 1', "
         "'' using ($1*1e9):'molecules_2' with lines title 'species 2'\n";
  } else {
    s += "plot 'lab.csv' using ($1*1e9):'molecules' with lines title 'N'\n";
  }
  s += "set ylabel 'mean speed (m/s)'\n"
       "plot 'lab.csv' using ($1*1e9):'mean_speed_m_s' with lines title 'measured', "
       "'' using ($1*1e9):'maxwell_mean_speed_m_s' with lines title 'Maxwell-Boltzmann'\n"
       "set ylabel 'collisions per second'\n"
       "plot 'lab.csv' using ($1*1e9):'collision_rate_per_s' with lines title 'pairs', "
       "'' using ($1*1e9):'wall_hit_rate_per_s' with lines title 'wall hits'\n";
  s += "unset multiplot\nset output\n";
  return s;
}

std::string readScript(const std::string& path, std::string& text) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "is a directory";
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::strerror(errno);
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return "cannot be read";
  text = all.str();
  if (text.size() > 1'000'000) return "longer than a megabyte; not a script";
  return "";
}

// The script a SCRIPT argument names: the file itself, or else one of the
// installed example experiments.
std::string scriptFile(const std::string& given, const std::string& experiments) {
  std::error_code error;
  if (experiments.empty() || given.find('/') != std::string::npos ||
      std::filesystem::exists(given, error))
    return given;
  for (const std::string& name : {given, given + ".txt"}) {
    const std::filesystem::path shipped = std::filesystem::path(experiments) / name;
    if (std::filesystem::is_regular_file(shipped, error)) return shipped.string();
  }
  return given;
}

// The installed example experiments by name, for the help.
std::string shippedExperiments(const std::string& experiments) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(experiments, error)) {
    if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
  }
  if (names.empty()) return "";
  std::sort(names.begin(), names.end());
  std::string text =
      "\nSCRIPT may also name an example experiment installed in " + experiments + ":\n ";
  for (const std::string& name : names) text += " " + name;
  return text + "\n";
}

}  // namespace

namespace {

// What one CSV row reports, taken from the gas after a frame.
struct LabRow {
  double time, molecules, temperature, volume, pressure, pressureError, idealPressure;
  double virialPressure, pistonPressure, collisionRate, wallHitRate, meanFreePath, collisionTime;
  double meanSpeed, maxwellMeanSpeed;
  long long effused;
  double molecules1, molecules2, temperature1, temperature2;
  long long effused1, effused2;
};

LabRow rowOf(const LabGas& g) {
  LabRow r{};
  const Estimate p = windowed(g, QPressure);
  r.time = g.now;
  r.molecules = lastFrame(g, QMolecules);
  r.temperature = lastFrame(g, QTemperature);
  r.volume = lastFrame(g, QVolume);
  r.pressure = p.value;
  r.pressureError = p.error;
  r.idealPressure = r.molecules * kBoltzmann * r.temperature / r.volume;
  r.virialPressure = windowed(g, QVirialPressure).value;
  r.pistonPressure = g.setup.boundary == LabBoundary::Walls
                         ? windowed(g, static_cast<Quantity>(QFacePressure0 + XHigh)).value
                         : 0.0;
  r.collisionRate = windowed(g, QCollisionRate).value;
  r.wallHitRate = windowed(g, QWallHitRate).value;
  r.meanFreePath = windowed(g, QMeanFreePath).value;
  r.collisionTime = windowed(g, QMeanCollisionTime).value;
  // The mean speed against the Maxwell-Boltzmann mean sqrt(8 k T / (pi m))
  // at the gas's temperature, each species weighted by its molecules.
  r.meanSpeed = 0;
  r.maxwellMeanSpeed = 0;
  if (r.molecules > 0) {
    const double n1 = lastFrame(g, QMolecules1), n2 = lastFrame(g, QMolecules2);
    r.meanSpeed = (n1 * lastFrame(g, QMeanSpeed1) + n2 * lastFrame(g, QMeanSpeed2)) / r.molecules;
    for (int k = 0; k < g.setup.speciesCount; ++k) {
      const double share = (k == 0 ? n1 : n2) / r.molecules;
      r.maxwellMeanSpeed += share * std::sqrt(8 * kBoltzmann * r.temperature / (kPi * g.setup.species[k].mass));
    }
  }
  r.effused = static_cast<long long>(g.effused[0] + g.effused[1]);
  r.molecules1 = lastFrame(g, QMolecules1);
  r.molecules2 = lastFrame(g, QMolecules2);
  r.temperature1 = lastFrame(g, QTemperature1);
  r.temperature2 = lastFrame(g, QTemperature2);
  r.effused1 = static_cast<long long>(g.effused[0]);
  r.effused2 = static_cast<long long>(g.effused[1]);
  return r;
}

#define LAB_NUMBER(name, field) \
  CsvColumn<LabRow> { name, [](const LabRow& r) { return csvNumber(r.field, 9); } }
#define LAB_INTEGER(name, field) \
  CsvColumn<LabRow> { name, [](const LabRow& r) { return csvInteger(r.field); } }
#define LAB_COMMON_COLUMNS                                                                   \
  LAB_NUMBER("time_s", time), LAB_NUMBER("molecules", molecules),                            \
      LAB_NUMBER("temperature_K", temperature), LAB_NUMBER("volume_m3", volume),             \
      LAB_NUMBER("pressure_Pa", pressure), LAB_NUMBER("pressure_error_Pa", pressureError),   \
      LAB_NUMBER("ideal_pressure_Pa", idealPressure),                                        \
      LAB_NUMBER("virial_pressure_Pa", virialPressure),                                      \
      LAB_NUMBER("piston_pressure_Pa", pistonPressure),                                      \
      LAB_NUMBER("collision_rate_per_s", collisionRate),                                     \
      LAB_NUMBER("wall_hit_rate_per_s", wallHitRate), LAB_NUMBER("mean_free_path_m", meanFreePath), \
      LAB_NUMBER("mean_collision_time_s", collisionTime), LAB_NUMBER("mean_speed_m_s", meanSpeed), \
      LAB_NUMBER("maxwell_mean_speed_m_s", maxwellMeanSpeed), LAB_INTEGER("effused", effused)

const CsvColumn<LabRow> kOneSpecies[] = {LAB_COMMON_COLUMNS};
const CsvColumn<LabRow> kTwoSpecies[] = {
    LAB_COMMON_COLUMNS,
    LAB_NUMBER("molecules_1", molecules1),
    LAB_NUMBER("molecules_2", molecules2),
    LAB_NUMBER("temperature_K_1", temperature1),
    LAB_NUMBER("temperature_K_2", temperature2),
    LAB_INTEGER("effused_1", effused1),
    LAB_INTEGER("effused_2", effused2),
};

std::span<const CsvColumn<LabRow>> columnsFor(int species) {
  if (species == 2) return kTwoSpecies;
  return kOneSpecies;
}

}  // namespace

std::string labCsvHeader(int species) { return csvHeader(columnsFor(species)); }

void appendLabCsvRow(std::string& text, const LabGas& gas) {
  appendCsvRow(text, columnsFor(gas.setup.speciesCount), rowOf(gas));
  text += '\n';
}

int runLab(std::span<const std::string> arguments, const LabTools& tools) {
  std::string scriptPath, csvPath, pngPath;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage << shippedExperiments(tools.experiments);
      return 0;
    }
    if (a == "--csv" || a == "--png") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        std::cerr << "quendra lab: " << a << " needs a file name\n" << kUsage;
        return 2;
      }
      (a == "--csv" ? csvPath : pngPath) = arguments[++i];
    } else if (!a.empty() && a[0] == '-') {
      std::cerr << "quendra lab: unknown option " << a << "\n" << kUsage;
      return 2;
    } else if (scriptPath.empty()) {
      scriptPath = a;
    } else {
      std::cerr << "quendra lab: one script only (" << a << ")\n" << kUsage;
      return 2;
    }
  }
  if (scriptPath.empty()) {
    std::cerr << "quendra lab: no script given\n" << kUsage;
    return 2;
  }
  if (!csvPath.empty() && csvPath == pngPath) {
    std::cerr << "quendra lab: --csv and --png name the same file\n";
    return 2;
  }
  // Outputs that could never be written are refused before the run, not after it.
  for (const std::string* out : {&csvPath, &pngPath}) {
    if (out->empty()) continue;
    std::string fault = refusalToReplace(*out);
    std::error_code error;
    if (fault.empty() && !std::filesystem::is_directory(parentOf(*out), error))
      fault = "cannot write " + *out + ": no such directory";
    if (!fault.empty()) {
      std::cerr << "quendra lab: " << fault << "\n";
      return 2;
    }
  }
  scriptPath = scriptFile(scriptPath, tools.experiments);
  std::string text;
  if (std::string fault = readScript(scriptPath, text); !fault.empty()) {
    std::cerr << "quendra lab: " << scriptPath << ": " << fault << "\n";
    return 2;
  }
  LabScript script;
  if (std::string fault = parseLabScript(text, script); !fault.empty()) {
    std::cerr << scriptPath << ": " << fault << "\n";
    return 2;
  }
  LabGas gas;
  if (std::string fault = setUpLab(gas, script.setup); !fault.empty()) {
    std::cerr << scriptPath << ": " << fault << "\n";
    return 2;
  }

  const int species = script.setup.speciesCount;
  std::string csv = labCsvHeader(species) + "\n";
  const bool terminal = isatty(STDERR_FILENO) != 0;
  const auto started = std::chrono::steady_clock::now();
  auto lastShown = started;
  std::size_t next = 0;
  double holdPressure = 0;
  const double end = script.runTime;
  auto progress = [&](bool last) {
    char line[200];
    std::snprintf(line, sizeof line, "lab: %.4g of %.4g ns, %d molecules, %.1f K, %.4g Pa, %llu collisions",
                  gas.now * 1e9, end * 1e9, moleculeCount(gas), temperatureOf(gas),
                  windowed(gas, QPressure).value, static_cast<unsigned long long>(gas.collisions));
    if (terminal) std::cerr << "\r" << line << "\033[K" << (last ? "\n" : "") << std::flush;
    else if (last) std::cerr << line << "\n";
  };
  // Frames end at whole multiples of the frame length; an action falling
  // inside a frame cuts it there.
  long frame = 0;
  // Ctrl-C, a terminate or a hang-up ends the experiment at the end of a frame,
  // with what it measured written.
  bool cutShort = false;
  while (gas.now < end * (1 - 1e-12)) {
    if (interruptReceived()) {
      cutShort = true;
      break;
    }
    while (next < script.actions.size() && script.actions[next].time <= gas.now * (1 + 1e-12)) {
      const LabAction& a = script.actions[next++];
      if (a.kind == ActionKind::PistonHold) holdPressure = a.value;
      if (a.kind == ActionKind::Piston) holdPressure = 0;
      if (std::string fault = applyAction(gas, a); !fault.empty()) {
        if (terminal) std::cerr << "\n";
        char when[64];
        std::snprintf(when, sizeof when, "at %.6g ns", a.time * 1e9);
        std::cerr << scriptPath << ": line " << a.line << ": " << when << ": " << fault
                  << "; nothing written\n";
        return 2;
      }
    }
    double stop = std::min(end, (frame + 1) * script.frame);
    if (next < script.actions.size()) stop = std::min(stop, script.actions[next].time);
    if (stop <= gas.now) stop = std::min(end, gas.now + script.frame);
    holdPiston(gas, holdPressure, script.frame);
    advanceLab(gas, stop - gas.now);
    if (gas.now >= (frame + 1) * script.frame * (1 - 1e-12)) ++frame;
    appendLabCsvRow(csv, gas);
    const auto now = std::chrono::steady_clock::now();
    if (now - lastShown > std::chrono::milliseconds(250)) {
      lastShown = now;
      progress(false);
    }
  }
  progress(true);
  if (cutShort) {
    std::cerr << "quendra lab: cut short by a signal at " << number(gas.now * 1e9) << " of "
              << number(end * 1e9) << " ns; what was measured is written\n";
  }
  std::cerr.flush();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "molecules " << moleculeCount(gas) << ", temperature " << number(temperatureOf(gas))
            << " K, volume " << number(volume(gas)) << " m^3, pressure " << number(sinceChange(gas, QPressure).value)
            << " +- " << number(sinceChange(gas, QPressure).error) << " Pa since the last change\n";
  if (species == 2) {
    std::cout << "species 1: " << number(temperatureOf(gas, 0)) << " K, effused " << gas.effused[0]
              << "; species 2: " << number(temperatureOf(gas, 1)) << " K, effused " << gas.effused[1] << "\n";
  }
  std::cout << gas.collisions << " collisions, " << gas.wallHits << " wall hits and " << gas.events
            << " events in " << number(seconds) << " s" << std::endl;

  int status = 0;
  if (!csvPath.empty()) {
    if (std::string fault = writeFileAtomically(csvPath, csv); !fault.empty()) {
      std::cerr << "quendra lab: " << fault << "\n";
      status = 1;
    } else {
      std::cerr << "quendra lab: wrote " << csvPath << "\n";
    }
  }
  if (!pngPath.empty()) {
    const std::string title = std::filesystem::path(scriptPath).filename().string();
    const PlotResult plot =
        drawPlotsSafely(parentOf(pngPath), {{"lab.csv", csv, ""}}, plotScript(species, title),
                        tools.gnuplot, {{"plot.png", "", pngPath}}, "");
    std::string fault = plot.outcome == PlotOutcome::Made ? std::string() : plot.reason;
    if (plot.outcome == PlotOutcome::NoGnuplot) {
      fault = "gnuplot is not installed (" + fault +
              "); install it (apt-get install gnuplot-nox) and run again";
    }
    if (!fault.empty()) {
      std::cerr << "quendra lab: no plot: " << fault << "\n";
      status = 1;
    } else {
      std::cerr << "quendra lab: wrote " << pngPath << "\n";
    }
  }
  return status;
}

}  // namespace quendra
