// The functions of vormel/euler.h.
#include <vormel/euler.h>

#include "capi/call.h"
#include "capi/values.h"
#include "model/geom.h"
#include "model/settings.h"
#include "topology/attach.h"
#include "topology/edit.h"
#include "topology/imprint_point.h"
#include "topology/regions.h"

using namespace standin;

namespace {

void HandOutMade(const VertexAndEdge& made, MX_VERTEX_t* vertex, MX_EDGE_t* edge) {
  SetOptional(vertex, made.vertex);
  SetOptional(edge, made.edge);
}

// kTwoFaces asks for different faces on the two sides of the edge, kTwoLoops for the same face on
// both. FinOnSide compares faces, not loops.
enum class Between { kTwoFaces, kTwoLoops };

// The positive or negative fin of an edge with two.
Fin FinOnSide(Edge edge, bool positive, Between between) {
  // The count is tested before Mate is used, since the mate is only the one other fin when there
  // are exactly two.
  RequireFit(edge.FinCount() == 2, edge);
  const Fin first = edge.FirstFin();
  // An edge with face F on both sides passes for kTwoLoops and is refused for kTwoFaces; one
  // between F and G goes the other way.
  RequireFit((first.Face() != first.Mate().Face()) == (between == Between::kTwoFaces), edge);
  // Relies on the two fins having opposite senses: if the first is not on the side asked for, its
  // mate must be.
  return first.IsPositive() == positive ? first : first.Mate();
}

// Ring and WithVertices are the two halves of one test. They keep the functions for ring edges and
// those for edges with vertices from taking each other's edges.
Edge Ring(Tag edge) {
  RequireFit(Edge(edge).IsRing(), edge);
  return Edge(edge);
}

Edge WithVertices(Tag edge) {
  RequireFit(!Edge(edge).IsRing(), edge);
  return Edge(edge);
}

// Merges one edge into another, which may belong to a different body. The order matters: fins are
// counted while each edge still has its own, and the bodies become one before the edges are
// joined.
void Glue(Edge survivor, Edge absorbed, bool sameDirection) {
  // MX_FIN_euler_glue also passes the first fin's own edge, and two of its fins may already share
  // an edge. There is nothing to join in either case.
  if (survivor == absorbed) return;
  const Body body = survivor.Body();
  // Two edges with one fin each give 1 + 1 = 2 and pass. With 2 + 1 = 3, the session must allow
  // general topology, and the body then becomes general.
  if (survivor.FinCount() + absorbed.FinCount() > 2) {
    Require(SessionSettings().generalTopology, MX_ERROR_too_many_faces_at_edge, absorbed);
    SetType(body, MX_BODY_type_general);
  }
  if (absorbed.Body() != body) AbsorbBody(body, absorbed.Body());
  DetachNominalCurve(absorbed, Leftover::kKeep);  // the caller decides what becomes of it
  JoinEdges(survivor, absorbed, sameDirection);
}

}  // namespace

MX_ERROR_t MX_EDGE_euler_split(MX_EDGE_t edge, MX_LOGICAL_t at_end, MX_VERTEX_t* new_vertex,
                               MX_EDGE_t* new_edge) {
  return Call(__func__, [&] { HandOutMade(SplitEdge(Edge(edge), at_end), new_vertex, new_edge); });
}

MX_ERROR_t MX_VERTEX_euler_merge_edges(MX_VERTEX_t vertex, MX_EDGE_t edge) {
  return Call(__func__, [&] { MergeEdges(Vertex(vertex), Edge(edge)); });
}

MX_ERROR_t MX_EDGE_euler_merge_vertices(MX_EDGE_t edge, MX_VERTEX_t vertex) {
  return Call(__func__,
              [&] { CollapseEdge(Edge(edge), Vertex(Checked(vertex, MX_CLASS_vertex))); });
}

MX_ERROR_t MX_VERTEX_euler_delete(MX_VERTEX_t vertex) {
  return Call(__func__, [&] { KillSpur(Vertex(vertex)); });
}

MX_ERROR_t MX_VERTEX_delete_acorn(int n_vertices, const MX_VERTEX_t* vertices) {
  return Call(__func__, [&] {
    for (Vertex vertex : HandlesOf<Vertex>(InTags(n_vertices, vertices, MX_CLASS_vertex))) {
      if (!IsLive(vertex)) continue;  // listed twice
      RequireFit(vertex.IsAcorn(), vertex);
      // The body and shell are read now, because the vertex can no longer be asked for them once
      // it is killed.
      const Body body = vertex.Body();
      const Shell shell(vertex.Data().shell);
      KillVertex(vertex);
      // The shell goes only when the vertex was the last thing in it. A shell with two acorns
      // outlives the first deletion and is killed with the second.
      if (shell && shell.Sides().empty() && shell.WireEdges().empty() && shell.Acorns().empty()) {
        KillShell(shell);
      }
      // Comes after the shell is dealt with, so that the type is settled on what is left of the
      // body.
      SettleType(body);
    }
  });
}

MX_ERROR_t MX_LOOP_euler_make_edge_face(MX_LOOP_t loop, MX_FIN_t from, MX_FIN_t to,
                                        MX_FACE_t* new_face, MX_EDGE_t* new_edge) {
  return Call(__func__, [&] {
    // Both ends of the new edge are places in the same loop, so the edge cuts the face in two.
    // MX_LOOP_euler_delete_make_edge is given two loops instead and joins them.
    const FaceAndEdge made = SplitFace({Loop(loop), Fin(from)}, {Loop(loop), Fin(to)});
    SetOptional(new_face, made.face);
    SetOptional(new_edge, made.edge);
  });
}

MX_ERROR_t MX_EDGE_euler_delete_with_face(MX_EDGE_t edge, MX_LOGICAL_t positive_side) {
  return Call(__func__, [&] {
    // The edge must have vertices and separate two faces. The fin passed on is how
    // RemoveEdgeAndMerge learns which side the caller chose.
    RemoveEdgeAndMerge(FinOnSide(WithVertices(edge), positive_side, Between::kTwoFaces));
  });
}

MX_ERROR_t MX_LOOP_euler_delete_make_edge(MX_LOOP_t first_loop, MX_FIN_t first_fin,
                                          MX_LOOP_t second_loop, MX_FIN_t second_fin,
                                          MX_EDGE_t* new_edge) {
  return Call(__func__, [&] {
    SetOptional(new_edge, JoinLoops({Loop(first_loop), Fin(first_fin)},
                                    {Loop(second_loop), Fin(second_fin)}));
  });
}

MX_ERROR_t MX_EDGE_euler_delete_make_loop(MX_EDGE_t edge, MX_LOGICAL_t at_end,
                                          MX_LOOP_t* new_loop) {
  return Call(__func__, [&] { SetOptional(new_loop, SplitLoop(Edge(edge), at_end)); });
}

MX_ERROR_t MX_EDGE_euler_delete_with_loop(MX_EDGE_t edge, MX_LOGICAL_t positive_side) {
  return Call(__func__, [&] {
    // Takes the edge without a ring test. MX_EDGE_euler_delete_ring_loop is the variant that
    // insists on a ring.
    RemoveEdgeAndMerge(FinOnSide(Edge(edge), positive_side, Between::kTwoLoops));
  });
}

MX_ERROR_t MX_FACE_euler_make_ring_face(MX_FACE_t face, MX_FACE_t* new_face) {
  return Call(__func__, [&] { SetOptional(new_face, MakeRingFace(Face(face)).face); });
}

MX_ERROR_t MX_EDGE_euler_delete_ring_face(MX_EDGE_t edge, MX_LOGICAL_t positive_side) {
  return Call(__func__, [&] {
    // The counterpart of MX_EDGE_euler_delete_with_face for a ring edge, with the same demand for
    // a different face on each side.
    RemoveEdgeAndMerge(FinOnSide(Ring(edge), positive_side, Between::kTwoFaces));
  });
}

MX_ERROR_t MX_EDGE_euler_delete_ring_loop(MX_EDGE_t edge) {
  // The caller has no choice of side here, so the positive fin is passed. Both fins lie in one
  // face.
  return Call(__func__,
              [&] { RemoveEdgeAndMerge(FinOnSide(Ring(edge), true, Between::kTwoLoops)); });
}

MX_ERROR_t MX_FACE_euler_make_loop(MX_FACE_t face, MX_LOOP_t* new_loop) {
  return Call(__func__, [&] { SetOptional(new_loop, MakeVertexLoop(Face(face))); });
}

MX_ERROR_t MX_LOOP_euler_delete_isolated(MX_LOOP_t loop) {
  return Call(__func__, [&] { KillVertexLoop(Loop(loop)); });
}

MX_ERROR_t MX_LOOP_euler_transfer(MX_LOOP_t loop, MX_FACE_t face) {
  return Call(__func__, [&] {
    // A loop can only move between faces of one body. Nothing has been changed yet when this
    // refuses.
    RequireFit(Loop(loop).Body() == Face(face).Body(), face);
    // A loop that is already in the face is left alone, and the call still succeeds.
    if (Loop(loop).Face() != face) MoveLoop(Loop(loop), Face(face));
  });
}

MX_ERROR_t MX_EDGE_euler_close_zip(MX_EDGE_t kept, MX_EDGE_t absorbed) {
  return Call(__func__, [&] { CloseZip(Edge(kept), Edge(absorbed)); });
}

MX_ERROR_t MX_EDGE_euler_open_zip(MX_EDGE_t edge, MX_FIN_t fin, MX_VERTEX_t* new_vertex,
                                  MX_EDGE_t* new_edge) {
  return Call(__func__, [&] { HandOutMade(OpenZip(Edge(edge), Fin(fin)), new_vertex, new_edge); });
}

MX_ERROR_t MX_FACE_euler_unslit(MX_FACE_t face, MX_EDGE_t kept) {
  return Call(__func__, [&] { Unslit(Face(face), Edge(Checked(kept, MX_CLASS_edge))); });
}

MX_ERROR_t MX_FIN_euler_glue(int n_fins, const MX_FIN_t* fins, MX_LOGICAL_t same_direction) {
  return Call(__func__, [&] {
    const std::vector<Fin> glued = HandlesOf<Fin>(InTags(n_fins, fins, MX_CLASS_fin));
    // One fin has nothing to be glued to, and with an empty list front() below would be undefined.
    Require(glued.size() >= 2, MX_ERROR_unsuitable_entities);
    // Everything is glued to the first fin's edge. With three fins a, b and c on edges of one fin
    // each, b brings that edge to two fins, and c then needs general topology.
    for (Fin fin : glued) Glue(glued.front().Edge(), fin.Edge(), same_direction);
    // Done once, after the last join. The first fin's edge is the survivor, so its body is the one
    // that has absorbed the others.
    RebuildRegions(glued.front().Body());
  });
}

MX_ERROR_t MX_EDGE_reverse(MX_EDGE_t edge) {
  return Call(__func__, [&] {
    const Edge reversed(edge);
    // The link and the contradiction are read before ReverseEdge, since both describe the edge in
    // its old direction.
    const CurveLink nominal = reversed.Data().nominal;
    const bool wasContradicted = reversed.ContradictsNominalCurve();
    ReverseEdge(reversed);
    // An edge that ran against its nominal curve gets its old link back with the old sense, so
    // that turning the edge is what brings the two into line. Otherwise the link stays as
    // ReverseEdge leaves it.
    if (wasContradicted) SetNominalCurve(reversed, nominal.curve, nominal.sense);
  });
}

MX_ERROR_t MX_EDGE_imprint_point(MX_EDGE_t edge, MX_POINT_t point, MX_VERTEX_t* new_vertex,
                                 MX_EDGE_t* new_edge) {
  return Call(__func__, [&] {
    HandOutMade(ImprintPoint(Edge(edge), PositionOf(point)), new_vertex, new_edge);
  });
}

MX_ERROR_t MX_EDGE_split_at_param(MX_EDGE_t edge, double parameter, MX_VERTEX_t* new_vertex,
                                  MX_EDGE_t* new_edge) {
  return Call(__func__, [&] {
    HandOutMade(SplitAtParam(Edge(edge), InParam(parameter)), new_vertex, new_edge);
  });
}

MX_ERROR_t MX_FACE_imprint_point(MX_FACE_t face, MX_POINT_t point, MX_VERTEX_t* new_vertex) {
  // The Face handle picks another overload of ImprintPoint than the Edge one above. This one makes
  // a vertex but no edge.
  return Call(__func__,
              [&] { SetOptional(new_vertex, ImprintPoint(Face(face), PositionOf(point))); });
}
