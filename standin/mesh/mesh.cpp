#include "mesh/mesh.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace standin {
namespace {

ParamRange RangeUpTo(double high) {
  ParamRange param;
  param.range = {0, high};
  return param;
}

}  // namespace

Mesh::Mesh(std::vector<Vec3> vertexPositions, std::vector<Triangle> triangles)
    : Surface(kKind, RangeUpTo(2.0 * triangles.size() - 1), RangeUpTo(1)),
      positions(std::move(vertexPositions)),
      facets(std::move(triangles)) {
  LinkFins();
  std::vector<Box> boxes(facets.size());
  for (int fin = 0; fin < FinCount(); ++fin) boxes[FacetOf(fin)].Add(positions[Head(fin)]);
  tree_ = BoxTree(boxes);
}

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
  const auto leftOf = [&](Vec3 from, Vec3 to) {
    return Dot(Cross(Unit(to - from), point - from), normal);
  };
  return std::min({leftOf(a, b), leftOf(b, c), leftOf(c, a)});
}

int Mesh::LongestFin(int facet) const {
  return std::ranges::max({3 * facet, 3 * facet + 1, 3 * facet + 2}, {},
                          [&](int fin) { return FinLength(fin); });
}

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
  const Uv local = UvBox{{0, 1}, {0, 1}}.Clamp(uv - UvIn(facet, {}));
  SurfaceJet jet;
  jet.du = Lerp(b, c, local.v) - a;
  jet.duv = c - b;
  jet.dv = local.u * jet.duv;
  jet.point = a + local.u * jet.du;
  return jet;
}

Uv Mesh::ClosestInFacet(int facet, Vec3 point) const {
  const auto [a, b, c] = Corners(facet);
  const Vec3 normal = Cross(b - a, c - a);
  const double towardsB = Dot(Cross(point - a, c - a), normal) / SquaredLength(normal);
  const double towardsC = Dot(Cross(b - a, point - a), normal) / SquaredLength(normal);
  const double outwards = towardsB + towardsC;
  if (towardsB > 0 && towardsC > 0 && outwards < 1) {
    return UvIn(facet, {outwards, towardsC / outwards});
  }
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
  return std::make_shared<Mesh>(std::move(moved), facets);
}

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

std::vector<int> Representatives(std::span<const Vec3> positions, double tolerance) {
  // Each position is filed under the cube of a grid that holds it, and the positions that may lie
  // within the tolerance of one are looked for only in the cubes that its box, grown by the
  // tolerance, reaches: mostly one, as the cubes are several times as wide as the box. Dividing and
  // rounding down never reverse the order of two numbers, so no position inside the box is filed
  // outside those cubes. A grid too fine to number the cubes exactly, or a position that is not
  // finite, takes a tree of the boxes instead.
  constexpr double kMostCubes = 0x1p52;
  const double cube = 8 * tolerance;
  using Cube = std::array<double, 3>;
  const auto cubeOf = [&](Vec3 point) -> Cube {
    return {std::floor(point.x / cube), std::floor(point.y / cube), std::floor(point.z / cube)};
  };
  bool gridded = cube > 0 && std::isfinite(cube);
  std::vector<std::pair<Cube, int>> filed;
  if (gridded) filed.reserve(positions.size());
  for (int index = 0; gridded && index < std::ssize(positions); ++index) {
    const Cube at = cubeOf(positions[index]);
    gridded = std::ranges::all_of(at, [&](double t) { return std::abs(t) < kMostCubes; });
    filed.emplace_back(at, index);
  }
  std::vector<int> chosen(positions.size(), -1);
  if (!gridded) {
    std::vector<Box> boxes;
    for (const Vec3 position : positions) boxes.push_back(Box::Around(position));
    const BoxTree tree(boxes);
    for (int index = 0; index < std::ssize(positions); ++index) {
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
  std::ranges::sort(filed);
  for (int index = 0; index < std::ssize(positions); ++index) {
    if (chosen[index] >= 0) continue;
    chosen[index] = index;
    const Box reach = Box::Around(positions[index]).Grown(tolerance);
    const Cube low = cubeOf(reach.low), high = cubeOf(reach.high);
    for (double x = low[0]; x <= high[0]; ++x) {
      for (double y = low[1]; y <= high[1]; ++y) {
        const auto first = std::ranges::lower_bound(filed, std::pair{Cube{x, y, low[2]}, 0});
        for (auto entry = first; entry != filed.end() && entry->first <= Cube{x, y, high[2]};
             ++entry) {
          const int other = entry->second;
          if (chosen[other] < 0 && Box::Around(positions[other]).Overlaps(reach) &&
              Distance(positions[index], positions[other]) <= tolerance) {
            chosen[other] = index;
          }
        }
      }
    }
  }
  return chosen;
}

}  // namespace standin
