// Rational B-curves with weights that are not positive, and degenerate B-curves.
#include <algorithm>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/curve_approximation.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/util/params/sequences.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kLeastGoodWeight = 1e-6;
constexpr double kShortestRefinedSpan = 1e-6;
constexpr int kMostRefinements = 10;
// Far enough below the first knot that the first value is always added.
constexpr double kBeforeFirstKnot = 10.0;
// The rebuild's own fit aims a third inside the tolerance, but no finer than this.
constexpr double kFitShare = 0.33;
constexpr double kFinestFit = 5e-8;

bool RepairsWeights() { return BehaviourAtLeast(Release(34, 0, 0)); }
// From these releases the rebuild refuses a faulty approximation, and then fits a curve itself.
bool RefusesFaultyApproximations() { return BehaviourAtLeast(Release(33, 0, 4)); }
bool FitsDegenerateCurves() { return BehaviourAtLeast(Release(31, 0, 4)); }

enum class Weights { kGood, kAllNegative, kAllNearZero, kSomeBad };

// The weights of the form, and the vertices whose weight is below the least good one.
Weights ClassifyWeights(const MX_BCURVE_form_t& form, std::vector<int>& bad) {
  bad.clear();
  int negative = 0;
  for (int i = 0; i < form.n_vertices; ++i) {
    const double weight = form.vertices[(i + 1) * form.dimension - 1];
    if (weight >= kLeastGoodWeight) continue;
    bad.push_back(i);
    if (weight < -kLeastGoodWeight) ++negative;
  }
  if (bad.empty()) return Weights::kGood;
  if (negative == form.n_vertices) return Weights::kAllNegative;
  if (negative == 0 && static_cast<int>(bad.size()) == form.n_vertices)
    return Weights::kAllNearZero;
  return Weights::kSomeBad;
}

// The midpoints of the spans on which the bad vertices act. A knot there blends a bad weight with
// its neighbours'.
std::set<double> SpansOfBadVertices(const MX_BCURVE_form_t& form, const std::vector<int>& bad) {
  std::set<double> midpoints;
  for (const int i : bad) {
    const double low = KnotAtIndex(i, form.n_knots, form.knots, form.multiplicities);
    const double high =
        KnotAtIndex(i + form.degree + 1, form.n_knots, form.knots, form.multiplicities);
    CollectKnotSpanMidpoints(low, high, form.n_knots, form.knots, midpoints, kShortestRefinedSpan,
                             /*keep=*/true);
  }
  return midpoints;
}

void AddKnots(MX_BCURVE_t bcurve, const std::set<double>& knots, double firstKnot) {
  double previous = firstKnot - kBeforeFirstKnot;
  for (const double knot : knots) {
    if (knot - previous <= kShortestRefinedSpan) continue;
    Common::AddBCurveKnot(bcurve, knot);
    previous = knot;
  }
}

}  // namespace

StepResult KW_BCurve::Repair(double /*tolerance*/) {
  bool changed = false;
  return RepairsWeights() && RepairWeights(changed) && changed ? StepResult::kChanged
                                                               : StepResult::kNothingDone;
}

bool KW_BCurve::RepairWeights(bool& changed) {
  changed = false;
  if (WorkingTag() == MX_ENTITY_null) SetWorkingTag(OriginalTag());
  Common::ScopedBCurveForm form;
  static_cast<MX_BCURVE_form_t&>(form) = MX_BCURVE_form_defaults;
  if (Common::AskBCurve(WorkingTag(), form) != MX_ERROR_none) return false;
  if (!form.is_rational) return true;

  ScopedGeomTag copy;
  std::vector<int> bad;
  for (int pass = 0;; ++pass) {
    const Weights weights = ClassifyWeights(form, bad);
    if (weights == Weights::kGood) {
      changed = pass > 0;
      break;
    }
    if (weights == Weights::kAllNegative) {
      // The same curve: a weighted vertex and its negation stand for one point.
      for (int i = 0; i < form.n_vertices * form.dimension; ++i)
        form.vertices[i] = -form.vertices[i];
      MX_BCURVE_t flipped = MX_ENTITY_null;
      changed = Common::CreateBCurve(form, flipped) == MX_ERROR_none && flipped != MX_ENTITY_null;
      copy.Reset(flipped);
      break;
    }
    if (weights == Weights::kAllNearZero || pass >= kMostRefinements) break;
    if (!copy) {
      MX_GEOM_t made = MX_ENTITY_null;
      Geom::CopyInPartition(WorkingTag(), made);
      copy.Reset(made);
    }
    AddKnots(copy.Get(), SpansOfBadVertices(form, bad), form.knots[0]);
    form.Reset();
    static_cast<MX_BCURVE_form_t&>(form) = MX_BCURVE_form_defaults;
    if (Common::AskBCurve(copy.Get(), form) != MX_ERROR_none) return false;
  }
  if (changed) SetWorkingCurve(copy.Release(), /*reload=*/true);
  return true;
}

StepResult KW_BCurve::Rebuild(double tolerance) {
  std::vector<FaultRecord> degeneracies;
  FindDegeneracies(degeneracies);
  if (degeneracies.empty()) return StepResult::kNothingDone;

  SeparateCoincidentControlPoints(degeneracies.front().point);
  ScopedGeomTag rebuilt(CreateEntity());
  ScopedSingleGeomTag approximation;
  bool fit = true;
  if (Curve::MakeApprox(rebuilt.Get(), tolerance, approximation.Out()) == MX_ERROR_none &&
      approximation &&
      (CountGeomFaults(approximation.Get()) == 0 || !RefusesFaultyApproximations())) {
    rebuilt.Reset(approximation.Release());
    fit = false;
  }
  approximation.Reset();
  if (fit && FitsDegenerateCurves()) {
    MX_CURVE_t fitted = MX_ENTITY_null;
    if (ApproximateCurveByBCurveOverInterval(rebuilt.Get(),
                                             std::max(tolerance * kFitShare, kFinestFit), fitted,
                                             BehaviourInEffect())) {
      ScopedGeomTag fit(fitted);
      if (FitKeepsToCurve(rebuilt.Get(), fit.Get(), tolerance)) rebuilt.Reset(fit.Release());
    }
  }
  if (!rebuilt || CountGeomFaults(rebuilt.Get()) != 0) return StepResult::kFailed;
  SetWorkingCurve(rebuilt.Release(), /*reload=*/true);
  return StepResult::kChanged;
}

}  // namespace mendrix
