/*
 * Divides faces along curves in two stages: a curve is cut at its meetings with a face's boundary,
 * and each stretch whose middle the face holds is inserted as an edge or matched with one already
 * there. Projections, parameter lines and continued loose ends are turned into a curve with an
 * interval and take the same path. Calls share the pieces and edges gathered so far, so a later
 * curve is cut against what earlier ones made, and loose ends are completed after the curves are
 * imprinted.
 */
#include "modelling/imprinting.h"

#include "geometry/approximate/sp_projection.h"
#include "geometry/bform.h"
#include "geometry/coincidence.h"
#include "geometry/intersect/curve_curve.h"
#include "modelling/edge_insertion.h"
#include "modelling/param_line.h"
#include "modelling/vertex_cover.h"
#include "topology/attach.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/imprint_point.h"

namespace standin {
namespace {

bool IsClosed(const Curve& curve, Interval interval) {
  return Distance(curve.Point(interval.low), curve.Point(interval.high)) <= kLengthResolution;
}

// The middle is tested too, because a closed stretch ends where it starts: on a full circle of
// radius 5 the ends are 0 apart but the middle is 10 away.
bool IsNegligible(const Curve& curve, Interval interval, double reach) {
  const Vec3 start = curve.Point(interval.low);
  return Distance(start, curve.Point(interval.Middle())) <= reach &&
         Distance(start, curve.Point(interval.high)) <= reach;
}

// The parameters, in no order, at which the curve meets edges, vertices and poles.
std::vector<double> Meetings(Face face, const Curve& curve, Interval interval, double reach) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  std::vector<double> params;
  const auto addIfNear = [&](Vec3 position, double precision) {
    const CurvePoint foot = ClosestPoint(curve, position, interval);
    if (foot.distance <= std::max(reach, precision)) params.push_back(foot.t);
  };
  for (Vertex vertex : face.Vertices()) addIfNear(vertex.Position(), vertex.Precision());
  for (const Pole* pole : trimmed->Domain().CoveredPoles()) addIfNear(pole->position, 0);
  for (const Path* fin : trimmed->Fins()) {
    for (const CurveMeeting& meeting : IntersectCurves(curve, interval, *fin->curve, fin->interval,
                                                       std::max(reach, fin->precision))) {
      // An overlap ends at a vertex or with the curve, and those places are known better.
      if (meeting.kind == MeetingKind::kOverlap) continue;
      // The vertex loop above has already added the closest point for this place; a crossing with
      // each fin there would only add near copies.
      if (Is(trimmed->LocateOnBoundary(meeting.point, reach), MX_CLASS_vertex)) continue;
      params.push_back(meeting.first);
    }
  }
  return params;
}

// Both ends and the meetings, ascending. A periodic curve that closes starts at its first meeting.
std::vector<double> Cuts(Face face, const Curve& curve, Interval interval, double reach) {
  std::vector<double> meetings = Meetings(face, curve, interval, reach);
  std::ranges::sort(meetings);
  // The start of a whole period is arbitrary, and a cut there would divide an edge where nothing
  // meets it. With meetings at 1 and 4 on a circle over 0 to 6.28, the interval becomes 1 to 7.28
  // and the cuts 1, 4 and 7.28.
  if (curve.Param().IsOnePeriod(interval) && !meetings.empty()) {
    interval = interval.Shifted(meetings.front() - interval.low);
  }
  std::vector<double> cuts{interval.low};
  for (const double t : meetings) {
    if (IsNegligible(curve, {cuts.back(), t}, reach)) continue;
    // A meeting too close to the end gives way to the end, which is always kept.
    if (!IsNegligible(curve, {t, interval.high}, reach)) cuts.push_back(t);
  }
  cuts.push_back(interval.high);
  return cuts;
}

}  // namespace

std::vector<Interval> StretchesOnFace(Face face, const Curve& curve, Interval interval,
                                      double reach) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  Require(!trimmed->Domain().SurfaceChart().IsMesh(), MX_ERROR_mesh_not_supported, face);
  const std::vector<double> cuts = Cuts(face, curve, interval, reach);
  std::vector<Interval> stretches;
  for (std::size_t i = 1; i < cuts.size(); ++i) {
    const Interval stretch{cuts[i - 1], cuts[i]};
    // The cuts leave no crossing well inside a stretch, so its middle stands for all of it.
    const Tag holder = trimmed->Locate(curve.Point(stretch.Middle()), reach);
    if (holder && !Is(holder, MX_CLASS_vertex)) stretches.push_back(stretch);
  }
  return stretches;
}

Imprinter::Imprinter(Face face, double reach)
    : reach_(std::max(reach, kLengthResolution)), pieces_{face} {}

void Imprinter::Imprint(const CurvePtr& curve, Interval interval) {
  if (const auto* trimmed = curve->As<TrimmedCurve>()) return Imprint(trimmed->basis, interval);
  // Pieces added during the loop come from the piece in hand and are followed in `parts`. The
  // count is fixed so that they are not cut a second time.
  const std::size_t oldCount = pieces_.size();
  for (std::size_t i = 0; i < oldCount; ++i) {
    std::vector<Face> parts{pieces_[i]};
    for (const Interval stretch : StretchesOnFace(parts.front(), *curve, interval, reach_)) {
      const Vec3 middle = curve->Point(stretch.Middle());
      // The stretches were found before any cut, so this one may now lie in a new piece: once A
      // has split into A and B, the second stretch may be in B.
      const auto holder = std::ranges::find_if(
          parts, [&](Face part) { return TrimmedSurfaceOf(part)->Locate(middle, reach_) != 0; });
      Require(holder != parts.end(), MX_ERROR_failed, parts.front());
      const std::size_t count = pieces_.size();
      ImprintStretch(*holder, {.curve = curve, .interval = stretch});
      if (pieces_.size() > count) parts.push_back(pieces_.back());
    }
  }
}

void Imprinter::ImprintProjection(const CurvePtr& curve, Interval interval) {
  const SurfacePtr surface = pieces_.front().Surface();
  Require(surface != nullptr, MX_ERROR_missing_geometry, pieces_.front());
  if (GreatestDistance(*curve, interval, *surface) <= kExactPrecision) {
    return Imprint(curve, interval);
  }
  const SpProjectionRequest request{.tolerance = 0.5 * reach_};
  for (const SpProjection& projection : ProjectToSpCurves(*curve, interval, surface, request)) {
    const CurveBForm inSpace = ToBForm(*projection.curve, projection.curve->Range());
    Require(projection.error <= reach_ && inSpace.deviation <= kExactPrecision,
            MX_ERROR_tolerance_not_met, pieces_.front());
    Imprint(inSpace.curve, inSpace.curve->Range());
  }
}

void Imprinter::ImprintParamLine(ParamDir fixed, double value) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(pieces_.front());
  const Surface& surface = trimmed->Base();
  const ParamRange& across = surface.Param(fixed);
  Require(across.periodic || across.range.Contains(value), MX_ERROR_parameter_out_of_range);
  const ParamRange& along = surface.Param(Other(fixed));
  const Interval extent = trimmed->Domain().LooseUvBox()[Other(fixed)];
  // An unbounded line is limited to the face's box, grown so that the line runs out past the
  // boundary.
  const Interval stretch =
      along.IsBounded() ? along.range : Common(extent.Grown(extent.Length()), along.range);
  if (const CurveUse line = ParamLine(surface, fixed, across.Wrap(value), stretch)) {
    Imprint(line.curve, line.interval);
  }
}

void Imprinter::CompleteLooseEnds() {
  // A copy, since each continuation adds to the edges while the loop runs.
  for (Edge edge : std::vector(Edges())) {
    for (Vertex tip : edge.Vertices()) {
      const std::vector<Edge> atTip = tip.Edges();
      // The edge is looked up from the tip, as an earlier continuation may have split the one
      // listed. A closed edge can also be alone at its vertex, but has no loose end.
      if (atTip.size() == 1 && !atTip[0].IsClosed()) ContinueFrom(tip, atTip[0]);
    }
  }
}

void Imprinter::ContinueFrom(Vertex tip, Edge spur) {
  const Face face = spur.FirstFin().Face();
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const CurveUse arriving = spur.Geometry().ReversedUnless(spur.End() == tip);
  const Uv start = trimmed->Nearest(tip.Position()).uv;
  const Uv step =
      ParamStepFor(trimmed->Base().Eval(start, 1), arriving.Tangent(arriving.EndParam()));
  const UvBox& box = trimmed->Domain().LooseUvBox();
  // The line ends where it first leaves the box. From (2, 4) with step (1, 0.5) in a box of 0 to
  // 10 both ways, the sides are 8 and 12 away, so it runs 8, to (10, 8).
  double length = kInfinity;
  for (const ParamDir dir : kParamDirs) {
    if (step[dir] == 0) continue;
    length = std::min(length, (box[dir].At(step[dir] > 0 ? 1 : 0) - start[dir]) / step[dir]);
  }
  Require(length > 0 && length < kInfinity, MX_ERROR_no_solution, tip);
  const auto onward = std::make_shared<SpCurve>(
      face.Surface(), StraightBCurve(start, start + length * step, {0, length}));
  const BCurvePtr curve = ToBForm(*onward, onward->Range()).curve;
  const std::vector<Interval> stretches = StretchesOnFace(face, *curve, curve->Range(), reach_);
  if (!stretches.empty()) Imprint(curve, stretches.front());
}

Vertex Imprinter::ImprintPoint(Vec3 position) {
  for (Face piece : pieces_) {
    if (TrimmedSurfaceOf(piece)->Locate(position, reach_)) return VertexAt(piece, position);
  }
  return {};
}

void Imprinter::ImprintStretch(Face face, const CurveUse& stretch) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const Vec3 middle = stretch.PointAt(0.5);
  const Tag atStart = trimmed->LocateOnBoundary(stretch.Start(), reach_);
  const bool isOnBoundary = trimmed->LocateOnBoundary(middle, reach_) != 0;
  // A closed stretch needs no vertex unless it starts on the boundary and then leaves it; in that
  // case both calls below give the same vertex.
  const bool isRing = IsClosed(*stretch.curve, stretch.interval) && (isOnBoundary || !atStart);
  const Vertex from = isRing ? Vertex() : VertexAt(face, stretch.Start());
  const Vertex to = isRing ? Vertex() : VertexAt(face, stretch.End());
  if (isOnBoundary) {
    // Looked up again because making the vertices may have split the edge: on an edge from 0 to
    // 10, a stretch from 3 to 7 leaves a middle part, and only that is recorded.
    const Tag holder = TrimmedSurfaceOf(face)->LocateOnBoundary(middle, reach_);
    if (Is(holder, MX_CLASS_edge)) edges_.Add(Edge(holder));
    return;
  }
  Require(GreatestDistance(*stretch.curve, stretch.interval, trimmed->Base()) <= kLengthResolution,
          MX_ERROR_not_on_surface, face);
  const InsertedEdge inserted = InsertEdge(face, from, to, stretch);
  if (!isRing) {
    Cover(from, stretch.Start());
    Cover(to, stretch.End());
  }
  edges_.Add(inserted.edge);
  if (inserted.face) pieces_.push_back(inserted.face);
}

Vertex Imprinter::VertexAt(Face face, Vec3 position) const {
  const Tag holder = TrimmedSurfaceOf(face)->LocateOnBoundary(position, reach_);
  if (Is(holder, MX_CLASS_vertex)) return Vertex(holder);
  if (!holder) return standin::ImprintPoint(face, position);
  const CurveUse use = Edge(holder).Geometry();
  Require(bool{use}, MX_ERROR_missing_geometry, holder);
  // The position may be off the edge by as much as the reach, so the split is made at the nearest
  // point of its curve.
  return SplitNear(Edge(holder), ClosestPoint(*use.curve, position, use.interval).point).vertex;
}

}  // namespace standin
