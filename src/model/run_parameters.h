// Run parameters: the fourteen command-line words of a run, in command-line order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quendra {

// Codes of the integer switches.
inline constexpr std::int16_t PlacementLattice = 1;
inline constexpr std::int16_t PlacementRandom = 2;
inline constexpr std::int16_t VelocitiesEqualSpeeds = 1;
inline constexpr std::int16_t VelocitiesSingleMover = 2;
inline constexpr std::int16_t VelocitiesGaussian = 3;
inline constexpr std::int16_t ContainerCube = 1;
inline constexpr std::int16_t ContainerSphere = 2;
inline constexpr std::int16_t PairCollisionsOff = 1;
inline constexpr std::int16_t PairCollisionsOn = 2;
inline constexpr std::int16_t MoleculesAsDots = 1;
inline constexpr std::int16_t MoleculesAsTraces = 2;
inline constexpr std::int16_t MoleculesAsDiscs = 3;
inline constexpr std::int16_t HistogramCurrent = 1;
inline constexpr std::int16_t HistogramAverage = 2;
inline constexpr std::int16_t BoundaryReflecting = 1;
inline constexpr std::int16_t BoundaryPeriodic = 2;

inline constexpr int kParameterWordCount = 14;

struct RunParameters {
  std::int16_t moleculeCount = 0;
  double temperature = 0;  // K
  double diameter = 0;     // nm as read
  double molarMass = 0;    // tenths of g/mol as read
  double volume = 0;       // nm^3 as read
  std::int16_t placement = 0;
  std::int16_t velocityDistribution = 0;
  std::int16_t container = 0;
  std::int16_t pairCollisions = 0;
  std::int16_t seed = 0;
  std::int16_t cycleLimit = 0;
  std::int16_t moleculeStyle = 0;
  std::int16_t histogramStyle = 0;
  std::int16_t boundary = 0;
};

// A nitrogen-like gas: 100 molecules at 300 K in a 1000 nm^3 cube with
// reflecting walls, on the lattice, Gaussian velocities, collisions on, seed 1,
// run until Escape, drawn as dots with the current histogram.
inline RunParameters defaultRunParameters() {
  RunParameters p;
  p.moleculeCount = 100;
  p.temperature = 300.0;
  p.diameter = 0.37;
  p.molarMass = 280.0;
  p.volume = 1000.0;
  p.placement = PlacementLattice;
  p.velocityDistribution = VelocitiesGaussian;
  p.container = ContainerCube;
  p.pairCollisions = PairCollisionsOn;
  p.seed = 1;
  p.cycleLimit = 0;
  p.moleculeStyle = MoleculesAsDots;
  p.histogramStyle = HistogramCurrent;
  p.boundary = BoundaryReflecting;
  return p;
}

// Name of the parameter at command-line position k (1..14), as used in messages.
std::string_view parameterName(int k);

enum class ReadStatus {
  Ok,
  BadWordCount,  // "BAD COMMAND LINE", exit status 0
  BadNumber,     // a word that is not a number of its kind, exit status 1
  Refused,       // a value the simulator cannot run, exit status 1
};

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  RunParameters parameters;
  std::string
      message;  // one line for standard error (without newline) when status is BadNumber or Refused
};

// Reads the parameters from the command-line words, program name excluded (so a
// good command line has exactly 14 words). Checks the syntax of every word and
// then refuses counts, codes and physical quantities the simulator cannot run.
ReadResult readRunParameters(std::span<const std::string> words);

}  // namespace quendra
