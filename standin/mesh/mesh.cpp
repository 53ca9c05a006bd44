/*
 * Builds a surface from triangles and answers questions about it: evaluation at parameters, the
 * closest point, extent and boundary chains. The constructor links the fins and fills the box tree
 * once; since positions and facets are const, neither has to be updated later. A closest-point
 * query takes facets from the tree, solves each one on its own and returns parameters, which
 * evaluation turns back into a position. MakeMesh prepares raw triangles for the constructor,
 * while Representatives works on bare positions and returns indices that point straight at a
 * representative.
 */
#include "mesh/mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace standin {
namespace {

ParamRange RangeUpTo(double high) {
  ParamRange param;
  param.range = {0, high};
  return param;
}

}  // namespace

// The base class is initialised before the members, so the facet count is read before the
// triangles are moved away. With 3 facets u ends at 5, the end of facet 2's range [4, 5].
Mesh::Mesh(std::vector<Vec3> vertexPositions, std::vector<Triangle> triangles)
    : Surface(kKind, RangeUpTo(2.0 * triangles.size() - 1), RangeUpTo(1)),
      positions(std::move(vertexPositions)),
      facets(std::move(triangles)) {
  LinkFins();
  // The heads of a facet's three fins are its corners. Box number f belongs to facet f, which lets
  // the tree's items serve as facet numbers.
  std::vector<Box> boxes(facets.size());
  for (int fin = 0; fin < FinCount(); ++fin) boxes[FacetOf(fin)].Add(positions[Head(fin)]);
  tree_ = BoxTree(boxes);
}

// Fins between the same two vertices form a ring, whichever way they run. Each newcomer is
// inserted right after the first: fins 2, 7 and 11 on one side end as 2 to 11 to 7 to 2. A lone
// fin keeps kNoFin.
void Mesh::LinkFins() {
  adjacent_.assign(FinCount(), kNoFin);
  std::map<std::pair<int, int>, int> firstOnSide;
  for (int fin = 0; fin < FinCount(); ++fin) {
    const auto [entry, isFirst] = firstOnSide.emplace(std::minmax(Tail(fin), Head(fin)), fin);
    if (isFirst) continue;
    const int first = entry->second;
    adjacent_[fin] = adjacent_[first] == kNoFin ? first : adjacent_[first];
    adjacent_[first] = fin;
  }
  // Needs the finished rings: a fin without a neighbour replaces whatever was noted before, so a
  // boundary vertex ends up with a boundary fin.
  finTo_.assign(positions.size(), kNoFin);
  for (int fin = 0; fin < FinCount(); ++fin) {
    if (finTo_[Head(fin)] == kNoFin || adjacent_[fin] == kNoFin) finTo_[Head(fin)] = fin;
  }
}

std::array<Vec3, 3> Mesh::Corners(int facet) const {
  const auto [a, b, c] = facets[facet];
  return {positions[a], positions[b], positions[c]};
}

Vec3 Mesh::FacetNormal(int facet) const {
  const auto [a, b, c] = Corners(facet);
  return Unit(Cross(b - a, c - a));
}

double Mesh::DepthIn(int facet, Vec3 point) const {
  const auto [a, b, c] = Corners(facet);
  const Vec3 normal = FacetNormal(facet);
  // Signed distance from the line through a side, positive on the facet's side of it. The least of
  // the three decides, so one negative value puts the point outside.
  const auto leftOf = [&](Vec3 from, Vec3 to) {
    return Dot(Cross(Unit(to - from), point - from), normal);
  };
  return std::min({leftOf(a, b), leftOf(b, c), leftOf(c, a)});
}

int Mesh::LongestFin(int facet) const {
  return std::ranges::max({3 * facet, 3 * facet + 1, 3 * facet + 2}, {},
                          [&](int fin) { return FinLength(fin); });
}

// The gaps between the facets' ranges are split in the middle: u = 3.4 gives 1.95 and so facet 1,
// u = 3.6 gives 2.05 and so facet 2. A u that is not finite gives facet 0, as casting it would be
// undefined.
int Mesh::FacetAt(Uv uv) const {
  return std::isfinite(uv.u) ? static_cast<int>((U().range.Clamp(uv.u) + 0.5) / 2) : 0;
}

Interval Mesh::Extent(Vec3 direction) const {
  Interval extent;
  for (const Vec3 position : positions) extent.Add(Dot(position, direction));
  return extent;
}

std::vector<std::vector<int>> Mesh::Boundaries() const {
  std::multimap<int, int> headsByTail;
  for (int fin = 0; fin < FinCount(); ++fin) {
    if (Adjacent(fin) == kNoFin) headsByTail.emplace(Tail(fin), Head(fin));
  }
  std::vector<std::vector<int>> chains;
  while (!headsByTail.empty()) {
    // Starts at the lowest tail left and uses up one fin per step, so the loop ends. The chain
    // stops when it is back at its start or no fin leads on; fins 0-1, 1-2 and 2-0 give 0, 1, 2,
    // 0.
    std::vector<int>& chain = chains.emplace_back(1, headsByTail.begin()->first);
    for (auto step = headsByTail.begin(); step != headsByTail.end();
         step = headsByTail.find(chain.back())) {
      chain.push_back(step->second);
      headsByTail.erase(step);
      if (chain.back() == chain.front()) break;
    }
  }
  return chains;
}

SurfaceJet Mesh::Evaluate(Uv uv, int, Sides) const {
  const int facet = FacetAt(uv);
  const auto [a, b, c] = Corners(facet);
  // Parameters in a gap or outside the range are pulled onto the facet's rim.
  const Uv local = UvBox{{0, 1}, {0, 1}}.Clamp(uv - UvIn(facet, {}));
  SurfaceJet jet;
  jet.du = Lerp(b, c, local.v) - a;
  jet.duv = c - b;
  // Vanishes at u = 0, where the whole v range falls on the first corner.
  jet.dv = local.u * jet.duv;
  jet.point = a + local.u * jet.du;
  return jet;
}

Uv Mesh::ClosestInFacet(int facet, Vec3 point) const {
  const auto [a, b, c] = Corners(facet);
  const Vec3 normal = Cross(b - a, c - a);
  // Weights of b and c for the point's projection onto the plane. Their sum is u and c's share of
  // it is v: weights 0.2 and 0.3 give u = 0.5, v = 0.6.
  const double towardsB = Dot(Cross(point - a, c - a), normal) / SquaredLength(normal);
  const double towardsC = Dot(Cross(b - a, point - a), normal) / SquaredLength(normal);
  const double outwards = towardsB + towardsC;
  // The strict tests also keep the division below from a zero sum. A facet with a zero normal
  // gives NaN weights, which fail them, so the sides decide.
  if (towardsB > 0 && towardsC > 0 && outwards < 1) {
    return UvIn(facet, {outwards, towardsC / outwards});
  }
  // Side ab lies at v = 0, side ac at v = 1 and side bc at u = 1.
  return std::ranges::min({UvIn(facet, {ClosestFractionOnSegment(point, a, b), 0}),
                           UvIn(facet, {ClosestFractionOnSegment(point, a, c), 1}),
                           UvIn(facet, {1, ClosestFractionOnSegment(point, b, c)})},
                          {}, [&](Uv uv) { return SquaredDistance(Point(uv), point); });
}

std::optional<Uv> Mesh::ClosestByFormula(Vec3 point) const {
  Uv best;
  double least = kInfinity;
  tree_.SearchNearest(point, kInfinity, [&](int facet) {
    const Uv uv = ClosestInFacet(facet, point);
    const double distance = Distance(Point(uv), point);
    // Of equally near facets the first one visited stays.
    if (distance < least) {
      least = distance;
      best = uv;
    }
    return distance;
  });
  return best;
}

SurfacePtr Mesh::Transformed(const Transform& transform) const {
  std::vector<Vec3> moved;
  for (const Vec3 position : positions) moved.push_back(transform.OfPoint(position));
  // Facets keep their numbers and corner order, so the same parameters mean the corresponding
  // point, as the unit ParamScale promises.
  return std::make_shared<Mesh>(std::move(moved), facets);
}

// Vertices are renumbered in order of first use, which leaves none outside a facet, as the
// constructor demands. A lone triangle {4, 2, 0} becomes {0, 1, 2} over positions 4, 2 and 0.
MeshPtr MakeMesh(std::span<const Vec3> positions, std::span<const Triangle> triangles) {
  std::vector<int> numbers(positions.size(), -1);
  std::vector<Vec3> used;
  std::vector<Triangle> facets;
  for (const Triangle& triangle : triangles) {
    if (IsCollapsed(triangle)) continue;
    for (int& vertex : facets.emplace_back(triangle)) {
      if (numbers[vertex] < 0) {
        numbers[vertex] = static_cast<int>(used.size());
        used.push_back(positions[vertex]);
      }
      vertex = numbers[vertex];
    }
  }
  return facets.empty() ? nullptr : std::make_shared<Mesh>(std::move(used), std::move(facets));
}

namespace {

// Representatives as a tree of the positions' boxes finds them, for positions that no grid numbers.
std::vector<int> RepresentativesInTree(std::span<const Vec3> positions, double tolerance) {
  std::vector<int> chosen(positions.size(), -1);
  std::vector<Box> boxes;
  for (const Vec3 position : positions) boxes.push_back(Box::Around(position));
  const BoxTree tree(boxes);
  for (int index = 0; index < std::ssize(positions); ++index) {
    // A position already taken never stands for others, so there are no chains of representatives.
    // At 0, 0.8 and 1.6 with tolerance 1, the second goes to the first, but the third stands for
    // itself.
    if (chosen[index] >= 0) continue;
    chosen[index] = index;
    tree.ForEachOverlap(boxes[index].Grown(tolerance), [&](int other) {
      if (chosen[other] < 0 && Distance(positions[index], positions[other]) <= tolerance) {
        chosen[other] = index;
      }
    });
  }
  return chosen;
}

}  // namespace

std::vector<int> Representatives(std::span<const Vec3> positions, double tolerance) {
  // Each position is filed under the cube of a grid that holds it, and the positions that may lie
  // within the tolerance of one are looked for only in the cubes that its box, grown by the
  // tolerance, reaches: mostly one, as the cubes are several times as wide as the box. Dividing and
  // rounding down never reverse the order of two numbers, so no position inside the box is filed
  // outside those cubes. The cubes are found by their numbers in a hash table, each with the list
  // of its positions. A grid too fine to number the cubes exactly, or a position that is not
  // finite, takes a tree of the boxes instead.
  constexpr std::int64_t kMostCubes = std::int64_t{1} << 52;
  const double cube = 8 * tolerance;
  using Cube = std::array<std::int64_t, 3>;
  // As std::floor of a number of less than 2^62, without a call: the cast cuts towards zero.
  const auto below = [](double value) {
    // -2.5 is cut to -2, which is greater, so it becomes -3; -2 stays.
    const auto cut = static_cast<std::int64_t>(value);
    return cut > value ? cut - 1 : cut;
  };
  bool gridded = cube > 0 && std::isfinite(cube);
  std::vector<Cube> cubes;
  if (gridded) cubes.reserve(positions.size());
  for (int index = 0; gridded && index < std::ssize(positions); ++index) {
    Cube& at = cubes.emplace_back();
    for (int axis = 0; gridded && axis < 3; ++axis) {
      const double scaled = positions[index][axis] / cube;
      // Keeps the cast defined, and is false for NaN too.
      gridded = std::abs(scaled) < 0x1p62;
      if (gridded) at[axis] = below(scaled);
      // The margin up to 2^62 also covers the unchecked casts of the grown boxes below, which
      // reach only an eighth of a cube further.
      gridded = gridded && at[axis] > -kMostCubes && at[axis] < kMostCubes;
    }
  }
  if (!gridded) return RepresentativesInTree(positions, tolerance);
  std::vector<int> chosen(positions.size(), -1);
  // A cube's slot holds its numbers and its first position; each position leads to the next of
  // its cube.
  struct Slot {
    Cube cube;
    int first = -1;
  };
  // The slot count stays a power of two and `shift` 64 minus its logarithm: 20 positions give 64
  // slots and shift 58. At most half the slots fill, so a probe always meets an empty one.
  std::size_t slots = 16;
  int shift = 60;
  while (slots < 2 * positions.size()) slots *= 2, --shift;
  std::vector<Slot> table(slots);
  std::vector<int> next(positions.size(), -1);
  // Returns the cube's own slot, or the empty one where it would go; looking up a cube without
  // positions thus yields an empty list.
  const auto slotOf = [&](const Cube& at) {
    const std::uint64_t mixed = static_cast<std::uint64_t>(at[0]) * 0x9e3779b97f4a7c15ull ^
                                static_cast<std::uint64_t>(at[1]) * 0xc2b2ae3d27d4eb4full ^
                                static_cast<std::uint64_t>(at[2]) * 0x165667b19e3779f9ull;
    std::size_t slot = static_cast<std::size_t>((mixed * 0x9e3779b97f4a7c15ull) >> shift);
    while (table[slot].first >= 0 && table[slot].cube != at) slot = (slot + 1) & (slots - 1);
    return slot;
  };
  // Each position goes to the front of its list, so going backwards leaves the lists ascending: 7,
  // then 3, gives 3 to 7. The result does not depend on this order.
  for (int index = static_cast<int>(positions.size()) - 1; index >= 0; --index) {
    Slot& slot = table[slotOf(cubes[index])];
    slot.cube = cubes[index];
    next[index] = std::exchange(slot.first, index);
  }
  for (int index = 0; index < std::ssize(positions); ++index) {
    if (chosen[index] >= 0) continue;
    chosen[index] = index;
    const Box reach = Box::Around(positions[index]).Grown(tolerance);
    Cube low, high;
    for (int axis : {0, 1, 2}) {
      low[axis] = below(reach.low[axis] / cube);
      high[axis] = below(reach.high[axis] / cube);
    }
    for (std::int64_t x = low[0]; x <= high[0]; ++x) {
      for (std::int64_t y = low[1]; y <= high[1]; ++y) {
        for (std::int64_t z = low[2]; z <= high[2]; ++z) {
          for (int other = table[slotOf({x, y, z})].first; other >= 0; other = next[other]) {
            // The box test limits matches to positions that the cubes are sure to reach. Without
            // it, one just outside the box whose distance rounds to the tolerance would be found
            // or missed according to where the cubes' borders lie.
            if (chosen[other] < 0 && Box::Around(positions[other]).Overlaps(reach) &&
                Distance(positions[index], positions[other]) <= tolerance) {
              chosen[other] = index;
            }
          }
        }
      }
    }
  }
  return chosen;
}

}  // namespace standin
