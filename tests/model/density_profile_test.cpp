#include "model/density_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace quendra {
namespace {

const char* nameOf(ProfileBox box) {
  switch (box) {
    case ProfileBox::WalledCube:
      return "walled cube";
    case ProfileBox::WalledSphere:
      return "walled sphere";
    case ProfileBox::PeriodicCube:
      return "periodic cube";
  }
  return "";
}

TEST(DensityProfile, DistanceFromTheNearestWall) {
  struct Case {
    ProfileBox box;
    double reach, x, y, z, distance;
  };
  const Case cases[] = {
      {ProfileBox::WalledCube, 10, 0, 0, 0, 5},      {ProfileBox::WalledCube, 10, 1, -4, 2, 1},
      {ProfileBox::WalledCube, 10, 0, 0, -5, 0},     {ProfileBox::WalledCube, 10, 5.2, 0, 0, 0},
      {ProfileBox::WalledSphere, 6, 0, 0, 0, 6},     {ProfileBox::WalledSphere, 6, 3, 4, 0, 1},
      {ProfileBox::WalledSphere, 6, 0, 0, -6.1, 0},  {ProfileBox::PeriodicCube, 10, -3, 4.9, 0, 2},
      // A position that is not a number counts at the wall, in no bin past the end.
      {ProfileBox::WalledCube, 10, std::nan(""), 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.box)) + " at " + std::to_string(c.x) + ", " +
                 std::to_string(c.y) + ", " + std::to_string(c.z));
    const DensityProfile profile = makeDensityProfile(c.box, c.reach, 1);
    EXPECT_NEAR(wallDistance(profile, c.x, c.y, c.z), c.distance, 1e-12);
  }
}

// Centres spread evenly over the region, as in an ideal gas: every bin holds
// the mean density within its error bars, and the error bars are as wide as
// the spread they stand for (chi-square per bin near one), in each box.
TEST(DensityProfile, EvenlySpreadCentresGiveAFlatProfile) {
  constexpr int kMolecules = 400;
  constexpr int kSamples = 3000;
  for (const ProfileBox box :
       {ProfileBox::WalledCube, ProfileBox::WalledSphere, ProfileBox::PeriodicCube}) {
    SCOPED_TRACE(nameOf(box));
    const double reach = box == ProfileBox::WalledSphere ? 5.0 : 8.0;
    const double half = box == ProfileBox::WalledSphere ? reach : reach / 2;
    DensityProfile profile = makeDensityProfile(box, reach, kMolecules);
    std::mt19937_64 generator(2024);
    std::uniform_real_distribution<double> unit(-half, half);
    for (int s = 0; s < kSamples; ++s) {
      for (int i = 0; i < kMolecules; ++i) {
        double x, y, z;
        do {
          x = unit(generator);
          y = unit(generator);
          z = unit(generator);
        } while (box == ProfileBox::WalledSphere && x * x + y * y + z * z > half * half);
        addCentre(profile, x, y, z);
      }
      endSample(profile);
    }
    const ProfileReading reading = readProfile(profile);
    const double mean = kMolecules / (box == ProfileBox::WalledSphere
                                          ? 4.0 / 3.0 * std::numbers::pi * reach * reach * reach
                                          : reach * reach * reach);
    EXPECT_NEAR(reading.meanDensity, mean, 1e-12 * mean);
    EXPECT_GE(reading.blocks, kProfileBlocks / 2);
    EXPECT_EQ(reading.samples, kSamples);
    ASSERT_EQ(static_cast<int>(reading.bins.size()), profile.bins);
    double chiSquare = 0;
    for (const ProfileBin& bin : reading.bins) {
      ASSERT_GT(bin.error, 0);
      const double deviation = (bin.density - mean) / bin.error;
      EXPECT_LT(std::fabs(deviation), 5) << "bin from " << bin.from;
      chiSquare += deviation * deviation;
    }
    EXPECT_NEAR(chiSquare / profile.bins, 1.0, 0.4);
    EXPECT_NEAR(reading.middleDensity.mean, mean, 4 * reading.middleDensity.standardError);
    EXPECT_GT(reading.middleDensity.standardError, 0);
    if (box == ProfileBox::PeriodicCube) {
      EXPECT_EQ(reading.contactZ.mean, 0);
    } else {
      EXPECT_NEAR(reading.contactDensity.mean, mean, 4 * reading.contactDensity.standardError);
      EXPECT_NEAR(reading.contactZ.mean, 1.0, 4 * reading.contactZ.standardError);
    }
  }
}

// Bin averages of a cubic come back exactly at the wall, with fewer bins
// those of a polynomial of lower degree; one bin is its own contact value.
TEST(DensityProfile, ContactValueExtrapolatesTheBinAverages) {
  struct Case {
    int bins;
    double a, b, c, d;
  };
  const Case cases[] = {
      {kContactBins, 5.5, -30.0, 90.0, -120.0}, {7, 3.0, -7.0, 9.0, 20.0}, {5, 2.0, -1.0, 4.0, 0.0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.bins) + " bins");
    auto integral = [&](double u) {
      return k.a * u + k.b * u * u / 2 + k.c * u * u * u / 3 + k.d * u * u * u * u / 4;
    };
    constexpr double kWidth = 0.01;
    std::vector<double> density;
    for (int i = 0; i < k.bins; ++i) {
      density.push_back((integral((i + 1) * kWidth) - integral(i * kWidth)) / kWidth);
    }
    EXPECT_NEAR(contactValue(density.data(), k.bins, kWidth), k.a, 1e-8);
  }
  const double one[] = {4.0};
  EXPECT_EQ(contactValue(one, 1, 0.1), 4.0);
}

// Snapshots that alternate between all centres at the wall and all in the
// middle: blocks of one snapshot spread widely, and once the blocks have
// merged in pairs, each holds one of each and they agree exactly. A merge
// that paired the wrong blocks, or lost one, would leave a spread.
TEST(DensityProfile, BlocksMergeInNeighbouringPairs) {
  DensityProfile profile = makeDensityProfile(ProfileBox::WalledCube, 10, 10);
  auto sample = [&](int s) {
    for (int i = 0; i < 10; ++i) addCentre(profile, s % 2 == 0 ? 4.99 : 0.0, 0, 0);
    endSample(profile);
  };
  for (int s = 0; s < kProfileBlocks - 2; ++s) sample(s);
  ProfileReading early = readProfile(profile);
  EXPECT_EQ(early.blocks, kProfileBlocks - 2);
  EXPECT_GT(early.middleDensity.standardError, 0.1 * early.middleDensity.mean);

  for (int s = kProfileBlocks - 2; s < 3 * kProfileBlocks; ++s) sample(s);
  const ProfileReading merged = readProfile(profile);
  EXPECT_EQ(merged.samples, 3 * kProfileBlocks);
  EXPECT_EQ(merged.blocks, 3 * kProfileBlocks / 4);  // blocks of four snapshots
  EXPECT_EQ(profile.samplesPerBlock, 4);
  const double middle = 10.0 / 2 / profile.middleVolume;
  EXPECT_NEAR(merged.middleDensity.mean, middle, 1e-12 * middle);
  EXPECT_NEAR(merged.middleDensity.standardError, 0, 1e-12 * middle);
  EXPECT_NEAR(merged.bins.front().density, 10.0 / 2 / profile.binVolume.front(), 1e-9);
  EXPECT_NEAR(merged.bins.front().error, 0, 1e-9);
}

}  // namespace
}  // namespace quendra
