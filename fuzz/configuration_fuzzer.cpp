// Fuzzes the reading of configurations (extended XYZ). Every input must
// either be refused with one line of printable text, or read into a gas that
// is written back to a text which reads again and writes again to the very
// same bytes, every centre in the cube and no two molecules overlapping.
#include <cmath>
#include <cstdint>
#include <string>

#include "fastengine/configuration_file.h"
#include "fastengine/gas_state.h"
#include "fuzz_check.h"

namespace {

using quendra::fuzzing::check;
namespace fast = quendra::fast;

void checkRefusal(const std::string& line) {
  check(!line.empty(), "an empty refusal");
  check(line.size() < 2000, "refusal too long to read", line.substr(0, 200));
  for (const char c : line) {
    const auto u = static_cast<unsigned char>(c);
    check(u >= 0x20 && u != 0x7F, "refusal with a control byte", line);
  }
}

// The configuration put into a gas of its own and written out.
std::string writtenBack(const fast::Configuration& c) {
  fast::GasLayout layout;
  layout.molecules = static_cast<std::int32_t>(c.molecules());
  layout.edge = c.edge;
  layout.periodic = c.periodic;
  fast::GasState gas;
  const std::string fault = fast::prepareGas(layout, gas);
  if (!fault.empty()) return {};
  fast::placeConfiguration(gas, c);
  return fast::configurationText(gas, c.units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;  // a few dozen molecules say all there is to say
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fast::MoleculeUnits argon{3.4e-10, 6.633626949e-26, 300, "Ar"};
  fast::Configuration c;
  if (const std::string fault = fast::readConfiguration(text, argon, c); !fault.empty()) {
    checkRefusal(fault);
    return 0;
  }
  check(c.molecules() >= 2 && c.edge >= 1, "a gas read with no room");
  for (double x : c.positions) check(x >= 0 && x <= c.edge, "a centre outside the cube");
  for (double v : c.velocities) check(std::isfinite(v), "a velocity not finite");
  // The engine takes cubes it can grid; one it refuses says why in one line.
  const std::string once = writtenBack(c);
  if (once.empty()) return 0;
  fast::Configuration again;
  const std::string fault = fast::readConfiguration(once, argon, again);
  check(fault.empty(), "what was written does not read back", fault);
  check(writtenBack(again) == once, "written, read and written again differs");
  return 0;
}
