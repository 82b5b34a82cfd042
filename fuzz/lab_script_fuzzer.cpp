// Fuzzes the reading of lab scripts and the play of what they set up. Every
// input must either be refused with one line "line N: reason" of printable
// text, or give a set-up the engine takes and a run that plays its actions
// with a finite gas. Small gases are played for a few thousand events each,
// so that every action the script names is reached in a fuzzer's time.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "lab/lab_csv.h"
#include "lab/lab_gas.h"
#include "lab/lab_player.h"
#include "lab/lab_script.h"

namespace {

using quendra::fuzzing::check;

// One line naming the script's line, every byte printable, of a readable length.
void checkRefusal(const std::string& line) {
  check(line.rfind("line ", 0) == 0, "refusal without its line", line);
  check(line.size() < 2000, "refusal too long to read", line.substr(0, 200));
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    check(u >= 0x20 && u != 0x7F, "refusal with a control byte", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendra::lab;
  // Longer inputs add nothing a few lines do not.
  if (size > 4096) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  LabScript script;
  if (const std::string fault = parseLabScript(text, script); !fault.empty()) {
    checkRefusal(fault);
    return 0;
  }
  for (const std::string& note : script.notes) checkRefusal(note);
  check(script.frame > 0 && script.frame <= script.runTime, "frame outside the run");
  const int start =
      script.setup.molecules[0] + (script.setup.speciesCount > 1 ? script.setup.molecules[1] : 0);
  // A script the reading takes is within the bounds; the fuzzer plays the small ones.
  if (start > 64 || script.setup.capacity > 128) return 0;
  LabGas gas;
  if (const std::string fault = setUpLab(gas, script.setup); !fault.empty()) {
    check(fault.find('\n') == std::string::npos, "set-up fault of more than one line", fault);
    return 0;
  }
  // The stop is asked every few thousand events: a few asks end a long frame.
  int asks = 0;
  const auto stop = [&asks] { return ++asks > 3; };
  std::string csv = labCsvHeader(script.setup.speciesCount) + "\n";
  LabPlayer player;
  for (int frames = 0; frames < 40 && gas.now < script.runTime * (1 - 1e-12); ++frames) {
    const LabPlay played = playLab(player, gas, script, script.runTime, stop);
    if (played == LabPlay::Stopped) break;
    if (played == LabPlay::Refused) {
      check(!player.fault.empty() && player.fault.find('\n') == std::string::npos,
            "refused action's reason", player.fault);
      continue;
    }
    appendLabCsvRow(csv, gas);
  }
  check(std::isfinite(gas.now) && std::isfinite(kineticEnergy(gas)), "gas not finite");
  return 0;
}
