/*
 * Enlarges vertices so that a new curve for an edge still meets the neighbouring edges inside
 * them. RefitMergedEdgeCurve walks the fins of the edge and treats the fins before and after each
 * one in one of two ways: an exact neighbour by its crossings with the new curve, a tolerant one
 * by the place where the curve leaves its band. Vertex spheres are read from the kernel for each
 * neighbour, so growth adds up from one to the next. Changes are made as the walk goes on, and the
 * mark in RefitMergedEdgeCurve undoes them together; the two single-neighbour functions set none.
 */
#include "core/healutil/precision/vertex_growth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <vector>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/util/geometry/clipping.h"
#include "core/util/geometry/segments.h"
#include "core/util/geometry/spheres.h"
#include "core/util/polyline/polyline_clash.h"
#include "core/util/topology/closest_params.h"
#include "kernel/curve/intersection.h"
#include "kernel/edge/fins.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

// The least precision that a vertex grown to a crossing gets.
constexpr double kLeastGrownPrecision = 1e-7;
// From this release a vertex that grows to a crossing gets at least the floor above, even if the
// crossing asks for less.
bool RaisesGrownPrecision() { return OperationBehaviourAtLeast(Release(33, 1, 0)); }
// The sampling step for a tolerant neighbour, as a share of its precision.
constexpr double kStepShare = 0.05;

struct Sphere {
  MX_VECTOR_t centre{};
  double radius = 0.0;
};

bool AskSphere(MX_VERTEX_t vertex, Sphere& sphere) {
  return Vertex::AskPrecisionAndPosition(vertex, sphere.centre, sphere.radius) == MX_ERROR_none;
}

// Sorted, each once, and one run of consecutive indices.
bool IsOneRun(std::vector<int>& indices) {
  // Reorders the caller's list, so a caller that needs the old order passes a copy. {4, 2, 3, 3}
  // becomes {2, 3, 4} and is one run, {2, 4} is not, and an empty list passes.
  std::ranges::sort(indices);
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  for (std::size_t k = 1; k < indices.size(); ++k) {
    if (indices[k] != indices[k - 1] + 1) return false;
  }
  return true;
}

// The points of the new curve that the vertex must hold, beyond the last segment of it that runs
// alongside the neighbour, and the part of that segment that leaves the neighbour.
Points PointsToHold(const Points& onFin, const Points& onCurve, int last,
                    const std::vector<int>& pairedFinSegments, double precision, bool endSide) {
  Points held;
  // Segment k joins points k and k + 1, so the highest segment is count - 2. With 6 points the end
  // side holds points 5 and 4 when `last` is 3, and the start side holds 0, 1 and 2 when `last` is
  // 2.
  const int count = static_cast<int>(onCurve.size());
  if (endSide && last < count - 2) {
    for (int k = count - 1; k > last; --k) held.push_back(onCurve[k]);
  } else if (!endSide && last > 0) {
    for (int k = 0; k <= last; ++k) held.push_back(onCurve[k]);
  }
  const MX_BOX_t segment = BoxFromCorners(onCurve[last], onCurve[last + 1]);
  const MX_VECTOR_t& vertexSide = endSide ? onCurve[last + 1] : onCurve[last];
  for (const int j : pairedFinSegments) {
    const MX_BOX_t alongside = BoxFromCorners(onFin[j], onFin[j + 1]);
    MX_INTERVAL_t within{};
    if (!SegmentDistanceWithin(alongside, precision, segment, within)) continue;
    // Clamped so that q0 and q1 stay on the segment.
    const double s0 = std::clamp(within.low, 0.0, 1.0), s1 = std::clamp(within.high, 0.0, 1.0);
    const MX_VECTOR_t q0 = (1 - s0) * onCurve[last] + s0 * onCurve[last + 1];
    const MX_VECTOR_t q1 = (1 - s1) * onCurve[last] + s1 * onCurve[last + 1];
    // The added resolution keeps a segment end that lies just at the precision from making the
    // vertex grow.
    const bool far = PointSegmentDistance(vertexSide, alongside) > precision + kLinearResolution;
    if (far) held.push_back(vertexSide);
    if (s0 < kParamResolution || s1 > 1 - kParamResolution) {
      if (far) held.push_back(q0);
    } else {
      // A stretch from 0.2 to 0.7 gives the point at 0.7 on the end side and the one at 0.2 on the
      // start side. A sphere is convex, so holding this point and the segment's end holds the
      // straight piece between them.
      held.push_back(endSide ? q1 : q0);
    }
  }
  return held;
}

// The chords of one new curve over its interval at the steps that its tolerant neighbours ask
// for. They depend on the curve alone, which the growth of vertices leaves as it is, and the
// neighbours at a vertex of three edges ask for them at the same step from both sides of the
// third edge.
class NewCurveChords {
 public:
  NewCurveChords(MX_CURVE_t curve, const MX_INTERVAL_t& interval)
      : curve_(curve), interval_(interval) {}

  // Returns the stored result for a step asked before, failures included, so a sampling that
  // failed is not tried again.
  bool Sample(double step, Points& points) {
    // Compared bit by bit: steps match when they come from the same precision, and a step that is
    // merely close gets its own sampling.
    const std::uint64_t key = std::bit_cast<std::uint64_t>(step);
    for (const Sampling& known : samplings_) {
      if (known.step == key) {
        points = known.points;
        return known.sampled;
      }
    }
    points.clear();
    const ChordLimits limits{.tolerance = step, .maxChord = kModelSize};
    const bool sampled = SampleCurveChordalPart(curve_, interval_, limits, {.points = points});
    samplings_.push_back({key, sampled, points});
    return sampled;
  }

 private:
  struct Sampling {
    std::uint64_t step;
    bool sampled;
    Points points;
  };

  MX_CURVE_t curve_;
  MX_INTERVAL_t interval_;
  std::vector<Sampling> samplings_;
};

}  // namespace

bool GrowVerticesToCurveIntersections(MX_FIN_t fin, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                      double tolerance, bool& failed) {
  // The return value speaks of the queries, `failed` of the growth, so a caller has to look at
  // both. Both vertices of the neighbour are candidates, including the one away from the edge.
  failed = false;
  std::array<MX_VERTEX_t, 2> vertices{};
  std::array<Sphere, 2> spheres{};
  MX_CURVE_t finCurve = MX_ENTITY_null;
  MX_INTERVAL_t finInterval{};
  bool sense = true;
  if (Fin::AskVerticesInDirection(fin, vertices[0], vertices[1]) != MX_ERROR_none ||
      !AskSphere(vertices[0], spheres[0]) || !AskSphere(vertices[1], spheres[1]) ||
      Fin::AskOrientedGeometry(fin, finCurve, finInterval, sense) != MX_ERROR_none)
    return false;
  Points crossings;
  if (Curve::IntersectCurvePositions(curve, interval, finCurve, finInterval, crossings) !=
      MX_ERROR_none)
    return false;
  // The positions from before any growth decide which vertex takes a crossing, so the order of the
  // crossings does not affect that choice. On a closed fin both distances are equal, and one
  // sphere gathers all the growth.
  const std::array<MX_VECTOR_t, 2> positions{spheres[0].centre, spheres[1].centre};
  for (const MX_VECTOR_t& crossing : crossings) {
    const int nearer =
        DistanceSquared(crossing, positions[0]) < DistanceSquared(crossing, positions[1]) ? 0 : 1;
    Sphere& sphere = spheres[nearer];
    if (!GrowSphereToPoint(sphere.centre, sphere.radius, crossing)) continue;
    // The floor comes before the tolerance test, so a tolerance below it fails on any growth: a
    // radius of 3e-8 becomes 1e-7 and exceeds a tolerance of 5e-8.
    if (RaisesGrownPrecision()) sphere.radius = std::max(sphere.radius, kLeastGrownPrecision);
    if (sphere.radius > tolerance || Vertex::SetPrecisionAndMove(vertices[nearer], sphere.centre,
                                                                 sphere.radius) != MX_ERROR_none) {
      failed = true;
      break;
    }
  }
  return true;
}

namespace {

// Compares both curves as chains of chords, finds the run of new-curve segments within the
// precision of the neighbour, and grows the shared vertex over what lies between that run and the
// vertex.
bool GrowTolerantNeighbour(MX_FIN_t fin, bool isNext, double precision, bool positive,
                           double tolerance, NewCurveChords& chords, bool& failed) {
  failed = false;
  // A precision of 1e-5 gives a step of 5e-7; one of 1e-7 would give 5e-9 and is raised to the
  // resolution.
  const double step = std::max(kStepShare * precision, kLinearResolution);
  MX_VERTEX_t shared = MX_ENTITY_null;
  Sphere sphere;
  // The next fin starts at the shared vertex and the previous one ends there.
  if (Fin::AskEndVertex(fin, /*atEnd=*/!isNext, shared) != MX_ERROR_none ||
      !AskSphere(shared, sphere))
    return false;
  Points onFin, onCurve;
  const ChordLimits limits{.tolerance = step, .maxChord = kModelSize};
  if (!SampleFinCurve(fin, limits, onFin, /*trimAtVertices=*/true) || !chords.Sample(step, onCurve))
    return false;
  bool found = false;
  std::vector<int> finSegments, curveSegments;
  if (!CompareBoxedPointSets(onFin, onCurve, precision, found, &finSegments, &curveSegments))
    return false;
  // Curves that nowhere come within the precision ask for no growth, and this counts as success.
  if (!found || curveSegments.empty()) return true;
  // Copies, because sorting would break the pairing by position between the two lists. Several
  // runs leave no single place where the curve parts from the neighbour, so they are refused.
  std::vector<int> finRun = finSegments, curveRun = curveSegments;
  if (!IsOneRun(finRun) || !IsOneRun(curveRun)) {
    failed = true;
    return true;
  }
  std::map<int, std::vector<int>> pairedWith;
  for (std::size_t k = 0; k < curveSegments.size(); ++k)
    pairedWith[curveSegments[k]].push_back(finSegments[k]);

  // A fin that runs with the edge reaches the curve's end at its next fin; one that runs against
  // it reaches the curve's start there. For the run {3, 4, 5} the last segment is 5 on the end
  // side and 3 on the start side.
  const bool endSide = isNext == positive;
  const int last = endSide ? curveRun.back() : curveRun.front();
  std::vector<int> paired = pairedWith[last];
  std::ranges::sort(paired);
  bool grew = false;
  for (const MX_VECTOR_t& point : PointsToHold(onFin, onCurve, last, paired, precision, endSide))
    grew |= GrowSphereToPoint(sphere.centre, sphere.radius, point);
  if (!grew) return true;
  // The vertex is set once, after all points are in the sphere, and stays untouched if the
  // tolerance would be exceeded.
  failed = sphere.radius > tolerance ||
           Vertex::SetPrecisionAndMove(shared, sphere.centre, sphere.radius) != MX_ERROR_none;
  return true;
}

}  // namespace

bool GrowTolerantNeighbourVertices(MX_FIN_t fin, bool isNext, double precision, MX_CURVE_t curve,
                                   bool positive, const MX_INTERVAL_t& interval, double tolerance,
                                   bool& failed) {
  // Serves this one call; RefitMergedEdgeCurve shares one set of chords among its neighbours.
  NewCurveChords chords(curve, interval);
  return GrowTolerantNeighbour(fin, isNext, precision, positive, tolerance, chords, failed);
}

bool RefitMergedEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance) {
  MX_INTERVAL_t interval{};
  std::array<double, 2> distances{};
  std::vector<int> fins;
  if (EdgeIntervalOnCurve(curve, edge, interval, distances) != MX_ERROR_none ||
      Edge::AskFinsVector(edge, fins) != MX_ERROR_none)
    return false;
  // Set before the first growth, so that a failure at a late neighbour also undoes what earlier
  // ones changed.
  ScopedMark mark;
  NewCurveChords chords(curve, interval);
  bool ok = true;
  for (const MX_FIN_t fin : fins) {
    MX_FIN_t next = MX_ENTITY_null, previous = MX_ENTITY_null;
    bool positive = true;
    if (Fin::AskNextInLoop(fin, next) != MX_ERROR_none ||
        Fin::AskPreviousInLoop(fin, previous) != MX_ERROR_none ||
        Fin::IsPositiveBool(fin, positive) != MX_ERROR_none) {
      ok = false;
      break;
    }
    for (const auto& [neighbour, isNext] : {std::pair{next, true}, std::pair{previous, false}}) {
      double precision = kExactPrecision;
      // In a loop of a single fin the neighbour is the fin itself, and there is nothing to meet.
      if (neighbour == fin || Fin::AskEdgePrecision(neighbour, precision) != MX_ERROR_none)
        continue;
      bool failed = false;
      // A tolerant neighbour may run alongside the curve for a stretch, where single crossings
      // would not tell how much the vertex must hold.
      const bool asked =
          precision > kExactPrecision
              ? GrowTolerantNeighbour(neighbour, isNext, precision, positive, tolerance, chords,
                                      failed)
              : GrowVerticesToCurveIntersections(neighbour, curve, interval, tolerance, failed);
      ok = asked && !failed;
      if (!ok) break;
    }
    if (!ok) break;
  }
  if (!ok) mark.RollBack();
  return ok;
}

}  // namespace mendrix
