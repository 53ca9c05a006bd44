/*
 * Fills B-curve forms and has the kernel make curves from them. The straight curves differ only in
 * how many coordinates they pass, and flattening and lifting share one routine that rewrites the
 * vertices and keeps degree, knots and weights. A kernel failure reaches the caller as a null
 * curve, without its error code.
 */
#include "core/util/spline/bcurves.h"

#include <array>
#include <span>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/errors.h>

#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/kernel_array.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

constexpr int kPlanar = 2;
constexpr int kSpatial = 3;

MX_CURVE_t CreateOrNull(const MX_BCURVE_form_t& form) {
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  Common::CreateBCurve(form, bcurve);
  return bcurve;
}

// ends: the coordinates of the start, then those of the end.
MX_CURVE_t CreateLinear(std::span<double> ends) {
  // Each end knot is repeated degree + 1 times, so the curve starts and ends exactly on its
  // vertices.
  std::array knots{0.0, 1.0};
  std::array multiplicities{2, 2};
  return CreateOrNull({.degree = 1,
                       .n_vertices = 2,
                       .dimension = static_cast<int>(ends.size() / 2),
                       .vertices = ends.data(),
                       .shape = MX_SPLINE_CLAIM_curve_shape_unset,
                       .n_knots = 2,
                       .multiplicities = multiplicities.data(),
                       .knots = knots.data(),
                       .knot_kind = MX_SPLINE_CLAIM_knots_unset});
}

MX_CURVE_t WithCoordinateCount(MX_CURVE_t bcurve, int coordinateCount) {
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  if (bcurve == MX_ENTITY_null || Common::AskBCurve(bcurve, form) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  const KernelArray<double> oldVertices(form.vertices, form.n_vertices * form.dimension);
  const KernelArray<double> knots(form.knots, form.n_knots);
  const KernelArray<int> multiplicities(form.multiplicities, form.n_knots);

  // The weight counts as a coordinate of the vertex. Dimension 3 can thus mean x, y, z or a planar
  // curve with weights, and only is_rational tells them apart.
  const int dimension = coordinateCount + (form.is_rational ? 1 : 0);
  if (form.dimension == dimension) return bcurve;

  std::vector<double> vertices;
  for (const double* old = oldVertices.begin(); old != oldVertices.end(); old += form.dimension) {
    // The first two coordinates and the weight survive, and an old z is dropped. Lifting a
    // weighted planar vertex (u, v, w) gives (u, v, 0, w).
    vertices.insert(vertices.end(), old, old + kPlanar);
    if (coordinateCount == kSpatial) vertices.push_back(0.0);
    if (form.is_rational) vertices.push_back(old[form.dimension - 1]);
  }
  // The loop above steps by the old dimension, so this is set only after it.
  form.dimension = dimension;
  form.vertices = vertices.data();
  // The form still points to the knots and multiplicities read above, so their holders must
  // outlive this call.
  return CreateOrNull(form);
}

}  // namespace

MX_CURVE_t CreateLinearBCurve(const MX_VECTOR_t& start, const MX_VECTOR_t& end) {
  std::array ends{start.x, start.y, start.z, end.x, end.y, end.z};
  return CreateLinear(ends);
}

MX_CURVE_t CreateLinearBCurve2D(double startU, double startV, double endU, double endV) {
  std::array ends{startU, startV, endU, endV};
  return CreateLinear(ends);
}

MX_CURVE_t FlattenBCurveTo2D(MX_CURVE_t bcurve) { return WithCoordinateCount(bcurve, kPlanar); }

MX_CURVE_t LiftBCurveTo3D(MX_CURVE_t bcurve) { return WithCoordinateCount(bcurve, kSpatial); }

bool IsRationalBGeom(MX_ENTITY_t entity) {
  // The class decides which form can be asked for. Other classes, and a form that cannot be read,
  // count as not rational.
  switch (Common::AskEntityClass(entity)) {
    case MX_CLASS_bsurf: {
      Common::ScopedBSurfForm form;
      return Common::AskBSurf(entity, form) == MX_ERROR_none && form.is_rational != 0;
    }
    case MX_CLASS_bcurve: {
      Common::ScopedBCurveForm form;
      return Common::AskBCurve(entity, form) == MX_ERROR_none && form.is_rational != 0;
    }
    default: return false;
  }
}

}  // namespace mendrix
