/*
 * Copies a kernel B-surface into an editable net of control points with two knot vectors, and
 * makes a new B-surface from that copy. The constructor and CreateBSurf use the same vertex
 * layout: one row per u index, v running fastest, the weight last. Coordinates pass through as the
 * kernel's form holds them, with no multiplying or dividing by the weight. Creating does not
 * change the cache, so it can be edited and used again.
 */
#include "core/kw/spline/bsurf_cache.h"

#include <algorithm>
#include <span>

#include <vormel/errors.h>

#include "kernel/common/bsurf.h"
#include "kernel/common/spline_form.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

void AppendKnots(int count, const double* values, const int* multiplicities, KnotVector& knots) {
  for (int k = 0; k < count; ++k) knots.knots.push_back({values[k], multiplicities[k]});
}

// Appends to the vectors, so the caller passes them empty.
void SplitKnots(const KnotVector& knots, std::vector<double>& values,
                std::vector<int>& multiplicities) {
  for (const KnotRecord& knot : knots.knots) {
    values.push_back(knot.value);
    multiplicities.push_back(knot.multiplicity);
  }
}

}  // namespace

BSurfCache::BSurfCache(MX_BSURF_t bsurf) {
  Common::ScopedBSurfForm form;
  // Assigns only the base part of the form, leaving whatever the scoped type adds untouched.
  static_cast<MX_BSURF_form_t&>(form) = MX_BSURF_form_defaults;
  // A surface that cannot be asked leaves the net and the knots empty.
  if (Common::AskBSurf(bsurf, form) != MX_ERROR_none) return;
  uKnots.degree = static_cast<unsigned>(form.u_degree);
  vKnots.degree = static_cast<unsigned>(form.v_degree);
  uClosed = form.is_u_closed;
  uPeriodic = form.is_u_periodic;
  vClosed = form.is_v_closed;
  vPeriodic = form.is_v_periodic;
  rational = form.is_rational;
  const int dimension = form.dimension;
  // Three coordinates are read per vertex; with a smaller dimension the net stays empty although
  // the knots are still filled.
  if (dimension >= Common::kSpatialCoordinates && form.vertices) {
    for (int i = 0; i < form.n_u_vertices; ++i) {
      ControlPointArray& row = net.emplace_back();
      for (int j = 0; j < form.n_v_vertices; ++j) {
        // With 4 vertices in v and dimension 4, the vertex at i = 2, j = 1 starts at (2 * 4 + 1) *
        // 4 = 36 and has its weight at 39.
        const double* vertex = form.vertices + (i * form.n_v_vertices + j) * dimension;
        row.emplace_back(MX_VECTOR_t{vertex[0], vertex[1], vertex[2]},
                         rational ? vertex[dimension - 1] : 1.0);
      }
    }
  }
  AppendKnots(form.n_u_knots, form.u_knots, form.u_multiplicities, uKnots);
  AppendKnots(form.n_v_knots, form.v_knots, form.v_multiplicities, vKnots);
}

MX_BSURF_t BSurfCache::CreateBSurf() const {
  const int columns = NetColumnCount(net);
  // The form has a single v count for the whole net, so rows of unequal length cannot be passed
  // on. An empty net gets through this test and is left to the kernel to judge.
  if (std::ranges::any_of(net, [&](const ControlPointArray& row) {
        return static_cast<int>(row.size()) != columns;
      }))
    return MX_ENTITY_null;

  // Must agree with the values written per vertex below: three coordinates, and one weight more
  // when rational.
  const int dimension = Common::VertexDimension(Common::kSpatialCoordinates, rational);
  std::vector<double> vertices;
  vertices.reserve(net.size() * static_cast<std::size_t>(columns * dimension));
  for (const ControlPointArray& row : net) {
    for (const ControlPoint& point : row) {
      vertices.insert(vertices.end(), {point.x, point.y, point.z});
      if (rational) vertices.push_back(point.w);
    }
  }
  std::vector<double> uValues, vValues;
  std::vector<int> uMultiplicities, vMultiplicities;
  SplitKnots(uKnots, uValues, uMultiplicities);
  SplitKnots(vKnots, vValues, vMultiplicities);

  MX_BSURF_form_t form = MX_BSURF_form_defaults;
  form.u_degree = static_cast<int>(uKnots.degree);
  form.v_degree = static_cast<int>(vKnots.degree);
  form.n_u_vertices = static_cast<int>(net.size());
  form.n_v_vertices = columns;
  form.dimension = dimension;
  form.is_rational = rational;
  // The form only points into the local vectors, so they must stay alive and unchanged until
  // CreateBSurf has returned. An empty vector is passed as null because its data() need not be
  // null.
  form.vertices = vertices.empty() ? nullptr : vertices.data();
  // The counts come from the knot vectors and the arrays from SplitKnots, so the distinct count
  // must equal the number of knot records.
  form.n_u_knots = uKnots.DistinctCount();
  form.n_v_knots = vKnots.DistinctCount();
  form.u_multiplicities = uMultiplicities.empty() ? nullptr : uMultiplicities.data();
  form.v_multiplicities = vMultiplicities.empty() ? nullptr : vMultiplicities.data();
  form.u_knots = uValues.empty() ? nullptr : uValues.data();
  form.v_knots = vValues.empty() ? nullptr : vValues.data();
  form.is_u_periodic = uPeriodic;
  form.is_v_periodic = vPeriodic;
  form.is_u_closed = uClosed;
  form.is_v_closed = vClosed;

  MX_BSURF_t made = MX_ENTITY_null;
  // The kernel's error code is dropped, so the caller sees a failure only as the null tag. On
  // success the caller receives the new surface.
  return Common::CreateBSurf(form, made) == MX_ERROR_none ? made : MX_ENTITY_null;
}

}  // namespace mendrix
