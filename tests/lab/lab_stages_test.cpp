// Stages: where they are cut, their block errors, Z on the volume the
// centres reach against hard spheres in the box, effusion rates and the
// velocity kurtosis; the law panels' words and theory lines.
#include "lab/lab_stages.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "lab/lab_csv.h"
#include "lab/lab_laws.h"
#include "model/box_prediction.h"
#include "model/theory.h"

namespace quendra::lab {
namespace {

constexpr double kFrame = 1e-11;

// A record of `count` frames of 10 ps, each made by `fill`, with actions at `changes`.
template <typename Fill>
LabRecord recordOf(int count, std::vector<double> changes, Fill fill) {
  LabRecord r;
  planRecord(r, count * kFrame, kFrame, std::move(changes));
  for (int i = 0; i < count; ++i) {
    StageFrame f;
    f.time = (i + 1) * kFrame;
    f.span = kFrame;
    f.edges = {2e-8, 2e-8, 2e-8};
    f.value[QMolecules] = f.value[QMolecules1] = 1000;
    f.value[QTemperature] = f.value[QTemperature1] = 300;
    f.value[QVolume] = 8e-24;
    fill(i, f);
    r.frames.push_back(f);
  }
  return r;
}

// The species' own columns carry the gases' names where they have two of
// their own, in the header alone; the rows and one species' CSV are untouched.
TEST(LabCsv, SpeciesColumnsAreNamedAfterTheirGases) {
  const std::string csv =
      "time_s,molecules_1,temperature_K_1,temperature_K_2,effused_2\n1,2,3,4,5\n";
  struct Case {
    std::array<std::string, 2> names;
    int species;
    std::string header;
  };
  const Case cases[] = {
      {{"helium", "xenon"},
       2,
       "time_s,molecules_helium,temperature_K_helium,temperature_K_xenon,effused_xenon"},
      {{"argon", "argon"}, 2, "time_s,molecules_1,temperature_K_1,temperature_K_2,effused_2"},
      {{"argon", ""}, 2, "time_s,molecules_1,temperature_K_1,temperature_K_2,effused_2"},
      {{"argon", "neon"}, 1, "time_s,molecules_1,temperature_K_1,temperature_K_2,effused_2"},
  };
  for (const Case& c : cases) {
    LabSetup setup;
    setup.speciesCount = c.species;
    setup.speciesName = c.names;
    const std::string named = withSpeciesNames(csv, setup);
    EXPECT_EQ(named, c.header + "\n1,2,3,4,5\n") << c.names[0] << " " << c.names[1];
  }
}

TEST(LabStages, AreCutAfterTheSettlingAndNotWhileThePistonIsDriven) {
  struct Case {
    const char* name;
    std::vector<double> changes;
    std::vector<int> driven;  // frames in which the piston moves at a set speed
    std::vector<std::pair<double, double>> stages;  // from, to in frames
  };
  const Case cases[] = {
      {"no action: a quarter of the run settles", {}, {}, {{25, 100}}},
      {"an action at the start changes nothing", {0}, {}, {{25, 100}}},
      {"two spans", {40 * kFrame}, {}, {{10, 40}, {55, 100}}},
      {"the piston's run, then a quarter of the rest",
       {40 * kFrame, 60 * kFrame},
       {40, 41, 42, 43},
       {{10, 40}, {48, 60}, {70, 100}}},
      {"a span driven to its end is no stage",
       {40 * kFrame, 60 * kFrame},
       {50, 58, 59},
       {{10, 40}, {70, 100}}},
      {"one frame is all settling", {99 * kFrame}, {}, {{25, 99}}},
      {"an action of the page's after the script's",
       {60 * kFrame, 40 * kFrame},
       {},
       {{10, 40}, {45, 60}, {70, 100}}},
  };
  for (const Case& c : cases) {
    const LabRecord r = recordOf(100, c.changes, [&](int i, StageFrame& f) {
      f.driven = std::find(c.driven.begin(), c.driven.end(), i) != c.driven.end();
    });
    const std::vector<LabStage> stages = cutStages(r, LabSetup{});
    ASSERT_EQ(stages.size(), c.stages.size()) << c.name;
    for (std::size_t k = 0; k < stages.size(); ++k) {
      EXPECT_NEAR(stages[k].from / kFrame, c.stages[k].first, 1e-6) << c.name << " stage " << k;
      EXPECT_NEAR(stages[k].to / kFrame, c.stages[k].second, 1e-6) << c.name << " stage " << k;
      EXPECT_EQ(stages[k].frames, std::lround(c.stages[k].second - c.stages[k].first)) << c.name;
    }
  }
}

TEST(LabStages, ErrorsAreTheSpreadOfTenBlockMeans) {
  // 30 settled frames after 10 of settling: blocks of three frames, block b at b + 1 kPa.
  const LabRecord r = recordOf(40, {}, [](int i, StageFrame& f) {
    f.value[QPressure] = f.value[QWallPressure] = i < 10 ? 0 : 1000.0 * ((i - 10) / 3 + 1);
  });
  const std::vector<LabStage> stages = cutStages(r, LabSetup{});
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages[0].blocks, 10);
  EXPECT_DOUBLE_EQ(stages[0].pressure.value, 5500);
  EXPECT_NEAR(stages[0].pressure.error, 1000 * std::sqrt(55.0 / 6.0) / std::sqrt(10.0), 1e-9);
  EXPECT_EQ(stages[0].volume.error, 0);  // a constant has no spread
}

TEST(LabStages, ZIsOneWhereThePressureIsTheIdealGasOnTheReachedVolume) {
  LabSetup s;
  for (bool walls : {true, false}) {
    s.boundary = walls ? LabBoundary::Walls : LabBoundary::Periodic;
    const Vec3 edges{1.5e-8, 2e-8, 2e-8};
    const double ideal = reachedIdealPressure(edges, 1000, s.species[0].diameter, 300, walls);
    const LabRecord r = recordOf(40, {}, [&](int, StageFrame& f) {
      f.edges = edges;
      f.value[QVolume] = 6e-24;
      f.value[QPressure] = ideal;
    });
    const LabStage st = cutStages(r, s).at(0);
    EXPECT_NEAR(st.z.value, 1, 1e-12) << walls;
    EXPECT_NEAR(st.idealPressure, 1000 * kBoltzmann * 300 / 6e-24, 1e-6);
    // Between walls the centres reach less volume, so the same force presses harder.
    if (walls)
      EXPECT_GT(ideal, 1.015 * st.idealPressure);
    else
      EXPECT_DOUBLE_EQ(ideal, st.idealPressure);
  }
}

TEST(LabStages, HardSpheresInTheLabBoxAreTheWalledBoxPrediction) {
  LabSetup s;
  const double d = s.species[0].diameter, edge = 2e-8, n = 1000;
  const Vec3 cube{edge, edge, edge};
  const HardSpherePrediction p = hardSpheresInLabBox(cube, s, {n, 0}, 300);
  const double reach = edge - d, eta = packingFraction(n, d, reach * reach * reach);
  EXPECT_NEAR(p.z, hardSpheresInThisBox(true, {WalledShape::Cube, reach / d, n}, eta).z, 1e-12);
  EXPECT_NEAR(
      p.pressure,
      p.z * n * kBoltzmann * 300 / (reach * reach * reach) * (reach * reach) / (edge * edge), 1e-6);
  // Two species of one kind are one species; a periodic cube is the bulk fluid
  // less the centre of mass's share.
  s.boundary = LabBoundary::Periodic;
  s.speciesCount = 2;
  s.species[1] = s.species[0];
  const double bulk = hardSpheresInLabBox(cube, s, {n / 2, n / 2}, 300).z;
  EXPECT_NEAR(bulk, carnahanStarlingZ(packingFraction(n, d, edge * edge * edge)) - 1 / n, 1e-12);
  // Unequal spheres: the second virial coefficient of the mixture at low density.
  s.species[1].diameter = 2 * d;
  const double thin = hardSpheresInLabBox({1e-6, 1e-6, 1e-6}, s, {n / 2, n / 2}, 300).z + 1 / n;
  const double b2 =
      2 * kPi / 3 * (0.25 * d * d * d + 0.5 * std::pow(1.5 * d, 3) + 0.25 * std::pow(2 * d, 3));
  EXPECT_NEAR((thin - 1) / (n / 1e-18 * b2), 1, 1e-4);
}

TEST(LabStages, EffusionRateIsWhatLeftOverTheMoleculesTimesTheTime) {
  LabSetup s;
  const LabRecord r = recordOf(40, {}, [](int i, StageFrame& f) {
    f.value[QMolecules] = f.value[QMolecules1] = 1000 - 2 * (i + 1);
    f.effused[0] = 2;
    f.holeArea = 1e-18;
  });
  const LabStage st = cutStages(r, s).at(0);
  ASSERT_EQ(st.frames, 30);
  EXPECT_EQ(st.effused[0], 60);
  double exposure = 0;
  for (int i = 10; i < 40; ++i) exposure += (1000 - 2 * (i + 1) + 1) * kFrame;
  EXPECT_NEAR(st.effusionRate[0].value, 60 / exposure, 1e-9 * st.effusionRate[0].value);
  EXPECT_NEAR(st.effusionRate[0].error, std::sqrt(60) / exposure, 1e-9 * st.effusionRate[0].value);
  const double reach = 2e-8 - s.species[0].diameter;
  // Free-molecular, with the density at the wall raised by half a sphere of
  // exclusion at the stage's end.
  const double d = s.species[0].diameter, reached = reach * reach * reach;
  EXPECT_NEAR(st.idealEffusionRate[0],
              1e-18 * std::sqrt(kBoltzmann * 300 / (2 * kPi * s.species[0].mass)) / reached *
                  (1 + 920 / reached * 2 * kPi * d * d * d / 3),  // 920 left at the end
              1e-9 * st.idealEffusionRate[0]);
}

TEST(LabStages, KurtosisOfTheVelocityComponents) {
  LabSetup setup;
  setup.molecules = {4, 0};
  LabGas g;
  ASSERT_EQ(setUpLab(g, setup), "");
  struct Case {
    const char* name;
    std::vector<Vec3> velocities;
    double kurtosis;
  };
  const Case cases[] = {
      {"equal components", {{1, -1, 1}, {1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}, 1},
      {"one component of twelve", {{5, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 12},
      {"at rest", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 0},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) g.velocity[i] = c.velocities[i];
    EXPECT_DOUBLE_EQ(velocityKurtosis(g), c.kurtosis) << c.name;
  }
  EXPECT_DOUBLE_EQ(maxwellKurtosis(1e12), 3 * 1e12 / (1e12 + 2));
  EXPECT_NEAR(stageKurtosis(setup, 400), 3 * 1200.0 / 1202, 1e-12);
}

TEST(LabStages, CsvHasAUnitInEveryNameAndAFieldForEach) {
  for (int species : {1, 2}) {
    LabSetup s;
    s.speciesCount = species;
    const LabRecord r =
        recordOf(40, {20 * kFrame}, [](int, StageFrame& f) { f.value[QPressure] = 5e5; });
    const std::string csv = stagesCsv(cutStages(r, s), species);
    std::istringstream in(csv);
    std::string head, row;
    std::vector<std::string> lines;
    std::getline(in, head);
    while (std::getline(in, row)) lines.push_back(row);
    ASSERT_EQ(lines.size(), 2u);
    const auto fields = [](const std::string& line) {
      return std::count(line.begin(), line.end(), ',') + 1;
    };
    for (const std::string& line : lines) EXPECT_EQ(fields(line), fields(head)) << species;
    std::istringstream names(head);
    for (std::string name; std::getline(names, name, ',');) {
      const bool counted = name.rfind("stage", 0) == 0 || name.rfind("frames", 0) == 0 ||
                           name.rfind("blocks", 0) == 0 || name.rfind("molecules", 0) == 0 ||
                           name.rfind("effused", 0) == 0 || name.rfind("z", 0) == 0 ||
                           name.rfind("hard_sphere_z", 0) == 0 || name.rfind("kurtosis", 0) == 0;
      const bool unit =
          name.find("_s") != std::string::npos || name.find("_K") != std::string::npos ||
          name.find("_Pa") != std::string::npos || name.find("_m3") != std::string::npos;
      EXPECT_TRUE(counted || unit) << name;
    }
  }
}

TEST(LawPanels, WordsNameEachPanelAndAMissNamesThemAll) {
  for (int k = 0; k <= static_cast<int>(LawPanel::KurtosisAgainstTime); ++k) {
    LawPanel p{};
    EXPECT_EQ(parseLawPanel(lawPanelWords(static_cast<LawPanel>(k)), p), "");
    EXPECT_EQ(static_cast<int>(p), k);
  }
  LawPanel p{};
  const std::string fault = parseLawPanel("pressure against volume", p);
  EXPECT_NE(fault.find("pressure against 1/volume"), std::string::npos) << fault;
  EXPECT_NE(fault.find("kurtosis against time"), std::string::npos) << fault;
}

TEST(LawPanels, TheoryLinesGoThroughWhatTheLawSays) {
  LabSetup s;
  // Charles: the hard-sphere volume is where the box presses with the stage's pressure.
  const LabRecord r = recordOf(40, {}, [](int, StageFrame& f) { f.value[QPressure] = 4e5; });
  const std::vector<LabStage> stages = cutStages(r, s);
  const LawPlot charles = lawPlot(LawPanel::VolumeAgainstTemperature, r, stages, s, {"argon"});
  const LawSeries& hard = charles.series.back();
  ASSERT_EQ(hard.x.size(), 1u);
  const double length = hard.y[0] / 1e27 / (2e-8 * 2e-8);
  EXPECT_NEAR(hardSpheresInLabBox({length, 2e-8, 2e-8}, s, {1000, 0}, 300).pressure, 4e5,
              1e-6 * 4e5);
  // Boyle: the ideal line is N k T / V through the origin.
  const LawPlot boyle = lawPlot(LawPanel::PressureAgainstInverseVolume, r, stages, s, {"argon"});
  const LawSeries& ideal = boyle.series[1];
  EXPECT_EQ(ideal.x[0], 0);
  EXPECT_NEAR(ideal.y[1] / ideal.x[1], 1000 * kBoltzmann * 300 * 1e24 * 1e-3, 1e-9);
  // A page gets the same as JSON, a break in a line as null.
  LawPlot gap;
  gap.title = "a \"law\"";
  gap.series.push_back(
      {"line", LawSeries::Style::Theory, {1, std::nan(""), 2}, {3, std::nan(""), 4}, {}, {}});
  EXPECT_EQ(lawPlotJson(gap),
            "{\"title\":\"a "
            "\\\"law\\\"\",\"xLabel\":\"\",\"yLabel\":\"\",\"xFromZero\":false,\"yFromZero\":false,"
            "\"yLog\":false,\"yMax\":0,\"series\":[{\"title\":\"line\",\"style\":\"theory\",\"x\":["
            "1,null,2],"
            "\"y\":[3,null,4],\"xError\":[],\"yError\":[]}]}");
  // The adiabat: the ideal gas's without diameters, and hotter for real spheres.
  const Vec3 big{2e-8, 2e-8, 2e-8}, half{1e-8, 2e-8, 2e-8};
  EXPECT_NEAR(hardSphereAdiabat(300, big, half, 1000, 0, true), 300 * std::pow(2, 2.0 / 3.0), 1e-9);
  EXPECT_GT(hardSphereAdiabat(300, big, half, 1000, 3.4e-10, true),
            1.01 * 300 * std::pow(2, 2.0 / 3.0));
}

}  // namespace
}  // namespace quendra::lab
