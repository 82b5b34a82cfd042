// The neighbour lists of a dense gas: making them from the cells of centres,
// mending them when a molecule leaves its skin, and the pair tests and event
// times that go with them.
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fastengine/gas_kinematics.h"
#include "fastengine/gas_state.h"

namespace quendra::fast {
namespace {

// Centres a hair further apart than 1 + skin are still listed, so that a
// skin exit found a rounding late loses no pair.
constexpr double kReachMargin = 1e-7;
constexpr int kMaxListLines = 4;
constexpr double kNarrowestSkin = 0.1;
constexpr int kMaxListed = kMaxListLines * kListLineWords;

inline std::uint32_t* listOf(GasState& g, std::int32_t i) {
  return reinterpret_cast<std::uint32_t*>(g.lists.store.data()) +
         static_cast<std::size_t>(i) * static_cast<std::size_t>(g.lists.words);
}
inline const std::uint32_t* listOf(const GasState& g, std::int32_t i) {
  return reinterpret_cast<const std::uint32_t*>(g.lists.store.data()) +
         static_cast<std::size_t>(i) * static_cast<std::size_t>(g.lists.words);
}
inline ListCentre& centreOf(GasState& g, std::int32_t i) {
  return g.lists.centres[static_cast<std::size_t>(i)];
}
inline const ListCentre& centreOf(const GasState& g, std::int32_t i) {
  return g.lists.centres[static_cast<std::size_t>(i)];
}
inline void setCentre(ListCentre& c, const Molecule& m) {
  c.x = static_cast<float>(m.x);
  c.y = static_cast<float>(m.y);
  c.z = static_cast<float>(m.z);
}

inline std::uint32_t entryOf(std::int32_t k, std::uint32_t image) {
  return static_cast<std::uint32_t>(k) | (image << kListIdBits);
}
inline std::int32_t idOf(std::uint32_t entry) {
  return static_cast<std::int32_t>(entry & kListIdMask);
}
// The same pair seen from the other molecule.
inline std::uint32_t mirrored(std::uint32_t entry, std::int32_t i) {
  return entryOf(i, 26 - (entry >> kListIdBits));
}

// A list of odd length is followed by an entry naming its own molecule, with
// no image shift: the pair tests, two partners a step, take it as the last
// one's mate, and a molecule never closes in on itself. A list's stride is an
// even number of words, so the word after an odd list is always there.
constexpr std::uint32_t kOwnImage = 13;
inline void padList(GasState& g, std::int32_t k) {
  const std::uint32_t count = centreOf(g, k).count;
  if (count & 1u) listOf(g, k)[count] = entryOf(k, kOwnImage);
}

inline bool append(GasState& g, std::int32_t k, std::uint32_t entry) {
  ListCentre& c = centreOf(g, k);
  if (c.count >= static_cast<std::uint32_t>(g.lists.capacity)) return false;
  listOf(g, k)[c.count++] = entry;
  padList(g, k);
  return true;
}

// Takes entry off the list of molecule k.
inline void unlink(GasState& g, std::int32_t k, std::uint32_t entry) {
  std::uint32_t* list = listOf(g, k);
  ListCentre& c = centreOf(g, k);
  for (std::uint32_t e = 0; e < c.count; ++e) {
    if (list[e] == entry) {
      list[e] = list[--c.count];
      padList(g, k);
      return;
    }
  }
}

// Whether the first count words of list, read in whole lines of words from
// its start (the words past count are read and ignored), hold entry. Four words a step where the
// processor has SSE2: a loop that stops at the first match guesses wrong
// about once a call, and making a list asks this some twenty times.
inline bool holds(const std::uint32_t* list, std::uint32_t count, std::uint32_t entry) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi32(static_cast<int>(entry));
  std::uint64_t hits = 0;
  for (std::uint32_t line = 0; line < count; line += kListLineWords) {
    const auto* words = reinterpret_cast<const __m128i*>(list + line);
    const int lo =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(words), wanted)));
    const int mid =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(words + 1), wanted)));
    const int high =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(words + 2), wanted)));
    const int top =
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(words + 3), wanted)));
    hits |= static_cast<std::uint64_t>(lo | mid << 4 | high << 8 | top << 12) << line;
  }
  const std::uint64_t inList = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  return (hits & inList) != 0;
#else
  bool found = false;
  for (std::uint32_t e = 0; e < count; ++e) found |= list[e] == entry;
  return found;
#endif
}

inline std::uint32_t imageOf(double shift) {
  return shift < 0 ? 0u : shift > 0 ? 2u : 1u;
}

// Writes to found the entries of every other molecule whose centre lies
// within reach of molecule i's centre, and returns how many, or -1 when
// there are more than a list holds. The cells hold the centres.
int centresInReach(const GasState& g, std::int32_t i, std::uint32_t* found) {
  const ListCentre& own = centreOf(g, i);
  const std::uint32_t packed = g.molecules[i].cell;
  const int cx = cellCoordinate(packed, 0) + 1;
  const int cy = cellCoordinate(packed, 1) + 1;
  const int cz = cellCoordinate(packed, 2) + 1;
  const double reachSquared = g.lists.reachSquared;
  // How far the centre lies from the faces of its cell, squared, on each
  // axis: a cell of the 27 whose nearest point is out of reach holds no
  // neighbour and is left out, about a third of them. The slack covers the
  // rounding of the cell a centre is filed in.
  const double slack = 1e-9 * g.edge;
  double gapSquared[3][3];
  const double ownAt[3] = {own.x, own.y, own.z};
  const int ownCell[3] = {cx - 1, cy - 1, cz - 1};
  for (int a = 0; a < 3; ++a) {
    const auto c = static_cast<std::size_t>(ownCell[a]);
    const double below = std::max(0.0, ownAt[a] - g.bound[c] - slack);
    const double above = std::max(0.0, g.bound[c + 1] - ownAt[a] - slack);
    gapSquared[a][0] = below * below;
    gapSquared[a][1] = 0;
    gapSquared[a][2] = above * above;
  }
  // First the cells in reach, their images and where i's centre lies as
  // seen from each, with their slots asked for; then the centres they hold.
  std::int32_t where[27];
  std::uint32_t image[27];
  double ox[27], oy[27], oz[27];
  const std::int32_t* slots = g.cellSlots.data();
  int cells = 0;
  for (int dz = -1; dz <= 1; ++dz) {
    const auto iz = static_cast<std::size_t>(cz + dz);
    const double az = own.z - g.shift[iz];
    const std::uint32_t imageZ = 9 * imageOf(g.shift[iz]);
    const double gapZ = gapSquared[2][dz + 1];
    for (int dy = -1; dy <= 1; ++dy) {
      const auto iy = static_cast<std::size_t>(cy + dy);
      const double gapYZ = gapSquared[1][dy + 1] + gapZ;
      if (gapYZ > reachSquared) continue;
      const double ay = own.y - g.shift[iy];
      const std::uint32_t imageYZ = 3 * imageOf(g.shift[iy]) + imageZ;
      const std::int32_t row = g.partY[iy] + g.partZ[iz];
      for (int dx = -1; dx <= 1; ++dx) {
        if (gapSquared[0][dx + 1] + gapYZ > reachSquared) continue;
        const auto ix = static_cast<std::size_t>(cx + dx);
        ox[cells] = own.x - g.shift[ix];
        oy[cells] = ay;
        oz[cells] = az;
        image[cells] = (imageOf(g.shift[ix]) + imageYZ) << kListIdBits;
        where[cells] = (g.partX[ix] + row) * kCellSlots;
        prefetch(slots + where[cells]);
        ++cells;
      }
    }
  }
  const int capacity = g.lists.capacity;
  const ListCentre* centres = g.lists.centres.data();
  const std::int32_t* chain = g.lists.cellNext.data();
  int n = 0;
  auto take = [&](int c, std::int32_t k) {
    const ListCentre& other = centres[k];
    const double rx = other.x - ox[c];
    const double ry = other.y - oy[c];
    const double rz = other.z - oz[c];
    // Written whether or not it counts: a branch on the distance
    // guesses wrong for one centre in four.
    found[std::min(n, capacity)] = static_cast<std::uint32_t>(k) | image[c];
    n += (rx * rx + ry * ry + rz * rz < reachSquared) & (k != i);
  };
  for (int c = 0; c < cells; ++c) {
    const std::int32_t* slot = slots + where[c];
    for (int k = 0; k < kCellSlots - 1; ++k) {
      if (slot[k] >= 0) take(c, slot[k]);
    }
    for (std::int32_t k = slot[kCellSlots - 1]; k >= 0; k = chain[k]) take(c, k);
    if (n > capacity) return -1;
  }
  return n;
}

// Brings a centre that has wandered across a face of the periodic cube back in.
inline void wrapIntoCube(const GasState& g, Molecule& m) {
  for (int a = 0; a < 3; ++a) {
    double& p = component(m, a);
    if (p < 0) {
      p += g.edge;
    } else if (p >= g.edge) {
      p -= g.edge;
    }
  }
}

inline std::uint32_t cellOfCentre(const GasState& g, const ListCentre& c) {
  return cellOfPoint(g, c.x, c.y, c.z);
}

// Makes every list from the positions of now, which become the centres.
// False when a list overflows.
bool makeEveryList(GasState& g) {
  for (std::int32_t i = 0; i < g.n; ++i) {
    Molecule& m = g.molecules[i];
    if (g.periodic) wrapIntoCube(g, m);
    ListCentre& c = centreOf(g, i);
    setCentre(c, m);
    c.count = 0;
    m.cell = cellOfCentre(g, c);
  }
  fileAllInCells(g);
  for (std::int32_t i = 0; i < g.n; ++i) {
    std::uint32_t found[kMaxListed + 1];
    const int n = centresInReach(g, i, found);
    if (n < 0) return false;
    std::uint32_t* list = listOf(g, i);
    for (int e = 0; e < n; ++e) list[e] = found[e];
    centreOf(g, i).count = static_cast<std::uint32_t>(n);
    padList(g, i);
  }
  return true;
}

void setReach(NeighbourLists& lists, double skin) {
  const double reach = 1.0 + skin + kReachMargin;
  lists.skin = skin;
  lists.reachSquared = reach * reach;
  lists.skinRadiusSquared = skin * skin * 0.25;
}

// Back to the cell scan: the cells file the positions again.
void dropLists(GasState& g) {
  g.lists.skin = 0;
  for (std::int32_t i = 0; i < g.n; ++i) {
    Molecule& m = g.molecules[i];
    m.cell = cellOfPoint(g, m.x, m.y, m.z);
  }
  fileAllInCells(g);
  for (EventRecord& e : g.events) {
    if (e.next == kSkinNext) e.next = kCandidateNext;
  }
}

// Every molecule to now, every list made again, every event predicted again.
// Should the lists not fit, the skin is narrowed until they do, and below a
// tenth of a diameter, where lists no longer pay, the cells are scanned again.
void resetLists(GasState& g) {
  synchronise(g);
  NeighbourLists& lists = g.lists;
  while (!makeEveryList(g)) {
    lists.skin *= 0.8;
    if (lists.skin < kNarrowestSkin) {
      dropLists(g);
      break;
    }
    setReach(lists, lists.skin);
  }
  predictEveryMolecule(g);
}

}  // namespace

bool useNeighbourLists(GasState& g, double skin, int lines, int capacity) {
  if (!(skin >= kNarrowestSkin) || !std::isfinite(skin) || lines < 1 || lines > kMaxListLines)
    return false;
  if (capacity < 0 || capacity > lines * kListLineWords) return false;
  if (static_cast<std::uint32_t>(g.n) > kListIdMask) return false;
  const double reach = 1.0 + skin + kReachMargin;
  // Three cells a side at least, so that no cell is seen twice around a centre.
  if (std::min<double>(kMaxCellsPerSide, std::floor(g.edge / reach)) < 3) return false;
  synchronise(g);
  layOutCells(g, reach);
  if (g.cellsPerSide < 3) {
    layOutCells(g, 1.0);
    for (std::int32_t i = 0; i < g.n; ++i) {
      Molecule& m = g.molecules[i];
      m.cell = cellOfPoint(g, m.x, m.y, m.z);
    }
    fileAllInCells(g);
    predictEveryMolecule(g);
    return false;
  }
  NeighbourLists& lists = g.lists;
  setReach(lists, skin);
  lists.lines = lines;
  lists.capacity = capacity > 0 ? capacity : lines * kListLineWords;
  lists.words = (lists.capacity + 1) / 2 * 2;
  const std::size_t words = static_cast<std::size_t>(g.n) * static_cast<std::size_t>(lists.words);
  lists.store.assign(words / kListLineWords + 2, ListLine{});
  lists.centres.assign(static_cast<std::size_t>(g.n), ListCentre{});
  lists.cellNext.assign(static_cast<std::size_t>(g.n), -1);
  for (int code = 0; code < 27; ++code) {
    const int image[3] = {code % 3, code / 3 % 3, code / 9};
    for (int a = 0; a < 3; ++a) {
      lists.shift[code][a] = g.periodic ? (image[a] - 1) * g.edge : 0.0;
    }
  }
  resetLists(g);
  return neighbourListsOn(g);
}

std::span<const std::uint32_t> listedNeighbours(const GasState& g, std::int32_t i) {
  if (!neighbourListsOn(g)) return {};
  return {listOf(g, i), centreOf(g, i).count};
}

void moveCounting(GasState& g, std::int32_t i, double t) {
  Molecule& m = g.molecules[i];
  if (!g.periodic || !neighbourListsOn(g)) {
    moveTo(m, t);
    return;
  }
  const double from[3] = {m.x, m.y, m.z};
  moveTo(m, t);
  const double edge = g.edge;
#if defined(__SSE2__)
  // Nearly every move stays on the same side of every face: one test, all
  // three axes at once, before the count axis by axis.
  {
    const __m128d zero = _mm_setzero_pd(), far = _mm_set1_pd(edge);
    const __m128d fromXY = _mm_loadu_pd(from), toXY = _mm_load_pd(&m.x);
    const __m128d fromZ = _mm_load_sd(from + 2), toZ = _mm_load_sd(&m.z);
    auto sideChanged = [&](__m128d a, __m128d b) {
      return _mm_or_pd(_mm_xor_pd(_mm_cmplt_pd(a, zero), _mm_cmplt_pd(b, zero)),
                       _mm_xor_pd(_mm_cmpge_pd(a, far), _mm_cmpge_pd(b, far)));
    };
    if (_mm_movemask_pd(_mm_or_pd(sideChanged(fromXY, toXY), sideChanged(fromZ, toZ))) == 0) {
      return;
    }
  }
#endif
  for (int a = 0; a < 3; ++a) {
    const double to = component(m, a);
    const int faces = static_cast<int>((from[a] < 0) != (to < 0)) +
                      static_cast<int>((from[a] >= edge) != (to >= edge));
    if (faces > 0) {
      g.tally.wallHits += static_cast<std::uint64_t>(faces);
      g.tally.wallImpulse += faces * std::fabs(velocity(m, a));
    }
  }
}

namespace {

// The first pass of the pair tests for one listed partner: keep it when the
// pair is closing.
inline void testPartner(const Molecule& a, const Molecule* mols, const double (*shift)[3],
                        double now, std::uint32_t entry, double* rb, double* rc, double* rv,
                        std::int32_t* rk, int& closing) {
  const std::int32_t k = idOf(entry);
  const double* s = shift[entry >> kListIdBits];
  keepIfClosing(a, mols[k], k, now, a.x - s[0], a.y - s[1], a.z - s[2], true, rb, rc, rv, rk,
                closing);
}

template <bool kVector>
void scanListWith(const GasState& g, std::int32_t i, Candidate& best) {
  const Molecule& a = g.molecules[i];
  const Molecule* mols = g.molecules;
  const std::uint32_t* list = listOf(g, i);
  const int count = static_cast<int>(centreOf(g, i).count);
  const double now = g.now;
  const double(*shift)[3] = g.lists.shift;
  double limit = best.time - now;
  std::int32_t partner = best.partner;
  double rb[kMaxListed + 1], rc[kMaxListed + 1], rv[kMaxListed + 1];
  std::int32_t rk[kMaxListed + 1];
  // All the partners asked for at once in a gas beyond the caches, where
  // each would otherwise wait for the one before.
  if (g.lookAhead) {
    for (int e = 0; e < count; ++e) prefetch(&mols[idOf(list[e])]);
  }
  int closing = 0;
  int e = 0;
#if defined(__SSE2__)
  if (kVector) {
    // Two partners a step, each lane the same operations in the same order
    // as testPartner, so the same bits.
    const __m128d ax = _mm_set1_pd(a.x), ay = _mm_set1_pd(a.y), az = _mm_set1_pd(a.z);
    const __m128d avx = _mm_set1_pd(a.vx), avy = _mm_set1_pd(a.vy), avz = _mm_set1_pd(a.vz);
    const __m128d vnow = _mm_set1_pd(now), one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    // An odd list's last partner is paired with its own molecule (padList).
    for (; e < count; e += 2) {
      const std::uint32_t e0 = list[e], e1 = list[e + 1];
      const Molecule& m0 = mols[idOf(e0)];
      const Molecule& m1 = mols[idOf(e1)];
      const double* s0 = shift[e0 >> kListIdBits];
      const double* s1 = shift[e1 >> kListIdBits];
      auto pair = [](const double& lo, const double& hi) {
        return _mm_loadh_pd(_mm_load_sd(&lo), &hi);
      };
      const __m128d dtk = _mm_sub_pd(vnow, pair(m0.t, m1.t));
      const __m128d vx = pair(m0.vx, m1.vx), vy = pair(m0.vy, m1.vy), vz = pair(m0.vz, m1.vz);
      const __m128d dx = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(vx, dtk), pair(m0.x, m1.x)),
                                    _mm_sub_pd(ax, pair(s0[0], s1[0])));
      const __m128d dy = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(vy, dtk), pair(m0.y, m1.y)),
                                    _mm_sub_pd(ay, pair(s0[1], s1[1])));
      const __m128d dz = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(vz, dtk), pair(m0.z, m1.z)),
                                    _mm_sub_pd(az, pair(s0[2], s1[2])));
      const __m128d dvx = _mm_sub_pd(vx, avx);
      const __m128d dvy = _mm_sub_pd(vy, avy);
      const __m128d dvz = _mm_sub_pd(vz, avz);
      const __m128d b =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dvx), _mm_mul_pd(dy, dvy)), _mm_mul_pd(dz, dvz));
      const __m128d c = _mm_sub_pd(
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz)), one);
      const __m128d v =
          _mm_add_pd(_mm_add_pd(_mm_mul_pd(dvx, dvx), _mm_mul_pd(dvy, dvy)), _mm_mul_pd(dvz, dvz));
      const int closes = _mm_movemask_pd(_mm_cmplt_pd(b, zero));
      _mm_store_sd(rb + closing, b);
      _mm_store_sd(rc + closing, c);
      _mm_store_sd(rv + closing, v);
      rk[closing] = idOf(e0);
      closing += closes & 1;
      _mm_storeh_pd(rb + closing, b);
      _mm_storeh_pd(rc + closing, c);
      _mm_storeh_pd(rv + closing, v);
      rk[closing] = idOf(e1);
      closing += closes >> 1;
    }
  }
#endif
  for (; e < count; ++e) testPartner(a, mols, shift, now, list[e], rb, rc, rv, rk, closing);
  earliestContact(rb, rc, rv, rk, closing, limit, partner);
  if (partner != best.partner || limit < best.time - now) {
    best.partner = partner;
    best.time = now + limit;
  }
}

}  // namespace

void scanList(const GasState& g, std::int32_t i, Candidate& best) {
  scanListWith<true>(g, i, best);
}

void scanListOneByOne(const GasState& g, std::int32_t i, Candidate& best) {
  scanListWith<false>(g, i, best);
}

double skinExitTime(const GasState& g, const Molecule& m, std::int32_t i) {
  const ListCentre& c = centreOf(g, i);
  const double px = m.x - static_cast<double>(c.x);
  const double py = m.y - static_cast<double>(c.y);
  const double pz = m.z - static_cast<double>(c.z);
  const double room = g.lists.skinRadiusSquared - (px * px + py * py + pz * pz);
  if (!(room > 0)) return m.t;
  const double b = px * m.vx + py * m.vy + pz * m.vz;
  const double v2 = m.vx * m.vx + m.vy * m.vy + m.vz * m.vz;
  if (v2 == 0) return kNever;
  // The positive root of v2 tau^2 + 2 b tau - room, without cancellation.
  const double root = std::sqrt(b * b + v2 * room);
  const double tau = b > 0 ? room / (b + root) : (root - b) / v2;
  return m.t + tau;
}

double wallTime(const GasState& g, const Molecule& m, std::int32_t& axis) {
  double best = kNever;
  axis = 0;
  for (int a = 0; a < 3; ++a) {
    const double v = velocity(m, a);
    double tau = kNever;
    if (v > 0) {
      tau = (g.edge - component(m, a)) / v;
    } else if (v < 0) {
      tau = (0.0 - component(m, a)) / v;
    }
    if (tau < best) {
      best = tau;
      axis = a;
    }
  }
  if (best < 0) best = 0;
  return m.t + best;
}

void leaveSkin(GasState& g, std::int32_t i, double t) {
  ++g.tally.skinExits;
  moveCounting(g, i, t);
  Molecule& m = g.molecules[i];
  if (g.periodic) wrapIntoCube(g, m);
  ListCentre& c = centreOf(g, i);
  setCentre(c, m);
  const std::uint32_t cell = cellOfCentre(g, c);
  if (cell != m.cell) {
    removeFromCell(g, storedCell(g, m.cell), i);
    m.cell = cell;
    addToCell(g, storedCell(g, cell), i);
  }
  // Whole lines, as holds reads them; centresInReach writes one word past
  // the last it counts.
  alignas(64) std::uint32_t found[kMaxListed + kListLineWords];
  const int n = centresInReach(g, i, found);
  if (n < 0) {
    ++g.tally.listResets;
    resetLists(g);
    return;
  }
  // Most neighbours stay: only those that come and go touch another list.
  std::uint32_t* list = listOf(g, i);
  const std::uint32_t before = c.count;
  const auto now = static_cast<std::uint32_t>(n);
  for (std::uint32_t e = 0; e < before; ++e) {
    if (!holds(found, now, list[e])) unlink(g, idOf(list[e]), mirrored(list[e], i));
  }
  bool fits = true;
  for (std::uint32_t e = 0; e < now; ++e) {
    if (!holds(list, before, found[e]))
      fits = fits && append(g, idOf(found[e]), mirrored(found[e], i));
  }
  for (std::uint32_t e = 0; e < now; ++e) list[e] = found[e];
  c.count = now;
  padList(g, i);
  if (!fits) {
    ++g.tally.listResets;
    resetLists(g);
    return;
  }
  repredict(g, i);
}

void prefetchListOf(const GasState& g, std::int32_t i) {
  const std::uint32_t* list = listOf(g, i);
  // Every line the list's words touch.
  const auto first = reinterpret_cast<std::uintptr_t>(list) / 64;
  const auto last = reinterpret_cast<std::uintptr_t>(list + g.lists.words - 1) / 64;
  for (std::uintptr_t line = first; line <= last; ++line) {
    prefetch(list + (line - first) * kListLineWords);
  }
}

void prefetchListedMolecules(const GasState& g, std::int32_t i) {
  const std::uint32_t* list = listOf(g, i);
  const std::uint32_t count = centreOf(g, i).count;
  for (std::uint32_t e = 0; e < count; ++e) prefetch(&g.molecules[idOf(list[e])]);
}

// For the renumbering: the lists follow their molecules and name the new numbers.
void renumberLists(GasState& g, const double* newId) {
  for (std::int32_t i = 0; i < g.n; ++i) {
    std::uint32_t* list = listOf(g, i);
    // The entry after an odd list names its own molecule, and is renumbered too.
    const std::uint32_t count = centreOf(g, i).count;
    for (std::uint32_t e = 0; e < count + (count & 1u); ++e) {
      std::uint32_t& entry = list[e];
      entry = static_cast<std::uint32_t>(newId[entry & kListIdMask]) | (entry & ~kListIdMask);
    }
  }
}

void swapLists(GasState& g, std::int32_t i, ListLine* carry, ListCentre& carryCentre) {
  std::uint32_t* list = listOf(g, i);
  std::uint32_t* held = carry->word;
  for (int k = 0; k < g.lists.words; ++k) std::swap(held[k], list[k]);
  std::swap(carryCentre, centreOf(g, i));
}

bool listsHoldTheirSkins(const GasState& g) {
  const double slack = 1e-9 * std::max(1.0, g.edge);
  const double radius = std::sqrt(g.lists.skinRadiusSquared) + slack;
  for (std::int32_t i = 0; i < g.n; ++i) {
    const Molecule& m = g.molecules[i];
    const ListCentre& c = centreOf(g, i);
    const double dt = g.now - m.t;
    const double rx = m.vx * dt + m.x - static_cast<double>(c.x);
    const double ry = m.vy * dt + m.y - static_cast<double>(c.y);
    const double rz = m.vz * dt + m.z - static_cast<double>(c.z);
    if (!(std::sqrt(rx * rx + ry * ry + rz * rz) <= radius)) return false;
    for (const double p : {c.x, c.y, c.z}) {
      if (!(p >= 0 && p <= g.edge)) return false;
    }
  }
  return true;
}

}  // namespace quendra::fast
