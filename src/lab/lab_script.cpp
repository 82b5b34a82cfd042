/*
 * Turns the text of an experiment script into a LabScript, and carries out its actions on a gas.
 * parseLabScript calls readLines, which splits the lines into words, fills the set-up and hands
 * species and timed lines to parseSpecies and parseAction. Checks on the script as a whole follow,
 * and the actions are sorted by time, the order in which the player takes them. Faults travel up
 * as text, with "" for success. During a run applyAction turns an action into engine calls, and
 * holdPiston sets the piston's speed from recorded pressures.
 */
#include "lab/lab_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "lab/lab_bounds.h"
#include "lab/lab_script_words.h"
#include "model/gas_presets.h"
#include "model/spelling.h"

namespace quendra::lab {
namespace {

bool positive(Words& w, double v, const char* what) {
  // Written as v > 0 so that NaN fails too.
  if (v > 0) return true;
  return w.fail(std::string(what) + " must be positive");
}

// A whole number from 0 to 2^64 - 1, written out ("7") or with an exponent
// ("1e6"); range-checked before it is converted.
bool parseSeed(Words& w, std::uint64_t& seed) {
  std::string t;
  if (!w.next(t, "a seed")) return false;
  const char* end = t.data() + t.size();
  // Tried as an integer first, so that a seed above 2^53 keeps its last digits, which a double
  // would round off. For "1e6" this reads the 1 and stops at the "e", short of the end, and the
  // text is read again as a double.
  if (const auto r = std::from_chars(t.data(), end, seed); r.ec == std::errc() && r.ptr == end)
    return true;
  double v = 0;
  const auto r = std::from_chars(t.data(), end, v);
  constexpr double kLargest = 9007199254740992.0;  // 2^53: every whole number below is a double
  // The range is tested in a form NaN fails, and before the cast, which is undefined for a value
  // out of range. The floor turns away "1.5".
  if (r.ec != std::errc() || r.ptr != end || !(v >= 0 && v <= kLargest) || v != std::floor(v))
    return w.fail(quoted(t) + " is not a seed: a whole number from 0 to 18446744073709551615");
  seed = static_cast<std::uint64_t>(v);
  return true;
}

// A name for the CSV columns, plot keys and readouts that show it.
bool speciesName(Words& w, std::string& name) {
  if (!w.next(name, "a species name")) return false;
  // The cast matters: isalpha is undefined for a negative char, which a byte of a UTF-8 letter can
  // be.
  bool fits =
      !name.empty() && name.size() <= 32 && std::isalpha(static_cast<unsigned char>(name[0]));
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '+' &&
        c != '.')
      fits = false;
  }
  if (!fits)
    return w.fail(
        quoted(name) +
        " is not a species name: a letter, then letters, digits, \"-\", \"_\", \"+\" or \".\", "
        "at most 32");
  return true;
}

// "species NAME COUNT [diameter D] [mass M]": a gas of the table by its
// name, in any case, with its diameter and mass unless given; any other name
// is a gas of its own and needs both.
bool parseSpecies(Words& w, LabScript& s, int line) {
  const int k = static_cast<int>(s.speciesNames.size());
  if (k == kMaxSpecies) return w.fail("at most two species");
  std::string name;
  int n = 0;
  if (!speciesName(w, name) || !w.count(n, "molecules", 1'000'000)) return false;
  LabSpecies sp;
  bool diameter = false, mass = false;
  // The two options come in either order, each at most once: a second "diameter" matches neither
  // branch and is reported as unexpected.
  while (!w.done()) {
    if (!diameter && w.accept("diameter")) {
      if (!w.quantity(sp.diameter, Dimension::Length, "diameter") ||
          !positive(w, sp.diameter, "the diameter"))
        return false;
      diameter = true;
    } else if (!mass && w.accept("mass")) {
      if (!w.quantity(sp.mass, Dimension::Mass, "mass") || !positive(w, sp.mass, "the mass"))
        return false;
      mass = true;
    } else {
      return w.fail("unexpected " + quoted(w.w[w.at]) +
                    " (after the molecules: diameter D, mass M)" +
                    nearWord(w.w[w.at], {"diameter", "mass"}));
    }
  }
  std::vector<std::string> gases;
  for (const GasPreset& gas : kGasPresets) gases.emplace_back(gas.name);
  // A gas of the table takes the table's own spelling of its name. What the line gave wins over
  // the table, whose units are converted: 0.3 nm becomes 3e-10 m, and a molar mass in g/mol is the
  // same number in atomic mass units.
  if (const GasPreset* gas = findGas(name)) {
    name = std::string(gas->name);
    if (!diameter) sp.diameter = gas->diameterNm * 1e-9;
    if (!mass) sp.mass = gas->molarMassGPerMol * kAtomicMassUnit;
  } else if (!diameter || !mass) {
    const std::string near = didYouMean(name, gases);
    std::string known;
    for (const std::string& gas : gases) known += (known.empty() ? "" : ", ") + gas;
    if (!near.empty()) return w.fail(quoted(name) + " is not a gas of the table" + near);
    return w.fail(quoted(name) + " is not a gas of the table (" + known +
                  "); a gas of its own needs its diameter " + "and mass: species " + name + " " +
                  std::to_string(n) + " diameter 0.3 nm mass 20 u");
  } else if (const std::string near = nearestSpelling(name, gases); !near.empty()) {
    s.notes.push_back("line " + std::to_string(line) + ": " + quoted(name) +
                      " is taken as a gas of its own, with the diameter and mass given (not " +
                      near + ")");
  }
  // Stored after the checks above have passed, so a refused line adds no species. speciesNames and
  // the set-up's arrays share the index k and must grow together.
  s.setup.speciesName[k] = name;
  s.speciesNames.push_back(name);
  s.setup.species[k] = sp;
  s.setup.molecules[k] = n;
  s.setup.speciesCount = k + 1;
  return true;
}

// The timed actions after "at TIME".
bool parseAction(Words& w, LabScript& s, LabAction a) {
  std::string verb;
  if (!w.next(verb, "an action")) return false;
  if (verb == "heat" || verb == "cool" || verb == "insulate") {
    // The advice at the end of the faults below, built from the verb: for "cool" it begins "Cool
    // every wall with "cool walls to 300 K"". "insulate" takes no temperature, so its examples
    // show none.
    const std::string forms = ". " + std::string(1, static_cast<char>(std::toupper(verb[0]))) +
                              verb.substr(1) + " every wall with \"" + verb + " walls" +
                              (verb == "insulate" ? "" : " to 300 K") + "\" or one with \"" + verb +
                              " wall x-" + (verb == "insulate" ? "" : " to 300 K") +
                              "\" (faces x- x+ y- y+ z- z+)";
    if (w.accept("walls")) {
      // -1 stands for every wall; applyAction loops over the faces for it.
      a.face = -1;
    } else if (w.accept("wall")) {
      if (w.done() || !w.face(a.face)) {
        // Drops whatever face() reported, so that the fuller message below is the one shown.
        w.fault.clear();
        return w.fail(std::string(w.done() ? "expected a face after \"wall\""
                                           : quoted(w.w[w.at - 1]) + " is not a face") +
                      forms);
      }
    } else {
      return w.fail(std::string("expected \"walls\" or \"wall FACE\" after \"") + verb + "\"" +
                    (w.done() ? ""
                              : " where " + quoted(w.w[w.at]) + " stands" +
                                    nearWord(w.w[w.at], {"walls", "wall"})) +
                    forms);
    }
    a.kind = ActionKind::WallTemperature;
    a.thermal = verb != "insulate";
    if (a.thermal) {
      if (!w.expect("to") || !w.quantity(a.value, Dimension::Temperature, "wall temperature"))
        return false;
    }
  } else if (verb == "set") {
    a.kind = ActionKind::Rescale;
    if (!w.expect("temperature") || !w.quantity(a.value, Dimension::Temperature, "temperature"))
      return false;
    if (w.accept("of")) {
      if (!w.expect("species") || !w.count(a.species, "species", 1000)) return false;
      // Scripts count species from 1 and the engine's arrays from 0, so "species 2" is stored as
      // 1. The range is that of the species lines read so far, which is all of them, since set-up
      // lines come before the first "at".
      if (a.species < 1 || a.species > static_cast<int>(s.speciesNames.size()))
        return w.fail("no species " + std::to_string(a.species));
      a.species -= 1;
    }
  } else if (verb == "piston") {
    if (w.accept("stop")) {
      a.kind = ActionKind::Piston;
    } else if (w.accept("hold")) {
      a.kind = ActionKind::PistonHold;
      if (!w.accept("off")) {
        if (!w.quantity(a.value, Dimension::Pressure, "held pressure") ||
            !positive(w, a.value, "the held pressure"))
          return false;
      }
    } else {
      // The value is a velocity along x: "in at 50 m/s" becomes -50, which shortens the box, and
      // "out" stays positive.
      const bool in = w.accept("in");
      if (!in && !w.accept("out")) {
        return w.fail("expected \"in\", \"out\", \"stop\" or \"hold\" after \"piston\"" +
                      (w.done() ? std::string()
                                : " where " + quoted(w.w[w.at]) + " stands" +
                                      nearWord(w.w[w.at], {"in", "out", "stop", "hold"})));
      }
      a.kind = ActionKind::Piston;
      if (!w.expect("at") || !w.quantity(a.value, Dimension::Speed, "piston speed") ||
          !positive(w, a.value, "the piston speed"))
        return false;
      if (in) a.value = -a.value;
      if (w.accept("for")) {
        double duration = 0;
        if (!w.quantity(duration, Dimension::Time, "piston time") ||
            !positive(w, duration, "the piston time"))
          return false;
        // "for" becomes a second action that stops the piston: a move at 1 ns for 2 ns adds a stop
        // at 3 ns. The stop enters the list ahead of the move, and readLines' sort by time puts
        // them right. It is also held to the run's length, so a move lasting past the end is
        // refused.
        LabAction stop = a;
        stop.time = a.time + duration;
        stop.value = 0;
        s.actions.push_back(stop);
      } else if (w.accept("to")) {
        if (!w.quantity(a.limit, Dimension::Length, "piston position") ||
            !positive(w, a.limit, "the piston position"))
          return false;
      }
    }
  } else if (verb == "resize") {
    a.kind = ActionKind::Resize;
    // "by" is kept as a factor, since the volume it multiplies is known only when the action is
    // applied; "to" is a volume already. applyAction tells them apart by whether the factor is
    // above 0.
    if (w.accept("by")) {
      if (!w.number(a.factor, "resize factor") || !positive(w, a.factor, "the resize factor"))
        return false;
    } else if (!w.expect("to") || !w.quantity(a.value, Dimension::Volume, "volume") ||
               !positive(w, a.value, "the volume")) {
      return false;
    }
  } else if (verb == "open" || verb == "close") {
    // Opening and closing are one kind of action, told apart by the area: "close" reads none.
    // Without "in FACE" the hole is in the low x wall.
    a.kind = ActionKind::Hole;
    a.face = XLow;
    if (!w.expect("hole")) return false;
    if (verb == "open" && (!w.quantity(a.value, Dimension::Area, "hole area") ||
                           !positive(w, a.value, "the hole area")))
      return false;
    if (w.accept("in") && !w.face(a.face)) return false;
  } else if (verb == "pump") {
    a.kind = ActionKind::Pump;
    a.face = XLow;
    if (!w.accept("off")) {
      if (!w.quantity(a.value, Dimension::Rate, "pump rate") ||
          !positive(w, a.value, "the pump rate") || !w.expect("of") || !w.expect("species") ||
          !w.count(a.species, "species", 1000))
        return false;
      if (a.species < 1 || a.species > static_cast<int>(s.speciesNames.size()))
        return w.fail("no species " + std::to_string(a.species));
      a.species -= 1;
      if (!w.expect("at") || !w.quantity(a.temperature, Dimension::Temperature, "pump temperature"))
        return false;
    } else {
      // "off" names no species, but setPump is still handed one, so a valid index is stored.
      a.species = 0;
    }
    if (w.accept("through") && !w.face(a.face)) return false;
  } else if (verb == "tag") {
    a.kind = ActionKind::Tag;
    // For a tag, species carries the molecule's number. Whether there is such a molecule is found
    // out when tagMolecule is called.
    if (!w.count(a.species, "molecule", 1'000'000)) return false;
  } else {
    return w.fail("unknown action " + quoted(verb) +
                  nearWord(verb, {"heat", "cool", "insulate", "set", "piston", "resize", "open",
                                  "close", "pump", "tag"}));
  }
  // Words left over refuse the line before its action is stored.
  if (!w.end()) return false;
  s.actions.push_back(a);
  return true;
}

// A pump needs empty slots: room above the molecules at the start, or a hole
// that empties some.
std::string pumpRoomFault(const LabScript& s) {
  const LabSetup& u = s.setup;
  const int start = u.molecules[0] + (u.speciesCount > 1 ? u.molecules[1] : 0);
  bool hole = false;
  // A hole opened at any time in the script is enough, even one after the pump starts. Closing a
  // hole is the same kind with no area, and does not count.
  for (const LabAction& a : s.actions) hole = hole || (a.kind == ActionKind::Hole && a.value > 0);
  if (hole || u.capacity > start) return "";
  for (const LabAction& a : s.actions) {
    // The first pump that is turned on gives the line for the fault. With 500 molecules and a
    // capacity of 500 the fault suggests 1500.
    if (a.kind == ActionKind::Pump && a.value > 0)
      return "line " + std::to_string(a.line) + ": the pump has no room: the box holds only the " +
             std::to_string(start) +
             " molecules at the start; give a \"capacity\" line with room for what it adds " +
             "(capacity " + std::to_string(start + 1000) + ")";
  }
  return "";
}

}  // namespace

namespace {

std::string readLines(const std::string& text, LabScript& s) {
  s = LabScript{};
  // The counts start at zero, so a species the script doesn't name adds no molecules.
  s.setup.molecules = {0, 0};
  std::map<std::string, int> lineOf;  // set-up keyword -> line
  std::istringstream in(text);
  std::string line;
  int number = 0;
  // Set by the first "at" line. From then on set-up lines are refused, which lets parseAction
  // check species numbers against the complete list.
  bool timed = false;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    // A comment is cut before the words are split, so a line holding nothing else counts as empty;
    // its number is still counted, to match the user's text.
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
      ok = ok && parseAction(w, s, a);
    } else if (timed) {
      ok = w.fail(quoted(key) + " is a set-up line; set-up lines come before the first \"at\"");
    } else if (lineOf.count(key) && key != "species" && key != "tag" && key != "plot") {
      ok = w.fail(quoted(key) + " is given twice");
    } else if (key == "box") {
      std::string kind;
      ok = w.next(kind, "walls or periodic");
      if (ok && kind == "walls")
        s.setup.boundary = LabBoundary::Walls;
      else if (ok && kind == "periodic")
        s.setup.boundary = LabBoundary::Periodic;
      else if (ok)
        ok = w.fail(quoted(kind) + " is not a box (walls or periodic)" +
                    nearWord(kind, {"walls", "periodic"}));
      ok = ok && w.quantity(s.setup.edge, Dimension::Length, "box edge") &&
           positive(w, s.setup.edge, "the box edge") && w.end();
    } else if (key == "room") {
      ok = w.quantity(s.setup.maxEdge, Dimension::Length, "room") &&
           positive(w, s.setup.maxEdge, "the room") && w.end();
    } else if (key == "species") {
      ok = parseSpecies(w, s, number);
    } else if (key == "temperature") {
      ok = w.quantity(s.setup.temperature, Dimension::Temperature, "temperature") && w.end();
    } else if (key == "start") {
      std::string kind;
      ok = w.next(kind, "maxwell, equal or one-fast");
      if (ok && kind == "maxwell")
        s.setup.velocities = LabVelocities::Maxwell;
      else if (ok && kind == "equal")
        s.setup.velocities = LabVelocities::EqualSpeed;
      else if (ok && kind == "one-fast")
        s.setup.velocities = LabVelocities::OneFast;
      else if (ok)
        ok = w.fail(quoted(kind) + " is not a start (maxwell, equal or one-fast)" +
                    nearWord(kind, {"maxwell", "equal", "one-fast"}));
      ok = ok && w.end();
    } else if (key == "capacity") {
      ok = w.count(s.setup.capacity, "capacity", 1'000'000) && w.end();
    } else if (key == "seed") {
      ok = parseSeed(w, s.setup.seed) && w.end();
    } else if (key == "frame") {
      ok = w.quantity(s.frame, Dimension::Time, "frame") && positive(w, s.frame, "the frame") &&
           w.end();
    } else if (key == "window") {
      ok = w.count(s.setup.windowFrames, "window", 100000) && w.end();
    } else if (key == "run") {
      ok = w.quantity(s.runTime, Dimension::Time, "run") && positive(w, s.runTime, "the run") &&
           w.end();
    } else if (key == "tag") {
      LabAction a;
      a.line = number;
      a.kind = ActionKind::Tag;
      ok = w.count(a.species, "molecule", 1'000'000) && w.end();
      if (ok) s.actions.push_back(a);
    } else if (key == "plot") {
      // Joined again with single spaces, so the spacing in the script makes no difference to
      // parseLawPanel.
      std::string words;
      while (!w.done()) words += (words.empty() ? "" : " ") + w.w[w.at++];
      LawPanel panel{};
      if (std::string fault = parseLawPanel(words, panel); !fault.empty())
        ok = w.fail(fault);
      else
        s.plots.push_back(panel);
    } else {
      ok = w.fail("unknown line " + quoted(key) +
                  nearWord(key, {"box", "room", "species", "temperature", "start", "capacity",
                                 "seed", "frame", "window", "run", "tag", "plot", "at"}));
    }
    if (!ok) return where + w.fault;
    // emplace keeps the first line for a repeated key, so a set-up fault about the second of two
    // species points at the first species line.
    lineOf.emplace(key, number);
  }
  auto missing = [&](const char* key) { return lineOf.count(key) == 0; };
  if (missing("box")) return "line " + std::to_string(number) + ": no \"box\" line";
  if (missing("species")) return "line " + std::to_string(number) + ": no \"species\" line";
  if (missing("run")) return "line " + std::to_string(number) + ": no \"run\" line";
  // A script without a "frame" line gets 500 frames: a run of 10 ns has frames of 20 ps.
  if (s.frame == 0) s.frame = s.runTime / 500;
  // The prefix for a fault about a keyword. A keyword the script never gave has no line, so the
  // last line read stands in for it.
  auto at = [&](const char* key) {
    return "line " + std::to_string(lineOf.count(key) ? lineOf[key] : number) + ": ";
  };
  if (s.frame > s.runTime) return at("frame") + "the frame is longer than the run";
  if (s.runTime / s.frame > 1e6)
    return at("frame") + "more than 1,000,000 frames; make the frame longer";
  const std::string fault = validateLabSetup(s.setup);
  // validateLabSetup knows nothing of lines, so the start of its message picks the keyword to
  // blame: a fault beginning "diameter" goes to the species line. rfind(field, 0) == 0 tests for a
  // prefix, so "maximum edge" is not mistaken for "edge". A message matching no field goes to the
  // box line.
  if (!fault.empty()) {
    static const std::pair<const char*, const char*> fields[] = {
        {"maximum edge", "room"},       {"edge", "box"},      {"capacity", "capacity"},
        {"temperature", "temperature"}, {"window", "window"}, {"molecules", "species"},
        {"diameter", "species"},        {"mass", "species"}};
    const char* key = "box";
    for (const auto& [field, k] : fields) {
      if (fault.rfind(field, 0) == 0) {
        key = k;
        break;
      }
    }
    return at(key) + fault;
  }
  // Checked before the sort, so the first offender in the script's order is reported.
  for (const LabAction& a : s.actions) {
    if (a.time > s.runTime) return "line " + std::to_string(a.line) + ": after the end of the run";
  }
  if (std::string room = pumpRoomFault(s); !room.empty()) return room;
  // playLab walks the list once and looks at the next action alone, so the times must not go down.
  // The sort is stable: actions at the same time are applied in the order they were stored.
  std::stable_sort(s.actions.begin(), s.actions.end(),
                   [](const LabAction& x, const LabAction& y) { return x.time < y.time; });
  // A fault over the frame is placed on the "frame" line when there is one, and otherwise on the
  // "run" line the frame was derived from.
  return scriptBoundFault(s, lineOf.count("frame") > 0, at(lineOf.count("frame") ? "frame" : "run"),
                          at("run"));
}

}  // namespace

std::string parseLabScript(const std::string& text, LabScript& s) {
  std::string fault = readLines(text, s);
  if (fault.empty()) return fault;
  // "line N: reason": the reason alone and the first word of line N, for a
  // form that wrote the script and shows the fault beside its own field.
  const std::size_t colon = fault.find(": ");
  s.faultReason = colon == std::string::npos ? fault : fault.substr(colon + 2);
  s.faultLine = std::atoi(fault.c_str() + 5);
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n != s.faultLine) continue;
    std::istringstream words(line.substr(0, line.find('#')));
    words >> s.faultWord;
    // A first word this long is no keyword, so it is dropped and no field is named by it.
    if (s.faultWord.size() > 16) s.faultWord.clear();
    break;
  }
  return fault;
}

std::string applyAction(LabGas& g, const LabAction& a) {
  switch (a.kind) {
    case ActionKind::WallTemperature:
      // Stops at the first wall refused; walls before it in the loop have already been changed.
      for (int f = 0; f < kFaces; ++f) {
        if (a.face >= 0 && f != a.face) continue;
        if (std::string fault = setWall(g, f, a.thermal, a.value); !fault.empty()) return fault;
      }
      return "";
    case ActionKind::Rescale:
      return rescaleTemperature(g, a.value, a.species);
    case ActionKind::Piston:
      return setPiston(g, a.value, a.limit);
    case ActionKind::PistonHold:
      if (g.setup.boundary == LabBoundary::Periodic) return "piston: a periodic box has none";
      // The hold begins with the piston at rest. The pressure isn't passed on here: applyNow keeps
      // it in the player, and holdPiston steers towards it as frames begin.
      return setPiston(g, 0, 0);
    case ActionKind::Resize:
      // The factor applies to the volume at this moment, not at the start, so two "resize by 0.5"
      // leave a quarter.
      return resizeBox(g, a.factor > 0 ? a.factor * volume(g) : a.value);
    case ActionKind::Hole:
      return setHole(g, a.face, a.value);
    case ActionKind::Pump:
      return setPump(g, a.face, a.value, a.species, a.temperature);
    case ActionKind::Tag:
      if (!tagMolecule(g, a.species)) return "tag: no molecule " + std::to_string(a.species);
      return "";
  }
  return "";
}

bool pumpFull(const LabGas& g) {
  // Free slots mean the pump can still add molecules; without them it is full only if some wall's
  // pump is running.
  if (g.freeCount > 0) return false;
  return std::any_of(g.walls.begin(), g.walls.end(),
                     [](const WallSetting& w) { return w.pumpRate > 0; });
}

void holdPiston(LabGas& g, double pressure, double frame) {
  // The steering reads recorded pressures, so the piston is left alone until a first frame is in
  // the window.
  if (!(pressure > 0) || g.windowCount == 0 || !(frame > 0)) return;
  const double length = volume(g) / (g.high.y * g.high.z);
  // At least 1 K, so that a gas without motion doesn't give a mean speed of 0 and an endless
  // crossing time.
  const double t = std::max(temperatureOf(g), 1.0);
  // The Maxwell mean speed, sqrt(8 k T / (pi m)), with the mass of the first species even in a
  // mixture.
  const double mean = std::sqrt(8 * kBoltzmann * t / (kPi * g.setup.species[0].mass));
  // The gas answers a move of the piston within a crossing of the box, so the
  // piston is steered by its pressure over the last crossing and relaxes over
  // two, no faster than a tenth of the mean speed: after a heating step the
  // pressure comes back within a nanosecond and swings by a few per cent, not
  // by a quarter as when the mean of the whole window steered it.
  const double crossing = length / mean;
  // The number of latest frames that cover one crossing: 100 ps with frames of 20 ps take 5, or 3
  // if no more are recorded. The cap of 1e6 comes before the cast, as a huge ratio has no int.
  const int frames = static_cast<int>(
      std::clamp(std::ceil(std::min(crossing / frame, 1e6)), 1.0, double(g.windowCount)));
  double p = 0;
  for (int f = g.windowCount - frames; f < g.windowCount; ++f)
    p += g.window[(g.windowStart + f) % g.setup.windowFrames][QFacePressure0 + XHigh];
  p /= frames;
  // Too high a pressure gives a positive speed, outwards, which lowers it. With the crossing put
  // in, the speed is the relative excess times half the mean speed: 10% over gives 0.05 of the
  // mean, and the limit of 0.1 is reached at 20%.
  const double speed =
      std::clamp((p - pressure) / pressure * length / (2 * crossing), -0.1 * mean, 0.1 * mean);
  setPiston(g, speed, 0, false);
}

}  // namespace quendra::lab
