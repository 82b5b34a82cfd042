/*
 * Describes the command line of quendra and turns it into a FrontEndRequest for one of the two
 * engines. Options are first stored as text in OptionTexts, or directly in the request for paths
 * and flags, and are interpreted once the whole line has been read. resolve then takes one of
 * three ways: the words passed through, the fast engine's configuration, or the exact simulator's
 * settings written as fourteen words. Both engines share the readers for the gas, the start, the
 * boundary and the seed. A bad value ends the way it is on with a message that names the option.
 */
#include "request/frontend_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string_view>

#include "model/gas_presets.h"
#include "request/option_spelling.h"
#include "request/option_values.h"
#include "request/physical_units.h"
#include "model/constants.h"
#include "model/number_text.h"
#include "model/theory.h"
#include "quendra_version.h"

namespace quendra {

namespace {

// Used both in the help text and in the refusal of an unknown gas, so a new preset appears in
// both.
std::string gasNames() {
  std::string names;
  for (const GasPreset& gas : kGasPresets) {
    if (!names.empty()) names += ", ";
    names += gas.name;
  }
  return names;
}

// The text of a word, which must fit the simulator's sixteen characters.
void checkWord(const std::string& option, double value, int shift, const std::string& text) {
  // The shift moves the decimal point: it is 1 for the molar mass, whose word is in tenths, so
  // 39.948 is tested as 399.48.
  if (!decimalWord(value, shift)) {
    refuse(option, "a number that can be written in 16 characters", text);
  }
}

// Splits at runs of white space, so extra blanks between, before or after the words make no empty
// word.
std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

constexpr const char* kRunGroup = "Running";

// The lightest molar mass taken, a millionth of a gram per mole (an electron
// is 0.00055): far lighter molecules, down to the smallest numbers, have
// speeds too large to compute, and none at all once their mass in kilograms
// is below the smallest number.
constexpr double kLeastMolarMass = 1e-6;

double molarMassOption(const std::string& text) {
  const std::string accepts = "a molar mass in g/mol of at least 0.000001";
  const double value = positiveReal("--molar-mass", text, accepts);
  // The lower limit is tested after positiveReal, and both refusals carry the same description of
  // what is accepted.
  if (value < kLeastMolarMass) refuse("--molar-mass", accepts, text);
  return value;
}

// The options as typed, before they are read. A default is written as the user would type it and
// goes through the same reader. An empty string means that the option was not given, which the
// code below tests with empty(). The parser is handed pointers to these members, so the object
// must outlive the parse.
struct OptionTexts {
  std::string gas = "argon";
  std::string molecules = "200";
  std::string temperature = "300";
  std::string diameter;
  std::string molarMass;
  std::string volume;
  std::string packingFraction;
  std::string pressure;
  std::string density;
  std::string units = "si";
  std::string start = "random";
  std::string velocities = "rms";
  std::string container = "cube";
  std::string collisions = "on";
  std::string boundary = "walls";
  std::string seed = "1";
  std::string updates = "200";
  std::string moleculesAs = "discs";
  std::string histogram = "current";
  std::string stopAfter;
  std::string gifEvery;
  std::string words;
  std::string engine;
  std::string runLength;
  std::string equilibration;
};

// Unlike positiveReal this takes 0, which --equilibration needs. The whole text must be a number:
// "20x" and an empty text are refused, and so are "inf" and "nan", which strtod would read.
double nonNegativeReal(const std::string& option, const std::string& text,
                       const std::string& accepts) {
  char* stop = nullptr;
  const double value = std::strtod(text.c_str(), &stop);
  if (text.empty() || stop != text.c_str() + text.size() || !std::isfinite(value) ||
      !(value >= 0)) {
    refuse(option, accepts, text);
  }
  return value;
}

// The gas both engines read alike: the temperature, and the preset's diameter
// and molar mass unless given, in which case the gas's name says so.
struct GasOptions {
  double temperature = 0;  // K
  double diameterNm = 0;
  double molarMassGPerMol = 0;
};

// Fills in temperature, diameter and molar mass, taking the preset's value for a diameter or molar
// mass left empty. The gas's name is changed in the caller's string.
GasOptions gasOptions(const OptionTexts& t, const GasPreset& gas, std::string& gasName) {
  GasOptions g;
  const std::optional<double> kelvin = readTemperature(t.temperature);
  // The test comes after the conversion to kelvin, so a Celsius value at or below absolute zero is
  // refused too. Writing it as !(x > 0) also refuses a value that is not a number.
  if (!kelvin || !(*kelvin > 0)) refuse("--temperature", kTemperatureAccepts, t.temperature);
  g.temperature = *kelvin;
  g.diameterNm = t.diameter.empty()
                     ? gas.diameterNm
                     : positiveReal("--diameter", t.diameter, "a diameter in nanometres above 0");
  g.molarMassGPerMol = t.molarMass.empty() ? gas.molarMassGPerMol : molarMassOption(t.molarMass);
  if (!t.diameter.empty() || !t.molarMass.empty()) gasName += " (changed)";
  return g;
}

// The choices both engines read alike, as their codes.
std::int16_t startOption(const OptionTexts& t) {
  // choice gives the position of the word in its list, counted from 1: lattice is 1 and random is
  // 2. These codes go into the exact simulator's settings, so the order of the words in this and
  // the other lists must not change.
  return choice("--start", t.start, {"lattice", "random"});
}
std::int16_t boundaryOption(const OptionTexts& t) {
  return choice("--boundary", t.boundary, {"walls", "periodic"});
}
std::int16_t seedOption(const OptionTexts& t) {
  // The limits are those of a 16-bit signed number, so the cast loses nothing.
  return static_cast<std::int16_t>(wholeNumber(
      "--seed", t.seed, -32768, 32767, "a whole number from -32768 to 32767 (0 takes the clock)"));
}
std::int16_t moleculesAsOption(const OptionTexts& t) {
  return choice("--molecules-as", t.moleculesAs, {"dots", "traces", "discs"});
}
std::int16_t histogramOption(const OptionTexts& t) {
  return choice("--histogram", t.histogram, {"current", "average"});
}

std::string moleculesAccepted() {
  return "a whole number from 1 to " + std::to_string(kMaxExactMolecules) + ", or up to " +
         std::to_string(fast::kMaxFastMolecules) + " on the fast engine";
}

// --engine as given, else the exact simulator for every gas it can hold; a
// configuration saved or started from is the fast engine's.
Engine engineFor(const OptionTexts& t, const CLI::App& app, long molecules) {
  // An explicit --engine comes first, even against an option of the other engine. With --engine
  // exact and --save-configuration the exact path is taken, and resolve then refuses the option
  // there.
  if (app.count("--engine") > 0) {
    return choice("--engine", t.engine, {"exact", "fast"}) == 1 ? Engine::Exact : Engine::Fast;
  }
  if (app.count("--save-configuration") > 0 || app.count("--start-from") > 0) return Engine::Fast;
  // 666 molecules still go to the exact simulator, 667 to the fast engine.
  return molecules > kMaxExactMolecules ? Engine::Fast : Engine::Exact;
}

// The volume in nm^3 that --pressure (the ideal gas's) or --density sets, or
// empty when neither is given. Only one of the four ways to set the volume.
std::optional<double> volumeFromPressureOrDensity(const OptionTexts& t, double molecules,
                                                  double temperature) {
  // Counts all four ways, although only two are read here, so the callers must ask this function
  // before they look at --volume or --packing-fraction themselves.
  const int ways = static_cast<int>(!t.volume.empty()) + !t.packingFraction.empty() +
                   !t.pressure.empty() + !t.density.empty();
  if (ways > 1) {
    throw BadOption{
        "--volume, --packing-fraction, --pressure and --density each set the volume; give one "
        "of them"};
  }
  if (!t.pressure.empty()) {
    const std::optional<double> pascals = readPressure(t.pressure);
    if (!pascals) refuse("--pressure", kPressureAccepts, t.pressure);
    // The volume comes in cubic metres and is divided down to nm^3. By V = N k T / p, 200
    // molecules at 300 K and 101325 Pa need about 8176 nm^3.
    return volumeForPressure(molecules, temperature, *pascals) / kCubicMetresPerCubicNanometre;
  }
  if (!t.density.empty()) {
    const std::optional<double> molesPerLitre = readDensity(t.density);
    if (!molesPerLitre) refuse("--density", kDensityAccepts, t.density);
    // For 200 molecules at 1 mol/L this gives about 332 nm^3.
    return volumeForDensity(molecules, *molesPerLitre) / kCubicMetresPerCubicNanometre;
  }
  return std::nullopt;
}

// The fast engine's gas from the same options as the exact one: no limit of
// 0.3 on the packing fraction and no sixteen-character words; the engine's own
// checks decide what it can run.
FrontEndRequest resolveFast(const OptionTexts& t, const CLI::App& app, const GasPreset& gas,
                            long molecules, FrontEndRequest request) {
  for (const FastEngineRefusal& refusal : kFastEngineRefusals) {
    const CLI::Option* option = app.get_option(std::string(refusal.option));
    // Only options that were typed are judged. The default of --velocities is rms, which the fast
    // engine would refuse, so testing the values alone would stop a plain fast run.
    if (option->count() == 0) continue;
    const std::string given = option->as<std::string>();
    if (refusal.kept.empty()) {
      throw BadOption{std::string(refusal.option) +
                      " has no place on the fast engine: " + std::string(refusal.why)};
    }
    // Typing the value the engine uses anyway is accepted, in upper or lower case.
    if (!sameIgnoringCase(given, refusal.kept)) {
      refuse(std::string(refusal.option),
             "only " + std::string(refusal.kept) + " on the fast engine (" +
                 std::string(refusal.why) + ")",
             given);
    }
  }
  // A configuration file brings its own molecules, volume and boundary, so an option that sets one
  // of these would contradict it. As above, the count tells a typed option from a default.
  if (app.count("--start-from") > 0) {
    for (std::string_view option : kSetByConfiguration) {
      if (app.count(std::string(option)) > 0) {
        throw BadOption{std::string(option) +
                        " is set by the configuration --start-from reads; leave it out"};
      }
    }
  }
  FastGasChoices c;
  c.molecules = molecules;
  const GasOptions g = gasOptions(t, gas, request.gasName);
  c.temperature = g.temperature;
  c.diameterNm = g.diameterNm;
  c.molarMassGPerMol = g.molarMassGPerMol;
  const std::optional<double> setVolume =
      volumeFromPressureOrDensity(t, static_cast<double>(molecules), c.temperature);
  // The default stays in place even when a volume is set below: fastGasConfigOf drops the packing
  // fraction as soon as the volume is above 0.
  c.packingFraction = kDefaultPackingFraction;
  if (setVolume) {
    c.volumeNm3 = *setVolume;
  } else if (!t.volume.empty()) {
    c.volumeNm3 = positiveReal("--volume", t.volume, "a volume in cubic nanometres above 0");
    // No hard-sphere gas is denser than random close packing.
    const double least = kPi / 6 * c.diameterNm * c.diameterNm * c.diameterNm *
                         static_cast<double>(molecules) / fast::kRandomClosePacking;
    // The limit is the volume of the spheres divided by the closest random packing. For 1000
    // molecules of 0.34 nm that is 20.6 / 0.64, or about 32.2 nm^3.
    if (c.volumeNm3 < least) {
      char densest[32];
      std::snprintf(densest, sizeof densest, "%g", fast::kRandomClosePacking);
      refuse("--volume",
             "at least " + numberApartFrom(least, c.volumeNm3, 4) +
                 " nm^3 for these molecules on the fast engine (random close packing, "
                 "packing fraction " +
                 densest + ")",
             t.volume);
    }
  } else if (!t.packingFraction.empty()) {
    // No upper limit is tested here; validateFastGasConfig below judges the density.
    c.packingFraction = positiveReal("--packing-fraction", t.packingFraction,
                                     "a packing fraction above 0 (the fast engine's checks say "
                                     "how dense)");
  }
  // The codes count from 1 in the order of the lists: lattice is 1, and periodic on the next line
  // is 2.
  c.lattice = startOption(t) == 1;
  c.periodic = boundaryOption(t) == 2;
  c.seed = seedOption(t);
  // Only the look of a screen that is never drawn: checked, then ignored.
  moleculesAsOption(t);
  histogramOption(t);
  if (!t.runLength.empty()) {
    c.runLength =
        positiveReal("--run-length", t.runLength, "a number of collisions per molecule above 0");
  }
  if (!t.equilibration.empty()) {
    c.equilibration = nonNegativeReal("--equilibration", t.equilibration,
                                      "a number of collisions per molecule, 0 or more");
    // Set for a typed 0 as well, so that --equilibration 0 asks for no settling instead of the
    // length the engine works out.
    c.equilibrationGiven = true;
  }
  request.engine = Engine::Fast;
  // True when the number of molecules alone chose this engine. The three options are those
  // engineFor looks at, so a new reason there must be added here too.
  request.fastByMoleculeCount = app.count("--engine") == 0 &&
                                app.count("--save-configuration") == 0 &&
                                app.count("--start-from") == 0;
  request.fastGas = fastGasConfigOf(c);
  request.equilibrationGiven = c.equilibrationGiven;
  // The configuration still holds seed 0 at this point; the flag records that the clock is to
  // supply the seed.
  request.fastSeedFromClock = c.seed == 0;
  // The check runs on the finished SI configuration, so its lines name configuration fields and
  // are reworded as options before they are shown.
  const std::string problem = fast::validateFastGasConfig(request.fastGas);
  if (!problem.empty()) throw BadOption{asOptionLine(problem)};
  return request;
}

// Interprets the collected texts and returns the finished request. The request is taken by value
// and handed on to resolveFast when that engine is chosen, so nothing here may use it after that
// call.
FrontEndRequest resolve(const OptionTexts& t, const CLI::App& app, FrontEndRequest request) {
  // The words describe the gas themselves, so options about it are refused. Those in the group
  // "Running", such as --headless or --png, remain allowed because they concern the run around the
  // words. The settings keep their initial values on this path.
  if (app.count("--words") > 0) {
    for (const CLI::Option* option : app.get_options()) {
      const std::string name = option->get_name();
      if (option->count() > 0 && option->get_group() != kRunGroup && name != "--help") {
        throw BadOption{"--words runs the fourteen words as they are, without " + name};
      }
    }
    request.words = splitWords(t.words);
    request.wordsGiven = true;
    request.gasName = "from --words";
    return request;
  }
  RunSettings& s = request.settings;
  const GasPreset* gas = findGas(t.gas);
  // The lines below dereference gas, so they rely on refuse not returning.
  if (gas == nullptr) {
    std::vector<std::string> names;
    for (const GasPreset& preset : kGasPresets) names.emplace_back(preset.name);
    refuse("--gas", gasNames(), t.gas, nearestSpelling(t.gas, names));
  }
  request.gasName = std::string(gas->name);
  // The wide limit of the fast engine applies first, because the engine is chosen from this
  // number.
  const long molecules =
      wholeNumber("--molecules", t.molecules, 1, fast::kMaxFastMolecules, moleculesAccepted());
  if (engineFor(t, app, molecules) == Engine::Fast) {
    return resolveFast(t, app, *gas, molecules, std::move(request));
  }
  // Reached only with --engine exact, since engineFor sends larger gases to the fast engine
  // otherwise.
  if (molecules > kMaxExactMolecules) {
    refuse("--molecules",
           "1 to " + std::to_string(kMaxExactMolecules) +
               " with --engine exact; more molecules run on --engine fast",
           t.molecules);
  }
  // These options do not all switch the engine: --run-length with 200 molecules and no --engine
  // ends here, with a message that says how to get the fast engine.
  for (std::string_view option : kFastEngineOnly) {
    if (app.count(std::string(option)) > 0) {
      throw BadOption{std::string(option) +
                      " is for the fast engine (--engine fast, or more than " +
                      std::to_string(kMaxExactMolecules) + " molecules)"};
    }
  }
  s.molecules = static_cast<int>(molecules);
  const GasOptions g = gasOptions(t, *gas, request.gasName);
  s.temperature = g.temperature;
  s.diameterNm = g.diameterNm;
  s.molarMassGPerMol = g.molarMassGPerMol;
  // The values must fit the simulator's words. This covers the preset's diameter and molar mass as
  // well, for which the typed text is empty.
  checkWord("--temperature", s.temperature, 0, t.temperature);
  checkWord("--diameter", s.diameterNm, 0, t.diameter);
  checkWord("--molar-mass", s.molarMassGPerMol, 1, t.molarMass);

  // The volume of all the molecules together, in nm^3: 200 spheres of 0.34 nm fill about 4.12. The
  // limits and the default volume below are made from it.
  const double moleculeVolume = kPi / 6 * s.diameterNm * s.diameterNm * s.diameterNm * s.molecules;
  const std::optional<double> setVolume =
      volumeFromPressureOrDensity(t, s.molecules, s.temperature);
  if (setVolume) {
    // The volume is rounded to a word before the checks, so that they judge the very number the
    // simulator will get.
    s.volumeNm3 = fitToWord(*setVolume);
    // Zero, infinity and a value that is not a number are caught first, then a gas that is too
    // dense.
    if (!(s.volumeNm3 > 0) || !std::isfinite(s.volumeNm3) ||
        packingFraction(s.molecules, s.diameterNm, s.volumeNm3) > kMaxPackingFraction) {
      // The densest gas the simulator takes, in the unit the option reads.
      const double least = moleculeVolume / kMaxPackingFraction * kCubicMetresPerCubicNanometre;
      char most[96];
      if (!t.pressure.empty()) {
        // The ideal-gas pressure at the smallest volume allowed, and so the highest that can be
        // asked for.
        const double pascals = s.molecules * kBoltzmann * s.temperature / least;
        std::snprintf(most, sizeof most, "at most %.4g atm (%.4g bar)",
                      pascals / kPascalsPerAtmosphere, pascals / kPascalsPerBar);
      } else {
        // The factor 1e3 turns cubic metres into litres. For 200 molecules of 0.34 nm the smallest
        // volume is about 13.7 nm^3, which gives about 24.2 mol/L.
        std::snprintf(most, sizeof most, "at most %.4g mol/L",
                      s.molecules / kAvogadro / (least * 1e3));
      }
      const bool byPressure = !t.pressure.empty();
      refuse(
          byPressure ? "--pressure" : "--density",
          std::string(most) +
              (byPressure ? " for these molecules at this temperature" : " for these molecules") +
              " (packing fraction 0.3)",
          byPressure ? t.pressure : t.density);
    }
  } else if (!t.volume.empty()) {
    s.volumeNm3 = positiveReal("--volume", t.volume, "a volume in cubic nanometres above 0");
    // A typed volume that does not fit a word is refused and not rounded, unlike the volumes
    // computed in the other branches.
    checkWord("--volume", s.volumeNm3, 0, t.volume);
    if (packingFraction(s.molecules, s.diameterNm, s.volumeNm3) > kMaxPackingFraction) {
      char least[32];
      std::snprintf(least, sizeof least, "%.4g", moleculeVolume / kMaxPackingFraction);
      refuse("--volume",
             std::string("at least ") + least + " nm^3 for these molecules (packing fraction 0.3)",
             t.volume);
    }
  } else {
    double fraction = kDefaultPackingFraction;
    if (!t.packingFraction.empty()) {
      fraction = positiveReal("--packing-fraction", t.packingFraction,
                              "a packing fraction above 0 and at most 0.3");
      // Tested on the typed fraction, before the volume is rounded to a word.
      if (fraction > kMaxPackingFraction) {
        refuse("--packing-fraction", "a packing fraction above 0 and at most 0.3",
               t.packingFraction);
      }
    }
    // At the default of 0.05, 200 molecules of 0.34 nm get 4.12 / 0.05, or about 82.3 nm^3.
    s.volumeNm3 = fitToWord(moleculeVolume / fraction);
  }
  // From here the choices are kept as their codes counted from 1, so collisions off is 1 and on is
  // 2.
  s.placement = startOption(t);
  s.velocities = choice("--velocities", t.velocities, {"rms", "single", "gaussian"});
  s.container = choice("--container", t.container, {"cube", "sphere"});
  s.collisions = choice("--collisions", t.collisions, {"off", "on"});
  s.boundary = boundaryOption(t);
  s.seed = seedOption(t);
  // The upper limit is the largest 16-bit signed number, so the cast keeps the value.
  s.updates = static_cast<std::int16_t>(
      wholeNumber("--updates", t.updates, 0, 32767,
                  "a whole number of histogram updates from 0 (until Escape) to 32767"));
  s.moleculeStyle = moleculesAsOption(t);
  s.histogramStyle = histogramOption(t);
  // The words are made from the settings, so each setting must be in place by now.
  const auto words = fourteenWords(s);
  request.words.assign(words.begin(), words.end());
  return request;
}

}  // namespace

namespace {

// Every option of quendra, read into `t` and `request`.
void describeOptions(CLI::App& app, OptionTexts& t, FrontEndRequest& request) {
  // Registers the options by group and binds each to the variable that receives it, so `t` and
  // `request` must live as long as the parser is used. The defaults in square brackets are plain
  // text: a changed default in OptionTexts has to be changed here too.
  app.get_formatter()->column_width(34);

  const std::string gasGroup = "The gas (a preset gives diameter and molar mass)";
  addTextOptions(
      app, gasGroup,
      {
          {"--gas", &t.gas, "preset: " + gasNames() + " [argon]", "NAME"},
          {"--molecules", &t.molecules,
           "number of molecules, 1 to 666; more run on the fast engine [200]", "N"},
          {"--temperature", &t.temperature, "temperature in kelvin, or degrees Celsius as 27C [300]", "K"},
          {"--diameter", &t.diameter, "molecular diameter in nanometres (default: the gas's)",
           "NM"},
          {"--molar-mass", &t.molarMass, "molar mass in g/mol (default: the gas's)", "G_PER_MOL"},
          {"--volume", &t.volume, "container volume in cubic nanometres", "NM3"},
          {"--packing-fraction", &t.packingFraction,
           "share of the volume the molecules fill, at most 0.3 (the fast engine: see "
           "below); sets the volume [0.05]",
           "E"},
          {"--pressure", &t.pressure,
           "sets the volume for this ideal-gas pressure: 1atm, 1.5bar, 101325Pa, 101kPa", "P"},
          {"--density", &t.density, "sets the volume for this amount density: 1mol/L", "C"},
      });

  const std::string startGroup = "The container and the start";
  addTextOptions(
      app, startGroup,
      {
          {"--container", &t.container, "cube or sphere [cube]", "cube|sphere"},
          {"--boundary", &t.boundary, "reflecting walls, or periodic boundaries [walls]",
           "walls|periodic"},
          {"--start", &t.start, "molecules on a lattice or at random places [random]",
           "lattice|random"},
          {"--velocities", &t.velocities,
           "rms: all at the rms speed in random directions; single: all energy in one "
           "molecule; gaussian: Gaussian components [rms]",
           "rms|single|gaussian"},
          {"--collisions", &t.collisions,
           "on: elastic collisions; off: molecules pass through each other and only Escape "
           "ends the run [on]",
           "on|off"},
          {"--seed", &t.seed, "random seed, -32768 to 32767; 0 takes the clock [1]", "S"},
      });

  const std::string showGroup = "What is shown and when the run ends";
  addTextOptions(app, showGroup,
                 {
                     {"--molecules-as", &t.moleculesAs,
                      "how molecules are drawn; discs are to scale [discs]", "dots|traces|discs"},
                     {"--histogram", &t.histogram,
                      "the speeds now, or their time average [current]", "current|average"},
                     {"--updates", &t.updates,
                      "histogram updates before the run ends; 0 runs until Escape [200]", "N"},
                 });

  // This group is more than a heading in the help. resolve compares it with kRunGroup to decide
  // what may stand beside --words, so moving an option in or out changes what is accepted there.
  const std::string runGroup = kRunGroup;
  // Flags and file paths need no reading and go straight into the request.
  app.add_flag("--headless", request.headless, "no window, even when a display is there")
      ->group(runGroup);
  app.add_flag("--fullscreen", request.fullScreen,
               "open the window on the whole screen (F11 there switches)")
      ->group(runGroup);
  addTextOptions(
      app, runGroup,
      {
          {"--stop-after", &t.stopAfter, "press Escape at the N-th counted display cycle", "N"},
          {"--png", &request.pngPath, "save the final screen here (headless runs save it anyway)",
           "FILE"},
          {"--csv", &request.csvPath,
           "write the readouts here: a line of the run's settings, a header, then one row per "
           "readout with the running averages and the values of that readout period alone",
           "FILE"},
          {"--gif", &request.gifPath, "save an animated GIF of the screen here, for slides",
           "FILE"},
          {"--gif-every", &t.gifEvery, "a GIF frame every N counted display cycles [8]", "N"},
          {"--profile", &request.profilePath,
           "write the density profile here as CSV: the density of the centres against their "
           "distance from the nearest wall (periodic: across the box), with error bars",
           "FILE"},
          {"--profile-png", &request.profilePngPath,
           "plot the density profile here as PNG (drawn by gnuplot)", "FILE"},
          {"--units", &t.units,
           "si: the table in SI units; everyday: also in bar, degrees C, ps and nm [si]",
           "si|everyday"},
          {"--words", &t.words, "run exactly these fourteen quendra-sim words, passed on untouched",
           "\"W1 ... W14\""},
      });

  // --summary is listed here although both engines take it; outside the group "Running", it is
  // refused beside --words.
  const std::string fastGroup = "The fast engine for large gases";
  addTextOptions(app, fastGroup,
                 {
                     {"--engine", &t.engine,
                      "exact: the simulator with its screen, up to 666 molecules; fast: the fast "
                      "engine, headless [exact up to 666 molecules, fast above]",
                      "exact|fast"},
                     {"--run-length", &t.runLength,
                      "pair collisions per molecule counted in the averages, C N in all: each "
                      "molecule collides 2 C times [100]",
                      "C"},
                     {"--equilibration", &t.equilibration,
                      "pair collisions per molecule before the counting starts [20; with walls "
                      "2 (e L/d)^2 if more, e the packing fraction, L the edge]",
                      "C0"},
                     {"--summary", &request.summaryPath,
                      "write the run's figures here, one CSV row under a header (either "
                      "engine: the same column names)",
                      "FILE"},
                     {"--save-configuration", &request.saveConfigurationPath,
                      "write the gas at the run's end here as extended XYZ (centres in "
                      "angstroms, velocities in angstroms per femtosecond), for viewers and "
                      "--start-from",
                      "FILE"},
                     {"--start-from", &request.startFromPath,
                      "start from this extended XYZ configuration: it sets the molecules, the "
                      "cube, the boundary and, where it gives them, the diameter, mass and "
                      "temperature",
                      "FILE"},
                 });
  // The refusals named here repeat kFastEngineRefusals by hand, so a change to that table needs
  // one here.
  app.footer(
      "The fast engine takes the same gas, --temperature, --volume or --packing-fraction,\n"
      "--start, --boundary and --seed, and prints the same table with error bars. Its\n"
      "random start goes up to packing fraction 0.3, its lattice start up to random close\n"
      "packing (0.64). It runs in a cube from Gaussian velocities and draws nothing: it\n"
      "refuses --container sphere, --collisions off, --velocities rms or single, --updates,\n"
      "--stop-after, --png, --gif, --csv and --words, and ignores --molecules-as,\n"
      "--histogram and --headless.");
}

constexpr const char* kAbout =
    "quendra: a gas of hard spheres, simulated molecule by molecule and compared with\n"
    "kinetic theory. Without a display the run is headless and its final screen is\n"
    "saved as a PNG. After the run a table compares the measurements with theory.\n"
    "quendra sweep --help: many runs at once, for the equation of state.\n"
    "quendra lab --help: a live experiment (heat, compress, pump, mix) run headless.";

}  // namespace

// Builds the parser just to list its options; nothing is parsed, and the texts and the request are
// thrown away.
std::vector<KnownOption> frontEndOptions() {
  OptionTexts t;
  FrontEndRequest request;
  CLI::App app{kAbout, "quendra"};
  describeOptions(app, t, request);
  return knownOptions(app);
}

// Checks the spelling of the command line first, then parses it and lets the callback read the
// values. The outcome says whether to run, and otherwise carries the exit status and the text to
// show.
OptionsOutcome parseFrontEndOptions(std::span<const std::string> arguments) {
  OptionTexts t;
  FrontEndRequest request;
  CLI::App app{kAbout, "quendra"};
  describeOptions(app, t, request);
  // Not among the options a sweep passes on to its runs.
  app.set_version_flag("--version", kVersionLine, "print the version and end");
  // knownOptions is asked after the version flag is set, so that the list can include --version. A
  // fault ends here with status 2, before any value is read.
  if (const auto fault = checkCommandLine(arguments, knownOptions(app), "quendra --help")) {
    OptionsOutcome refused;
    refused.exitStatus = 2;
    refused.text = "quendra: " + *fault;
    return refused;
  }

  OptionsOutcome outcome;
  const ParsedOptions parsed = parseOptions(app, "quendra", arguments, [&] {
    // The default text is empty and would not read as a number, so the value is read only when the
    // option was typed.
    if (app.count("--stop-after") > 0) {
      request.stopAfter =
          wholeNumber("--stop-after", t.stopAfter, 1, std::numeric_limits<long>::max(),
                      "a whole number of counted display cycles, 1 or more");
    }
    if (app.count("--gif-every") > 0) {
      // A frame interval without a GIF file would have no effect, so it is refused.
      if (request.gifPath.empty()) {
        throw BadOption{"--gif-every sets how often --gif takes a frame; give --gif FILE too"};
      }
      request.gifEvery = wholeNumber("--gif-every", t.gifEvery, 1, std::numeric_limits<long>::max(),
                                     "a whole number of counted display cycles, 1 or more");
    }
    // Like the two settings above, this must be stored before the next statement moves the request
    // into resolve.
    request.everydayUnits = choice("--units", t.units, {"si", "everyday"}) == 2;
    // If resolve throws, this assignment does not happen and the outcome keeps its empty request.
    outcome.request = resolve(t, app, std::move(request));
  });
  // Copied outside the callback, so that status and text are also set when it did not finish.
  outcome.run = parsed.proceed;
  outcome.exitStatus = parsed.exitStatus;
  outcome.text = parsed.text;
  return outcome;
}

}  // namespace quendra
