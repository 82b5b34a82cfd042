/*
 * Estimates how many events a gas would cost per frame and per run, and turns a value out of range
 * or too large an estimate into a one-line message; an empty string means accepted. An Outlook
 * carries temperature, molecule count and volume: foresee updates it for an action, labEventRate
 * turns it into events a second, and frameBoundFault sets that against the frame bound. The script
 * check starts from the set-up and carries one Outlook through the actions in order, while the
 * check of a single action starts from the running gas.
 */
#include "lab/lab_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lab/lab_script.h"

namespace quendra::lab {
namespace {

// What the gas may come to under the actions so far: the hottest it is
// heated to (or a piston's push would make it), the molecules a pump may
// fill its slots with, the volume it is pressed to.
struct Outlook {
  double temperature = 0, molecules = 0, volume = 0;
};

// Updates `o` in place, so the actions must come in the order they happen. The temperature never
// falls here: a cooler wall or a rescale downwards leaves the hotter estimate standing, and a pump
// switched off changes nothing.
void foresee(const LabSetup& u, const LabAction& a, Outlook& o) {
  const int slots =
      std::max(u.capacity, u.molecules[0] + (u.speciesCount > 1 ? u.molecules[1] : 0));
  const double d =
      std::max(u.species[0].diameter, u.speciesCount > 1 ? u.species[1].diameter : 0.0);
  const double face = u.edge * u.edge;
  // The piston's floor: a packing fraction of 0.5 for every slot, or three diameters.
  const double floor = std::max(3 * d * face, slots * kPi * d * d * d / 6 / 0.5);
  // Kept from before the switch so that the heating at the end sees the whole change: halving the
  // volume multiplies the temperature by 2^(2/3), so 300 K becomes about 476 K.
  const double before = o.volume;
  switch (a.kind) {
    case ActionKind::WallTemperature:
      if (a.thermal) o.temperature = std::max(o.temperature, a.value);
      break;
    case ActionKind::Rescale:
      o.temperature = std::max(o.temperature, a.value);
      break;
    case ActionKind::Pump:
      if (a.value > 0) {
        o.temperature = std::max(o.temperature, a.temperature);
        // A running pump feeds until no slot is free, so the count goes straight to the full
        // number of slots, whatever the pump's rate.
        o.molecules = slots;
      }
      break;
    case ActionKind::Resize:
      // A positive factor scales the volume foreseen so far; otherwise the value is the new volume
      // itself.
      o.volume = std::max(floor, a.factor > 0 ? a.factor * o.volume : a.value);
      break;
    case ActionKind::Piston: {
      // Molecules met by the piston leave at up to twice its speed.
      const double heaviest =
          std::max(u.species[0].mass, u.speciesCount > 1 ? u.species[1].mass : 0.0);
      // Setting the kinetic energy at twice the piston's speed, m (2u)^2 / 2, equal to 3/2 k T
      // gives T = 4 m u^2 / (3 k).
      o.temperature = std::max(o.temperature, heaviest * 4 * a.value * a.value / (3 * kBoltzmann));
      // Only a negative speed presses the gas. Without a positive limit the piston is taken to go
      // all the way to the floor.
      if (a.value < 0) o.volume = a.limit > 0 ? std::max(floor, a.limit * face) : floor;
      break;
    }
    case ActionKind::PistonHold:
      // The volume at which an ideal gas would balance the held pressure, N k T / p. The test
      // keeps a zero pressure out of the division.
      if (a.value > 0)
        o.volume = std::max(floor, o.molecules * kBoltzmann * o.temperature / a.value);
      break;
    case ActionKind::Hole:
    case ActionKind::Tag:
      break;
  }
  // A compression heats the gas as an adiabat would.
  if (o.volume < before) o.temperature *= std::pow(before / o.volume, 2.0 / 3.0);
}

}  // namespace

std::string roughNumber(double value) {
  if (!std::isfinite(value)) return "more than 1e+308";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// The first fault found is returned. The species come first because the bound on the edge needs
// their largest diameter, and the ranges are tested negated so that a NaN diameter, mass or
// temperature is refused too.
std::string labRangeFault(const LabSetup& s) {
  double largest = 0;
  for (int k = 0; k < s.speciesCount && k < kMaxSpecies; ++k) {
    const LabSpecies& sp = s.species[k];
    if (!(sp.diameter >= kSmallestDiameter && sp.diameter <= kLargestDiameter))
      return "diameter: " + roughNumber(sp.diameter) + " m is outside the lab's range, " +
             roughNumber(kSmallestDiameter) + " m (1 pm) to " + roughNumber(kLargestDiameter) +
             " m (1 um)";
    if (!(sp.mass >= kLightestMass && sp.mass <= kHeaviestMass))
      return "mass: " + roughNumber(sp.mass / kAtomicMassUnit) + " u is outside the lab's range, " +
             roughNumber(kLightestMass / kAtomicMassUnit) + " u to " +
             roughNumber(kHeaviestMass / kAtomicMassUnit) + " u";
    largest = std::max(largest, sp.diameter);
  }
  // For molecules of 0.3 nm this comes to 3e-4 m.
  const double most = kLargestEdgeInDiameters * largest;
  if (s.maxEdge > most)
    return "maximum edge: more than " + roughNumber(kLargestEdgeInDiameters) + " diameters (" +
           roughNumber(most) + " m), more than the contact arithmetic resolves";
  if (s.edge > most)
    return "edge: more than " + roughNumber(kLargestEdgeInDiameters) + " diameters (" +
           roughNumber(most) + " m), more than the contact arithmetic resolves";
  if (!(s.temperature >= kLowestTemperature))
    return "temperature: below the lab's lowest, " + roughNumber(kLowestTemperature) + " K";
  if (!(s.temperature <= kHighestTemperature))
    return "temperature: above the lab's highest, " + roughNumber(kHighestTemperature) + " K";
  return "";
}

double labEventRate(const LabSetup& s, double molecules, double temperature, double volume) {
  double d = 0, m = kHeaviestMass;
  for (int k = 0; k < s.speciesCount && k < kMaxSpecies; ++k) {
    d = std::max(d, s.species[k].diameter);
    m = std::min(m, s.species[k].mass);
  }
  // An empty gas has no events, and the test keeps zeros out of the divisions below.
  if (!(molecules > 0 && volume > 0 && temperature > 0 && d > 0 && m > 0)) return 0;
  const double meanSpeed = std::sqrt(8 * kBoltzmann * temperature / (kPi * m));
  const double density = molecules / volume;
  // Carnahan-Starling's contact value, the packing held below close packing.
  const double eta = std::min(0.6, kPi / 6 * d * d * d * density);
  // About 1.3 at a packing of 0.1 and 10.9 at the cap of 0.6; uncapped, the denominator would
  // reach zero at a packing of 1.
  const double contact = (1 - eta / 2) / ((1 - eta) * (1 - eta) * (1 - eta));
  // Halved because two molecules share each collision.
  const double pairs = std::sqrt(2.0) * kPi * d * d * density * meanSpeed * contact / 2;
  const double edge = std::cbrt(volume);
  const double slots = std::max(molecules, static_cast<double>(s.capacity));
  // Eight cells a slot, at least three a side and none narrower than a diameter: 1000 slots give
  // 20 cells a side.
  const double cell = std::max(d, edge / std::max(3.0, std::cbrt(8 * slots)));
  // The flux onto a wall is density times mean speed over 4; over the six faces of a cube that is
  // 1.5 mean speeds per edge for each molecule.
  const double walls = s.boundary == LabBoundary::Walls ? 1.5 * meanSpeed / edge : 0.0;
  // The mean speed along one axis is half the full mean speed, hence 1.5 over the three axes.
  const double crossings = 1.5 * meanSpeed / cell;
  return molecules * (pairs + walls + crossings);
}

std::string frameBoundFault(double eventsPerSecond, double frame) {
  const double events = eventsPerSecond * frame;
  if (events <= kMostEventsPerFrame) return "";
  return "a frame of " + roughNumber(frame) + " s would take about " + roughNumber(events) +
         " events; the lab takes at most " + roughNumber(kMostEventsPerFrame) + " a frame";
}

std::string scriptBoundFault(const LabScript& s, bool frameGiven, const std::string& frameLine,
                             const std::string& runLine) {
  const LabSetup& u = s.setup;
  Outlook o{u.temperature,
            static_cast<double>(u.molecules[0] + (u.speciesCount > 1 ? u.molecules[1] : 0)),
            u.edge * u.edge * u.edge};
  double rate = labEventRate(u, o.molecules, o.temperature, o.volume);
  if (std::string fault = frameBoundFault(rate, s.frame); !fault.empty()) {
    return frameLine + fault + " (" + roughNumber(o.molecules) + " molecules at " +
           roughNumber(o.temperature) + " K in " + roughNumber(o.volume) + " m^3): " +
           (frameGiven ? "make the frame shorter"
                       : "give a shorter frame (\"frame 1 ps\") or a shorter run");
  }
  double events = 0, since = 0;
  for (const LabAction& a : s.actions) {
    // The stretch before an action runs at the rate that held until then, so it is added before
    // foresee changes the outlook.
    events += rate * (a.time - since);
    since = a.time;
    foresee(u, a, o);
    // The rate is never lowered, so an expansion does not make the later stretches count for less.
    rate = std::max(rate, labEventRate(u, o.molecules, o.temperature, o.volume));
    if (std::string fault = frameBoundFault(rate, s.frame); !fault.empty())
      return "line " + std::to_string(a.line) + ": after this action " + fault +
             " (the estimate takes the hottest and densest the actions make the gas)";
  }
  // The last stretch, from the final action to the end: 2e11 events a second for 1 s, then 6e11
  // for 2 s, make 1.4e12, over the bound for a run.
  events += rate * (s.runTime - since);
  if (events > kMostEventsPerRun)
    return runLine + "the run would take about " + roughNumber(events) +
           " events; the lab takes at most " + roughNumber(kMostEventsPerRun) +
           " in a run: make it shorter";
  return "";
}

std::string actionBoundFault(const LabGas& g, const LabAction& a, double frame) {
  const auto inRange = [](double t) { return t >= kLowestTemperature && t <= kHighestTemperature; };
  const bool thermal =
      (a.kind == ActionKind::WallTemperature && a.thermal) || a.kind == ActionKind::Rescale;
  // The value is a temperature only for a thermal wall or a rescale; a pump has its own
  // temperature field, which matters only when the pump is switched on.
  if ((thermal && !inRange(a.value)) ||
      (a.kind == ActionKind::Pump && a.value > 0 && !inRange(a.temperature)))
    return "temperature: " + roughNumber(a.kind == ActionKind::Pump ? a.temperature : a.value) +
           " K is outside the lab's range, " + roughNumber(kLowestTemperature) + " K to " +
           roughNumber(kHighestTemperature) + " K";
  // The gas as it is, at the hottest its walls and pumps would make it.
  Outlook o{temperatureOf(g), static_cast<double>(moleculeCount(g)), volume(g)};
  // Done before foresee, so that a compression multiplies this hottest temperature and not just
  // the present one.
  for (const WallSetting& w : g.walls) {
    if (w.thermal) o.temperature = std::max(o.temperature, w.temperature);
    if (w.pumpRate > 0) {
      o.temperature = std::max(o.temperature, w.pumpTemperature);
      o.molecules = g.setup.capacity;
    }
  }
  foresee(g.setup, a, o);
  return frameBoundFault(labEventRate(g.setup, o.molecules, o.temperature, o.volume), frame);
}

}  // namespace quendra::lab
