#include "support/geometry_damage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/entity.h>

#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;

constexpr double kKnotGap = 5e-11;
// The share of the range that a fold spans.
constexpr double kFoldWidth = 0.1;
// The least number of control points along the damaged direction that leaves an inner row with
// two rows beyond it on either side.
constexpr int kInnerRows = 6;
// The length to which a surface's side shrinks.
constexpr double kShortSide = 1e-7;

// The control points along one direction: a row of them at each index (a curve's rows hold one
// point each), with the knots written out with their repeats.
struct Net {
  int degree = 0;
  std::vector<double> knots;
  std::vector<std::vector<Vector>> rows;
  std::vector<std::vector<double>> weights;  // shaped as the rows; empty for a polynomial one

  int Count() const { return static_cast<int>(rows.size()); }
  double Low() const { return knots[degree]; }
  double High() const { return knots[knots.size() - degree - 1]; }
  // The index of the first copy of a knot at t, or -1.
  int KnotIndex(double t) const {
    for (int i = 0; i < static_cast<int>(knots.size()); ++i) {
      if (std::abs(knots[i] - t) < 1e-12) return i;
    }
    return -1;
  }
  int Multiplicity(int index) const {
    int count = 0;
    while (index + count < static_cast<int>(knots.size()) && knots[index + count] == knots[index])
      ++count;
    return count;
  }
  // The row whose Greville parameter is nearest t.
  int RowNear(double t) const {
    int best = 0;
    double bestGap = INFINITY;
    for (int i = 0; i < Count(); ++i) {
      double greville = 0;
      for (int k = 1; k <= degree; ++k) greville += knots[i + k];
      greville = degree > 0 ? greville / degree : knots[i];
      if (std::abs(greville - t) < bestGap) {
        bestGap = std::abs(greville - t);
        best = i;
      }
    }
    return best;
  }
};

class Damager {
 public:
  Damager(MX_GEOM_t given, bool alongV)
      : isCurve_(ClassOf(given) == MX_CLASS_bcurve), alongV_(alongV && !isCurve_) {
    copy_ = isCurve_ ? NewBCurveOf(DataOf(given)) : NewBSurfOf(BSurfDataOf(given));
    if (IsPeriodic()) Unwrap();
  }
  ~Damager() {
    if (copy_ != MX_ENTITY_null) MX_ENTITY_delete(1, &copy_);
  }
  Damager(const Damager&) = delete;
  Damager& operator=(const Damager&) = delete;

  // Gives a periodic copy clamped knots and drops the flag, so that its knots and control points
  // can be edited as those of any other; it stays closed.
  void Unwrap() {
    MX_GEOM_t unwrapped = MX_ENTITY_null;
    if (isCurve_) {
      const MX_BCURVE_clamp_knots_o_t options = MX_BCURVE_clamp_knots_o_defaults;
      if (MX_BCURVE_clamp_knots(copy_, &options) != MX_ERROR_none) return;
      BCurveData data = DataOf(copy_);
      data.periodic = false;
      unwrapped = NewBCurveOf(data);
    } else {
      const MX_BSURF_clamp_knots_o_t options = MX_BSURF_clamp_knots_o_defaults;
      if (MX_BSURF_clamp_knots(copy_, &options) != MX_ERROR_none) return;
      BSurfData data = BSurfDataOf(copy_);
      data.uPeriodic = data.vPeriodic = false;
      unwrapped = NewBSurfOf(data);
    }
    MX_ENTITY_delete(1, &copy_);
    copy_ = unwrapped;
  }

  bool IsPeriodic() const {
    if (isCurve_) return DataOf(copy_).periodic;
    const BSurfData data = BSurfDataOf(copy_);
    return data.uPeriodic || data.vPeriodic;
  }

  Net Read() const {
    Net net;
    if (isCurve_) {
      const BCurveData data = DataOf(copy_);
      net.degree = data.degree;
      net.knots = data.knots;
      for (std::size_t i = 0; i < data.vertices.size(); ++i) {
        net.rows.push_back({data.vertices[i]});
        if (!data.weights.empty()) net.weights.push_back({data.weights[i]});
      }
      return net;
    }
    const BSurfData data = BSurfDataOf(copy_);
    net.degree = alongV_ ? data.vDegree : data.uDegree;
    net.knots = alongV_ ? data.vKnots : data.uKnots;
    net.rows = alongV_ ? Transposed(data.vertices) : data.vertices;
    if (!data.weights.empty()) net.weights = alongV_ ? Transposed(data.weights) : data.weights;
    return net;
  }

  // A new geometry of the copy's data with the net in place.
  MX_GEOM_t Made(const Net& net) const {
    if (isCurve_) {
      BCurveData data = DataOf(copy_);
      for (int i = 0; i < net.Count(); ++i) {
        data.vertices[i] = net.rows[i][0];
        if (!data.weights.empty()) data.weights[i] = net.weights[i][0];
      }
      return NewBCurveOf(data);
    }
    BSurfData data = BSurfDataOf(copy_);
    data.vertices = alongV_ ? Transposed(net.rows) : net.rows;
    if (!data.weights.empty()) data.weights = alongV_ ? Transposed(net.weights) : net.weights;
    return NewBSurfOf(data);
  }

  // Hands the copy over as it stands.
  MX_GEOM_t Release() { return std::exchange(copy_, MX_ENTITY_null); }

  bool AddKnot(double t) {
    if (isCurve_) return MX_BCURVE_add_knot(copy_, t) == MX_ERROR_none;
    return (alongV_ ? MX_BSURF_add_v_knot(copy_, t) : MX_BSURF_add_u_knot(copy_, t)) ==
           MX_ERROR_none;
  }

  // Makes t a knot of full multiplicity; false if it cannot be.
  bool AddFullKnot(double t) {
    const int degree = Read().degree;
    for (int k = 0; k < degree; ++k) AddKnot(t);
    const Net net = Read();
    const int index = net.KnotIndex(t);
    return index >= 0 && net.Multiplicity(index) == degree;
  }

  // Adds knots in the middle of the longest spans until there are at least `count` rows.
  void Refine(int count) {
    for (Net net = Read(); net.Count() < count; net = Read()) {
      double longest = 0, middle = 0;
      for (std::size_t i = net.degree; i + net.degree + 1 < net.knots.size(); ++i) {
        if (net.knots[i + 1] - net.knots[i] > longest) {
          longest = net.knots[i + 1] - net.knots[i];
          middle = (net.knots[i] + net.knots[i + 1]) / 2;
        }
      }
      if (longest == 0 || !AddKnot(middle)) return;
    }
  }

  void RaiseDegreeTo(int degree) {
    const int increase = degree - Read().degree;
    if (increase <= 0) return;
    if (isCurve_) {
      const MX_BCURVE_raise_degree_o_t options = MX_BCURVE_raise_degree_o_defaults;
      MX_BCURVE_raise_degree(copy_, increase, &options);
    } else {
      const MX_BSURF_raise_degree_o_t options = MX_BSURF_raise_degree_o_defaults;
      MX_BSURF_raise_degree(copy_, alongV_ ? MX_DIRECTION_v : MX_DIRECTION_u, increase, &options);
    }
  }

 private:
  template <class T>
  static std::vector<std::vector<T>> Transposed(const std::vector<std::vector<T>>& grid) {
    std::vector<std::vector<T>> result(grid.empty() ? 0 : grid[0].size());
    for (const std::vector<T>& row : grid) {
      for (std::size_t j = 0; j < row.size(); ++j) result[j].push_back(row[j]);
    }
    return result;
  }

  bool isCurve_;
  bool alongV_;
  MX_GEOM_t copy_ = MX_ENTITY_null;
};

// A unit vector at right angles to d: across the world's z axis where it can be, so that a planar
// curve in the xy-plane stays in it when turned about the result.
Vector Perpendicular(const Vector& d) {
  const Vector along = Unit(d);
  const Vector z{0, 0, 1};
  const Vector candidate = z - Dot(z, along) * along;
  if (Length(candidate) > 0.1) return Unit(candidate);
  return space::PlacementAbout({0, 0, 0}, along).ref_direction;
}

// The part of `hint` at right angles to d, as a unit vector; any perpendicular if none is left.
Vector PerpendicularFrom(const Vector& d, const Vector& hint) {
  const Vector along = Unit(d);
  const Vector across = hint - Dot(hint, along) * along;
  if (Length(across) > 1e-9 * Length(hint) && Length(across) > 0) return Unit(across);
  return Perpendicular(d);
}

// The direction across the rows at a point of row i: along the row (for a surface), at right
// angles to d.
Vector AxisAt(const Net& net, int i, int j, const Vector& d) {
  const std::vector<Vector>& row = net.rows[i];
  if (row.size() < 2) return Perpendicular(d);
  const int last = static_cast<int>(row.size()) - 1;
  Vector hint = row[std::min(j + 1, last)] - row[std::max(j - 1, 0)];
  if (Length(hint) < 1e-12) hint = row[last] - row[0];
  return PerpendicularFrom(d, hint);
}

Vector Rotated(const Vector& v, const Vector& axis, double angle) {
  return std::cos(angle) * v + std::sin(angle) * Cross(axis, v) +
         (Dot(axis, v) * (1 - std::cos(angle))) * axis;
}

// A point of a planar cubic with a loop, from (0, 0) to (1, 0) in units of the chord.
constexpr double kLoop[4][2] = {{0, 0}, {2, 1}, {-1, 1}, {1, 0}};

// The control points of a Bezier segment of the given degree from q0 to q1 with the loop in the
// plane of the chord and `normal`.
std::vector<Vector> LoopPoints(const Vector& q0, const Vector& q1, const Vector& normal,
                               int degree) {
  const Vector chord = q1 - q0;
  const double length = Length(chord);
  const Vector along = Unit(chord);
  std::vector<Vector> points;
  for (const auto& [x, y] : kLoop)
    points.push_back(q0 + (length * x) * along + (length * y) * normal);
  // Raise the cubic to the degree: each step puts n + 1 points where there were n.
  while (static_cast<int>(points.size()) < degree + 1) {
    const int n = static_cast<int>(points.size());
    std::vector<Vector> raised{points.front()};
    for (int i = 1; i < n; ++i) {
      const double share = static_cast<double>(i) / n;
      raised.push_back(share * points[i - 1] + (1 - share) * points[i]);
    }
    raised.push_back(points.back());
    points = raised;
  }
  return points;
}

MX_GEOM_t Crease(Damager& damager, double t, double angle) {
  if (!damager.AddFullKnot(t)) return MX_ENTITY_null;
  Net net = damager.Read();
  const int a = net.KnotIndex(t);
  if (a < 1 || a >= net.Count()) return MX_ENTITY_null;
  for (std::size_t j = 0; j < net.rows[a].size(); ++j) {
    const Vector corner = net.rows[a - 1][j];
    const Vector d = net.rows[a][j] - corner;
    if (Length(d) < 1e-12) continue;
    net.rows[a][j] = corner + Rotated(d, AxisAt(net, a - 1, static_cast<int>(j), d), angle);
  }
  return damager.Made(net);
}

MX_GEOM_t Collapse(Damager& damager, double t, bool atSide) {
  damager.Refine(atSide ? 3 : kInnerRows);
  Net net = damager.Read();
  if (net.Count() < (atSide ? 3 : kInnerRows)) return MX_ENTITY_null;
  if (atSide && net.rows[0].size() > 1) {
    // A surface's side shrinks to nearly a point about its middle: what is left is far shorter
    // than any tolerance, and is not a proper pole.
    std::vector<Vector>& side = net.rows[0];
    Vector middle{0, 0, 0};
    for (const Vector& point : side) middle = middle + point;
    middle = (1.0 / static_cast<double>(side.size())) * middle;
    double length = 0;
    for (std::size_t j = 1; j < side.size(); ++j) length += Distance(side[j], side[j - 1]);
    if (length < kShortSide) return MX_ENTITY_null;
    for (Vector& point : side) point = middle + (kShortSide / length) * (point - middle);
    return damager.Made(net);
  }
  const int from = atSide ? 0 : std::clamp(net.RowNear(t), 2, net.Count() - 4);
  net.rows[from + 1] = net.rows[from];
  return damager.Made(net);
}

MX_GEOM_t CloseKnots(Damager& damager, double t) {
  if (!damager.AddKnot(t) || !damager.AddKnot(t + kKnotGap)) return MX_ENTITY_null;
  return damager.Release();
}

MX_GEOM_t Fold(Damager& damager, double t) {
  damager.RaiseDegreeTo(3);
  Net net = damager.Read();
  // The loop lies within the knot span at t, so that the segment that it replaces is one piece.
  const double half = kFoldWidth / 2 * (net.High() - net.Low());
  double low = t - half, high = t + half;
  for (const double knot : net.knots) {
    if (knot <= t) low = std::max(low, knot);
    if (knot > t) high = std::min(high, knot);
  }
  if (!damager.AddFullKnot(low) || !damager.AddFullKnot(high)) return MX_ENTITY_null;
  net = damager.Read();
  const int first = net.KnotIndex(low) - 1, last = net.KnotIndex(high) - 1;
  if (first < 0 || last - first != net.degree) return MX_ENTITY_null;
  for (std::size_t j = 0; j < net.rows[first].size(); ++j) {
    const Vector q0 = net.rows[first][j], q1 = net.rows[last][j];
    const Vector chord = q1 - q0;
    if (Length(chord) < 1e-12) continue;
    // A surface's loop stands along its normal; a curve's lies in its plane where it has one.
    const Vector normal = net.rows[first].size() < 2
                              ? Unit(Cross(Perpendicular(chord), chord))
                              : Unit(Cross(chord, AxisAt(net, first, static_cast<int>(j), chord)));
    const std::vector<Vector> points = LoopPoints(q0, q1, normal, net.degree);
    for (int i = 1; i < net.degree; ++i) net.rows[first + i][j] = points[i];
    if (!net.weights.empty()) {
      const double weight = (net.weights[first][j] + net.weights[last][j]) / 2;
      for (int i = 1; i < net.degree; ++i) net.weights[first + i][j] = weight;
    }
  }
  return damager.Made(net);
}

}  // namespace

const char* NameOf(GeometryDamage damage) {
  switch (damage) {
    case GeometryDamage::kSlightCrease: return "crease 0.05";
    case GeometryDamage::kSharpCrease: return "crease 0.5";
    case GeometryDamage::kCollapsedSide: return "collapsed side";
    case GeometryDamage::kCollapsedInside: return "collapsed inside";
    case GeometryDamage::kCloseKnots: return "close knots";
    case GeometryDamage::kFold: return "fold";
  }
  return "";
}

MX_GEOM_t DamagedCopy(MX_GEOM_t bgeom, GeometryDamage damage, DamageSite site) {
  const MX_CLASS_t geomClass = ClassOf(bgeom);
  if (geomClass != MX_CLASS_bcurve && geomClass != MX_CLASS_bsurf) return MX_ENTITY_null;
  bool alongV = site.alongV;
  if (geomClass == MX_CLASS_bsurf && damage == GeometryDamage::kCollapsedSide) {
    // A closed direction has no sides.
    const BSurfData data = BSurfDataOf(bgeom);
    if ((alongV ? data.vClosed : data.uClosed)) alongV = !alongV;
    if ((alongV ? data.vClosed : data.uClosed)) return MX_ENTITY_null;
  }
  Damager damager(bgeom, alongV);
  if (damager.IsPeriodic()) return MX_ENTITY_null;
  const Net net = damager.Read();
  const double t = net.Low() + site.at * (net.High() - net.Low());
  switch (damage) {
    case GeometryDamage::kSlightCrease: return Crease(damager, t, 0.05);
    case GeometryDamage::kSharpCrease: return Crease(damager, t, 0.5);
    case GeometryDamage::kCollapsedSide: return Collapse(damager, t, true);
    case GeometryDamage::kCollapsedInside: return Collapse(damager, t, false);
    case GeometryDamage::kCloseKnots: return CloseKnots(damager, t);
    case GeometryDamage::kFold: return Fold(damager, t);
  }
  return MX_ENTITY_null;
}

}  // namespace support
