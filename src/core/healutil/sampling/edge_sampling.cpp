/*
 * Turns edges into point lists that run in the edge's direction, and derives bounding data from
 * them. Both samplers first ask for the curve, its interval and its sense, then sample, then
 * reverse the result where the curve runs against the edge. The centre and radius functions build
 * on the even samples, the box tree on the chordal ones. A tree may be kept in a cache that the
 * caller passes in, and the first tree there decides the version of those added later.
 */
#include "core/healutil/sampling/edge_sampling.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "api/version.h"
#include "core/fit/principal_frame.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/sampling/curve_points.h"
#include "core/healutil/curves/sphere_clipping.h"
#include "core/util/polyline/polyline.h"
#include "kernel/codes.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kLongestChord = 1000.0;
constexpr double kChordToleranceOfPrecision = 0.05;
constexpr double kLeastChordTolerance = 1e-7;
constexpr double kChordsPerEdge = 200.0;
constexpr double kShortestChordStep = 1e-6;

bool NeedsTwoPoints() { return BehaviourAtLeast(Release(36, 1, 5)); }

// What the samplers need of an edge; sense is false where the curve runs against the edge.
struct EdgeCurve {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
};

// The curve and the stretch of it to sample.
bool AskCurveToSample(MX_EDGE_t edge, EdgeCurve& found) {
  if (ToMXApi::Edge::AskGeometryAndSense(edge, found.curve, found.interval, found.sense) !=
          MX_ERROR_none ||
      found.curve == MX_ENTITY_null) {
    return false;
  }
  bool twoVertices = true;
  if (ToMXApi::Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none) return false;
  // A closed edge may report an interval with equal ends, which would give nothing to sample, so
  // the whole curve is taken. With two vertices an empty interval is kept as it is.
  if (!twoVertices && std::abs(found.interval.low - found.interval.high) < kParamResolution)
    return ToMXApi::Curve::AskInterval(found.curve, found.interval) == MX_ERROR_none;
  return true;
}

void ReverseUnlessWithCurve(const EdgeCurve& found, std::vector<MX_VECTOR_t>& points,
                            std::vector<double>* deviations) {
  // The deviations belong to chords, so they have to turn with the points: of three chords, the
  // first becomes the last.
  if (found.sense) return;
  std::ranges::reverse(points);
  if (deviations) std::ranges::reverse(*deviations);
}

bool ClipAtVertices(MX_EDGE_t edge, ClipEnds clip, std::vector<MX_VECTOR_t>& points) {
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = false;
  if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(edge, positions, precisions, noVertices) !=
      MX_ERROR_none) {
    return false;
  }
  // An edge without vertices has no spheres to clip at, which is no failure.
  if (noVertices || points.empty()) return true;
  // The end that is not clipped gets a sphere that holds only its own sample.
  if (clip == ClipEnds::kStart) positions[1] = points.back(), precisions[1] = kExactPrecision;
  if (clip == ClipEnds::kEnd) positions[0] = points.front(), precisions[0] = kExactPrecision;
  // Relies on the points running in the edge's direction, so that positions[0] belongs to the
  // first point and positions[1] to the last.
  ClipPolylineAtEndSpheres(points, positions, precisions);
  return true;
}

bool CentreAndRadius(const std::vector<MX_VECTOR_t>& samples, MX_VECTOR_t& centre, double& radius) {
  std::array<MX_VECTOR_t, 3> axes{};
  std::array<double, 3> halfExtents{};
  MX_VECTOR_t middle{};
  if (!PrincipalFrame(samples, middle, axes, halfExtents)) return false;
  // Squared distances are compared, so that one root at the end is enough. The outputs are written
  // only once the frame has been found.
  double largest = 0.0;
  for (const MX_VECTOR_t& sample : samples)
    largest = std::max(largest, DistanceSquared(middle, sample));
  centre = middle;
  radius = std::sqrt(largest);
  return true;
}

std::unique_ptr<ChordBoxTree> BuildTree(MX_EDGE_t edge, int version) {
  double precision = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) return nullptr;
  // A precision of 1e-5 gives 5e-7; one of 1e-6 would give 5e-8 and is raised to 1e-7.
  const double tolerance = std::max(kChordToleranceOfPrecision * precision, kLeastChordTolerance);
  std::vector<MX_VECTOR_t> points;
  if (!SampleEdgeChordal(edge, tolerance, points)) return nullptr;
  // An edge of length 50 gets chords of at most 0.25. Long straight chords, which the tolerance
  // alone would allow, are split by this.
  double step = PolylineLength(points) / kChordsPerEdge;
  // Takes effect for edges shorter than 2e-4, and keeps the step above zero for one of no length.
  if (step <= kShortestChordStep) step = kShortestChordStep;
  DensifyPolyline(points, step);
  auto tree = std::make_unique<ChordBoxTree>(version, tolerance);
  tree->SetChords(points, /*polyline=*/true);
  tree->Build();
  return tree;
}

}  // namespace

bool SampleEdgeChordal(MX_EDGE_t edge, double tolerance, std::vector<MX_VECTOR_t>& points,
                       std::vector<double>* deviations, bool thin, ClipEnds clip, int maxSegments) {
  points.clear();
  if (deviations) deviations->clear();
  EdgeCurve found;
  if (!AskCurveToSample(edge, found)) return false;
  if (!SampleCurveChordal(found.curve, found.interval,
                          {.tolerance = tolerance, .maxChord = kLongestChord}, {points, deviations},
                          {.thin = thin, .maxSegments = maxSegments})) {
    return false;
  }
  // This has to come before the clipping, whose start and end are those of the edge and not of the
  // curve.
  ReverseUnlessWithCurve(found, points, deviations);
  if (clip != ClipEnds::kNone && !ClipAtVertices(edge, clip, points)) return false;
  // Clipping can leave fewer points than the sampler gave, so the count is checked last.
  return points.size() >= 2 || !NeedsTwoPoints();
}

bool SampleEdgeCurve(MX_EDGE_t edge, int n, std::vector<MX_VECTOR_t>& points,
                     double* largestDeviation, std::vector<double>* deviations) {
  points.clear();
  if (largestDeviation) *largestDeviation = 0.0;
  if (deviations) deviations->clear();
  // The outputs have been reset by now, so a refused n leaves no results of an earlier call in
  // them.
  if (n < 1) return false;
  EdgeCurve found;
  if (!AskCurveToSample(edge, found) ||
      !SampleCurveEvenly(found.curve, found.interval, n, points, largestDeviation, deviations)) {
    return false;
  }
  ReverseUnlessWithCurve(found, points, deviations);
  return true;
}

int EdgeSampleCentreAndRadius(MX_EDGE_t edge, MX_VECTOR_t& centre, double& radius, int n) {
  centre = {};
  radius = 0.0;
  std::vector<MX_VECTOR_t> samples;
  return SampleEdgeCurve(edge, n, samples) && CentreAndRadius(samples, centre, radius) ? 1 : 0;
}

int EdgesSampleCentreAndRadius(const std::vector<int>& edges, MX_VECTOR_t& centre, double& radius,
                               int n) {
  std::vector<MX_VECTOR_t> samples;
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_VECTOR_t> ofEdge;
    if (!SampleEdgeCurve(edge, n, ofEdge)) return 0;
    // The points of all edges are pooled, so the frame is one for the whole set and not a mean of
    // frames per edge.
    samples.insert(samples.end(), ofEdge.begin(), ofEdge.end());
  }
  return CentreAndRadius(samples, centre, radius) ? 1 : 0;
}

ChordBoxTree* BuildEdgeChordBoxTree(MX_EDGE_t edge, ChordTreeCache* cache) {
  if (cache) {
    // A null entry is returned as well, so a build that failed once is not tried again with the
    // same cache.
    if (const auto found = cache->find(edge); found != cache->end()) return found->second.get();
  }
  // Trees of one cache keep one version, so that their queries give items in one order.
  int version = BehaviourInEffect();
  // If the first entry is a failed build, it has no version to copy and the behaviour in effect is
  // used.
  if (cache && !cache->empty() && cache->begin()->second)
    version = cache->begin()->second->Version();
  std::unique_ptr<ChordBoxTree> tree = BuildTree(edge, version);
  // Ownership passes to the caller here, whereas below it goes to the cache and the pointer is
  // only borrowed.
  if (!cache) return tree.release();
  return cache->emplace(edge, std::move(tree)).first->second.get();
}

}  // namespace mendrix
