/*
 * Keeps the precision of a vertex in step with its geometry: it checks that geometry, has the
 * kernel optimise the precision, and sets a precision alone or together with a move. Both
 * optimising functions pass through the geometry check, note the precision before, run Optimise,
 * and then compare what was promised with what is there, because the kernel can report a reduction
 * without applying it. Functions return kernel codes with zero for success, so an `if (const int
 * code = ...)` hands the first failure on. Edits that could stop halfway run under a ScopedMark,
 * to be rolled back.
 */
#include "kernel/vertex/precision.h"

#include <algorithm>
#include <cmath>

#include <vormel/precision.h>

#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/select.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Vertex {

namespace {

// Read by OptimisePrecision alone; OptimiseAndSetPrecision sends an exact vertex to the kernel
// under every behaviour.
bool LeavesExactVerticesAlone() { return BehaviourAtLeast(Release(27, 0, 0)); }
bool RetriesAfterMoving() { return BehaviourAtLeast(Release(16, 1, 0)); }
bool ClosedEdgesNeverBlock() { return BehaviourAtLeast(Release(33, 1, 4)); }

// AskPoint can succeed and still give a null point, so both the code and the tag have to be
// tested.
int RequirePoint(MX_VERTEX_t vertex) {
  MX_POINT_t point = MX_ENTITY_null;
  if (const int code = AskPoint(vertex, point)) return code;
  return point == MX_ENTITY_null ? MX_ERROR_missing_geometry : MX_ERROR_none;
}

// A tolerant edge must have an oriented curve, another edge a nominal one. A null `far` passes,
// since a ring has no second vertex to check.
int RequireCurveAndFarPoint(MX_EDGE_t edge, MX_VERTEX_t vertex, MX_VERTEX_t& far) {
  bool tolerant = false;
  if (const int code = Edge::IsTolerant(edge, tolerant)) return code;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code =
          tolerant ? Edge::AskOrientedCurve(edge, curve) : Edge::AskCurveNominalRaw(edge, curve))
    return code;
  if (curve == MX_ENTITY_null) return MX_ERROR_missing_geometry;
  if (const int code = Edge::AskOtherVertex(edge, vertex, far)) return code;
  return far == MX_ENTITY_null ? MX_ERROR_none : RequirePoint(far);
}

// Only a closed edge on an open curve can have shrunk to nothing inside the vertex.
int RequireInterval(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (const int code = Edge::AskOrientedCurve(edge, curve)) return code;
  bool curveIsClosed = false, edgeIsOpen = false;
  // Returns on a failure, but also with MX_ERROR_none for a closed curve, which needs no interval
  // check. The test of the edge below works the same way.
  if (const int code = Curve::IsParamForm18003(curve, curveIsClosed);
      code != MX_ERROR_none || curveIsClosed)
    return code;
  if (const int code = Edge::IsFinsType3650(edge, edgeIsOpen); code != MX_ERROR_none || edgeIsOpen)
    return code;
  // The interval itself is dropped; whether the kernel can find one is the whole test.
  MX_INTERVAL_t interval{};
  return Edge::FindInterval(edge, interval);
}

struct Optimisation {
  double before = kExactPrecision;
  double achievable = 0.0;
  double after = kExactPrecision;
  int afterCode = MX_ERROR_none;  // of asking `after`

  // With `before` 0.01, `achievable` 0.002, `after` still 0.01 and both thresholds far smaller, a
  // drop of 0.008 was promised and a change of 0 seen, so this is true. With `after` at 0.002 it
  // is false.
  bool ReductionDidNotStick() const {
    return before - achievable > kLinearResolution && std::abs(after - before) < kExactPrecision;
  }
};

// The precision may rise to `limit` if that is above the present one.
int Optimise(MX_VERTEX_t vertex, double limit, Optimisation& run) {
  MX_VERTEX_optimise_o_t options = MX_VERTEX_optimise_o_defaults;
  KernelOptionDefaults::FillOptimiseOptions(options);
  // A limit that is not clearly above the present precision leaves the options as filled in, so
  // passing 0 never asks for a rise.
  if (limit - run.before > kLinearResolution) {
    options.max_precision = limit;
    options.limit = MX_VERTEX_LIMIT_given;
  }
  ScopedMark mark;
  MX_VERTEX_OPTIMISE_t outcome = MX_VERTEX_OPTIMISE_not_done;
  const int code = MX_VERTEX_optimise(vertex, &options, &outcome, &run.achievable);
  // The kernel may return no error and yet not be done, which becomes kGoalNotReached and is
  // rolled back like an error.
  if (code != MX_ERROR_none || outcome != MX_VERTEX_OPTIMISE_done)
    return mark.RollBackOnError(code != MX_ERROR_none ? code : kGoalNotReached);
  // A failed reading does not undo the optimisation. Its code is kept apart so that callers can
  // return it after their own comparison.
  run.afterCode = AskPrecision(vertex, run.after);
  return MX_ERROR_none;
}

// Tries the kernel's own figure first. If that is finer than exact, or is refused, the precision
// that the edges ask for is set instead.
int SetAchievableOrEdgePrecision(MX_VERTEX_t vertex, double achievable) {
  if (achievable >= kExactPrecision && SetPrecision(vertex, achievable) == MX_ERROR_none)
    return MX_ERROR_none;
  double needed = kExactPrecision;
  // The code can be ignored because `needed` is written even on failure, and is at least
  // kExactPrecision.
  AskMaxEdgePrecision(vertex, needed);
  return SetPrecision(vertex, needed);
}

// An edge blocks when the spheres at its two ends would touch or overlap. With precisions 0.3 and
// 0.2 and a distance of 0.45, the sum 0.5 exceeds the distance and the edge is listed.
std::vector<int> BlockingEdges(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision) {
  std::vector<int> edges, blocking;
  std::vector<bool> endsHere;
  AskOrientedEdgesAndSenses(vertex, edges, endsHere);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    MX_VERTEX_t far = MX_ENTITY_null;
    if (Edge::AskEndVertex(edges[i], !endsHere[i], far) != MX_ERROR_none) continue;
    // The far vertex of a closed edge is this vertex itself, already moved to `position`. The
    // distance would be 0 and the edge would be listed whatever the precision.
    if (far == vertex && ClosedEdgesNeverBlock()) continue;
    MX_VECTOR_t farPosition{};
    double farPrecision = 0.0;
    if (AskPrecisionAndPosition(far, farPosition, farPrecision) == MX_ERROR_none &&
        precision + farPrecision + kLinearResolution > Distance(position, farPosition)) {
      blocking.push_back(edges[i]);
    }
  }
  return blocking;
}

}  // namespace

int SetPrecision(MX_VERTEX_t vertex, double precision) {
  return MX_VERTEX_set_precision(vertex, precision);
}

// After a failure `largest` covers just the edges read so far.
int AskMaxEdgePrecisionValue(MX_VERTEX_t vertex, double& largest) {
  largest = 0.0;
  std::vector<int> edges;
  if (const int code = AskOrientedEdgesVector(vertex, edges)) return code;
  for (const MX_EDGE_t edge : edges) {
    double precision = 0.0;
    if (const int code = Edge::AskPrecision(edge, precision)) return code;
    largest = std::max(largest, precision);
  }
  return MX_ERROR_none;
}

int AskMaxEdgePrecision(MX_VERTEX_t vertex, double& precision) {
  double largest = 0.0;
  const int code = AskMaxEdgePrecisionValue(vertex, largest);
  // The small addition keeps the vertex strictly above its widest edge.
  precision = largest >= kLinearResolution ? largest + kExactPrecision : kExactPrecision;
  return code;
}

int CheckGeometry(MX_VERTEX_t vertex, bool checkIntervals, std::vector<int>* farVertices) {
  if (farVertices) farVertices->clear();
  if (const int code = RequirePoint(vertex)) return code;
  std::vector<int> edges;
  if (const int code = AskOrientedEdgesVector(vertex, edges)) return code;
  for (const MX_EDGE_t edge : edges) {
    MX_VERTEX_t far = MX_ENTITY_null;
    if (const int code = RequireCurveAndFarPoint(edge, vertex, far)) return code;
    if (farVertices && far != MX_ENTITY_null) farVertices->push_back(far);
  }
  if (!checkIntervals) return MX_ERROR_none;
  double precision = kLinearResolution;
  // Also ends the check, without error, for a vertex finer than the linear resolution, where
  // intervals do not matter.
  if (const int code = AskPrecision(vertex, precision);
      code != MX_ERROR_none || precision < kLinearResolution)
    return code;
  for (const MX_EDGE_t edge : edges) {
    if (const int code = RequireInterval(edge)) return code;
  }
  return MX_ERROR_none;
}

int CheckGeometryIfVertex(MX_ENTITY_t tag, bool& sound, bool checkIntervals,
                          std::vector<int>* farVertices) {
  // Returns MX_ERROR_none for a tag of another class, so callers must test `sound` and not the
  // code alone.
  if (const int code = IsOfClass(tag, MX_CLASS_vertex, sound); !sound) return code;
  const int code = CheckGeometry(tag, checkIntervals, farVertices);
  sound = code == MX_ERROR_none;
  return code;
}

int OptimisePrecision(MX_VERTEX_t vertex, double tolerance, OptimiseFlags flags) {
  bool sound = false;
  if (const int code = CheckGeometryIfVertex(vertex, sound, flags.checkIntervals); !sound)
    return code;
  Optimisation run;
  if (const int code = AskPrecision(vertex, run.before)) return code;
  if (run.before <= kExactPrecision && LeavesExactVerticesAlone()) return MX_ERROR_none;
  if (const int code = Optimise(vertex, tolerance, run)) return code;
  if (!run.ReductionDidNotStick()) return run.afterCode;
  return flags.setIfUnchanged ? SetPrecision(vertex, run.achievable) : kGoalNotReached;
}

int OptimiseAndSetPrecision(MX_VERTEX_t vertex, OptimiseFlags flags, bool* reduced) {
  if (reduced) *reduced = false;
  // An earlier check can stand in for this one only if intervals are not wanted, since it did not
  // look at them.
  bool sound = flags.passedCheck && !flags.checkIntervals;
  if (const int code =
          sound ? MX_ERROR_none : CheckGeometryIfVertex(vertex, sound, flags.checkIntervals);
      !sound) {
    return code != MX_ERROR_none ? code : MX_ERROR_wrong_class;
  }
  Optimisation run;
  AskPrecision(vertex, run.before);
  if (const int code = Optimise(vertex, /*limit=*/0.0, run)) return code;
  if (run.ReductionDidNotStick()) {
    return flags.setIfUnchanged ? SetAchievableOrEdgePrecision(vertex, run.achievable)
                                : kGoalNotReached;
  }
  // Stays false when the new precision could not be read, or when the drop is within the linear
  // resolution.
  if (reduced && run.afterCode == MX_ERROR_none)
    *reduced = run.before - run.after > kLinearResolution;
  return run.afterCode;
}

int SetPrecisionAndMove(MX_VERTEX_t vertex, const MX_VECTOR_t& position, double precision,
                        std::vector<int>* blockingEdges) {
  const int refusal = SetPrecision(vertex, precision);
  if (refusal == 0) return MoveTo(vertex, position);
  if (!RetriesAfterMoving()) return refusal;

  // The sphere may fit at the new position although it did not at the old.
  ScopedMark mark;
  // Reports why the precision was refused, not why the move failed.
  if (MoveTo(vertex, position) != MX_ERROR_none) return mark.RollBackOnError(refusal);
  const int code = SetPrecision(vertex, precision);
  // The edges are gathered before the rollback, while the vertex still stands at the new position.
  // Other refusals leave the list untouched.
  if (code == MX_ERROR_bad_tolerance && blockingEdges)
    *blockingEdges = BlockingEdges(vertex, position, precision);
  return mark.RollBackOnError(code);
}

}  // namespace mendrix::ToMXApi::Vertex
