// The forms of B-curves and B-surfaces, and queries of them.
#include <vormel/bspline.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "capi/knots.h"
#include "geometry/bsurface.h"
#include "geometry/derived_curves.h"

using namespace standin;

namespace {

// The places in GeomRecord::claims.
enum Claim { kShape, kUKnots, kVKnots, kSelfIntersection, kConvexity };

MX_SPLINE_CLAIM_t ClaimOf(Tag geom, Claim claim, MX_SPLINE_CLAIM_t unset) {
  const int given = ReadGeom(geom).claims[claim];
  return given != 0 ? given : unset;
}

SplineBasis InBasis(int degree, int vertexCount, int knotCount, const double* knots,
                    const int* multiplicities) {
  Require(degree >= 1 && vertexCount > degree, MX_ERROR_bad_argument);
  Require(degree <= kMaxDegree, MX_ERROR_not_supported);
  InArray(knotCount, multiplicities);
  std::vector<Knot> distinct;
  long total = 0;
  for (double knot : InArray(knotCount, knots)) {
    const int multiplicity = multiplicities[distinct.size()];
    Require(multiplicity >= 1 && (distinct.empty() || knot >= distinct.back().value),
            MX_ERROR_bad_knots);
    distinct.push_back({InNumber(knot), multiplicity});
    total += multiplicity;
  }
  Require(total == long{vertexCount} + degree + 1, MX_ERROR_bad_knots);
  SplineBasis basis = SplineBasis::FromDistinct(degree, distinct);
  Require(basis.Range().Length() > 0, MX_ERROR_bad_knots);
  return basis;
}

std::vector<double> InCoordinates(std::size_t count, const double* values) {
  std::vector<double> coordinates(&In(values), values + count);
  for (double value : coordinates) InNumber(value);
  return coordinates;
}

std::vector<double> Creases(const BSurface& surface, ParamDir dir) {
  return FindDiscontinuities(surface, dir, surface.Range(), Continuity::kG1);
}

Tag CreateIsoBCurve(Tag bsurf, ParamDir fixed, double value) {
  const CurvePtr curve = SurfaceAs<BSurface>(bsurf).IsoCurve(fixed, InParam(value));
  Require(curve != nullptr, MX_ERROR_unsuitable_entity, bsurf);
  return CreateCurve(curve);
}

}  // namespace

MX_ERROR_t MX_BCURVE_create(const MX_BCURVE_form_t* form, MX_BCURVE_t* bcurve) {
  return Call(__func__, [&] {
    const MX_BCURVE_form_t& given = In(form);
    const int least = given.is_rational ? 3 : 2;
    Require(given.dimension == least || given.dimension == least + 1, MX_ERROR_bad_argument);
    Spline spline{
        InBasis(given.degree, given.n_vertices, given.n_knots, given.knots, given.multiplicities),
        given.dimension,
        InCoordinates(std::size_t{1} * given.n_vertices * given.dimension, given.vertices)};
    Out(bcurve) = CreateCurve(MakeBCurve(
        {std::move(spline), given.is_rational != 0, given.is_periodic != 0, given.is_closed != 0}));
    Write<GeomRecord>(*bcurve).claims = {given.shape, given.knot_kind, 0, given.self_int, 0};
  });
}

MX_ERROR_t MX_BCURVE_ask(MX_BCURVE_t bcurve, MX_BCURVE_form_t* form) {
  return Call(__func__, [&] {
    const BCurveForm& value = CurveAs<BCurve>(bcurve).form;
    MX_BCURVE_form_t& out = Out(form);
    out.degree = value.Degree();
    out.n_vertices = value.VertexCount();
    out.dimension = value.spline.dimension;
    out.is_rational = value.rational;
    out.is_periodic = value.periodic;
    out.is_closed = value.closed;
    out.shape = ClaimOf(bcurve, kShape, MX_SPLINE_CLAIM_curve_shape_unset);
    out.knot_kind = ClaimOf(bcurve, kUKnots, MX_SPLINE_CLAIM_knots_unset);
    out.self_int = ClaimOf(bcurve, kSelfIntersection, MX_SPLINE_CLAIM_self_int_unset);
    HandOut(value.spline.coefficients, &out.vertices);
    HandOutKnots(value.spline.basis, &out.n_knots, &out.knots, &out.multiplicities);
  });
}

MX_ERROR_t MX_BSURF_create(const MX_BSURF_form_t* form, MX_BSURF_t* bsurf) {
  return Call(__func__, [&] {
    const MX_BSURF_form_t& given = In(form);
    Require(given.dimension == (given.is_rational ? 4 : 3), MX_ERROR_bad_argument);
    Out(bsurf) = CreateSurface(
        MakeBSurface({.u = {InBasis(given.u_degree, given.n_u_vertices, given.n_u_knots,
                                    given.u_knots, given.u_multiplicities),
                            given.is_u_periodic != 0, given.is_u_closed != 0},
                      .v = {InBasis(given.v_degree, given.n_v_vertices, given.n_v_knots,
                                    given.v_knots, given.v_multiplicities),
                            given.is_v_periodic != 0, given.is_v_closed != 0},
                      .rational = given.is_rational != 0,
                      .vertices = InCoordinates(std::size_t{1} * given.n_u_vertices *
                                                    given.n_v_vertices * given.dimension,
                                                given.vertices)}));
    Write<GeomRecord>(*bsurf).claims = {given.shape, given.u_knot_kind, given.v_knot_kind,
                                        given.self_int, given.convexity};
  });
}

MX_ERROR_t MX_BSURF_ask(MX_BSURF_t bsurf, MX_BSURF_form_t* form) {
  return Call(__func__, [&] {
    const BSurfaceForm& value = SurfaceAs<BSurface>(bsurf).form;
    MX_BSURF_form_t& out = Out(form);
    out.u_degree = value.u.basis.degree;
    out.v_degree = value.v.basis.degree;
    out.n_u_vertices = value.u.basis.Count();
    out.n_v_vertices = value.v.basis.Count();
    out.dimension = value.Dimension();
    out.is_rational = value.rational;
    out.is_u_periodic = value.u.periodic;
    out.is_v_periodic = value.v.periodic;
    out.is_u_closed = value.u.closed;
    out.is_v_closed = value.v.closed;
    out.shape = ClaimOf(bsurf, kShape, MX_SPLINE_CLAIM_surface_shape_unset);
    out.u_knot_kind = ClaimOf(bsurf, kUKnots, MX_SPLINE_CLAIM_knots_unset);
    out.v_knot_kind = ClaimOf(bsurf, kVKnots, MX_SPLINE_CLAIM_knots_unset);
    out.self_int = ClaimOf(bsurf, kSelfIntersection, MX_SPLINE_CLAIM_self_int_unset);
    out.convexity = ClaimOf(bsurf, kConvexity, MX_SPLINE_CLAIM_convexity_unset);
    HandOut(value.vertices, &out.vertices);
    HandOutKnots(value.u.basis, &out.n_u_knots, &out.u_knots, &out.u_multiplicities);
    HandOutKnots(value.v.basis, &out.n_v_knots, &out.v_knots, &out.v_multiplicities);
  });
}

MX_ERROR_t MX_BCURVE_ask_knots(MX_BCURVE_t bcurve, const MX_BCURVE_ask_knots_o_t*, int* n_knots,
                               double** knots, int** multiplicities) {
  return Call(__func__, [&] {
    const auto* spCurve = CurveOf(bcurve)->As<SpCurve>();
    const BCurve& value = spCurve ? *spCurve->uvCurve : CurveAs<BCurve>(bcurve);
    HandOutKnots(value.form.spline.basis, n_knots, knots, multiplicities);
  });
}

MX_ERROR_t MX_BCURVE_find_g1_discontinuity(MX_BCURVE_t bcurve, int* n_breaks, double** breaks) {
  return Call(__func__, [&] {
    const BCurve& value = CurveAs<BCurve>(bcurve);
    HandOut(FindDiscontinuities(value, value.Range(), Continuity::kG1), n_breaks, breaks);
  });
}

MX_ERROR_t MX_BSURF_find_g1_discontinuity(MX_BSURF_t bsurf, int* n_u_breaks, double** u_breaks,
                                          int* n_v_breaks, double** v_breaks) {
  return Call(__func__, [&] {
    const BSurface& value = SurfaceAs<BSurface>(bsurf);
    Out(n_v_breaks);
    HandOut(Creases(value, ParamDir::kU), n_u_breaks, u_breaks);
    HandOut(Creases(value, ParamDir::kV), n_v_breaks, v_breaks);
  });
}

MX_ERROR_t MX_BSURF_make_bcurve_u_isoparam(MX_BSURF_t bsurf, double u, MX_BCURVE_t* bcurve) {
  return Call(__func__, [&] { Out(bcurve) = CreateIsoBCurve(bsurf, ParamDir::kU, u); });
}

MX_ERROR_t MX_BSURF_make_bcurve_v_isoparam(MX_BSURF_t bsurf, double v, MX_BCURVE_t* bcurve) {
  return Call(__func__, [&] { Out(bcurve) = CreateIsoBCurve(bsurf, ParamDir::kV, v); });
}
