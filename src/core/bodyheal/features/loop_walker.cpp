// Small loops, and runs of short fins replaced by one SP-curve through their parameter-space ends.
#include "core/bodyheal/features/loop_walker.h"

#include <algorithm>
#include <array>

#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/spline_fit.h>
#include <vormel/surface.h>

#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/util/topology/closest_params.h"
#include "kernel/body/topology.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// Measures the edges of one loop and replaces runs of short, nearly straight fins by a shared
// curve. SmoothShortFinRuns gathers the runs in runs_, halves a lone run that covers the whole
// loop, then builds a curve for a run of two or more fins and lays it on them. The curve is
// interpolated through the fins' ends in surface parameters, or through positions in space when
// the surface closes on itself. The two free functions at the end instead fit vertex precisions to
// the curves that meet at a vertex.
constexpr MX_FAULT_t kVertexOffEdgeCurve = 13818;
// Callers only ask whether there are more than zero faults, so this cap does not affect their
// decision.
constexpr int kMaxCurveFaults = 20;
// Given to an edge whose curve cannot be measured, so that under any smaller limit its fin counts
// as long and ends the run.
constexpr double kUnmeasuredLength = 1000000.0;

// The length of the fin's edge over the edge's interval.
int EdgeLengthOfFin(MX_FIN_t fin, double& length) {
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = ToMXApi::Fin::AskEdge(fin, edge)) return code;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (const int code = ToMXApi::Edge::AskGeometry(edge, curve, interval)) return code;
  return ToMXApi::Curve::FindLength(curve, interval, length);
}

// Deletes the curve unless a fin or an edge still has it.
void DeleteIfNoFinUses(MX_CURVE_t curve) {
  // After a failed count this may still be the initial 0, which proves nothing; the curve is
  // deleted only if the count succeeded too.
  int users = 0;
  if (ToMXApi::Geom::CountUsingTopols(curve, users) == MX_ERROR_none && users == 0) {
    ToMXApi::Common::DeleteEntity(curve);
  }
}

}  // namespace

// Both limits are inclusive in the walk: a length equal to lengthLimit is short, and a turn equal
// to angleLimit continues a run.
LoopWalker::LoopWalker(MX_LOOP_t loop, double lengthLimit, double angleLimit)
    : loop_(loop), lengthLimit_(lengthLimit), angleLimit_(angleLimit) {}

// Stops at the first edge over the limit, with small still false. With a limit of 1, lengths 0.9,
// 0.9 and 0.1 sum to 1.9 and make the loop small; three of 0.9 sum to 2.7 and do not.
int LoopWalker::IsSmallLoop(bool& small) {
  small = false;
  std::vector<int> fins;
  if (const int code = ToMXApi::Loop::AskFinsVector(loop_, fins)) return code;
  double sum = 0.0;
  for (const MX_FIN_t fin : fins) {
    double length = 0.0;
    if (const int code = EdgeLengthOfFin(fin, length)) return code;
    if (length > lengthLimit_) return MX_ERROR_none;
    sum += length;
  }
  small = sum < 2 * lengthLimit_;
  return MX_ERROR_none;
}

// The order matters: the split looks at the finished list, and the replacement works on what the
// split leaves. The codes of the steps are not passed on.
int LoopWalker::SmoothShortFinRuns() {
  CollectShortFinRuns(runs_);
  SplitWholeLoopRun();
  ReplaceShortFinRuns();
  return MX_ERROR_none;
}

// Appends to the caller's list without clearing it. While open is true the last entry of runs is
// still growing. A run that passes over the loop's first fin is not joined up and comes out as two
// runs.
void LoopWalker::CollectShortFinRuns(std::vector<std::vector<int>>& runs) {
  int count = 0;
  if (ToMXApi::Loop::CountFins(loop_, count) != MX_ERROR_none || count < 2) return;
  MX_FIN_t first = MX_ENTITY_null;
  if (ToMXApi::Loop::AskFirstFin(loop_, first) != MX_ERROR_none || first == MX_ENTITY_null) {
    return;
  }
  bool open = false;
  MX_FIN_t fin = first;
  // A loop is walked once; the count bounds a walk that the kernel would not close.
  for (int step = 0; step < count; ++step) {
    double length = 0.0;
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    if (ToMXApi::Fin::AskEdge(fin, edge) == MX_ERROR_none &&
        ToMXApi::Edge::AskGeometry(edge, curve, interval) == MX_ERROR_none) {
      if (ToMXApi::Curve::FindLength(curve, interval, length) != MX_ERROR_none) {
        length = kUnmeasuredLength;
      }
    }
    if (length <= lengthLimit_) {
      MX_FIN_t previous = MX_ENTITY_null;
      // Stays 0 if the previous fin or a vertex position cannot be asked, and the fin then counts
      // as going straight on.
      double angle = 0.0;
      if (ToMXApi::Fin::AskPreviousInLoop(fin, previous) == MX_ERROR_none) {
        FinTurnAngle(fin, previous, angle);
      }
      // The turn is measured against the fin before, even if that one is long. Short fins A, B, C,
      // D with a corner between B and C give the runs {A, B} and {D}; C closes the first and joins
      // none.
      if (angle > angleLimit_) {
        open = false;
      } else if (open) {
        runs.back().push_back(fin);
      } else {
        runs.push_back({fin});
        open = true;
      }
    } else {
      open = false;
    }
    MX_FIN_t next = MX_ENTITY_null;
    if (ToMXApi::Fin::AskNextInLoop(fin, next) != MX_ERROR_none || next == first) break;
    fin = next;
  }
}

// Compares the directions on both sides of the shared vertex. They come from vertex positions, so
// a curved edge counts as its chord. angle keeps the caller's value when an edge is closed or
// lacks vertices.
void LoopWalker::FinTurnAngle(MX_FIN_t fin, MX_FIN_t previous, double& angle) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_EDGE_t previousEdge = MX_ENTITY_null;
  ToMXApi::Fin::AskEdge(fin, edge);
  ToMXApi::Fin::AskEdge(previous, previousEdge);
  ToMXApi::Edge::VertexPair own{};
  ToMXApi::Edge::VertexPair before{};
  ToMXApi::Edge::AskVertices(edge, own);
  ToMXApi::Edge::AskVertices(previousEdge, before);
  if (own[0] == own[1] || own[0] == MX_ENTITY_null || before[0] == before[1] ||
      before[0] == MX_ENTITY_null) {
    return;
  }
  // Vertices are listed in the edge's direction, not the loop's, so the shared one may be at
  // either end of either edge.
  const bool firstIsCommon = own[0] == before[0] || own[0] == before[1];
  const MX_VERTEX_t common = firstIsCommon ? own[0] : own[1];
  const MX_VERTEX_t far = firstIsCommon ? own[1] : own[0];
  const MX_VERTEX_t farBefore = before[0] == common ? before[1] : before[0];
  MX_VECTOR_t at{};
  MX_VECTOR_t ahead{};
  MX_VECTOR_t behind{};
  if (ToMXApi::Vertex::AskPosition(common, at) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(far, ahead) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(farBefore, behind) != MX_ERROR_none) {
    return;
  }
  // Both vectors point backwards, so going straight on gives 0. From behind (0,0,0) over at
  // (1,0,0) to ahead (2,0,0) both are (-1,0,0); with ahead at (1,1,0) they form a right angle.
  AngleBetweenVectors(at - ahead, behind - at, angle);
}

// A single curve for the whole loop would end where it starts, so such a run is cut in two. Five
// fins give runs of two and three; a half with one fin is later passed over by
// ReplaceShortFinRuns.
int LoopWalker::SplitWholeLoopRun() {
  if (runs_.size() != 1) return MX_ERROR_none;
  int count = 0;
  const int code = ToMXApi::Loop::CountFins(loop_, count);
  const std::size_t size = runs_.front().size();
  if (code == MX_ERROR_none && static_cast<std::size_t>(count) == size) {
    const auto half = runs_.front().begin() + static_cast<std::ptrdiff_t>(size / 2);
    // Copied out before the erase, which invalidates half.
    std::vector<int> second(half, runs_.front().end());
    runs_.front().erase(half, runs_.front().end());
    runs_.push_back(std::move(second));
  }
  return code;
}

// A failed run does not stop the ones after it, and the returned code is that of the last run.
int LoopWalker::ReplaceShortFinRuns() {
  int result = MX_ERROR_none;
  for (const std::vector<int>& run : runs_) {
    int code = MX_ERROR_none;
    for (const MX_FIN_t fin : run) {
      // The value is not used; measuring shows that the fin's edge and curve can still be asked
      // before a curve is built for the run.
      double length = 0.0;
      code = EdgeLengthOfFin(fin, length);
      if (code != MX_ERROR_none) break;
    }
    if (code == MX_ERROR_none && run.size() >= 2) {
      MX_CURVE_t curve = MX_ENTITY_null;
      code = BuildRunCurve(run, curve);
      if (code == MX_ERROR_none) code = ApplyRunCurve(run, curve);
    }
    result = code;
  }
  return result;
}

MX_SURF_t LoopWalker::FaceSurf() const {
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Loop::AskFace(loop_, face) == MX_ERROR_none) ToMXApi::Face::AskSurf(face, surf);
  return surf;
}

// Collects the start of each fin in loop order and the end of the last one, as u and v on the
// surface. The shape of the old curves between those ends is given up.
int LoopWalker::BuildRunCurve(const std::vector<int>& run, MX_CURVE_t& curve) {
  for (const MX_FIN_t fin : run) {
    MX_CURVE_t own = MX_ENTITY_null;
    // Only a fin with a curve of its own can pass the SP-curve test below, so the edge is made
    // tolerant first.
    if (ToMXApi::Fin::AskCurve(fin, own) != MX_ERROR_none || own == MX_ENTITY_null) {
      if (const int code = MakeFinEdgeTolerant(fin)) return code;
    }
  }
  std::vector<MX_VECTOR_t> points;
  MX_VECTOR_t lastEnd{};
  for (const MX_FIN_t fin : run) {
    MX_CURVE_t finCurve = MX_ENTITY_null;
    bool sense = true;
    MX_CLASS_t curveClass = 0;
    MX_INTERVAL_t interval{};
    std::array<MX_VECTOR_t, 2> ends{};
    if (const int code = ToMXApi::Fin::AskGeometryChecked(fin, true, finCurve, sense, curveClass,
                                                          interval, ends)) {
      return code;
    }
    if (curveClass != MX_CLASS_spcurve) return kLoopWalkNotSPCurve;
    MX_SPCURVE_form_t form{};
    if (ToMXApi::Common::AskSPCurve(finCurve, form) != MX_ERROR_none ||
        ToMXApi::Common::AskEntityClass(form.bcurve) != MX_CLASS_bcurve) {
      return kLoopWalkNotBCurve;
    }
    MX_VECTOR_t low{};
    MX_VECTOR_t high{};
    if (const int code = ToMXApi::Curve::Eval(form.bcurve, interval.low, low)) return code;
    if (const int code = ToMXApi::Curve::Eval(form.bcurve, interval.high, high)) return code;
    // If the curve runs against the fin, the fin starts at interval.high; the swap keeps the
    // points in loop order.
    points.push_back(sense ? low : high);
    lastEnd = sense ? high : low;
  }
  points.push_back(lastEnd);
  int n = static_cast<int>(run.size());
  MX_LOOP_t loop = MX_ENTITY_null;
  int loopFins = 0;
  // A run round the whole loop ends where it began, so the repeated last point is dropped. Five
  // fins give 5 points in that case and 6 otherwise, and n is the number of points passed on.
  if (ToMXApi::Fin::AskLoop(run.front(), loop) == MX_ERROR_none &&
      ToMXApi::Loop::CountFins(loop, loopFins) == MX_ERROR_none && loopFins == n) {
    if (n < 3) return kLoopWalkShortWholeLoopRun;
    points.pop_back();
  } else {
    n += 1;
  }
  const MX_SURF_t surf = FaceSurf();
  std::array<MX_PARAM_RANGE_t, 2> params{};
  bool periodic = false;
  if (surf != MX_ENTITY_null && MX_SURF_ask_params(surf, params.data()) == MX_ERROR_none) {
    // Across a seam, close points have distant parameters. With a period of 2 pi, u = 6.2 and u =
    // 0.1 are neighbours, but a curve through those values would run back over nearly the whole
    // surface.
    for (const MX_PARAM_RANGE_t& param : params) {
      periodic = periodic || param.periodicity == MX_PERIODICITY_periodic ||
                 param.periodicity == MX_PERIODICITY_closed;
    }
  }
  return periodic ? MakeRunSPCurveOnPeriodicSurf(points, n, curve)
                  : MakeRunSPCurve(points, n, curve);
}

// Uses the first count points, or all if there are fewer. A curve that passes the check belongs to
// the caller, who must delete it; one with faults is deleted here and curve is null again.
int LoopWalker::MakeInterpolatingBCurve(const std::vector<MX_VECTOR_t>& points, int count,
                                        MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  const std::vector<MX_VECTOR_t> used(points.begin(),
                                      points.begin() + std::min<std::size_t>(count, points.size()));
  MX_VECTOR_t* copy = nullptr;
  if (const int code = ToMXApi::Common::AllocCopy(used, copy)) return code;
  // Chordal spacing gives spans parameter lengths in proportion to the distances between their
  // points, so gaps of 1 and 3 get shares of 1 to 3. Free ends impose no tangent.
  const MX_BCURVE_splinewise_sf_t form{.degree = 3,
                                       .n_positions = static_cast<int>(used.size()),
                                       .positions = copy,
                                       .start_condition = MX_SPLINE_end_free,
                                       .end_condition = MX_SPLINE_end_free,
                                       .spacing = MX_SPLINE_spacing_chordal};
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  ToMXApi::Common::CreateBCurveSplinewise(form, bcurve);
  ToMXApi::Common::FreeMemory(copy);
  curve = bcurve;
  int faults = 0;
  const int code = ToMXApi::Geom::Check(curve, faults, kMaxCurveFaults);
  if (faults > 0) {
    ToMXApi::Common::DeleteEntity(curve);
    curve = MX_ENTITY_null;
    return kLoopWalkNotSPCurve;
  }
  return code;
}

// Interpolates in space at z = 0, then rebuilds the result as a two-dimensional B-curve, because
// an SP-curve is a curve in the u and v of its surface.
int LoopWalker::MakeRunSPCurve(const std::vector<MX_VECTOR_t>& points, int count,
                               MX_CURVE_t& curve) {
  std::vector<MX_VECTOR_t> flat = points;
  for (MX_VECTOR_t& point : flat) point.z = 0.0;
  MX_CURVE_t spatial = MX_ENTITY_null;
  if (const int code = MakeInterpolatingBCurve(flat, count, spatial)) return code;
  MX_BCURVE_form_t form{};
  if (const int code = MX_BCURVE_ask(spatial, &form)) {
    ToMXApi::Common::DeleteEntity(spatial);
    return code;
  }
  // Doubles per control point. For a non-rational curve in space this is 3, so the point with
  // index 2 has u at vertices[6] and v at vertices[7]; a rational one carries a weight as well.
  const int stride = form.dimension + (form.is_rational == MX_LOGICAL_true ? 1 : 0);
  std::vector<double> vertices;
  for (int i = 0; i < form.n_vertices; ++i) {
    vertices.push_back(form.vertices[i * stride]);
    vertices.push_back(form.vertices[i * stride + 1]);
  }
  std::vector<int> multiplicities(form.multiplicities, form.multiplicities + form.n_knots);
  std::vector<double> knots(form.knots, form.knots + form.n_knots);
  // Fields not set below, such as the vertex and knot counts, stay those of the spatial curve. The
  // local arrays must outlive the CreateBCurve call.
  MX_BCURVE_form_t flatForm = form;
  flatForm.dimension = 2;
  flatForm.is_rational = MX_LOGICAL_false;
  flatForm.vertices = vertices.data();
  flatForm.multiplicities = multiplicities.data();
  flatForm.knots = knots.data();
  MX_BCURVE_t planar = MX_ENTITY_null;
  const int created = ToMXApi::Common::CreateBCurve(flatForm, planar);
  // Released before created is looked at, so the failing way out leaves neither behind.
  ToMXApi::Common::FreeBCurveSf(form);
  ToMXApi::Common::DeleteEntity(spatial);
  if (created != MX_ERROR_none) return created;
  if (planar == MX_ENTITY_null) return MX_ERROR_failed;
  const MX_SPCURVE_form_t spForm{.surf = FaceSurf(), .bcurve = planar};
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  const int code = ToMXApi::Common::CreateSPCurve(spForm, spcurve, true);
  curve = spcurve;
  return code;
}

// Goes from parameters to positions, through a spline in space, and back to an SP-curve on the
// surface. curve is set only on success.
int LoopWalker::MakeRunSPCurveOnPeriodicSurf(const std::vector<MX_VECTOR_t>& points, int count,
                                             MX_CURVE_t& curve) {
  const MX_SURF_t surf = FaceSurf();
  std::vector<MX_VECTOR_t> positions;
  for (int i = 0; i < count && i < static_cast<int>(points.size()); ++i) {
    MX_VECTOR_t position{};
    if (const int code = ToMXApi::Surf::EvalAt(surf, points[i].x, points[i].y, position)) {
      return code;
    }
    positions.push_back(position);
  }
  MX_CURVE_t spatial = MX_ENTITY_null;
  if (const int code = MakeInterpolatingBCurve(positions, count, spatial)) return code;
  int code = MX_ERROR_failed;
  // Tries 1e-6, 1e-5, 1e-4 and 1e-3 and keeps the tightest that works. The bound lies just over
  // 1e-3 so that rounding in the repeated multiplication cannot lose the last step.
  for (double tolerance = 1e-6; tolerance <= 1.0000001e-3; tolerance *= 10) {
    MX_SPCURVE_t spcurve = MX_ENTITY_null;
    code = ToMXApi::Curve::MakeSPCurvesOverInterval(spatial, surf, true, tolerance, spcurve);
    if (code == MX_ERROR_none) {
      curve = spcurve;
      break;
    }
  }
  ToMXApi::Common::DeleteEntity(spatial);
  return code;
}

// Takes the curve over and deletes it on failure unless it is in use. The fins share this one
// curve, and each gets its own interval from the closest parameters of its edge's vertices.
int LoopWalker::ApplyRunCurve(const std::vector<int>& run, MX_CURVE_t curve) {
  int faults = 0;
  ToMXApi::Geom::Check(curve, faults, kMaxCurveFaults);
  if (faults > 0) {
    ToMXApi::Common::DeleteEntity(curve);
    return kLoopWalkBadRunCurve;
  }
  // Fins that already carry the curve keep it after a later failure.
  const auto fail = [&](int code) {
    DeleteIfNoFinUses(curve);
    return code;
  };
  for (const MX_FIN_t fin : run) {
    MX_EDGE_t edge = MX_ENTITY_null;
    if (const int code = ToMXApi::Fin::AskEdge(fin, edge)) return fail(code);
    if (edge == MX_ENTITY_null) continue;
    ToMXApi::Edge::VertexPair vertices{};
    ToMXApi::Edge::AskVertices(edge, vertices);
    if (vertices[0] == MX_ENTITY_null && vertices[1] == MX_ENTITY_null) {
      return fail(kLoopWalkNoVertices);
    }
    // One vertex at both ends would give the same parameter twice and so an empty interval.
    if (vertices[0] == vertices[1]) return fail(kLoopWalkRingEdge);
    std::array<double, 2> params{};
    for (int i = 0; i < 2; ++i) {
      MX_VECTOR_t position{};
      ToMXApi::Vertex::AskPosition(vertices[i], position);
      double distance = 0.0;
      FindClosestParamOnGeom(position, curve, params[i], distance);
      double precision = 0.0;
      // The vertex has to reach the new curve. At precision 1e-8 a distance of 3e-5 raises it to
      // 3e-5, while a distance of 2e-4 is over the 1e-4 limit and changes nothing.
      if (ToMXApi::Vertex::AskPrecision(vertices[i], precision) == MX_ERROR_none &&
          precision < distance && distance < 1e-4) {
        ToMXApi::Vertex::SetPrecision(vertices[i], distance);
      }
    }
    const MX_INTERVAL_t interval{std::min(params[0], params[1]), std::max(params[0], params[1])};
    if (const int code = ReplaceFinCurve(fin, curve, interval)) return fail(code);
  }
  return MX_ERROR_none;
}

// Takes the smallest of the four precisions that the kernel accepts, so the edge gets no looser
// than needed. If all are refused, the last code is returned.
int LoopWalker::MakeFinEdgeTolerant(MX_FIN_t fin) {
  MX_EDGE_t edge = MX_ENTITY_null;
  if (const int code = ToMXApi::Fin::AskEdge(fin, edge)) return code;
  int code = MX_ERROR_failed;
  for (const double precision : {1e-6, 1e-5, 1e-4, 1e-3}) {
    code = ToMXApi::Edge::SetPrecision(edge, precision, false);
    if (code == MX_ERROR_none) break;
  }
  return code;
}

// A vertex named by several edges is handled again with the same result, since its distance from
// the curves does not depend on its precision. The returned code is that of the last call.
int SetVertexPrecisionsFromEdgeFaults(MX_BODY_t body) {
  std::vector<int> edges;
  int code = ToMXApi::Body::AskEdgesVector(body, edges);
  for (const MX_EDGE_t edge : edges) {
    std::vector<FaultRecord> faults;
    code = ToMXApi::Edge::CheckFaultsByVersion2(edge, faults);
    for (const FaultRecord& fault : faults) {
      if (fault.token == kVertexOffEdgeCurve) code = SetVertexPrecisionToCurves(fault.entity2);
    }
  }
  return code;
}

// The largest distance replaces the old precision even if that was greater. If no curve can be
// measured, the value set is 0.
int SetVertexPrecisionToCurves(MX_VERTEX_t vertex) {
  MX_VECTOR_t position{};
  ToMXApi::Vertex::AskPosition(vertex, position);
  std::vector<int> edges;
  ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
  double largest = 0.0;
  const auto measure = [&](MX_CURVE_t curve) {
    double distance = 0.0;
    if (ToMXApi::Geom::DistanceToPosition(curve, position, distance) == MX_ERROR_none) {
      largest = std::max(largest, distance);
    }
  };
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    ToMXApi::Edge::AskCurve(edge, curve);
    // An edge without a curve of its own may have curves on its fins, and then those are measured.
    if (curve != MX_ENTITY_null) {
      measure(curve);
      continue;
    }
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(edge, fins);
    for (const MX_FIN_t fin : fins) {
      MX_CURVE_t finCurve = MX_ENTITY_null;
      ToMXApi::Fin::AskCurve(fin, finCurve);
      if (finCurve != MX_ENTITY_null) measure(finCurve);
    }
  }
  return ToMXApi::Vertex::SetPrecision(vertex, largest);
}

}  // namespace mendrix
