/*
 * Tells facets from ordinary geometry by collecting two flags in a Tally. TallyOwn feeds it what
 * the entity carries, according to its class, and OverallCategory adds the neighbours on top. The
 * flags are never cleared, so meeting a face or edge twice does no harm, but the effect of a point
 * depends on what was tallied before it.
 */
#include "topology/category.h"

#include "model/geom.h"
#include "topology/handles.h"

namespace standin {
namespace {

class Tally {
 public:
  void Add(Face face) { Count(face.SurfaceTag(), Is(face.SurfaceTag(), MX_CLASS_mesh)); }
  void Add(Fin fin) { AddCurve(fin.Data().own.curve); }

  void Add(Edge edge) {
    AddCurve(edge.Data().own.curve);
    AddAll(edge.Fins());
  }

  template <class H>
  void AddAll(const std::vector<H>& members) {
    for (H member : members) Add(member);
  }

  void AddFaceAndEdges(Face face) {
    Add(face);
    AddAll(face.Edges());
  }

  void AddPointIfAlone(Vertex vertex) {
    // After a mesh the point is passed over, as it would turn mesh into mixed: a body of mesh
    // faces whose vertices have points stays mesh.
    if (!hasMesh_) Count(vertex.PointTag(), false);
  }

  MX_CATEGORY_t Category() const {
    if (hasMesh_) return hasOrdinary_ ? MX_CATEGORY_mixed : MX_CATEGORY_mesh;
    return hasOrdinary_ ? MX_CATEGORY_ordinary : MX_CATEGORY_none;
  }

 private:
  // A trimmed curve is judged by the curve it trims.
  void AddCurve(Tag curve) { Count(curve, Is(BasisOf(curve), MX_CLASS_pline)); }

  void Count(Tag geometry, bool isMesh) {
    // Tag 0 leaves both flags alone, so topology that is bare throughout ends as none.
    if (geometry) (isMesh ? hasMesh_ : hasOrdinary_) = true;
  }

  bool hasOrdinary_ = false;
  bool hasMesh_ = false;
};

void AddShell(Shell shell, Tally& tally) {
  for (const FaceSide& side : shell.Sides()) tally.AddFaceAndEdges(side.face);
  tally.AddAll(shell.WireEdges());
  for (Vertex acorn : shell.Acorns()) tally.AddPointIfAlone(acorn);
}

Tally TallyOwn(Tag topology) {
  Tally tally;
  switch (ClassOf(Checked(topology, MX_CLASS_topol))) {
    case MX_CLASS_body:
      tally.AddAll(Body(topology).Faces());
      tally.AddAll(Body(topology).Edges());
      for (Vertex vertex : Body(topology).Vertices()) tally.AddPointIfAlone(vertex);
      break;
    case MX_CLASS_region:
      for (Shell shell : Region(topology).Shells()) AddShell(shell, tally);
      break;
    case MX_CLASS_shell: AddShell(Shell(topology), tally); break;
    case MX_CLASS_face: tally.Add(Face(topology)); break;
    case MX_CLASS_loop:
      for (Fin fin : Loop(topology).Fins()) tally.Add(fin.Edge());
      break;
    case MX_CLASS_fin: tally.Add(Fin(topology)); break;
    case MX_CLASS_edge: tally.Add(Edge(topology)); break;
    default: tally.AddPointIfAlone(Vertex(topology));
  }
  return tally;
}

}  // namespace

MX_CATEGORY_t OwnCategory(Tag topology) { return TallyOwn(topology).Category(); }

MX_CATEGORY_t OverallCategory(Tag topology) {
  // TallyOwn would count a vertex's point before its faces, and mesh faces would then give mixed.
  // The vertex therefore starts with an empty tally and adds its point last.
  Tally tally = Is(topology, MX_CLASS_vertex) ? Tally() : TallyOwn(topology);
  // Bodies, regions and shells need no case, since TallyOwn has already gone through their faces
  // and edges.
  switch (ClassOf(topology)) {
    case MX_CLASS_face: tally.AddAll(Face(topology).Edges()); break;
    case MX_CLASS_loop: tally.Add(Loop(topology).Face()); break;
    case MX_CLASS_fin:
      tally.Add(Fin(topology).Edge());
      tally.Add(Fin(topology).Face());
      break;
    case MX_CLASS_edge: tally.AddAll(Edge(topology).Faces()); break;
    case MX_CLASS_vertex:
      tally.AddAll(Vertex(topology).Edges());
      tally.AddAll(Vertex(topology).Faces());
      tally.AddPointIfAlone(Vertex(topology));
      break;
  }
  return tally.Category();
}

}  // namespace standin
