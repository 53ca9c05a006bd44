#include "kernel/common/bcurve.h"

#include <cmath>

#include <vormel/spline_fit.h>

#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/spline_form.h"
#include "kernel/curve/creation.h"
#include "kernel/parallel_arrays.h"
#include "kernel/scoped_geom.h"

namespace mendrix::ToMXApi::Common {
namespace {

template <class Read>
int ReadForm(MX_BCURVE_t bcurve, Read read) {
  return ReadScopedForm<ScopedBCurveForm>(AskBCurve, bcurve, read);
}

}  // namespace

int AskBCurve(MX_BCURVE_t bcurve, MX_BCURVE_form_t& form) { return MX_BCURVE_ask(bcurve, &form); }

int CreateBCurve(const MX_BCURVE_form_t& form, MX_BCURVE_t& bcurve) {
  return AskValue(MX_BCURVE_create, &form, bcurve);
}

int CreateBCurveSplinewise(const MX_BCURVE_splinewise_sf_t& form, MX_BCURVE_t& bcurve) {
  return MX_BCURVE_create_splinewise(&form, &bcurve);
}

int MakeBCurveFromCurve(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_BCURVE_t& bcurve) {
  if (const int code = Curve::MakeBCurve(curve, interval, kConversionTolerance, bcurve))
    return code;
  return bcurve != MX_ENTITY_null ? MX_ERROR_none : MX_ERROR_no_spline_made;
}

int AskBCurveDegree(MX_BCURVE_t bcurve, int& degree) {
  degree = 0;
  return ReadForm(bcurve, [&](const auto& form) { degree = form.degree; });
}

int AskBCurveVertexDim(MX_BCURVE_t bcurve, int& dimension) {
  dimension = 0;
  return ReadForm(bcurve, [&](const auto& form) { dimension = form.dimension; });
}

int AskBCurveFlags(MX_BCURVE_t bcurve, bool& periodic, bool& closed) {
  periodic = closed = false;
  return ReadForm(bcurve, [&](const auto& form) {
    periodic = form.is_periodic;
    closed = form.is_closed;
  });
}

int CountBCurveG1Discontinuities(MX_BCURVE_t bcurve, int& count) {
  std::vector<double> params;
  const int code = FindBCurveG1Discontinuities(bcurve, params);
  count = CountOf(params);
  return code;
}

int FindBCurveG1Discontinuities(MX_BCURVE_t bcurve, std::vector<double>& params) {
  return Collect(MX_BCURVE_find_g1_discontinuity, bcurve, params);
}

int IsBCurveRational(MX_BCURVE_t bcurve, bool& rational) {
  rational = true;
  return ReadForm(bcurve, [&](const auto& form) { rational = form.is_rational; });
}

int IsBCurveClamped(MX_BCURVE_t bcurve, bool& clamped) {
  clamped = true;
  return ReadForm(bcurve, [&](const auto& form) {
    clamped = AreKnotsClamped(form.multiplicities, form.n_knots, form.degree);
  });
}

int AskBCurveKnots(MX_BCURVE_t bcurve, std::vector<double>& knots,
                   std::vector<int>& multiplicities) {
  const MX_BCURVE_ask_knots_o_t options = MX_BCURVE_ask_knots_o_defaults;
  ParallelArrays<double, int> found;
  const int code =
      MX_BCURVE_ask_knots(bcurve, &options, found.CountOut(), found.Out<0>(), found.Out<1>());
  if (code == MX_ERROR_none) found.AppendTo(&knots, &multiplicities);
  return code;
}

int AddBCurveKnot(MX_BCURVE_t bcurve, double param) { return MX_BCURVE_add_knot(bcurve, param); }

int ClampBCurveKnots(MX_BCURVE_t bcurve) {
  const MX_BCURVE_clamp_knots_o_t options = MX_BCURVE_clamp_knots_o_defaults;
  return MX_BCURVE_clamp_knots(bcurve, &options);
}

int RaiseBCurveDegree(MX_BCURVE_t bcurve, int increase) {
  const MX_BCURVE_raise_degree_o_t options = MX_BCURVE_raise_degree_o_defaults;
  return MX_BCURVE_raise_degree(bcurve, increase, &options);
}

int LowerBCurveDegree(MX_BCURVE_t bcurve, int decrease) {
  const MX_BCURVE_lower_degree_o_t options{.o_t_version = 1, .tolerance = kLinearResolution};
  return MX_BCURVE_lower_degree(bcurve, decrease, &options);
}

int ExtendBCurve(MX_BCURVE_t bcurve, double atStart, double atEnd, bool smooth,
                 MX_BCURVE_EXTEND_t measure) {
  const double least = measure == MX_BCURVE_EXTEND_by_length ? kLinearResolution : kParamResolution;
  const bool extendsStart = std::abs(atStart) >= least;
  const bool extendsEnd = std::abs(atEnd) >= least;
  if (!extendsStart && !extendsEnd) return MX_ERROR_none;

  const MX_EXTENSION_SHAPE_t shape = smooth ? MX_EXTENSION_SHAPE_smooth : MX_EXTENSION_SHAPE_linear;
  MX_BCURVE_extend_o_t options = MX_BCURVE_extend_o_defaults;
  if (extendsStart) options.start = {shape, measure, atStart};
  if (extendsEnd) options.end = {shape, measure, atEnd};
  MX_BCURVE_EXTENDED_t status = MX_BCURVE_EXTENDED_refused;
  if (const int code = MX_BCURVE_extend(bcurve, &options, &status)) return code;
  return status == MX_BCURVE_EXTENDED_refused ? MX_ERROR_unsuitable_entity : MX_ERROR_none;
}

int ChangeBCurveDegree(MX_BCURVE_t bcurve, int lowest, int highest, MX_BCURVE_t& result) {
  result = MX_ENTITY_null;
  int degree = 0;
  if (const int code = AskBCurveDegree(bcurve, degree)) return code;
  if (degree <= highest) {
    result = bcurve;
    return degree < lowest ? RaiseBCurveDegree(bcurve, lowest - degree) : MX_ERROR_none;
  }
  ScopedEntity copy;
  if (const int code = CopyEntity(bcurve, copy.Out())) return code;
  if (const int code = LowerBCurveDegree(copy.Get(), degree - highest)) return code;
  result = copy.Release();
  return MX_ERROR_none;
}

int RescaleBCurveWeights(MX_BCURVE_t bcurve, const MX_INTERVAL_t& range, MX_BCURVE_t& result) {
  result = bcurve;
  ScopedBCurveForm form;
  if (const int code = AskBCurve(bcurve, form)) return code;
  return LiftWeights<MX_BCURVE_form_t>(form, range, MX_BCURVE_create, result);
}

int JoinBCurves(std::span<const MX_BCURVE_t> bcurves, MX_BCURVE_t& joined, bool deleteInputs,
                std::vector<double>* joins) {
  joined = MX_ENTITY_null;
  if (joins) joins->clear();
  if (bcurves.empty()) return MX_ERROR_none;

  const MX_BCURVE_join_o_t options = MX_BCURVE_join_o_defaults;
  KernelArray<double> params;
  if (const int code = MX_BCURVE_join(CountOf(bcurves), bcurves.data(), &options, &joined,
                                      params.CountOut(), params.DataOut())) {
    return code;
  }
  if (deleteInputs) DeleteExistingEntities(bcurves);
  if (joins) AddAll(*joins, params);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Common
