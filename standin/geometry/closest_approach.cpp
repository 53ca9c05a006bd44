/*
 * Finds where two curves, two surfaces, or a curve and a surface come nearest. Both inputs become
 * sheets, whose parameter cells are indexed by a box tree. Search lets the two trees propose pairs
 * of cells, descends within each pair by damped Newton steps, and hands the best distance back to
 * the trees as the bound for what is still worth visiting. The overload with hints adds one
 * descent over the whole limits and keeps its result if that is as near as the global one.
 */
#include "geometry/closest_approach.h"

#include <optional>
#include <utility>

#include <Eigen/Cholesky>

#include "geometry/pieces.h"

namespace standin {
namespace {

constexpr int kMaxIterations = 60;
constexpr double kNegligibleGain = 1e-12;
// A solution this much farther than the nearest is as near.
constexpr double kAsNear = 1e-11;

// A curve or surface cut into cells. A curve is a surface whose v is 0 and has no effect.
class Sheet {
 public:
  // Only a pointer to the geometry is kept, so it must outlive the sheet. The cells keep the order
  // of the pieces, because Search looks them up by the tree's indices.
  Sheet(const Curve& curve, Interval limits) : curve_(&curve) {
    CurvePieces cut = CutIntoPieces(curve, limits);
    for (const CurvePiece& piece : cut.pieces) cells.push_back({piece.interval, {0, 0}});
    tree = std::move(cut.tree);
  }

  Sheet(const Surface& surface, const UvBox& limits) : surface_(&surface) {
    SurfacePatches cut =
        limits == surface.Range() ? surface.Patches() : CutIntoPatches(surface, limits);
    for (const SurfacePatch& patch : cut.patches) cells.push_back(patch.uvBox);
    tree = std::move(cut.tree);
  }

  // Derivatives are taken from the side that faces the cell, since they may jump where two cells
  // meet. A curve fills only the entries of order 0 in v.
  SurfaceJet Eval(Uv uv, const UvBox& cell) const {
    const Sides sides = Sides::Towards(cell, uv);
    if (surface_) return surface_->Eval(uv, 2, sides);
    const CurveJet along = curve_->Eval(uv.u, 2, sides.u);
    SurfaceJet jet;
    for (int order = 0; order <= 2; ++order) jet.At(order, 0) = along[order];
    return jet;
  }

  std::vector<UvBox> cells;
  BoxTree tree;

 private:
  const Curve* curve_ = nullptr;
  const Surface* surface_ = nullptr;
};

// A point of each sheet. The four unknowns are u and v of the first, then of the second.
struct PointPair {
  Uv uv[2];
  SurfaceJet jets[2];
  // Infinite until evaluated, so that a default pair is never taken for a nearer one.
  double distance = kInfinity;
};

// Newton's step for half the squared distance, damped by a multiple of the metric; nothing if
// that is too little to make the Hessian positive. Parameters that press on a limit stay.
std::optional<Eigen::Vector4d> DampedStep(const PointPair& pair, const UvBox (&cells)[2],
                                          double damping) {
  const Vec3 gap = pair.jets[0].point - pair.jets[1].point;
  // How the gap changes with unknown k: k / 2 picks the sheet and k % 2 the direction, so 3 is v
  // of the second. The second sheet counts negatively because the gap subtracts its point.
  const auto rate = [&](int k) {
    return (k < 2 ? 1 : -1) * pair.jets[k / 2].Derivative(kParamDirs[k % 2]);
  };
  Eigen::Vector4d slope;
  Eigen::Matrix4d bend;
  for (int k = 0; k < 4; ++k) {
    slope[k] = Dot(gap, rate(k));
    for (int l = 0; l < 4; ++l) {
      bend(k, l) = Dot(rate(k), rate(l)) * (k == l ? 1 + damping : 1);
      // Second derivatives enter only where both unknowns belong to one sheet, as neither point
      // depends on the other sheet's parameters. For k = 0 and l = 1 this is the mixed derivative
      // At(1, 1).
      const int vOrder = k % 2 + l % 2;
      if (k / 2 == l / 2)
        bend(k, l) += (k < 2 ? 1 : -1) * Dot(gap, pair.jets[k / 2].At(2 - vOrder, vOrder));
    }
  }
  for (int k = 0; k < 4; ++k) {
    const double at = pair.uv[k / 2][kParamDirs[k % 2]];
    const Interval limits = cells[k / 2][kParamDirs[k % 2]];
    // A parameter is free if it moves its point and the way downhill, against the slope, stays
    // within the limits. At the low limit with slope 2 it is held: the unit row and zero slope
    // make its step 0 and keep the matrix invertible. The v of a curve, whose limits are both 0,
    // is always held.
    if (rate(k) != Vec3{} && (slope[k] > 0 ? at > limits.low : at < limits.high)) continue;
    bend.row(k).setZero();
    bend.col(k).setZero();
    bend(k, k) = 1;
    slope[k] = 0;
  }
  const Eigen::LLT<Eigen::Matrix4d> factors(bend);
  // The factorisation fails unless the matrix is positive definite; the caller then raises the
  // damping.
  if (factors.info() != Eigen::Success) return std::nullopt;
  return factors.solve(-slope);
}

// The search starts in the middle of the cells, or where it is told to.
PointPair ClosestInCells(const Sheet& first, const Sheet& second, const UvBox (&cells)[2],
                         std::optional<std::pair<Uv, Uv>> start = std::nullopt) {
  const auto pairAt = [&](Uv a, Uv b) {
    PointPair pair{{cells[0].Clamp(a), cells[1].Clamp(b)}, {}};
    pair.jets[0] = first.Eval(pair.uv[0], cells[0]);
    pair.jets[1] = second.Eval(pair.uv[1], cells[1]);
    pair.distance = Distance(pair.jets[0].point, pair.jets[1].point);
    return pair;
  };
  constexpr double kLeastDamping = 1e-13, kMostDamping = 1e9;
  PointPair best =
      start ? pairAt(start->first, start->second) : pairAt(cells[0].Middle(), cells[1].Middle());
  double damping = 1e-6;
  // Eleven rejections in a row from 1e-6 push the damping past 1e9 and end the search.
  for (int iteration = 0; iteration < kMaxIterations && damping < kMostDamping; ++iteration) {
    const std::optional<Eigen::Vector4d> step = DampedStep(best, cells, damping);
    const PointPair next = step ? pairAt(best.uv[0] + Uv{(*step)[0], (*step)[1]},
                                         best.uv[1] + Uv{(*step)[2], (*step)[3]})
                                : PointPair{};
    // The size of the coordinates limits how exact a distance can be: 1000 from the origin and at
    // distance 0, this is 1e-12.
    const double rounding = 1e-15 * (Length(best.jets[0].point) + best.distance);
    // Written as a negation so that a distance that is not a number is rejected too.
    if (!(next.distance <= best.distance + rounding)) {
      damping *= 30;
      continue;
    }
    // A step that neither gains nor loses more than rounding is still taken, but it is the last.
    const bool hasSettled = next.distance >= best.distance - rounding;
    best = next;
    if (hasSettled) break;
    damping = std::max(kLeastDamping, damping / 100);
  }
  return best;
}

Approach<SurfacePoint, SurfacePoint> Search(const Sheet& first, const Sheet& second) {
  PointPair best;
  first.tree.SearchNearestPair(second.tree, kInfinity, [&](int a, int b) {
    const PointPair pair = ClosestInCells(first, second, {first.cells[a], second.cells[b]});
    if (pair.distance < best.distance) best = pair;
    return best.distance - kNegligibleGain;
  });
  return {{best.uv[0], best.jets[0].point, best.distance},
          {best.uv[1], best.jets[1].point, best.distance}};
}

CurvePoint OnCurve(const SurfacePoint& point) { return {point.uv.u, point.point, point.distance}; }

}  // namespace

Approach<CurvePoint, CurvePoint> ClosestApproach(const Curve& first, Interval firstLimits,
                                                 const Curve& second, Interval secondLimits) {
  const auto found = Search({first, firstLimits}, {second, secondLimits});
  return {OnCurve(found.first), OnCurve(found.second)};
}

Approach<CurvePoint, CurvePoint> ClosestApproachPreferring(const Curve& first, Interval firstLimits,
                                                           std::optional<double> firstHint,
                                                           const Curve& second,
                                                           Interval secondLimits,
                                                           std::optional<double> secondHint) {
  const Approach<CurvePoint, CurvePoint> global =
      ClosestApproach(first, firstLimits, second, secondLimits);
  if (!firstHint && !secondHint) return global;
  // A curve without a hint starts where it comes nearest to the other's hinted point.
  const auto startOn = [](const Curve& curve, Interval limits, std::optional<double> hint,
                          const Curve& other, Interval otherLimits,
                          std::optional<double> otherHint) {
    // The hint is first moved by whole periods towards the limits, so that clamping does not push
    // a periodic value to an end when a counterpart lies inside.
    if (hint) return limits.Clamp(curve.Param().Nearest(*hint, limits.Middle()));
    return ClosestPoint(curve, other.Point(otherLimits.Clamp(*otherHint)), limits).t;
  };
  const double a = startOn(first, firstLimits, firstHint, second, secondLimits, secondHint);
  const double b = startOn(second, secondLimits, secondHint, first, firstLimits, firstHint);
  const Sheet firstSheet{first, firstLimits}, secondSheet{second, secondLimits};
  // The whole limits serve as one cell, so this descent can cross from piece to piece.
  const PointPair local = ClosestInCells(firstSheet, secondSheet,
                                         {UvBox{firstLimits, {0, 0}}, UvBox{secondLimits, {0, 0}}},
                                         std::pair{Uv{a, 0}, Uv{b, 0}});
  // The local result wins even if it is up to 1e-11 farther; one that is not a number gives way to
  // the global.
  if (!(local.distance <= global.Distance() + kAsNear)) return global;
  return {{local.uv[0].u, local.jets[0].point, local.distance},
          {local.uv[1].u, local.jets[1].point, local.distance}};
}

Approach<CurvePoint, SurfacePoint> ClosestApproach(const Curve& curve, Interval curveLimits,
                                                   const Surface& surface,
                                                   const UvBox& surfaceLimits) {
  const auto found = Search({curve, curveLimits}, {surface, surfaceLimits});
  return {OnCurve(found.first), found.second};
}

Approach<SurfacePoint, SurfacePoint> ClosestApproach(const Surface& first, const UvBox& firstLimits,
                                                     const Surface& second,
                                                     const UvBox& secondLimits) {
  return Search({first, firstLimits}, {second, secondLimits});
}

}  // namespace standin
