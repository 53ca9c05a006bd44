/*
 * Answers questions about a surface: its ranges, points and derivatives, normals and curvature,
 * least radii, tight boxes, breaks in continuity and curves of constant parameter. Each entry
 * point does its work inside Call, finds the surface from its tag, checks the C arguments and
 * writes the results through Out or HandOut. The three evaluators of derivatives share
 * DerivativeLayout, which sets the permitted orders and the order of output. The isoparametric
 * functions all end in CreateIsoCurve. The box memory behind MX_SURF_find_non_aligned_box lives on
 * between calls and relies on the session lock.
 */
#include <unordered_map>

#include <vormel/surface.h>

#include "capi/call.h"
#include "capi/geom_values.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"
#include "geometry/extent.h"
#include "geometry/least_radius.h"
#include "mesh/mesh.h"

using namespace standin;

namespace {

// Which derivatives a caller wants, in the order in which they are written.
class DerivativeLayout {
 public:
  DerivativeLayout(int uOrder, int vOrder, bool triangular) : uOrder_(uOrder), vOrder_(vOrder) {
    Require(uOrder >= 0 && vOrder >= 0, MX_ERROR_bad_argument);
    // Each order is limited before they are added, so the sum below cannot overflow however large
    // the arguments are.
    Require(std::max(uOrder, vOrder) <= kMaxDerivative, MX_ERROR_not_supported);
    // The highest total order needed from an evaluation. For orders 2 in u and 1 in v it is 2 when
    // triangular and 3 otherwise, since the mixed derivative of both full orders is then wanted.
    order_ = triangular ? std::max(uOrder, vOrder) : uOrder + vOrder;
    Require(order_ <= kMaxDerivative, MX_ERROR_not_supported);
  }

  int Order() const { return order_; }

  // Returns the place after the last value.
  MX_VECTOR_t* Write(const Surface& surface, Uv uv, MX_VECTOR_t* values) const {
    return Write(surface.Eval(uv, order_), values);
  }
  // The same, from `jet`, of at least Order() at that point.
  MX_VECTOR_t* Write(const SurfaceJet& jet, MX_VECTOR_t* values) const {
    for (int j = 0; j <= vOrder_; ++j) {
      // The u order runs fastest. For orders 2 and 1 a triangular layout writes five vectors,
      // (0,0) (1,0) (2,0) (0,1) (1,1); a full one adds (2,1). In the full case the limit on i + j
      // cuts nothing off.
      for (int i = 0; i <= uOrder_ && i + j <= order_; ++i) Out(values++) = OutVector(jet.At(i, j));
    }
    return values;
  }

 private:
  int uOrder_, vOrder_, order_;
};

// A zero vector is how a missing normal arrives here, as at a point where the surface has no
// single one, and it becomes an error instead of a result.
MX_VECTOR_t OutNormal(Vec3 normal, Tag surf) {
  Require(normal != Vec3{}, MX_ERROR_no_unique_answer, surf);
  return OutVector(normal);
}

// Those of offset surfaces are SP-curves unless they are to be independent.
Tag CreateIsoCurve(Tag surf, ParamDir fixed, double value, MX_ISOCURVE_t kind = MX_ISOCURVE_any) {
  const Surface& surface = SmoothSurfaceOf(surf);
  CurvePtr curve = surface.IsoCurve(fixed, InParam(value));
  Require(curve != nullptr, MX_ERROR_unsuitable_entity, surf);
  // An independent curve must not lean on the surface, so an SP-curve is replaced by a B-curve
  // with the same parameters. If the B-curve strays beyond the length resolution the call fails,
  // since the caller would take it for the true isoline.
  if (kind == MX_ISOCURVE_independent && curve->As<SpCurve>()) {
    const CurveBForm converted = ToBForm(*curve, curve->Range(), {.sameParameter = true});
    Require(converted.deviation <= kLengthResolution, MX_ERROR_tolerance_not_met, surf);
    curve = converted.curve;
  }
  return CreateCurve(curve, {surf});
}

// A curve with one parameter fixed runs along the other, so its interval is the other's range. A
// straight line up a cone is measured along its slope instead of the axis, hence the division:
// with a half angle of 60 degrees, a low end of -1 becomes -2. The upper end is set to the
// unbounded extent.
Interval IsoCurveInterval(const Surface& surface, ParamDir fixed) {
  const Interval range = surface.Param(Other(fixed)).range;
  const auto* cone = surface.As<Cone>();
  if (!cone || fixed == ParamDir::kV) return range;
  return {range.low / std::cos(cone->halfAngle), kUnboundedExtent};
}

// The box of a surface value over a parameter box, as found when last asked for: the recognisers
// of simpler surfaces each ask for it in turn. An entry outlives its value only until the value's
// address is used again.
class BoxMemory {
 public:
  OrientedBox Find(const SurfacePtr& surface, const UvBox& box) {
    const auto known = entries_.find(surface.get());
    // The address alone is not proof of identity, since a new surface may reuse that of one that
    // has gone. Its old weak pointer then locks to null and cannot match. The parameter box must
    // match as well.
    if (known != entries_.end() && known->second.value.lock() == surface &&
        known->second.box == box) {
      return known->second.found;
    }
    if (entries_.size() >= sweepAt_) DropExpired();
    const OrientedBox found = OrientedBoxAround(*surface, box);
    // There is one entry for each surface, so asking with another parameter box replaces the box
    // held before.
    entries_.insert_or_assign(surface.get(), Entry{surface, box, found});
    return found;
  }

 private:
  static constexpr std::size_t kFewestToSweep = 256;

  struct Entry {
    // A weak pointer, so that remembering a box does not keep its surface alive.
    std::weak_ptr<const Surface> value;
    UvBox box;
    OrientedBox found;
  };

  void DropExpired() {
    std::erase_if(entries_, [](const auto& entry) { return entry.second.value.expired(); });
    // The next sweep waits until the map has doubled, which keeps the cost of sweeping small for
    // each insertion. With 300 entries left it comes at 600, and with 100 left at 256.
    sweepAt_ = std::max(kFewestToSweep, 2 * entries_.size());
  }

  std::unordered_map<const Surface*, Entry> entries_;
  std::size_t sweepAt_ = kFewestToSweep;
};

OrientedBox NonAlignedBox(const SurfacePtr& surface, const MX_UVBOX_t& box) {
  // A mesh is boxed by its vertices as a whole: the parameter box is ignored and the result is not
  // remembered.
  if (const auto* mesh = surface->As<Mesh>()) return OrientedBoxAround(mesh->positions);
  static BoxMemory memory;  // guarded by the session lock
  return memory.Find(surface, InUvBox(box, *surface));
}

}  // namespace

MX_ERROR_t MX_SURF_ask_uvbox(MX_SURF_t surf, MX_UVBOX_t* box) {
  return Call(__func__, [&] { Out(box) = ToC(SurfaceOf(surf)->Range()); });
}

MX_ERROR_t MX_SURF_ask_params(MX_SURF_t surf, MX_PARAM_RANGE_t params[2]) {
  return Call(__func__, [&] {
    // Out gives access to the first element; the array holds u and then v.
    Out(params) = ToC(SurfaceOf(surf)->U(), MX_PERIODICITY_none);
    params[1] = ToC(SurfaceOf(surf)->V(), MX_PERIODICITY_none);
  });
}

MX_ERROR_t MX_SURF_eval(MX_SURF_t surf, MX_UV_t uv, int u_order, int v_order,
                        MX_LOGICAL_t triangular, MX_VECTOR_t* values) {
  return Call(__func__, [&] {
    DerivativeLayout(u_order, v_order, triangular).Write(*SurfaceOf(surf), InUv(uv), &Out(values));
  });
}

MX_ERROR_t MX_SURF_eval_with_normal(MX_SURF_t surf, MX_UV_t uv, int u_order, int v_order,
                                    MX_LOGICAL_t triangular, MX_VECTOR_t* values,
                                    MX_VECTOR_t* normal) {
  return Call(__func__, [&] {
    const Surface& surface = *SurfaceOf(surf);
    const DerivativeLayout layout(u_order, v_order, triangular);
    const Uv at = InUv(uv);
    // For higher orders the values and the normal are found separately. Up to order 1 a single jet
    // serves both, and it is evaluated to order 1 even when only the point is wanted, because the
    // normal needs the first derivatives.
    if (layout.Order() > 1) {
      layout.Write(surface, at, &Out(values));
      Out(normal) = OutNormal(surface.Normal(at), surf);
      return;
    }
    // A jet of order 1 has the point of one of order 0 to the bit.
    const SurfaceJet first = surface.Eval(at, 1);
    layout.Write(first, &Out(values));
    Out(normal) = OutNormal(surface.Normal(at, first), surf);
  });
}

MX_ERROR_t MX_SURF_eval_grid(MX_SURF_t surf, int n_us, const double* us, int n_vs, const double* vs,
                             int u_order, int v_order, MX_LOGICAL_t triangular,
                             MX_VECTOR_t* values) {
  return Call(__func__, [&] {
    const Surface& surface = *SurfaceOf(surf);
    const DerivativeLayout layout(u_order, v_order, triangular);
    for (double v : InArray(n_vs, vs)) {
      // Write returns the place after its last vector, so the grid is packed without gaps, with u
      // running fastest. With 3 us, 2 vs and full orders 1 and 1 there are 4 vectors a point, and
      // the second v starts at index 12.
      for (double u : InArray(n_us, us)) values = layout.Write(surface, InUv({u, v}), &Out(values));
    }
  });
}

MX_ERROR_t MX_SURF_eval_curvature(MX_SURF_t surf, MX_UV_t uv, MX_VECTOR_t* normal,
                                  MX_VECTOR_t* first_direction, MX_VECTOR_t* second_direction,
                                  double* first_curvature, double* second_curvature) {
  return Call(__func__, [&] {
    const PrincipalCurvatures found = SmoothSurfaceOf(surf).Curvatures(InUv(uv));
    // Curvatures that are not finite mark a point without a definite answer. The test comes before
    // any output is written.
    Require(std::isfinite(found.curvatures[0]), MX_ERROR_no_unique_answer, surf);
    Out(normal) = OutNormal(found.normal, surf);
    Out(first_direction) = OutVector(found.directions[0]);
    Out(second_direction) = OutVector(found.directions[1]);
    Out(first_curvature) = found.curvatures[0];
    Out(second_curvature) = found.curvatures[1];
  });
}

MX_ERROR_t MX_SURF_parameterise_vector(MX_SURF_t surf, MX_VECTOR_t position, MX_UV_t* uv) {
  return Call(__func__, [&] {
    const SurfacePoint nearest = ClosestPoint(*SurfaceOf(surf), InVector(position));
    // The nearest point is always sought, but its parameters count only when the position lies on
    // the surface to within the length resolution.
    Require(nearest.distance <= kLengthResolution, MX_ERROR_not_on_surface, surf);
    Out(uv) = ToC(nearest.uv);
  });
}

MX_ERROR_t MX_SURF_find_min_radii(MX_SURF_t surf, MX_UVBOX_t box, int* n_radii, double radii[2],
                                  MX_VECTOR_t positions[2], MX_UV_t parameters[2]) {
  return Call(__func__, [&] {
    const Surface& surface = SmoothSurfaceOf(surf);
    const std::vector<SurfaceRadius> least = LeastRadii(surface, InUvBox(box, surface));
    Out(n_radii) = static_cast<int>(least.size());
    // The three arrays are optional and stay in step: entry k of each describes the same radius.
    // The count is written even when none is wanted.
    for (int k = 0; k < *n_radii; ++k) {
      if (radii) radii[k] = least[k].radius;
      if (positions) positions[k] = OutVector(surface.Point(least[k].uv));
      if (parameters) parameters[k] = ToC(least[k].uv);
    }
  });
}

MX_ERROR_t MX_SURF_find_non_aligned_box(MX_SURF_t surf, MX_UVBOX_t box, MX_VECTOR_t* centre,
                                        MX_VECTOR_t axes[3], double half_extents[3],
                                        int* dimension) {
  return Call(__func__, [&] {
    const OrientedBox found = NonAlignedBox(SurfaceOf(surf), box);
    Out(centre) = OutVector(found.centre);
    std::transform(found.axes, found.axes + 3, &Out(axes), OutVector);
    std::copy_n(found.halfExtents, 3, &Out(half_extents));
    // An axis counts when the full width along it, twice the half extent, exceeds the length
    // resolution. Half extents of 5, 3 and 0 give dimension 2, a flat box. The count reads the
    // caller's array, so the copy above must come first.
    const auto counts = [](double halfExtent) { return 2 * halfExtent > kLengthResolution; };
    SetOptional(dimension, static_cast<int>(std::count_if(half_extents, half_extents + 3, counts)));
  });
}

MX_ERROR_t MX_SURF_find_discontinuity(MX_SURF_t surf, const MX_SURF_find_discontinuity_o_t* options,
                                      int* n_breaks, double** parameters,
                                      MX_DIRECTION_t** directions, MX_CONTINUITY_t** kinds) {
  return Call(__func__, [&] {
    const Surface& surface = SmoothSurfaceOf(surf);
    const UvBox box = In(options).has_box ? InUvBox(options->box, surface) : surface.Range();
    std::vector<double> params;
    std::vector<int> dirs, levels;
    for (ParamDir dir : kParamDirs) {
      // GradedBreaks calls this to search at a given level of continuity, for the direction of the
      // current pass and within the box.
      const auto find = [&](Continuity level) {
        return FindDiscontinuities(surface, dir, box, level);
      };
      for (const GradedBreak& found : GradedBreaks(InContinuity(options->level), find)) {
        // The three lists grow together, so index i describes one break in each of them. The
        // breaks are grouped by direction, not sorted across both.
        params.push_back(found.param);
        dirs.push_back(ToC(dir));
        levels.push_back(found.kind);
      }
    }
    // The count is handed out once, with the parameters, and holds for the other two arrays as
    // well.
    HandOut(params, n_breaks, parameters);
    HandOut(dirs, directions);
    HandOut(levels, kinds);
  });
}

MX_ERROR_t MX_SURF_make_curve_u_isoparam(MX_SURF_t surf, double u, MX_CURVE_t* curve) {
  return Call(__func__, [&] { Out(curve) = CreateIsoCurve(surf, ParamDir::kU, u); });
}

MX_ERROR_t MX_SURF_make_curve_v_isoparam(MX_SURF_t surf, double v, MX_CURVE_t* curve) {
  return Call(__func__, [&] { Out(curve) = CreateIsoCurve(surf, ParamDir::kV, v); });
}

MX_ERROR_t MX_SURF_make_curve_isoparam(MX_SURF_t surf, double parameter, MX_DIRECTION_t direction,
                                       const MX_SURF_make_curve_isoparam_o_t* options,
                                       MX_CURVE_t* curve, MX_INTERVAL_t* interval) {
  return Call(__func__, [&] {
    const ParamDir fixed = InDirection(direction);
    // The interval pointer is touched only when want_interval is set, so it may be left out
    // otherwise. The interval is worked out from the surface and not from the curve made below.
    if (In(options).want_interval) Out(interval) = ToC(IsoCurveInterval(*SurfaceOf(surf), fixed));
    Out(curve) = CreateIsoCurve(surf, fixed, parameter, options->kind);
  });
}
