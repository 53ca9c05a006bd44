/*
 * Decides which edges and vertices can vanish without changing the shape, and takes them out. An
 * edge goes by merging the loops or faces on its two sides, or by splitting the one loop that has
 * it twice. The same choice of yielding fin settles both whether the other face can carry the
 * merged one and which face is lost. Vertices come after edges, because taking an edge away can
 * leave a vertex isolated or with two edges that can be one.
 */
#include "modelling/edge_deletion.h"

#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "model/geom.h"
#include "modelling/fin_curves.h"
#include "modelling/sheets.h"
#include "topology/attach.h"
#include "topology/distinct.h"
#include "topology/edit.h"
#include "topology/euler.h"

namespace standin {
namespace {

// Tangents of edges that are to become one may differ by this angle.
constexpr double kSmoothJoin = 1e-6;

// The fin whose face goes when the edge does: one without a surface, else the younger.
Fin YieldingFin(Edge edge) {
  const Fin first = edge.FirstFin();
  const Fin second = first.Mate();
  // The missing surface is compared before the tag, so a bare face 12 yields to a face 40 that has
  // a surface. With one face on both sides the ranks tie and the second fin is taken.
  const auto rank = [](Fin fin) { return std::pair{!fin.Face().SurfaceTag(), Tag{fin.Face()}}; };
  return rank(first) > rank(second) ? first : second;
}

bool IsOnHardSeam(const Surface& surface, Vec3 position) {
  const Uv uv = ClosestPoint(surface, position).uv;
  return std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
    const ParamRange& param = surface.Param(dir);
    if (!param.IsClosed() || param.periodic) return false;
    // Compared in space and not by parameter, so that a point found at either end of the range
    // counts as on the seam.
    const Vec3 onSeam = surface.Point(UvAlong(dir, param.range.low, uv[Other(dir)]));
    return Distance(onSeam, surface.Point(uv)) <= kLengthResolution;
  });
}

// Whether the surface of `kept` can carry `other` too, facing the same way at their common point.
bool CanCarry(Face kept, Face other, Vec3 common) {
  if (kept.SurfaceTag() == other.SurfaceTag()) return kept.Sense() == other.Sense();
  const Surface& surface = *kept.Surface();
  if (!AreCoincident(surface, *other.Surface())) return false;
  const auto normal = [&](Face face) {
    return face.Normal(ClosestPoint(*face.Surface(), common).uv);
  };
  if (Dot(normal(kept), normal(other)) <= 0) return false;
  // Coincidence alone does not show that a surface which is not analytic reaches as far as the
  // other face, so that face's whole boundary must lie on it; a fin without a curve fails.
  return surface.IsAnalytic() || std::ranges::all_of(other.Fins(), [&](Fin fin) {
           const CurveUse use = fin.Geometry();
           const double reach = std::max(fin.Edge().Precision(), kLengthResolution);
           return use && GreatestDistance(*use.curve, use.interval, surface) <= reach;
         });
}

// Moves the face's SP-curves onto the surface of the face that is about to take them over.
void CarryFinCurves(Face from, Face to) {
  if (from.SurfaceTag() != to.SurfaceTag()) ProjectFinCurvesOnto(from, to.SurfaceTag());
}

// An apex needs its vertex; a sphere's pole does not.
bool MarksApex(Loop loop) {
  const SurfacePtr surface = loop.Face().Surface();
  const std::optional<Vec3> position = loop.IsolatedVertex().FindPosition();
  if (!surface || !position || surface->Kind() == SurfaceKind::kSphere) return false;
  const Uv uv = ClosestPoint(*surface, *position).uv;
  return surface->U().IsCollapsedAt(uv.u) || surface->V().IsCollapsedAt(uv.v);
}

void DropIfUnused(Vertex vertex) {
  // The loops go first, since losing them can leave the vertex an acorn. An apex loop is kept.
  for (Loop loop : vertex.IsolatedLoops()) {
    if (!MarksApex(loop)) KillLoop(loop);
  }
  if (vertex.IsAcorn()) KillVertex(vertex);
}

void RemoveFromFaces(Edge edge) {
  const Fin fin = YieldingFin(edge);
  const Fin mate = fin.Mate();
  const bool isBareBridge = edge.IsClosed() && !edge.Geometry() && fin.Loop().Fins().size() > 2;
  if (fin.Loop() != mate.Loop()) {
    if (mate.Face().SurfaceTag()) CarryFinCurves(fin.Face(), mate.Face());
    RemoveEdgeAndMerge(fin);
  } else if (isBareBridge) {
    KillEdge(edge);
  } else {
    // The fin and its mate lie in one loop here. If the mate follows directly, the loop turns back
    // at the fin's end, and the flag is the reverse of that for the other cases.
    SplitLoop(edge, fin.Next() != mate ? !fin.IsPositive() : fin.IsPositive());
  }
}

std::vector<CurveUse> CurvesOf(Edge edge) {
  std::vector<CurveUse> uses{edge.OwnCurve()};
  for (Fin fin : edge.Fins()) uses.push_back(fin.OwnCurve());
  std::erase_if(uses, [](const CurveUse& use) { return !use; });
  return uses;
}

Vec3 DirectionAwayFrom(Vertex vertex, Edge edge) {
  const CurveUse use = edge.Geometry().ReversedUnless(edge.Start() == vertex);
  return use.Tangent(use.StartParam());
}

// Whether the curves of `edge` go on smoothly through the vertex and all along `other`.
bool RunsOnAlong(Edge edge, Vertex vertex, Edge other) {
  const CurveUse onward = other.Geometry();
  if (!onward || !edge.Geometry() || edge.IsTolerant() != other.IsTolerant()) return false;
  // Both directions point away from the vertex, so on a smooth run they are opposite and one is
  // negated.
  if (AngleBetween(DirectionAwayFrom(vertex, edge), -DirectionAwayFrom(vertex, other)) >
      kSmoothJoin) {
    return false;
  }
  const double reach = std::max(edge.Precision(), kLengthResolution);
  return std::ranges::all_of(CurvesOf(edge), [&](const CurveUse& use) {
    const ParamRange& param = use.curve->Param();
    // A closed curve that is not periodic cannot be run through its ends, so a join there is
    // refused even where the shapes agree.
    const bool crossesSeam =
        param.IsClosed() && !param.periodic &&
        Distance(use.curve->Point(param.range.low), vertex.Position()) <= reach;
    return !crossesSeam && GreatestDistance(*onward.curve, onward.interval, *use.curve) <= reach;
  });
}

bool CanBecomeRing(Edge edge) {
  const std::vector<CurveUse> uses = CurvesOf(edge);
  const auto isPeriodic = [](const CurveUse& use) { return use.curve->Param().periodic; };
  return !uses.empty() && std::ranges::all_of(uses, isPeriodic) &&
         std::ranges::all_of(edge.Fins(), [](Fin fin) { return fin.Next() == fin; });
}

// Whether each fin of one edge is followed, across the vertex, by a fin of the other.
bool ShareAllCorners(Edge edge, Vertex vertex, Edge other) {
  // A closed edge meets the vertex at both ends, so one neighbour per fin would not describe it.
  // Edges without fins pass.
  if (edge.IsClosed() || other.IsClosed() || edge.FinCount() != other.FinCount()) return false;
  return std::ranges::all_of(edge.Fins(), [&](Fin fin) {
    return (fin.End() == vertex ? fin.Next() : fin.Previous()).Edge() == other;
  });
}

void DeleteIfNeedless(Vertex vertex, const std::set<Tag>& spared) {
  const std::vector<Edge> edges = vertex.Edges();
  if (!vertex.IsolatedLoops().empty()) return DropIfUnused(vertex);
  if (edges.size() == 1 && edges[0].IsClosed() && CanBecomeRing(edges[0])) {
    return MergeEdges(vertex, edges[0]);
  }
  if (edges.size() != 2 || !ShareAllCorners(edges[0], vertex, edges[1])) return;
  const auto [older, younger] = std::minmax(edges[0], edges[1]);
  // The older edge is tried first as the one to keep. The younger is kept only if the older is not
  // spared and the younger's curves reach along it.
  for (const auto& [kept, other] : {std::pair{older, younger}, std::pair{younger, older}}) {
    if (!spared.contains(other) && RunsOnAlong(kept, vertex, other))
      return MergeEdges(vertex, kept);
  }
}

void AddWithBoundary(Tag topol, Distinct<Edge>& edges, Distinct<Vertex>& vertices) {
  if (Is(topol, MX_CLASS_body)) {
    edges.AddAll(Body(topol).Edges());
    vertices.AddAll(Body(topol).Vertices());
  } else if (Is(topol, MX_CLASS_face)) {
    edges.AddAll(Face(topol).Edges());
    vertices.AddAll(Face(topol).Vertices());
  } else if (Is(topol, MX_CLASS_edge)) {
    edges.Add(Edge(topol));
    vertices.AddAll(Edge(topol).Vertices());
  } else {
    vertices.Add(Vertex(Checked(topol, MX_CLASS_vertex)));
  }
}

}  // namespace

bool IsRedundant(Edge edge) {
  if (edge.FinCount() != 2) return false;
  const Fin fin = YieldingFin(edge);
  const Face kept = fin.Mate().Face();
  if (fin.IsPositive() == fin.Mate().IsPositive()) return false;
  // YieldingFin prefers a face without a surface, so past this line both faces have one.
  if (!fin.Face().SurfaceTag()) return kept == fin.Face();
  // An edge that has lost its curve still has its vertices on both faces.
  const CurveUse use = edge.Geometry();
  std::optional<Vec3> common;
  if (use) {
    // The middle of the edge stands for all of it in the tests of facing and seam.
    common = use.PointAt(0.5);
  } else if (const std::vector<Vertex> ends = edge.Vertices();
             kept != fin.Face() && !ends.empty()) {
    common = ends.front().FindPosition();
  }
  if (!common) return kept == fin.Face();
  if (kept.Surface()->Kind() == SurfaceKind::kMesh) return false;
  return CanCarry(kept, fin.Face(), *common) && !IsOnHardSeam(*kept.Surface(), *common);
}

void DeleteEdge(Edge edge) {
  const Body body = edge.Body();
  // Read before the removal, after which the edge can no longer name its vertices.
  const std::vector<Vertex> ends = edge.Vertices();
  const bool isWire = edge.IsWire();
  if (isWire) {
    KillEdge(edge);
  } else {
    RequireFit(edge.FinCount() == 2, edge);
    const Face yielding = YieldingFin(edge).Face();
    const bool sharesSurface =
        yielding.SurfaceTag() == YieldingFin(edge).Mate().Face().SurfaceTag();
    // A ring without a curve between two faces gives IsRedundant no point to test, so a shared
    // surface is accepted on its own.
    Require(!yielding.SurfaceTag() || (sharesSurface && !edge.Geometry()) || IsRedundant(edge),
            MX_ERROR_request_refused, edge);
    RemoveFromFaces(edge);
  }
  for (Vertex vertex : ends) DropIfUnused(vertex);
  if (isWire) SettleBody(body);
}

void DeleteRedundant(std::span<const Tag> topols, const std::set<Tag>& spared) {
  Distinct<Edge> edges;
  Distinct<Vertex> vertices;
  for (const Tag topol : topols) AddWithBoundary(topol, edges, vertices);
  for (Edge edge : edges.Items()) {
    // Asked anew at each edge, since an earlier merge may have changed the faces beside it.
    if (spared.contains(edge) || !IsRedundant(edge)) continue;
    const Fin fin = YieldingFin(edge);
    // A spared face blocks the edge only if it would be lost; an edge with that face on both sides
    // may still go.
    if (fin.Face() != fin.Mate().Face() && spared.contains(fin.Face())) continue;
    RemoveFromFaces(edge);
  }
  for (Vertex vertex : vertices.Items()) {
    if (!spared.contains(vertex)) DeleteIfNeedless(vertex, spared);
  }
}

}  // namespace standin
