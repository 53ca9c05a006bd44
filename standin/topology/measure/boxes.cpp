/*
 * Finds how far a figure reaches along a direction by joining the extents of its corners, paths
 * and faces, and makes a box from three such extents along a frame's axes. The search for a snug
 * frame weighs sample points alone, turning their principal axes towards a smaller box. Its axes
 * are therefore an estimate, while a box measured in that frame goes back to the figure's
 * elements.
 */
#include "topology/measure/boxes.h"

#include <algorithm>
#include <array>

#include "geometry/descent.h"
#include "geometry/scalar_search.h"
#include "mesh/mesh.h"

namespace standin {
namespace {

constexpr size_t kClimbsPerFace = 3;
constexpr int kTurningSteps = 18;
constexpr int kTurningRounds = 2;

// Climbs from the highest samples to the summits that lie in the face.
double HighestInside(const TrimmedSurface& face, Vec3 direction) {
  const auto height = [&](const SurfacePoint& point) { return Dot(point.point, direction); };
  std::vector<SurfacePoint> starts = face.InteriorSamples();
  std::ranges::sort(starts, std::greater{}, height);
  starts.resize(std::min(starts.size(), kClimbsPerFace));
  const Chart& chart = face.Domain().SurfaceChart();
  UvBox limits = face.SearchBox();
  for (const ParamDir dir : kParamDirs) {
    // Where the face wraps round, a period of room lets a climb run across the seam instead of
    // stopping at it.
    if (face.Domain().Wraps(dir)) limits[dir] = limits[dir].Grown(face.Base().Param(dir).Period());
  }
  double highest = -kInfinity;
  for (const SurfacePoint& start : starts) {
    highest = std::max(highest, height(start));
    const Uv from = limits.Contains(start.uv) ? start.uv : chart.Wrap(start.uv);
    // Descend seeks a minimum, so the climb goes down the height along the opposite direction.
    const auto [uv, summit] =
        Descend(face.Base(), Objective::HeightAlong(-direction), from, limits);
    // A summit outside the trimmed face does not count, and the sample's own height stands.
    // Without samples the result stays at minus infinity, which changes nothing in the caller's
    // maximum.
    if (face.Domain().Contains(uv)) highest = std::max(highest, Dot(summit, direction));
  }
  return highest;
}

Interval ExtentOf(const Path& path, Vec3 direction) {
  Interval extent = ExtentAlong(*path.curve, path.interval, direction);
  // A vertex may lie slightly off the end of its curve, so its position counts as well.
  for (const std::optional<Corner>& corner : {path.start, path.end}) {
    if (corner) extent.Add(Dot(corner->position, direction));
  }
  return extent;
}

Interval ExtentOf(const TrimmedSurface& face, Vec3 direction) {
  if (const auto* mesh = face.Base().As<Mesh>()) return mesh->Extent(direction);
  Interval extent;
  for (const Path* fin : face.Fins()) extent.Add(ExtentOf(*fin, direction));
  for (const Corner& corner : face.IsolatedVertices()) extent.Add(Dot(corner.position, direction));
  for (const Pole* pole : face.Domain().CoveredPoles()) extent.Add(Dot(pole->position, direction));
  // Height varies linearly along a straight ruling, so its extremes lie on the boundary, which is
  // already in.
  if (face.IsRuled()) return extent;
  if (face.Fins().empty()) return ExtentAlong(face.Base(), face.SearchBox(), direction);
  // The lowest point is the highest one the other way: for heights from 2 to 5, the climb along
  // -direction gives -2, negated to 2.
  return {std::min(extent.low, -HighestInside(face, -direction)),
          std::max(extent.high, HighestInside(face, direction))};
}

// Whether the element may reach beyond what is already known.
bool MayExceed(const Element& element, Vec3 direction, Interval known) {
  const auto* face = std::get_if<TrimmedSurfacePtr>(&element);
  if (!face) return true;
  Interval reach;
  for (int corner = 0; corner < 8; ++corner) {
    reach.Add(Dot((*face)->Bounds().Corner(corner), direction));
  }
  // A box is extreme at its corners, so a face whose bounds reach from 2 to 9 adds nothing to a
  // known 0 to 10 and is spared the climbs.
  return !known.Contains(reach);
}

using Axes = std::array<Vec3, 3>;

double Spread(const std::vector<Vec3>& points, Vec3 direction) {
  Interval extent;
  for (const Vec3 point : points) extent.Add(Dot(point, direction));
  return extent.Length();
}

// Half the area of the box round the points; unlike the volume it tells flat boxes apart.
double BoxArea(const std::vector<Vec3>& points, const Axes& axes) {
  // Sides of 4, 3 and 0 give 12, and 6, 5 and 0 give 30, though both volumes are 0.
  const Vec3 sides{Spread(points, axes[0]), Spread(points, axes[1]), Spread(points, axes[2])};
  return sides.x * sides.y + sides.y * sides.z + sides.z * sides.x;
}

Axes TurnedAbout(Axes axes, int pivot, double angle) {
  const Vec3 axis = axes[pivot];
  for (Vec3& turned : axes) turned = Rotated(turned, axis, angle);
  return axes;
}

// Principal axes are arbitrary where spreads are equal, so each is tried as a pivot.
Axes Tightened(const std::vector<Vec3>& points, Axes axes) {
  for (int turn = 0; turn < 3 * kTurningRounds; ++turn) {
    // The pivots run 2, 1, 0 and then again, as a turn about one axis can open up a gain about
    // another.
    const int pivot = 2 - turn % 3;
    // An eighth of a turn either way is enough, since a quarter turn merely swaps the two other
    // axes.
    const Minimum best = FindSampledMinimum(
        [&](double angle) { return BoxArea(points, TurnedAbout(axes, pivot, angle)); },
        {-kPi / 4, kPi / 4}, kTurningSteps, 1e-12);
    // The gain must exceed rounding noise, or the axes would turn for nothing.
    if (best.value < BoxArea(points, axes) * (1 - 1e-9)) axes = TurnedAbout(axes, pivot, best.at);
  }
  return axes;
}

}  // namespace

Interval ExtentAlong(const Figure& figure, Vec3 direction) {
  Interval extent;
  for (const Element& element : figure.Elements()) {
    if (const auto* corner = std::get_if<Corner>(&element)) {
      extent.Add(Dot(corner->position, direction));
    } else if (const auto* path = std::get_if<Path>(&element)) {
      extent.Add(ExtentOf(*path, direction));
    } else if (extent.IsEmpty() || MayExceed(element, direction, extent)) {
      extent.Add(ExtentOf(*std::get<TrimmedSurfacePtr>(element), direction));
    }
  }
  return extent;
}

Box TightBox(const Figure& figure) { return BoxInFrame(figure, Frame{}); }

Box BoxInFrame(const Figure& figure, const Frame& frame) {
  const Axes axes{frame.reference, frame.Second(), frame.axis};
  Box box;
  for (int axis = 0; axis < 3; ++axis) {
    // Heights are taken from the model's origin and then shifted to the frame's: 5 to 9 with the
    // location at 3 becomes 2 to 6.
    const Interval extent =
        ExtentAlong(figure, axes[axis]).Shifted(-Dot(frame.location, axes[axis]));
    box.low[axis] = extent.low;
    box.high[axis] = extent.high;
  }
  return box;
}

Frame SnugFrame(const Figure& figure) {
  const std::vector<Vec3> points = figure.SamplePoints();
  if (points.empty()) return {};
  const OrientedBox principal = OrientedBoxAround(points);
  Axes axes = Tightened(points, {principal.axes[0], principal.axes[1], principal.axes[2]});
  const Axes aligned{Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
  // The search turns one axis at a time and can miss the model's own axes, so these are tried
  // separately.
  if (BoxArea(points, aligned) < BoxArea(points, axes)) axes = aligned;

  std::ranges::stable_sort(axes, std::greater{}, [&](Vec3 axis) { return Spread(points, axis); });
  // Across takes out what rounding left of the reference along the axis.
  return {.axis = Unit(axes[2]), .reference = Unit(Across(axes[0], Unit(axes[2])))};
}

}  // namespace standin
