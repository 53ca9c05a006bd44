// Short edges of a region, and whole ends, collapsed into single vertices; and the change records
// that a merge of vertices leaves in the manager.
#include <algorithm>
#include <set>

#include "api/version.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/point_set.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/util/geometry/spheres.h"
#include "kernel/edge/category.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/edge/zip.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// Decides whether the short edges of a region can shrink to a vertex and carries this out for a
// single edge, for a pair of edges or for a whole end. A collapse first measures, then merges
// vertices, and then gives the surviving vertex a sphere limited by the zip tolerance. Positions
// and precisions are read before the merge, because afterwards one of the vertices is gone.
// Release checks choose between behaviours, so the same geometry can give different results at
// different values of version.
constexpr double kExactPrecision = 5e-9;
constexpr double kTinyPrecision = 1e-8;
constexpr double kRaisedPrecision = 5e-8;
constexpr double kWithin = 1e-8;
constexpr double kEndSphereFactor = 1.1;
constexpr int kRingSamples = 10;
constexpr int kPrecisionSteps = 32;

bool MeasuresRingsAlong(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool IgnoresRaiseFailure(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
// Runs opposite to its neighbours: true before 34.0.4, the release at which EnsuresTolerantPair
// becomes true, so exactly one of the two holds for a given version.
bool OptimisesPartnerAtLastPair(int version) {
  return !IsVersionAtLeast(version, Release(34, 0, 4));
}
bool EnsuresTolerantPair(int version) { return IsVersionAtLeast(version, Release(34, 0, 4)); }
bool KeepsCoincidentEnd(int version) { return IsVersionAtLeast(version, Release(37, 0, 7)); }
bool MergesEveryEndEdge(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }

}  // namespace

// The return value says whether the question could be answered, and collapsible holds the answer.
// With optimise set the call may change the precision of the edge's vertices, although the method
// is const.
bool NarrowRegion::IsEdgeCollapsible(MX_EDGE_t edge, double bound, bool& collapsible,
                                     bool optimise) const {
  collapsible = false;
  double precision = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  if (bound <= precision) {
    collapsible = ToMXApi::Edge::CheckVertexSeparation(edge, 0.0) == MX_FAULT_vertices_touch;
    return true;
  }
  ToMXApi::Edge::VertexPair vertices{};
  if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none) return false;
  // Has to come before the precisions are read, since they enter the overlap test below.
  if (optimise) {
    for (const MX_VERTEX_t vertex : vertices) ToMXApi::Vertex::OptimiseAndSetPrecision(vertex);
  }
  double first = 0.0, second = 0.0, span = 0.0;
  if (ToMXApi::Vertex::AskPrecision(vertices[0], first) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecision(vertices[1], second) != MX_ERROR_none) {
    return false;
  }
  // An edge that closes on one vertex has no gap between its ends, so from 30.0.0 its size is
  // taken along the curve instead.
  const bool measured = vertices[0] == vertices[1] && MeasuresRingsAlong(version)
                            ? EdgePolylineLength(edge, span, kRingSamples)
                            : VertexDistance(vertices[0], vertices[1], span);
  if (!measured) return false;
  // Each vertex counts with at least the bound as its radius, and the two spheres must overlap.
  // With bound 0.01 and precisions 0.002 and 0.015 the sum is 0.025: a span of 0.02 can collapse,
  // one of 0.03 cannot.
  collapsible = std::max(first, bound) + std::max(second, bound) > span;
  return true;
}

bool NarrowRegion::TryCollapseShortEdge(MX_EDGE_t edge, double zipTolerance, double bound,
                                        bool& collapsed) {
  collapsed = false;
  bool collapsible = false;
  if (!IsEdgeCollapsible(edge, bound, collapsible, true)) return false;
  // An edge too long to collapse is a success with collapsed still false; a false return means
  // that the measuring or the collapse failed.
  if (!collapsible) return true;
  collapsed = CollapseShortEdge(edge, true, zipTolerance, version);
  return collapsed;
}

// A careful collapse keeps the second vertex and gives it the sphere that holds the ends of every
// curve that meets it, within the zip tolerance.
bool NarrowRegion::CollapseShortEdge(MX_EDGE_t edge, bool careful, double zipTolerance,
                                     int version) {
  MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPair(edge, first, second) != MX_ERROR_none ||
      first == MX_ENTITY_null || second == MX_ENTITY_null || first == second) {
    return false;
  }
  if (!careful) return ToMXApi::Edge::MergeVertices(edge, first) == MX_ERROR_none;

  double precisions[2] = {};
  const MX_VERTEX_t both[2] = {first, second};
  for (int k = 0; k < 2; ++k) {
    if (ToMXApi::Vertex::AskPrecision(both[k], precisions[k]) != MX_ERROR_none) return false;
    // The array keeps the precisions read before this raise, so the sphere below is sized by the
    // original values. Before 26.0.0 a failed raise ends the collapse.
    if (precisions[k] < kTinyPrecision &&
        ToMXApi::Vertex::SetPrecision(both[k], kRaisedPrecision) != MX_ERROR_none &&
        !IgnoresRaiseFailure(version)) {
      return false;
    }
  }
  std::vector<MX_VECTOR_t> ends;
  MX_VECTOR_t centre{};
  double radius = 0.0;
  // Curve ends are gathered at both vertices while both still exist.
  if (!CollectVertexCurveEndsAll(first, ends, true, true) ||
      !CollectVertexCurveEndsAll(second, ends, true, true) ||
      !PointSetCentroidAxis(ends, centre, radius)) {
    return false;
  }
  if (ToMXApi::Edge::MergeVertices(edge, first) != MX_ERROR_none) return false;
  // With radius 0.003 and precisions 0.001 and 0.004 the sphere is 0.004: it is never smaller than
  // either vertex had at the start.
  const double sphere = std::max({radius, precisions[0], precisions[1]});
  if (sphere - zipTolerance > kWithin) return false;
  if (!MergeEdgeVertices(second, centre, sphere, version)) return false;
  ToMXApi::Vertex::OptimiseAndSetPrecision(second);
  return true;
}

bool NarrowRegion::CollapseShortPair(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness token,
                                     bool lastPair, double zipTolerance, double distance,
                                     bool& aCollapsed, bool& bCollapsed) {
  aCollapsed = bCollapsed = false;
  if (!lastPair) {
    if (!TryCollapseShortEdge(a, zipTolerance, distance, aCollapsed)) return false;
    // Collapsing a can take b with it; b then counts as collapsed and must not be queried again.
    if (aCollapsed && !IsEntity(b)) {
      bCollapsed = true;
      return true;
    }
    return TryCollapseShortEdge(b, zipTolerance, distance, bCollapsed);
  }

  bool aShort = false, bShort = false;
  if (!IsEdgeCollapsible(a, distance, aShort, true) ||
      !IsEdgeCollapsible(b, distance, bShort, OptimisesPartnerAtLastPair(version))) {
    return false;
  }
  if (!aShort && !bShort) return true;
  MX_VERTEX_t shared = MX_ENTITY_null, secondShared = MX_ENTITY_null;
  if (ToMXApi::Edge::AskSharedVertex(a, b, shared, secondShared) != MX_ERROR_none) return false;

  // Edges without a common vertex collapse one by one, and a failure at a leaves b unattempted.
  if (shared == MX_ENTITY_null) {
    bool answer = true;
    if (aShort) answer = aCollapsed = CollapseShortEdge(a, true, zipTolerance, version);
    if (bShort && answer && IsEntity(b)) {
      answer = bCollapsed = CollapseShortEdge(b, true, zipTolerance, version);
    }
    return answer;
  }
  // Edges that share a vertex are zipped together, and the one collapse that follows stands for
  // both, so both have to be short.
  if (aShort != bShort) return false;
  if (EnsuresTolerantPair(version)) {
    EnsureTolerantEdgePrecision(a, distance);
    EnsureTolerantEdgePrecision(b, distance);
  }
  if (ToMXApi::Edge::Zip(a, b, version, seed, token, false) != MX_ERROR_none) return false;
  if (!CollapseShortEdge(a, true, zipTolerance, version)) return false;
  aCollapsed = bCollapsed = true;
  return true;
}

bool NarrowRegion::EnsureTolerantEdgePrecision(MX_EDGE_t edge, double bound) {
  double precision = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  // True also means that nothing had to be raised: the precision is already above 5e-9, or the
  // flag from IsType3701 is not set.
  if (precision > kExactPrecision) return true;
  bool oneFin = false;
  if (ToMXApi::Edge::IsType3701(edge, oneFin) != MX_ERROR_none) return false;
  if (!oneFin) return true;
  return ToMXApi::Edge::SetPrecisionChecked(edge, kRaisedPrecision, bound, nullptr, nullptr, true,
                                            kPrecisionSteps) == MX_ERROR_none;
}

void NarrowRegion::RecordVertexMerge(NarrowFeatureManager& manager, MX_VERTEX_t shared,
                                     MX_VERTEX_t farA, MX_VERTEX_t farB, bool flagA, bool flagB) {
  // Each record names the vertex that gives way first and its replacement second. With both flags
  // set, the replacement is the first live one of shared, farA and farB: if only farB lives,
  // shared and farA are both recorded as replaced by it. If none lives, nothing is recorded.
  if (!(flagA && flagB)) {
    manager.RecordReplacement(farB, farA);
  } else if (IsEntity(shared)) {
    manager.RecordReplacement(farA, shared);
    manager.RecordReplacement(farB, shared);
  } else if (!IsEntity(farA)) {
    if (IsEntity(farB)) {
      manager.RecordReplacement(shared, farB);
      manager.RecordReplacement(farA, farB);
    }
  } else {
    manager.RecordReplacement(shared, farA);
    manager.RecordReplacement(farB, farA);
  }
}

// The end edges go, and the end becomes one vertex whose sphere holds both side vertices.
bool NarrowRegionEnd::Collapse(MX_VERTEX_t& survivor, double zipTolerance,
                               std::vector<int>& mergedEdges, std::vector<int>& mergedVertices) {
  survivor = MX_ENTITY_null;
  // An end that lacks a side edge counts as success with a null survivor, so callers must test
  // survivor as well as the result.
  if (edgeA == MX_ENTITY_null || edgeB == MX_ENTITY_null) return true;
  std::set<int> endVertices;
  // Compares with survivor as it stands at the call, so survivor must be set first; while it is
  // null, all collected end vertices are listed as merged.
  const auto finish = [&]() {
    endEdges.clear();
    for (const int vertex : endVertices) {
      if (vertex != survivor) mergedVertices.push_back(vertex);
    }
    return true;
  };
  if (endEdges.empty()) return KeepsCoincidentEnd(version) ? true : finish();

  // Collected before the merges, because vertices that vanish must still be reported.
  ToMXApi::Edge::AskVerticesOfEdgesSet(endEdges, endVertices);
  MX_VERTEX_t atA = MX_ENTITY_null, atB = MX_ENTITY_null;
  // Relies on the order of endEdges: the first one touches edgeA and the last one touches edgeB.
  if (!FindCommonVertex(edgeA, endEdges.front(), atA) || atA == MX_ENTITY_null ||
      !FindCommonVertex(edgeB, endEdges.back(), atB) || atB == MX_ENTITY_null) {
    return false;
  }
  if (atA == atB) {
    // The sides already meet here. From 37.0.7 their vertex is the survivor and endEdges stays
    // filled; earlier releases empty endEdges and leave survivor null.
    if (!KeepsCoincidentEnd(version)) return finish();
    survivor = atA;
    return true;
  }

  ToMXApi::Vertex::OptimiseAndSetPrecision(atA);
  ToMXApi::Vertex::OptimiseAndSetPrecision(atB);
  MX_VECTOR_t positionA{}, positionB{};
  double precisionA = 0.0, precisionB = 0.0;
  if (ToMXApi::Vertex::AskPrecisionAndPosition(atA, positionA, precisionA) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecisionAndPosition(atB, positionB, precisionB) != MX_ERROR_none) {
    return false;
  }
  const bool everyEdge = MergesEveryEndEdge(version);
  for (const int endEdge : endEdges) {
    // Merging an earlier end edge may have removed this one too.
    if (!IsEntity(endEdge)) continue;
    if (!everyEdge && ToMXApi::Edge::CategoriseGeom(endEdge) != GeomCategory::kOrdinary) continue;
    MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
    if (ToMXApi::Edge::AskVertexPair(endEdge, first, second) != MX_ERROR_none ||
        first == MX_ENTITY_null || second == MX_ENTITY_null || first == second ||
        ToMXApi::Edge::MergeVertices(endEdge, first) != MX_ERROR_none) {
      return false;
    }
    mergedEdges.push_back(endEdge);
  }

  // The merges may have consumed either side vertex, so the one still alive carries the end.
  const MX_VERTEX_t kept = IsEntity(atA) ? atA : atB;
  if (!everyEdge || ToMXApi::Edge::CategoriseGeom(kept) == GeomCategory::kOrdinary) {
    MX_VECTOR_t centre{};
    double radius = 0.0;
    // The enclosing radius is widened by a tenth before it is compared: 0.01 becomes 0.011, which
    // must fit the zip tolerance plus 1e-8.
    if (!EnclosingSphereOfTwo(positionA, precisionA, positionB, precisionB, centre, radius) ||
        kEndSphereFactor * radius - zipTolerance > kWithin ||
        !MergeEdgeVertices(kept, centre, kEndSphereFactor * radius, version)) {
      return false;
    }
    ToMXApi::Vertex::OptimiseAndSetPrecision(kept);
  } else if (!RepairEdgeTolerance(kept, zipTolerance, false, true, false)) {
    return false;
  }
  survivor = kept;
  return finish();
}

}  // namespace mendrix
