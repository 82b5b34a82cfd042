// Fuzzes the reading of the command-line words and the whole start-up up to
// and through the first display cycle. An input is a list of words, one per
// line. Every input must either be refused (exit status 0 for a wrong word
// count, 1 with one line of reason otherwise) or start, and a started run must
// get through one cycle with a finite, conserved gas.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "model/run_parameters.h"
#include "run/simulation.h"

namespace {

using quendra::fuzzing::check;

// A reason is one line, says it comes from the simulator and names something.
void checkReason(const std::string& line) {
  check(line.rfind("quendra-sim: ", 0) == 0, "reason without the program's name", line);
  check(line.size() > 13, "empty reason", line);
  check(line.find('\n') == std::string::npos && line.find('\r') == std::string::npos,
        "reason of more than one line", line);
}

std::vector<std::string> wordsOf(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  if (!words.empty() && words.back().empty()) words.pop_back();
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendra;
  // Longer inputs add nothing a word of 16 characters does not.
  if (size > 4096) return 0;
  const std::vector<std::string> words = wordsOf(data, size);

  const ReadResult read = readRunParameters(words);
  if (read.status == ReadStatus::BadWordCount) {
    check(words.size() != kParameterWordCount, "word count refused for 14 words");
    auto state = std::make_unique<RunState>();
    const RunOutcome outcome = runSimulation(*state, words, HostServices{}, "/nonexistent");
    check(outcome.exitStatus == 0, "bad word count must end with status 0");
    check(outcome.standardOutput == "BAD COMMAND LINE\r\n", "bad word count output",
          outcome.standardOutput);
    return 0;
  }
  if (read.status != ReadStatus::Ok) {
    checkReason(read.message);
    auto state = std::make_unique<RunState>();
    const RunOutcome outcome = runSimulation(*state, words, HostServices{}, "/nonexistent");
    check(outcome.exitStatus == 1, "a refused word must end with status 1");
    check(outcome.errorLine == read.message, "the program reports another reason",
          outcome.errorLine);
    return 0;
  }

  const RunParameters& p = read.parameters;
  check(p.moleculeCount >= 1 && p.moleculeCount <= kMoleculeCapacity, "count accepted",
        std::to_string(p.moleculeCount));
  auto state = std::make_unique<RunState>();
  HostServices host;
  host.readClock = [] { return ClockReading{12, 34, 56, 78}; };
  host.pollKey = [] { return 0; };
  const std::string refusal = prepareRun(*state, p, host);
  if (!refusal.empty()) {
    checkReason("quendra-sim: " + refusal);
    const RunOutcome outcome = runSimulation(*state, words, host, "/nonexistent");
    check(outcome.exitStatus == 1, "a gas refused at the start must end with status 1");
    checkReason(outcome.errorLine);
    return 0;
  }

  // In units of the root-mean-square speed, so that the sum itself cannot
  // overflow where the gas does not.
  const MoleculeSet& m = state->molecules;
  const double unit = state->model.rmsSpeed;
  auto energy = [&] {
    double sum = 0;
    for (int i = 1; i <= p.moleculeCount; ++i) {
      const double x = m.vx[i] / unit, y = m.vy[i] / unit, z = m.vz[i] / unit;
      sum += x * x + y * y + z * z;
    }
    return sum;
  };
  const double before = energy();
  check(std::isfinite(before), "start energy not finite");
  runCycle(*state, host);
  const double after = energy();
  check(std::isfinite(after), "energy not finite after a cycle");
  // A contact time is found from b^2 - (rr - d^2) vv, which loses d^2 against
  // rr when the pair starts many diameters apart: the pair then meets a little
  // off one diameter and the exchange, which takes the separation to be one
  // diameter, gains or loses energy in proportion to eps (reach / d)^2. Allow
  // that much per collision (with room to spare); for gases of sensible sizes
  // it is far below the 1e-9 of the rounding of the sums.
  const PhysicalModel& model = state->model;
  const double reach = (model.stepDistance + model.stepDistance + model.diameter) / model.diameter;
  const double perCollision = 1000 * model.epsilon * 3 * reach * reach;
  const double collisions = state->measurements.pairCollisionCount;
  const double allowed = 1e-9 + (collisions > 0 ? collisions * perCollision : 0);
  check(std::fabs(after - before) <= allowed * before, "energy not kept over a cycle",
        std::to_string(before) + " -> " + std::to_string(after));
  check(std::isfinite(state->measurements.simulatedTime), "simulated time not finite");
  check(resultFileText(*state).size() >= 306, "result text too short");
  return 0;
}
