/*
 * Compares the end of each fin of a loop with the start of the next and, where they differ, moves
 * the end vertices of their SP-curves' parameter curves to one place on the surface. A move counts
 * only if the vertex holds the new place and the edges still hold their curves at their present
 * precision.
 */
#include "modelling/precision/loop_gaps.h"

#include "geometry/bcurve.h"
#include "geometry/closest_point.h"
#include "geometry/derived_curves.h"
#include "modelling/precision/edge_precision.h"
#include "topology/attach.h"

namespace standin {
namespace {

struct FinEnd {
  Fin fin;
  bool atEnd;

  const SpCurve* Curve() const {
    const CurveUse use = fin.OwnCurve();
    return use ? use.curve->As<SpCurve>() : nullptr;
  }
  double Param() const { return fin.Geometry().ParamAt(atEnd ? 1 : 0); }
  Vec3 Position() const { return fin.Geometry().curve->Point(Param()); }
  Uv Place(const Surface& surface) const {
    return Curve() ? Curve()->UvAt(Param()) : ClosestPoint(surface, Position()).uv;
  }
};

// Returns whether the edge still holds its curves.
bool MoveEnd(FinEnd end, const Surface& surface, Uv target) {
  if (!end.Curve()) return true;
  const CurveUse use = end.fin.OwnCurve();
  BCurveForm form = Segment(*end.Curve()->uvCurve, use.interval)->form;
  // On a reversed fin the end is the curve's first vertex. The target is shifted by whole periods
  // to lie by the curve: with a period of 6.28, 0.1 becomes 6.38 for an end at 6.3.
  form.SetVertex(end.atEnd == use.sense ? form.VertexCount() - 1 : 0,
                 AsVec3(surface.Nearest(target, end.Place(surface))));
  SetUvCurve(end.fin, MakeBCurve(form.spline, form.rational), use.sense);
  return HoldsCurves(end.fin.Edge(), end.fin.Edge().Precision());
}

bool CloseGap(Fin fin, const Surface& surface, double parameterTolerance) {
  const FinEnd before{fin, true}, after{fin.Next(), false};
  if (!fin.Geometry() || !after.fin.Geometry()) return false;
  const bool meet = Distance(before.Position(), after.Position()) <= kLengthResolution;
  if (!before.Curve() && !after.Curve()) return meet;

  const Uv from = before.Place(surface), to = surface.Nearest(after.Place(surface), from);
  // One point can have parameters far apart, as at a pole, and ends that meet there are left
  // alone.
  if (meet && (from == to || Distance(from, to) > parameterTolerance)) return true;
  // An exact edge stays as it is.
  const Uv target = !before.Curve() ? from : !after.Curve() ? to : Lerp(from, to, 0.5);
  const Vertex vertex = fin.End();
  if (vertex && Distance(surface.Point(target), vertex.Position()) > vertex.Precision())
    return meet;
  // Ends that already met count as closed even if the move fails.
  return Try([&] { return MoveEnd(before, surface, target) && MoveEnd(after, surface, target); }) ||
         meet;
}

}  // namespace

std::vector<Fin> CloseGaps(Loop loop, double parameterTolerance) {
  const SurfacePtr surface = loop.Face().Surface();
  Require(surface != nullptr, MX_ERROR_unsuitable_entity, loop);
  std::vector<Fin> open;
  for (Fin fin : loop.Fins()) {
    if (!CloseGap(fin, *surface, parameterTolerance)) open.push_back(fin);
  }
  return open;
}

}  // namespace standin
