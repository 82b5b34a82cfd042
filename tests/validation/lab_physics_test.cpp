// The lab engine's experiments against kinetic theory: the adiabat of a slow
// piston, thermal walls and heat conduction, equipartition and Maxwell-
// Boltzmann speeds in a mixture, Graham's law of effusion, and agreement with
// the fast engine on the same gas; and the shipped experiments' stages against
// the law each shows. Sanitizer builds run them shortened.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fastengine/fast_gas.h"
#include "lab/lab_gas.h"
#include "lab/lab_laws.h"
#include "lab/lab_stages.h"
#include "labdriver/lab_driver.h"
#include "model/statistics.h"
#include "model/theory.h"
#include "validation/validation_fixture.h"

namespace quendra::lab {
namespace {

using validation::scaled;

constexpr double kD = 3.4e-10;
constexpr double kM = 6.634e-26;

double edgeFor(int molecules, double packingFraction, double diameter = kD) {
  return std::cbrt(molecules * kPi * diameter * diameter * diameter / 6.0 / packingFraction);
}
// Mean time between collisions of one molecule in a dilute gas.
double collisionTime(int molecules, double edge, double temperature = 300) {
  const double n = molecules / (edge * edge * edge);
  const double meanSpeed = std::sqrt(8 * kBoltzmann * temperature / (kPi * kM));
  return 1.0 / (std::sqrt(2.0) * n * kPi * kD * kD * meanSpeed);
}
// The volume the centres can reach: each edge less one diameter.
double reachableVolume(const LabGas& g) {
  return (volume(g) / (g.high.y * g.high.z) - kD) * (g.high.y - kD) * (g.high.z - kD);
}

// Excess free energy per molecule over k T of the Carnahan-Starling fluid.
double excessFreeEnergy(double e) {
  return (4 * e - 3 * e * e) / ((1 - e) * (1 - e));
}

// Compresses a dilute gas to half its volume with the piston at `speed`;
// returns T1/T0 and sets T V^(2/3) over its start value, with V the volume the
// centres reach (each edge less a diameter) and the small excluded-volume
// factor of the hard-sphere adiabat, d ln T = -(2/3) Z d ln V, taken out.
double compressedTemperatureFactor(double speed, int molecules, double* adiabat) {
  const double packing = 0.002;
  LabSetup s;
  s.molecules = {molecules, 0};
  s.edge = edgeFor(molecules, packing);
  LabGas g;
  EXPECT_EQ(setUpLab(g, s), "");
  const double t0 = temperatureOf(g), v0 = reachableVolume(g);
  EXPECT_EQ(setPiston(g, -speed, 0.5 * s.edge), "");
  const double frame = 0.05 * s.edge / speed;
  while (g.pistonSpeed != 0) advanceLab(g, frame);
  // Let the heat of the compression spread evenly.
  for (int f = 0; f < 20; ++f) advanceLab(g, 2 * collisionTime(molecules, s.edge));
  const double t1 = temperatureOf(g), v1 = reachableVolume(g);
  const double excess =
      std::exp(2.0 / 3.0 * (excessFreeEnergy(2 * packing) - excessFreeEnergy(packing)));
  *adiabat = t1 * std::pow(v1, 2.0 / 3.0) / (t0 * std::pow(v0, 2.0 / 3.0)) / excess;
  EXPECT_NEAR(kineticEnergy(g), expectedEnergy(g), 1e-11 * kineticEnergy(g));
  return t1 / t0;
}

TEST(LabPhysics, SlowPistonFollowsTheAdiabatAndAFastOneHeatsMore) {
  const int molecules = static_cast<int>(scaled(1000, 400));
  double slowAdiabat = 0, fastAdiabat = 0;
  const double slow = compressedTemperatureFactor(1.0, molecules, &slowAdiabat);
  const double fast = compressedTemperatureFactor(150.0, molecules, &fastAdiabat);
  RecordProperty("slow_adiabat", std::to_string(slowAdiabat));
  RecordProperty("fast_adiabat", std::to_string(fastAdiabat));
  EXPECT_NEAR(slowAdiabat, 1.0, 0.01) << "T rose by " << slow;
  EXPECT_GT(fast, slow * 1.02);
  EXPECT_GT(fastAdiabat, 1.02);
}

TEST(LabPhysics, ThermalWallsBringTheGasToTheirTemperature) {
  LabSetup s;
  s.molecules = {500, 0};
  s.edge = edgeFor(500, 0.01);
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  for (int f = 0; f < kFaces; ++f) ASSERT_EQ(setWall(g, f, true, 600), "");
  const double frame = s.edge / 400;  // about one crossing of the box
  for (int f = 0; f < 60; ++f) advanceLab(g, frame);
  markChange(g);
  for (int f = 0; f < scaled(300, 100); ++f) advanceLab(g, frame);
  const Estimate t = sinceChange(g, QTemperature);
  EXPECT_NEAR(t.value, 600, 3 * t.error + 1.0) << "+- " << t.error;
  EXPECT_LT(t.error, 10);
}

TEST(LabPhysics, TwoWallTemperaturesGiveASteadyFluxAndALinearProfile) {
  // Dilute, but with a mean free path a sixth of the box.
  const int molecules = static_cast<int>(scaled(2000, 1000));
  LabSetup s;
  s.molecules = {molecules, 0};
  s.edge = edgeFor(molecules, 0.02);
  s.profileBins = 10;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  ASSERT_EQ(setWall(g, XLow, true, 250), "");
  ASSERT_EQ(setWall(g, XHigh, true, 350), "");
  const double frame = 10 * collisionTime(molecules, s.edge);
  for (int f = 0; f < 40; ++f) advanceLab(g, frame);
  markChange(g);
  for (int f = 0; f < scaled(150, 60); ++f) advanceLab(g, frame);
  // Steady: what the hot wall gives, the cold wall takes.
  const Estimate in = sinceChange(g, static_cast<Quantity>(QHeatFlow0 + XHigh));
  const Estimate out = sinceChange(g, static_cast<Quantity>(QHeatFlow0 + XLow));
  EXPECT_GT(in.value, 5 * in.error);
  EXPECT_NEAR(in.value, -out.value, 3 * std::hypot(in.error, out.error));
  // Linear in the slabs away from the walls' temperature jumps.
  std::vector<double> density, temperature;
  profiles(g, true, density, temperature);
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  const int lo = 2, hi = s.profileBins - 2, n = hi - lo;
  for (int k = lo; k < hi; ++k) {
    sx += k;
    sy += temperature[k];
    sxx += 1.0 * k * k;
    sxy += k * temperature[k];
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const double intercept = (sy - slope * sx) / n;
  EXPECT_GT(slope * (hi - 1 - lo), 30);  // most of the 100 K across the inner slabs
  // Each slab's temperature has the statistical error T sqrt(2 / (3 M)) of M
  // molecules counted over the frames; allowed besides four of those is 1.5 K
  // of curvature from the conductivity, which grows as sqrt(T).
  const double slabVolume = volume(g) / s.profileBins;
  for (int k = lo; k < hi; ++k) {
    const double counted = density[k] * slabVolume * sinceChange(g, QTemperature).frames;
    const double error = temperature[k] * std::sqrt(2.0 / (3.0 * counted));
    EXPECT_NEAR(temperature[k], intercept + slope * k, 1.5 + 4 * error) << "slab " << k;
  }
}

TEST(LabPhysics, MixtureSharesItsEnergyEquallyWithMaxwellSpeeds) {
  LabSetup s;
  s.boundary = LabBoundary::Periodic;
  s.speciesCount = 2;
  s.molecules = {500, 500};
  s.species[1] = {1.3 * kD, 4 * kM};
  s.edge = edgeFor(1000, 0.1, 1.15 * kD);
  s.histogramBins = 24;
  s.histogramMaxSpeed = 1400;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  ASSERT_EQ(rescaleTemperature(g, 900, 1), "");
  // The gas keeps its energy: the species' mean temperature stays what it is
  // now, near (300 + 900) / 2.
  const double meanTemperature = 0.5 * (temperatureOf(g, 0) + temperatureOf(g, 1));
  // About three collisions per molecule a frame, so that frames are nearly independent.
  const double frame = 2 * collisionTime(1000, s.edge);
  for (int f = 0; f < 100; ++f) advanceLab(g, frame);
  markChange(g);
  // The difference of the species' temperatures in blocks of 20 frames: the
  // frames themselves are correlated over the time the species take to
  // exchange their energy, the blocks hardly.
  std::vector<double> blocks;
  const int frames = static_cast<int>(scaled(600, 200));
  double block = 0;
  for (int f = 1; f <= frames; ++f) {
    advanceLab(g, frame);
    block += lastFrame(g, QTemperature1) - lastFrame(g, QTemperature2);
    if (f % 20 == 0) {
      blocks.push_back(block / 20);
      block = 0;
    }
  }
  const MeanAndError difference = meanAndStandardError(blocks);
  RecordProperty("temperature_difference_K", std::to_string(difference.mean));
  RecordProperty("temperature_difference_error_K", std::to_string(difference.standardError));
  EXPECT_NEAR(difference.mean, 0, 3 * difference.standardError);
  EXPECT_LT(difference.standardError, 5);
  const Estimate t1 = sinceChange(g, QTemperature1), t2 = sinceChange(g, QTemperature2);
  EXPECT_NEAR(0.5 * (t1.value + t2.value), meanTemperature, 1e-9 * meanTemperature);
  for (int species = 0; species < 2; ++species) {
    std::vector<double> observed;
    speedHistogram(g, species, true, observed);
    double total = 0;
    for (double o : observed) total += o;
    const double t = species == 0 ? t1.value : t2.value;
    const double vp = std::sqrt(2 * kBoltzmann * t / s.species[species].mass);
    double chi2 = 0, pooledO = 0, pooledE = 0;
    int dof = -1;
    for (int b = 0; b < s.histogramBins; ++b) {
      const double lo = b * g.binWidth / vp;
      const double hi = b + 1 == s.histogramBins ? INFINITY : (b + 1) * g.binWidth / vp;
      pooledO += observed[b];
      pooledE += total * maxwellSpeedFraction(lo, hi);
      if (pooledE >= 5) {
        chi2 += (pooledO - pooledE) * (pooledO - pooledE) / pooledE;
        ++dof;
        pooledO = pooledE = 0;
      }
    }
    const double p = chiSquareTail(chi2, dof);
    EXPECT_GT(p, 0.001) << "species " << species + 1 << ": chi2 " << chi2 << " on " << dof;
  }
}

TEST(LabPhysics, EffusionRatesFollowGrahamsLaw) {
  LabSetup s;
  s.speciesCount = 2;
  // Not shortened under the sanitizers: a few hundred counts are too few for
  // the ratio within three errors and each rate within 5 %.
  const int each = 1000;
  s.molecules = {each, each};
  s.species[1] = {kD, 4 * kM};
  s.edge = edgeFor(2 * each, 0.005);
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  for (int f = 0; f < kFaces; ++f) ASSERT_EQ(setWall(g, f, true, 300), "");
  ASSERT_EQ(setHole(g, XLow, 25 * kD * kD), "");
  // Rates per molecule present: the effused count over the integral of N dt.
  double exposure1 = 0, exposure2 = 0;
  const double frame = 1e-11;
  for (int f = 0; f < 1000; ++f) {
    exposure1 += moleculeCount(g, 0) * frame;
    exposure2 += moleculeCount(g, 1) * frame;
    advanceLab(g, frame);
  }
  const double c1 = static_cast<double>(g.effused[0]), c2 = static_cast<double>(g.effused[1]);
  ASSERT_GT(c2, 100);
  const double ratio = (c1 / exposure1) / (c2 / exposure2);
  const double error = ratio * std::sqrt(1 / c1 + 1 / c2);
  EXPECT_NEAR(ratio, 2.0, 3 * error) << c1 << " and " << c2 << " effused";
  // Each rate against A n(contact) sqrt(k T / (2 pi m)), n(contact) the density
  // on the volume the centres reach raised by the wall's contact value, at the
  // mean molecules present.
  const double time = 1000 * frame;
  const std::array<double, kMaxSpecies> present{exposure1 / time, exposure2 / time};
  const double theory1 =
      freeMolecularEffusion(s, g.high, present, {300, 300}, 25 * kD * kD, 0) / present[0];
  RecordProperty("rate_over_free_molecular", std::to_string(c1 / exposure1 / theory1));
  // Beside the counts' error, 5 % for the collisions near a hole a fifth of the
  // mean free path wide, which push more out and are left out of the prediction.
  EXPECT_NEAR(c1 / exposure1, theory1, 3 * theory1 / std::sqrt(c1) + 0.05 * theory1);
}

TEST(LabPhysics, AgreesWithTheFastEngineOnTheSameGas) {
  const int molecules = 2000;
  const double packing = 0.2;
  fast::FastGasConfig config = fast::defaultFastGasConfig();
  config.molecules = molecules;
  config.packingFraction = packing;
  config.diameter = kD;
  config.moleculeMass = kM;
  config.runCollisionsPerMolecule = static_cast<double>(scaled(200, 40));
  config.seed = 7;
  const fast::FastGasResult reference = fast::runFastGas(config);
  ASSERT_TRUE(reference.ok) << reference.message;

  LabSetup s;
  s.boundary = LabBoundary::Periodic;
  s.molecules = {molecules, 0};
  s.edge = edgeFor(molecules, packing);
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  // Frames of about ten collisions per molecule.
  const double frame = 10.0 / (reference.collisionFrequency.value);
  for (int f = 0; f < 10; ++f) advanceLab(g, frame);
  markChange(g);
  const double e0 = kineticEnergy(g);
  const int frames = static_cast<int>(scaled(40, 8));
  for (int f = 0; f < frames; ++f) advanceLab(g, frame);
  EXPECT_NEAR(kineticEnergy(g), e0, 1e-12 * e0);
  const Estimate p = sinceChange(g, QVirialPressure);
  const Estimate t = sinceChange(g, QTemperature);
  const double nkt = molecules * kBoltzmann * t.value / volume(g);
  const Estimate z{p.value / nkt, p.error / nkt, p.frames};
  const Estimate rate = sinceChange(g, QCollisionRate);
  EXPECT_NEAR(z.value, reference.compressibility.value,
              3 * std::hypot(z.error, reference.compressibility.error));
  EXPECT_NEAR(rate.value, reference.collisionRate.value,
              3 * std::hypot(rate.error, reference.collisionRate.error));
  // Both near the equation of state.
  EXPECT_NEAR(z.value, kolafaLabikMalijevskyZ(packing), 0.05);
}

// The stages CSV of a shipped experiment, one map of column to value a stage.
// The experiments run as they ship, sanitizer builds too (some 15 s in all,
// twice that under the sanitizers): with fewer molecules Charles's gas could
// not press its piston's 4 bar, and the errors would be another experiment's.
using Stage = std::map<std::string, double>;
std::vector<Stage> stagesOf(const std::string& experiment) {
  namespace fs = std::filesystem;
  std::string dir = (fs::temp_directory_path() / "quendra-lab-physics-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    ADD_FAILURE() << "no scratch directory";
    return {};
  }
  std::ifstream in(std::string(QUENDRA_EXPERIMENTS) + "/" + experiment + ".txt");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string script = text.str();
  const std::string path = dir + "/" + experiment + ".txt", csv = dir + "/stages.csv";
  std::ofstream(path) << script;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = runLab(std::vector<std::string>{path, "--stages", csv}, LabTools{});
  ::testing::internal::GetCapturedStdout();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0) << errors;
  std::ifstream rows(csv);
  std::vector<std::string> names;
  std::string line, field;
  std::getline(rows, line);
  for (std::istringstream head(line); std::getline(head, field, ',');) names.push_back(field);
  std::vector<Stage> stages;
  while (std::getline(rows, line)) {
    Stage stage;
    std::istringstream values(line);
    for (const std::string& name : names) {
      std::getline(values, field, ',');
      stage[name] = std::stod(field);
    }
    stages.push_back(stage);
  }
  fs::remove_all(dir);
  return stages;
}

// pV/(NkT) of every stage against hard spheres in the box, for the accessible volume.
void expectHardSphereZ(const std::vector<Stage>& stages, std::size_t count) {
  ASSERT_EQ(stages.size(), count);
  for (const Stage& s : stages) {
    EXPECT_NEAR(s.at("z"), s.at("hard_sphere_z"), 3 * s.at("z_error"))
        << "stage " << s.at("stage") << " at " << s.at("temperature_K") << " K, "
        << s.at("volume_m3") << " m^3";
    EXPECT_LT(s.at("z_error"), 0.01);
  }
}

TEST(LabExperiments, BoylesStagesPressAsHardSpheresInTheirBox) {
  expectHardSphereZ(stagesOf("boyle"), 4);
}

TEST(LabExperiments, CharlesAndGayLussacStagesPressAsHardSpheresInTheirBox) {
  const std::vector<Stage> charles = stagesOf("charles");
  expectHardSphereZ(charles, 3);
  // The piston holds its 4 bar, to the lag of its steering: in the last
  // stage the gas is still warming and the piston still moving out, and over
  // seeds 1 to 5 the pressure lay 1 to 2 % above the hold (405-408 kPa, block
  // errors 2.2-3.3 kPa).
  for (const Stage& s : charles)
    EXPECT_NEAR(s.at("pressure_Pa"), 4e5, 3 * s.at("pressure_error_Pa") + 0.02 * 4e5);
  EXPECT_GT(charles.back().at("volume_m3"), 1.6 * charles.front().at("volume_m3"));
  const std::vector<Stage> gayLussac = stagesOf("gay-lussac");
  expectHardSphereZ(gayLussac, 4);
  EXPECT_GT(gayLussac.back().at("pressure_Pa"), 1.9 * gayLussac.front().at("pressure_Pa"));
}

TEST(LabExperiments, AdiabaticStagesLieOnTheHardSphereAdiabat) {
  const std::vector<Stage> stages = stagesOf("adiabatic");
  ASSERT_EQ(stages.size(), 2u);
  const Stage &before = stages[0], &after = stages[1];
  const double side = std::cbrt(before.at("volume_m3"));  // the piston moves x alone
  const Vec3 start{side, side, side}, end{after.at("volume_m3") / (side * side), side, side};
  const double adiabat = hardSphereAdiabat(before.at("temperature_K"), start, end,
                                           before.at("molecules"), 0.34e-9, true);
  RecordProperty("adiabat", std::to_string(after.at("temperature_K") / adiabat));
  EXPECT_NEAR(after.at("temperature_K") / adiabat, 1, 0.01);
  EXPECT_GT(after.at("temperature_K"), 1.5 * before.at("temperature_K"));
}

TEST(LabExperiments, EffusionSlopesAreInGrahamsRatio) {
  const std::vector<Stage> stages = stagesOf("effusion");
  ASSERT_EQ(stages.size(), 1u);
  const Stage& s = stages[0];
  // The species' columns are named after their gases.
  const double neon = s.at("effusion_per_molecule_per_s_neon");
  const double krypton = s.at("effusion_per_molecule_per_s_krypton");
  const double ratio = neon / krypton;
  const double error =
      ratio * std::hypot(s.at("effusion_error_per_molecule_per_s_neon") / neon,
                         s.at("effusion_error_per_molecule_per_s_krypton") / krypton);
  RecordProperty("graham_ratio", std::to_string(ratio) + " +- " + std::to_string(error));
  EXPECT_NEAR(ratio, std::sqrt(83.80 / 20.18), 3 * error);
  EXPECT_LT(error, 0.25);
  // Each rate against the free-molecular one, with the contact density at the wall.
  for (const char* k : {"_neon", "_krypton"}) {
    EXPECT_NEAR(s.at(std::string("effusion_per_molecule_per_s") + k),
                s.at(std::string("ideal_effusion_per_molecule_per_s") + k),
                3 * s.at(std::string("effusion_error_per_molecule_per_s") + k))
        << k;
  }
}

TEST(LabExperiments, MixtureSpeciesEndAtOneTemperature) {
  const std::vector<Stage> stages = stagesOf("mixture");
  ASSERT_FALSE(stages.empty());
  const Stage& s = stages.back();
  EXPECT_NEAR(
      s.at("temperature_K_helium"), s.at("temperature_K_xenon"),
      3 * std::hypot(s.at("temperature_error_K_helium"), s.at("temperature_error_K_xenon")));
  EXPECT_LT(s.at("temperature_error_K_helium"), 10);
}

TEST(LabExperiments, RelaxationEndsWithMaxwellBoltzmannsKurtosis) {
  const std::vector<Stage> stages = stagesOf("relaxation");
  ASSERT_FALSE(stages.empty());
  const Stage& s = stages.back();
  LabSetup walls;
  EXPECT_NEAR(s.at("kurtosis"), stageKurtosis(walls, s.at("molecules")),
              3 * s.at("kurtosis_error"));
  EXPECT_LT(s.at("kurtosis_error"), 0.1);
}

}  // namespace
}  // namespace quendra::lab
