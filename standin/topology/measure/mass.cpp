/*
 * Sums lengths, areas and volumes as weighted points. ForEachPatch cuts a face into patches with a
 * position, a vector area and a plain area, and both the area and the volume are sums over these.
 * A volume is made of cones from the origin of the moments to the patches, so all faces of a
 * closed set must be added to moments with the same origin; the parts of the cones outside then
 * cancel. A face without a surface is replaced by triangles spanned by its loops.
 */
#include "topology/measure/mass.h"

#include <algorithm>
#include <array>

#include "geometry/quadrature.h"
#include "geometry/sampling.h"
#include "topology/domain/shapes.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

constexpr int kLengthNodes = 8;
constexpr int kChordsPerStation = 8;

using PatchVisitor = std::function<void(Vec3 position, Vec3 vectorArea, double area)>;

// The end of one fin is repeated as the start of the next. That does no harm, as the triangle
// between equal corners has no area.
std::vector<Vec3> PolygonOf(const LoopShape& loop) {
  std::vector<Vec3> corners;
  for (const Path& fin : loop.fins) {
    const std::vector<double> stations = fin.Stations();
    std::vector<double> params = Subdivided(stations, stations.size() > 2 ? kChordsPerStation : 1);
    // The stations ascend along the curve, so they are turned round for a fin that runs against
    // it; the corners must follow the loop for the areas to have the right sign.
    if (!fin.forward) std::ranges::reverse(params);
    for (const double t : params) corners.push_back(fin.curve->Point(t));
  }
  return corners;
}

// A fan of triangles stands in for the missing surface; the middles of their sides are a rule.
void ForEachPatchOfBareFace(const FaceShape& shape, const PatchVisitor& visit) {
  std::vector<std::array<Vec3, 3>> triangles;
  Vec3 normal;
  for (const LoopShape& loop : shape.loops) {
    const std::vector<Vec3> corners = PolygonOf(loop);
    // The triangles carry signs, so a loop need not be convex, and one that runs the opposite way,
    // such as a hole, is subtracted. Fewer than three corners give no triangle.
    for (size_t i = 2; i < corners.size(); ++i) {
      triangles.push_back({corners[0], corners[i - 1], corners[i]});
      normal += Cross(corners[i - 1] - corners[0], corners[i] - corners[0]);
    }
  }
  for (const auto& [a, b, c] : triangles) {
    // Half the cross product is the triangle's vector area, and each of the three middles gets a
    // third of it. For legs of 3 and 4 at a right angle the product is 12, the area 6, and each
    // middle gets 2.
    const Vec3 third = Cross(b - a, c - a) / 6;
    for (const Vec3 middle : {Lerp(a, b, 0.5), Lerp(b, c, 0.5), Lerp(c, a, 0.5)}) {
      visit(middle, third, Dot(third, Unit(normal)));
    }
  }
}

void ForEachPatch(Face face, const PatchVisitor& visit) {
  const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face);
  if (!trimmed) return ForEachPatchOfBareFace(ShapeOf(face), visit);
  const Chart& chart = trimmed->Domain().SurfaceChart();
  const double sense = face.Sense() ? 1 : -1;
  trimmed->Domain().ForEachQuadratureNode([&](Uv uv, double weight) {
    const SurfaceJet jet = chart.Eval(uv, 1);
    const Vec3 normal = Cross(jet.du, jet.dv);
    // The face's sense turns the vector area but leaves the plain area alone, so a reversed face
    // still has a positive area.
    visit(jet.point, sense * weight * normal, weight * Length(normal));
  });
}

}  // namespace

void AddLength(const Path& path, Moments& moments) {
  const std::vector<double> stations = path.Stations();
  for (size_t i = 1; i < stations.size(); ++i) {
    const Interval span{stations[i - 1], stations[i]};
    for (const GaussNode& node : GaussRule(kLengthNodes)) {
      // The speed at the node turns a step in the parameter into a length on the curve.
      const CurveJet jet = path.curve->Eval(span.At(node.fraction), 1);
      moments.Add(jet.point, node.weight * span.Length() * Length(jet.d1));
    }
  }
}

void AddArea(Face face, Moments& moments) {
  if (const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face)) {
    const Moments& own = trimmed->AreaMoments();
    // The stored moments can stand in only if nothing has been added yet and they refer to the
    // same origin; otherwise the patches are summed anew.
    if (moments.IsEmpty() && moments.origin == own.origin) {
      moments = own;
      return;
    }
  }
  ForEachPatch(face, [&](Vec3 position, Vec3, double area) { moments.Add(position, area); });
}

// Along the cone from the origin to a patch, the integrals of 1, r and r r scale as 1/3, 1/4, 1/5.
void AddVolume(Face face, double sign, Moments& moments) {
  ForEachPatch(face, [&](Vec3 position, Vec3 vectorArea, double) {
    const Vec3 offset = position - moments.origin;
    // For a unit cube with the origin at a corner, the three sides through that corner have no
    // flux and the other three have 1 each, so the volume is 3 * 1/3 = 1.
    const double flux = sign * Dot(offset, vectorArea);
    moments.amount += flux / 3;
    moments.first += flux / 4 * offset;
    for (int row = 0; row < 3; ++row) moments.second[row] += flux / 5 * offset[row] * offset;
  });
}

double AreaOf(Face face) {
  if (const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face)) return trimmed->Area();
  double sum = 0;
  ForEachPatchOfBareFace(ShapeOf(face), [&](Vec3, Vec3, double area) { sum += area; });
  return sum;
}

double PerimeterOf(Face face) {
  if (const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face)) return trimmed->Perimeter();
  double length = 0;
  // An edge with both of its fins on this face counts twice, and a fin without a path adds
  // nothing.
  for (const Fin fin : face.Fins()) {
    if (const std::optional<Path> path = FindPath(fin)) {
      length += ArcLength(*path->curve, path->interval);
    }
  }
  return length;
}

}  // namespace standin
