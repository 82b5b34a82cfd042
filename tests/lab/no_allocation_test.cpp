// The lab gas runs and takes every action without touching the free store:
// every buffer is sized when the box is set up. Counted through the counting
// allocator linked into this test program.
#include <gtest/gtest.h>

#include "lab/lab_gas.h"
#include "validation/counting_allocator.h"

namespace quendra::lab {
namespace {

TEST(LabNoAllocation, FramesAndActionsAllocateNothing) {
  LabSetup s;
  s.speciesCount = 2;
  s.molecules = {150, 150};
  s.species[1] = {4e-10, 2e-25};
  s.capacity = 400;
  s.edge = 6e-9;
  s.maxEdge = 8e-9;
  LabGas g;
  ASSERT_EQ(setUpLab(g, s), "");
  ASSERT_TRUE(tagMolecule(g, 0));
  const long before = validation::allocationCount();
  advanceLab(g, 1e-12);
  setWall(g, XLow, true, 600);
  setPump(g, YLow, 2e13, 1, 400);
  setHole(g, ZHigh, 1e-18);
  for (int f = 0; f < 20; ++f) advanceLab(g, 1e-12);
  setPiston(g, -50, 0);
  for (int f = 0; f < 20; ++f) advanceLab(g, 1e-12);
  setPiston(g, 0, 0);
  rescaleTemperature(g, 200);
  resizeBox(g, 1.2 * volume(g));
  for (int f = 0; f < 10; ++f) advanceLab(g, 1e-12);
  const Estimate t = windowed(g, QTemperature);
  EXPECT_EQ(validation::allocationCount() - before, 0);
  EXPECT_GT(t.value, 0);
  EXPECT_GT(g.pumped[1], 0u);
  EXPECT_GT(g.collisions, 1000u);
}

}  // namespace
}  // namespace quendra::lab
