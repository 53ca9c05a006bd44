/*
 * Collapses a short edge by merging its two vertices, after tests that keep the collapse from
 * crushing a small face or a neighbouring edge. CollapseShortEdge runs these tests on the
 * unchanged model and sets a mark only for the merge itself. CollapseShortEdgesAtVertex looks for
 * a candidate among the edges of a vertex, hands it to CollapseShortEdge and stops at the first
 * success. MergeEdgeVertices works from the other side: it wants a given sphere for a vertex and
 * merges edges only when they stand in the way.
 */
#include "core/healutil/merging/short_edge_collapse.h"

#include <algorithm>
#include <vector>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/util/geometry/spheres.h"
#include "kernel/codes.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/throwing/measures.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// How far the samples of a collapsible edge may spread, in tolerances.
constexpr double kLargestSpread = 1.2;
constexpr int kSpreadSteps = 10;
// The sampling tolerance of a twin edge, in tolerances, and its floor.
constexpr double kTwinSampling = 0.2;
// The floor takes over for tolerances below 5e-8, where a fifth of the tolerance would be finer
// than 1e-8.
constexpr double kLeastTwinSampling = 1e-8;
// A twin that reaches this many enclosing radii from the centre is a real loop.
constexpr double kTwinReach = 5.0;
constexpr std::size_t kMostEdgesOfSmallFace = 3;
// The sampling tolerance of edges inside a new vertex sphere, in tolerances.
constexpr double kInsideSampling = 0.05;

bool SkipsSmallFaceTestOnSeams() { return BehaviourAtLeast(Release(34, 0, 4)); }
bool RefusesSpreadEdges() { return BehaviourAtLeast(Release(31, 0, 0)); }
bool MergesWithPrecisionRepair() { return BehaviourAtLeast(Release(37, 0, 0)); }
// This one goes by the version passed in, while the three above ask for the behaviour in effect.
bool TestsEnclosingSphere(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }

// Whether a face of at most three edges on the edge has two neighbouring edges that run together,
// so that the collapse would crush it. Throws mnd_unexpected when the kernel cannot be asked.
bool BoundsCrushableFace(MX_EDGE_t edge, double tolerance) {
  std::vector<int> faces;
  ToMXApi::Edge::AskFacesVector(edge, faces);
  for (const MX_FACE_t face : faces) {
    const KernelIntArray edges = MXCall::FaceAskEdges(face);
    const std::size_t count = edges.size();
    if (count > kMostEdgesOfSmallFace) continue;
    // The remainder closes the circle: three edges give the pairs 0-1, 1-2 and 2-0. One close pair
    // on one small face is enough to stop the collapse.
    for (std::size_t i = 0; i < count; ++i)
      if (MXCall::EdgeDistanceEitherWay(edges[i], edges[(i + 1) % count]) <= tolerance) return true;
  }
  return false;
}

// A failed query counts as no seam, so the small-face test still runs for that edge.
bool LiesOnSeam(MX_EDGE_t edge) {
  bool degenerate = false;
  return ToMXApi::Edge::AreCurvesDegenerate(edge, degenerate) == MX_ERROR_none && degenerate;
}

// Whether a twin of the edge between the same vertices stops the collapse.
enum class Twins { kNone, kDeclined, kQueryFailed };

// Merging the two vertices would turn a second edge between them into a ring. With `checkParallel`
// a twin that goes far enough out may become one; a twin that stays near would shrink to a tiny
// loop, so it stops the collapse.
Twins TestTwins(MX_EDGE_t edge, const ToMXApi::Edge::VertexPair& ends, const MX_VECTOR_t& centre,
                double radius, double tolerance, bool checkParallel) {
  std::vector<int> atStart;
  std::vector<int> atEnd;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(ends[0], atStart) != MX_ERROR_none ||
      ToMXApi::Vertex::AskOrientedEdgesVector(ends[1], atEnd) != MX_ERROR_none) {
    return Twins::kQueryFailed;
  }
  // A vertex with a single edge has no room for a twin, as that edge is the one to be collapsed.
  if (atStart.size() <= 1 || atEnd.size() <= 1) return Twins::kNone;
  // Squares are compared to spare the roots: a radius of 1e-3 gives a reach of 5e-3, and so 2.5e-5
  // here.
  const double reachSquared = (kTwinReach * radius) * (kTwinReach * radius);
  for (const MX_EDGE_t twin : atStart) {
    if (twin == edge || std::ranges::find(atEnd, twin) == atEnd.end()) continue;
    if (!checkParallel) return Twins::kDeclined;
    std::vector<MX_VECTOR_t> samples;
    // A twin that cannot be sampled is treated as one that stays near.
    if (!SampleEdgeChordal(twin, std::max(kTwinSampling * tolerance, kLeastTwinSampling), samples))
      return Twins::kDeclined;
    const bool staysNear = std::ranges::all_of(samples, [&](const MX_VECTOR_t& sample) {
      return DistanceSquared(sample, centre) < reachSquared;
    });
    // One sample outside the reach is enough to make the twin a real loop, and the search goes on
    // with the next edge.
    if (staysNear) return Twins::kDeclined;
  }
  return Twins::kNone;
}

// Returns the kernel's code, so that the caller can decide on the roll-back; it sets no mark
// itself.
int MergeKeeping(MX_EDGE_t edge, MX_VERTEX_t kept, MX_VERTEX_t gone, double tolerance,
                 double largerPrecision, double distance) {
  if (MergesWithPrecisionRepair()) {
    std::vector<int> blocking;
    return ToMXApi::Edge::MergeVertices(
        edge, gone, {.fixPrecisions = true, .optimiseEdge = true, .tolerance = tolerance},
        &blocking);
  }
  if (const int code = ToMXApi::Edge::MergeVertices(edge, gone)) return code;
  // The larger precision plus the distance covers both old spheres from the old position of the
  // kept vertex: 2e-5 and 3e-5 at a distance of 1e-4 give 1.3e-4. The optimising step then works
  // from this generous value, so it has to come second.
  ToMXApi::Vertex::SetPrecision(kept, largerPrecision + distance);
  return ToMXApi::Vertex::OptimisePrecision(kept, tolerance);
}

bool SamplesInside(const std::vector<MX_VECTOR_t>& samples, const MX_VECTOR_t& centre,
                   double radius) {
  return std::ranges::all_of(samples, [&](const MX_VECTOR_t& sample) {
    return DistanceSquared(sample, centre) < radius * radius;
  });
}

// Merges into the vertex the far vertices of its edges that lie inside the new sphere.
bool MergeEdgesInside(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double tolerance,
                      int version) {
  // The edges are listed once, before the first merge. There is no mark in here: MergeEdgeVertices
  // holds the one that undoes these merges if they do not help.
  std::vector<int> edges;
  ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
  bool merged = false;
  for (const MX_EDGE_t edge : edges) {
    if (ToMXApi::Edge::CheckVertexSeparation(edge, tolerance) != MX_FAULT_vertices_touch) continue;
    MX_VERTEX_t far = MX_ENTITY_null;
    MX_VECTOR_t farPosition{};
    double farPrecision = 0.0;
    std::vector<MX_VECTOR_t> samples;
    if (ToMXApi::Edge::AskOtherVertex(edge, vertex, far) != MX_ERROR_none ||
        ToMXApi::Vertex::AskPrecisionAndPosition(far, farPosition, farPrecision) != MX_ERROR_none ||
        !SampleEdgeChordal(edge, kInsideSampling * tolerance, samples)) {
      continue;
    }
    MX_VECTOR_t centre = position;
    double radius = tolerance;
    // The sphere of the two vertices leaves room for an edge that bulges out on the far side. When
    // it cannot be built, both values are set back to the new vertex sphere, which is also what is
    // used before 26.0.
    if (TestsEnclosingSphere(version) &&
        !EnclosingSphereOfTwo(position, tolerance, farPosition, farPrecision, centre, radius)) {
      centre = position;
      radius = tolerance;
    }
    // A refused merge is passed over, and the remaining edges still get their turn.
    if (SamplesInside(samples, centre, radius) &&
        ToMXApi::Edge::MergeVertices(edge, far, {.fixPrecisions = true}) == MX_ERROR_none) {
      merged = true;
    }
  }
  return merged;
}

}  // namespace

bool CollapseShortEdge(KeptVertex keep, MX_EDGE_t edge, double tolerance, bool checkParallel) {
  // The face test comes first because it can rule the collapse out before anything else is
  // measured. From 34.0.4 an edge on a seam skips it.
  if ((!SkipsSmallFaceTestOnSeams() || !LiesOnSeam(edge)) && BoundsCrushableFace(edge, tolerance))
    return false;

  ToMXApi::Edge::VertexPair ends{};
  const int endsCode = ToMXApi::Edge::AskVertices(edge, ends);
  MX_VECTOR_t centre{};
  double spread = 0.0;
  // The spread counts only when the sampling succeeded; with a tolerance of 1e-3 the limit is
  // 1.2e-3. Before 31.0 the edge goes on to the other tests regardless.
  if (EdgeSampleCentreAndRadius(edge, centre, spread, kSpreadSteps) == 1 &&
      spread > kLargestSpread * tolerance && RefusesSpreadEdges()) {
    return false;
  }
  if (endsCode != MX_ERROR_none) return false;

  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool queriesFailed = ToMXApi::Vertex::AskPrecisionAndPosition(ends[0], positions[0],
                                                                precisions[0]) != MX_ERROR_none ||
                       ToMXApi::Vertex::AskPrecisionAndPosition(ends[1], positions[1],
                                                                precisions[1]) != MX_ERROR_none;
  double radius = 0.0;
  if (!queriesFailed)
    EnclosingSphereOfTwo(positions[0], precisions[0], positions[1], precisions[1], centre, radius);
  const Twins twins = queriesFailed
                          ? Twins::kNone
                          : TestTwins(edge, ends, centre, radius, tolerance, checkParallel);
  queriesFailed = queriesFailed || twins == Twins::kQueryFailed;

  bool twoVertices = true;
  queriesFailed =
      ToMXApi::Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none || queriesFailed;
  // Failed queries are gathered and judged here, ahead of the twin result, so that a failure gives
  // false and is not taken for an edge left alone on purpose.
  if (queriesFailed) return false;
  if (twins == Twins::kDeclined) return true;
  if (!twoVertices) return false;

  double distance = 0.0;
  if (!VertexDistance(ends[0], ends[1], distance)) return false;
  if (ends[0] == MX_ENTITY_null || ends[1] == MX_ENTITY_null) return true;

  ScopedMark mark;
  // The enumerator doubles as an index into the ends: kEnd is 1, so ends[1] stays and ends[0]
  // goes.
  const int kept = static_cast<int>(keep);
  const int code = MergeKeeping(edge, ends[kept], ends[1 - kept], tolerance,
                                std::max(precisions[0], precisions[1]), distance);
  // A merge can fail after it has changed the model, for instance in the precision step before
  // 37.0, so any code but success is rolled back.
  if (code != MX_ERROR_none) mark.RollBack();
  return mark.Exists() && code == MX_ERROR_none;
}

bool CollapseShortEdgesAtVertex(MX_VERTEX_t vertex, double tolerance, MX_EDGE_t excluded,
                                bool useLengths) {
  std::vector<int> edges;
  double precision = 0.0;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) {
    return false;
  }
  for (const MX_EDGE_t edge : edges) {
    if (edge == excluded) continue;
    ToMXApi::Edge::VertexPair ends{};
    if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none) continue;
    const MX_VERTEX_t far = ends[0] == vertex ? ends[1] : ends[0];
    double farPrecision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(far, farPrecision) != MX_ERROR_none) continue;
    double separation = kLinearResolution;
    // With a tolerance of 1e-3 and a precision of 2e-4, an edge 5e-4 long needs 7e-4 in all and is
    // tested with a separation of 8e-4. One 9e-4 long needs 1.1e-3 and keeps the narrow
    // separation.
    if (useLengths && tolerance > AskEdgeLength(edge, /*nominal=*/false) + precision)
      separation = tolerance - precision;
    if (ToMXApi::Edge::CheckVertexSeparation(edge, separation) != MX_FAULT_vertices_touch) continue;
    const KeptVertex keep = ends[0] == vertex ? KeptVertex::kStart : KeptVertex::kEnd;
    // The list of edges was taken before this collapse, so the search ends with the first success.
    if (CollapseShortEdge(keep, edge, tolerance, /*checkParallel=*/false)) return true;
  }
  return false;
}

bool MergeEdgeVertices(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double tolerance,
                       int version) {
  ScopedMark mark;
  if (!mark.Exists()) return false;
  if (ToMXApi::Vertex::SetPrecisionAndMove(vertex, position, tolerance) == MX_ERROR_none)
    return true;
  // This takes back whatever the refused attempt left, so that the merges start from the model as
  // it came in.
  mark.RollBack();
  if (!MergeEdgesInside(vertex, position, tolerance, version)) return false;
  // The second attempt is worth making only because merges have removed some of the vertices in
  // the way. If it is refused too, the same mark undoes those merges as well.
  if (ToMXApi::Vertex::SetPrecisionAndMove(vertex, position, tolerance) == MX_ERROR_none)
    return true;
  mark.RollBack();
  return false;
}

}  // namespace mendrix
