/*
 * Reads an edge's precision and changes it through kernel calls that set, optimise or reset it.
 * The setters all end in SetPrecisionChecked, which can retry with larger values and turns a
 * refusal over short edges into a set of entities, taken from the thread's last error. The
 * optimisers share Optimise, which notes the precision before and after the kernel's work, and
 * differ in what they do when the kernel found a better value without applying it. Optimisers and
 * resets place a mark before their first change, so that a failure can be undone back to that
 * point.
 */
#include "kernel/edge/precision.h"

#include <cmath>
#include <vector>

#include <vormel/attach.h>
#include <vormel/entity.h>
#include <vormel/group.h>
#include <vormel/report.h>
#include <vormel/thread.h>

#include "api/kernel_option_defaults.h"
#include "api/library_report.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// The retries of SetPrecisionChecked start a twentieth of the gap below the precision asked for, so
// the whole gap is covered when that first step has grown 21 times.
constexpr double kFirstRetryStep = 0.05;
// Tied to kFirstRetryStep: 0.05 * (21 - 1) = 1, which makes the last retry land on the largest
// value. Changing one constant alone makes the retries stop short of it or overshoot.
constexpr double kRetryGrowth = 21.0;

bool SetsAchievablePrecision() { return BehaviourAtLeast(Release(26, 0, 0)); }

// A lead of kLinearResolution or less does not count, so a false answer does not mean that
// `precision` is the smaller or equal one.
bool Exceeds(double precision, double other) { return precision - other > kLinearResolution; }

// Has a threshold of its own, so it is not the complement of Exceeds.
bool Equals(double precision, double other) {
  return std::abs(precision - other) < kExactPrecision;
}

// The precisions of an edge around the kernel's optimisation.
struct Optimisation {
  // Has to be read before the kernel call, since it is the yardstick for the other two.
  double before = 0.0;
  // Filled by the optimising call itself, which can report a value that the edge was not given.
  double achievable = 0.0;
  // Read back from the edge once the kernel reports the optimisation done; until then it is 0.
  double after = 0.0;

  // The kernel found that much less would do, but left the edge as it was.
  bool WasNotApplied() const { return Exceeds(before, achievable) && Equals(after, before); }
};

// The target counts only if it lies above the present precision. A failure is rolled back.
int Optimise(MX_EDGE_t edge, double target, ScopedMark& mark, Optimisation& precisions) {
  // Nothing has changed yet, so this early return needs no rollback.
  if (const int code = AskPrecision(edge, precisions.before)) return code;
  MX_EDGE_optimise_o_t options = MX_EDGE_optimise_o_defaults;
  KernelOptionDefaults::FillEdgeOptimiseOptions(options);
  // With a target at or below the present precision the default limit stays in force.
  // OptimisePrecision relies on this when it passes 0.
  if (Exceeds(target, precisions.before)) {
    options.max_precision = target;
    options.limit = MX_EDGE_LIMIT_given;
  }
  MX_EDGE_OPTIMISE_t outcome = MX_EDGE_OPTIMISE_not_done;
  int code = MX_EDGE_optimise(edge, &options, &outcome, &precisions.achievable);
  // An accepted call whose outcome is not `done` becomes kGoalNotReached, so that it is rolled
  // back below like a kernel error.
  if (code == MX_ERROR_none)
    code =
        outcome == MX_EDGE_OPTIMISE_done ? AskPrecision(edge, precisions.after) : kGoalNotReached;
  return mark.RollBackOnError(code);
}

// One attempt at one value, without retry. A refusal leaves `newEdges` as it was, and a null
// `newEdges` drops the list of edges split off.
int TrySetPrecision(MX_EDGE_t edge, double precision, bool smoothFinCurves, bool nameShortEdges,
                    std::set<int>* newEdges) {
  MX_EDGE_set_precision_2_o_t options = MX_EDGE_set_precision_2_o_defaults;
  if (smoothFinCurves) options.fin_curves = MX_FIN_CURVES_smooth;
  if (nameShortEdges) options.short_edges = MX_SHORT_EDGES_named;
  KernelIntArray splitOff;
  const int code =
      MX_EDGE_set_precision_2(edge, precision, &options, splitOff.CountOut(), splitOff.DataOut());
  if (code == MX_ERROR_none && newEdges != nullptr) *newEdges = {splitOff.begin(), splitOff.end()};
  return code;
}

// The entity that the thread's last kernel error names, if there is one.
int AskLastErrorEntity(MX_ENTITY_t& entity) {
  // Stays null when the query fails or the thread has no error, and TakeGroup accepts that as
  // nothing to add.
  entity = MX_ENTITY_null;
  MX_LOGICAL_t wasError = MX_LOGICAL_false;
  MX_ERROR_report_t error{};
  if (const int code = MX_THREAD_ask_last_error(&wasError, &error)) return code;
  if (wasError == MX_LOGICAL_true) entity = error.entity;
  return MX_ERROR_none;
}

// Adds the members of the kernel's group to the set and deletes the group, also when its members
// cannot be had. An entity that is no group is left alone.
int TakeGroup(MX_ENTITY_t group, std::set<int>& entities) {
  if (group == MX_ENTITY_null) return MX_ERROR_none;
  const int code = Collect(MX_GROUP_ask_entities, group, entities, Existing::kKeep);
  // The class is asked only after the members could not be had. It keeps the deletion below from
  // destroying a model entity, such as an edge, that the error named directly.
  if (code != MX_ERROR_none && Common::AskEntityClass(group) != MX_CLASS_group) return code;
  const int deleted = MX_ENTITY_delete(1, &group);
  // The failure to read the members outranks the result of the deletion.
  return code != MX_ERROR_none ? code : deleted;
}

}  // namespace

int AskPrecision(MX_EDGE_t edge, double& precision) {
  return AskValue(MX_EDGE_ask_precision, edge, precision);
}

int AskPrecisions(MX_EDGE_t edge, double& precision, double& startPrecision, double& endPrecision) {
  // The end precisions stay 0 when the edge's own precision or its vertices cannot be had.
  startPrecision = endPrecision = 0.0;
  if (const int code = AskPrecision(edge, precision)) return code;
  VertexPair vertices;
  if (const int code = AskVertices(edge, vertices)) return code;
  // Captures the edge's precision by value, so it has to be created after AskPrecision has filled
  // it.
  const auto askVertex = [precision](MX_VERTEX_t vertex, double& vertexPrecision) {
    vertexPrecision = precision;
    return vertex == MX_ENTITY_null ? MX_ERROR_none
                                    : MX_VERTEX_ask_precision(vertex, &vertexPrecision);
  };
  if (const int code = askVertex(vertices[0], startPrecision)) return code;
  return askVertex(vertices[1], endPrecision);
}

int AskPrecisionAtPosition(MX_EDGE_t edge, const MX_VECTOR_t& position, double& precision) {
  precision = kExactPrecision;
  std::vector<int> vertices;
  if (const int code = AskVerticesVector(edge, vertices)) return code;
  // The start vertex is tried first and wins where both spheres hold the position. A ring edge has
  // no vertices and goes straight to the edge's own precision.
  for (const MX_VERTEX_t vertex : vertices) {
    bool near = false;
    if (const int code = Vertex::IsPositionWithinPrecision(vertex, position, near, kExactPrecision))
      return code;
    if (near) return MX_VERTEX_ask_precision(vertex, &precision);
  }
  return MX_EDGE_ask_precision(edge, &precision);
}

int IsTolerant(MX_EDGE_t edge, bool& tolerant) {
  double precision = 0.0;
  const int code = AskPrecision(edge, precision);
  // The comparison is strict: a precision of exactly kExactPrecision is not tolerant. After a
  // failure the flag is not written, so a caller has to initialise it or use IsTolerantBool.
  if (code == MX_ERROR_none) tolerant = precision > kExactPrecision;
  return code;
}

int IsTolerantBool(MX_EDGE_t edge, bool& tolerant) {
  tolerant = false;
  return IsTolerant(edge, tolerant);
}

int IsPrecisionAbove(MX_EDGE_t edge, double /*bound*/, bool& tolerant) {
  return IsTolerant(edge, tolerant);
}

int AreFinsTolerant(MX_EDGE_t edge, bool& tolerant) { return IsTolerant(edge, tolerant); }

int OptimisePrecision(MX_EDGE_t edge, bool* reduced) {
  if (reduced != nullptr) *reduced = false;
  bool isEdge = false;
  if (const int code = IsEdge(edge, isEdge)) return code;
  if (!isEdge) return MX_ERROR_wrong_class;

  ScopedMark mark;
  Optimisation precisions;
  if (const int code = Optimise(edge, /*target=*/0.0, mark, precisions)) return code;
  // The edge still has its old precision here, so there is no change to undo.
  if (precisions.WasNotApplied()) return kGoalNotReached;
  if (reduced != nullptr) *reduced = Exceeds(precisions.before, precisions.after);
  return MX_ERROR_none;
}

int OptimisePrecisionTo(MX_EDGE_t edge, double target, bool force) {
  bool isEdge = false;
  if (const int code = IsEdge(edge, isEdge); !isEdge) return code;

  ScopedMark mark;
  Optimisation precisions;
  if (const int code = Optimise(edge, target, mark, precisions)) return code;
  // Without `force`, a result that the kernel applied is accepted as it is. One that it only found
  // goes on to SetPrecision: with 0.01 before, 0.002 achievable and 0.01 after, the edge is set to
  // 0.002. With `force` the same happens when the applied precision differs from the achievable
  // one, provided that the achievable one meets the target.
  if (!precisions.WasNotApplied()) {
    if (!force) return MX_ERROR_none;
    if (Exceeds(precisions.achievable, target)) return kGoalNotReached;
    if (Equals(precisions.after, precisions.achievable)) return MX_ERROR_none;
  }
  if (SetPrecision(edge, precisions.achievable) == MX_ERROR_none) return MX_ERROR_none;
  // The mark dates from before Optimise, so this undoes the optimisation as well as the failed
  // setting. The setting's own error code is replaced.
  return mark.RollBackOnError(kGoalNotReached);
}

int OptimisePrecisionWithin(MX_EDGE_t edge, double target) {
  bool isEdge = false;
  if (const int code = IsEdge(edge, isEdge); !isEdge) return code;

  ScopedMark mark;
  Optimisation precisions;
  if (const int code = Optimise(edge, target, mark, precisions)) return code;
  return precisions.WasNotApplied() ? kGoalNotReached : MX_ERROR_none;
}

int OptimisePrecisionByVersion(MX_EDGE_t edge, double target, bool force) {
  // `force` has no effect before release 26.0.
  return SetsAchievablePrecision() ? OptimisePrecisionTo(edge, target, force)
                                   : OptimisePrecisionWithin(edge, target);
}

int ResetPrecision(MX_EDGE_t edge, MX_RESET_t& outcome, MX_RESET_METHOD_t method,
                   bool requireReset) {
  MX_EDGE_reset_precision_2_o_t options = MX_EDGE_reset_precision_2_o_defaults;
  options.method = method;
  ScopedMark mark;
  outcome = MX_RESET_not_done;
  const int code = MX_EDGE_reset_precision_2(edge, &options, &outcome);
  // The code can be MX_ERROR_none even after a rollback, so a caller has to look at `outcome` too.
  if (code != MX_ERROR_none || (requireReset && outcome != MX_RESET_done)) mark.RollBack();
  return code;
}

int ResetPrecisionGuarded(MX_EDGE_t edge, bool requireReset) {
  MX_RESET_t outcome = MX_RESET_not_done;
  if (const int code = ResetPrecision(edge, outcome, MX_RESET_METHOD_nominal_first, requireReset))
    return code;
  // Without `requireReset`, ResetPrecision does not roll back an outcome other than `done`,
  // although it is reported here as kGoalNotReached.
  return outcome == MX_RESET_done ? MX_ERROR_none : kGoalNotReached;
}

int ResetEndVertexPrecision(MX_EDGE_t edge, bool atEnd, const MX_VECTOR_t& centre, double radius) {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  if (const int code = AskEndVertex(edge, atEnd, vertex)) return code;
  if (vertex == MX_ENTITY_null) return MX_ERROR_unsuitable_entity;
  // Other edges may share this vertex, and they see the change as well.
  return Vertex::SetPrecisionAndMove(vertex, centre, radius);
}

int SetPrecision(MX_EDGE_t edge, double precision, bool smoothFinCurves) {
  return SetPrecisionsCollect(edge, precision, nullptr, nullptr, smoothFinCurves);
}

int SetPrecisionOrCollect(MX_EDGE_t edge, double precision, std::set<int>& shortEdges,
                          bool smoothFinCurves) {
  // Unlike SetPrecisionsCollect this does not empty the set, so results can be gathered over
  // several edges. No steps, and a largest value equal to the precision, mean a single attempt.
  return SetPrecisionChecked(edge, precision, precision, nullptr, &shortEdges, smoothFinCurves,
                             /*steps=*/0);
}

int SetPrecisionsCollect(MX_EDGE_t edge, double precision, std::set<int>* newEdges,
                         std::set<int>* shortEdges, bool smoothFinCurves) {
  if (newEdges != nullptr) newEdges->clear();
  if (shortEdges != nullptr) shortEdges->clear();
  return SetPrecisionChecked(edge, precision, precision, newEdges, shortEdges, smoothFinCurves,
                             /*steps=*/0);
}

// Tries the requested precision first and then, if the largest value lies clearly above it, the
// rising ones. The code returned is that of the last attempt made.
int SetPrecisionChecked(MX_EDGE_t edge, double precision, double largest, std::set<int>* newEdges,
                        std::set<int>* shortEdges, bool smoothFinCurves, int steps) {
  const auto trySet = [&](double value) {
    // The kernel is asked to name short edges only when there is a set to receive them.
    return TrySetPrecision(edge, value, smoothFinCurves, shortEdges != nullptr, newEdges);
  };
  const auto namesShortEdges = [&](int code) {
    return code == MX_ERROR_short_edges_in_the_way && shortEdges != nullptr;
  };

  int code = trySet(precision);
  if (code != MX_ERROR_none && Exceeds(largest, precision)) {
    const double firstStep = kFirstRetryStep * (largest - precision);
    for (int step = 1; step <= steps; ++step) {
      // From 0.1 to 0.5 in 2 steps, the gap is 0.4 and the first step 0.02. The values are 0.08 +
      // 0.02 * sqrt(21), about 0.172, and 0.08 + 0.02 * 21 = 0.5. The cast matters: integer
      // division would make the exponent 0 for every step but the last and try 0.1 again.
      code = trySet(precision - firstStep +
                    firstStep * std::pow(kRetryGrowth, static_cast<double>(step) / steps));
      // Another attempt could replace the thread's last error, which is what names the short
      // edges.
      if (code == MX_ERROR_none || namesShortEdges(code)) break;
    }
  }
  // The result of this query is dropped, so the caller gets the kernel's refusal even when the set
  // could not be filled.
  if (namesShortEdges(code)) AskLastErrorEntities(*shortEdges);
  return code;
}

int AskLastErrorEntities(std::set<int>& entities) {
  // Asked first, because a failing report query would take the error's place.
  MX_ENTITY_t named = MX_ENTITY_null;
  const int asked = AskLastErrorEntity(named);
  const MX_REPORT_t report = FindKernelReport();
  const std::vector<ReportRecordLists> records =
      ReadLastErrorReportRecords(report, MX_RECORD_short_edges);
  // The records have been read into lists of their own by now, so the report can be cleared before
  // they are used.
  ClearKernelReport(report);
  // Without records, the entity named by the error is the fallback. A failure to ask for it
  // matters only in this case.
  if (records.empty()) return asked != MX_ERROR_none ? asked : TakeGroup(named, entities);
  for (const ReportRecordLists& record : records) {
    for (const std::vector<int>& list : record.entities) AddAll(entities, list);
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
