/*
 * Merges away edges shorter than a tolerance and then follows the effect outwards, since one merge
 * can bring further edges within reach of the vertex that is left. CleanShortEdge handles a single
 * edge and reports the edges that its merge touched; MoveVertexToCurveEnds and
 * CleanShortEdgeCluster use those reports as a work queue, pass after pass. These two differ in
 * their yardstick for growth: the first recorded state of a vertex, or its precision at the start
 * of the pass. Both finish by placing the surviving vertex anew through Reposition. The version
 * argument selects among these behaviours.
 */
#include "core/healutil/merging/short_edge_cleaning.h"

#include <algorithm>
#include <set>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/queries/point_set.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/smallent/small_entities.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

// Below 33.1.4 the list is not emptied, so an early return from CleanShortEdge leaves in it
// whatever the caller had there.
bool EmptiesReportedEdges(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }
bool JudgesAgainstFirstStates(int version) { return IsVersionAtLeast(version, Release(38, 1, 0)); }
bool TestsSpreadOfReportedEdges(int version) {
  return IsVersionAtLeast(version, Release(37, 1, 3));
}

// The reported edges are cleaned only while their samples stay this many tolerances from their
// centre.
constexpr int kSpreadSamples = 25;
constexpr double kLargestSpread = 1.5;
// How far a cleaned vertex may grow over its first precision, in tolerances.
constexpr double kLargestGrowth = 2.5;
// A vertex with more edges than this may gain only a tenth more.
constexpr int kManyEdges = 50;
constexpr int kEdgeGrowthDivisor = 10;
// The tightening of a vertex before it is first recorded.
constexpr PrecisionTightening kRecordTightening{.factor = 2.0, .leastPrecision = 5e-6};
constexpr int kLengthSamples = 21;
// A face of no more edges than this that is small goes with the edge.
constexpr int kMostEdgesOfHangingFace = 2;

// An edge that cannot be measured counts as too long, which makes CleanShortEdge leave it alone
// and return false.
bool IsLongerThan(MX_EDGE_t edge, double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool twoVertices = true;
  if (Edge::AskGeometry(edge, curve, interval) != MX_ERROR_none || curve == MX_ENTITY_null ||
      Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none)
    return true;
  // A ring edge whose interval has shrunk to almost nothing would measure as nearly zero and pass
  // for short, so the whole interval of its curve is measured instead.
  if (!twoVertices && interval.high - interval.low < kParamResolution &&
      Curve::AskInterval(curve, interval) != MX_ERROR_none)
    return true;
  double length = 0.0;
  return !CurvePolylineLength(curve, interval, length, kLengthSamples) || length > tolerance;
}

// Removes the small faces of at most two edges on the edge. False when a removal fails.
bool RemoveHangingFaces(MX_EDGE_t edge, int version, double tolerance, MX_VERTEX_t* kept,
                        bool& removed) {
  std::vector<int> faces;
  if (Edge::AskFacesVector(edge, faces) != MX_ERROR_none) return true;
  for (const MX_FACE_t face : faces) {
    int edgeCount = 0;
    bool isSmall = false;
    double value = 0.0;
    // The list was taken before any removal, so a face in it may already have gone together with
    // an earlier one.
    if (!Common::EntityExists(face) || Face::CountEdges(face, edgeCount) != MX_ERROR_none ||
        edgeCount > kMostEdgesOfHangingFace ||
        IsSmallFace(face, tolerance, isSmall, value) != MX_ERROR_none || !isSmall)
      continue;
    // The vertices have to be listed before the removal, while the face can still be asked. The
    // first of them that survives becomes the kept vertex; null stays when none does.
    std::vector<int> vertices;
    if (kept) Face::AskVerticesVector(face, vertices);
    if (RemoveSmallFace(face, version, tolerance, /*skipIfShortEdges=*/true) != MX_ERROR_none)
      return false;
    removed = true;
    if (!kept) continue;
    *kept = MX_ENTITY_null;
    for (const MX_VERTEX_t vertex : vertices) {
      if (Common::EntityExists(vertex)) {
        *kept = vertex;
        break;
      }
    }
  }
  // True also when no face qualified; `removed` tells the two cases apart, and without a removal
  // CleanShortEdge goes on to merge the vertices.
  return true;
}

// With a tolerance of 1e-3 the radius may reach 1.5e-3. A failed sampling counts as too wide,
// which keeps the passes from starting.
bool SpreadWithin(const std::vector<int>& edges, double tolerance) {
  MX_VECTOR_t centre{};
  double radius = 0.0;
  return EdgesSampleCentreAndRadius(edges, centre, radius, kSpreadSamples) == 1 &&
         radius <= kLargestSpread * tolerance;
}

// Places the vertex that is left at the centre of the curve ends, or of the closest points of the
// curves for an exact vertex, with their spread as its precision.
void Reposition(MX_VERTEX_t vertex) {
  int edgeCount = 2;
  if (Vertex::CountOrientedEdges(vertex, edgeCount) != MX_ERROR_none) return;
  MX_VECTOR_t position{};
  double radius = 0.0;
  // With one edge there is no spread to measure, so the radius stays 0 and becomes the precision.
  if (edgeCount == 1) {
    if (!OnlyEdgeEndPoint(vertex, position)) return;
  } else {
    double precision = 0.0;
    std::vector<MX_VECTOR_t> points;
    const bool exact = Vertex::AskPrecision(vertex, precision) == MX_ERROR_none &&
                       std::abs(precision) < kLinearResolution;
    const bool found = exact ? CollectCurvePairClosestPoints(vertex, MX_ENTITY_null, points, false)
                             : CollectVertexCurveEnds(vertex, MX_ENTITY_null, points, true, false);
    // Nothing has been written yet, so without points or a centre the vertex simply keeps its
    // place and precision.
    if (!found || !PointSetCentroidAxis(points, position, radius)) return;
  }
  Vertex::SetPrecisionAndMove(vertex, position, radius);
}

// The ends must come from before the merge, because the other vertex is gone afterwards. For a
// ring edge both ends are the same vertex, which is then returned.
MX_VERTEX_t OtherVertex(const Edge::VertexPair& ends, MX_VERTEX_t kept) {
  return ends[0] == kept ? ends[1] : ends[0];
}

// Records both vertices of the edge, the second only when the first could be.
void RecordVertices(VertexStates& states, const Edge::VertexPair& ends) {
  if (RecordVertexState(states, ends[0])) RecordVertexState(states, ends[1]);
}

// Whether the vertex has grown out of the bounds set by its first state.
bool OutgrewFirstState(const VertexState& state, double tolerance) {
  // With a first precision of 1e-5 and a tolerance of 1e-3 the sphere may reach 2.51e-3. Being
  // tied to the first state, this limit does not creep upwards from pass to pass.
  if (state.sphereRadius > state.initialPrecision + kLargestGrowth * tolerance) return true;
  // The division is between integers: a vertex first seen with 48 edges may gain 4 (48 / 10), and
  // with 53 edges it is out of bounds. Up to 50 edges the gain does not matter.
  return state.sphereEdgeCount > kManyEdges && state.sphereEdgeCount - state.initialEdgeCount >
                                                   state.initialEdgeCount / kEdgeGrowthDivisor;
}

}  // namespace

bool CleanShortEdge(MX_EDGE_t edge, int version, double tolerance, bool guarded,
                    bool skipLengthTest, MX_VERTEX_t* kept, std::vector<int>* reported) {
  if (reported && EmptiesReportedEdges(version)) reported->clear();
  if (!Common::EntityExists(edge)) return true;
  if (!skipLengthTest && IsLongerThan(edge, tolerance)) return false;
  bool removed = false;
  if (!RemoveHangingFaces(edge, version, tolerance, kept, removed)) return false;
  // A removed face ends the call without a vertex merge, so nothing is added to `reported` and the
  // callers get no further edges from it.
  if (removed) return true;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) return false;
  // This has to agree with `endGoes` below: the end vertex disappears and the start stays.
  if (kept) *kept = start;
  const Edge::MergeSettings settings{
      .fixPrecisions = true, .optimiseEdge = guarded, .underMark = guarded, .tolerance = 0.0};
  return Edge::MergeVerticesOf(edge, /*endGoes=*/true, settings, reported) == MX_ERROR_none;
}

bool MoveVertexToCurveEnds(MX_EDGE_t edge, int version, double tolerance,
                           std::vector<int>& failed) {
  if (!JudgesAgainstFirstStates(version))
    return CleanShortEdgeCluster(edge, version, tolerance, failed);
  failed.clear();
  VertexStates states{.version = version};
  std::set<int> seen;
  std::vector<int> candidates;

  Edge::VertexPair ends{};
  Edge::AskVertices(edge, ends);
  // The states are taken before the clean-up, since the merge changes one vertex and deletes the
  // other.
  RecordVertices(states, ends);
  MX_VERTEX_t kept = MX_ENTITY_null;
  const bool first = CleanShortEdge(edge, version, tolerance, false, false, &kept, &candidates);
  MergeVertexRecords(states, kept, OtherVertex(ends, kept));
  const bool cleanedAny = !candidates.empty();
  bool ok = first && SpreadWithin(candidates, tolerance);
  // An edge is queued only when its insertion into `seen` is its first, so one that several merges
  // report is not tried again.
  seen.insert(edge);
  seen.insert(candidates.begin(), candidates.end());

  while (ok && !candidates.empty()) {
    // Two marks are nested here: the inner one undoes a single failed edge and lets the pass go
    // on, the outer one undoes the whole pass when the vertex outgrows its bounds.
    ScopedMark pass;
    // Emptying the queue while taking it over lets the loop below collect the next pass in
    // `candidates`.
    const std::vector<int> batch = std::exchange(candidates, {});
    for (const MX_EDGE_t next : batch) {
      Edge::VertexPair nextEnds{};
      Edge::AskVertices(next, nextEnds);
      RecordVertices(states, nextEnds);
      ScopedMark mark;
      std::vector<int> reported;
      if (!CleanShortEdge(next, version, tolerance, false, false, &kept, &reported)) {
        failed.push_back(next);
        mark.RollBack();
        continue;
      }
      MergeVertexRecords(states, kept, OtherVertex(nextEnds, kept));
      if (OutgrewFirstState(states.records[kept], tolerance)) {
        ok = false;
        break;
      }
      for (const MX_EDGE_t found : reported)
        if (seen.insert(found).second) candidates.push_back(found);
    }
    if (!ok) {
      // After the roll-back the edges merged in this pass exist again, so the whole batch is
      // handed back as failed, and `ok` ends the loop.
      pass.RollBack();
      failed = batch;
    }
  }
  // The vertex is placed even after an undone pass, provided that the first clean-up reported
  // edges.
  if (cleanedAny) Reposition(kept);
  return first;
}

bool CleanShortEdgeCluster(MX_EDGE_t edge, int version, double tolerance,
                           std::vector<int>& failed) {
  failed.clear();
  MX_VERTEX_t kept = MX_ENTITY_null;
  std::vector<int> candidates;
  const bool first = CleanShortEdge(edge, version, tolerance, false, false, &kept, &candidates);
  const bool cleanedAny = !candidates.empty();
  bool ok = first && (!TestsSpreadOfReportedEdges(version) || SpreadWithin(candidates, tolerance));

  while (ok && !candidates.empty()) {
    // The yardstick is taken afresh for each pass: from 2e-4 and a tolerance of 1e-3 the vertex
    // may grow to 1.2e-3 in this pass, and the next pass starts from what it reached. A precision
    // that cannot be asked counts as 0, the strictest start.
    double precision = 0.0;
    if (Vertex::AskPrecision(kept, precision) != MX_ERROR_none) precision = 0.0;
    const std::vector<int> batch = std::exchange(candidates, {});
    std::size_t done = 0;
    for (; done < batch.size() && ok; ++done) {
      const MX_EDGE_t next = batch[done];
      ScopedMark mark;
      std::vector<int> reported;
      if (!CleanShortEdge(next, version, tolerance, false, false, &kept, &reported)) {
        failed.push_back(next);
        mark.RollBack();
        continue;
      }
      double grown = 0.0;
      if (Vertex::AskPrecision(kept, grown) == MX_ERROR_none && grown > tolerance + precision) {
        mark.RollBack();
        failed.push_back(next);
        ok = false;
        continue;
      }
      // The same edge may be queued twice here; when its turn comes again after it has gone,
      // CleanShortEdge returns true for it.
      candidates.insert(candidates.end(), reported.begin(), reported.end());
    }
    // `done` also counts the edge that broke the bound, as `continue` still runs the increment. If
    // the third of five edges breaks it, `done` is 3 and the last two are added here. After a full
    // pass the range is empty.
    failed.insert(failed.end(), batch.begin() + static_cast<std::ptrdiff_t>(done), batch.end());
    // The edges that this pass queued will get no pass of their own, so they are handed back too.
    if (!ok) failed.insert(failed.end(), candidates.begin(), candidates.end());
  }
  if (cleanedAny) Reposition(kept);
  return first;
}

bool RecordVertexState(VertexStates& states, MX_VERTEX_t vertex) {
  if (states.records.contains(vertex)) return true;
  // The tightening comes before the reading, so that the first precision, from which growth is
  // measured, is not an inflated one.
  TightenVertexPrecision(vertex, states.version, kRecordTightening);
  MX_VECTOR_t position{};
  double precision = 0.0;
  if (Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none) return false;
  int edgeCount = 0;
  // A count of 0 leaves no allowance in OutgrewFirstState: above 50 edges, any gain is then too
  // much.
  if (Vertex::CountOrientedEdges(vertex, edgeCount) != MX_ERROR_none) edgeCount = 0;
  // The sphere starts out equal to the first state, so a vertex that has just been recorded is
  // within its bounds.
  states.records[vertex] = {.initialEdgeCount = edgeCount,
                            .initialPrecision = precision,
                            .initialPosition = position,
                            .sphereEdgeCount = edgeCount,
                            .sphereRadius = precision,
                            .sphereCentre = position};
  return true;
}

}  // namespace mendrix
