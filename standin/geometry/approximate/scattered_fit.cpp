/*
 * Fits a bicubic B-surface to unordered points by penalised least squares. Each point first gets
 * fixed parameters, from the seed or else from a plane, and their box becomes the domain of the
 * fit. A greedy loop then solves for the vertices, measures how far the points lie from the
 * surface, and relaxes the attempt with the least residual one step further, until the tolerance
 * is met or nothing is left to relax.
 */
#include "geometry/approximate/scattered_fit.h"

#include <algorithm>

#include <Eigen/SparseCholesky>

#include "geometry/closest_point.h"
#include "geometry/extent.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// The surface reaches this share of its size beyond the points.
constexpr double kMargin = 0.05;
// Points that leave no wider gap than this share of a period go all the way round.
constexpr double kClosedGapShare = 0.125;
constexpr int kMaxVertices = 5000;
constexpr double kFirstStiffness = 0.1;
constexpr double kLeastStiffness = 1e-5;

// The points' parameters, and the box over which the surface is to reach.
struct Layout {
  std::vector<Uv> params;
  UvBox box;
  bool periodic[2] = {false, false};
};

// Cuts a periodic parameter open in the widest gap between the points, if there is one.
void Unwrap(Layout& layout, ParamDir dir, const ParamRange& param) {
  std::vector<double> values;
  for (Uv& uv : layout.params) values.push_back(uv[dir] = param.Wrap(uv[dir]));
  std::ranges::sort(values);
  // The first candidate is the gap across the seam. With period 360 and values 10, 20 and 350 it
  // is 20 long, but the gap from 20 to 350 wins; its middle is 185, so 10 and 20 move up to 370
  // and 380, and the points then run from 350 to 380. If the seam gap wins, no value lies below
  // its middle and none moves.
  Interval gap{values.back() - param.Period(), values.front()};
  for (std::size_t i = 1; i < values.size(); ++i) {
    if (values[i] - values[i - 1] > gap.Length()) gap = {values[i - 1], values[i]};
  }
  if (gap.Length() <= kClosedGapShare * param.Period()) {
    layout.periodic[static_cast<int>(dir)] = true;
    layout.box[dir] = param.range;
    return;
  }
  for (Uv& uv : layout.params) {
    if (uv[dir] < gap.Middle()) uv[dir] += param.Period();
  }
}

// Must follow Unwrap, which sets the periodic flags and the boxes that are kept here. A direction
// in which all points agree keeps a box of no length, which the caller tests for.
void SetOpenRanges(Layout& layout) {
  UvBox used;
  for (const Uv uv : layout.params) used.Add(uv);
  for (const ParamDir dir : kParamDirs) {
    if (layout.periodic[static_cast<int>(dir)]) continue;
    layout.box[dir] = used[dir].Grown(kMargin * used[dir].Length());
  }
}

// Nothing if the points come near a pole of the seed, where its parameters would fold the fit.
std::optional<Layout> LayOutOnSeed(std::span<const Vec3> points, const Surface& seed) {
  Layout layout;
  for (const Vec3 point : points) {
    const SurfacePoint foot = ClosestPoint(seed, point);
    if (!std::isfinite(foot.distance)) return std::nullopt;
    // A point beyond the seed's edge has its foot on that edge. The step carries the rest of the
    // offset into the parameters, so that such points don't all collapse onto the border.
    layout.params.push_back(foot.uv + ParamStepFor(seed.Eval(foot.uv, 1), point - foot.point));
  }
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = seed.Param(dir);
    if (param.IsClosed()) Unwrap(layout, dir, ParamRange::Periodic(param.range));
  }
  SetOpenRanges(layout);
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = seed.Param(dir);
    // Tested with the margin included: for a pole at 0 and points from 0.04 to 1.04 the box starts
    // at -0.01, and the seed is given up.
    if ((param.low == Bound::kCollapsed && layout.box[dir].low <= param.range.low) ||
        (param.high == Bound::kCollapsed && layout.box[dir].high >= param.range.high)) {
      return std::nullopt;
    }
  }
  return layout;
}

Layout LayOutOnPlane(std::span<const Vec3> points, const OrientedBox& extent, const Surface* seed) {
  Vec3 normal;
  // Sums the seed's normals at 32 points at most; 100 points give a stride of 4 and 25 samples.
  // Without a seed the sum stays zero and the second axis isn't turned.
  for (std::size_t i = 0; seed && i < points.size(); i += 1 + points.size() / 32) {
    normal += seed->Normal(ClosestPoint(*seed, points[i]).uv);
  }
  const Vec3 second = Dot(normal, extent.axes[2]) < 0 ? -extent.axes[1] : extent.axes[1];
  Layout layout;
  for (const Vec3 point : points) {
    const Vec3 offset = point - extent.centre;
    layout.params.push_back({Dot(offset, extent.axes[0]), Dot(offset, second)});
  }
  SetOpenRanges(layout);
  return layout;
}

// How freely a surface can follow the points.
struct Freedom {
  int spans[2];
  double stiffness = kFirstStiffness;
};

// Without a surface, the infinite residual keeps a failed solve from being chosen.
struct Attempt {
  Freedom freedom;
  BSurfacePtr surface;
  double residual = kInfinity;  // the root of the summed squares
};

// Least squares on even knots. Differences of the vertices are drawn towards zero as well: the
// third ones carry the curvature across gaps, and the second ones settle what those leave open.
class PenalisedFit {
 public:
  PenalisedFit(const Layout& layout, const Freedom& freedom) : layout_(layout), freedom_(freedom) {
    for (const ParamDir dir : kParamDirs) {
      const int side = static_cast<int>(dir);
      const int spans = freedom.spans[side];
      form_[dir] = {{3, {}}, layout.periodic[side], layout.periodic[side]};
      // Three knots beyond each end give spans + 3 cubic basis functions. In a periodic direction
      // the last three share the vertices of the first three: 8 spans have 11 functions but 8
      // unknowns.
      for (int i = -3; i <= spans + 3; ++i) {
        form_[dir].basis.knots.push_back(layout.box[dir].At(static_cast<double>(i) / spans));
      }
      unknowns_[side] = layout.periodic[side] ? spans : spans + 3;
    }
  }

  // To be called once for each object, since rows accumulate. The point rows must come first: the
  // targets and the residual both take row i to be point i, and the difference rows after them
  // have zero targets.
  Attempt Solve(std::span<const Vec3> points, Vec3 origin) {
    for (const Uv uv : layout_.params) AddPointRow(uv);
    for (int uOrder = 0; uOrder <= 3; ++uOrder) {
      AddDifferenceRows(uOrder, 3 - uOrder, freedom_.stiffness);
      if (uOrder < 3) AddDifferenceRows(uOrder, 2 - uOrder, 0.1 * freedom_.stiffness);
    }
    Eigen::SparseMatrix<double> matrix(rows_, unknowns_[0] * unknowns_[1]);
    matrix.setFromTriplets(entries_.begin(), entries_.end());
    Eigen::MatrixXd targets = Eigen::MatrixXd::Zero(rows_, 3);
    const auto count = static_cast<int>(points.size());
    for (int i = 0; i < count; ++i) {
      for (int axis = 0; axis < 3; ++axis) targets(i, axis) = (points[i] - origin)[axis];
    }
    // One factorisation of the normal equations serves all three coordinates.
    const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(matrix.transpose() * matrix);
    if (solver.info() != Eigen::Success) return {freedom_};
    const Eigen::MatrixXd vertices = solver.solve(matrix.transpose() * targets);
    if (!vertices.allFinite()) return {freedom_};
    const Eigen::MatrixXd misses = matrix * vertices - targets;
    return {freedom_, SurfaceOf(vertices, origin), misses.topRows(count).norm()};
  }

 private:
  // The remainders join the ends of a periodic direction; in an open one they change nothing.
  int Unknown(int i, int j) const { return i % unknowns_[0] * unknowns_[1] + j % unknowns_[1]; }

  void AddPointRow(Uv uv) {
    const int uSpan = form_.u.basis.FindSpan(uv.u), vSpan = form_.v.basis.FindSpan(uv.v);
    BasisValues inU, inV;
    form_.u.basis.Evaluate(uSpan, uv.u, 0, inU);
    form_.v.basis.Evaluate(vSpan, uv.v, 0, inV);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        entries_.emplace_back(rows_, Unknown(uSpan - 3 + i, vSpan - 3 + j), inU[0][i] * inV[0][j]);
      }
    }
    ++rows_;
  }

  // Each row is the product of a stencil in u and one in v. An open direction loses as many rows
  // as its order, while a periodic one wraps and keeps them all: orders 1 and 2 on 4 by 4 open
  // unknowns give 3 * 2 rows.
  void AddDifferenceRows(int uOrder, int vOrder, double weight) {
    static constexpr double kStencils[4][4] = {{1}, {-1, 1}, {1, -2, 1}, {-1, 3, -3, 1}};
    const int uRows = unknowns_[0] - (layout_.periodic[0] ? 0 : uOrder);
    const int vRows = unknowns_[1] - (layout_.periodic[1] ? 0 : vOrder);
    for (int row = 0; row < uRows * vRows; ++row, ++rows_) {
      for (int i = 0; i <= uOrder; ++i) {
        for (int j = 0; j <= vOrder; ++j) {
          entries_.emplace_back(rows_, Unknown(row / vRows + i, row % vRows + j),
                                weight * kStencils[uOrder][i] * kStencils[vOrder][j]);
        }
      }
    }
  }

  BSurfacePtr SurfaceOf(const Eigen::MatrixXd& vertices, Vec3 origin) const {
    BSurfaceForm form = form_;
    for (int i = 0; i < form.u.basis.Count(); ++i) {
      for (int j = 0; j < form.v.basis.Count(); ++j) {
        for (int axis = 0; axis < 3; ++axis) {
          form.vertices.push_back(origin[axis] + vertices(Unknown(i, j), axis));
        }
      }
    }
    for (const ParamDir dir : kParamDirs) {
      if (!form[dir].periodic) form = form.With(dir, Clamped(form.Along(dir)));
    }
    return MakeBSurface(std::move(form));
  }

  const Layout& layout_;
  Freedom freedom_;
  BSurfaceForm form_;
  int unknowns_[2] = {0, 0};
  std::vector<Eigen::Triplet<double>> entries_;
  int rows_ = 0;
};

double Deviation(const BSurface& surface, std::span<const Vec3> points, const Layout& layout) {
  double farthest = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The distance at a point's own parameters is never less than the true one, so the costlier
    // search is skipped where it can't raise the maximum.
    if (Distance(surface.Point(layout.params[i]), points[i]) <= farthest) continue;
    farthest = std::max(farthest, ClosestPointFrom(surface, points[i], layout.params[i]).distance);
  }
  return farthest;
}

// More spans in u, more in v, or less stiffness.
std::vector<Freedom> WaysToRelax(const Freedom& freedom, std::size_t pointCount) {
  // More vertices than points are allowed, as the difference rows settle the rest. Ten points
  // allow 140: 8 by 8 spans take 121 vertices and pass, 16 by 8 take 209 and don't.
  const auto mostVertices = std::min<std::size_t>(kMaxVertices, 4 * pointCount + 100);
  std::vector<Freedom> ways;
  for (const int side : {0, 1}) {
    Freedom finer = freedom;
    finer.spans[side] *= 2;
    const std::size_t vertices = (finer.spans[0] + 3) * (finer.spans[1] + 3);
    if (vertices <= mostVertices) ways.push_back(finer);
  }
  // The factor of 2 absorbs rounding, so that stiffness falls from 0.1 to 1e-5 in four steps and
  // stops.
  if (freedom.stiffness > 2 * kLeastStiffness) {
    ways.push_back(freedom);
    ways.back().stiffness *= 0.1;
  }
  return ways;
}

}  // namespace

SurfaceFit FitScatteredPoints(std::span<const Vec3> points, const Surface* seed, double tolerance) {
  SurfaceFit best{nullptr, kInfinity};
  if (points.size() < 3) return best;
  const OrientedBox extent = OrientedBoxAround(points);
  // Written as a negation so that extents that aren't numbers are refused too, along with points
  // on a line.
  if (!(std::min(extent.halfExtents[0], extent.halfExtents[1]) > kLengthResolution)) return best;
  std::optional<Layout> layout = seed ? LayOutOnSeed(points, *seed) : std::nullopt;
  if (!layout || !(layout->box.u.Length() > 0 && layout->box.v.Length() > 0)) {
    layout = LayOutOnPlane(points, extent, seed);
  }

  // With a single span a periodic direction would have one unknown, shared by all four basis
  // functions.
  std::vector<Freedom> ways{{{layout->periodic[0] ? 8 : 1, layout->periodic[1] ? 8 : 1}}};
  while (best.error > tolerance) {
    Attempt closest;
    for (const Freedom& way : ways) {
      const Attempt attempt = PenalisedFit(*layout, way).Solve(points, extent.centre);
      // Attempts compete by residual, which is cheap, and only the winner's deviation is measured.
      // The search goes on from the winner even if it is no better than the best so far. It ends
      // because spans and stiffness are both bounded: with no ways left, no surface is found.
      if (attempt.residual < closest.residual) closest = attempt;
    }
    if (!closest.surface) break;
    const double error = Deviation(*closest.surface, points, *layout);
    if (error < best.error) best = {closest.surface, error};
    ways = WaysToRelax(closest.freedom, points.size());
  }
  return best;
}

}  // namespace standin
