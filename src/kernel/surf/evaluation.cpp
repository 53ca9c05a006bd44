/*
 * Evaluates positions, derivatives, normals and curvatures of a surface at single points, lists
 * and grids, and measures how fast positions move per unit of parameter. The grid functions build
 * their samples with GridValues, so they share its spacing and its treatment of a single sample.
 * AskDerivativeScales uses exact formulas for analytic classes, helped by corner samples, and
 * samples a grid for the rest. What remains in the outputs after a failure differs from function
 * to function, so check this before relying on them.
 */
#include "kernel/surf/evaluation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <vormel/surface.h>

#include "core/util/params/periodic.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Surf {
namespace {

constexpr double kPi = std::numbers::pi;

// The square of the ratio of the speeds where there is none along u.
constexpr double kStalledRatioSquared = 1e8;
// Equivalent to a speed of 1e-11; at or below it a derivative counts as zero. The ratio above
// likewise has a root of 1e4.
constexpr double kStalledSpeedSquared = 1e-22;

constexpr int kGeneralGridCount = 10;

std::vector<double> GridValues(double low, double high, int count) {
  // One sample goes to the middle, which also avoids dividing by zero below.
  if (count == 1) return {(low + high) * 0.5};
  const double step = (high - low) / (count - 1);
  std::vector<double> values;
  // The loop counts samples instead of comparing with `high`, so rounding in the running sum can't
  // drop the last one, and an empty interval still gives `count` equal values. From 0 to 1 with a
  // count of 5, the values are 0, 0.25, 0.5, 0.75 and 1. The last may differ from `high` by
  // rounding.
  for (double value = low; CountOf(values) < count; value += step) values.push_back(value);
  return values;
}

// u varies fastest: a 2 by 2 grid runs (umin, vmin), (umax, vmin), (umin, vmax), (umax, vmax). The
// grid outputs that are built from these points keep this order.
std::vector<MX_UV_t> GridPoints(int uCount, int vCount, const MX_UVBOX_t& box) {
  const std::vector<double> us = GridValues(box.umin, box.umax, uCount);
  std::vector<MX_UV_t> points;
  for (const double v : GridValues(box.vmin, box.vmax, vCount)) {
    for (const double u : us) points.push_back({u, v});
  }
  return points;
}

// Replaces `positions`; a failure leaves none.
int EvalAtPairs(MX_SURF_t surf, std::span<const double> us, std::span<const double> vs,
                std::vector<MX_VECTOR_t>& positions) {
  // The kernel writes straight into the vector, so it needs its full size beforehand: one position
  // per pair, as no derivatives are requested.
  positions.resize(us.size() * vs.size());
  const int code = MX_SURF_eval_grid(surf, CountOf(us), us.data(), CountOf(vs), vs.data(), 0, 0,
                                     /*triangular=*/false, positions.data());
  if (code != MX_ERROR_none) positions.clear();
  return code;
}

void Restart(std::vector<MX_VECTOR_t>* list, std::size_t room) {
  if (list == nullptr) return;
  list->clear();
  list->reserve(room);
}

// The least and the greatest of some values, which are given as their squares.
class RangeOfSquares {
 public:
  // Comparing squares saves a root per sample, and gives the same extremes because the root is
  // monotonic. Squares 4 and 9 give the interval 2 to 3.
  void Add(double square) {
    least_ = std::min(least_, square);
    greatest_ = std::max(greatest_, square);
  }
  MX_INTERVAL_t Roots() const { return {std::sqrt(least_), std::sqrt(greatest_)}; }

 private:
  // These starting values give way to the first sample. Without any sample the interval would be
  // inverted, so Roots needs at least one Add.
  double least_ = kHugeValue;
  double greatest_ = 0.0;
};

// Two samples each way are just the corners of the box. That is enough where the speed has no
// extreme between them; the callers handle the exceptions themselves.
int CornerScales(MX_SURF_t surf, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
                 MX_INTERVAL_t& vScale) {
  return EvalDerivativeScales(surf, 2, 2, box, uScale, vScale);
}

int CylinderScales(MX_CYL_t cylinder, MX_INTERVAL_t& uScale, MX_INTERVAL_t& vScale) {
  MX_CYL_form_t form{};
  if (const int code = Common::AskCyl(cylinder, form)) return code;
  // u is an angle, so a unit of it covers one radius of arc, while v is a length along the axis.
  uScale = {form.radius, form.radius};
  vScale = {1.0, 1.0};
  return MX_ERROR_none;
}

int ConeScales(MX_CONE_t cone, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
               MX_INTERVAL_t& vScale) {
  MX_CONE_form_t form{};
  if (const int code = Common::AskCone(cone, form)) return code;
  const int code = CornerScales(cone, box, uScale, vScale);
  // The u speed is the radius at v, which shrinks to nothing at the apex. With radius 1 and a half
  // angle of 45 degrees the apex is at v = -1.
  const double apex = -form.radius / std::tan(form.half_angle);
  if (std::abs(box.vmin - apex) < kParamResolution) uScale.low = 0.0;
  // v is measured along the axis but the surface slants away from it, so a unit of v covers 1 /
  // cos of the half angle, about 1.414 at 45 degrees.
  vScale.low = vScale.high = 1.0 / std::cos(form.half_angle);
  return code;
}

int SphereScales(MX_SPHERE_t sphere, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
                 MX_INTERVAL_t& vScale) {
  MX_SPHERE_form_t form{};
  if (const int code = Common::AskSphere(sphere, form)) return code;
  // The u speed is the radius times cos(v): zero at the poles, greatest at the equator and
  // monotonic in between. The corners therefore supply whichever extreme isn't covered by these
  // two tests, and aren't evaluated when both hold. With radius 2, v from 0 to pi/2 gives 0 to 2,
  // and v from pi/6 to pi/3 gives 1 to 1.732.
  const bool hasPole = std::abs(box.vmin + kPi / 2.0) < kParamResolution ||
                       std::abs(box.vmax - kPi / 2.0) < kParamResolution;
  const bool hasEquator = box.vmin < kParamResolution && box.vmax > -kParamResolution;
  const int code =
      hasPole && hasEquator ? MX_ERROR_none : CornerScales(sphere, box, uScale, vScale);
  if (hasPole) uScale.low = 0.0;
  if (hasEquator) uScale.high = form.radius;
  vScale = {form.radius, form.radius};
  return code;
}

int TorusScales(MX_TORUS_t torus, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
                MX_INTERVAL_t& vScale) {
  MX_TORUS_form_t form{};
  if (const int code = Common::AskTorus(torus, form)) return code;
  double low = box.vmin, high = box.vmax;
  // The tests below expect `low` in the base period from -pi to pi. `high` may still lie beyond
  // pi, which is why the outer circle is also looked for at 2 pi.
  WrapPeriodicParamWithShift(-kPi, kPi, low, high);
  // The u speed is major + minor * cos(v), least at v = pi and greatest at v = 0. With radii 3 and
  // 1, v from pi/2 to 3 pi/2 crosses the inner circle, so the low is 2 while the corners give the
  // high of 3. The formula for the low holds only while the major radius is the larger; otherwise
  // the corners decide.
  const bool hasInnerCircle = form.major_radius > form.minor_radius &&
                              (low + kPi <= kParamResolution || kPi - high <= kParamResolution);
  const bool hasOuterCircle = high >= -kParamResolution &&
                              (low <= kParamResolution || high >= 2.0 * kPi - kParamResolution);
  const int code =
      hasInnerCircle && hasOuterCircle ? MX_ERROR_none : CornerScales(torus, box, uScale, vScale);
  if (hasInnerCircle) uScale.low = form.major_radius - form.minor_radius;
  if (hasOuterCircle) uScale.high = form.major_radius + form.minor_radius;
  vScale = {form.minor_radius, form.minor_radius};
  return code;
}

}  // namespace

int Eval(MX_SURF_t surf, const MX_UV_t& uv, MX_VECTOR_t& position) {
  return MX_SURF_eval(surf, uv, 0, 0, /*triangular=*/false, &position);
}

int EvalAt(MX_SURF_t surf, double u, double v, MX_VECTOR_t& position) {
  return Eval(surf, {u, v}, position);
}

int EvalAtBoxCentre(MX_SURF_t surf, MX_VECTOR_t& position) {
  SurfParams params{};
  if (const int code = AskParamsRaw(surf, params)) return code;
  return Eval(surf, UVBoxCentre(RangeBox(params)), position);
}

// With order 1, `values` must have room for three vectors: the position, then the derivatives
// along u and v.
int EvalDerivs(MX_SURF_t surf, const MX_UV_t& uv, MX_VECTOR_t* values, int order) {
  return MX_SURF_eval(surf, uv, order, order, /*triangular=*/true, values);
}

int EvalDirectionalDerivative(MX_SURF_t surf, const MX_UV_t& uv, const MX_UV_t& direction,
                              std::array<MX_VECTOR_t, 2>& values) {
  std::array<MX_VECTOR_t, 3> found{};
  if (const int code = EvalDerivs(surf, uv, found.data(), 1)) return code;
  const auto& [position, alongU, alongV] = found;
  // The direction isn't normalised, so its length scales the result: (2, 0) gives twice the u
  // derivative.
  values = {position, direction.u * alongU + direction.v * alongV};
  return MX_ERROR_none;
}

int EvalWithNormal(MX_SURF_t surf, double u, double v, MX_VECTOR_t& position, MX_VECTOR_t& normal) {
  return MX_SURF_eval_with_normal(surf, {u, v}, 0, 0, /*triangular=*/false, &position, &normal);
}

int EvalNormal(MX_SURF_t surf, const MX_UV_t& uv, MX_VECTOR_t& normal) {
  return EvalNormalAt(surf, uv.u, uv.v, normal);
}

int EvalNormalAt(MX_SURF_t surf, double u, double v, MX_VECTOR_t& normal) {
  normal = {};
  // The position is a by-product that the kernel call needs room for; it is dropped here.
  MX_VECTOR_t position{};
  return EvalWithNormal(surf, u, v, position, normal);
}

int EvalCurvature(MX_SURF_t surf, const MX_UV_t& uv, std::array<double, 2>* curvatures,
                  std::array<MX_VECTOR_t, 2>* directions, MX_VECTOR_t* normal) {
  MX_VECTOR_t unitNormal{}, firstDirection{}, secondDirection{};
  double first = 0.0, second = 0.0;
  if (const int code = MX_SURF_eval_curvature(surf, uv, &unitNormal, &firstDirection,
                                              &secondDirection, &first, &second)) {
    return code;
  }
  // Each output is optional and is written only after success. Curvatures and directions
  // correspond by index.
  if (curvatures) *curvatures = {first, second};
  if (directions) *directions = {firstDirection, secondDirection};
  if (normal) *normal = unitNormal;
  return MX_ERROR_none;
}

int EvalUVList(MX_SURF_t surf, std::span<const MX_UV_t> uvs, std::vector<MX_VECTOR_t>& positions,
               Existing existing) {
  if (existing == Existing::kClear) Restart(&positions, uvs.size());
  for (const MX_UV_t& uv : uvs) {
    MX_VECTOR_t position{};
    // Positions found before the failing point stay in the list, so its length tells how far the
    // evaluation got.
    if (const int code = Eval(surf, uv, position)) return code;
    positions.push_back(position);
  }
  return MX_ERROR_none;
}

int EvalAlongIsoparam(MX_SURF_t surf, bool uFixed, double fixedValue,
                      std::span<const double> params, std::vector<MX_VECTOR_t>& positions) {
  // A one-element list turns the isoparametric line into a grid one sample wide, so the results
  // follow the order of `params` in either direction.
  const std::array fixed{fixedValue};
  return uFixed ? EvalAtPairs(surf, fixed, params, positions)
                : EvalAtPairs(surf, params, fixed, positions);
}

int EvalGrid(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
             std::vector<MX_VECTOR_t>& positions, Existing existing, const MX_VECTOR_t* excluded,
             double excludedDistance) {
  // Working in a local list leaves `positions` untouched on failure, even with kClear, and
  // confines the exclusion below to the new points.
  std::vector<MX_VECTOR_t> grid;
  if (const int code = EvalAtPairs(surf, GridValues(box.umin, box.umax, uCount),
                                   GridValues(box.vmin, box.vmax, vCount), grid)) {
    return code;
  }
  if (excluded != nullptr) {
    // Points exactly at the excluded distance go too. After this an index no longer tells the row
    // and column of a point.
    std::erase_if(grid, [&](const MX_VECTOR_t& position) {
      return DistanceSquared(position, *excluded) <= excludedDistance * excludedDistance;
    });
  }
  if (existing == Existing::kClear) positions.clear();
  AddAll(positions, grid);
  return MX_ERROR_none;
}

int EvalGridPositions(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
                      std::vector<MX_VECTOR_t>* positions, std::vector<MX_VECTOR_t>* uDerivatives,
                      std::vector<MX_VECTOR_t>* vDerivatives) {
  // Derivatives are delivered as a pair. If just one list is given, it is ignored and not even
  // cleared.
  const bool withDerivatives = uDerivatives != nullptr && vDerivatives != nullptr;
  const std::array lists{positions, withDerivatives ? uDerivatives : nullptr,
                         withDerivatives ? vDerivatives : nullptr};
  const std::vector<MX_UV_t> grid = GridPoints(uCount, vCount, box);
  for (auto* list : lists) Restart(list, grid.size());
  for (const MX_UV_t& uv : grid) {
    std::array<MX_VECTOR_t, 3> values{};
    if (const int code = EvalDerivs(surf, uv, values.data(), 1)) return code;
    // The order of `lists` must match that of the evaluated values: position, u derivative, v
    // derivative.
    for (std::size_t index = 0; index < lists.size(); ++index) {
      if (lists[index] != nullptr) lists[index]->push_back(values[index]);
    }
  }
  return MX_ERROR_none;
}

int EvalGridNormals(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
                    std::vector<MX_VECTOR_t>& positions, std::vector<MX_VECTOR_t>& normals) {
  const std::vector<MX_UV_t> grid = GridPoints(uCount, vCount, box);
  Restart(&positions, grid.size());
  Restart(&normals, grid.size());
  for (const auto& [u, v] : grid) {
    if (const int code =
            EvalWithNormal(surf, u, v, positions.emplace_back(), normals.emplace_back())) {
      // The entries for the failing point were already added before the call, so both lists are
      // emptied to leave no unfilled ones.
      positions.clear();
      normals.clear();
      return code;
    }
  }
  return MX_ERROR_none;
}

// Both counts must be at least 1. The scales are written only on success, whereas `ratio` is reset
// to zero at the start.
int EvalDerivativeScales(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
                         MX_INTERVAL_t& uScale, MX_INTERVAL_t& vScale, MX_INTERVAL_t* ratio) {
  if (ratio) *ratio = {};
  // A direction with no width needs one sample; more would evaluate the same points again.
  if (std::abs(box.umax - box.umin) < kParamResolution) uCount = 1;
  if (std::abs(box.vmax - box.vmin) < kParamResolution) vCount = 1;
  const std::vector<MX_UV_t> grid = GridPoints(uCount, vCount, box);

  RangeOfSquares uSpeeds, vSpeeds, ratios;
  int failures = 0;
  int lastFailure = MX_ERROR_none;
  for (const MX_UV_t& uv : grid) {
    std::array<MX_VECTOR_t, 3> values{};
    if (const int code = EvalDerivs(surf, uv, values.data(), 1)) {
      ++failures;
      lastFailure = code;
      // Single points may fail, at a singularity for instance, without spoiling the measurement.
      continue;
    }
    const double alongU = LengthSquared(values[1]);
    const double alongV = LengthSquared(values[2]);
    uSpeeds.Add(alongU);
    vSpeeds.Add(alongV);
    // The ratio is the v speed over the u speed: speeds 2 and 6 add 36 / 4 = 9, whose root is 3.
    // If u has stalled, dividing would overflow or give noise, so a fixed large ratio is used, or
    // 1 when v has stalled as well.
    if (alongU > kStalledSpeedSquared) {
      ratios.Add(alongV / alongU);
    } else {
      ratios.Add(alongV > kStalledSpeedSquared ? kStalledRatioSquared : 1.0);
    }
  }
  // Half the samples failing is already too many: two of four corners give an error, one doesn't.
  // The code returned is that of the last failing point.
  if (2 * failures >= CountOf(grid)) return lastFailure;
  uScale = uSpeeds.Roots();
  vScale = vSpeeds.Roots();
  if (ratio) *ratio = ratios.Roots();
  return MX_ERROR_none;
}

int AskDerivativeScales(MX_SURF_t surf, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
                        MX_INTERVAL_t& vScale) {
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(surf, surfClass)) return code;
  switch (surfClass) {
    case MX_CLASS_plane: uScale = vScale = {1.0, 1.0}; return MX_ERROR_none;
    case MX_CLASS_cyl: return CylinderScales(surf, uScale, vScale);
    case MX_CLASS_cone: return ConeScales(surf, box, uScale, vScale);
    case MX_CLASS_sphere: return SphereScales(surf, box, uScale, vScale);
    case MX_CLASS_torus: return TorusScales(surf, box, uScale, vScale);
    default:
      // This is an estimate from 100 points, or fewer for a box without width; an extreme between
      // samples goes unnoticed.
      return EvalDerivativeScales(surf, kGeneralGridCount, kGeneralGridCount, box, uScale, vScale);
  }
}

int FindMinRadii(MX_SURF_t surf, int& count, std::array<double, 2>& radii, const MX_UVBOX_t* box,
                 std::array<MX_UV_t, 2>* params) {
  count = 0;
  radii = {};
  MX_UVBOX_t whole{};
  if (box == nullptr) {
    if (const int code = AskUVBox(surf, whole)) return code;
    // `whole` is declared outside the branch because `box` points to it until the kernel call.
    box = &whole;
  }
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<MX_UV_t, 2> found{};
  const int code =
      MX_SURF_find_min_radii(surf, *box, &count, radii.data(), positions.data(), found.data());
  // `params` is written only if a radius was found. Only the first `count` entries of it and of
  // `radii` have a meaning.
  if (code == MX_ERROR_none && count > 0 && params != nullptr) *params = found;
  return code;
}

}  // namespace mendrix::ToMXApi::Surf
