// Two laminar edges that lie apart where they should meet: their vertex precisions widened to
// cover the gap, or the edges merged.

#include <algorithm>
#include <cmath>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/merging/merge_records.h"
#include "core/healutil/merging/short_edge_cleaning.h"
#include "core/util/geometry/spheres.h"
#include "core/util/topology/edge_matching.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// The distance a measure starts from, which no real gap reaches.
constexpr double kFarAway = 1000.0;

double SquaredDistance(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

}  // namespace

// The same fault as the current one: same token and edges, and a point within the tolerance.
bool RemoveBodyErrors::IsCurrentFaultAgain(const FaultRecord& fault) const {
  const double tolerance = options->tolerance;
  return fault.token == currentFault.token && fault.entity1 == currentFault.entity1 &&
         fault.entity2 == currentFault.entity2 &&
         SquaredDistance(fault.point, currentFault.point) < tolerance * tolerance;
}

// The pair check one way, and whether the current fault is among what it reports; a failed
// check is no answer. Every fault of the pair is asked for: the edges of two faces may touch in
// several places, and the current fault need not be the first of them.
bool RemoveBodyErrors::PairStillShowsFault(MX_FACE_t faceA, MX_FACE_t faceB, bool& shows) const {
  const MX_FACE_check_pair_o_t check{.o_t_version = 1, .max_faults = kNoFaultLimit};
  std::vector<FaultRecord> faults;
  if (ToMXApi::Face::CheckPairFaults(faceA, faceB, check, faults, false) != MX_ERROR_none) {
    return false;
  }
  shows = std::ranges::any_of(faults, [&](const FaultRecord& f) { return IsCurrentFaultAgain(f); });
  return true;
}

bool RemoveBodyErrors::FixFacePairAtEdge() {
  if (!IsVersionAtLeast(behaviourVersion, Release(30, 0, 0))) return false;
  const MX_EDGE_t edgeA = currentFault.entity1;
  const MX_EDGE_t edgeB = currentFault.entity2;
  if (!ToMXApi::Common::EntityExists(edgeA) || !ToMXApi::Common::EntityExists(edgeB)) return true;
  bool laminarA = false;
  bool laminarB = false;
  if (ToMXApi::Edge::IsType3701(edgeA, laminarA) != MX_ERROR_none || !laminarA ||
      ToMXApi::Edge::IsType3701(edgeB, laminarB) != MX_ERROR_none || !laminarB) {
    return false;
  }
  MX_FACE_t faceA = MX_ENTITY_null;
  MX_FACE_t faceB = MX_ENTITY_null;
  if (ToMXApi::Edge::AskOnlyFace(edgeA, faceA) != MX_ERROR_none ||
      ToMXApi::Edge::AskOnlyFace(edgeB, faceB) != MX_ERROR_none) {
    return false;
  }
  bool shows = false;
  if (!PairStillShowsFault(faceA, faceB, shows)) return false;
  if (!shows) return true;
  const double tolerance = RepairTolerance();
  return FixFacePairByVertices(faceA, faceB, tolerance) ||
         FixFacePairByEdgeMerge(faceA, faceB, tolerance);
}

bool RemoveBodyErrors::FixFacePairByVertices(MX_FACE_t faceA, MX_FACE_t faceB, double tolerance) {
  const MX_EDGE_t edgeA = currentFault.entity1;
  const MX_EDGE_t edgeB = currentFault.entity2;
  const MX_VECTOR_t& point = currentFault.point;
  std::vector<int> shared;
  if (ToMXApi::Edge::AskCommonVertices(edgeA, edgeB, shared) != MX_ERROR_none) return false;
  const auto recheck = [&] {
    bool shows = false;
    return PairStillShowsFault(faceA, faceB, shows) && !shows;
  };
  if (!shared.empty()) {
    bool widened = false;
    for (const MX_VERTEX_t vertex : shared) {
      double distance = kFarAway;
      if (ToMXApi::Topol::RangeVectorDistance(vertex, point, distance) != MX_ERROR_none ||
          distance > tolerance) {
        continue;
      }
      const bool margin = 1.1 * distance <= tolerance &&
                          ToMXApi::Vertex::SetPrecision(vertex, 1.1 * distance) == MX_ERROR_none;
      if (margin || ToMXApi::Vertex::SetPrecision(vertex, distance) == MX_ERROR_none) {
        widened = true;
      }
    }
    return widened && recheck();
  }
  ToMXApi::Edge::VertexPair endsA{};
  ToMXApi::Edge::VertexPair endsB{};
  if (ToMXApi::Edge::AskVertices(edgeA, endsA) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(edgeB, endsB) != MX_ERROR_none) {
    return false;
  }
  const auto nearest = [&](const ToMXApi::Edge::VertexPair& ends, double& best) {
    MX_VERTEX_t chosen = MX_ENTITY_null;
    best = kFarAway;
    for (const MX_VERTEX_t vertex : ends) {
      MX_VECTOR_t position{};
      if (vertex == MX_ENTITY_null ||
          ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) {
        continue;
      }
      const double distance = std::sqrt(SquaredDistance(position, point));
      if (distance < best) {
        best = distance;
        chosen = vertex;
      }
    }
    return chosen;
  };
  double distanceA = kFarAway;
  double distanceB = kFarAway;
  const MX_VERTEX_t vertexA = nearest(endsA, distanceA);
  const MX_VERTEX_t vertexB = nearest(endsB, distanceB);
  if (distanceA >= tolerance || distanceB >= tolerance ||
      !IsVersionAtLeast(behaviourVersion, Release(33, 1, 1))) {
    return false;
  }
  std::vector<int> edgesAtA;
  std::vector<int> edgesAtB;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertexA, edgesAtA) != MX_ERROR_none ||
      ToMXApi::Vertex::AskOrientedEdgesVector(vertexB, edgesAtB) != MX_ERROR_none) {
    return false;
  }
  const auto between = std::ranges::find_if(
      edgesAtA, [&](int edge) { return std::ranges::find(edgesAtB, edge) != edgesAtB.end(); });
  if (between == edgesAtA.end()) return recheck();
  // The short edge between the two vertices goes, and the vertex left grows over the fault.
  ScopedMark mark;
  const bool repaired = [&] {
    if (!CleanShortEdge(*between, behaviourVersion, tolerance)) return false;
    const MX_VERTEX_t survivor = ToMXApi::Common::EntityExists(vertexA) ? vertexA : vertexB;
    MX_VECTOR_t centre{};
    double radius = 0.0;
    if (ToMXApi::Vertex::AskPrecisionAndPosition(survivor, centre, radius) != MX_ERROR_none) {
      return false;
    }
    if (GrowSphereToPoint(centre, radius, point) && radius < tolerance) {
      ToMXApi::Vertex::SetPrecisionAndMove(survivor, centre, radius);
    }
    return recheck();
  }();
  if (!repaired) mark.RollBack();
  return repaired;
}

bool RemoveBodyErrors::FixFacePairByEdgeMerge(MX_FACE_t faceA, MX_FACE_t faceB, double tolerance) {
  const MX_EDGE_t edgeA = currentFault.entity1;
  const MX_EDGE_t edgeB = currentFault.entity2;
  // The largest gap where the edges run side by side.
  double distance = kFarAway;
  if (ToMXApi::Edge::FindEdgeDeviation(edgeA, edgeB, distance, false, tolerance) != MX_ERROR_none ||
      distance > tolerance) {
    return false;
  }
  // A tenth more than the gap, but no finer than the kernel can tell positions apart: edges that
  // touch all along are as far apart as their rounding.
  const double reach = std::max(1.1 * distance, kLinearResolution);
  ScopedMark mark;
  const bool repaired = [&] {
    MX_EDGE_t longPiece = MX_ENTITY_null;
    MX_EDGE_t shortEdge = MX_ENTITY_null;
    if (!MatchOrImprintEdgeEnds(edgeA, edgeB, reach, longPiece, shortEdge)) return false;
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults;
    if (MergeEdgesAtVertices(longPiece, shortEdge, reach, tracks, faults, {}) !=
        MergeCode::kMerged) {
      return false;
    }
    bool shows = false;
    return PairStillShowsFault(faceA, faceB, shows) && !shows;
  }();
  if (!repaired) mark.RollBack();
  return repaired;
}

}  // namespace mendrix
