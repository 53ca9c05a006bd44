#include "core/healutil/precision/precision_tightening.h"

#include <algorithm>
#include <array>
#include <vector>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/util/vector/measures.h"
#include "kernel/collect.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/select.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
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

bool FallsBackOnClosestPoints() { return BehaviourAtLeast(Release(28, 0, 0)); }
bool CoversPoles(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
bool WatchesFarMeetings(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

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

bool TightenEdgeAlone(MX_EDGE_t edge, const PrecisionTightening& how, bool& changed) {
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != 0) return false;
  if (how.leastPrecision > precision) return true;
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  if (CollectEdgeCurves(edge, /*withNominal=*/true, curves, intervals) != 0) return false;
  const double gap = LargestGapBetween(curves, intervals);
  const double needed = gap + std::max(kEdgeMarginShare * gap, kLinearResolution);
  if (precision <= how.factor * needed) return true;
  changed = Edge::SetPrecision(edge, needed) == 0;
  return changed;
}

// Where the edge's own curve ends or, for a tolerant edge, its nominal curve and those of its fins.
void AppendCurveEnds(MX_EDGE_t edge, bool atEnd, Points& points) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (Edge::AskGeometryNominalSense(edge, curve, &interval, &sense) != 0) return;
  MX_VECTOR_t end{};
  if (curve != MX_ENTITY_null &&
      Curve::Eval(curve, atEnd == sense ? interval.high : interval.low, end) == 0)
    points.push_back(end);

  std::vector<int> fins;
  if (!Passes(Edge::IsTolerant, edge) || Edge::AskFinsVector(edge, fins) != 0) return;
  for (const MX_FIN_t fin : fins) {
    std::array<MX_VECTOR_t, 2> ends{};
    MX_LOGICAL_t positive = true;
    if (Fin::IsPositive(fin, positive) == 0 &&
        Fin::AskEndPositions(fin, ends, /*allowNominal=*/false) == 0)
      points.push_back(ends[positive ? atEnd : !atEnd]);
  }
}

void AppendClosestPoints(MX_EDGE_t first, MX_EDGE_t second, Points& points) {
  MX_CURVE_t firstCurve = MX_ENTITY_null, secondCurve = MX_ENTITY_null;
  Edge::AskCurveOfGeometry(first, firstCurve);
  Edge::AskCurveOfGeometry(second, secondCurve);
  MX_RANGE_pair_record_t nearest{};
  if (first == second || firstCurve == MX_ENTITY_null || secondCurve == MX_ENTITY_null ||
      Geom::RangeRecord(firstCurve, secondCurve, nearest) != 0)
    return;
  for (const MX_RANGE_end_t& end : nearest.ends) points.push_back(end.position);
}

// The points that a vertex's precision has to hold.
class VertexCover {
 public:
  VertexCover(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision, int version)
      : vertex_(vertex), position_(position), precision_(precision), version_(version) {}

  bool Gather() {
    std::vector<int> arriving;
    return GatherCurveEnds() && (!CoversPoles(version_) || GatherPoles()) &&
           Vertex::AskFinsWithEdgeSense(vertex_, arriving) == 0 &&
           std::ranges::all_of(arriving, [this](MX_FIN_t fin) { return GatherMeetings(fin); });
  }

  double Radius() const { return MaxDistanceToPoints(position_, points_) + kLinearResolution; }
  void TakeInFarMeetings() { AddAll(points_, farMeetings_); }

  bool FarMeetingsGiveFaults() const {
    return std::ranges::any_of(farFaces_, [](MX_FACE_t face) {
      int count = 0;
      return Face::CountFaultsByVersion2(face, count) == 0 && count > 0;
    });
  }

 private:
  bool Holds(const MX_VECTOR_t& point) const {
    return Distance(point, position_) <= precision_ + kLinearResolution;
  }

  bool GatherCurveEnds() {
    std::vector<int> edges;
    std::vector<bool> endsHere;
    if (Vertex::AskOrientedEdgesAndSenses(vertex_, edges, endsHere) != 0) return false;
    for (std::size_t i = 0; i < edges.size(); ++i) AppendCurveEnds(edges[i], endsHere[i], points_);
    if (!points_.empty() || edges.empty() || !FallsBackOnClosestPoints()) return true;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      for (std::size_t j = i + 1; j < edges.size(); ++j)
        AppendClosestPoints(edges[i], edges[j], points_);
    }
    return !points_.empty();
  }

  bool GatherPoles() {
    std::vector<int> surfs;
    if (Vertex::AskFaceSurfsVector(vertex_, surfs) != 0) return false;
    for (const MX_SURF_t surf : surfs) {
      Points poles;
      if (Surf::AskDegeneratePoints(surf, poles) != 0) return false;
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
    if (Fin::AskNextInLoop(fin, next) != 0 ||
        Fin::AskOrientedGeometry(fin, curve, interval, sense) != 0 ||
        Fin::AskOrientedGeometry(next, nextCurve, nextInterval, sense) != 0 ||
        Curve::IntersectCurvePoints(curve, interval, nextCurve, nextInterval, meetings, kinds) != 0)
      return false;
    for (const MX_VECTOR_t& meeting : meetings) {
      if (Holds(meeting)) {
        points_.push_back(meeting);
      } else if (WatchesFarMeetings(version_)) {
        NoteFarMeeting(fin, next, meeting);
      }
    }
    return true;
  }

  void NoteFarMeeting(MX_FIN_t fin, MX_FIN_t next, const MX_VECTOR_t& meeting) {
    MX_FACE_t face = MX_ENTITY_null;
    double before = 0.0, after = 0.0;
    if (Fin::AskFace(fin, face) != 0 || Fin::AskEdgePrecision(fin, before) != 0 ||
        Fin::AskEdgePrecision(next, after) != 0 ||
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

bool TightenEdgePrecision(MX_EDGE_t edge, int version, const PrecisionTightening& how,
                          bool alsoVertices, bool* changed) {
  bool edgeChanged = false;
  bool succeeded = TightenEdgeAlone(edge, how, edgeChanged);
  if (changed) *changed = edgeChanged;
  if (!alsoVertices) return succeeded;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != 0) return false;
  if (start == MX_ENTITY_null) return succeeded;
  succeeded &= TightenVertexPrecision(start, version, how);
  if (end != start) succeeded &= TightenVertexPrecision(end, version, how);
  return succeeded;
}

bool TightenVertexPrecision(MX_VERTEX_t vertex, int version, const PrecisionTightening& how) {
  MX_VECTOR_t position{};
  double precision = 0.0, ofEdges = 0.0;
  if (Vertex::AskPrecisionAndPosition(vertex, position, precision) != 0) return false;
  if (how.leastPrecision > precision) return true;
  if (Vertex::AskMaxEdgePrecisionValue(vertex, ofEdges) != 0) return false;
  if (precision <= how.factor * ofEdges) return true;

  VertexCover cover(vertex, position, precision, version);
  if (!cover.Gather()) return false;
  const double needed = std::max(cover.Radius(), ofEdges);
  if (precision <= how.factor * needed) return true;

  ScopedMark mark;
  if (Vertex::SetPrecision(vertex, needed) != 0) return false;
  if (precision / kRiskyShrinkage <= needed || !cover.FarMeetingsGiveFaults()) return true;
  mark.RollBack();
  cover.TakeInFarMeetings();
  return Vertex::SetPrecision(vertex, std::max(cover.Radius(), ofEdges)) == 0;
}

}  // namespace mendrix
