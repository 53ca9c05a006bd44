/*
 * Divides a body by handing the faces, edges and vertices of its pieces to new bodies, so that
 * they keep their tags. The regions are rebuilt before the independent pieces are sought, since
 * these depend on which sides look into the same solid region. Distribute() moves the pieces, ends
 * the sharing of geometry and makes regions solid again from the sides noted beforehand.
 * SplitIntoManifoldBodies() first gives twins to edges, then to vertices, where lumps or sheets
 * touch, so that these fall apart into pieces.
 */
#include "modelling/body_division.h"

#include <map>
#include <set>

#include "model/events.h"
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/copy.h"
#include "topology/disjoint_sets.h"
#include "topology/edit.h"
#include "topology/regions.h"

namespace standin {
namespace {

bool LooksIntoSolid(FaceSide side) { return side.Shell() && side.Shell().Region().IsSolid(); }

// The sides at which a solid region ends. A face that floats in one has none.
std::vector<FaceSide> MaterialSides(std::span<const Face> faces) {
  std::vector<FaceSide> sides;
  for (Face face : faces) {
    for (const bool front : {false, true}) {
      if (!LooksIntoSolid({face, front})) continue;
      const Shell opposite = FaceSide{face, !front}.Shell();
      // So a face gives no side if it is a sheet or floats in one solid, one if it bounds a solid,
      // and two if it parts two solids.
      if (opposite && opposite.Region() == FaceSide{face, front}.Shell().Region()) continue;
      sides.push_back({face, front});
    }
  }
  return sides;
}

// The connected pieces, with those that bound one solid region taken together.
std::vector<Piece> IndependentPieces(Body body) {
  const std::vector<Piece> connected = ConnectedPieces(body);
  DisjointSets together(connected.size());
  std::map<Tag, int> firstAtRegion;
  for (int index = 0; index < std::ssize(connected); ++index) {
    for (const FaceSide& side : MaterialSides(connected[index].faces)) {
      // The first piece at a region is remembered and each later one joins it. A block with a
      // cavity has two connected pieces, 0 and 1, that both look into its one solid region, so
      // they end in one set.
      together.Unite(index, firstAtRegion.try_emplace(side.Shell().Region(), index).first->second);
    }
  }
  const auto append = [](auto& to, const auto& from) {
    to.insert(to.end(), from.begin(), from.end());
  };
  std::vector<Piece> pieces;
  for (const std::vector<int>& set : together.Sets()) {
    Piece& piece = pieces.emplace_back();
    for (const int index : set) {
      append(piece.faces, connected[index].faces);
      append(piece.edges, connected[index].edges);
      append(piece.vertices, connected[index].vertices);
    }
  }
  return pieces;
}

void ReplaceGeometryWithCopies(Body body) {
  GeomCopies copies;
  const auto copy = [&](Tag geometry) {
    return CopyGeom(geometry, copies, CopyDepth::kEverything);
  };
  for (Fin fin : body.Fins()) {
    if (const CurveUse use = fin.OwnCurve()) SetCurve(fin, copy(use.tag), use.sense, use.interval);
  }
  for (Edge edge : body.Edges()) {
    const CurveLink own = edge.Data().own, nominal = edge.Data().nominal;
    SetCurve(edge, copy(own.curve), own.sense, own.interval);
    SetNominalCurve(edge, copy(nominal.curve), nominal.sense, nominal.interval);
  }
  for (Face face : body.Faces()) SetSurface(face, copy(face.SurfaceTag()), face.Sense());
}

// Geometry belongs to one body only.
void EndSharing(std::span<const Body> bodies) {
  std::set<Tag> taken;
  for (Body body : bodies) {
    const std::vector<Tag> geometry = GeometryOf(body);
    if (std::ranges::any_of(geometry, [&](Tag tag) { return taken.contains(tag); })) {
      ReplaceGeometryWithCopies(body);
    }
    // Asked again, since the body may now have copies in place of the geometry listed above.
    std::ranges::copy(GeometryOf(body), std::inserter(taken, taken.end()));
  }
}

// Gives each piece a body of its fitting type, in which the same sides look into material.
std::vector<Body> Distribute(Body body, const std::vector<Piece>& pieces) {
  // Noted now, because the regions are rebuilt below with Solidity::kNone. The faces keep their
  // tags when they move, so the sides can still be looked up afterwards.
  const std::vector<FaceSide> materialSides = MaterialSides(body.Faces());
  std::vector<Body> bodies = {body};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    bodies.push_back(MakeBody(body.Type()));
    MoveToBody(bodies.back(), pieces[i].faces, pieces[i].edges, pieces[i].vertices);
    OnSplit(body, bodies.back());
  }
  EndSharing(bodies);
  for (Body piece : bodies) RebuildRegions(piece, Solidity::kNone);
  for (const FaceSide& side : materialSides) {
    const Region region = side.Shell().Region();
    if (region != region.Body().Outside()) SetSolid(region, true);
  }
  for (Body piece : bodies) SetType(piece, FittingType(piece));
  return bodies;
}

// The fins of an edge in the groups that are to share an edge: the two round each wedge of
// material, and every other fin alone.
std::vector<std::vector<Fin>> ManifoldGroups(Edge edge) {
  const std::vector<Fin> fins = FinsAround(edge);
  std::vector<Fin> bounding;
  std::vector<std::vector<Fin>> groups;
  for (Fin fin : fins) {
    const Face face[] = {fin.Face()};
    if (MaterialSides(face).empty()) {
      groups.push_back({fin});
    } else {
      bounding.push_back(fin);
    }
  }
  // Needs faces with at most one material side, which SplitIntoManifoldBodies() sees to. Where two
  // blocks touch along an edge, four fins bound material; if it lies after fins 0 and 2, the
  // groups are {0, 1} and {2, 3}. The remainder closes a wedge between the last fin and the first.
  for (std::size_t i = 0; i < bounding.size(); ++i) {
    // The front of a positive fin's face looks towards the next fin.
    if (!LooksIntoSolid({bounding[i].Face(), bounding[i].IsPositive()})) continue;
    groups.push_back({bounding[i], bounding[(i + 1) % bounding.size()]});
  }
  return groups;
}

void SeparateFins(Edge edge) {
  const std::vector<std::vector<Fin>> groups = ManifoldGroups(edge);
  const CurveLink own = edge.Data().own, nominal = edge.Data().nominal;
  // The first group keeps the edge, so an edge with a single group stays as it is.
  for (std::size_t i = 1; i < groups.size(); ++i) {
    const Edge twin = MakeEdge(edge.Body(), edge.Start(), edge.End());
    SetCurve(twin, CopyGeom(own.curve), own.sense, own.interval);
    SetNominalCurve(twin, CopyGeom(nominal.curve), nominal.sense, nominal.interval);
    StorePrecision(twin, edge.Precision());
    for (Fin fin : groups[i]) MoveFin(fin, twin, fin.IsPositive());
    OnSplit(edge, twin);
  }
}

Vertex MakeTwin(Vertex vertex) {
  const Vertex twin = MakeVertex(vertex.Body());
  SetPoint(twin, CopyGeom(vertex.PointTag()));
  StorePrecision(twin, vertex.Precision());
  OnSplit(vertex, twin);
  return twin;
}

void SeparateFans(Vertex vertex) {
  const std::vector<std::vector<EdgeEnd>> fans = vertex.Fans();
  for (std::size_t i = 1; i < fans.size(); ++i) {
    const Vertex twin = MakeTwin(vertex);
    for (EdgeEnd end : fans[i]) SetVertex(end, twin);
  }
  const std::vector<Loop> loops = vertex.IsolatedLoops();
  // One user keeps the vertex: the first fan if there is one, else the first loop. With two fans
  // and one loop, fan 1 and loop 0 get twins.
  for (std::size_t i = fans.empty() ? 1 : 0; i < loops.size(); ++i) {
    SetIsolatedVertex(loops[i], MakeTwin(vertex));
  }
}

}  // namespace

std::vector<Body> Disjoin(Body body) {
  if (ConnectedPieces(body).size() <= 1) return {body};
  RebuildRegions(body);
  // Asked before Distribute(), which sets the type of the given body too.
  const bool wasGeneral = body.IsGeneral();
  const std::vector<Body> bodies = Distribute(body, IndependentPieces(body));
  for (Body piece : bodies) {
    if (wasGeneral) SetType(piece, MX_BODY_type_general);
  }
  return bodies;
}

std::vector<Body> SplitIntoManifoldBodies(Body body) {
  RebuildRegions(body);
  for (const Face face : body.Faces()) {
    Require(MaterialSides({&face, 1}).size() < 2, MX_ERROR_not_supported, face);
  }
  TurnFacesOutwards(body);
  for (const auto& [topology, reason] : GeneralFeatures(body)) {
    if (reason == MX_GENERAL_non_manifold_edge || reason == MX_GENERAL_misoriented_edge) {
      SeparateFins(Edge(topology));
    }
  }
  // The edges come first because a shared edge ties its faces into one fan: two blocks that touch
  // along an edge show separate fans at its ends only once the edge has a twin.
  for (Vertex vertex : body.Vertices()) {
    // A vertex without faces is left alone while no more than two fans meet there, so a wire that
    // passes through it stays whole.
    const bool isInPlainWire = vertex.Faces().empty() && vertex.Fans().size() <= 2;
    if (!isInPlainWire) SeparateFans(vertex);
  }
  return Distribute(body, IndependentPieces(body));
}

}  // namespace standin
