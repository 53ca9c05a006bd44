/*
 * Evaluates, cuts and transforms B-spline surfaces, and finds out from their vertices where sides
 * meet or shrink to a point. Work in one direction is reduced to curves or to splines whose
 * coefficients are whole rows of vertices, with a transposition where v has to come first. A
 * surface takes its ranges and bounds from the form once, at construction, and evaluation then
 * reuses the basis values last computed in each direction.
 */
#include "geometry/bsurface.h"

#include "geometry/homogeneous.h"
#include "geometry/spline_algebra.h"

namespace standin {
namespace {

// The curve on which the parameter `fixed` has the given value.
BCurveForm IsoForm(const BSurfaceForm& form, ParamDir fixed, double value) {
  const SplineBasis& across = form[fixed].basis;
  const BSurfaceForm::Direction& along = form[Other(fixed)];
  const int span = across.FindSpan(value), dimension = form.Dimension();
  BasisValues weights;
  across.Evaluate(span, value, 0, weights);

  BCurveForm iso{{along.basis, dimension, {}}, form.rational, along.periodic, along.closed};
  // The coefficients start at zero because the loops below add into them.
  iso.spline.coefficients.resize(std::size_t{1} * iso.VertexCount() * dimension);
  for (int index = 0; index < iso.VertexCount(); ++index) {
    for (int r = 0; r <= across.degree; ++r) {
      // Only degree + 1 rows act on a span: for degree 3 and span 5 these are rows 2 to 5.
      // Weighted vertices are summed as stored, weight included, which keeps rational forms exact.
      const int row = span - across.degree + r;
      const double* vertex = fixed == ParamDir::kU ? form.At(row, index) : form.At(index, row);
      for (int k = 0; k < dimension; ++k) iso.spline.At(index)[k] += weights[0][r] * vertex[k];
    }
  }
  return iso;
}

// A curve with positive weights stays within the hull of its vertices, so vertices that are close
// together mean a short curve. A NaN distance makes the answer false.
bool IsOnePoint(const BCurveForm& side) {
  for (int index = 1; index < side.VertexCount(); ++index) {
    if (!(Distance(side.Vertex(index), side.Vertex(0)) <= kLengthResolution)) return false;
  }
  return true;
}

// Vertices are compared by index, so both curves need the same basis. BoundsOf ensures this by
// taking both from one form and direction.
bool Coincide(const BCurveForm& first, const BCurveForm& second) {
  for (int index = 0; index < first.VertexCount(); ++index) {
    if (!(Distance(first.Vertex(index), second.Vertex(index)) <= kLengthResolution)) return false;
  }
  return true;
}

// What the vertices say, whatever the flags claim.
ParamRange BoundsOf(const BSurfaceForm& form, ParamDir dir) {
  const Interval range = form[dir].basis.Range();
  const BCurveForm low = IsoForm(form, dir, range.low), high = IsoForm(form, dir, range.high);
  // Ends that meet are not enough for a joined direction. If both are the same single point they
  // are collapsed sides, and if the middle curve coincides with them too, the surface has no width
  // there instead of going round.
  if (!IsOnePoint(low) && Coincide(low, high) &&
      !Coincide(low, IsoForm(form, dir, range.Middle()))) {
    return {range, Bound::kJoined, Bound::kJoined};
  }
  const auto bound = [](const BCurveForm& side) {
    return IsOnePoint(side) ? Bound::kCollapsed : Bound::kOpen;
  };
  return {range, bound(low), bound(high)};
}

ParamRange ParamOf(const BSurfaceForm& form, ParamDir dir) {
  // A periodic claim is taken at its word here; only without one do the vertices decide.
  return form[dir].periodic ? ParamRange::Periodic(form[dir].basis.Range()) : BoundsOf(form, dir);
}

// The order, the kind of vertex and the usual degrees are template parameters so that the inner
// loops unroll; a degree of -1 is read from the form.
template <int kOrder, bool kRational, int kUDegree = -1, int kVDegree = -1>
SurfaceJet EvaluateForm(const BSurfaceForm& form, Uv uv, Sides sides, LastBasisValues& lastU,
                        LastBasisValues& lastV) {
  const SplineBasis &u = form.u.basis, &v = form.v.basis;
  const int uDegree = kUDegree >= 0 ? kUDegree : u.degree;
  const int vDegree = kVDegree >= 0 ? kVDegree : v.degree;
  int uSpan = 0, vSpan = 0;
  // At also sets the span, which selects the vertices below, so both calls must come before the
  // loops.
  const BasisValues& uValues = lastU.At(u, uv.u, kOrder, sides.u, uSpan);
  const BasisValues& vValues = lastV.At(v, uv.v, kOrder, sides.v, vSpan);

  PairedPoint sums[kOrder + 1][kOrder + 1];
  for (int r = 0; r <= uDegree; ++r) {
    // Each row is first summed over v for all v derivatives, and the row sums are then combined
    // over u. The vertices of a row are contiguous, so one pointer walks through them.
    PairedPoint row[kOrder + 1];
    const double* at = form.At(uSpan - uDegree + r, vSpan - vDegree);
    for (int s = 0; s <= vDegree; ++s, at += kRational ? 4 : 3) {
      const PairedPoint vertex{{at[0], at[1]}, {at[2], kRational ? at[3] : 0}};
#pragma GCC unroll 4
      for (int j = 0; j <= kOrder; ++j) row[j].Add(vValues[j][s], vertex);
    }
#pragma GCC unroll 4
    for (int i = 0; i <= kOrder; ++i) {
#pragma GCC unroll 4
      // Only derivatives of total order up to kOrder are formed: for order 2, sums[1][2],
      // sums[2][1] and sums[2][2] stay unused.
      for (int j = 0; i + j <= kOrder; ++j) sums[i][j].Add(uValues[i][r], row[j]);
    }
  }
  if constexpr (kRational) {
    Homogeneous jet[kOrder + 1][kOrder + 1];
#pragma GCC unroll 4
    for (int i = 0; i <= kOrder; ++i) {
#pragma GCC unroll 4
      for (int j = 0; i + j <= kOrder; ++j) jet[i][j] = sums[i][j].Unpaired();
    }
    // The sums are derivatives of the weighted position and of the weight, so the quotient has to
    // be differentiated to get those of the surface.
    return Quotient<kOrder>(jet);
  }
  Vec3 values[kOrder + 1][kOrder + 1];
#pragma GCC unroll 4
  for (int i = 0; i <= kOrder; ++i) {
#pragma GCC unroll 4
    for (int j = 0; i + j <= kOrder; ++j) values[i][j] = sums[i][j].Unpaired().weighted;
  }
  return JetOf<kOrder>(values);
}

}  // namespace

Vec3 BSurfaceForm::Vertex(int i, int j) const {
  const double* vertex = At(i, j);
  return Vec3{vertex[0], vertex[1], vertex[2]} / Weight(i, j);
}

void BSurfaceForm::SetVertex(int i, int j, Vec3 position) {
  // At gives only a const pointer, so its offset from the first vertex is applied to the writable
  // array.
  double* vertex = vertices.data() + (At(i, j) - At(0, 0));
  // The weight is kept and multiplied in: position (2, 0, 0) at weight 0.5 is stored as (1, 0, 0).
  for (int k = 0; k < 3; ++k) vertex[k] = Weight(i, j) * position[k];
}

Spline BSurfaceForm::Along(ParamDir dir) const {
  if (dir == ParamDir::kV) return Transposed().Along(ParamDir::kU);
  // One coefficient is a row of constant i: with 4 vertices in v and weights it has 16 numbers.
  return {u.basis, v.basis.Count() * Dimension(), vertices};
}

BSurfaceForm BSurfaceForm::With(ParamDir dir, Spline rows) const {
  // The rows are laid out with `dir` as u and transposed back if it is v. The number of rows may
  // differ from before, but each row must still fit the other direction's vertex count. The flags
  // are carried over unchecked.
  const BSurfaceForm rowsFirst{{std::move(rows.basis), (*this)[dir].periodic, (*this)[dir].closed},
                               (*this)[Other(dir)],
                               rational,
                               std::move(rows.coefficients)};
  return dir == ParamDir::kU ? rowsFirst : rowsFirst.Transposed();
}

BSurfaceForm BSurfaceForm::Transposed() const {
  BSurfaceForm result{v, u, rational, {}};
  result.vertices.reserve(vertices.size());
  // The old v index runs in the outer loop, so that it becomes the row index of the result.
  for (int j = 0; j < v.basis.Count(); ++j) {
    for (int i = 0; i < u.basis.Count(); ++i) {
      result.vertices.insert(result.vertices.end(), At(i, j), At(i, j) + Dimension());
    }
  }
  return result;
}

// The base reads the parameter `form` before it is moved into the member. The caches must
// therefore name this->form, as the parameter is moved from by then.
BSurface::BSurface(BSurfaceForm form)
    : Surface(kKind, ParamOf(form, ParamDir::kU), ParamOf(form, ParamDir::kV)),
      form(std::move(form)),
      lastU_(this->form.u.basis),
      lastV_(this->form.v.basis) {}

namespace {

using Evaluator = SurfaceJet (*)(const BSurfaceForm&, Uv, Sides, LastBasisValues&,
                                 LastBasisValues&);

// Indexed by order and by whether the form is rational.
template <int kUDegree, int kVDegree>
constexpr Evaluator kEvaluatorsOfDegrees[kMaxDerivative + 1][2] = {
    {EvaluateForm<0, false, kUDegree, kVDegree>, EvaluateForm<0, true, kUDegree, kVDegree>},
    {EvaluateForm<1, false, kUDegree, kVDegree>, EvaluateForm<1, true, kUDegree, kVDegree>},
    {EvaluateForm<2, false, kUDegree, kVDegree>, EvaluateForm<2, true, kUDegree, kVDegree>},
    {EvaluateForm<3, false, kUDegree, kVDegree>, EvaluateForm<3, true, kUDegree, kVDegree>}};

// Those of quadrics and of the usual fits, from 1 to 3 each way.
constexpr int kFixedDegrees = 3;
constexpr const Evaluator (*kEvaluatorsByDegree[kFixedDegrees][kFixedDegrees])[2] = {
    {kEvaluatorsOfDegrees<1, 1>, kEvaluatorsOfDegrees<1, 2>, kEvaluatorsOfDegrees<1, 3>},
    {kEvaluatorsOfDegrees<2, 1>, kEvaluatorsOfDegrees<2, 2>, kEvaluatorsOfDegrees<2, 3>},
    {kEvaluatorsOfDegrees<3, 1>, kEvaluatorsOfDegrees<3, 2>, kEvaluatorsOfDegrees<3, 3>}};

}  // namespace

SurfaceJet BSurface::Evaluate(Uv uv, int order, Sides sides) const {
  const int u = form.u.basis.degree, v = form.v.basis.degree;
  const bool isFixed = u >= 1 && u <= kFixedDegrees && v >= 1 && v <= kFixedDegrees;
  // The table starts at degree 1, hence the - 1. Other degrees, such as 5, use the version that
  // reads them from the form.
  const auto evaluators =
      isFixed ? kEvaluatorsByDegree[u - 1][v - 1] : kEvaluatorsOfDegrees<-1, -1>;
  // `order` indexes the table directly and must lie between 0 and kMaxDerivative.
  return evaluators[order][form.rational](form, Wrap(uv), sides, lastU_, lastV_);
}

std::vector<double> BSurface::Breaks(ParamDir dir, Interval interval) const {
  return BreaksIn(form[dir].basis, form[dir].periodic, interval);
}

CurvePtr BSurface::IsoCurve(ParamDir fixed, double value) const {
  // A collapsed side is a point and not a usable curve, so callers must expect null; IsoBCurve
  // still returns the degenerate curve.
  return Param(fixed).IsCollapsedAt(value) ? nullptr : IsoBCurve(fixed, value);
}

BCurvePtr BSurface::IsoBCurve(ParamDir fixed, double value) const {
  BCurveForm iso = IsoForm(form, fixed, Param(fixed).Wrap(value));
  if (iso.periodic) return MakeBCurve(std::move(iso));
  return MakeBCurve(std::move(iso.spline), iso.rational);
}

SurfacePtr BSurface::Transformed(const Transform& transform) const {
  BSurfaceForm moved = form;
  for (std::size_t start = 0; start < moved.vertices.size(); start += form.Dimension()) {
    double* vertex = &moved.vertices[start];
    // A stored vertex is w * p, so the translation has to be multiplied by w as well, while w
    // itself does not change. With p = (2, 0, 0), w = 0.5, no rotation, scale 1 and translation
    // (4, 0, 0), the stored (1, 0, 0) becomes (3, 0, 0), which is the position (6, 0, 0).
    const Vec3 weighted =
        transform.scale * transform.OfDirection({vertex[0], vertex[1], vertex[2]}) +
        (form.rational ? vertex[3] : 1) * transform.translation;
    for (int k = 0; k < 3; ++k) vertex[k] = weighted[k];
  }
  return MakeBSurface(std::move(moved));
}

BSurfacePtr MakeBSurface(BSurfaceForm form) { return std::make_shared<BSurface>(std::move(form)); }

BSurfaceForm WithTrueClosure(BSurfaceForm form) {
  for (ParamDir dir : kParamDirs) {
    form[dir].closed = BoundsOf(form, dir).IsClosed();
    // This relies on the closed flag just found. A periodic claim can be withdrawn here but is
    // never added.
    form[dir].periodic = form[dir].periodic && form[dir].closed;
  }
  return form;
}

BSurfacePtr Segment(const BSurface& surface, const UvBox& box) {
  BSurfaceForm form = surface.form;
  for (ParamDir dir : kParamDirs) {
    // The cut needs the periodic flag of the uncut direction, which With carries over, so the flag
    // is replaced only afterwards. The second pass cuts the result of the first.
    form = form.With(dir, Segment(form.Along(dir), box[dir], form[dir].periodic));
    // The part stays periodic only if the box spans exactly one period; this is asked of the
    // original surface, whose ranges are unchanged.
    form[dir].periodic = surface.Param(dir).IsOnePeriod(box[dir]);
  }
  return MakeBSurface(WithTrueClosure(std::move(form)));
}

}  // namespace standin
