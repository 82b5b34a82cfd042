// What a lab run may ask of the engine: molecules the arithmetic can follow
// (sizes, masses, temperatures within the ranges below) and frames of a
// bounded number of events, estimated from the set-up and what its actions
// would do to it. Checked before a script runs and before a page acts, so
// that no set-up or action leaves the engine on one frame for days.
// Standard library only.
#pragma once

#include <string>

#include "lab/lab_gas.h"
#include "lab/lab_script.h"

namespace quendra::lab {

inline constexpr double kAtomicMassUnit = 1.66053906660e-27;  // kg, CODATA 2018

// Below this the speeds are so small that the contact arithmetic loses them;
// above this a molecule would outrun light (hydrogen at 10^9 K: 3,000 km/s,
// a hundredth of it), where hard spheres are no model of a gas.
inline constexpr double kLowestTemperature = 1e-3;  // K
inline constexpr double kHighestTemperature = 1e9;  // K
// Sizes and masses from a light atom to a large particle; a box edge at
// most a million of its largest diameters, so that a contact stays resolved
// against the positions.
inline constexpr double kSmallestDiameter = 1e-12;  // m
inline constexpr double kLargestDiameter = 1e-6;    // m
inline constexpr double kLargestEdgeInDiameters = 1e6;
inline constexpr double kLightestMass = 1e-3 * kAtomicMassUnit;  // kg
inline constexpr double kHeaviestMass = 1e12 * kAtomicMassUnit;  // kg
// Collisions, wall hits and cell crossings: the engine does some 10^7 a
// second, so a frame takes at most a couple of minutes and a run a day or two.
inline constexpr double kMostEventsPerFrame = 1e9;
inline constexpr double kMostEventsPerRun = 1e12;

// "" when the set-up's molecules, box and temperature lie in the ranges
// above; otherwise one line naming the field first ("diameter: ...").
std::string labRangeFault(const LabSetup& setup);

// The events a second of the set-up's gas with `molecules` molecules at
// `temperature` (K) in `volume` (m^3): pair collisions (hard-sphere contact
// value included), wall hits and cell crossings, for its smallest mass and
// largest diameter. An estimate within a small factor, for the bounds.
double labEventRate(const LabSetup& setup, double molecules, double temperature, double volume);

// "" or why a frame of `frame` seconds at `eventsPerSecond` is refused.
std::string frameBoundFault(double eventsPerSecond, double frame);

// Refuses a script whose set-up, or an action of which, would give frames of
// more events than the bound, or a run of more than kMostEventsPerRun: the
// set-up, then each action in time order, at the hottest and densest the
// actions so far make the gas (a compression heating it as an adiabat
// would). `frameLine` and `runLine` are the "line N: " of the lines that set
// the frame and the run; `frameGiven` says whether a frame line did.
std::string scriptBoundFault(const LabScript& script, bool frameGiven, const std::string& frameLine,
                             const std::string& runLine);

// The same for an action taken now on a running gas (a page's control), with
// frames of `frame` seconds: "" or why it is refused, its temperature out of
// the lab's range included.
std::string actionBoundFault(const LabGas& gas, const LabAction& action, double frame);

// A number for a message: "3e+14", "2000".
std::string roughNumber(double value);

}  // namespace quendra::lab
