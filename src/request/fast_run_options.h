// What the front end hands the fast engine: the gas in SI units and the run's
// length, the options that have no meaning there, and its checks told in the
// front end's option names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fastengine/fast_gas.h"
#include "run/run_time_services.h"

namespace quendra {

enum class Engine { Exact, Fast };

// The largest gas the exact simulator holds; larger ones go to the fast engine.
inline constexpr long kMaxExactMolecules = 666;
// Collisions per molecule counted, and before counting.
inline constexpr double kDefaultRunLength = 100;
inline constexpr double kDefaultEquilibration = 20;

// A fast-engine gas in the front end's units.
struct FastGasChoices {
  long molecules = 0;
  double temperature = 0;       // K
  double diameterNm = 0;        // nm
  double molarMassGPerMol = 0;  // g/mol
  double volumeNm3 = 0;         // nm^3; 0 when the packing fraction sets the volume
  double packingFraction = 0;
  bool lattice = false;
  bool periodic = false;
  std::int16_t seed = 1;  // as typed; 0 is replaced by the clock when the run starts
  double runLength = kDefaultRunLength;
  double equilibration = kDefaultEquilibration;
  bool equilibrationGiven = false;  // otherwise the gas settles as long as it needs
};

fast::FastGasConfig fastGasConfigOf(const FastGasChoices& choices);

// The generator seed the exact simulator takes from the clock for a seed of 0,
// as the fast engine's seed.
std::uint16_t fastSeedFromClock(const ClockReading& clock);

// An option the fast engine refuses: with any value when `kept` is empty, else
// with any value but `kept` (which is what the fast engine does anyway).
struct FastEngineRefusal {
  std::string_view option;
  std::string_view kept;
  std::string_view why;
};
inline constexpr FastEngineRefusal kFastEngineRefusals[] = {
    {"--container", "cube", "it runs in a cube"},
    {"--collisions", "on", "its molecules always collide"},
    {"--velocities", "gaussian", "it starts from Gaussian velocity components"},
    {"--updates", "", "it draws no histogram; --run-length sets how long it runs"},
    {"--stop-after", "", "it has no display cycles; --run-length sets how long it runs"},
    {"--png", "", "it draws no screen"},
    {"--gif", "", "it draws no screen"},
    {"--gif-every", "", "it draws no screen"},
    {"--csv", "", "it shows no readouts; --summary FILE writes its figures"},
};
// Options of the fast engine alone.
inline constexpr std::string_view kFastEngineOnly[] = {"--run-length", "--equilibration",
                                                      "--save-configuration", "--start-from"};
// What a configuration to start from sets itself: given with --start-from they
// are refused.
inline constexpr std::string_view kSetByConfiguration[] = {
    "--molecules", "--volume", "--packing-fraction", "--pressure", "--density",
    "--boundary",  "--start"};

// A line of validateFastGasConfig with the field it names replaced by the
// option that sets it ("packingFraction: ..." becomes "--packing-fraction: ...").
std::string asOptionLine(const std::string& validation);

}  // namespace quendra
