/*
 * Builds orphan points, curves and surfaces by filling a standard form and passing it to the
 * kernel's create function through Get, which fails the test on an error code. Space curves and
 * curves in a surface's parameter plane share one spline routine that differs only in the
 * coordinates per vertex, and surfaces apply the same knot rule once in each direction. The spline
 * forms hold pointers into local vectors, so those vectors must stay alive and unchanged until the
 * create call returns.
 */
#include "support/geoms.h"

#include <algorithm>

#include <vormel/analytic.h>
#include <vormel/bspline.h>
#include <vormel/derived_geom.h>

#include "support/kernel_test.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;

// Clamped and even over [0, 1].
struct Knots {
  // Two vertices give degree 1, three give 2, and four or more give 3. Six vertices make 6 - 3 = 3
  // spans, with knots 0, 1/3, 2/3, 1 and multiplicities 4, 1, 1, 4. These add up to 10, the vertex
  // count plus the degree plus one, as a clamped spline needs.
  explicit Knots(int vertexCount) : degree(std::min(3, vertexCount - 1)) {
    const int spans = vertexCount - degree;
    for (int i = 0; i <= spans; ++i) {
      values.push_back(static_cast<double>(i) / spans);
      multiplicities.push_back(i == 0 || i == spans ? degree + 1 : 1);
    }
  }

  int Count() const { return static_cast<int>(values.size()); }

  int degree;
  std::vector<double> values;
  std::vector<int> multiplicities;
};

void AppendCoordinates(const std::vector<MX_VECTOR_t>& vertices, std::vector<double>& coordinates) {
  for (const auto& [x, y, z] : vertices) coordinates.insert(coordinates.end(), {x, y, z});
}

// The vertex count follows from the dimension: twelve numbers are four vertices in space but six
// in a parameter plane. The length must be a multiple of the dimension, as the division drops a
// remainder.
MX_CURVE_t NewSpline(std::vector<double> coordinates, int dimension) {
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  form.dimension = dimension;
  form.n_vertices = static_cast<int>(coordinates.size()) / dimension;
  form.vertices = coordinates.data();
  Knots knots(form.n_vertices);
  form.degree = knots.degree;
  form.n_knots = knots.Count();
  form.knots = knots.values.data();
  form.multiplicities = knots.multiplicities.data();
  return Get(MX_BCURVE_create, &form);
}

}  // namespace

MX_POINT_t NewPoint(MX_VECTOR_t position) {
  const MX_POINT_form_t form{position};
  return Get(MX_POINT_create, &form);
}

MX_CURVE_t NewLine(MX_VECTOR_t start, MX_VECTOR_t through) {
  // The points must differ, since their difference gives the direction.
  const MX_LINE_form_t form{start, Unit(through - start)};
  return Get(MX_LINE_create, &form);
}

MX_CURVE_t NewCircle(MX_VECTOR_t centre, MX_VECTOR_t axis, double radius) {
  const MX_CIRCLE_form_t form{PlacementAbout(centre, axis), radius};
  return Get(MX_CIRCLE_create, &form);
}

MX_CURVE_t NewBCurve(const std::vector<MX_VECTOR_t>& vertices) {
  std::vector<double> coordinates;
  AppendCoordinates(vertices, coordinates);
  return NewSpline(coordinates, 3);
}

MX_CURVE_t NewSpCurve(MX_SURF_t surface, const std::vector<MX_UV_t>& vertices) {
  std::vector<double> coordinates;
  for (const auto& [u, v] : vertices) coordinates.insert(coordinates.end(), {u, v});
  const MX_SPCURVE_form_t form{surface, NewSpline(coordinates, 2)};
  return Get(MX_SPCURVE_create, &form);
}

MX_SURF_t NewPlane(MX_VECTOR_t location, MX_VECTOR_t normal) {
  const MX_PLANE_form_t form{PlacementAbout(location, normal)};
  return Get(MX_PLANE_create, &form);
}

MX_SURF_t NewCylinder(MX_VECTOR_t location, MX_VECTOR_t axis, double radius) {
  const MX_CYL_form_t form{PlacementAbout(location, axis), radius};
  return Get(MX_CYL_create, &form);
}

MX_SURF_t NewBSurface(const std::vector<std::vector<MX_VECTOR_t>>& rows) {
  std::vector<double> coordinates;
  // The vertices go in with v running fastest, so rows[i][j] starts at 3 * (i * n_v_vertices + j).
  // With rows of five, rows[2][1] starts at 33. Each row must be as long as the first, which alone
  // sets the v count, and there must be at least one row.
  for (const auto& row : rows) AppendCoordinates(row, coordinates);
  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  form.dimension = 3;
  form.n_u_vertices = static_cast<int>(rows.size());
  form.n_v_vertices = static_cast<int>(rows.front().size());
  form.vertices = coordinates.data();
  Knots u(form.n_u_vertices);
  Knots v(form.n_v_vertices);
  form.u_degree = u.degree;
  form.v_degree = v.degree;
  form.n_u_knots = u.Count();
  form.n_v_knots = v.Count();
  form.u_knots = u.values.data();
  form.v_knots = v.values.data();
  form.u_multiplicities = u.multiplicities.data();
  form.v_multiplicities = v.multiplicities.data();
  return Get(MX_BSURF_create, &form);
}

}  // namespace support
