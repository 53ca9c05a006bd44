/*
 * Looks for curve and surface degeneracies in the control vertices first and evaluates the
 * geometry only where those leave a doubt. A trimmed curve or SP-curve hands the search down to
 * the curve beneath it, and what comes back is filtered or mapped to space; a B-curve is searched
 * for runs of coincident vertices, then for cusps unless its polygon plainly advances. For a
 * B-surface, a VertexNet marks vertices along both directions before it gathers the marks into
 * clusters, so that a cluster may spread both ways.
 */
#include "geometry/defects/degeneracies.h"

#include <algorithm>

#include "geometry/bsurface.h"
#include "geometry/derived_curves.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// Vertices are close together where knots are, too. They count as coincident only if the speed
// between them is below this share of the mean.
constexpr double kStalledShare = 1e-3;
// Measured against polygon length over parameter length: a polygon of length 20 over a range of 2
// has a mean speed of 10, so a cusp must be slower than about 1e-6.
constexpr double kCuspSpeedShare = 1e-7;
// A side is nearly collapsed below this length, if that is also a tiny share of the surface's
// width.
constexpr double kShortSide = 1e-5;
// A width of 0.002 gives a limit of 2e-6, below kShortSide, so the share decides; from a width of
// 0.01 on, kShortSide does.
constexpr double kShortSideShare = 1e-3;

double PolygonLength(std::span<const Vec3> vertices) {
  double length = 0;
  for (std::size_t i = 1; i < vertices.size(); ++i)
    length += Distance(vertices[i - 1], vertices[i]);
  return length;
}

// Whether the leg from vertex `index` to the next has shrunk to nothing.
bool IsStalled(const SplineBasis& basis, std::span<const Vec3> vertices, int index,
               double polygonLength) {
  const double leg = Distance(vertices[index], vertices[index + 1]);
  if (leg > kLengthResolution) return false;
  const double step = basis.Greville(index + 1) - basis.Greville(index);
  // The leg is judged by the speed it implies. With a polygon of length 10 over a range of 1, a
  // step of 1e-6 allows a leg of 1e-8 at most. Vertices with the same Greville parameter have no
  // speed between them and never count as stalled.
  return step > 0 && leg <= kStalledShare * polygonLength * step / basis.Range().Length();
}

std::vector<Vec3> VerticesOf(const BCurveForm& form) {
  std::vector<Vec3> vertices;
  for (int i = 0; i < form.VertexCount(); ++i) vertices.push_back(form.Vertex(i));
  return vertices;
}

// A periodic spline has its first vertices twice, and a cusp is found from both sides.
template <class Degeneracy>
void AddIfNew(std::vector<Degeneracy>& found, const Degeneracy& degeneracy) {
  const auto isSame = [&](const Degeneracy& known) {
    // Only the points are compared, so the first finding at a point stays and the range of a later
    // one is dropped.
    return Distance(known.point, degeneracy.point) <= kLengthResolution;
  };
  if (std::ranges::none_of(found, isSame)) found.push_back(degeneracy);
}

void AddCoincidentVertices(const BCurve& curve, std::vector<CurveDegeneracy>& found) {
  const SplineBasis& basis = curve.form.spline.basis;
  const std::vector<Vec3> vertices = VerticesOf(curve.form);
  const double length = PolygonLength(vertices);
  for (int first = 0; first + 1 < basis.Count(); ++first) {
    int last = first;
    while (last + 1 < basis.Count() && IsStalled(basis, vertices, last, length)) ++last;
    if (last == first) continue;
    // The curve stands still on the spans that depend on these vertices alone.
    const Interval range = Interval::Between(curve.Range().Clamp(basis.knots[first + basis.degree]),
                                             curve.Range().Clamp(basis.knots[last + 1]));
    // Degree 3 and a run from vertex 2 to 5 give knots 5 and 6, the one span that these four
    // control alone. A run of just 2 and 3 gives knots 5 and 4, so the second knot may be the
    // lower.
    AddIfNew(found, {range, vertices[first]});
    // The leg that ended the run is known not to be stalled, so the loop's own step may pass over
    // it.
    first = last;
  }
}

void AddCusps(const BCurve& curve, std::vector<CurveDegeneracy>& found) {
  const double meanSpeed = PolygonLength(VerticesOf(curve.form)) / curve.Range().Length();
  for (const CurvePiece& piece : curve.Pieces().pieces) {
    const Vec3 atStart = curve.Eval(piece.interval.low, 1).d1;
    // The end is evaluated from below to get the derivative of this piece, not of the next. A zero
    // derivative at either end makes the product zero, so such a piece is still searched.
    if (Dot(atStart, curve.Eval(piece.interval.high, 1, Side::kBelow).d1) > 0) continue;
    const Minimum slowest =
        FindMinimum([&](double t) { return Length(curve.Eval(t, 1).d1); }, piece.interval);
    if (slowest.value <= kCuspSpeedShare * meanSpeed) {
      AddIfNew(found, {{slowest.at, slowest.at}, curve.Point(slowest.at), true});
    }
  }
}

bool IsOnePoint(const Curve& curve) {
  const Vec3 start = curve.Point(curve.Range().low);
  const auto isAtStart = [&](double t) {
    return Distance(curve.Point(t), start) <= kLengthResolution;
  };
  // A single point inside settles ordinary curves, closed ones too, before any breaks are
  // gathered.
  return isAtStart(curve.Range().At(0.4)) &&
         std::ranges::all_of(Subdivided(curve.Breaks(curve.Range()), 7), isAtStart);
}

// The vertices of a B-surface, with a mark on those that coincide with a neighbour.
class VertexNet {
 public:
  explicit VertexNet(const BSurface& surface)
      : surface_(surface),
        form_(surface.form),
        columns_(form_.v.basis.Count()),
        marked_(form_.u.basis.Count() * columns_) {}

  // Examines the rows that run along `dir`.
  void Examine(ParamDir dir, std::vector<SurfaceDegeneracy>& found) {
    const int rowCount = form_[Other(dir)].basis.Count();
    double width = 0;
    // Legs are measured against the longest row, not their own, so a row that has shrunk as a
    // whole has its legs judged by the size of the surface.
    for (int row = 0; row < rowCount; ++row) width = std::max(width, PolygonLength(Row(dir, row)));
    for (int row = 0; row < rowCount; ++row) {
      const std::vector<Vec3> vertices = Row(dir, row);
      const bool isSide = row == 0 || row + 1 == rowCount;
      // The vertices of a pole coincide by design; marking them along the side would report it as
      // a cluster.
      if (isSide && ExamineSide(dir, row == 0, width, found)) continue;
      for (int i = 0; i + 1 < std::ssize(vertices); ++i) {
        if (!IsStalled(form_[dir].basis, vertices, i, width)) continue;
        marked_[IndexOf(dir, row, i)] = marked_[IndexOf(dir, row, i + 1)] = true;
      }
    }
  }

  void AddClusters(std::vector<SurfaceDegeneracy>& found) {
    for (int index = 0; index < std::ssize(marked_); ++index) {
      if (marked_[index]) AddIfNew(found, {TakeCluster(index), Vertex(index)});
    }
  }

 private:
  int IndexOf(ParamDir dir, int row, int along) const {
    // With 4 columns, the vertex at 2 in u and 3 in v has index 11 from either direction: 2 * 4 +
    // 3. Vertex() divides by the columns to get both back.
    return dir == ParamDir::kU ? along * columns_ + row : row * columns_ + along;
  }
  Vec3 Vertex(int index) const { return form_.Vertex(index / columns_, index % columns_); }

  std::vector<Vec3> Row(ParamDir dir, int row) const {
    std::vector<Vec3> vertices;
    for (int i = 0; i < form_[dir].basis.Count(); ++i) {
      vertices.push_back(Vertex(IndexOf(dir, row, i)));
    }
    return vertices;
  }

  // Whether the side is a pole or nearly one; the second is a degeneracy.
  bool ExamineSide(ParamDir dir, bool atLow, double width,
                   std::vector<SurfaceDegeneracy>& found) const {
    const ParamRange& across = surface_.Param(Other(dir));
    if ((atLow ? across.low : across.high) == Bound::kCollapsed) return true;
    const double value = atLow ? across.range.low : across.range.high;
    // Where the knots are not clamped, the outer row of vertices does not lie on the side, so the
    // boundary curve itself is measured.
    const std::vector<Vec3> side = VerticesOf(surface_.IsoBCurve(Other(dir), value)->form);
    // If the width is zero the limit is too, and a side of no length is not reported here; its
    // vertices are then marked like those of other rows.
    if (PolygonLength(side) >= std::min(kShortSide, kShortSideShare * width)) return false;
    UvBox box = surface_.Range();
    box[Other(dir)] = {value, value};
    found.push_back({box, side.front(), true});
    return true;
  }

  // Clears the marks that are connected to one, and gives the parameters of their vertices.
  UvBox TakeCluster(int start) {
    UvBox box;
    std::vector<int> pending{start};
    while (!pending.empty()) {
      const int index = pending.back();
      pending.pop_back();
      // An index may be queued twice or lie a row outside the net; both end here. Clearing the
      // mark before the neighbours are queued is what makes the loop finish.
      if (index < 0 || index >= std::ssize(marked_) || !marked_[index]) continue;
      marked_[index] = false;
      const int column = index % columns_;
      box.Add(surface_.Range().Clamp(
          {form_.u.basis.Greville(index / columns_), form_.v.basis.Greville(column)}));
      pending.insert(pending.end(), {index - columns_, index + columns_});
      // Without these checks the neighbour would wrap into another row: with 4 columns, index 4
      // less one is the last vertex of the row before.
      if (column > 0) pending.push_back(index - 1);
      if (column + 1 < columns_) pending.push_back(index + 1);
    }
    return box;
  }

  // The surface must outlive the net, which refers to it. The order of these members matters, as
  // the later ones are initialised from the earlier.
  const BSurface& surface_;
  const BSurfaceForm& form_;
  int columns_;
  std::vector<bool> marked_;
};

}  // namespace

std::vector<CurveDegeneracy> FindDegeneracies(const Curve& curve) {
  if (IsOnePoint(curve)) return {{curve.Range(), curve.Point(curve.Range().low)}};
  std::vector<CurveDegeneracy> found;
  if (const auto* trimmed = curve.As<TrimmedCurve>()) {
    found = FindDegeneracies(*trimmed->basis);
    // The ranges that remain are not clipped, so one may reach beyond the trimmed curve.
    std::erase_if(found, [&](const auto& place) { return !place.range.Overlaps(curve.Range()); });
  } else if (const auto* spCurve = curve.As<SpCurve>()) {
    found = FindDegeneracies(*spCurve->uvCurve);
    // Until here the points hold u and v, and coincidence was judged in those. The ranges stay, as
    // both curves share their parameter.
    for (CurveDegeneracy& place : found) place.point = spCurve->surface->Point(AsUv(place.point));
  } else if (const auto* bcurve = curve.As<BCurve>()) {
    AddCoincidentVertices(*bcurve, found);
    if (!PlainlyAdvances(curve)) AddCusps(*bcurve, found);
    // Cusps were appended after all the coincident vertices, so the promised order has to be
    // restored.
    std::ranges::stable_sort(found, {}, [](const auto& place) { return place.range.low; });
  }
  return found;
}

std::vector<SurfaceDegeneracy> FindDegeneracies(const Surface& surface) {
  std::vector<SurfaceDegeneracy> found;
  if (const auto* bsurface = surface.As<BSurface>()) {
    VertexNet net(*bsurface);
    for (const ParamDir dir : kParamDirs) net.Examine(dir, found);
    net.AddClusters(found);
  }
  return found;
}

bool PlainlyAdvances(const Curve& curve) {
  if (const auto* spCurve = curve.As<SpCurve>()) {
    UvBox hull;
    for (const Vec3 vertex : VerticesOf(spCurve->uvCurve->form)) hull.Add(AsUv(vertex));
    const auto lapsItself = [&](ParamDir dir) {
      const ParamRange& param = spCurve->surface->Param(dir);
      // The vertices' hull bounds the curve, so a longer hull may mean a lap that the uv polygon
      // cannot show: 0 to 7 exceeds a period of 6.28. The margin lets exactly one turn pass.
      return param.periodic && hull[dir].Length() > (1 + 1e-6) * param.Period();
    };
    return std::ranges::none_of(kParamDirs, lapsItself) && PlainlyAdvances(*spCurve->uvCurve);
  }
  const auto* bcurve = curve.As<BCurve>();
  // False means only that nothing was shown; even a straight line that is no B-curve ends here.
  if (!bcurve) return false;
  const std::vector<Vec3> vertices = VerticesOf(bcurve->form);
  const Vec3 ahead = vertices.back() - vertices.front();
  // A leg square to the chord counts as turning back, and so does one of no length. For vertices
  // (0,0), (2,1), (1,2), (3,3) the middle leg gives -3 + 3 = 0. A closed polygon has no chord and
  // always fails.
  const auto turnsBack = [&](Vec3 from, Vec3 to) { return !(Dot(to - from, ahead) > 0); };
  return std::ranges::adjacent_find(vertices, turnsBack) == vertices.end();
}

}  // namespace standin
