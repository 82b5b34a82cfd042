/*
 * Turns an experiment script into set-up values and a time-ordered list of actions, and carries
 * those actions out on a gas. parseLabScript cuts the text into lines and the lines into words,
 * and hands what follows "at TIME" to parseAction; both read through the cursor in Words, which
 * also keeps the reason a line was refused. Quantities are converted to SI units as they are read,
 * so later code needs no units. The caller keeps the clock: it passes an action to applyAction
 * when its time comes and calls holdPiston as the frames go by.
 */
#include "lab/lab_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace quendra::lab {
namespace {

// Lets masses be given in u: 39.948 u becomes about 6.634e-26 kg.
constexpr double kAtomicMass = 1.66053906660e-27;  // kg, CODATA 2018

enum class Dimension { Time, Length, Area, Volume, Speed, Temperature, Pressure, Mass, Rate };

struct Unit {
  const char* name;
  Dimension dimension;
  // Multiplying by factor gives the SI value: 20 nm is 20 * 1e-9 = 2e-8 m.
  double factor;
};
// Names are compared whole and case counts, so "m", "mm" and "m^2" cannot be mixed up and the
// order of the rows does not matter.
constexpr Unit kUnits[] = {
    {"fs", Dimension::Time, 1e-15},      {"ps", Dimension::Time, 1e-12},
    {"ns", Dimension::Time, 1e-9},       {"us", Dimension::Time, 1e-6},
    {"ms", Dimension::Time, 1e-3},       {"s", Dimension::Time, 1},
    {"pm", Dimension::Length, 1e-12},    {"nm", Dimension::Length, 1e-9},
    {"um", Dimension::Length, 1e-6},     {"mm", Dimension::Length, 1e-3},
    {"m", Dimension::Length, 1},         {"pm^2", Dimension::Area, 1e-24},
    {"nm^2", Dimension::Area, 1e-18},    {"um^2", Dimension::Area, 1e-12},
    {"m^2", Dimension::Area, 1},         {"nm^3", Dimension::Volume, 1e-27},
    {"um^3", Dimension::Volume, 1e-18},  {"m^3", Dimension::Volume, 1},
    {"m/s", Dimension::Speed, 1},        {"km/s", Dimension::Speed, 1e3},
    {"K", Dimension::Temperature, 1},    {"Pa", Dimension::Pressure, 1},
    {"kPa", Dimension::Pressure, 1e3},   {"MPa", Dimension::Pressure, 1e6},
    {"bar", Dimension::Pressure, 1e5},   {"atm", Dimension::Pressure, 101325},
    {"u", Dimension::Mass, kAtomicMass}, {"kg", Dimension::Mass, 1},
    {"/s", Dimension::Rate, 1},          {"/us", Dimension::Rate, 1e6},
    {"/ns", Dimension::Rate, 1e9},       {"/ps", Dimension::Rate, 1e12},
};
// The wording has to fit after both "expected" and "is not" in the messages of Words. The unit
// lists are typed by hand, so a unit added to kUnits shows up here only if it is added here too.
const char* dimensionName(Dimension d) {
  switch (d) {
    case Dimension::Time: return "a time (fs, ps, ns, us, ms, s)";
    case Dimension::Length: return "a length (pm, nm, um, mm, m)";
    case Dimension::Area: return "an area (nm^2, um^2, m^2)";
    case Dimension::Volume: return "a volume (nm^3, um^3, m^3)";
    case Dimension::Speed: return "a speed (m/s, km/s)";
    case Dimension::Temperature: return "a temperature (K)";
    case Dimension::Pressure: return "a pressure (Pa, kPa, MPa, bar, atm)";
    case Dimension::Mass: return "a mass (u, kg)";
    case Dimension::Rate: return "a rate (/s, /us, /ns, /ps)";
  }
  return "";
}

// A line's words and a cursor over them; the first fault found is kept.
struct Words {
  std::vector<std::string> w;
  std::size_t at = 0;
  std::string fault;

  bool done() const { return at >= w.size(); }
  // Returning false lets callers write "return fail(...)" and chain readers with &&. A later, less
  // telling message does not replace the first one.
  bool fail(const std::string& why) {
    if (fault.empty()) fault = why;
    return false;
  }
  // what names the missing thing in the message. The cursor moves only when a word was there to
  // take.
  bool next(std::string& out, const char* what) {
    if (done()) return fail(std::string("expected ") + what + " at the end of the line");
    out = w[at++];
    return true;
  }
  // done() is tested first because w[at] is out of range once the words are used up.
  bool peek(const char* word) const { return !done() && w[at] == word; }
  bool accept(const char* word) {
    if (!peek(word)) return false;
    ++at;
    return true;
  }
  // Unlike accept, a mismatch here is a fault; the cursor stays put, so the message can quote the
  // word that stands in the way.
  bool expect(const char* word) {
    if (accept(word)) return true;
    return fail(std::string("expected \"") + word + "\"" +
                (done() ? " at the end of the line" : " where \"" + w[at] + "\" stands"));
  }
  // The whole word must be a number, so "7x" is refused. from_chars takes no leading plus sign and
  // ignores the locale. It does read "inf" and "nan", which is why isfinite is asked as well.
  bool number(double& out, const char* what) {
    std::string t;
    if (!next(t, what)) return false;
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, out);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(out))
      return fail(std::string("\"") + t + "\" is not a number (" + what + ")");
    return true;
  }
  // Takes digits only: "1e3" is refused because parsing stops at the "e". The value is read as a
  // long long and held against most before the cast, so a huge count is reported and not wrapped
  // into an int.
  bool count(int& out, const char* what, int most) {
    std::string t;
    if (!next(t, what)) return false;
    const char* end = t.data() + t.size();
    long long v = 0;
    const auto r = std::from_chars(t.data(), end, v);
    if (r.ec != std::errc() || r.ptr != end || v < 0 || v > most)
      return fail(std::string("\"") + t + "\" is not a whole number from 0 to " + std::to_string(most) +
                  " (" + what + ")");
    out = static_cast<int>(v);
    return true;
  }
  // A number and its unit, as one word ("20nm") or two ("20 nm").
  bool quantity(double& out, Dimension d, const char* what) {
    std::string t;
    if (!next(t, what)) return false;
    const char* end = t.data() + t.size();
    double v = 0;
    const auto r = std::from_chars(t.data(), end, v);
    if (r.ec != std::errc() || !std::isfinite(v))
      return fail(std::string("\"") + t + "\" is not a number (" + what + ")");
    std::string unit(r.ptr, end);
    // Nothing left after the number means that the unit is the next word, as in "20 nm".
    if (unit.empty() && !next(unit, dimensionName(d))) return false;
    for (const Unit& u : kUnits) {
      if (unit == u.name) {
        // The name is matched before the dimension, so "20 ps" given for a length is reported as
        // not a length, while "20 xy" is an unknown unit.
        if (u.dimension != d)
          return fail("\"" + unit + "\" is not " + dimensionName(d) + " (" + what + ")");
        out = v * u.factor;
        return true;
      }
    }
    return fail("unknown unit \"" + unit + "\" (" + what + ": " + dimensionName(d) + ")");
  }
  bool face(int& out) {
    std::string t;
    if (!next(t, "a face (x- x+ y- y+ z- z+)")) return false;
    // A name's position is the face number that goes to the engine, so this order must agree with
    // its face constants.
    static const char* names[kFaces] = {"x-", "x+", "y-", "y+", "z-", "z+"};
    for (int f = 0; f < kFaces; ++f) {
      if (t == names[f]) {
        out = f;
        return true;
      }
    }
    return fail("\"" + t + "\" is not a face (x- x+ y- y+ z- z+)");
  }
  // Called last on a line, so that leftover words are reported and not silently dropped.
  bool end() {
    if (!done()) return fail("unexpected \"" + w[at] + "\"");
    return true;
  }
};

// Zero is refused too. The result comes from w.fail, so the check can stand in the same && chain
// as the reader before it.
bool positive(Words& w, double v, const char* what) {
  if (v > 0) return true;
  return w.fail(std::string(what) + " must be positive");
}

// The timed actions after "at TIME".
bool parseAction(Words& w, LabScript& s, LabAction a) {
  // The action arrives by value with its time and line already set, and each branch fills in only
  // what its verb needs. Untouched fields keep the defaults of LabAction, and those carry meaning:
  // face -1 is all walls, species -1 all species, and value 0 a stopped piston or a closed hole.
  std::string verb;
  if (!w.next(verb, "an action")) return false;
  // "heat" and "cool" do the same thing; nothing checks that the new temperature is higher or
  // lower than the old one.
  if (verb == "heat" || verb == "cool" || verb == "insulate") {
    if (w.accept("walls")) {
      a.face = -1;
    } else if (w.accept("wall")) {
      if (!w.face(a.face)) return false;
    } else {
      return w.fail("expected \"walls\" or \"wall FACE\" after \"" + verb + "\"");
    }
    a.kind = ActionKind::WallTemperature;
    // An insulating wall has no temperature, so "insulate" ends here and value stays 0.
    a.thermal = verb != "insulate";
    if (a.thermal) {
      if (!w.expect("to") || !w.quantity(a.value, Dimension::Temperature, "wall temperature") ||
          !positive(w, a.value, "the wall temperature"))
        return false;
    }
  } else if (verb == "set") {
    a.kind = ActionKind::Rescale;
    if (!w.expect("temperature") || !w.quantity(a.value, Dimension::Temperature, "temperature") ||
        !positive(w, a.value, "the temperature"))
      return false;
    if (w.accept("of")) {
      if (!w.expect("species") || !w.count(a.species, "species", 1000)) return false;
      // Scripts count species from 1 and the engine's arrays from 0, so "of species 2" is stored
      // as 1. The names are complete by now, because set-up lines are refused after the first
      // "at".
      if (a.species < 1 || a.species > static_cast<int>(s.speciesNames.size()))
        return w.fail("no species " + std::to_string(a.species));
      a.species -= 1;
    }
  } else if (verb == "piston") {
    if (w.accept("stop")) {
      a.kind = ActionKind::Piston;
    } else if (w.accept("hold")) {
      a.kind = ActionKind::PistonHold;
      // "hold off" leaves the pressure at 0, which is the value that lets go of the piston.
      if (!w.accept("off")) {
        if (!w.quantity(a.value, Dimension::Pressure, "held pressure") ||
            !positive(w, a.value, "the held pressure"))
          return false;
      }
    } else {
      const bool in = w.accept("in");
      if (!in && !w.accept("out")) return w.fail("expected \"in\", \"out\", \"stop\" or \"hold\" after \"piston\"");
      a.kind = ActionKind::Piston;
      if (!w.expect("at") || !w.quantity(a.value, Dimension::Speed, "piston speed") ||
          !positive(w, a.value, "the piston speed"))
        return false;
      // Speeds are positive outward, so "in at 50 m/s" is stored as -50.
      if (in) a.value = -a.value;
      if (w.accept("for")) {
        double duration = 0;
        if (!w.quantity(duration, Dimension::Time, "piston time") ||
            !positive(w, duration, "the piston time"))
          return false;
        // A timed move becomes two actions: "at 5 ns piston in at 50 m/s for 1 ns" gives -50 m/s
        // at 5 ns and 0 at 6 ns. The stop is pushed first, and the sort by time in parseLabScript
        // puts the two in order. It must also fall within the run, like any other action.
        LabAction stop = a;
        stop.time = a.time + duration;
        stop.value = 0;
        s.actions.push_back(stop);
      } else if (w.accept("to")) {
        // A limit of 0 means none, which is why the position has to be positive.
        if (!w.quantity(a.limit, Dimension::Length, "piston position") ||
            !positive(w, a.limit, "the piston position"))
          return false;
      }
    }
  } else if (verb == "resize") {
    a.kind = ActionKind::Resize;
    if (w.accept("by")) {
      // factor and value exclude each other; applyAction uses the factor when it is above 0 and
      // the volume otherwise.
      if (!w.number(a.factor, "resize factor") || !positive(w, a.factor, "the resize factor"))
        return false;
    } else if (!w.expect("to") || !w.quantity(a.value, Dimension::Volume, "volume") ||
               !positive(w, a.value, "the volume")) {
      return false;
    }
  } else if (verb == "open" || verb == "close") {
    a.kind = ActionKind::Hole;
    a.face = XLow;
    if (!w.expect("hole")) return false;
    // "close hole" reads no area and keeps value at 0. Without "in FACE" both verbs mean the x-
    // face, so a hole opened elsewhere must be closed by naming its face.
    if (verb == "open" && (!w.quantity(a.value, Dimension::Area, "hole area") ||
                           !positive(w, a.value, "the hole area")))
      return false;
    if (w.accept("in") && !w.face(a.face)) return false;
  } else if (verb == "pump") {
    a.kind = ActionKind::Pump;
    a.face = XLow;
    if (!w.accept("off")) {
      if (!w.quantity(a.value, Dimension::Rate, "pump rate") || !positive(w, a.value, "the pump rate") ||
          !w.expect("of") || !w.expect("species") || !w.count(a.species, "species", 1000))
        return false;
      if (a.species < 1 || a.species > static_cast<int>(s.speciesNames.size()))
        return w.fail("no species " + std::to_string(a.species));
      a.species -= 1;
      if (!w.expect("at") || !w.quantity(a.temperature, Dimension::Temperature, "pump temperature") ||
          !positive(w, a.temperature, "the pump temperature"))
        return false;
    } else {
      // The default of -1 stands for all species, which a pump cannot have, so "pump off" names
      // the first one.
      a.species = 0;
    }
    if (w.accept("through") && !w.face(a.face)) return false;
  } else if (verb == "tag") {
    // species carries the molecule's slot here, not a species. Whether that slot holds a molecule
    // is only known when the action is applied.
    a.kind = ActionKind::Tag;
    if (!w.count(a.species, "molecule", 1'000'000)) return false;
  } else {
    return w.fail("unknown action \"" + verb + "\"");
  }
  if (!w.end()) return false;
  s.actions.push_back(a);
  return true;
}

}  // namespace

// The script is cleared first and then filled line by line, so after a fault it holds only part of
// the text; use it only when "" comes back.
std::string parseLabScript(const std::string& text, LabScript& s) {
  s = LabScript{};
  s.setup.molecules = {0, 0};
  std::map<std::string, int> lineOf;  // set-up keyword -> line
  std::istringstream in(text);
  std::string line;
  int number = 0;
  bool timed = false;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    // Cut before the split into words, so a line with only a comment has none and is skipped,
    // though it still counts in the line numbers. Splitting on white space also drops the carriage
    // return of a Windows line end.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    Words w;
    {
      std::istringstream words(line);
      std::string t;
      while (words >> t) w.w.push_back(t);
    }
    if (w.done()) continue;
    std::string key = w.w[w.at++];
    bool ok = true;
    if (key == "at") {
      timed = true;
      LabAction a;
      a.line = number;
      ok = w.quantity(a.time, Dimension::Time, "action time");
      if (ok && a.time < 0) ok = w.fail("the action time must not be negative");
      // A negative time has already failed by now, and the && keeps parseAction from adding an
      // action for it.
      ok = ok && parseAction(w, s, a);
    } else if (timed) {
      ok = w.fail("\"" + key + "\" is a set-up line; set-up lines come before the first \"at\"");
    } else if (lineOf.count(key) && key != "species" && key != "tag") {
      ok = w.fail("\"" + key + "\" is given twice");
    } else if (key == "box") {
      std::string kind;
      ok = w.next(kind, "walls or periodic");
      if (ok && kind == "walls") s.setup.boundary = LabBoundary::Walls;
      else if (ok && kind == "periodic") s.setup.boundary = LabBoundary::Periodic;
      else if (ok) ok = w.fail("\"" + kind + "\" is not a box (walls or periodic)");
      ok = ok && w.quantity(s.setup.edge, Dimension::Length, "box edge") &&
           positive(w, s.setup.edge, "the box edge") && w.end();
    } else if (key == "room") {
      ok = w.quantity(s.setup.maxEdge, Dimension::Length, "room") && positive(w, s.setup.maxEdge, "the room") &&
           w.end();
    } else if (key == "species") {
      const int k = static_cast<int>(s.speciesNames.size());
      if (k == kMaxSpecies) {
        ok = w.fail("at most two species");
      } else {
        std::string name;
        LabSpecies sp;
        int n = 0;
        ok = w.next(name, "a species name") && w.count(n, "molecules", 1'000'000) && w.expect("diameter") &&
             w.quantity(sp.diameter, Dimension::Length, "diameter") && positive(w, sp.diameter, "the diameter") &&
             w.expect("mass") && w.quantity(sp.mass, Dimension::Mass, "mass") &&
             positive(w, sp.mass, "the mass") && w.end();
        // Stored only when the whole line was read, so names, species, molecule counts and
        // speciesCount always describe the same k + 1 entries.
        if (ok) {
          s.speciesNames.push_back(name);
          s.setup.species[k] = sp;
          s.setup.molecules[k] = n;
          s.setup.speciesCount = k + 1;
        }
      }
    } else if (key == "temperature") {
      ok = w.quantity(s.setup.temperature, Dimension::Temperature, "temperature") &&
           positive(w, s.setup.temperature, "the temperature") && w.end();
    } else if (key == "start") {
      std::string kind;
      ok = w.next(kind, "maxwell, equal or one-fast");
      if (ok && kind == "maxwell") s.setup.velocities = LabVelocities::Maxwell;
      else if (ok && kind == "equal") s.setup.velocities = LabVelocities::EqualSpeed;
      else if (ok && kind == "one-fast") s.setup.velocities = LabVelocities::OneFast;
      else if (ok) ok = w.fail("\"" + kind + "\" is not a start (maxwell, equal or one-fast)");
      ok = ok && w.end();
    } else if (key == "capacity") {
      ok = w.count(s.setup.capacity, "capacity", 1'000'000) && w.end();
    } else if (key == "seed") {
      double seed = 0;
      ok = w.number(seed, "seed") && w.end();
      // The seed is read as a double, which holds whole numbers exactly up to 2^53, about
      // 9.007e15; the limit of 9e15 stays below that, so no seed is rounded to another.
      if (ok && (seed < 0 || seed != std::floor(seed) || seed > 9e15)) ok = w.fail("the seed must be a whole number");
      s.setup.seed = static_cast<std::uint64_t>(seed);
    } else if (key == "frame") {
      ok = w.quantity(s.frame, Dimension::Time, "frame") && positive(w, s.frame, "the frame") && w.end();
    } else if (key == "window") {
      ok = w.count(s.setup.windowFrames, "window", 100000) && w.end();
    } else if (key == "run") {
      ok = w.quantity(s.runTime, Dimension::Time, "run") && positive(w, s.runTime, "the run") && w.end();
    } else if (key == "tag") {
      // A set-up tag is an ordinary action at time 0, so it takes effect before the first frame.
      LabAction a;
      a.line = number;
      a.kind = ActionKind::Tag;
      ok = w.count(a.species, "molecule", 1'000'000) && w.end();
      if (ok) s.actions.push_back(a);
    } else {
      ok = w.fail("unknown line \"" + key + "\"");
    }
    if (!ok) return where + w.fault;
    // emplace leaves an entry that is already there alone, so a repeated key keeps the line where
    // it first stood.
    lineOf.emplace(key, number);
  }
  // Something missing has no line of its own, so the last line read is named.
  auto missing = [&](const char* key) { return lineOf.count(key) == 0; };
  if (missing("box")) return "line " + std::to_string(number) + ": no \"box\" line";
  if (missing("species")) return "line " + std::to_string(number) + ": no \"species\" line";
  if (missing("run")) return "line " + std::to_string(number) + ": no \"run\" line";
  // Without a "frame" line the run is cut into 500 frames: "run 10 ns" gives 20 ps each.
  if (s.frame == 0) s.frame = s.runTime / 500;
  auto at = [&](const char* key) { return "line " + std::to_string(lineOf.count(key) ? lineOf[key] : number) + ": "; };
  if (s.frame > s.runTime) return at("frame") + "the frame is longer than the run";
  // One row is kept per frame, so this bounds the memory and the output: 10 ns in frames of 1 fs
  // would be 10,000,000 rows.
  if (s.runTime / s.frame > 1e6) return at("frame") + "more than 1,000,000 frames; make the frame longer";
  const std::string fault = validateLabSetup(s.setup);
  if (!fault.empty()) {
    // Maps the first words of a validateLabSetup message to the script line that set the value, so
    // a message beginning "capacity" points at the "capacity" line. Changing that wording there
    // means changing it here; a message that matches nothing is put on the "box" line.
    static const std::pair<const char*, const char*> fields[] = {
        {"maximum edge", "room"}, {"edge", "box"},       {"capacity", "capacity"},
        {"temperature", "temperature"}, {"window", "window"}, {"molecules", "species"},
        {"diameter", "species"},  {"mass", "species"}};
    const char* key = "box";
    for (const auto& [field, k] : fields) {
      if (fault.rfind(field, 0) == 0) {
        key = k;
        break;
      }
    }
    return at(key) + fault;
  }
  for (const LabAction& a : s.actions) {
    if (a.time > s.runTime) return "line " + std::to_string(a.line) + ": after the end of the run";
  }
  // Stable, so actions at the same time are applied in the order they were written.
  std::stable_sort(s.actions.begin(), s.actions.end(),
                   [](const LabAction& x, const LabAction& y) { return x.time < y.time; });
  return "";
}

// Called when the action's time has come. Units, signs and species numbers were settled by the
// parser; what depends on the state of the gas is left to the engine, whose reason is passed on.
std::string applyAction(LabGas& g, const LabAction& a) {
  switch (a.kind) {
    case ActionKind::WallTemperature:
      for (int f = 0; f < kFaces; ++f) {
        // Face -1 goes through all walls. The first fault ends the loop, and walls set before it
        // stay changed.
        if (a.face >= 0 && f != a.face) continue;
        if (std::string fault = setWall(g, f, a.thermal, a.value); !fault.empty()) return fault;
      }
      return "";
    case ActionKind::Rescale: return rescaleTemperature(g, a.value, a.species);
    case ActionKind::Piston: return setPiston(g, a.value, a.limit);
    case ActionKind::PistonHold:
      // Taking hold only stops the piston here. The caller has to remember the pressure and pass
      // it to holdPiston, which sets the speed from then on.
      if (g.setup.boundary == LabBoundary::Periodic) return "piston: a periodic box has none";
      return setPiston(g, 0, 0);
    // The factor applies to the volume at this moment, after any piston moves: 2 at 8000 nm^3
    // gives 16000 nm^3.
    case ActionKind::Resize: return resizeBox(g, a.factor > 0 ? a.factor * volume(g) : a.value);
    case ActionKind::Hole: return setHole(g, a.face, a.value);
    case ActionKind::Pump: return setPump(g, a.face, a.value, a.species, a.temperature);
    case ActionKind::Tag:
      if (!tagMolecule(g, a.species)) return "tag: no molecule " + std::to_string(a.species);
      return "";
  }
  return "";
}

void holdPiston(LabGas& g, double pressure, double frame) {
  // A pressure of 0 means nothing is held, and the piston is left as it is. With no frames in the
  // window there is no measured pressure to steer by.
  if (!(pressure > 0) || g.windowCount == 0) return;
  const double p = windowed(g, static_cast<Quantity>(QFacePressure0 + XHigh)).value;
  // The length along x, which is what the piston changes.
  const double length = volume(g) / (g.high.y * g.high.z);
  // Relax towards the set pressure over about twenty frames, never faster
  // than a fiftieth of the molecules' mean speed, so that the change stays slow.
  const double t = std::max(temperatureOf(g), 1.0);
  const double mean = std::sqrt(8 * kBoltzmann * t / (kPi * g.setup.species[0].mass));
  // Too high a pressure gives a positive speed, which is outward. At 1.5 bar against a set 1 bar,
  // with a length of 20 nm and frames of 10 ps, this asks for 0.5 * 20e-9 / (20 * 10e-12) = 50
  // m/s. Argon at 300 K has a mean speed of about 399 m/s, so the clamp brings it down to about 8
  // m/s.
  const double speed = std::clamp((p - pressure) / pressure * length / (20 * frame), -0.02 * mean, 0.02 * mean);
  setPiston(g, speed, 0, false);
}

}  // namespace quendra::lab
