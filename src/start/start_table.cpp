#include "start/start_table.h"

namespace quendra {
namespace {

// Points are generated from integer coordinates in units of 1/divisor so that
// every coordinate is the double nearest to its decimal fraction and every
// condition on the coordinate sum is exact.
enum class SumCondition { Any, Odd, Even };

constexpr bool meets(SumCondition condition, int sum) {
  switch (condition) {
    case SumCondition::Odd:
      return sum % 2 != 0;
    case SumCondition::Even:
      return sum % 2 == 0;
    case SumCondition::Any:
      break;
  }
  return true;
}

template <std::size_t Size>
constexpr void emit(std::array<StartPoint, Size>& points, int& next, SumCondition condition,
                    double divisor, int x, int y, int z) {
  if (!meets(condition, x + y + z)) return;
  points[next] = StartPoint{x / divisor, y / divisor, z / divisor};
  ++next;
}

// Values run from `high` down to `low` in steps of 1 (in table units); `low`
// is the minimum. The interior block (no coordinate at the minimum) comes
// first, then the points on the three minimum faces.
template <std::size_t Size>
constexpr void emitRuleA(std::array<StartPoint, Size>& points, int& next, int high, int low,
                         double divisor, SumCondition condition) {
  const int m = low;
  for (int z = high; z > m; --z)
    for (int y = high; y > m; --y)
      for (int x = high; x > m; --x) emit(points, next, condition, divisor, x, y, z);
  for (int z = high; z > m; --z) {
    for (int y = high; y > m; --y) emit(points, next, condition, divisor, m, y, z);
    for (int x = high; x > m; --x) emit(points, next, condition, divisor, x, m, z);
    emit(points, next, condition, divisor, m, m, z);
  }
  for (int y = high; y >= m; --y)
    for (int x = high; x >= m; --x) emit(points, next, condition, divisor, x, y, m);
}

// The 3 x 3 x 3-cell lattice walks its minimum faces partly in ascending order.
template <std::size_t Size>
constexpr void emitRuleB(std::array<StartPoint, Size>& points, int& next) {
  constexpr SumCondition kEven = SumCondition::Even;
  for (int z = 6; z >= 1; --z)
    for (int y = 6; y >= 1; --y)
      for (int x = 6; x >= 1; --x) emit(points, next, kEven, 1.0, x, y, z);
  for (int z = 6; z >= 1; --z) {
    for (int y = 6; y >= 0; --y) emit(points, next, kEven, 1.0, 0, y, z);
    for (int x = 1; x <= 6; ++x) emit(points, next, kEven, 1.0, x, 0, z);
  }
  for (int y = 6; y >= 0; --y)
    for (int x = 0; x <= 6; ++x) emit(points, next, kEven, 1.0, x, y, 0);
}

constexpr StartTable buildStartTable() {
  StartTable table{};

  int next = 1;
  emitRuleA(table.gridPoints, next, 5, -5, 10.0, SumCondition::Odd);
  if (next != kGridPointCount + 1) throw "grid rule does not give 666 points";

  // Two opposite corners, a tetrahedron and its partner (together the cube
  // corners), the centre.
  constexpr int corners[10][3] = {{-1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1},  {1, 1, 1},
                                  {-1, 1, 1}, {1, -1, 1},  {1, 1, -1},  {-1, -1, -1}, {0, 0, 0}};
  // One face-centred cell's basis first, then the rest of its corners and faces.
  constexpr int faceCentred[14][3] = {
      {1, 1, 1},   {1, 0, 0},  {0, 1, 0},   {0, 0, 1},    {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1},
      {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {-1, 0, 0},  {0, -1, 0}, {0, 0, -1}};
  next = 1;
  for (const auto& p : corners)
    emit(table.latticePoints, next, SumCondition::Any, 1.0, p[0], p[1], p[2]);
  for (const auto& p : faceCentred)
    emit(table.latticePoints, next, SumCondition::Any, 1.0, p[0], p[1], p[2]);
  emitRuleA(table.latticePoints, next, 1, -1, 1.0, SumCondition::Any);
  emitRuleA(table.latticePoints, next, 2, -2, 2.0, SumCondition::Even);
  emitRuleB(table.latticePoints, next);
  emitRuleA(table.latticePoints, next, 8, 0, 1.0, SumCondition::Even);
  if (next != kLatticePointCount + 1) throw "lattice segments do not give 651 points";
  return table;
}

constexpr StartTable kStartTable = buildStartTable();

}  // namespace

const StartTable& startTable() {
  return kStartTable;
}

}  // namespace quendra
