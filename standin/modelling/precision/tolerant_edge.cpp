#include <algorithm>
#include <map>
#include <set>

#include "geometry/approximate/sp_projection.h"
#include "modelling/precision/edge_precision.h"
#include "modelling/precision/vertex_precision.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/attach.h"
#include "topology/domain/shapes.h"
#include "topology/imprint_point.h"
#include "topology/measure/deviation.h"

namespace standin {
namespace {

// Where one curve overruns the other is the vertex's concern.
double GapAlongside(const CurveUse& first, const CurveUse& second) {
  if (!first || !second) return 0;
  const auto path = [](const CurveUse& use) {
    Path result;
    result.curve = use.curve;
    result.interval = use.interval;
    return result;
  };
  const std::vector<SideBySide> stretches = FindSideBySide(path(first), path(second));
  if (stretches.empty()) return Distance(first.PointAt(0.5), second.PointAt(0.5));
  double widest = 0;
  for (const SideBySide& stretch : stretches) widest = std::max(widest, stretch.Widest().Width());
  return widest;
}

double GapBetweenFins(Edge edge) {
  const std::vector<Fin> fins = edge.Fins();
  double gap = 0;
  for (std::size_t i = 0; i < fins.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      gap = std::max(gap, GapAlongside(fins[i].OwnCurve(), fins[j].OwnCurve()));
    }
  }
  return gap;
}

double GapFromFins(Edge edge, const CurveUse& centre) {
  double gap = 0;
  for (Fin fin : edge.Fins()) gap = std::max(gap, GapAlongside(centre, fin.OwnCurve()));
  return gap;
}

bool NeedsCurve(Fin fin) { return !fin.OwnCurve() && fin.Face().Surface(); }

// The projections of an edge's own curve onto the surfaces of its fins, by fin.
using Projections = std::map<Tag, std::vector<SpProjection>>;

// A projection jumps at a seam that is not periodic, and at a pole that the curve passes close to
// one of its ends. Where there is no jump, the projections made to find that out are kept in
// `made`.
std::optional<double> FindJump(Edge edge, double tolerance, Projections& made) {
  made.clear();
  const CurveUse own = edge.OwnCurve();
  if (!own) return std::nullopt;
  for (Fin fin : edge.Fins()) {
    const SurfacePtr surface = fin.Face().Surface();
    if (!NeedsCurve(fin) || surface->Kind() == SurfaceKind::kPlane) continue;
    std::vector<SpProjection> pieces =
        ProjectToSpCurves(*own.curve, own.interval, surface, {.tolerance = tolerance});
    if (pieces.size() > 1) return pieces.front().curve->Range().high;
    made.emplace(fin, std::move(pieces));
  }
  return std::nullopt;
}

// The vertices are raised to the edge's precision, and no further for the curves made: an end of
// a fin curve beyond that lies off the vertex, as where the edge's curve runs on past the end of
// the fin's surface and its projection stops there.
bool EndsHeld(const CurveUse& use, Fin fin, double precision) {
  const auto holds = [&](Vertex vertex, Vec3 end) {
    if (!vertex) return true;  // a ring
    const std::optional<Vec3> position = vertex.FindPosition();
    return !position || Distance(*position, end) <= std::max(vertex.Precision(), precision);
  };
  return holds(fin.Start(), use.Start()) && holds(fin.End(), use.End());
}

// `made` holds projections of the edge's own curve at the fit tolerance for the precision.
void MakeFinCurves(Edge edge, double precision, const Projections& made) {
  const CurveUse centre = edge.OwnCurve() ? edge.OwnCurve() : edge.NominalCurve();
  const CurveUse source = centre ? centre : edge.Geometry();
  if (!source) return;
  for (Fin fin : edge.Fins()) {
    if (!NeedsCurve(fin)) continue;
    const auto known = made.find(fin);
    ProjectOntoFin(fin, source, FitToleranceFor(precision),
                   known != made.end() ? &known->second : nullptr);
    Require(GapAlongside(centre, fin.OwnCurve()) <= precision, MX_ERROR_bad_tolerance, edge);
    Require(EndsHeld(fin.OwnCurve(), fin, precision), MX_ERROR_bad_tolerance, edge);
  }
}

void DropOwnCurve(Edge edge) {
  const CurveUse own = edge.OwnCurve();
  if (!own || edge.IsWire()) return;
  if (edge.Body().Data().takesNominalCurves)
    SetNominalCurve(edge, own.tag, own.sense, own.interval);
  Detach(edge, Leftover::kDelete);
}

void RaiseVertices(Edge edge, bool nameShortEdges) {
  std::set<Tag> swallowed;
  std::vector<Vertex> raised = edge.Vertices();
  std::erase_if(raised, [&](Vertex vertex) { return vertex.Precision() >= edge.Precision(); });
  for (Vertex vertex : raised) StorePrecision(vertex, edge.Precision());
  for (Vertex vertex : raised) {
    for (Edge tooShort : SwallowedEdges(vertex)) swallowed.insert(tooShort);
  }
  if (swallowed.empty()) return;
  if (!nameShortEdges) Refuse(MX_ERROR_short_edges_in_the_way, edge);
  RefuseNaming(MX_ERROR_short_edges_in_the_way, {swallowed.begin(), swallowed.end()});
}

}  // namespace

double WidestGap(Edge edge) {
  return std::max(GapBetweenFins(edge), GapFromFins(edge, edge.NominalCurve()));
}

bool HoldsCurves(Edge edge, double precision) {
  return GapBetweenFins(edge) <= 2 * precision &&
         GapFromFins(edge, edge.NominalCurve()) <= precision;
}

void SetPrecision(Edge edge, double precision, bool nameShortEdges) {
  if (precision <= kExactPrecision) {
    const auto hasCurve = [](Fin fin) { return static_cast<bool>(fin.OwnCurve()); };
    Require(std::ranges::none_of(edge.Fins(), hasCurve), MX_ERROR_bad_tolerance, edge);
    return StorePrecision(edge, kExactPrecision);
  }
  Projections made;
  while (const std::optional<double> jump = FindJump(edge, FitToleranceFor(precision), made)) {
    const Edge rest = SplitAtParam(edge, *jump).edge;
    if (rest && rest != edge) SetPrecision(rest, precision, nameShortEdges);
  }
  MakeFinCurves(edge, precision, made);
  DropOwnCurve(edge);
  Require(GapBetweenFins(edge) <= 2 * precision, MX_ERROR_bad_tolerance, edge);
  StorePrecision(edge, precision);
  RaiseVertices(edge, nameShortEdges);
}

}  // namespace standin
