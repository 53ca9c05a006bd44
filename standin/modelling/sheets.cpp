/*
 * Builds wire and sheet bodies out of curves, surfaces and existing faces. The makers of
 * single-face sheets put a face on the surface, hang loops of laminar edges on it and rebuild the
 * regions once the loops are there. AddLoop is their common step: it takes a chain of curves that
 * follow one another, places a vertex at each joint and hands each curve to MakeLaminarFin.
 * MakeSheetOverBox derives its curves from the box, while MakeTrimmedSheet sorts the given ones
 * into chains, and then judges the result instead of refusing it.
 */
#include "modelling/sheets.h"

#include "check/checker.h"
#include "geometry/derived_curves.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/sampling.h"
#include "model/geom.h"
#include "modelling/param_line.h"
#include "modelling/vertex_cover.h"
#include "topology/copy.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/edit.h"
#include "topology/regions.h"

namespace standin {
namespace {

using CurveChain = std::vector<CurveUse>;

bool IsHeld(Tag geometry) { return !ReadGeom(geometry).users.empty(); }
Tag Adopted(Tag geometry) { return IsHeld(geometry) ? CopyGeom(geometry) : geometry; }

Vertex MakeVertexAt(Body body, Vec3 position) {
  const Vertex vertex = MakeVertex(body);
  SetPosition(vertex, position);
  return vertex;
}

Face MakeSheetFace(Tag surface) {
  const Face face = MakeFace(MakeBody(MX_BODY_type_sheet));
  SetSurface(face, surface);
  return face;
}

// The curve's class decides where it goes: an SP-curve sits on the fin and the edge takes the
// tolerance as its precision, while any other goes on the edge itself. A use without a tag, such
// as a side of a box, gets a curve created for it.
Fin MakeLaminarFin(Edge edge, const CurveUse& use, double tolerance) {
  const Fin fin = MakeFin(edge, true);
  const Tag curve = use.tag ? Adopted(use.tag) : CreateCurve(use.curve);
  if (use.curve->As<SpCurve>()) {
    StorePrecision(edge, tolerance);
    SetCurve(fin, curve, use.sense, use.interval);
  } else {
    SetCurve(edge, curve, use.sense, use.interval);
  }
  // This comes after the edge has its precision, since no vertex may be left finer than its edge.
  for (Vertex vertex : edge.Vertices()) {
    StorePrecision(vertex, std::max(vertex.Precision(), edge.Precision()));
  }
  return fin;
}

// The chain must not be empty and must run in order, its last curve leading back to its first. A
// lone curve that closes without being a full period starts and ends at the same vertex, because
// (0 + 1) % 1 is 0.
void AddLoop(Face face, const CurveChain& chain, double tolerance = kLengthResolution) {
  const std::size_t count = chain.size();
  // A full period needs no vertex, so the starts stay null and the edge is a ring.
  const bool isRing = count == 1 && chain[0].curve->Param().IsOnePeriod(chain[0].interval);
  std::vector<Vertex> starts(count);
  for (std::size_t i = 0; i < count && !isRing; ++i) {
    const Vec3 arrival = chain[(i + count - 1) % count].End();
    // The vertex goes halfway across the gap. With a gap of 0.002 it lies 0.001 from both ends, so
    // covering the arriving end covers the leaving one as well.
    starts[i] = MakeVertexAt(face.Body(), Lerp(arrival, chain[i].Start(), 0.5));
    Cover(starts[i], arrival);
  }
  std::vector<Fin> fins;
  for (std::size_t i = 0; i < count; ++i) {
    const Edge edge = MakeEdge(face.Body(), starts[i], starts[(i + 1) % count]);
    fins.push_back(MakeLaminarFin(edge, chain[i], tolerance));
  }
  SetFins(MakeLoop(face), fins);
}

// A direction that is closed but not periodic counts too, provided the interval takes in its whole
// range.
bool GoesRightRound(const ParamRange& param, Interval interval) {
  return param.IsOnePeriod(interval) ||
         (param.IsClosed() && interval.Contains(param.range, kAngleResolution));
}

// A side of the box, running anticlockwise round it. Its curve is null if it is collapsed.
CurveUse SideOf(const Surface& surface, const UvBox& box, ParamDir fixed, bool isHigh) {
  // The low v and high u sides keep their rising direction, and the high v and low u sides are
  // reversed. For high v, (kV == kU) is false and isHigh is true, so the two differ and the line
  // is turned round.
  return ParamLine(surface, fixed, box[fixed].At(isHigh ? 1 : 0), box[Other(fixed)])
      .ReversedUnless((fixed == ParamDir::kU) == isHigh);
}

// A band has two separate borders, one at each end of `across`, so each gets a loop of its own.
// Where a border shrinks to a point, a sphere needs nothing, as its pole is an ordinary point of
// the face, but another surface, such as a cone at its apex, gets a loop of one vertex.
void BoundBand(Face face, const UvBox& box, ParamDir across) {
  const Surface& surface = *face.Surface();
  for (const bool isHigh : {false, true}) {
    if (const CurveUse side = SideOf(surface, box, across, isHigh)) {
      AddLoop(face, {side});
    } else if (surface.Kind() != SurfaceKind::kSphere) {
      const Uv apex = UvAlong(across, box[across].At(isHigh ? 1 : 0), box[Other(across)].low);
      MakeIsolatedLoop(face, MakeVertexAt(face.Body(), surface.Point(apex)));
    }
  }
}

// Takes one loop's curves out of the list. At a fork a curve is followed in its own direction, and
// in the order given, if it can be.
CurveChain TakeChain(std::vector<TrimCurve>& curves, double tolerance) {
  // Needs at least one curve. The chain grows until no curve left in the loop continues it, so
  // curves of the same number that do not connect stay in the list and start another chain.
  const int loop = curves.front().loop;
  CurveChain chain{curves.front().use};
  curves.erase(curves.begin());
  const auto extend = [&](bool forwards) {
    const auto next = std::ranges::find_if(curves, [&](const TrimCurve& curve) {
      return curve.loop == loop &&
             Distance(curve.use.ReversedUnless(forwards).Start(), chain.back().End()) <= tolerance;
    });
    if (next == curves.end()) return false;
    chain.push_back(next->use.ReversedUnless(forwards));
    curves.erase(next);
    return true;
  };
  // Reversed curves are tried only when none fits forwards. Each success takes a curve out of the
  // list, so this ends.
  while (extend(true) || extend(false)) {
  }
  return chain;
}

// A piece of a loop that is no longer than the tolerance is a gap to close: it is left out, and the
// curves on either side of it meet at one vertex. A loop of nothing else is kept as it is.
void DropShortPieces(CurveChain& chain, double tolerance) {
  const auto isShort = [&](const CurveUse& use) {
    return ArcLength(*use.curve, use.interval) <= tolerance;
  };
  // Without this the chain could become empty, and AddLoop reads its first curve.
  if (std::ranges::all_of(chain, isShort)) return;
  std::erase_if(chain, isShort);
}

// Neighbouring fins are bound to meet at their common vertex, so only a meeting point that is not
// at a vertex counts as a crossing.
bool HasCrossingFins(const TrimmedSurface& trimmed) {
  const std::vector<const Path*>& fins = trimmed.Fins();
  for (std::size_t i = 0; i < fins.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      for (const CurveMeeting& meeting : IntersectCurves(*fins[i]->curve, fins[i]->interval,
                                                         *fins[j]->curve, fins[j]->interval)) {
        if (meeting.kind == MeetingKind::kOverlap) continue;  // the two sides of a seam
        if (!Is(trimmed.LocateOnBoundary(meeting.point), MX_CLASS_vertex)) return true;
      }
    }
  }
  return false;
}

// The winding number at a point inside must be exactly 1, which also tells a loop that runs the
// wrong way round from a right one.
bool BoundsAnArea(Face face) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const FaceDomain& domain = trimmed->Domain();
  const std::optional<Uv> inside = domain.InteriorPoint();
  const auto outerCount = std::ranges::count(domain.Outlines(), LoopKind::kOuter, &Outline::Kind);
  return inside && domain.WindingAt(*inside) == 1 && !domain.IsOpenEnded() && outerCount <= 1;
}

}  // namespace

Body MakeWireBody(Tag curve, Interval interval) {
  const CurveUse use{.curve = CurveOf(curve), .interval = interval};
  const ParamRange& param = use.curve->Param();
  Require(interval.Length() > 0, MX_ERROR_bad_interval, curve);
  // On a periodic curve the interval may not pass one period, or the wire would cover itself.
  Require(!param.periodic || interval.Length() < param.Period() || param.IsOnePeriod(interval),
          MX_ERROR_bad_interval, curve);
  const Body body = MakeBody(MX_BODY_type_wire);
  Vertex start, end;
  if (!param.IsOnePeriod(interval)) {
    start = MakeVertexAt(body, use.Start());
    const bool isClosed = Distance(use.Start(), use.End()) <= kLengthResolution;
    // Where the ends coincide, the middle decides. If it lies away from them the curve is a true
    // loop and gets a single vertex; if not, the whole stretch is too short to make an edge.
    Require(!isClosed || Distance(use.Start(), use.PointAt(0.5)) > kLengthResolution,
            MX_ERROR_interval_too_short, curve);
    end = isClosed ? start : MakeVertexAt(body, use.End());
  }
  const Edge edge = MakeEdge(body, start, end);
  SetCurve(edge, Adopted(curve), true, interval);
  SetShell(edge, MakeShell(body.Outside()));
  return body;
}

Body MakeSheetOverBox(Tag surface, const UvBox& box) {
  Require(box.u.Length() > 0 && box.v.Length() > 0, MX_ERROR_bad_interval, surface);
  const Face face = MakeSheetFace(Adopted(surface));
  const Surface& shape = *face.Surface();
  const bool roundU = GoesRightRound(shape.U(), box.u);
  const bool roundV = GoesRightRound(shape.V(), box.v);
  // Going round in one direction leaves a band with two borders. Going round in both, as on a
  // whole torus, leaves no border and so no loop.
  if (roundU != roundV) {
    BoundBand(face, box, roundU ? ParamDir::kV : ParamDir::kU);
  } else if (!roundU) {
    CurveChain sides{SideOf(shape, box, ParamDir::kV, false),
                     SideOf(shape, box, ParamDir::kU, true), SideOf(shape, box, ParamDir::kV, true),
                     SideOf(shape, box, ParamDir::kU, false)};
    // A side collapsed at a pole is left out, and its neighbours meet there: a box from the
    // equator to a pole gives three edges.
    std::erase_if(sides, [](const CurveUse& side) { return !side; });
    Require(!sides.empty(), MX_ERROR_not_supported, surface);
    AddLoop(face, sides);
  }
  RebuildRegions(face.Body());
  return face.Body();
}

TrimmedSheet MakeTrimmedSheet(Tag surface, std::vector<TrimCurve> curves, double tolerance) {
  tolerance = std::max(tolerance, kLengthResolution);
  // The middle is tested as well as the end, so that a closed curve is not taken for a point.
  std::erase_if(curves, [&](const TrimCurve& curve) {  // those along poles make no edge
    return Distance(curve.use.Start(), curve.use.PointAt(0.5)) <= kLengthResolution &&
           Distance(curve.use.Start(), curve.use.End()) <= kLengthResolution;
  });
  if (IsHeld(surface)) {
    // Surface and curves are copied through one record, so that curves lying on the surface go
    // with its copy.
    GeomCopies copies;
    surface = CopyGeom(surface, copies, CopyDepth::kShareSurfaces);
    for (TrimCurve& curve : curves) {
      curve.use.tag = CopyGeom(curve.use.tag, copies, CopyDepth::kShareSurfaces);
    }
  }
  const Face face = MakeSheetFace(surface);
  bool isClosed = true;
  while (!curves.empty()) {
    CurveChain chain = TakeChain(curves, tolerance);
    // The gap is measured before short pieces are dropped, since dropping them opens gaps that
    // AddLoop then bridges.
    isClosed &= Distance(chain.back().End(), chain.front().Start()) <= tolerance;
    DropShortPieces(chain, tolerance);
    AddLoop(face, chain, tolerance);
  }
  // A single loop can only be meant to enclose the face, so it is turned round if it does not.
  // With several loops the given directions stand.
  if (face.Loops().size() == 1 && !BoundsAnArea(face)) ReverseLoop(face.Loops().front());
  RebuildRegions(face.Body());
  // The costlier tests come last and run only if the earlier ones pass. A single fault settles the
  // check.
  const bool isSound = isClosed && BoundsAnArea(face) &&
                       !HasCrossingFins(*TrimmedSurfaceOf(face)) &&
                       CheckFace(face, {.limit = 1}).empty();
  return {face.Body(), isSound};
}

Body MakeSheetOfCopies(std::span<const Face> faces) {
  const Body body = MakeBody(MX_BODY_type_sheet);
  CopyFaces(faces, body);
  SettleBody(body);
  return body;
}

// An edge with one fin means that a solid no longer encloses its volume, so the type is changed
// before the regions are rebuilt from the faces.
void SettleBody(Body body) {
  if (body.IsSolid() && std::ranges::any_of(body.Edges(), &Edge::IsLaminar)) {
    SetType(body, MX_BODY_type_sheet);
  }
  RebuildRegions(body);
  SettleType(body);
}

}  // namespace standin
