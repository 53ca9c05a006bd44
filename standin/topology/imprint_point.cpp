#include "topology/imprint_point.h"

#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/edit.h"

namespace standin {
namespace {

// A widened precision is this much more than what it must cover.
constexpr double kPrecisionMargin = 1.01;

// How far apart, as a share of the curve's extent, the ends of a closed uv curve may lie.
constexpr double kUvClosure = 1e-3;

// One of an edge's curves, and where on it the new vertex falls.
struct Cut {
  enum class Slot { kOwn, kNominal, kFin };

  Slot slot = Slot::kOwn;
  int finIndex = 0;
  CurveUse use;  // in the direction of the edge
  double t = 0;

  Vec3 Point() const { return use.curve->Point(t); }
};

std::vector<Cut> CutsNear(Edge edge, Vec3 position) {
  std::vector<Cut> cuts;
  const auto add = [&](Cut::Slot slot, int finIndex, const CurveUse& use) {
    if (!use) return;
    cuts.push_back({slot, finIndex, use, ClosestPoint(*use.curve, position, use.interval).t});
  };
  add(Cut::Slot::kOwn, 0, edge.OwnCurve());
  int finIndex = 0;
  for (Fin fin : edge.Fins()) {
    add(Cut::Slot::kFin, finIndex++, fin.OwnCurve().ReversedUnless(fin.IsPositive()));
  }
  add(Cut::Slot::kNominal, 0, edge.NominalCurve());
  return cuts;
}

// Gives the edge, or its fin, a stretch of a curve in the place that the cut came from.
void Place(Edge edge, const Cut& cut, Tag curve, Interval interval) {
  switch (cut.slot) {
    case Cut::Slot::kOwn: return SetCurve(edge, curve, cut.use.sense, interval);
    case Cut::Slot::kNominal: return SetNominalCurve(edge, curve, cut.use.sense, interval);
    case Cut::Slot::kFin: {
      const Fin fin = edge.Fins()[cut.finIndex];
      return SetCurve(fin, curve, cut.use.sense == fin.IsPositive(), interval);
    }
  }
}

void Divide(Edge edge, Edge piece, const Cut& cut) {
  const Interval before = Interval::Between(cut.use.StartParam(), cut.t);
  const Interval after = Interval::Between(cut.t, cut.use.EndParam());
  Require(before.Length() > 0 && after.Length() > 0, MX_ERROR_point_on_vertex, edge);
  const bool isOfFin = cut.slot == Cut::Slot::kFin;
  Place(piece, cut, isOfFin ? CopyGeom(cut.use.tag) : cut.use.tag, after);
  Place(edge, cut, cut.use.tag, before);
}

// The stretch from t to the end, followed by the one from the start to t moved by `shift`.
BCurvePtr Rejoined(const BCurve& curve, Interval interval, double t, Uv shift) {
  BCurvePtr pieces[] = {Segment(curve, {t, interval.high}), Segment(curve, {interval.low, t})};
  if (shift != Uv{}) pieces[1] = MappedInPlane(*pieces[1], {1, 1}, shift);
  return Join(pieces);
}

// A new curve of the same shape as a closed one that is not periodic, which starts at the cut.
Tag RestartedCurve(const Cut& cut) {
  const Interval interval = cut.use.interval;
  if (const auto* spline = cut.use.curve->As<BCurve>()) {
    return CreateCurve(Rejoined(*spline, interval, cut.t, {}));
  }
  const auto* spCurve = cut.use.curve->As<SpCurve>();
  Require(spCurve != nullptr, MX_ERROR_not_supported, cut.use.tag);
  const Uv start = spCurve->UvAt(interval.low);
  const Uv end = spCurve->UvAt(interval.high);
  const Uv restart = spCurve->surface->Nearest(start, end);
  const double extent = Distance(start, spCurve->UvAt(interval.Middle()));
  Require(Distance(restart, end) <= kUvClosure * extent, MX_ERROR_not_supported, cut.use.tag);
  const Tag surface = ReadGeom(cut.use.tag).dependents.front();
  return CreateSpCurve(surface, Rejoined(*spCurve->uvCurve, interval, cut.t, restart - start));
}

// Makes the curve of a former ring start and end at its new vertex.
void Restart(Edge edge, const Cut& cut) {
  const CurveUse& use = cut.use;
  const double reach = std::max(edge.Precision(), kLengthResolution);
  const bool isAtAnEnd =
      Distance(cut.Point(), use.Start()) <= reach || Distance(cut.Point(), use.End()) <= reach;
  if (isAtAnEnd) {
    Place(edge, cut, use.tag, use.interval);
  } else if (use.curve->Param().periodic) {
    Place(edge, cut, use.tag, {cut.t, cut.t + use.curve->Param().Period()});
  } else {
    Place(edge, cut, RestartedCurve(cut), {});
  }
}

double PrecisionCovering(Edge edge, Vec3 position) {
  double precision = edge.Precision();
  if (!edge.IsTolerant()) return precision;
  for (Fin fin : edge.Fins()) {
    const CurveUse use = fin.OwnCurve();
    if (!use) continue;
    const double gap = Distance(fin.IsPositive() ? use.End() : use.Start(), position);
    if (gap > precision) precision = kPrecisionMargin * gap;
  }
  return precision;
}

VertexAndEdge SplitAtCuts(Edge edge, Vec3 position, const std::vector<Cut>& cuts) {
  const VertexAndEdge made = SplitEdge(edge, true);
  SetPosition(made.vertex, position);
  StorePrecision(made.vertex, edge.Precision());
  if (made.edge) StorePrecision(made.edge, edge.Precision());
  for (const Cut& cut : cuts) {
    if (made.edge) {
      Divide(edge, made.edge, cut);
    } else {
      Restart(edge, cut);
    }
  }
  StorePrecision(made.vertex, PrecisionCovering(edge, position));
  return made;
}

void RequireClearOfVertices(Edge edge, Vec3 position) {
  for (Vertex vertex : edge.Vertices()) {
    const std::optional<Vec3> taken = vertex.FindPosition();
    const double reach = std::max(vertex.Precision(), kLengthResolution);
    Require(!taken || Distance(*taken, position) > reach, MX_ERROR_point_on_vertex, vertex);
  }
}

// Within the edge's precision of one of its curves, or of the middle between its fins' curves.
bool IsOnEdge(Edge edge, Vec3 position, const std::vector<Cut>& cuts) {
  const double reach = std::max(edge.Precision(), kLengthResolution);
  Vec3 finSum;
  int finCount = 0;
  for (const Cut& cut : cuts) {
    if (Distance(cut.Point(), position) <= reach) return true;
    if (cut.slot != Cut::Slot::kFin) continue;
    finSum += cut.Point();
    ++finCount;
  }
  return finCount > 1 && Distance(finSum / finCount, position) <= reach;
}

}  // namespace

VertexAndEdge ImprintPoint(Edge edge, Vec3 position) {
  const std::vector<Cut> cuts = CutsNear(edge, position);
  Require(!cuts.empty(), MX_ERROR_missing_geometry, edge);
  RequireClearOfVertices(edge, position);
  Require(IsOnEdge(edge, position, cuts), MX_ERROR_not_on_curve, edge);
  return SplitAtCuts(edge, position, cuts);
}

VertexAndEdge SplitAtParam(Edge edge, double t) {
  const CurveUse use = edge.Geometry();
  Require(bool{use}, MX_ERROR_missing_geometry, edge);
  if (!use.interval.Contains(t)) t = use.curve->Param().Nearest(t, use.interval.Middle());
  const Vec3 position = use.curve->Point(t);
  RequireClearOfVertices(edge, position);
  Require(use.interval.Contains(t), MX_ERROR_parameter_out_of_range, edge);
  std::vector<Cut> cuts = CutsNear(edge, position);
  cuts.front().t = t;  // the curve may pass the position more than once
  return SplitAtCuts(edge, position, cuts);
}

VertexAndEdge SplitNear(Edge edge, Vec3 position) {
  return SplitAtCuts(edge, position, CutsNear(edge, position));
}

Vertex ImprintPoint(Face face, Vec3 position) {
  const SurfacePtr surface = face.Surface();
  Require(surface != nullptr, MX_ERROR_missing_geometry, face);
  Require(ClosestPoint(*surface, position).distance <= kLengthResolution, MX_ERROR_not_on_surface,
          face);
  const Vertex vertex = MakeVertexLoop(face).IsolatedVertex();
  SetPosition(vertex, position);
  return vertex;
}

}  // namespace standin
