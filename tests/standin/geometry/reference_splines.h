// The same splines in Open CASCADE, whose evaluators serve as the reference.
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>

#include "geometry/bsurface.h"

namespace reference {

// Splits a knot vector into the distinct values and multiplicities that Open CASCADE wants: 0, 0,
// 0, 0, 0.5, 1, 1, 1, 1 becomes the values 0, 0.5, 1 and the multiplicities 4, 1, 4. One index
// serves both arrays.
struct Knots {
  explicit Knots(const standin::SplineBasis& basis) {
    const std::vector<standin::Knot> distinct = basis.Distinct();
    const int count = static_cast<int>(distinct.size());
    // Indices run from 1 here and from 0 in the vector, hence the k + 1 below; false skips copying
    // old contents, of which there are none.
    values.Resize(1, count, false);
    multiplicities.Resize(1, count, false);
    for (int k = 0; k < count; ++k) {
      values(k + 1) = distinct[k].value;
      multiplicities(k + 1) = distinct[k].multiplicity;
    }
  }

  TColStd_Array1OfReal values;
  TColStd_Array1OfInteger multiplicities;
};

inline gp_Pnt AsPoint(standin::Vec3 point) { return {point.x, point.y, point.z}; }

inline Handle(Geom_BSplineCurve) CurveOf(const standin::BCurveForm& form) {
  TColgp_Array1OfPnt poles(1, form.VertexCount());
  TColStd_Array1OfReal weights(1, form.VertexCount());
  for (int k = 0; k < form.VertexCount(); ++k) {
    poles(k + 1) = AsPoint(form.Vertex(k));
    weights(k + 1) = form.Weight(k);
  }
  const Knots knots(form.spline.basis);
  // The periodic flag stays at its default, false, so a periodic form becomes an ordinary curve
  // over the same knots.
  return new Geom_BSplineCurve(poles, weights, knots.values, knots.multiplicities, form.Degree());
}

inline Handle(Geom_BSplineSurface) SurfaceOf(const standin::BSurfaceForm& form) {
  const int rows = form.u.basis.Count(), columns = form.v.basis.Count();
  TColgp_Array2OfPnt poles(1, rows, 1, columns);
  TColStd_Array2OfReal weights(1, rows, 1, columns);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      poles(i + 1, j + 1) = AsPoint(form.Vertex(i, j));
      weights(i + 1, j + 1) = form.Weight(i, j);
    }
  }
  const Knots u(form.u.basis), v(form.v.basis);
  // Both knot arrays come before both multiplicity arrays, with u before v in each pair.
  return new Geom_BSplineSurface(poles, weights, u.values, v.values, u.multiplicities,
                                 v.multiplicities, form.u.basis.degree, form.v.basis.degree);
}

}  // namespace reference
