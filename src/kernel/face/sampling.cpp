/*
 * Turns the boundary of a face into sample points and measures how far points lie from a face.
 * SampleDeviation averages the distances, taking its points from SampleBoundary unless the caller
 * supplies some, while MaxCurveDistanceToFace samples a curve and keeps the largest distance.
 */
#include "kernel/face/sampling.h"

#include <algorithm>
#include <numeric>

#include <vormel/errors.h>

#include "core/fit/sampling/curve_points.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/geom/range_many.h"
#include "kernel/topol/range.h"

namespace mendrix::ToMXApi::Face {

namespace {

constexpr int kDeviationPointsPerEdge = 10;
constexpr int kCurvePointsPerSegment = 100;

// On a polyline only if the edge has no other curve.
void SampleEdge(MX_EDGE_t edge, const std::vector<double>& fractions,
                std::vector<MX_VECTOR_t>& positions) {
  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  Edge::AskCurvesAndIntervals(edge, curves, &intervals, /*withOwnCurve=*/true);
  if (curves.empty()) return;
  // The search stops short of the last curve, so when no curve qualifies the iterator rests on
  // that last one and can still be dereferenced. This needs a list that is not empty, hence the
  // return above.
  const auto chosen = std::find_if(curves.begin(), curves.end() - 1, [](MX_CURVE_t curve) {
    const MX_CLASS_t curveClass = Common::AskEntityClass(curve);
    return curveClass != MX_CLASS_none && curveClass != MX_CLASS_pline;
  });
  Curve::FindVectorsVector(*chosen, intervals[chosen - curves.begin()], fractions, positions);
}

}  // namespace

void SampleBoundary(MX_FACE_t face, int countPerEdge, std::vector<MX_VECTOR_t>& positions) {
  std::vector<double> fractions;
  // The fractions leave out both ends: a count of 3 gives 0.25, 0.5 and 0.75. The ends are
  // vertices, which are added once for the whole face below.
  for (int i = 1; i <= countPerEdge; ++i) fractions.push_back(i / (countPerEdge + 1.0));
  std::vector<int> edges;
  AskEdgesVector(face, edges);
  for (const MX_EDGE_t edge : edges) SampleEdge(edge, fractions, positions);
  std::vector<MX_VECTOR_t> corners;
  AskVertexPositions(face, corners);
  AddAll(positions, corners);
}

int SampleDeviation(MX_FACE_t sampled, MX_FACE_t face, double& mean,
                    const std::vector<MX_VECTOR_t>* positions) {
  std::vector<MX_VECTOR_t> boundary;
  // A list from the caller is used even if it is empty, and `sampled` is then not consulted.
  if (!positions) SampleBoundary(sampled, kDeviationPointsPerEdge, boundary);
  std::vector<double> distances;
  Geom::RangeVectorManyDistanceVector(face, positions ? *positions : boundary, distances);
  mean = 0.0;
  if (distances.empty()) return MX_ERROR_no_distance_obtained;
  mean = std::accumulate(distances.begin(), distances.end(), 0.0) / CountOf(distances);
  return MX_ERROR_none;
}

int MaxCurveDistanceToFace(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                           double& largest) {
  // A face without a sound surface is no measure of anything.
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  // Only the codes of these two queries matter; the surface and the box are not used further.
  if (const int code = AskSurf(face, surf)) return code;
  if (const int code = FindUVBox(face, box)) return code;

  std::vector<MX_VECTOR_t> points;
  if (!SampleCurvePoints(curve, interval, points, kCurvePointsPerSegment, /*perSegment=*/true) ||
      points.empty())
    return MX_ERROR_no_distance_obtained;
  // Held apart from `largest` because a distance query can still fail halfway through the points.
  double farthest = 0.0;
  for (const MX_VECTOR_t& point : points) {
    double distance = 0.0;
    if (const int code = Topol::RangeVectorDistance(face, point, distance)) return code;
    farthest = std::max(farthest, distance);
  }
  largest = farthest;
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Face
