// The Python module `quendra`: the fast engine's gas for researchers' own
// scripts. quendra.run(...) is a whole run of the command line's fast engine,
// its measurements and predictions as a dict; quendra.Gas(...) is a gas to
// advance by collisions or time, whose positions and velocities are numpy
// arrays over the engine's own records, without a copy.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "fastengine/configuration_file.h"
#include "fastengine/fast_gas.h"
#include "fastengine/gas_driver.h"
#include "fastengine/gas_state.h"
#include "fastengine/start_configuration.h"
#include "io/atomic_file.h"
#include "model/constants.h"
#include "model/gas_presets.h"
#include "model/number_text.h"
#include "model/physical_model.h"
#include "model/printable_text.h"
#include "model/random_generator.h"

namespace py = pybind11;

namespace quendra::python {
namespace {

using fast::FastGasConfig;

// The keywords run() and Gas() accept, one list for both. settingsOf refuses a name that is not
// here and then looks each setting up by the same spelling, so a new setting needs an entry here
// and a take() there. The message for an unknown setting prints the names in this order.
constexpr const char* kSettings[] = {
    "gas",        "molecules",         "temperature",   "diameter_nm", "molar_mass",
    "volume_nm3", "packing_fraction",  "boundary",      "start",       "seed",
    "run_length", "run_time",          "equilibration", "blocks",      "keep_order",
    "start_from", "save_configuration"};

// What a configuration to start from sets itself.
constexpr const char* kSetByConfiguration[] = {"molecules", "volume_nm3", "packing_fraction",
                                               "boundary", "start"};

// Configurations of up to some thirty million molecules.
constexpr std::uintmax_t kLargestConfiguration = std::uintmax_t{4} << 30;

// Reaches Python as a ValueError. It never returns, so code after a failed check may rely on what
// was checked, as settingsOf does when it uses a preset after the null test.
[[noreturn]] void refuse(const std::string& message) {
  throw py::value_error(message);
}

// The command line's defaults (200 molecules of argon at 300 K, packing
// fraction 0.05, between walls, placed at random, seed 1) changed by the
// keywords given.
FastGasConfig commandLineDefaults() {
  // Fields not set below keep the engine's own defaults, so a change to those defaults also
  // reaches Python callers.
  FastGasConfig c = fast::defaultFastGasConfig();
  c.molecules = 200;
  c.packingFraction = 0.05;
  c.boundary = fast::Boundary::Reflecting;
  c.start = fast::StartArrangement::Random;
  c.seed = 1;
  return c;
}

// What the keywords come to. The configuration is held through a shared_ptr so that copying or
// moving a Settings leaves it at the same address and config.startFrom stays valid. The two must
// travel together: a config kept without its start would point at freed memory.
struct Settings {
  FastGasConfig config = commandLineDefaults();
  bool equilibrationGiven = false;
  bool keepOrder = false;
  std::shared_ptr<fast::Configuration> start;  // config.startFrom points here
  std::string saveConfiguration;               // run(): where its last configuration goes
};

// The text of a regular file of a configuration's size at most.
std::string configurationFile(const std::string& path) {
  // The overloads taking an error_code do not throw on a file system error, so a failure can be
  // raised as a ValueError that names the setting and the path.
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error)
    throw py::value_error("start_from: cannot read " + printableText(path) + ": " +
                          error.message());
  // status follows links, so a link to a regular file is accepted. A directory, pipe or device is
  // refused before it is opened, since its size would not tell how much to read. A missing path is
  // refused here if the test above has not done so.
  if (!std::filesystem::is_regular_file(status)) {
    throw py::value_error("start_from: cannot read " + printableText(path) +
                          ": it is not a regular file");
  }
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // The size is tested before the string is allocated, so a huge file costs no memory. A file of
  // exactly 4294967296 bytes still passes.
  if (error || size > kLargestConfiguration) {
    throw py::value_error("start_from: " + printableText(path) + " is larger than 4 GiB");
  }
  std::ifstream in(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  // read fails when fewer than size bytes arrive, so this one test covers a file that did not open
  // and one that shrank after it was measured. Bytes added since then are not read.
  if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
    throw py::value_error("start_from: cannot read " + printableText(path));
  }
  return text;
}

// Makes the run start from the configuration at `path`, read and checked.
void startFrom(Settings& s, const std::string& path, const std::string& symbol) {
  FastGasConfig& c = s.config;
  s.start = std::make_shared<fast::Configuration>();
  // The defaults carry the values the keywords gave, so diameter, mass and temperature must be
  // settled in the config before startFrom is called.
  const fast::MoleculeUnits defaults{c.diameter, c.moleculeMass, c.temperature, symbol};
  const std::string fault = fast::readConfiguration(configurationFile(path), defaults, *s.start);
  if (!fault.empty()) refuse("start_from: " + printableText(path) + ": " + fault);
  // Done only once the text has been read without fault. From here on the config refers to
  // *s.start.
  fast::takeConfiguration(c, *s.start);
  // The symbol is taken back from the configuration's units, so what was read, not the gas
  // keyword, decides the name a later save writes.
  c.symbol = s.start->units.symbol;
}

// Turns the keywords into a checked config for both runGas and Gas. The order matters: names
// first, then the gas preset, then the values that override it, then start_from, which needs the
// molecule's units, then the equilibration default, which needs the whole config, and the engine's
// validation last. It reads Python objects, so the interpreter's lock must be held.
Settings settingsOf(const py::kwargs& keywords) {
  Settings s;
  FastGasConfig& c = s.config;
  PhysicalModel model;
  setConstants(model);
  // Argon's values, used when no gas is named. They belong with the symbol "Ar" set further down;
  // change them together.
  double molarMass = 39.948;
  double diameterNm = 0.340;
  // All names are checked before any value is read, so a misspelt keyword is reported even when
  // another value is wrong too.
  for (const auto& [key, value] : keywords) {
    const std::string name = py::cast<std::string>(key);
    bool known = false;
    for (const char* setting : kSettings) known = known || name == setting;
    if (!known) {
      std::string list;
      for (const char* setting : kSettings) list += std::string(list.empty() ? "" : ", ") + setting;
      throw py::type_error("unknown setting '" + name + "'; the settings are " + list);
    }
  }
  // Gives None for a keyword left out, so passing None explicitly means the same as omitting it
  // wherever take() is used.
  const auto take = [&keywords](const char* name) -> py::object {
    return keywords.contains(name) ? py::object(keywords[name]) : py::object(py::none());
  };
  // The preset comes before diameter_nm and molar_mass, so either can override one of its values:
  // a named gas with diameter_nm=0.35 keeps the preset's molar mass.
  if (py::object gas = take("gas"); !gas.is_none()) {
    const std::string name = py::cast<std::string>(gas);
    const GasPreset* preset = findGas(name);
    if (preset == nullptr) refuse("gas: no gas named '" + name + "'");
    molarMass = preset->molarMassGPerMol;
    diameterNm = preset->diameterNm;
  }
  if (py::object v = take("diameter_nm"); !v.is_none()) diameterNm = py::cast<double>(v);
  if (py::object v = take("molar_mass"); !v.is_none()) molarMass = py::cast<double>(v);
  // Nanometres to metres: the default 0.340 becomes 3.4e-10.
  c.diameter = kMetresPerNanometre * diameterNm;
  // Written as a negated comparison so that NaN, which compares false with everything, is refused
  // along with zero and negative numbers. Infinity needs the second test.
  if (!(molarMass > 0) || !std::isfinite(molarMass))
    refuse("molar_mass: a positive number of g/mol");
  // In tenths of g/mol from the shortest digits, as the command line reads
  // it, so that both make the very same molecule.
  c.moleculeMass = decimalShifted(molarMass, 1) / model.avogadroScaled;
  if (py::object v = take("molecules"); !v.is_none()) c.molecules = py::cast<std::int64_t>(v);
  if (py::object v = take("temperature"); !v.is_none()) c.temperature = py::cast<double>(v);
  // Clearing the packing fraction removes the default 0.05, which would otherwise stand beside the
  // volume as a second statement of the cube's size. 1000 nm^3 becomes 1e-24 m^3.
  if (py::object v = take("volume_nm3"); !v.is_none()) {
    c.volume = kCubicMetresPerCubicNanometre * py::cast<double>(v);
    c.packingFraction = 0;
  }
  if (py::object v = take("packing_fraction"); !v.is_none()) {
    // A positive volume here comes from the step above, so volume_nm3 has to be read first for the
    // clash to be noticed.
    if (c.volume > 0) refuse("give volume_nm3 or packing_fraction, not both");
    c.packingFraction = py::cast<double>(v);
  }
  if (py::object v = take("boundary"); !v.is_none()) {
    const std::string b = py::cast<std::string>(v);
    if (b != "periodic" && b != "walls") refuse("boundary: 'periodic' or 'walls', not '" + b + "'");
    c.boundary = b == "periodic" ? fast::Boundary::Periodic : fast::Boundary::Reflecting;
  }
  if (py::object v = take("start"); !v.is_none()) {
    const std::string b = py::cast<std::string>(v);
    if (b != "lattice" && b != "random") refuse("start: 'lattice' or 'random', not '" + b + "'");
    c.start = b == "lattice" ? fast::StartArrangement::Lattice : fast::StartArrangement::Random;
  }
  if (py::object v = take("seed"); !v.is_none()) {
    // Read as a long and range-checked before narrowing; cast straight to 16 bits, 65536 would
    // wrap to 0 and quietly repeat another seed's run.
    const long seed = py::cast<long>(v);
    if (seed < 0 || seed > 65535) refuse("seed: from 0 to 65535");
    c.seed = static_cast<std::uint16_t>(seed);
  }
  if (py::object v = take("run_length"); !v.is_none())
    c.runCollisionsPerMolecule = py::cast<double>(v);
  if (py::object v = take("run_time"); !v.is_none()) c.runTime = py::cast<double>(v);
  if (py::object v = take("blocks"); !v.is_none()) c.blocks = py::cast<int>(v);
  if (py::object v = take("keep_order"); !v.is_none()) s.keepOrder = py::cast<bool>(v);
  if (py::object v = take("equilibration"); !v.is_none()) {
    c.equilibrationCollisionsPerMolecule = py::cast<double>(v);
    // Remembered apart from the value, so that an explicit 0 is kept and not replaced by the
    // settling default below.
    s.equilibrationGiven = true;
  }
  std::string symbol = "Ar";
  if (py::object gas = take("gas"); !gas.is_none()) {
    // findGas cannot give null here: an unknown name was refused when the preset was looked up
    // above.
    symbol = std::string(findGas(py::cast<std::string>(gas))->formula);
  }
  c.symbol = symbol;
  if (py::object v = take("start_from"); !v.is_none()) {
    for (const char* setting : kSetByConfiguration) {
      // Asks whether the keyword is present, not what it holds, so even molecules=None is refused
      // beside start_from.
      if (keywords.contains(setting)) {
        refuse(std::string(setting) +
               " is set by the configuration start_from reads; leave it out");
      }
    }
    // py::str turns the value into its text first, so a pathlib.Path works as well as a plain
    // string.
    startFrom(s, py::cast<std::string>(py::str(v)), symbol);
  }
  if (py::object v = take("save_configuration"); !v.is_none()) {
    s.saveConfiguration = py::cast<std::string>(py::str(v));
    // Asks the engine to keep its last configuration; runGas writes result.configuration to this
    // path after the run.
    c.keepConfiguration = true;
  }
  if (!s.equilibrationGiven) {
    // The default is worked out from the whole config, so it must come after every other setting,
    // the starting configuration included.
    c.equilibrationCollisionsPerMolecule = fast::settlingCollisionsPerMolecule(c);
  }
  // Temperature, run length, blocks and the like are taken above without a range check. This
  // judges the finished config, after start_from and the defaults have made their changes.
  const std::string fault = fast::validateFastGasConfig(c);
  if (!fault.empty()) refuse(fault);
  return s;
}

// Every measured quantity takes this shape, so scripts can read value and error the same way for
// each of them.
py::dict estimate(const fast::Estimate& e) {
  py::dict d;
  d["value"] = e.value;
  d["error"] = e.error;
  return d;
}

// Copies the result into nested dicts. The key names are what researchers' scripts look up, so
// renaming one breaks them; a unit stands at the end of a key where the quantity has one. It
// creates Python objects and so needs the interpreter's lock.
py::dict resultDict(const fast::FastGasResult& r) {
  py::dict measured;
  measured["Z"] = estimate(r.compressibility);
  measured["pressure_Pa"] = estimate(r.pressure);
  measured["wall_pressure_Pa"] = estimate(r.wallPressure);
  measured["boundary_pressure_Pa"] = estimate(r.boundaryPressure);
  measured["collisions_per_s"] = estimate(r.collisionRate);
  measured["collisions_of_a_molecule_per_s"] = estimate(r.collisionFrequency);
  measured["wall_hits_per_s"] = estimate(r.wallHitRate);
  measured["mean_speed_m_per_s"] = estimate(r.meanSpeed);
  measured["rms_speed_m_per_s"] = estimate(r.rmsSpeed);
  const fast::FastGasTheory& t = r.theory;
  py::dict predicted;
  predicted["packing_fraction"] = t.packingFraction;
  predicted["volume_m3"] = t.volume;
  predicted["edge_m"] = t.edge;
  predicted["ideal_pressure_Pa"] = t.idealPressure;
  predicted["carnahan_starling_Z"] = t.carnahanStarlingZ;
  predicted["kolafa_Z"] = t.kolafaZ;
  predicted["Z"] = t.predictedZ;
  predicted["pressure_Pa"] = t.predictedPressure;
  predicted["collisions_per_s"] = t.predictedCollisionRate;
  predicted["ideal_collisions_per_s"] = t.idealCollisionRate;
  predicted["enskog_collisions_per_s"] = t.enskogCollisionRate;
  predicted["wall_hits_per_s"] = t.predictedWallHitRate;
  predicted["mean_speed_m_per_s"] = t.meanSpeed;
  predicted["rms_speed_m_per_s"] = t.rmsSpeed;
  py::dict histogram;
  histogram["bin_width_m_per_s"] = r.histogram.binWidth;
  histogram["observed"] = r.histogram.observed;
  histogram["expected"] = r.histogram.expected;
  histogram["chi_square"] = r.histogram.chiSquare;
  histogram["degrees_of_freedom"] = r.histogram.degreesOfFreedom;
  histogram["p_value"] = r.histogram.pValue;
  py::dict d;
  d["measured"] = measured;
  d["predicted"] = predicted;
  d["speed_histogram"] = histogram;
  d["collisions"] = r.collisions;
  d["total_collisions"] = r.totalCollisions;
  d["events"] = r.events;
  d["simulated_time_s"] = r.simulatedTime;
  d["blocks"] = r.blocks;
  d["cut_short"] = r.cutShort;
  d["energy_drift"] = r.energyDrift;
  d["momentum_residual"] = r.momentumResidual;
  d["closest_approach_diameters"] = r.closestApproach;
  d["bytes_per_molecule"] = r.bytesPerMolecule;
  d["seconds"] = r.seconds;
  return d;
}

// Whether Ctrl-C was pressed: asked between events with the interpreter's lock
// released, so it takes the lock for the moment it looks.
bool interrupted() {
  // Released again on return, so the engine goes on without the lock and other Python threads can
  // run.
  py::gil_scoped_acquire hold;
  // Runs the pending Python signal handlers. If one raises, as Ctrl-C does by default, the result
  // is nonzero and the exception stays set in this thread; runGas and Gas::run find it there after
  // the engine stops. Python handles signals in the main thread only, so on another thread this
  // gives 0.
  return PyErr_CheckSignals() != 0;
}

// The writer returns an empty string on success and a reason otherwise, which becomes a
// ValueError. Used for both the end of a whole run and Gas::saveConfiguration.
void writeOrRaise(const std::string& path, const std::string& text) {
  const std::string failure = writeFileAtomically(path, text);
  if (!failure.empty()) throw py::value_error("save_configuration: " + printableText(failure));
}

// A whole run in one call: read the settings, run the engine without the lock, raise what went
// wrong, write the configuration if asked, and return the dict. If that write fails, the exception
// replaces the results.
py::dict runGas(const py::kwargs& keywords) {
  const Settings s = settingsOf(keywords);
  fast::FastGasResult result;
  {
    // The inner block ends the release before anything below touches Python again. Nothing inside
    // it may use a Python object, except interrupted, which takes the lock itself.
    py::gil_scoped_release free;
    result = fast::runFastGas(s.config, {}, interrupted);
  }
  // Looked at before result.ok, so that Ctrl-C surfaces as KeyboardInterrupt and not as an engine
  // message or a dict of partial results. Throwing error_already_set hands on the pending
  // exception.
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  if (!result.ok) throw std::runtime_error(result.message);
  if (!s.saveConfiguration.empty()) writeOrRaise(s.saveConfiguration, result.configuration);
  return resultDict(result);
}

// A gas made as the fast engine makes it, advanced on request.
class Gas {
 public:
  // Builds the gas in the order the engine needs: layout and tuning, cells, positions and
  // velocities, first events, driver. No equilibration is run, so the gas begins exactly as
  // placed. A refusal throws out of the constructor, and Python gets no object.
  explicit Gas(const py::kwargs& keywords) : settings_(settingsOf(keywords)) {
    const FastGasConfig& c = settings_.config;
    PhysicalModel model;
    setConstants(model);
    fast::GasLayout layout;
    layout.molecules = static_cast<std::int32_t>(c.molecules);
    // A configuration brings its own edge; otherwise the edge follows from the settings through
    // boxOf.
    layout.edge = c.startFrom != nullptr ? c.startFrom->edge : fast::boxOf(c).edge;
    layout.periodic = c.boundary == fast::Boundary::Periodic;
    // Calling a member function here is fine because settings_ is already initialised and
    // packingFraction reads nothing else. The tuning comes before prepareGas because it supplies
    // the minimum cell width of the layout.
    fast::EngineTuning tuning = fast::tuningFor(c.molecules, packingFraction());
    // Sorting is what renumbers molecules, so keep_order turns it off to let a script follow a
    // molecule by its row.
    tuning.sortMolecules = !settings_.keepOrder;
    layout.minimumCellWidth = tuning.minimumCellWidth;
    std::string fault = fast::prepareGas(layout, *gas_);
    if (!fault.empty()) refuse(fault);
    // The configuration supplies the state, so no random numbers are drawn and the seed has no
    // effect on this branch.
    if (c.startFrom != nullptr) {
      fast::placeConfiguration(*gas_, *c.startFrom);
    } else {
      RandomGenerator random;
      // The generator takes a signed 16-bit seed, so the upper half of the range arrives negative:
      // 40000 becomes -25536. Distinct seeds stay distinct.
      seedRandom(random, static_cast<std::int16_t>(c.seed));
      fault = c.start == fast::StartArrangement::Lattice ? fast::placeOnLattice(*gas_)
                                                         : fast::placeAtRandom(*gas_, random);
      if (!fault.empty()) refuse(fault);
      // Uses the same generator as the random placement, after it. Swapping the two steps would
      // give a different gas for the same seed.
      fast::drawVelocities(*gas_, random);
    }
    // The first events follow from where the molecules are and how they move, so both must be in
    // place by now.
    fast::startEvents(*gas_);
    fast::startDriver(driver_, *gas_, tuning);
    // Lets Ctrl-C end a long advance in run(), just as it ends runGas.
    driver_.stopRequested = interrupted;
  }

  double packingFraction() const { return fast::boxOf(settings_.config).packingFraction; }
  double timeUnit() const {  // seconds in the engine's unit of time, d / sqrt(kT/m)
    const FastGasConfig& c = settings_.config;
    // For the default argon at 300 K, sqrt(kT/m) is about 250 m/s, so a diameter of 3.4e-10 m
    // gives a unit of about 1.36e-12 s.
    return c.diameter / std::sqrt(kBoltzmann * c.temperature / c.moleculeMass);
  }

  // Advances by this many further pair collisions in the whole gas, or this
  // much simulated time (s), whichever comes first; says why it stopped.
  std::string run(std::optional<std::uint64_t> collisions, std::optional<double> seconds) {
    // With neither limit there would be nothing to end the advance.
    if (!collisions && !seconds) refuse("give collisions, time or both");
    if (seconds && !(*seconds >= 0 && std::isfinite(*seconds)))
      refuse("time: a finite number of seconds, 0 or more");
    // The driver is given a total, not an increment: after 1000 collisions, a request for 500 sets
    // the target 1500. Without a collision count the largest 64-bit value leaves time as the
    // limit.
    const std::uint64_t target =
        collisions ? gas_->tally.collisions + *collisions : ~std::uint64_t{0};
    // Also an absolute mark, in the engine's units: for default argon, 1e-12 s adds about 0.73 to
    // the time already elapsed. kNever leaves the collision count as the limit.
    const double limit = seconds ? fast::elapsedTime(*gas_) + *seconds / timeUnit() : fast::kNever;
    fast::StopReason reason;
    {
      py::gil_scoped_release free;
      reason = fast::driveTo(driver_, target, limit);
    }
    // The lock is held again here. A pending exception from a signal handler takes precedence over
    // the reason string.
    if (PyErr_Occurred() != nullptr) throw py::error_already_set();
    switch (reason) {
      case fast::StopReason::CollisionLimit:
        return "collisions";
      case fast::StopReason::TimeLimit:
        return "time";
      case fast::StopReason::NoEvents:
        return "no events";
      case fast::StopReason::Stuck:
        return "stuck";
      case fast::StopReason::Interrupted:
        return "interrupted";
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new StopReason is not handled.
    return "unknown";
  }

  // The molecules' positions (diameters) or velocities (sqrt(kT/m)), all at
  // the gas's time, as an (N, 3) array over the engine's records: read-only,
  // valid until the gas is advanced again (which moves and may renumber them).
  py::array_t<double> column(py::object self, bool velocities) {
    // Brings the molecules to one common time; between events their records may stand at different
    // times. Each access to positions or velocities passes through here.
    fast::synchronise(*gas_);
    double* first = velocities ? &gas_->molecules[0].vx : &gas_->molecules[0].x;
    // Rows are one Molecule record apart and columns one double apart, so x, y, z and likewise vx,
    // vy, vz must stay adjacent doubles in that record. Passing self as the base keeps the Gas
    // alive as long as the array and makes numpy view the memory instead of copying it.
    py::array_t<double> a({static_cast<py::ssize_t>(gas_->n), py::ssize_t{3}},
                          {static_cast<py::ssize_t>(sizeof(fast::Molecule)),
                           static_cast<py::ssize_t>(sizeof(double))},
                          first, self);
    // Clears numpy's writeable flag: a position or velocity changed from Python would not match
    // the events already scheduled from the old one.
    py::detail::array_proxy(a.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return a;
  }

  // A snapshot: later calls of run() do not change a dict already returned. The time appears
  // twice, in the engine's unit and, multiplied by timeUnit(), in seconds.
  py::dict tally() const {
    const fast::GasTally& t = gas_->tally;
    py::dict d;
    d["collisions"] = t.collisions;
    d["wall_hits"] = t.wallHits;
    d["events"] = t.events;
    d["virial_sum"] = t.virialSum;
    d["wall_impulse"] = t.wallImpulse;
    d["time"] = fast::elapsedTime(*gas_);
    d["time_s"] = fast::elapsedTime(*gas_) * timeUnit();
    return d;
  }

  // The gas now as extended XYZ, written through the atomic writer.
  void saveConfiguration(const std::string& path) {
    const FastGasConfig& c = settings_.config;
    // The braces fill the molecule's units by position: diameter, mass, temperature, symbol. The
    // first three are all doubles, so a swap would compile and write a wrongly scaled file.
    const std::string text =
        fast::configurationText(*gas_, {c.diameter, c.moleculeMass, c.temperature, c.symbol});
    writeOrRaise(path, text);
  }

  const Settings& settings() const { return settings_; }
  fast::GasState& state() { return *gas_; }

 private:
  // Declared first because the members are initialised in this order: bad keywords throw before a
  // gas is allocated.
  Settings settings_;
  // On the heap, so its address stays fixed. driveTo is handed only the driver, which therefore
  // reaches the gas through what startDriver was given; the gas must not be replaced while driver_
  // is in use. Being declared later, driver_ is also destroyed first.
  std::unique_ptr<fast::GasState> gas_ = std::make_unique<fast::GasState>();
  fast::GasDriver driver_;
};

}  // namespace
}  // namespace quendra::python

// Binds the functions above under their Python names. Settings pass through as py::kwargs, so
// pybind11 itself does not check their names; settingsOf does.
PYBIND11_MODULE(quendra, m) {
  using quendra::python::Gas;
  namespace fast = quendra::fast;
  m.doc() =
      "Hard spheres, exactly: the fast engine of Quendra. run(...) is a whole run with its "
      "measurements and predictions; Gas(...) a gas to advance and look into.";
  // Only keywords are accepted. The settings listed in this text are kept by hand, so a change to
  // kSettings needs one here as well.
  m.def("run", &quendra::python::runGas,
        "Runs the fast engine as `quendra --engine fast` does and returns its measurements "
        "(value and standard error), its predictions and its counts as a dict. Settings: gas, "
        "molecules, temperature (K), diameter_nm, molar_mass (g/mol), volume_nm3 or "
        "packing_fraction, boundary ('periodic' or 'walls'), start ('lattice' or 'random'), "
        "seed, run_length (collisions per molecule), run_time (s), equilibration (collisions "
        "per molecule), blocks, start_from (an extended XYZ configuration, which sets the "
        "molecules, cube and boundary), save_configuration (where the last configuration "
        "goes).");
  // The positions and velocities getters take the Python object and not a Gas&, because column
  // needs that object as the owner of the array it returns. The getters written as lambdas reach
  // the engine's state or the settings directly.
  py::class_<Gas>(m, "Gas",
                  "A gas of the fast engine, made with the settings of run() and advanced on "
                  "request. Lengths in diameters, velocities in sqrt(kT/m), times in "
                  "d / sqrt(kT/m) unless a name says _s. keep_order=True keeps the molecules' "
                  "numbers (the engine otherwise renumbers them in cell order now and then).")
      .def(py::init<const py::kwargs&>())
      .def("run", &Gas::run, py::kw_only(), py::arg("collisions") = py::none(),
           py::arg("time") = py::none(),
           "Advances by `collisions` further pair collisions or `time` seconds, whichever "
           "comes first; returns why it stopped.")
      .def_property_readonly(
          "positions", [](py::object self) { return self.cast<Gas&>().column(self, false); },
          "(N, 3) positions in diameters at the gas's time, a read-only view of the engine's "
          "records; in the periodic cube a centre may stand up to half a list skin outside.")
      .def_property_readonly(
          "velocities", [](py::object self) { return self.cast<Gas&>().column(self, true); },
          "(N, 3) velocities in sqrt(kT/m), a read-only view of the engine's records.")
      .def_property_readonly("tally", &Gas::tally,
                             "What the events add up: collisions, wall hits (periodic: face "
                             "crossings), events, virial sum, wall impulse, time.")
      .def_property_readonly("molecules", [](Gas& g) { return g.state().n; })
      .def_property_readonly(
          "edge", [](Gas& g) { return g.state().edge; }, "The cube's edge in diameters.")
      .def_property_readonly("periodic", [](Gas& g) { return g.state().periodic; })
      .def_property_readonly("packing_fraction", &Gas::packingFraction)
      .def_property_readonly("time_unit_s", &Gas::timeUnit,
                             "Seconds in the engine's unit of time, d / sqrt(kT/m).")
      .def_property_readonly("diameter_m", [](Gas& g) { return g.settings().config.diameter; })
      .def_property_readonly("mass_kg", [](Gas& g) { return g.settings().config.moleculeMass; })
      .def_property_readonly("temperature_K",
                             [](Gas& g) { return g.settings().config.temperature; })
      .def("save_configuration", &Gas::saveConfiguration, py::arg("path"),
           "Writes the gas now as extended XYZ (centres in angstroms, velocities in angstroms "
           "per femtosecond), which Gas(start_from=path) and `quendra --start-from` read.")
      .def(
          "kinetic_energy", [](Gas& g) { return fast::kineticEnergy(g.state()); },
          "The sum of v^2 / 2, in kT.")
      .def("momentum", [](Gas& g) { return fast::totalMomentum(g.state()); })
      .def(
          "closest_approach", [](Gas& g) { return fast::closestApproach(g.state()); },
          "The smallest distance of two centres, in diameters (minimum image).");
}
