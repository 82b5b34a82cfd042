#include "lab/lab_bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quendra::lab {

std::string roughNumber(double value) {
  if (!std::isfinite(value)) return "more than 1e+308";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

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
  if (!(molecules > 0 && volume > 0 && temperature > 0 && d > 0 && m > 0)) return 0;
  const double meanSpeed = std::sqrt(8 * kBoltzmann * temperature / (kPi * m));
  const double density = molecules / volume;
  // Carnahan-Starling's contact value, the packing held below close packing.
  const double eta = std::min(0.6, kPi / 6 * d * d * d * density);
  const double contact = (1 - eta / 2) / ((1 - eta) * (1 - eta) * (1 - eta));
  const double pairs = std::sqrt(2.0) * kPi * d * d * density * meanSpeed * contact / 2;
  const double edge = std::cbrt(volume);
  const double slots = std::max(molecules, static_cast<double>(s.capacity));
  const double cell = std::max(d, edge / std::max(3.0, std::cbrt(8 * slots)));
  const double walls = s.boundary == LabBoundary::Walls ? 1.5 * meanSpeed / edge : 0.0;
  const double crossings = 1.5 * meanSpeed / cell;
  return molecules * (pairs + walls + crossings);
}

std::string frameBoundFault(double eventsPerSecond, double frame) {
  const double events = eventsPerSecond * frame;
  if (events <= kMostEventsPerFrame) return "";
  return "a frame of " + roughNumber(frame) + " s would take about " + roughNumber(events) +
         " events; the lab takes at most " + roughNumber(kMostEventsPerFrame) + " a frame";
}

}  // namespace quendra::lab
