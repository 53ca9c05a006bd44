// Fins whose SP-curve has discontinuities inside the stretch that the fin uses: the edge is cut at
// each, and every piece keeps only its own stretch of the curve. A discontinuity at a fin's end,
// or within a vertex, is not cut but left outside the stretch that is kept.

#include <algorithm>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/curves/curve_trimming.h"
#include "core/util/params/periodic.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/split.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// How far outside its precision a vertex still holds a discontinuity.
constexpr double kVertexMargin = 5e-9;

// From then on a failed query of the fin's direction stops the split, an imprint off the curve is
// retried as a split, the window of a periodic curve is the fin's interval, and the pieces follow
// the fin's direction rather than its curve's sense.
bool ChecksFinDirection(int version) { return IsVersionAtLeast(version, Release(34, 0, 4)); }

struct Cut {
  double param;
  MX_VECTOR_t point;
};

// A fin and the stretch of its curve that it keeps.
struct Piece {
  MX_FIN_t fin;
  MX_INTERVAL_t interval;
};

// What the common part of both operations found: the fin's geometry, the kept window and the cuts.
struct SplitPlan {
  FixOutcome early = 0;  // set when the operation ends before any change
  bool direction = true;
  MX_INTERVAL_t window{};
  std::vector<Cut> cuts;
};

SplitPlan PlanSplit(MX_FIN_t fin, int orderToken, int version) {
  SplitPlan plan;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (Fin::AskOrientedGeometry(fin, curve, interval, sense) != MX_ERROR_none) {
    plan.early = kFixQueryFailed;
    return plan;
  }
  if (curve == MX_ENTITY_null) {
    plan.early = kFixFailed;
    return plan;
  }
  bool positive = true;
  if (Fin::IsPositiveBool(fin, positive) != MX_ERROR_none && ChecksFinDirection(version)) {
    plan.early = kFixQueryFailed;
    return plan;
  }
  std::vector<double> params;
  if (Curve::FindDiscontinuities(curve, orderToken, params) != MX_ERROR_none) {
    plan.early = kFixQueryFailed;
    return plan;
  }
  if (params.empty()) {
    plan.early = kFixNotTried;
    return plan;
  }
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  MX_INTERVAL_t range{};
  bool periodic = false;
  if (Fin::AskVerticesInDirection(fin, start, end) != MX_ERROR_none ||
      Curve::AskParam(curve, range, periodic) != MX_ERROR_none) {
    plan.early = kFixQueryFailed;
    return plan;
  }
  const bool hasVertices = start != MX_ENTITY_null && end != MX_ENTITY_null;
  double a = interval.low, b = interval.high;
  plan.window = range;

  if (periodic) {
    const double period = range.high - range.low;
    if (params.size() == 1) {
      // A closed curve with one discontinuity is cut in two.
      const double opposite = params.front() + period / 2;
      if (opposite > range.high)
        params.insert(params.begin(), opposite - period);
      else
        params.push_back(opposite);
    }
    WrapPeriodicParamWithShift(range.low, range.high, a, b);
    std::vector<double> repeated;
    for (const double shift : {-period, 0.0, period})
      for (const double param : params) repeated.push_back(param + shift);
    params = std::move(repeated);
    plan.window = hasVertices && ChecksFinDirection(version)
                      ? MX_INTERVAL_t{a, b}
                      : MX_INTERVAL_t{params.front(), params.back()};
  }
  if (!sense && start != end) std::swap(start, end);

  const auto nearVertex = [](MX_VERTEX_t vertex, const MX_VECTOR_t& point) {
    bool near = false;
    return Vertex::IsPositionWithinPrecision(vertex, point, near, kVertexMargin) == MX_ERROR_none &&
           near;
  };
  for (const double t : params) {
    if (t - a < kParamResolution) {
      plan.window.low = std::max(plan.window.low, t);
      continue;
    }
    if (b - t < kParamResolution) {
      plan.window.high = std::min(plan.window.high, t);
      continue;
    }
    MX_VECTOR_t point{};
    if (Curve::Eval(curve, t, point) != MX_ERROR_none) continue;
    if (!hasVertices) {
      plan.cuts.push_back({t, point});
      continue;
    }
    const bool atStart = nearVertex(start, point), atEnd = nearVertex(end, point);
    if (atStart && (!atEnd || b - t > t - a))
      plan.window.low = std::max(plan.window.low, t);
    else if (atEnd)
      plan.window.high = std::min(plan.window.high, t);
    else
      plan.cuts.push_back({t, point});
  }
  plan.direction = ChecksFinDirection(version) ? positive == sense : sense;
  return plan;
}

// Cuts the current fin's edge at the point: 0 and the fin of the new piece beside the current fin
// (0 for none), or the kernel's code.
int CutAt(MX_FIN_t fin, const MX_VECTOR_t& point, double tolerance, int version, MX_FIN_t& newFin) {
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  const int code = Fin::ImprintAtNeighbour(fin, point, newVertex, newFin);
  if (code == MX_ERROR_not_on_curve && ChecksFinDirection(version))
    return Fin::SplitAtNeighbour(fin, point, tolerance, newVertex, newFin);
  return code;
}

FixOutcome OutcomeOf(bool someRestricted, bool allSucceeded) {
  if (!someRestricted) return kFixNotTried;
  return allSucceeded ? kFixDone : kFixPartly;
}

}  // namespace

FixOutcome RemoveEdgeErrors::SplitAtCurveDiscontinuities(MX_FIN_t fin, int orderToken) {
  const SplitPlan plan = PlanSplit(fin, orderToken, version_);
  if (plan.early != 0) return plan.early;
  if (plan.cuts.empty())
    return TrimFinSPCurve(fin, plan.window, tolerance_) ? kFixDone : kFixNotTried;

  bool allSucceeded = true;
  MX_FIN_t current = fin;
  std::vector<Piece> pieces;
  double low = plan.window.low;
  for (const Cut& cut : plan.cuts) {
    MX_FIN_t newFin = MX_ENTITY_null;
    const int code = CutAt(current, cut.point, tolerance_, version_, newFin);
    const MX_INTERVAL_t stretch{low, cut.param};
    low = cut.param;
    if (code != MX_ERROR_none) {
      // A point within a vertex needs no cut.
      if (code != MX_ERROR_point_on_vertex) allSucceeded = false;
      continue;
    }
    if (newFin == MX_ENTITY_null) continue;
    if (plan.direction) {
      pieces.push_back({current, stretch});
      current = newFin;
    } else {
      pieces.push_back({newFin, stretch});
    }
  }
  pieces.push_back({current, {plan.cuts.back().param, plan.window.high}});

  bool someRestricted = false;
  for (const Piece& piece : pieces) {
    if (TrimFinSPCurve(piece.fin, piece.interval, tolerance_))
      someRestricted = true;
    else
      allSucceeded = false;
  }
  return OutcomeOf(someRestricted, allSucceeded);
}

FixOutcome RemoveEdgeErrors::SplitAtCurveDiscontinuitiesLegacy(MX_FIN_t fin, int orderToken) {
  const SplitPlan plan = PlanSplit(fin, orderToken, version_);
  if (plan.early != 0) return plan.early;
  if (plan.cuts.empty())
    return TrimFinSPCurve(fin, plan.window, tolerance_) ? kFixDone : kFixNotTried;

  bool allSucceeded = true;
  MX_FIN_t current = fin;
  double start = plan.window.low;
  // Each recorded fin with the end of its stretch; each starts where the one before ends.
  std::vector<std::pair<MX_FIN_t, double>> recorded;
  for (const Cut& cut : plan.cuts) {
    MX_FIN_t newFin = MX_ENTITY_null;
    if (CutAt(current, cut.point, tolerance_, version_, newFin) != MX_ERROR_none) {
      allSucceeded = false;
      continue;
    }
    if (newFin == MX_ENTITY_null) {
      start = cut.param;
      continue;
    }
    if (plan.direction) {
      recorded.emplace_back(current, cut.param);
      current = newFin;
    } else {
      recorded.emplace_back(newFin, cut.param);
    }
  }
  recorded.emplace_back(current, plan.window.high);

  bool someRestricted = false;
  for (const auto& [piece, end] : recorded) {
    if (TrimFinSPCurve(piece, {start, end}, tolerance_))
      someRestricted = true;
    else
      allSucceeded = false;
    start = end;
  }
  return OutcomeOf(someRestricted, allSucceeded);
}

}  // namespace mendrix
