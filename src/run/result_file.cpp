#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "model/number_text.h"
#include "run/simulation.h"

namespace quendra {

namespace {

void appendField(std::string& line, double value, FieldFormat format) {
  char text[kMaxFieldWidth];
  formatNumber(value, format, text);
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

std::string systemReason(int error) {
  return std::strerror(error);
}

}  // namespace

std::string resultFileText(const RunState& state) {
  const RunParameters& p = state.parameters;
  const PhysicalModel& model = state.model;
  const Measurements& m = state.measurements;
  std::string text;
  text += ' ';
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
  appendReals(text, {m.wallPressure, m.virialPressure, m.wallHitCount, m.pairCollisionCount,
                     m.simulatedTime, m.averagedMeanSpeed});
  return text;
}

// The file is written beside its final name and renamed over it, so a reader
// never sees half a file and a link of that name is replaced, not followed.
std::string writeResultFile(const RunState& state, const std::string& directory) {
  const std::string finalPath = directory + "/QUENDRA.TMP";
  std::string tempPath = directory + "/.QUENDRA.TMP.XXXXXX";
  const std::string failure = "cannot write " + finalPath + ": ";
  const int fd = mkstemp(tempPath.data());
  if (fd < 0) return failure + systemReason(errno);

  // Give the file the permissions an ordinary create would give it.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);

  const std::string text = resultFileText(state);
  std::size_t written = 0;
  int error = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(tempPath.c_str(), finalPath.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(tempPath.c_str());
    return failure + systemReason(error);
  }
  return {};
}

}  // namespace quendra
