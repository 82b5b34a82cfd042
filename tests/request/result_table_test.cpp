#include "request/result_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "model/box_prediction.h"
#include "model/theory.h"
#include "model/walled_box.h"

namespace quendra {
namespace {

// A result file as the simulator writes it: 200 argon molecules, walls, collisions on.
const char* const kResult =
    "    200     2     1     1     2     1   200     3     1     1\r\n"
    "   .200000E+03  .300000E+03  .340000E-09  .663363E-25  .823181E-25  .217427E-08\r\n"
    "   .100630E+08  .187318E+06  .398748E+03  .432802E+03  .497570E+14  .274990E+14\r\n"
    "   .120270E+08  .120100E+08  .318200E+04  .473800E+04  .963850E-10  .401810E+03\r\n";

std::string withLine1(std::string line1) {
  std::string text = kResult;
  return line1 + text.substr(text.find('\n') + 1);
}

TEST(ResultFile, ParsesTheFourFixedWidthLines) {
  std::string reason;
  const auto result = parseResultFile(kResult, reason);
  ASSERT_TRUE(result) << reason;
  EXPECT_EQ(result->switches[0], 200);
  EXPECT_EQ(result->switches[6], 200);
  EXPECT_EQ(result->switches[9], 1);
  EXPECT_DOUBLE_EQ(result->setUp[2], 0.34e-9);
  EXPECT_DOUBLE_EQ(result->theory[4], 0.49757e14);
  EXPECT_DOUBLE_EQ(result->measured[4], 0.96385e-10);
}

TEST(ResultFile, RefusesFilesThatAreNotFourLinesOfFixedFields) {
  const std::string text = kResult;
  const std::string cases[] = {
      "",
      text.substr(0, text.rfind("   .120270")),                                  // three lines
      withLine1("    200     2     1     1     2     1   200     3     1\r\n"),  // nine fields
      withLine1("    200     2     1     1     2     1   2x0     3     1     1\r\n"),
      withLine1("    200     2     1     1     2     1   200     3     1     1 \r\n"),
  };
  for (const std::string& bad : cases) {
    std::string reason;
    EXPECT_FALSE(parseResultFile(bad, reason)) << bad;
    EXPECT_FALSE(reason.empty());
  }
}

TEST(ResultFile, AsterisksAreAValueTooLargeToShowAndTheTableSaysSo) {
  // The simulator writes a value that does not fit its field as asterisks:
  // here the theory's collision rate and the measured wall hits.
  std::string text = kResult;
  text.replace(text.find("  .497570E+14"), 13, "*************");
  text.replace(text.find("  .318200E+04"), 13, "*************");
  std::string reason;
  const auto result = parseResultFile(text, reason);
  ASSERT_TRUE(result) << reason;
  EXPECT_EQ(result->theory[4], kTooLargeToShow);
  EXPECT_EQ(result->measured[2], kTooLargeToShow);
  EXPECT_DOUBLE_EQ(result->theory[5], 0.27499e14);
  const std::string table = resultTable(*result);
  EXPECT_NE(table.find("too many to show wall hits"), std::string::npos) << table;
  EXPECT_NE(table.find("too large: the simulator's result file had asterisks"), std::string::npos);
  EXPECT_EQ(table.find("inf"), std::string::npos) << table;
  EXPECT_EQ(table.find("nan"), std::string::npos) << table;
  // Integers always fit their fields: asterisks there are no result file.
  EXPECT_FALSE(parseResultFile(
      withLine1("    200     2     1     1     2     1******     3     1     1\r\n"), reason));
}

TEST(ResultTable, HardSphereValuesAndDifferencesWhereCollisionsHappen) {
  std::string reason;
  const ResultFile result = *parseResultFile(kResult, reason);
  const auto rows = resultRows(result);
  // Packing fraction pi d^3 N / (6 V) of the file's sizes.
  const double eta = 3.141592653589793 * 0.34e-9 * 0.34e-9 * 0.34e-9 * 200 / (6 * 0.823181e-25);
  // Kolafa-Labik-Malijevsky at that packing fraction (about 0.050).
  const double z = (1 + eta + eta * eta - 2.0 / 3 * eta * eta * eta * (1 + eta)) /
                   ((1 - eta) * (1 - eta) * (1 - eta));
  EXPECT_NEAR(z, 1.2275, 1e-3);
  // The gas is in a walled cube 12.79 diameters across (the edge, twice the
  // half-edge in the file): the hard spheres are those of this box, whose
  // walls take 14 % off the collision rate; Z and the wall hits follow.
  const double factor =
      walledCollisionFactor({WalledShape::Cube, 2 * 0.217427e-8 / 0.34e-9, 200}, eta);
  EXPECT_NEAR(factor, 0.859, 1e-3);
  const double zBox = 1 + (z - 1) * factor;
  ASSERT_TRUE(rows[0].hardSphere && rows[1].hardSphere);
  EXPECT_NEAR(*rows[0].hardSphere, 0.10063e8 * zBox, 1);
  EXPECT_NEAR(*rows[1].hardSphere, 0.10063e8 * zBox, 1);
  EXPECT_NEAR(*rows[0].differencePercent, (0.12027e8 / (0.10063e8 * zBox) - 1) * 100, 1e-6);
  EXPECT_NEAR(*rows[1].measured, 0.1201e8, 1e-3);
  // Collision rate: theory times the contact value (Z - 1) / (4 eta) of the
  // same equation of state, as the fast engine's table has it, and the factor.
  // Z from the virial, as the fast engine's table has it.
  EXPECT_EQ(rows[2].quantity, "Z = PV/(NkT) from the virial");
  EXPECT_NEAR(*rows[2].hardSphere, zBox, 1e-12);
  EXPECT_NEAR(*rows[2].measured, 0.1201e8 / 0.10063e8, 1e-12);
  const double contact = (z - 1) / (4 * eta);
  EXPECT_NEAR(*rows[3].hardSphere, 0.49757e14 * contact * factor, 1e3);
  EXPECT_NEAR(*rows[3].measured, 4738 / 0.96385e-10, 1e3);
  EXPECT_NEAR(*rows[4].hardSphere, 0.27499e14 * zBox, 1e3);
  // Hard spheres in equilibrium have the speeds of an ideal gas at any
  // density: the 600 velocity components of 200 molecules between walls at
  // fixed energy have a mean speed 1 + 1 / (4 x 600) times Maxwell-Boltzmann's.
  EXPECT_NEAR(*rows[5].hardSphere / 398.748, 1 + 1.0 / 2400, 1e-6);
  EXPECT_NEAR(*rows[5].differencePercent, (401.81 / *rows[5].hardSphere - 1) * 100, 1e-9);
  // Without blocks there are no standard errors and no difference in them.
  for (const ResultRow& row : rows) {
    EXPECT_FALSE(row.measuredError) << row.quantity;
    EXPECT_FALSE(row.differenceErrors) << row.quantity;
  }

  const std::string table = resultTable(result);
  for (const char* text :
       {"kinetic", "hard", "measured", "pressure from wall hits (Pa)", "collisions per second",
        "1.0063E+07", "+0.73", "3182 wall hits", "4738 collisions",
        "hard spheres in this box: this walled box", "standard error: none",
        "difference: measured minus hard spheres in this box"}) {
    EXPECT_NE(table.find(text), std::string::npos) << text;
  }
}

// The legend says what the measured column counts: after the settling, from
// the start of a run too short to settle, or with no settling at all.
TEST(ResultTable, TheLegendSaysWhatTheMeasurementsCount) {
  struct Case {
    bool collisions;
    double settling;
    bool unsettled;
    const char* line;
  };
  for (const Case c : {
           Case{true, 10, false,
                "measured: after the gas settled, 10 collisions of each molecule not counted\n"},
           Case{true, 10, true,
                "measured: from the start, the run ended before the 10 collisions of each molecule "
                "it settles for; its figures include the start\n"},
           Case{true, 0, false, "measured: from the start of the run, with no settling\n"},
           Case{false, 0, false, ""},
       }) {
    TableFigures f;
    f.collisions = c.collisions;
    f.settlingCollisionsPerMolecule = c.settling;
    f.unsettled = c.unsettled;
    EXPECT_EQ(settlingLine(f), c.line);
    if (*c.line != '\0') {
      EXPECT_NE(tableText(f).find(c.line), std::string::npos);
    }
  }
}

// A standard error of 0, below the figure's rounding or not finite is none:
// the table prints "-" for it and for the difference in it, not a quotient
// of rounding (a short run with no collisions printed +11631662375495.7).
TEST(ResultTable, AnErrorOfZeroOrBelowRoundingIsNone) {
  struct Case {
    std::optional<double> error;
    bool shown;
  };
  for (const Case c :
       {Case{2.5e-3, true}, Case{0.0, false}, Case{3e-14, false},
        Case{std::numeric_limits<double>::infinity(), false},
        Case{std::numeric_limits<double>::quiet_NaN(), false}, Case{std::nullopt, false}}) {
    TableFigures f;
    f.idealPressure = 1e6;
    f.predictedPressure = 1.2e6;
    f.predictedZ = 1.2;
    f.idealCollisionRate = f.predictedCollisionRate = 1e13;
    f.idealWallHitRate = f.predictedWallHitRate = 1e12;
    f.theoryMeanSpeed = f.predictedMeanSpeed = 398.75;
    f.z = {1.2001, c.error};
    const ResultRow z = tableRows(f)[2];
    ASSERT_EQ(z.quantity, "Z = PV/(NkT) from the virial");
    EXPECT_EQ(z.measuredError.has_value(), c.shown) << c.error.value_or(-1);
    EXPECT_EQ(z.differenceErrors.has_value(), c.shown) << c.error.value_or(-1);
  }
}

// One molecule has no one to collide with: hard spheres in its box are an
// ideal gas, and its fixed speed is its mean.
TEST(ResultTable, OneMoleculeIsAnIdealGas) {
  for (bool walls : {true, false}) {
    const BoxPrediction one = hardSpheresInThisBox(walls, {WalledShape::Cube, 20, 1}, 1e-4);
    EXPECT_EQ(one.collisionFactor, 0) << walls;
    EXPECT_EQ(one.z, 1) << walls;
  }
  EXPECT_EQ(freeVelocityComponents(1, true), 3);
  EXPECT_NEAR(fixedEnergyMeanSpeedFactor(3), std::sqrt(3 * 3.141592653589793 / 8), 1e-12);
}

TEST(ResultTable, TheSphereCutsTheCollisionShellByItsOwnShare) {
  // The same file in a sphere: halfSize is its radius, 6.39 diameters.
  std::string reason;
  const ResultFile result = *parseResultFile(
      withLine1("    200     2     1     2     2     1   200     3     1     1\r\n"), reason);
  const auto rows = resultRows(result);
  const double eta = 3.141592653589793 * 0.34e-9 * 0.34e-9 * 0.34e-9 * 200 / (6 * 0.823181e-25);
  const double factor =
      walledCollisionFactor({WalledShape::Sphere, 0.217427e-8 / 0.34e-9, 200}, eta);
  // The sphere's own share, not the cube's of the same volume.
  EXPECT_LT(factor,
            walledCollisionFactor({WalledShape::Cube, 2 * 0.217427e-8 / 0.34e-9, 200}, eta));
  ASSERT_TRUE(rows[3].hardSphere);
  EXPECT_NEAR(*rows[3].hardSphere, 0.49757e14 * contactValue(eta) * factor, 1e3);
  EXPECT_NEAR(*rows[0].hardSphere, 0.10063e8 * (1 + (hardSphereZ(eta) - 1) * factor), 1);
}

TEST(ResultTable, MoleculesPassingThroughEachOtherAreAnIdealGas) {
  // Collisions off (code 1): no hard-sphere column, no collision or mean-speed measurement.
  std::string reason;
  const ResultFile result = *parseResultFile(
      withLine1("    200     2     1     1     1     1   200     3     1     1\r\n"), reason);
  const auto rows = resultRows(result);
  for (const ResultRow& row : rows) EXPECT_FALSE(row.hardSphere) << row.quantity;
  EXPECT_FALSE(rows[3].measured);
  EXPECT_FALSE(rows[5].measured);
  EXPECT_NEAR(*rows[0].differencePercent, (0.12027e8 / 0.10063e8 - 1) * 100, 1e-9);
  EXPECT_NE(resultTable(result).find("difference: measured minus kinetic theory"),
            std::string::npos);
}

TEST(ResultTable, AboveMeltingTheSmallCrystalIsSetAgainstTheCrystal) {
  // The file's 200 molecules packed to 0.6 of a cube with edge 6.6 diameters
  // (volume and half edge rewritten), virial Z 15.4: a crystal by its
  // pressure, and every row set against the crystal's branch.
  const double d = 0.34e-9;
  const double volume = 3.141592653589793 * d * d * d * 200 / (6 * 0.6);
  char line2[120];
  std::snprintf(line2, sizeof line2,
                "   .200000E+03  .300000E+03  .340000E-09  .663363E-25%13.6E%13.6E\r\n", volume,
                std::cbrt(volume) / 2);
  char line4[120];
  std::snprintf(line4, sizeof line4,
                "   .120270E+08%13.6E  .318200E+04  .473800E+04  .963850E-10  .401810E+03\r\n",
                0.10063e8 * 15.4);
  const std::string text =
      std::string(kResult).substr(0, std::string(kResult).find('\n') + 1) + line2 +
      "   .100630E+08  .187318E+06  .398748E+03  .432802E+03  .497570E+14  .274990E+14\r\n" + line4;
  std::string reason;
  const auto result = parseResultFile(text, reason);
  ASSERT_TRUE(result) << reason;
  const auto rows = resultRows(*result);
  ASSERT_EQ(rows.size(), 6u);
  const double z = speedyCrystalZ(0.6);
  EXPECT_NEAR(*rows[2].hardSphere, z, 1e-4);
  EXPECT_NEAR(*rows[2].measured, 15.4, 1e-4);
  EXPECT_NEAR(*rows[0].hardSphere / 0.10063e8, z, 1e-4);
  // Between walls the hits follow the crystal's pressure.
  EXPECT_NEAR(*rows[4].hardSphere / 0.27499e14, z, 1e-4);
  EXPECT_NEAR(*rows[3].hardSphere / 0.49757e14, (z - 1) / (4 * 0.6), 1e-3);
  const std::string table = resultTable(*result);
  EXPECT_NE(table.find("phase: crystal"), std::string::npos) << table;
  EXPECT_EQ(table.find("may be either"), std::string::npos) << table;
  // The thin gas of the file itself gets neither.
  const ResultFile thin = *parseResultFile(kResult, reason);
  EXPECT_EQ(resultRows(thin).size(), 6u);
  EXPECT_EQ(resultTable(thin).find("phase:"), std::string::npos);
}

TEST(ResultTable, PeriodicBoxesShowTheFullPressureAndCountFaceCrossings) {
  std::string reason;
  const ResultFile result = *parseResultFile(
      withLine1("    200     2     1     1     2     1   200     3     1     2\r\n"), reason);
  const auto rows = resultRows(result);
  // The faces carry the kinetic part alone; the collision virial, the virial
  // pressure above the ideal pressure, is added to it.
  EXPECT_EQ(rows[0].quantity, kFullFacePressure);
  EXPECT_NEAR(*rows[0].measured, 0.12027e8 + (0.1201e8 - 0.10063e8), 1e-6);
  ASSERT_TRUE(rows[0].hardSphere && rows[1].hardSphere);
  EXPECT_DOUBLE_EQ(*rows[0].hardSphere, *rows[1].hardSphere);
  // The faces are crossed at the ideal rate at any density.
  EXPECT_EQ(rows[4].quantity, "face crossings per second");
  EXPECT_DOUBLE_EQ(*rows[4].hardSphere, 0.27499e14);
  const std::string table = resultTable(result);
  EXPECT_NE(table.find("3182 face crossings and 4738 collisions"), std::string::npos) << table;
  EXPECT_EQ(table.find("wall hits"), std::string::npos) << table;
}

}  // namespace
}  // namespace quendra
