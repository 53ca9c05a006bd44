// The curves of edges and fins, and the intervals that an edge's vertices mark out on them.
#include "geometry/closest_point.h"
#include "geometry/sampling.h"
#include "model/geom.h"
#include "topology/handles.h"

namespace standin {
namespace {

// The parameter of a vertex that was last known to be at `last`.
double FootNear(const Curve& curve, Vertex vertex, double last) {
  const std::optional<Vec3> position = vertex.FindPosition();
  // While the curve at `last` is still within exact precision of the vertex, or the vertex has no
  // point, the old parameter comes back unchanged, so asking again does not make it drift.
  if (!position || Distance(curve.Point(last), *position) <= kExactPrecision) return last;
  // Searching from the old parameter first favours the same stretch of a curve that passes the
  // vertex more than once. The result counts only within the vertex's precision; failing that, the
  // whole curve is searched.
  const CurvePoint local = ClosestPointFrom(curve, *position, last);
  if (local.distance <= vertex.Precision()) return local.t;
  const CurvePoint global = ClosestPointPreferring(curve, *position, last);
  return std::isfinite(global.distance) ? global.t : last;
}

// The parameter of a vertex of which nothing is known. At the seam of a closed curve it is
// `rangeEnd`, the end of the range on the vertex's own side.
double FootAnywhere(const Curve& curve, Vertex vertex, double rangeEnd) {
  const std::optional<Vec3> position = vertex.FindPosition();
  if (!position) return rangeEnd;
  const CurvePoint nearest = ClosestPoint(curve, *position);
  if (!std::isfinite(nearest.distance)) return rangeEnd;
  // A vertex at the seam has two parameters, and the search may give the other one. On a circle
  // over 0 to 6.28 with `rangeEnd` 6.28, a nearest parameter of 0 is more than 3.14 away while the
  // end is as near, so 6.28 is returned.
  const bool endIsAsNear =
      Distance(curve.Point(rangeEnd), *position) <= nearest.distance + kExactPrecision;
  const bool acrossSeam = std::abs(nearest.t - rangeEnd) > 0.5 * curve.Range().Length();
  const bool onEnd = Distance(curve.Point(rangeEnd), nearest.point) <= kExactPrecision;
  return onEnd || (endIsAsNear && acrossSeam) ? rangeEnd : nearest.t;
}

double Foot(const Curve& curve, Vertex vertex, Interval last, double Interval::*end) {
  return last.IsEmpty() ? FootAnywhere(curve, vertex, curve.Range().*end)
                        : FootNear(curve, vertex, last.*end);
}

Interval OpenInterval(const Curve& curve, Vertex lowVertex, Vertex highVertex, Interval last) {
  const double low = Foot(curve, lowVertex, last, &Interval::low);
  const double high = Foot(curve, highVertex, last, &Interval::high);
  if (!curve.Param().periodic) return Interval::Between(low, high);
  const double period = curve.Param().Period();
  // The high end must follow the low one by at most a period. With period 6.28, low 6 and high 1,
  // the floor of -5 / 6.28 is -1, and high becomes 7.28. An end exactly one period on is kept,
  // since the formula would bring it back to low.
  const bool ascends = high >= low && high <= low + period;
  const Interval interval{low, ascends ? high : high - period * std::floor((high - low) / period)};
  if (interval.Overlaps(curve.Range(), -kAngleResolution)) return interval;
  return interval.Shifted(curve.Param().Wrap(interval.Middle()) - interval.Middle());
}

Interval ClosedInterval(const Curve& curve, Vertex vertex, Interval last) {
  if (curve.Param().periodic || (last.IsEmpty() && !curve.Param().IsBounded())) {
    // Starting the full period at the vertex's foot puts both ends of the interval at the vertex.
    const double low = Foot(curve, vertex, last, &Interval::low);
    return {low, low + curve.Param().Period()};
  }
  return last.IsEmpty() ? curve.Range() : last;
}

CurveUse UseOf(const CurveLink& link) {
  if (!link.curve) return {};
  const Tag basis = BasisOf(link.curve);
  return {basis, CurveOf(basis), link.interval, link.sense};
}

CurveUse UseBetweenVertices(Edge edge, const CurveLink& link) {
  CurveUse use = UseOf(link);
  if (!use) return use;
  if (edge.IsRing()) {
    if (use.interval.IsEmpty()) use.interval = use.curve->Range();
  } else if (edge.IsClosed()) {
    use.interval = ClosedInterval(*use.curve, edge.Start(), link.interval);
  } else {
    // The interval ascends along the curve, so its low end belongs to the edge's start if the
    // sense is true, and to its end if false.
    use.interval = OpenInterval(*use.curve, edge.VertexAt(!use.sense), edge.VertexAt(use.sense),
                                link.interval);
  }
  return use;
}

}  // namespace

CurveUse Edge::OwnCurve() const { return UseBetweenVertices(*this, Data().own); }
CurveUse Edge::NominalCurve() const { return UseBetweenVertices(*this, Data().nominal); }
CurvePtr Edge::OwnCurveAlone() const { return UseOf(Data().own).curve; }
CurvePtr Edge::NominalCurveAlone() const { return UseOf(Data().nominal).curve; }

CurveUse Edge::Geometry() const {
  if (Data().own.curve) return OwnCurve();
  for (Fin fin : Fins()) {
    // A fin's curve runs along the fin, so that of a negative fin is turned round to run along the
    // edge.
    if (const CurveUse use = fin.OwnCurve()) return use.ReversedUnless(fin.IsPositive());
  }
  return {};
}

double Edge::Length() const {
  const CurveUse use = Geometry();
  return use ? ArcLength(*use.curve, use.interval) : 0;
}

bool Edge::ContradictsNominalCurve() const {
  const CurveUse nominal = NominalCurve();
  if (!nominal) return false;
  const CurveUse shape = Geometry();
  if (!shape) {
    // Without a shape, only the vertices of an open edge can tell the direction. If the nominal
    // curve starts at x = 0, the edge at 10 and its end is at 0, then 0 < 10 and the curve
    // contradicts the edge.
    if (IsClosed() || !Start().PointTag() || !End().PointTag()) return false;
    return Distance(nominal.Start(), End().Position()) <
           Distance(nominal.Start(), Start().Position());
  }
  // The sum over three places decides, so one odd spot does not: products of 0.9, 0.8 and -0.3
  // give 1.4, which is agreement.
  double agreement = 0;
  for (const double fraction : {0.25, 0.5, 0.75}) {
    const double t = shape.ParamAt(fraction);
    const double beside = ClosestPoint(*nominal.curve, shape.curve->Point(t)).t;
    agreement += Dot(shape.Tangent(t), nominal.Tangent(beside));
  }
  return agreement < 0;
}

CurveUse Fin::OwnCurve() const { return UseOf(Data().own); }

CurveUse Fin::Geometry() const {
  // Falls back on the edge's own curve, not on Edge::Geometry(), so a fin never borrows the curve
  // of another fin.
  return Data().own.curve ? OwnCurve() : Edge().OwnCurve().ReversedUnless(IsPositive());
}

}  // namespace standin
