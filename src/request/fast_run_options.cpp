/*
 * Converts the front end's gas, in nanometres and grams per mole, into the fast engine's
 * configuration in SI units, and rewords the engine's complaints with option names. The two meet
 * in the option parser: it fills FastGasChoices, converts them here, has the engine validate the
 * result and passes a complaint through asOptionLine. No value is refused here.
 */
#include "request/fast_run_options.h"

#include <cstdlib>

#include "request/run_words.h"
#include "model/constants.h"
#include "model/physical_model.h"

namespace quendra {

fast::FastGasConfig fastGasConfigOf(const FastGasChoices& c) {
  PhysicalModel model;
  setConstants(model);
  fast::FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = c.molecules;
  config.temperature = c.temperature;
  config.diameter = kMetresPerNanometre * c.diameterNm;
  // The exact simulator reads the molar mass in tenths from the decimal word
  // the front end writes; reading the same word gives both engines the very
  // same molecule.
  const std::optional<std::string> tenths = decimalWord(c.molarMassGPerMol, 1);
  // When no decimal word can be written, the molar mass is multiplied by ten directly.
  const double molarMassTenths =
      tenths ? std::strtod(tenths->c_str(), nullptr) : c.molarMassGPerMol * 10;
  config.moleculeMass = molarMassTenths / model.avogadroScaled;
  config.volume = kCubicMetresPerCubicNanometre * c.volumeNm3;
  // A volume above 0 wins and the packing fraction is zeroed, so that one of the two sets the
  // size.
  config.packingFraction = c.volumeNm3 > 0 ? 0.0 : c.packingFraction;
  config.boundary = c.periodic ? fast::Boundary::Periodic : fast::Boundary::Reflecting;
  // A seed of -1 becomes 65535; 0 stays 0 here.
  config.start = c.lattice ? fast::StartArrangement::Lattice : fast::StartArrangement::Random;
  // The 16 bits of the exact simulator's signed seed: the same generator start.
  config.seed = static_cast<std::uint16_t>(c.seed);
  config.runCollisionsPerMolecule = c.runLength;
  // The settling length is worked out from the configuration itself, so this stays after the gas,
  // its volume and its boundary are filled in.
  config.equilibrationCollisionsPerMolecule =
      c.equilibrationGiven ? c.equilibration : fast::settlingCollisionsPerMolecule(config);
  return config;
}

std::uint16_t fastSeedFromClock(const ClockReading& clock) {
  return static_cast<std::uint16_t>(clockSeed(clock));
}

std::string asOptionLine(const std::string& validation) {
  struct FieldOption {
    std::string_view field;
    std::string_view option;
  };
  static constexpr FieldOption kFields[] = {
      {"molecules", "--molecules"},
      {"temperature", "--temperature"},
      {"diameter", "--diameter"},
      {"moleculeMass", "--molar-mass"},
      {"volume", "--volume"},
      {"packingFraction", "--packing-fraction"},
      {"boundary", "--boundary"},
      {"start", "--start"},
      {"runCollisionsPerMolecule", "--run-length"},
      {"equilibrationCollisionsPerMolecule", "--equilibration"},
      {"blocks", "--run-length"},
  };
  const size_t colon = validation.find(':');
  if (colon == std::string::npos) return validation;
  const std::string_view field(validation.data(), colon);
  for (const FieldOption& f : kFields) {
    // The tail keeps its colon: "blocks: x" becomes "--run-length: x".
    if (f.field == field) return std::string(f.option) + validation.substr(colon);
  }
  return validation;
}

}  // namespace quendra
