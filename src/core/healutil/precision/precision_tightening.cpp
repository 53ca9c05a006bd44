/*
 * Lowers edge and vertex precisions that are much larger than the curves need. An edge is measured
 * by the gaps between its own curves, a vertex by a cover of points gathered around it: curve
 * ends, surface poles and places where the curves of neighbouring fins meet. Edges are handled
 * before vertices, because the largest edge precision at a vertex is a floor under the vertex's
 * own. The version passed down decides which kinds of points count. The merging of two vertex
 * records uses the same vertex step to bring the survivor's precision down.
 */
#include "core/healutil/precision/precision_tightening.h"

#include <algorithm>
#include <array>
#include <vector>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/util/geometry/spheres.h"
#include "core/util/vector/measures.h"
#include "kernel/collect.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/select.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

constexpr int kSamplesPerSpan = 2;
constexpr int kLeastSampleCount = 51;
constexpr double kEdgeMarginShare = 0.1;
// Fins that cross within this many times the precisions at a corner may need the vertex's cover.
constexpr double kFarMeetingReach = 1.5;
// The faces are checked for such crossings once the precision has shrunk by this factor.
constexpr double kRiskyShrinkage = 3.0;

bool CoversPoles(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
// Below this version no far meeting is noted, so the second attempt in TightenVertexPrecision does
// not come about.
bool WatchesFarMeetings(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

// What the short-edge clean-up asks of a vertex that has just grown by a merge.
constexpr PrecisionTightening kMergedVertexTightening{.factor = 2.0, .leastPrecision = 5e-6};

// Both orders of a pair are measured, because the samples run over the first curve's interval and
// the two results can differ. Fewer than two curves give 0.
double LargestGapBetween(const std::vector<MX_CURVE_t>& curves,
                         const std::vector<MX_INTERVAL_t>& intervals) {
  double gap = 0.0;
  for (std::size_t i = 0; i < curves.size(); ++i) {
    for (std::size_t j = 0; j < curves.size(); ++j) {
      if (i == j) continue;
      gap = std::max(gap, MaxDeviationFromGeom(curves[i], intervals[i], curves[j], kSamplesPerSpan,
                                               /*perSpan=*/true, kLeastSampleCount));
    }
  }
  return gap;
}

// Leaves the vertices alone. An edge already below the least precision counts as a success without
// a change.
bool TightenEdgeAlone(MX_EDGE_t edge, int version, const PrecisionTightening& how, bool byReset,
                      bool& changed) {
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  if (how.leastPrecision > precision) return true;
  if (byReset) return ResetEdgePrecision(edge, version, how.leastPrecision, &changed);
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  if (CollectEdgeCurves(edge, /*withNominal=*/true, curves, intervals) != MX_ERROR_none)
    return false;
  const double gap = LargestGapBetween(curves, intervals);
  // Curves that agree exactly ask for 1e-8, which the kernel may refuse.
  const double needed = gap + std::max(kEdgeMarginShare * gap, kLinearResolution);
  // A gap of 1e-5 needs 1.1e-5, so with a factor of 2 only a precision above 2.2e-5 is lowered. A
  // gap of 1e-8 needs 2e-8, as the fixed margin outweighs the tenth there.
  if (precision <= how.factor * needed) return true;
  changed = Edge::SetPrecision(edge, needed) == MX_ERROR_none;
  return changed;
}

// The points that a vertex's precision has to hold.
class VertexCover {
 public:
  VertexCover(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision, int version)
      : vertex_(vertex), position_(position), precision_(precision), version_(version) {}

  // Every step runs, so that far meetings are noted whatever failed.
  bool Gather() {
    if (!CollectVertexCurveEnds(vertex_, MX_ENTITY_null, points_, /*useNominal=*/true,
                                /*useParams=*/true) ||
        (CoversPoles(version_) && !GatherPoles()))
      return false;
    std::vector<int> arriving;
    if (Vertex::AskFinsWithEdgeSense(vertex_, arriving) != MX_ERROR_none) return false;
    bool gathered = true;
    for (const MX_FIN_t fin : arriving) gathered &= GatherMeetings(fin);
    return gathered;
  }

  // The radius that holds the points about the vertex, or about their centre with `recentre`.
  bool Sphere(bool recentre, MX_VECTOR_t& centre, double& radius) const {
    // Without recentring the sphere stays about the present position and reaches to the farthest
    // point. The resolution is added in both cases to hold a point on the rim: 3e-6 becomes
    // 3.01e-6.
    centre = position_;
    if (recentre) {
      if (!BoundingSphereOfPoints(points_, centre, radius)) return false;
    } else {
      radius = MaxDistanceToPoints(position_, points_);
    }
    radius += kLinearResolution;
    return true;
  }
  // Changes what later calls of Sphere hold, so the first trial has to take its sphere before
  // this.
  void TakeInFarMeetings() { AddAll(points_, farMeetings_); }

  // Has to be asked while the new precision is on the vertex, as the faults that matter are those
  // found with it in place. A face whose check fails counts as having none, and without far
  // meetings the answer is false.
  bool FarMeetingsGiveFaults() const {
    return std::ranges::any_of(farFaces_, [](MX_FACE_t face) {
      int count = 0;
      return Face::CountFaultsByVersion2(face, count) == MX_ERROR_none && count > 0;
    });
  }

 private:
  // Measured with the position and precision passed at construction, so a later change to the
  // vertex does not alter the answer.
  bool Holds(const MX_VECTOR_t& point) const {
    return Distance(point, position_) <= precision_ + kLinearResolution;
  }

  bool GatherPoles() {
    std::vector<int> surfs;
    if (Vertex::AskFaceSurfsVector(vertex_, surfs) != MX_ERROR_none) return false;
    for (const MX_SURF_t surf : surfs) {
      Points poles;
      if (Surf::AskDegeneratePoints(surf, poles) != MX_ERROR_none) return false;
      // A surface can have poles far from this vertex; those inside its present sphere are the
      // ones it must go on holding.
      for (const MX_VECTOR_t& pole : poles) {
        if (Holds(pole)) points_.push_back(pole);
      }
    }
    return true;
  }

  // Where the fin's curve meets that of the next fin.
  bool GatherMeetings(MX_FIN_t fin) {
    MX_FIN_t next = MX_ENTITY_null;
    MX_CURVE_t curve = MX_ENTITY_null, nextCurve = MX_ENTITY_null;
    MX_INTERVAL_t interval{}, nextInterval{};
    bool sense = true;
    Points meetings;
    std::vector<MX_MEETING_t> kinds;
    if (Fin::AskNextInLoop(fin, next) != MX_ERROR_none ||
        Fin::AskOrientedGeometry(fin, curve, interval, sense) != MX_ERROR_none ||
        Fin::AskOrientedGeometry(next, nextCurve, nextInterval, sense) != MX_ERROR_none ||
        Curve::IntersectCurvePoints(curve, interval, nextCurve, nextInterval, meetings, kinds) !=
            MX_ERROR_none)
      return false;
    // Neighbouring curves can meet in several places, such as both corners of a loop of two edges.
    // A meeting outside the present sphere does not enter the cover at first, but may be noted as
    // a far one.
    for (const MX_VECTOR_t& meeting : meetings) {
      if (Holds(meeting)) {
        points_.push_back(meeting);
      } else if (WatchesFarMeetings(version_)) {
        NoteFarMeeting(fin, next, meeting);
      }
    }
    return true;
  }

  // A failed query drops the meeting without failing the gathering. With both edges at 1e-5 and
  // the vertex at 2e-5 the reach is about 6e-5, so a meeting 5e-5 away is noted and one 7e-5 away
  // is not.
  void NoteFarMeeting(MX_FIN_t fin, MX_FIN_t next, const MX_VECTOR_t& meeting) {
    MX_FACE_t face = MX_ENTITY_null;
    double before = 0.0, after = 0.0;
    if (Fin::AskFace(fin, face) != MX_ERROR_none ||
        Fin::AskEdgePrecision(fin, before) != MX_ERROR_none ||
        Fin::AskEdgePrecision(next, after) != MX_ERROR_none ||
        Distance(meeting, position_) >
            kFarMeetingReach * (before + precision_ + after + kLinearResolution))
      return;
    farMeetings_.push_back(meeting);
    farFaces_.push_back(face);
  }

  const MX_VERTEX_t vertex_;
  const MX_VECTOR_t position_;
  const double precision_;
  const int version_;
  Points points_, farMeetings_;
  std::vector<MX_FACE_t> farFaces_;
};

}  // namespace

// The edge goes first because its precision limits how far its vertices can come down. A failure
// there does not keep the vertices from being tried.
bool TightenEdgePrecision(MX_EDGE_t edge, int version, const PrecisionTightening& how,
                          EdgeTighteningMode mode, bool* changed) {
  bool edgeChanged = false;
  bool succeeded = TightenEdgeAlone(edge, version, how, mode.byReset, edgeChanged);
  // Written before the vertices are touched, so it speaks of the edge alone.
  if (changed) *changed = edgeChanged;
  if (!mode.alsoVertices) return succeeded;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none) return false;
  if (start == MX_ENTITY_null) return succeeded;
  succeeded &= TightenVertexPrecision(start, version, how);
  // A closed edge has one vertex at both ends, which is handled once.
  if (end != start) succeeded &= TightenVertexPrecision(end, version, how);
  return succeeded;
}

// The edges are tightened without their vertices, which a second pass takes when all edges are
// done; otherwise an edge still waiting could hold a vertex up. A failure is remembered but stops
// nothing.
bool TightenFacesPrecisions(const std::vector<int>& faces, int version,
                            const PrecisionTightening& how, bool byReset) {
  std::vector<int> edges, vertices;
  bool succeeded = Face::AskEdgesOfFacesVector(faces, edges) == MX_ERROR_none;
  for (const MX_EDGE_t edge : edges)
    succeeded &= TightenEdgePrecision(edge, version, how, {.byReset = byReset});
  succeeded &= Face::AskVerticesOfFacesVector(faces, vertices) == MX_ERROR_none;
  for (const MX_VERTEX_t vertex : vertices)
    succeeded &= TightenVertexPrecision(vertex, version, how);
  return succeeded;
}

bool TightenFacePrecisions(MX_FACE_t face, int version, const PrecisionTightening& how,
                           bool byReset) {
  std::vector<int> edges, vertices;
  bool succeeded = Face::AskEdgesVector(face, edges) == MX_ERROR_none;
  for (const MX_EDGE_t edge : edges)
    succeeded &= TightenEdgePrecision(edge, version, how, {.byReset = byReset});
  succeeded &= Face::AskVerticesVector(face, vertices) == MX_ERROR_none;
  for (const MX_VERTEX_t vertex : vertices)
    succeeded &= TightenVertexPrecision(vertex, version, how);
  return succeeded;
}

bool TightenVertexPrecision(MX_VERTEX_t vertex, int version, const PrecisionTightening& how,
                            bool recentre) {
  MX_VECTOR_t position{};
  double precision = 0.0, ofEdges = 0.0;
  if (Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none) return false;
  if (how.leastPrecision > precision) return true;
  if (Vertex::AskMaxEdgePrecisionValue(vertex, ofEdges) != MX_ERROR_none) return false;
  // A cheap way out before the gathering, since the need is never below the largest edge
  // precision. With a factor of 2, a precision of 1e-4 over edges of 6e-5 stops here, as it does
  // not exceed 1.2e-4.
  if (precision <= how.factor * ofEdges) return true;

  VertexCover cover(vertex, position, precision, version);
  if (!cover.Gather()) return false;
  MX_VECTOR_t centre{};
  double radius = 0.0;
  if (!cover.Sphere(recentre, centre, radius)) return false;
  double needed = std::max(radius, ofEdges);
  if (precision <= how.factor * needed) return true;

  // Captures by reference, so the second call uses the centre and precision worked out after the
  // roll-back.
  const auto apply = [&] {
    return (recentre ? Vertex::SetPrecisionAndMove(vertex, centre, needed)
                     : Vertex::SetPrecision(vertex, needed)) == 0;
  };
  ScopedMark mark;
  if (!apply()) return false;
  // A drop from 9e-5 to 2e-5 has the faces checked, since a third of the old value, 3e-5, is above
  // the new one; a drop to 4e-5 is accepted unchecked.
  if (precision / kRiskyShrinkage <= needed || !cover.FarMeetingsGiveFaults()) return true;
  // The trial is undone before the far meetings join the points. They lie outside the old sphere,
  // so without recentring the second precision comes out larger than the one the vertex had.
  mark.RollBack();
  cover.TakeInFarMeetings();
  if (!cover.Sphere(recentre, centre, radius)) return false;
  needed = std::max(radius, ofEdges);
  return apply();
}

// Belongs after the merge in the kernel, because the edge count and the tightening are asked of
// the survivor as it stands now. The records are updated whether or not the tightening succeeds.
void MergeVertexRecords(VertexStates& context, MX_VERTEX_t survivor, MX_VERTEX_t removed) {
  // A vertex without a record gets a default one here. The reference stays valid when the next
  // line inserts another, as map insertion moves no element.
  VertexState& kept = context.records[survivor];
  const VertexState gone = context.records[removed];
  EnclosingSphereOfTwo(kept.sphereCentre, kept.sphereRadius, gone.sphereCentre, gone.sphereRadius,
                       kept.sphereCentre, kept.sphereRadius);
  Vertex::CountOrientedEdges(survivor, kept.sphereEdgeCount);
  TightenVertexPrecision(survivor, context.version, kMergedVertexTightening);
  const int initialEdgeCount = std::max(kept.initialEdgeCount, gone.initialEdgeCount);
  // Precision and position move together, so they describe the same vertex; on a tie the
  // survivor's stay. The edge count is chosen separately: 3e-6 with 4 edges and 8e-6 with 3 edges
  // give 8e-6 and 4.
  if (gone.initialPrecision > kept.initialPrecision) {
    kept.initialPrecision = gone.initialPrecision;
    kept.initialPosition = gone.initialPosition;
  }
  kept.initialEdgeCount = initialEdgeCount;
}

}  // namespace mendrix
