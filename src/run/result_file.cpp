/*
 * Lays out a finished run as fixed-width text and stores it in the given directory. resultFileText
 * writes one line of integers and three of reals: the set-up, the theory and the measurements.
 * runSimulation asks resultFileRefusal before the first cycle, so that a long run is not spent on
 * a directory it cannot write to. Writing can still fail afterwards, so writeResultFile returns
 * its own reason, empty on success.
 */
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>

#include "io/atomic_file.h"
#include "model/number_text.h"
#include "run/simulation.h"

namespace quendra {

namespace {

void appendField(std::string& line, double value, FieldFormat format) {
  char text[kMaxFieldWidth];
  formatNumber(value, format, text);
  // Appends exactly the format's width, so the buffer needs no terminator, but the width must stay
  // within kMaxFieldWidth.
  line.append(text, format.width);
}

void appendInteger(std::string& line, std::int16_t value) {
  char text[kMaxFieldWidth];
  formatInteger(value, I6.width, text);
  line.append(text, I6.width);
}

void appendReals(std::string& text, std::initializer_list<double> values) {
  text += ' ';
  for (double v : values) appendField(text, v, E13_6);
  text += "\r\n";
}

}  // namespace

std::string resultFileText(const RunState& state) {
  const RunParameters& p = state.parameters;
  const PhysicalModel& model = state.model;
  const Measurements& m = state.measurements;
  std::string text;
  text += ' ';
  // The order is part of the file's layout. A run seeded from the clock shows 0 here, since
  // startGenerator leaves the parameter alone.
  for (std::int16_t v :
       {p.moleculeCount, p.placement, p.velocityDistribution, p.container, p.pairCollisions, p.seed,
        p.cycleLimit, p.moleculeStyle, p.histogramStyle, p.boundary}) {
    appendInteger(text, v);
  }
  text += "\r\n";
  appendReals(text, {model.moleculeCountReal, p.temperature, model.diameter, model.moleculeMass,
                     model.volume, model.halfSize});
  appendReals(text, {model.idealPressure, model.meanSquareSpeed, model.meanSpeed, model.rmsSpeed,
                     model.pairCollisionRate, model.wallCollisionRate});
  // Measured from the start of the run, settling included, unlike the figures of CountedRun.
  appendReals(text, {m.wallPressure, m.virialPressure, m.wallHitCount, m.pairCollisionCount,
                     m.simulatedTime, m.averagedMeanSpeed});
  return text;
}

// The file is written beside its final name and renamed over it, so a reader
// never sees half a file; a link or anything but a file of that name is refused.
std::string writeResultFile(const RunState& state, const std::string& directory) {
  return writeFileAtomically(directory + "/QUENDRA.TMP", resultFileText(state));
}

std::string resultFileRefusal(const std::string& directory) {
  const std::string path = directory + "/QUENDRA.TMP";
  const std::string refusal = refusalToReplace(path);
  if (!refusal.empty()) return refusal;
#if defined(_WIN32)
  const bool writable = _access(directory.c_str(), 2) == 0;  // 2: may write
#else
  // Replacing a file by renaming changes the directory, so the directory's own write and search
  // permissions count.
  const bool writable = access(directory.c_str(), W_OK | X_OK) == 0;
#endif
  if (!writable) {
    return "cannot write " + path + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace quendra
