// The repair of B-surfaces whose data contradict themselves.
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/surface_deviation.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/bsurf/periodic_knots.h"
#include "core/util/params/sequences.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/spline_form.h"
#include "kernel/geom/copy.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

// Weights below this are bad; of those, the ones below its negative are negative, the rest near 0.
constexpr double kLeastSoundWeight = 1e-6;
// Knots are inserted in the spans of a bad vertex's support that are longer than this.
constexpr double kLeastRefinedSpan = 1e-6;
// Knot insertion that has not cured the weights after this many passes is given up.
constexpr int kLastWeightPass = 9;
// The first inserted knot lies this far above the one before it, at least.
constexpr double kBeforeFirstKnot = 10.0;

// Before this the knots of periodic directions and the weights were left as they were, and every
// closed direction lost its closure flags.
bool RepairsKnotsAndWeights(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(33, 1, 8));
}

struct BadWeights {
  std::set<int> rows;  // u indices
  std::set<int> columns;
  int negative = 0;
  int nearZero = 0;
};

BadWeights FindBadWeights(const MX_BSURF_form_t& form) {
  BadWeights bad;
  for (int i = 0; i < form.n_u_vertices; ++i) {
    for (int j = 0; j < form.n_v_vertices; ++j) {
      const double weight = form.vertices[((i * form.n_v_vertices) + j) * form.dimension +
                                          ToMXApi::Common::kSpatialCoordinates];
      if (weight >= kLeastSoundWeight) continue;
      bad.rows.insert(i);
      bad.columns.insert(j);
      ++(weight < -kLeastSoundWeight ? bad.negative : bad.nearZero);
    }
  }
  return bad;
}

// Inserts into the copy, in one direction, a knot in the middle of every span of the supports of
// the bad vertices.
void RefineSupports(MX_BSURF_t copy, MX_DIRECTION_t direction, const std::set<int>& indices,
                    int degree, int knotCount, const double* knots, const int* multiplicities) {
  std::set<double> midpoints;
  for (const int index : indices) {
    const double low = KnotAtIndex(index, knotCount, knots, multiplicities);
    const double high = KnotAtIndex(index + degree + 1, knotCount, knots, multiplicities);
    CollectKnotSpanMidpoints(low, high, knotCount, knots, midpoints, kLeastRefinedSpan, true);
  }
  double last = (knotCount > 0 ? knots[0] : 0.0) - kBeforeFirstKnot;
  for (const double t : midpoints) {
    if (t - last <= kLeastRefinedSpan) continue;
    ToMXApi::Common::AddBSurfKnot(copy, direction, t);
    last = t;
  }
}

}  // namespace

StepResult KW_BSurf::Repair(double tolerance) {
  const int behaviour = BehaviourInEffect();
  bool changed = false;
  std::vector<FaultRecord> faults;
  FindCorruptState(faults);
  if (!faults.empty()) {
    LoadCache();
    bool knotsChanged = false;
    if (RepairsKnotsAndWeights(behaviour) &&
        RepairPeriodicKnots(tolerance, behaviour, knotsChanged) && knotsChanged) {
      changed = true;
    }
  }
  // The working surface may have been replaced.
  faults.clear();
  FindCorruptState(faults);
  if (!faults.empty() && ClearUnsupportedClosure(behaviour)) changed = true;

  bool weightsChanged = false;
  if (RepairsKnotsAndWeights(behaviour) && RepairWeights(weightsChanged) && weightsChanged) {
    changed = true;
  }
  return changed ? StepResult::kChanged : StepResult::kNothingDone;
}

bool KW_BSurf::RepairPeriodicKnots(double tolerance, int behaviour, bool& changed) {
  changed = false;
  LoadCache();
  if (!cache_->uPeriodic && !cache_->vPeriodic) return true;
  EnsureWorkingSurface();
  ToMXApi::Common::ScopedBSurfForm form;
  if (ToMXApi::Common::AskBSurf(WorkingTag(), form) != MX_ERROR_none) return false;

  bool uChanged = false;
  bool vChanged = false;
  const bool uDone =
      !cache_->uPeriodic || MakePeriodicKnotsConsistent(form.u_degree, form.n_u_knots, form.u_knots,
                                                        form.u_multiplicities, uChanged);
  const bool vDone =
      !cache_->vPeriodic || MakePeriodicKnotsConsistent(form.v_degree, form.n_v_knots, form.v_knots,
                                                        form.v_multiplicities, vChanged);
  bool ok = uDone && vDone;
  changed = ok && (uChanged || vChanged);
  if (!changed) return ok;

  MX_BSURF_t rebuilt = MX_ENTITY_null;
  if (ToMXApi::Common::CreateBSurf(form, rebuilt) != MX_ERROR_none || rebuilt == MX_ENTITY_null) {
    changed = false;
    return false;
  }
  const double deviation =
      BSurfKnotGridDeviationFromGeom(rebuilt, WorkingTag(), behaviour, nullptr);
  if (deviation > tolerance) {
    ToMXApi::Common::DeleteEntity(rebuilt);
    changed = false;
    return false;
  }
  ReplaceWorkingSurface(rebuilt);
  return ok;
}

bool KW_BSurf::ClearUnsupportedClosure(int behaviour) {
  LoadCache();
  const auto clear = [&](bool& closed, bool& periodic) {
    if (!closed || (periodic && RepairsKnotsAndWeights(behaviour))) return false;
    closed = false;
    periodic = false;
    return true;
  };
  const bool uCleared = clear(cache_->uClosed, cache_->uPeriodic);
  const bool vCleared = clear(cache_->vClosed, cache_->vPeriodic);
  return uCleared || vCleared;
}

bool KW_BSurf::RepairWeights(bool& changed) {
  changed = false;
  EnsureWorkingSurface();
  ToMXApi::Common::ScopedBSurfForm form;
  if (ToMXApi::Common::AskBSurf(WorkingTag(), form) != MX_ERROR_none) return false;
  if (form.dimension !=
      ToMXApi::Common::VertexDimension(ToMXApi::Common::kSpatialCoordinates, /*rational=*/true))
    return true;

  ScopedGeomTag copy;
  bool ok = true;
  for (int pass = 0; ok; ++pass) {
    const BadWeights bad = FindBadWeights(form);
    const int vertexCount = form.n_u_vertices * form.n_v_vertices;
    if (bad.rows.empty()) {
      changed = pass != 0;
      break;
    }
    if (bad.negative == vertexCount) {
      // Weights that are all negative describe the same surface as their negation.
      for (double& value : ToMXApi::Common::CoordinatesOf(form)) value = -value;
      MX_BSURF_t negated = MX_ENTITY_null;
      changed =
          ToMXApi::Common::CreateBSurf(form, negated) == MX_ERROR_none && negated != MX_ENTITY_null;
      copy.Reset(negated);
      break;
    }
    if (bad.nearZero == vertexCount || pass > kLastWeightPass) {
      changed = false;
      break;
    }
    if (!copy && ToMXApi::Geom::CopyInPartition(WorkingTag(), copy.Out()) != MX_ERROR_none) {
      ok = false;
      break;
    }
    RefineSupports(copy.Get(), MX_DIRECTION_u, bad.rows, form.u_degree, form.n_u_knots,
                   form.u_knots, form.u_multiplicities);
    RefineSupports(copy.Get(), MX_DIRECTION_v, bad.columns, form.v_degree, form.n_v_knots,
                   form.v_knots, form.v_multiplicities);
    form.Reset();
    ok = ToMXApi::Common::AskBSurf(copy.Get(), form) == MX_ERROR_none;
  }
  if (!ok) return false;
  if (changed) ReplaceWorkingSurface(copy.Release());
  return true;
}

}  // namespace mendrix
