// The stages of a lab run: what the gas settled to between one action and
// the next, with standard errors by blocks of frames, against the ideal gas
// and hard spheres in this box. Pure functions over a record of the frames,
// so that the terminal, the files and a page give the same figures.
//
//   LabRecord record;
//   planRecord(record, script.runTime, script.frame, changeTimes);
//   loop: ... advanceLab(gas, ...); recordFrame(record, gas, pistonDriven);
//   std::vector<LabStage> stages = cutStages(record, gas.setup);
//
// A stage runs from the settling after an action (or the start) to the next
// action. The settling is the frames in which the piston is still driven at a
// set speed, then a quarter of what is left before the next action (at least
// one frame). A span in which the piston is driven to its end is no stage.
// Errors: the stage's frames are cut into blocks of equal count (ten, fewer
// when there are fewer than twenty frames, never fewer than two frames a
// block); the error is the standard error of the block means. Standard
// library and src/model alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lab/lab_gas.h"

namespace quendra::lab {

// One frame as the stages need it, taken from the gas after advanceLab.
struct StageFrame {
  double time = 0;                            // s, at the frame's end
  double span = 0;                            // s, the frame's length
  std::array<double, kQuantities> value{};    // the frame's measurements
  Vec3 edges;                                 // m, the box at the frame's end
  std::array<double, kMaxSpecies> effused{};  // molecules out of the hole in this frame
  double holeArea = 0;                        // m^2, all holes open
  double kurtosis = 0;  // <v^4> / <v^2>^2 of the velocity components of species 1
  bool driven = false;  // the piston moved at a set speed
};

// Speeds of species 1 pooled over the window, at a planned time.
struct SpeedSnapshot {
  double time = 0;             // s
  double binWidth = 0;         // m/s
  double temperature = 0;      // K, of species 1 at the time
  std::vector<double> counts;  // per bin; the last holds everything faster
};

struct LabRecord {
  std::vector<StageFrame> frames;
  std::vector<double> changes;        // s, when actions changed the gas (a page appends its own)
  std::vector<double> snapshotTimes;  // s, when to keep the speed histogram
  std::vector<SpeedSnapshot> snapshots;
};

// Reserves the frames of a run and plans four speed snapshots (at 1/64, 1/16,
// 1/4 of the run and its end); `changes` are the action times.
void planRecord(LabRecord& record, double runTime, double frame, std::vector<double> changes);
// Appends the gas's last frame; `driven` when the piston moves at a set speed.
void recordFrame(LabRecord& record, const LabGas& gas, bool driven);

// <v^4> / <v^2>^2 over the three velocity components of the molecules of
// species 1 (3 for Maxwell-Boltzmann), and what it is for `dof` velocity
// components that share a fixed kinetic energy: 3 dof / (dof + 2).
double velocityKurtosis(const LabGas& gas);
double maxwellKurtosis(double dof);

struct LabStage {
  double from = 0, to = 0;  // s: the settling's end and the next action
  int frames = 0, blocks = 0;
  std::array<double, kMaxSpecies> molecules{};  // at the stage's end
  double allMolecules = 0;
  Estimate volume, temperature;
  std::array<Estimate, kMaxSpecies> speciesTemperature{};
  Estimate pressure;  // the walls', or the virial's in a periodic cube
  Estimate wallPressure, virialPressure;
  // P V / (N k T) on the volume the centres reach: with walls each edge less
  // a diameter, the pressure on the faces the centres reach.
  Estimate z;
  Vec3 edges;                           // m, the box at the stage's mean volume
  double reachableVolume = 0;           // m^3
  double idealPressure = 0;             // Pa, N k T / V
  double hardSphereZ = 1;               // hard spheres in this box (model/box_prediction.h)
  double hardSpherePressure = 0;        // Pa, as `pressure` is measured
  Estimate collisionRate, wallHitRate;  // per second
  Estimate kurtosis;
  std::array<double, kMaxSpecies> effused{};  // in the stage
  // Molecules leaving per molecule and second, effused / (N dt) summed over
  // the stage, with its Poisson error; and the free-molecular rate a molecule
  // of the stage's gas leaves at (freeMolecularEffusion over N).
  std::array<Estimate, kMaxSpecies> effusionRate{};
  std::array<double, kMaxSpecies> idealEffusionRate{};
};

// The volume the centres of molecules of diameter d reach in a box of these
// edges (walls: each edge less d).
double reachableVolume(const Vec3& edges, double diameter, bool walls);

// N k T over the volume the centres reach, as a pressure the way the lab
// measures it (the force on all faces over their whole area): Z is the
// measured pressure over it.
double reachedIdealPressure(const Vec3& edges, double molecules, double diameter,
                            double temperature, bool walls);
// The prediction for the molecules of each species at T in the box: its Z
// (between walls the walled-box prediction for the cube of the same surface
// over volume, model/box_prediction.h; a mixture's bulk Z is Boublik-
// Mansoori-Carnahan-Starling-Leland's, cut by the walls the same way), the
// pressure on the faces the way the lab measures it, and the volume the
// centres reach (of the mean diameter below).
struct HardSpherePrediction {
  double z = 1, pressure = 0, reachableVolume = 0;
};
HardSpherePrediction hardSpheresInLabBox(const Vec3& edges, const LabSetup& setup,
                                         const std::array<double, kMaxSpecies>& molecules,
                                         double temperature);
// Molecules of species k leaving through holes of area A a second, free-
// molecular: A n_k(contact) sqrt(k T_k / (2 pi m_k)), with the density at
// the wall to first order in density, n_k (1 + sum_j n_j V_kj): n_j = N_j over
// the volume species j's centres reach, V_kj the cap of the sphere of radius
// (d_k + d_j) / 2 about a centre touching the wall that lies where no centre
// of j can be, pi d_j^2 (3 (d_k + d_j) / 2 - d_j) / 3 (docs/lab.md).
double freeMolecularEffusion(const LabSetup& setup, const Vec3& edges,
                             const std::array<double, kMaxSpecies>& molecules,
                             const std::array<double, kMaxSpecies>& temperatures, double holeArea,
                             int k);
// The diameter one species would have to fill the box as the mixture does.
double meanDiameter(const LabSetup& setup, const std::array<double, kMaxSpecies>& molecules);

std::vector<LabStage> cutStages(const LabRecord& record, const LabSetup& setup);

// The stages as CSV (a header naming each column's unit, one row a stage)
// and as a table for the terminal.
std::string stagesCsv(const std::vector<LabStage>& stages, int speciesCount);
std::string stagesTable(const std::vector<LabStage>& stages,
                        const std::vector<std::string>& speciesNames);

}  // namespace quendra::lab
