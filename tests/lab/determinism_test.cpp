// Whole experiments of fixed seeds take the very same course: the hash of
// every molecule's position and velocity and of every measurement, frame by
// frame and bit for bit, is the one stored here. A change in the order events
// are taken in, in a tie-break, in the random numbers or in the order of a sum
// moves it. A stored hash is changed only with the reason in the commit.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "lab/lab_player.h"
#include "model/bit_hash.h"

namespace quendra::lab {
namespace {

void addFrame(testing::BitHash& h, const LabGas& g) {
  for (std::size_t i = 0; i < g.active.size(); ++i) {
    if (!g.active[i]) continue;
    for (int a = 0; a < 3; ++a) {
      h.add(g.position[i][a]);
      h.add(g.velocity[i][a]);
    }
    h.add(g.species[i]);
  }
  for (int q = 0; q < kQuantities; ++q) h.add(lastFrame(g, static_cast<Quantity>(q)));
  h.add(g.now);
  h.add(g.high.x);
  h.add(g.events);
  h.add(g.collisions);
  h.add(g.wallHits);
}

struct Case {
  const char* name;
  std::string script;
  std::uint64_t hash;
};

const Case kCases[] = {
    {"walls, one species, every action",
     "box walls 6 nm\nroom 9 nm\nspecies a 100 diameter 0.34 nm mass 40 u\ncapacity 160\nseed 21\n"
     "frame 1 ps\nrun 60 ps\ntag 4\n"
     "at 5 ps heat walls to 500 K\nat 10 ps set temperature 350 K\nat 15 ps piston in at 60 m/s "
     "for 5 ps\n"
     "at 22 ps piston hold 100 bar\nat 30 ps piston stop\nat 32 ps resize by 1.1\n"
     "at 36 ps open hole 1 nm^2\nat 40 ps pump 2e12 /s of species 1 at 300 K through y-\n"
     "at 48 ps pump off\nat 50 ps close hole\nat 52 ps insulate walls\nat 54 ps piston out at 30 "
     "m/s\n",
     0x800d4e5900e0b3b0},
    {"periodic, one species",
     "box periodic 6 nm\nspecies a 80 diameter 0.34 nm mass 40 u\nseed 22\nframe 1 ps\nrun 40 ps\n"
     "tag 7\nat 10 ps set temperature 200 K\nat 20 ps resize by 0.9\n",
     0x747451969d53abdd},
    {"walls, two species",
     "box walls 6 nm\nroom 7 nm\nspecies a 60 diameter 0.34 nm mass 40 u\n"
     "species b 60 diameter 0.26 nm mass 4 u\ncapacity 200\nseed 23\nstart equal\nframe 1 ps\nrun "
     "50 ps\n"
     "at 5 ps heat wall x- to 900 K\nat 12 ps set temperature 250 K of species 2\n"
     "at 18 ps open hole 2 nm^2 in z+\nat 25 ps pump 3e12 /s of species 2 at 400 K through x-\n"
     "at 35 ps piston out at 40 m/s to 7 nm\n",
     0xcfe804ea456f0a13},
    {"periodic, two species, one fast",
     "box periodic 5 nm\nspecies a 50 diameter 0.34 nm mass 40 u\nspecies b 50 diameter 0.3 nm "
     "mass 20 u\n"
     "seed 24\nstart one-fast\nframe 1 ps\nrun 40 ps\nat 20 ps set temperature 600 K of species "
     "1\n",
     0x2d275e0bd6e22eec},
};

TEST(LabDeterminism, FixedSeedsRunTheSameCourse) {
  for (const Case& c : kCases) {
    LabScript script;
    ASSERT_EQ(parseLabScript(c.script, script), "") << c.name;
    LabGas gas;
    ASSERT_EQ(setUpLab(gas, script.setup), "") << c.name;
    LabPlayer player;
    testing::BitHash h;
    while (gas.now < script.runTime * (1 - 1e-12)) {
      const LabPlay played = playLab(player, gas, script, script.runTime);
      ASSERT_EQ(played, LabPlay::Recorded) << c.name << ": " << player.fault;
      addFrame(h, gas);
    }
    EXPECT_EQ(player.applied, static_cast<int>(script.actions.size())) << c.name;
    char actual[24];
    std::snprintf(actual, sizeof actual, "0x%016llx", static_cast<unsigned long long>(h.value));
    EXPECT_EQ(h.value, c.hash) << c.name << " now runs to " << actual;
  }
}

}  // namespace
}  // namespace quendra::lab
