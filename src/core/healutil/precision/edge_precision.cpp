#include "core/healutil/precision/edge_precision.h"

#include <algorithm>
#include <optional>
#include <set>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/merging/short_edge_cleaning.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/edge_length.h"
#include "core/smallent/small_entities.h"
#include "kernel/codes.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/neighbours.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

bool KeepsExactEdges() { return !BehaviourAtLeast(Release(36, 1, 5)); }
bool TriesCheckedPrecision() { return BehaviourAtLeast(Release(33, 1, 1)); }

// A precision that covers everything is raised to this, if it is smaller.
constexpr double kUsualPrecision = 1e-7;
// An edge of one face whose gap needs more than this gets it first.
constexpr double kLeastSingleFacePrecision = 1e-6;
constexpr double kRetryMargin = 1.2;
constexpr double kCollapseMargin = 1.5;
// An edge shorter than this may be collapsed when a precision cannot be set.
constexpr double kLongestCollapsible = 1e-4, kLongestCollapsibleBetweenSpheres = 2e-4;
// Below this an edge's length is its curve's; above it the distance of its vertices.
constexpr double kLeastMeasuredByVertices = 1e-6;
constexpr double kLengthNotMeasured = 1e6;
constexpr double kExactToleranceShare = 0.1;
// An edge longer than this and shorter than kLengthNotMeasured takes the whole tolerance.
constexpr double kLeastLengthForTolerance = 0.01;
constexpr double kLeastCheckedPrecision = 2.5e-7;
constexpr int kCheckedSteps = 32;
// The precision of a merged edge without a nominal curve of its own.
constexpr double kMergedEdgePrecision = 1e-6;

constexpr const char* kPrecisionNotSet = "Warning: Could not set edge precision\n";
// Not a kernel code: the edge's vertices could not be measured.
constexpr int kVerticesNotMeasured = 1;

struct Measure {
  std::vector<MX_SURF_t> surfs;
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
};

int CollectFaceSurfs(MX_EDGE_t edge, std::vector<MX_SURF_t>& surfs) {
  std::vector<int> faces;
  if (const int code = Edge::AskFacesVector(edge, faces)) return code;
  int code = 0;
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    code = Face::AskSurf(face, surf);
    if (code == MX_ERROR_none && surf != MX_ENTITY_null) surfs.push_back(surf);
  }
  return code;
}

double GapToFaces(const Measure& measure, int samples) {
  double gap = 0.0;
  for (std::size_t i = 0; i < measure.curves.size(); ++i) {
    for (const MX_SURF_t surf : measure.surfs) {
      gap = std::max(gap, MaxDeviationFromGeomOrVectors(measure.curves[i], measure.intervals[i],
                                                        surf, samples, false, nullptr));
    }
  }
  return gap;
}

double GapBetweenCurves(const Measure& measure, int samples) {
  double gap = 0.0;
  for (std::size_t i = 0; i < measure.curves.size(); ++i) {
    for (std::size_t k = i + 1; k < measure.curves.size(); ++k) {
      gap = std::max(gap, MaxDeviationFromGeom(measure.curves[i], measure.intervals[i],
                                               measure.curves[k], samples, false, 0));
    }
  }
  return gap;
}

// The edge's length, or for one not tiny the distance of its vertices. kGoalNotReached without two
// distinct vertices, kVerticesNotMeasured when they cannot be measured.
int MeasureForCollapse(MX_EDGE_t edge, double& length) {
  length = AskEdgeLength(edge, false);
  if (length < kLeastMeasuredByVertices) return MX_ERROR_none;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (Edge::AskVertexPair(edge, start, end) != MX_ERROR_none || start == MX_ENTITY_null ||
      end == MX_ENTITY_null || start == end)
    return kGoalNotReached;
  return VertexDistance(start, end, length) ? MX_ERROR_none : kVerticesNotMeasured;
}

// Short neighbours whose vertex spheres would swallow them at the precision.
void CollapseShortNeighbours(MX_EDGE_t edge, double tolerance, double precision, double trial) {
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  Edge::AskVertexPair(edge, start, end);
  std::vector<int> neighbours;
  CollectEdgeNeighbourEdges(edge, neighbours);
  for (const MX_EDGE_t neighbour : neighbours) {
    double length = AskEdgeLength(neighbour, false);
    if (length >= kLengthNotMeasured) {
      MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
      if (Edge::AskVertexPair(neighbour, first, second) != MX_ERROR_none ||
          !VertexDistance(first, second, length))
        continue;
    }
    if (trial > length && length < kLongestCollapsible) {
      CollapseSmallEdge(neighbour);
      continue;
    }
    const auto [first, second] = MXCall::EdgeAskVertices(neighbour);
    const double atFirst = MXCall::VertexAskPrecision(first);
    const double atSecond = MXCall::VertexAskPrecision(second);
    const MX_VERTEX_t shared = first == start || second == start ? start
                               : first == end || second == end   ? end
                                                                 : MX_ENTITY_null;
    const double far = shared == first ? atSecond : atFirst;
    if (std::min(atFirst, atSecond) + far + precision > length &&
        tolerance > std::max(atFirst, atSecond) + 0.5 * length)
      CollapseSmallEdge(neighbour);
  }
}

// Collapses the edge when its grown vertex spheres would leave nothing of it.
int CollapseBetweenGrownSpheres(MX_EDGE_t edge, double tolerance, double precision, double length) {
  const auto refuse = [](int code) {
    DebugTrace(kPrecisionNotSet);
    return code;
  };
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (const int code = Edge::AskVertexPair(edge, start, end)) return refuse(code);
  // Neither given its precision nor removed: no success.
  if (start == MX_ENTITY_null || end == MX_ENTITY_null) return refuse(kGoalNotReached);
  const double grown = std::min(tolerance, kCollapseMargin * precision);
  double atStart = 0.0, atEnd = 0.0;
  if (const int code = Vertex::AskPrecision(start, atStart)) return refuse(code);
  if (const int code = Vertex::AskPrecision(end, atEnd)) return refuse(code);
  atStart = std::max(atStart, grown);
  atEnd = std::max(atEnd, grown);
  if (atStart + atEnd > length && 2 * tolerance > length &&
      2 * (tolerance - std::max(atStart, atEnd)) > length &&
      length < kLongestCollapsibleBetweenSpheres)
    return CollapseSmallEdge(edge);
  return refuse(kGoalNotReached);
}

// When no precision can be set: short edges are collapsed, or the kernel repairs the edge. Nothing
// when a repair is to be followed by the exact-edge finish, else the result. A collapse that fails
// leaves the edge neither with its precision nor removed: -1.
std::optional<int> CollapseOrRepair(MX_EDGE_t edge, double tolerance, double precision) {
  const double trial = std::min(tolerance, precision);
  double length = 0.0;
  if (const int code = MeasureForCollapse(edge, length)) return code;
  if (trial > length && length < kLongestCollapsible) return CollapseSmallEdge(edge);
  CollapseShortNeighbours(edge, tolerance, precision, trial);
  if (Edge::RepairTracked(edge, {.thorough = false, .tolerance = tolerance}) == MX_ERROR_none)
    return std::nullopt;
  return CollapseBetweenGrownSpheres(edge, tolerance, precision, length);
}

// An exact edge that stays exact is given a usual precision.
int FinishExactEdge(MX_EDGE_t edge, double tolerance, double precision, double before,
                    bool smoothFinCurves) {
  if (precision >= kExactPrecision || before > kExactPrecision) return MX_ERROR_none;
  const double length = AskEdgeLength(edge, false);
  const bool takesTolerance = length > kLeastLengthForTolerance && length < kLengthNotMeasured;
  return Edge::SetPrecision(edge, takesTolerance ? tolerance : kExactToleranceShare * tolerance,
                            smoothFinCurves);
}

}  // namespace

int SetEdgePrecision(MX_EDGE_t edge, double tolerance, const EdgePrecisionRequest& request) {
  double before = 0.0;
  if (const int code = Edge::AskPrecision(edge, before)) return code;
  Measure measure;
  if (const int code = CollectFaceSurfs(edge, measure.surfs)) return code;
  if (const int code =
          CollectEdgeCurves(edge, /*withNominal=*/true, measure.curves, measure.intervals))
    return code;

  double gap = GapToFaces(measure, request.samples);
  if (gap <= before) gap = std::max(gap, GapBetweenCurves(measure, request.samples));
  if (gap <= before) {
    if (before < kUsualPrecision)
      return Edge::SetPrecision(edge, std::min(kUsualPrecision, tolerance),
                                request.smoothFinCurves);
    return request.reportUnchanged ? kGoalNotReached : MX_ERROR_none;
  }
  if (gap > tolerance) {
    if (tolerance > before) Edge::SetPrecision(edge, tolerance);
    return MX_ERROR_bad_tolerance;
  }

  const double needed = kPrecisionMargin * gap;
  if (request.singleFaceFirst && measure.surfs.size() == 1 && needed > kLeastSingleFacePrecision &&
      needed < tolerance)
    Edge::SetPrecision(edge, needed, request.smoothFinCurves);
  if (request.keepExactEdges && before <= kLinearResolution && KeepsExactEdges())
    return MX_ERROR_none;

  const bool set =
      Edge::SetPrecision(edge, needed, request.smoothFinCurves) == MX_ERROR_none ||
      (TriesCheckedPrecision() &&
       SetEdgePrecisionChecked(edge, needed, tolerance, BehaviourInEffect(),
                               request.smoothFinCurves)) ||
      Edge::SetPrecision(edge, kRetryMargin * std::min(needed, tolerance)) == MX_ERROR_none;
  if (!set) {
    if (const std::optional<int> result = CollapseOrRepair(edge, tolerance, needed)) return *result;
  }
  return FinishExactEdge(edge, tolerance, needed, before, request.smoothFinCurves);
}

bool SetEdgePrecisionChecked(MX_EDGE_t edge, double precision, double maxPrecision, int version,
                             bool smoothFinCurves) {
  double trial = precision;
  if (trial <= kLinearResolution && Edge::AskPrecision(edge, trial) != MX_ERROR_none) return false;
  trial = std::max(trial, kLeastCheckedPrecision);
  std::set<int> blamed;
  if (Edge::SetPrecisionChecked(edge, trial, maxPrecision, nullptr, &blamed, smoothFinCurves,
                                kCheckedSteps) == MX_ERROR_none)
    return true;
  if (blamed.empty()) return false;
  ScopedMark mark;
  for (const MX_ENTITY_t entity : blamed) {
    if (entity != edge && !CleanShortEdge(entity, version, maxPrecision)) {
      mark.RollBack();
      return false;
    }
  }
  if (Edge::SetPrecisionChecked(edge, trial, maxPrecision, nullptr, nullptr, smoothFinCurves,
                                kCheckedSteps) == MX_ERROR_none)
    return true;
  mark.RollBack();
  return false;
}

bool SetEdgePrecisionFromNominal(MX_EDGE_t edge, double tolerance) {
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) precision = 0.0;
  if (precision <= kMergedEdgePrecision) return true;
  MX_CURVE_t nominal = MX_ENTITY_null;
  Edge::AskCurveNominal(edge, nominal);
  if (nominal != MX_ENTITY_null) {
    SetEdgePrecision(edge, tolerance, {.keepExactEdges = true, .singleFaceFirst = true});
  } else {
    Edge::SetPrecision(edge, kMergedEdgePrecision);
  }
  return true;
}

int CollectEdgeNeighbourEdges(MX_EDGE_t edge, std::vector<int>& neighbours) {
  return Edge::AppendVertexNeighbourEdges(edge, neighbours);
}

}  // namespace mendrix
