// Edits of the knots, degrees and ranges of B-curves and B-surfaces.
#include <vormel/bspline.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "capi/knots.h"
#include "geometry/bsurface.h"
#include "geometry/spline_algebra.h"

using namespace standin;

namespace {

// Curves that are joined may be this far apart.
constexpr double kLargestJoinGap = 1e-6;

// `edit` maps the spline to its replacement, given whether it is periodic.
template <class Edit>
void EditBCurve(Tag bcurve, const Edit& edit) {
  BCurveForm form = CurveAs<BCurve>(bcurve).form;
  form.spline = edit(form.spline, form.periodic);
  SetCurve(bcurve, MakeBCurve(std::move(form)));
}

template <class Edit>
void EditBSurface(Tag bsurf, ParamDir dir, const Edit& edit) {
  const BSurfaceForm& form = SurfaceAs<BSurface>(bsurf).form;
  SetSurface(bsurf, MakeBSurface(form.With(dir, edit(form.Along(dir), form[dir].periodic))));
}

// An unclamped periodic spline is changed in clamped form and then unclamped again, so that its
// knots and vertices still repeat.
template <class Change>
auto KeepingWrap(Change change) {
  return [change](const Spline& spline, bool periodic) {
    if (!periodic || spline.basis.IsClamped()) return change(spline);
    const Spline changed = change(Clamped(spline));
    double magnitude = 0;
    for (double value : changed.coefficients) magnitude = std::max(magnitude, std::abs(value));
    const double* last = changed.At(changed.basis.Count() - 1);
    const double rounding = 1e-11 * magnitude;
    const bool endsMeet =
        std::equal(last, last + changed.dimension, changed.At(0),
                   [&](double a, double b) { return std::abs(a - b) <= rounding; });
    return endsMeet ? Unclamped(changed, rounding, 1) : changed;
  };
}

auto AddingKnot(double t) {
  return KeepingWrap([t = InParam(t)](const Spline& spline) {
    const Interval range = spline.basis.Range();
    Require(t > range.low && t < range.high, MX_ERROR_parameter_out_of_range);
    Require(spline.basis.MultiplicityOf(t) < spline.basis.degree, MX_ERROR_bad_knots);
    return WithKnots(spline, {t});
  });
}

auto RaisingDegree(int increase) {
  Require(increase >= 0, MX_ERROR_bad_argument);
  return KeepingWrap([increase](const Spline& spline) {
    Require(increase <= kMaxDegree - spline.basis.degree, MX_ERROR_not_supported);
    return WithDegree(spline, spline.basis.degree + increase);
  });
}

Spline Clamping(const Spline& spline, bool) { return Clamped(spline); }

// By how much the vertices may move, weights and all, if the surface is to move by at most 1.
double VertexAllowance(const BSurfaceForm& form) {
  if (!form.rational) return 1;
  double leastWeight = kInfinity, farthest = 0;
  for (int i = 0; i < form.u.basis.Count(); ++i) {
    for (int j = 0; j < form.v.basis.Count(); ++j) {
      leastWeight = std::min(leastWeight, form.Weight(i, j));
      farthest = std::max(farthest, Length(form.Vertex(i, j)));
    }
  }
  return leastWeight / (1 + farthest);
}

// The knots to thin out, each with the multiplicity that it is to keep.
std::vector<Knot> InRemovals(const MX_BSURF_remove_knots_o_t& options, const SplineBasis& basis) {
  const std::vector<Knot> distinct = basis.Distinct();
  InArray(options.n_knots, options.multiplicities);
  std::vector<Knot> removals;
  for (int index : InArray(options.n_knots, options.indices)) {
    const int kept = options.multiplicities[removals.size()];
    Require(index >= 0 && index < std::ssize(distinct) && kept >= 0, MX_ERROR_bad_argument);
    removals.push_back({distinct[index].value, kept});
  }
  return removals;
}

// Moves add up, so each result is compared with the original, on the original's knots.
Spline Thinned(const Spline& original, const std::vector<Knot>& removals, double tolerance,
               int pointDimension) {
  Spline thinned = original;
  std::vector<double> removed;
  for (const Knot& removal : removals) {
    while (thinned.basis.MultiplicityOf(removal.value) > removal.multiplicity) {
      const std::optional<Spline> next =
          WithoutKnot(thinned, removal.value, tolerance, pointDimension);
      if (!next) break;
      removed.push_back(removal.value);
      if (!(CoefficientDistance(WithKnots(*next, removed), original, pointDimension) <=
            tolerance)) {
        removed.pop_back();
        break;
      }
      thinned = *next;
    }
  }
  return thinned;
}

}  // namespace

MX_ERROR_t MX_BCURVE_add_knot(MX_BCURVE_t bcurve, double t) {
  return Call(__func__, [&] { EditBCurve(bcurve, AddingKnot(t)); });
}

MX_ERROR_t MX_BSURF_add_u_knot(MX_BSURF_t bsurf, double u) {
  return Call(__func__, [&] { EditBSurface(bsurf, ParamDir::kU, AddingKnot(u)); });
}

MX_ERROR_t MX_BSURF_add_v_knot(MX_BSURF_t bsurf, double v) {
  return Call(__func__, [&] { EditBSurface(bsurf, ParamDir::kV, AddingKnot(v)); });
}

MX_ERROR_t MX_BSURF_remove_knots(MX_BSURF_t bsurf, MX_DIRECTION_t direction,
                                 const MX_BSURF_remove_knots_o_t* options, int* n_knots,
                                 double** knots, int** multiplicities) {
  return Call(__func__, [&] {
    const ParamDir dir = InDirection(direction);
    const BSurfaceForm& form = SurfaceAs<BSurface>(bsurf).form;
    const std::vector<Knot> removals = InRemovals(In(options), form[dir].basis);
    const double tolerance =
        options->has_tolerance ? InTolerance(options->tolerance) : kLengthResolution;
    EditBSurface(bsurf, dir, KeepingWrap([&](const Spline& rows) {
                   return Thinned(rows, removals, tolerance * VertexAllowance(form),
                                  form.Dimension());
                 }));
    HandOutKnots(SurfaceAs<BSurface>(bsurf).form[dir].basis, n_knots, knots, multiplicities);
  });
}

MX_ERROR_t MX_BCURVE_clamp_knots(MX_BCURVE_t bcurve, const MX_BCURVE_clamp_knots_o_t*) {
  return Call(__func__, [&] { EditBCurve(bcurve, Clamping); });
}

MX_ERROR_t MX_BSURF_clamp_knots(MX_BSURF_t bsurf, const MX_BSURF_clamp_knots_o_t*) {
  return Call(__func__, [&] {
    for (ParamDir dir : kParamDirs) EditBSurface(bsurf, dir, Clamping);
  });
}

MX_ERROR_t MX_BCURVE_raise_degree(MX_BCURVE_t bcurve, int increase,
                                  const MX_BCURVE_raise_degree_o_t*) {
  return Call(__func__, [&] { EditBCurve(bcurve, RaisingDegree(increase)); });
}

MX_ERROR_t MX_BSURF_raise_degree(MX_BSURF_t bsurf, MX_DIRECTION_t direction, int increase,
                                 const MX_BSURF_raise_degree_o_t*) {
  return Call(__func__,
              [&] { EditBSurface(bsurf, InDirection(direction), RaisingDegree(increase)); });
}

MX_ERROR_t MX_BSURF_reparameterise(MX_BSURF_t bsurf, const MX_BSURF_reparameterise_o_t* options) {
  return Call(__func__, [&] {
    const MX_BSURF_reparameterise_o_t& asked = In(options);
    BSurfaceForm form = SurfaceAs<BSurface>(bsurf).form;
    Require(!IsInUse(bsurf), MX_ERROR_geometry_in_use, bsurf);
    const auto remap = [&](ParamDir dir, bool hasRange, MX_INTERVAL_t range, bool reverse) {
      Spline rows = reverse ? Reversed(form.Along(dir)) : form.Along(dir);
      if (hasRange) rows = WithRange(std::move(rows), InProperInterval(range, {}));
      form = form.With(dir, std::move(rows));
    };
    remap(ParamDir::kU, asked.has_u_range, asked.u_range, asked.reverse_u);
    remap(ParamDir::kV, asked.has_v_range, asked.v_range, asked.reverse_v);
    SetSurface(bsurf, MakeBSurface(asked.transpose ? form.Transposed() : form));
  });
}

MX_ERROR_t MX_BCURVE_join(int n_bcurves, const MX_BCURVE_t* bcurves, const MX_BCURVE_join_o_t*,
                          MX_BCURVE_t* joined, int* n_joins, double** joins) {
  return Call(__func__, [&] {
    Require(n_bcurves != 0, MX_ERROR_empty_list);
    std::vector<BCurvePtr> curves;
    std::vector<double> ends;
    for (Tag tag : InTags(n_bcurves, bcurves, MX_CLASS_bcurve)) {
      const BCurvePtr curve = AsBCurve(CurveOf(tag));
      const Interval range = curve->Range();
      if (!curves.empty()) {
        const Vec3 previousEnd = curves.back()->Point(curves.back()->Range().high);
        Require(Distance(previousEnd, curve->Point(range.low)) <= kLargestJoinGap,
                MX_ERROR_curves_do_not_meet, tag);
      }
      ends.push_back(range.high + (ends.empty() ? 0 : ends.back() - range.low));
      curves.push_back(curve);
    }
    ends.pop_back();
    Out(joined) = CreateCurve(Join(curves));
    HandOut(ends, n_joins, joins);
  });
}
