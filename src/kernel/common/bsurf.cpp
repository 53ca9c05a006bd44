#include "kernel/common/bsurf.h"

#include <vormel/spline_fit.h>

#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/spline_form.h"
#include "kernel/parallel_arrays.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/bsurf_creation.h"

namespace mendrix::ToMXApi::Common {
namespace {

template <class Read>
int ReadForm(MX_BSURF_t bsurf, Read read) {
  return ReadScopedForm<ScopedBSurfForm>(AskBSurf, bsurf, read);
}

template <class Options>
int ChangeBothDegrees(int (*change)(MX_BSURF_t, MX_DIRECTION_t, int, const Options*),
                      MX_BSURF_t bsurf, int uAmount, int vAmount) {
  const Options options{.o_t_version = 1};
  if (uAmount > 0) {
    if (const int code = change(bsurf, MX_DIRECTION_u, uAmount, &options)) return code;
  }
  return vAmount > 0 ? change(bsurf, MX_DIRECTION_v, vAmount, &options) : MX_ERROR_none;
}

}  // namespace

int AskBSurf(MX_BSURF_t bsurf, MX_BSURF_form_t& form) { return MX_BSURF_ask(bsurf, &form); }

int CreateBSurf(const MX_BSURF_form_t& form, MX_BSURF_t& bsurf) {
  return MX_BSURF_create(&form, &bsurf);
}

int MakeLoftedBSurf(std::span<const MX_BCURVE_t> sections, MX_BSURF_t& bsurf) {
  const MX_BCURVE_make_bsurf_lofted_o_t options{
      .o_t_version = 1,
      .start_condition = MX_SPLINE_end_free,
      .end_condition = MX_SPLINE_end_free,
      .corner_twists = {MX_LOFT_twist_free, MX_LOFT_twist_free, MX_LOFT_twist_free,
                        MX_LOFT_twist_free},
      .start_collapse = MX_LOFT_collapse_none,
      .end_collapse = MX_LOFT_collapse_none,
      .spacing = MX_SPLINE_spacing_chordal,
      .match_sections = true};
  return MX_BCURVE_make_bsurf_lofted(CountOf(sections), sections.data(), &options, &bsurf);
}

int MakeBSurfFromSurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_BSURF_t& bsurf) {
  if (const int code = Surf::MakeBSurfTolerant(surf, box, kConversionTolerance, bsurf)) return code;
  return bsurf != MX_ENTITY_null ? MX_ERROR_none : MX_ERROR_no_spline_made;
}

int MakeBSurfUIsoparam(MX_BSURF_t bsurf, double u, MX_BCURVE_t& bcurve) {
  bcurve = MX_ENTITY_null;
  return MX_BSURF_make_bcurve_u_isoparam(bsurf, u, &bcurve);
}

int MakeBSurfVIsoparam(MX_BSURF_t bsurf, double v, MX_BCURVE_t& bcurve) {
  bcurve = MX_ENTITY_null;
  return MX_BSURF_make_bcurve_v_isoparam(bsurf, v, &bcurve);
}

int MakeBSurfIsoparam(MX_BSURF_t bsurf, bool inU, double param, MX_BCURVE_t& bcurve) {
  return inU ? MakeBSurfUIsoparam(bsurf, param, bcurve) : MakeBSurfVIsoparam(bsurf, param, bcurve);
}

int AskBSurfDegrees(MX_BSURF_t bsurf, int& uDegree, int& vDegree) {
  uDegree = vDegree = 1;
  return ReadForm(bsurf, [&](const auto& form) {
    uDegree = form.u_degree;
    vDegree = form.v_degree;
  });
}

int AskBSurfControlPoints(MX_BSURF_t bsurf, std::vector<MX_VECTOR_t>& points) {
  points.clear();
  return ReadForm(bsurf, [&](const auto& form) {
    if (form.is_rational || form.dimension != 3) return;
    const std::span<const double> coordinates = CoordinatesOf(form);
    for (std::size_t index = 0; index < coordinates.size(); index += 3) {
      points.push_back({coordinates[index], coordinates[index + 1], coordinates[index + 2]});
    }
  });
}

int IsBSurfClamped(MX_BSURF_t bsurf, bool& inU, bool& inV) {
  inU = inV = true;
  return ReadForm(bsurf, [&](const auto& form) {
    inU = AreKnotsClamped(form.u_multiplicities, form.n_u_knots, form.u_degree);
    inV = AreKnotsClamped(form.v_multiplicities, form.n_v_knots, form.v_degree);
  });
}

int AreBSurfWeightsWithin(MX_BSURF_t bsurf, const MX_INTERVAL_t& range, bool& within) {
  within = true;
  return ReadForm(bsurf, [&](const auto& form) {
    if (!form.is_rational) return;
    const MX_INTERVAL_t weights = WeightRange(form);
    within =
        range.low - weights.low < kParamResolution && weights.high - range.high < kParamResolution;
  });
}

int CountBSurfG1Discontinuities(MX_BSURF_t bsurf, int& uCount, int& vCount) {
  std::vector<double> uParams, vParams;
  const int code = FindBSurfG1Discontinuities(bsurf, uParams, vParams);
  uCount = CountOf(uParams);
  vCount = CountOf(vParams);
  return code;
}

int HasBSurfG1Discontinuity(MX_BSURF_t bsurf, bool& has) {
  int uCount = 0, vCount = 0;
  const int code = CountBSurfG1Discontinuities(bsurf, uCount, vCount);
  has = uCount + vCount > 0;
  return code;
}

int FindBSurfG1Discontinuities(MX_BSURF_t bsurf, std::vector<double>& uParams,
                               std::vector<double>& vParams) {
  KernelArray<double> inU, inV;
  if (const int code = MX_BSURF_find_g1_discontinuity(bsurf, inU.CountOut(), inU.DataOut(),
                                                      inV.CountOut(), inV.DataOut())) {
    return code;
  }
  uParams.assign(inU.begin(), inU.end());
  vParams.assign(inV.begin(), inV.end());
  return MX_ERROR_none;
}

int AddBSurfKnot(MX_BSURF_t bsurf, MX_DIRECTION_t direction, double param) {
  if (direction == MX_DIRECTION_u) return MX_BSURF_add_u_knot(bsurf, param);
  if (direction == MX_DIRECTION_v) return MX_BSURF_add_v_knot(bsurf, param);
  return MX_ERROR_bad_token;
}

int ClampBSurfKnots(MX_BSURF_t bsurf) {
  const MX_BSURF_clamp_knots_o_t options = MX_BSURF_clamp_knots_o_defaults;
  return MX_BSURF_clamp_knots(bsurf, &options);
}

int RaiseBSurfDegree(MX_BSURF_t bsurf, int uIncrease, int vIncrease) {
  return ChangeBothDegrees(MX_BSURF_raise_degree, bsurf, uIncrease, vIncrease);
}

int LowerBSurfDegree(MX_BSURF_t bsurf, int uDecrease, int vDecrease) {
  return ChangeBothDegrees(MX_BSURF_lower_degree, bsurf, uDecrease, vDecrease);
}

int RemoveBSurfKnots(MX_BSURF_t bsurf, MX_DIRECTION_t direction,
                     const MX_BSURF_remove_knots_o_t& removal, std::vector<double>& knots,
                     std::vector<int>& multiplicities) {
  knots.clear();
  multiplicities.clear();
  ParallelArrays<double, int> left;
  const int code = MX_BSURF_remove_knots(bsurf, direction, &removal, left.CountOut(), left.Out<0>(),
                                         left.Out<1>());
  if (code == MX_ERROR_none) left.AppendTo(&knots, &multiplicities);
  return code;
}

int ReparameteriseBSurf(MX_BSURF_t bsurf, const MX_INTERVAL_t* uRange, const MX_INTERVAL_t* vRange,
                        ParameterFlips flips) {
  const MX_BSURF_reparameterise_o_t options{.o_t_version = 2,
                                            .has_u_range = uRange != nullptr,
                                            .u_range = uRange ? *uRange : MX_INTERVAL_t{},
                                            .has_v_range = vRange != nullptr,
                                            .v_range = vRange ? *vRange : MX_INTERVAL_t{},
                                            .transpose = flips.transpose,
                                            .reverse_u = flips.reverseU,
                                            .reverse_v = flips.reverseV};
  return MX_BSURF_reparameterise(bsurf, &options);
}

int ChangeBSurfDegree(MX_BSURF_t bsurf, int lowest, int highest, MX_BSURF_t& result) {
  result = MX_ENTITY_null;
  int uDegree = 0, vDegree = 0;
  if (const int code = AskBSurfDegrees(bsurf, uDegree, vDegree)) return code;
  const int raised = RaiseBSurfDegree(bsurf, lowest - uDegree, lowest - vDegree);
  if (raised != MX_ERROR_none || (uDegree <= highest && vDegree <= highest)) {
    result = bsurf;
    return raised;
  }
  ScopedEntity copy;
  if (const int code = CopyEntity(bsurf, copy.Out())) return code;
  if (const int code = LowerBSurfDegree(copy.Get(), uDegree - highest, vDegree - highest))
    return code;
  result = copy.Release();
  return MX_ERROR_none;
}

int RescaleBSurfWeights(MX_BSURF_t bsurf, const MX_INTERVAL_t& range, MX_BSURF_t& result) {
  result = bsurf;
  ScopedBSurfForm form;
  if (const int code = AskBSurf(bsurf, form)) return code;
  return LiftWeights<MX_BSURF_form_t>(form, range, MX_BSURF_create, result);
}

}  // namespace mendrix::ToMXApi::Common
