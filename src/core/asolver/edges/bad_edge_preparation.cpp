/*
 * Judges whether an edge's present curve fits its faces, and adjusts vertices by the points where
 * curves cross. Growth works on two levels: ResetBadEdgeFinPrecision sets a mark and walks the
 * fins beside the edge, GrowFinVertexPrecisions treats one of them, and one failure there undoes
 * the growth for the whole edge. ResetBadEdgeVertexPrecision instead moves a vertex to the mean of
 * the crossings that IntersectEdgeCurvesAtVertex finds for pairs of its edges. RecordRemovedEdge
 * compares lists gathered before a deletion with what still exists after it. The functions share
 * no state, and the version passed in switches single rules on or off.
 */
#include "core/asolver/edges/bad_edge_preparation.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <utility>

#include <vormel/errors.h>
#include <vormel/intersect.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/util/geometry/spheres.h"
#include "core/util/topology/closest_params.h"
#include "core/util/topology/construction.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/intersection.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/type.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// From 36.0 a neighbouring fin is grown over also when its edge is tolerant.
bool GrowsOverTolerantNeighbours(int version) {
  // Before this release ResetBadEdgeFinPrecision skips a neighbour whose edge precision is above
  // kExactPrecision, so crossings with its curve neither grow a vertex nor block.
  return IsVersionAtLeast(version, Release(36, 0, 0));
}
// From 31.0 a crossing where the curves overlap blocks, the precision is not optimised after a
// large growth.
bool BlocksAtOverlaps(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }
// From 32.1.7 no grown precision is below this.
bool HasLeastGrownPrecision(int version) { return IsVersionAtLeast(version, Release(32, 1, 7)); }
constexpr double kLeastGrownPrecision = 5e-8;

// How far a vertex may be grown, as a multiple of its precision.
constexpr double kGrowthLimitFactor = 1000.0;
// Before 31.0, a growth beyond this multiple is optimised back down.
constexpr double kOptimiseAfterGrowthFactor = 5.0;

// A smooth edge on a blend may carry an intersection curve of other surfaces.
constexpr double kBlendSmoothAngle = 3.0 * kOneDegree;

// The crossing nearest the vertex counts when it is this near.
constexpr double kCrossingNearVertex = 0.001;
// A spread of crossings this many times the vertex precision is too large to take over.
constexpr double kLargestSpreadFactor = 10.0;

// Leaves offFaces as it came in whenever a query fails or either list is too short to compare, so
// the caller has to set it to false first.
void ClassifyIntersectionCurve(MX_EDGE_t edge, MX_CURVE_t curve, bool& offFaces) {
  std::vector<int> surfs, dependents;
  if (Edge::AskFaceSurfsVector(edge, surfs) != MX_ERROR_none || surfs.size() < 2) return;
  if (Geom::AskDependentsVector(curve, dependents) != MX_ERROR_none) return;
  // An intersection curve without its two surfaces says nothing of the faces.
  if (dependents.size() < 2) return;
  if (surfs.size() == 2) {
    // Both pairs are sorted because the order of faces and of dependents carries no meaning:
    // surfaces 7 and 4 match dependents 4 and 7, while dependents 4 and 9 put the curve off the
    // faces.
    const auto [lowSurf, highSurf] = std::minmax(surfs[0], surfs[1]);
    const auto [lowDependent, highDependent] = std::minmax(dependents[0], dependents[1]);
    offFaces = lowSurf == highSurf ? lowSurf != lowDependent
                                   : lowSurf != lowDependent || highSurf != highDependent;
  } else {
    // With more than two face surfaces no pairing is possible, so one dependent that is not among
    // them is enough.
    offFaces = std::ranges::any_of(dependents, [&](int dependent) {
      return std::ranges::find(surfs, dependent) == surfs.end();
    });
  }
  if (!offFaces) return;
  // Looks at the first two dependents alone, those the two-surface comparison above also uses.
  const bool onBlend = std::ranges::any_of(dependents | std::views::take(2), [](int dependent) {
    return Common::AskEntityClass(dependent) == MX_CLASS_blendsf;
  });
  if (!onBlend) return;
  bool smooth = false;
  // A failed smoothness query counts as smooth. The curve then passes as lying on its faces, and
  // the edge is spared the treatment for curves off them.
  if (Edge::IsSmooth(edge, kBlendSmoothAngle, smooth) != MX_ERROR_none || smooth) offFaces = false;
}

}  // namespace

// Both results are cleared before the first query, so each early return reports a plain "no".
// Elementary curves return without a look at the faces, which means offFaces is never true
// together with elementary.
void PrepareBadEdge(MX_EDGE_t edge, bool& elementary, bool& offFaces) {
  elementary = false;
  offFaces = false;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_CLASS_t curveClass = MX_CLASS_none;
  if (Edge::AskCurve(edge, curve) != MX_ERROR_none ||
      Common::AskEntityClass(curve, curveClass) != MX_ERROR_none) {
    return;
  }
  switch (curveClass) {
    case MX_CLASS_line:
    case MX_CLASS_circle:
    case MX_CLASS_ellipse: elementary = true; return;
    case MX_CLASS_spcurve: {
      std::vector<int> surfs;
      MX_SURF_t surf = MX_ENTITY_null;
      if (Edge::AskFaceSurfsVector(edge, surfs) != MX_ERROR_none ||
          Common::AskSPCurveSurf(curve, surf) != MX_ERROR_none) {
        return;
      }
      // An SP-curve is bound to one surface, so it is enough that this surface belongs to one of
      // the edge's faces.
      offFaces = std::ranges::find(surfs, surf) == surfs.end();
      return;
    }
    case MX_CLASS_icurve: ClassifyIntersectionCurve(edge, curve, offFaces); return;
    default: return;
  }
}

// Takes the crossings of the new curve with the fin's own curve one by one. A crossing inside
// either end vertex's sphere needs nothing; otherwise the nearer vertex is grown over it. Changes
// are applied at once, so on false or `blocked` some vertices may already have been altered and
// the caller must roll back.
bool GrowFinVertexPrecisions(int version, MX_FIN_t fin, MX_CURVE_t curve,
                             const MX_INTERVAL_t& interval, double tolerance,
                             std::set<int>& vertices, bool& blocked) {
  std::array<MX_VERTEX_t, 2> ends{};
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  if (Fin::AskVerticesInDirection(fin, ends[0], ends[1]) != MX_ERROR_none) return false;
  for (int i = 0; i < 2; ++i) {
    if (Vertex::AskPrecisionAndPosition(ends[i], positions[i], precisions[i]) != MX_ERROR_none)
      return false;
  }
  MX_CURVE_t finCurve = MX_ENTITY_null;
  MX_INTERVAL_t finInterval{};
  bool sense = true;
  if (Fin::AskOrientedGeometry(fin, finCurve, finInterval, sense) != MX_ERROR_none) return false;
  std::vector<MX_VECTOR_t> crossings;
  std::vector<MX_MEETING_t> kinds;
  if (Curve::IntersectCurvePoints(curve, interval, finCurve, finInterval, crossings, kinds) !=
      MX_ERROR_none) {
    return false;
  }
  const double least = HasLeastGrownPrecision(version) ? kLeastGrownPrecision : 0.0;
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    const MX_VECTOR_t& crossing = crossings[i];
    // An overlap is a stretch and not a point, so covering its ends with vertex spheres would not
    // cover the curve between them.
    if (BlocksAtOverlaps(version) && i < kinds.size() &&
        (kinds[i] == MX_MEETING_overlap_start || kinds[i] == MX_MEETING_overlap_end)) {
      blocked = true;
      break;
    }
    const std::array<double, 2> distances{DistanceSquared(crossing, positions[0]),
                                          DistanceSquared(crossing, positions[1])};
    // Squares are compared to avoid the roots; a crossing exactly on the sphere counts as covered.
    if (distances[0] <= precisions[0] * precisions[0] ||
        distances[1] <= precisions[1] * precisions[1]) {
      continue;
    }
    const int nearer = distances[0] < distances[1] ? 0 : 1;
    const double precision = precisions[nearer];
    // The smaller bound wins. With a tolerance of 1e-4, a vertex of precision 1e-8 may grow to
    // 1e-5 and one of 1e-6 to 1e-4, not to 1e-3.
    const double limit = std::min(kGrowthLimitFactor * precision, tolerance);
    MX_VECTOR_t centre = positions[nearer];
    double radius = precision;
    GrowSphereToPoint(centre, radius, crossing);
    // Listed before the limit test, so a vertex that then blocks is in the set too.
    vertices.insert(ends[nearer]);
    // Raised before it is compared with the limit, so the floor cannot carry a vertex past its
    // limit.
    radius = std::max(radius, least);
    if (radius > limit ||
        Vertex::SetPrecisionAndMove(ends[nearer], centre, radius) != MX_ERROR_none) {
      blocked = true;
      break;
    }
    // With a precision of 1e-8, a radius of 6e-8 is optimised and one of 4e-8 is kept.
    if (!BlocksAtOverlaps(version) && radius > kOptimiseAfterGrowthFactor * precision)
      Vertex::OptimiseAndSetPrecision(ends[nearer]);
  }
  return true;
}

bool ResetBadEdgeFinPrecision(int version, MX_EDGE_t edge, MX_CURVE_t curve, double tolerance,
                              std::set<int>& vertices) {
  vertices.clear();
  MX_INTERVAL_t interval{};
  std::array<double, 2> distances{};
  std::vector<int> fins;
  if (EdgeIntervalOnCurve(curve, edge, interval, distances) != MX_ERROR_none ||
      Edge::AskFinsVector(edge, fins) != MX_ERROR_none) {
    return false;
  }
  // Set after the queries that can fail without having changed anything; from here each failure
  // must reach the rollback below.
  ScopedMark mark;
  bool good = true;
  for (const MX_FIN_t fin : fins) {
    std::array<MX_FIN_t, 2> neighbours{};
    if (Fin::AskNextInLoop(fin, neighbours[0]) != MX_ERROR_none ||
        Fin::AskPreviousInLoop(fin, neighbours[1]) != MX_ERROR_none) {
      good = false;
      break;
    }
    for (const MX_FIN_t neighbour : neighbours) {
      // A loop of a single fin has that fin as its own next and previous, and the edge must not be
      // measured against itself.
      if (neighbour == fin) continue;
      double precision = 0.0;
      // A neighbour that cannot be asked is passed over and does not fail the edge.
      if (Fin::AskEdgePrecision(neighbour, precision) != MX_ERROR_none) continue;
      if (!GrowsOverTolerantNeighbours(version) && precision > kExactPrecision) continue;
      bool blocked = false;
      if (!GrowFinVertexPrecisions(version, neighbour, curve, interval, tolerance, vertices,
                                   blocked) ||
          blocked) {
        good = false;
        break;
      }
    }
    if (!good) break;
  }
  if (!good) mark.RollBack();
  return good;
}

int IntersectEdgeCurvesAtVertex(MX_VERTEX_t vertex, MX_EDGE_t first, MX_EDGE_t second,
                                MX_VECTOR_t& point) {
  constexpr int kNoCrossing = 1;
  point = {};
  MX_CURVE_t firstCurve = MX_ENTITY_null, secondCurve = MX_ENTITY_null;
  std::vector<MX_VECTOR_t> crossings;
  if (Edge::AskCurve(first, firstCurve) != MX_ERROR_none ||
      Edge::AskCurve(second, secondCurve) != MX_ERROR_none ||
      Curve::IntersectCurveWithin(firstCurve, secondCurve, crossings) != MX_ERROR_none ||
      crossings.empty()) {
    return kNoCrossing;
  }
  // A sole crossing is taken as it is; the distance to the vertex decides just between several.
  if (crossings.size() == 1) {
    point = crossings[0];
    return MX_ERROR_none;
  }
  MX_VECTOR_t position{};
  if (Vertex::AskPosition(vertex, position) != MX_ERROR_none) return kNoCrossing;
  const auto nearest = std::ranges::min_element(crossings, {}, [&](const MX_VECTOR_t& crossing) {
    return DistanceSquared(crossing, position);
  });
  // Crossings 0.0004 and 0.2 away give the first one; with 0.003 and 0.2 there is none.
  if (Distance(*nearest, position) >= kCrossingNearVertex) return kNoCrossing;
  point = *nearest;
  return MX_ERROR_none;
}

int ResetBadEdgeVertexPrecision(int, MX_VERTEX_t vertex) {
  constexpr int kTooFewEdges = 1;
  std::vector<int> edges;
  Vertex::AskOrientedEdgesVector(vertex, edges);
  const std::size_t n = edges.size();
  if (n < 2) return kTooFewEdges;
  // More than four edges are left alone, which still counts as success.
  if (n > 4) return MX_ERROR_none;
  using Pairs = std::vector<std::pair<int, int>>;
  const Pairs pairs = n == 2   ? Pairs{{0, 1}}
                      : n == 3 ? Pairs{{0, 1}, {1, 2}, {2, 0}}
                               : Pairs{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  std::vector<MX_VECTOR_t> points;
  for (const auto& [a, b] : pairs) {
    MX_VECTOR_t point{};
    if (IntersectEdgeCurvesAtVertex(vertex, edges[a], edges[b], point) == MX_ERROR_none) {
      points.push_back(point);
    } else if (n == 2) {
      // Two edges have just this one pair, so without a crossing the vertex stays where it is.
      // With three or four edges a missing pair is skipped and the mean is formed from the others.
      return MX_ERROR_none;
    }
  }
  if (points.empty()) return MX_ERROR_none;
  MX_VECTOR_t mean{};
  for (const MX_VECTOR_t& point : points) mean += point;
  mean /= static_cast<double>(points.size());
  double spread = 0.0;
  if (n > 2) {
    for (const MX_VECTOR_t& point : points) spread = std::max(spread, Distance(point, mean));
  }
  ReplaceVertexPointKeepingAttribs(vertex, mean);
  double precision = 0.0;
  // With a precision of 1e-5, a spread of 4e-5 becomes the new precision, while 5e-6 is covered
  // already and 2e-4 is beyond the tenfold bound.
  if (Vertex::AskPrecision(vertex, precision) == MX_ERROR_none && spread > precision &&
      spread < kLargestSpreadFactor * precision) {
    Vertex::SetPrecision(vertex, spread);
  }
  return MX_ERROR_none;
}

// Must run after the deletion, with vertices and faces asked before it, since a deleted edge can
// no longer name them.
int RecordRemovedEdge(MX_EDGE_t edge, const std::array<MX_VERTEX_t, 2>& vertices,
                      const std::vector<int>& faces, std::vector<RemovedEdgeRecord>& removed) {
  MX_CLASS_t edgeClass = MX_CLASS_none;
  const int code = Common::AskEntityClass(edge, edgeClass);
  if (code == MX_ERROR_none && edgeClass == MX_CLASS_edge) return MX_ERROR_none;
  // A tag that answers with another class counts as gone as well.
  const auto gone = [](MX_ENTITY_t entity, MX_CLASS_t expected) {
    MX_CLASS_t found = MX_CLASS_none;
    return Common::AskEntityClass(entity, found) != MX_ERROR_none || found != expected;
  };
  RemovedEdgeRecord record{.edge = edge};
  for (const MX_FACE_t face : faces) {
    if (gone(face, MX_CLASS_face)) record.faces.push_back(face);
  }
  for (int i = 0; i < 2; ++i) {
    const MX_VERTEX_t vertex = vertices[i];
    // A closed edge names the same vertex twice: {12, 12} is examined and recorded once.
    if (vertex == MX_ENTITY_null || (i == 1 && vertex == vertices[0])) continue;
    if (gone(vertex, MX_CLASS_vertex)) record.vertices.push_back(vertex);
  }
  removed.push_back(std::move(record));
  return code;
}

}  // namespace mendrix
