// The functions of vormel/topology.h.
#include <vormel/topology.h>

#include "capi/call.h"
#include "topology/distinct.h"
#include "topology/handles.h"

using namespace standin;

namespace {

std::vector<Edge> EdgeOfEach(const std::vector<Fin>& fins) {
  std::vector<Edge> edges;
  for (Fin fin : fins) edges.push_back(fin.Edge());
  return edges;
}

std::vector<Face> FaceOfEach(const std::vector<Fin>& fins) {
  std::vector<Face> faces;
  for (Fin fin : fins) faces.push_back(fin.Face());
  return faces;
}

std::vector<Face> AdjacentFaces(const std::vector<Face>& faces, bool acrossVertices) {
  Distinct<Face> met;
  met.AddAll(faces);
  const std::size_t givenCount = met.Items().size();
  for (Face face : faces) {
    for (Edge edge : face.Edges()) met.AddAll(edge.Faces());
    if (!acrossVertices) continue;
    for (Vertex vertex : face.Vertices()) met.AddAll(vertex.Faces());
  }
  return {met.Items().begin() + givenCount, met.Items().end()};
}

// The edges with a fin in the first face and another fin in the second.
std::vector<Edge> CommonEdges(Face first, Face second) {
  Distinct<Edge> edges;
  for (Fin fin : first.Fins()) {
    for (Fin other : fin.Edge().Fins()) {
      if (other != fin && other.Face() == second) edges.Add(fin.Edge());
    }
  }
  return edges.Take();
}

MX_FIN_type_t TypeOf(Fin fin) {
  MX_FIN_type_t type = MX_FIN_type_ordinary;
  for (Fin other : fin.Edge().Fins()) {
    if (other == fin || other.Face() != fin.Face()) continue;
    if (other.Loop() == fin.Loop()) return MX_FIN_type_wire;
    type = MX_FIN_type_bridge;
  }
  return type;
}

MX_EDGE_type_t TypeOf(Edge edge) {
  constexpr MX_EDGE_fins_t kByFinCount[] = {MX_EDGE_fins_wire, MX_EDGE_fins_laminar,
                                            MX_EDGE_fins_manifold, MX_EDGE_fins_general};
  MX_EDGE_ends_t ends = MX_EDGE_ends_open;
  if (edge.IsClosed()) ends = edge.IsRing() ? MX_EDGE_ends_ring : MX_EDGE_ends_closed;
  return {ends, edge.FinCount(), kByFinCount[std::min(edge.FinCount(), 3)]};
}

void SetPair(Tag* pair, Tag first, Tag second) {
  Out(pair) = first;
  pair[1] = second;
}

}  // namespace

MX_ERROR_t MX_FACE_ask_body(MX_FACE_t face, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Face(face).Body(); });
}

MX_ERROR_t MX_FACE_ask_next_in_body(MX_FACE_t face, MX_FACE_t* next) {
  return Call(__func__, [&] { Out(next) = FacesOfBody::Next(face); });
}

MX_ERROR_t MX_FACE_ask_shells(MX_FACE_t face, MX_SHELL_t shells[2]) {
  return Call(__func__, [&] { SetPair(shells, Face(face).BackShell(), Face(face).FrontShell()); });
}

MX_ERROR_t MX_FACE_ask_loops(MX_FACE_t face, int* n_loops, MX_LOOP_t** loops) {
  return Call(__func__, [&] { HandOut(Face(face).Loops(), n_loops, loops); });
}

MX_ERROR_t MX_FACE_ask_edges(MX_FACE_t face, int* n_edges, MX_EDGE_t** edges) {
  return Call(__func__, [&] { HandOut(EdgeOfEach(Face(face).Fins()), n_edges, edges); });
}

MX_ERROR_t MX_FACE_ask_vertices(MX_FACE_t face, int* n_vertices, MX_VERTEX_t** vertices) {
  return Call(__func__, [&] { HandOut(Face(face).Vertices(), n_vertices, vertices); });
}

MX_ERROR_t MX_FACE_ask_faces_adjacent(int n_faces, const MX_FACE_t* faces,
                                      const MX_FACE_ask_faces_adjacent_o_t* options,
                                      int* n_adjacent, MX_FACE_t** adjacent) {
  return Call(__func__, [&] {
    const std::vector<Face> given = HandlesOf<Face>(InTags(n_faces, faces, MX_CLASS_face));
    HandOut(AdjacentFaces(given, In(options).across_vertices), n_adjacent, adjacent);
  });
}

MX_ERROR_t MX_FACE_find_edges_common(MX_FACE_t first, MX_FACE_t second, int* n_edges,
                                     MX_EDGE_t** edges) {
  return Call(__func__, [&] {
    HandOut(CommonEdges(Face(first), Face(Checked(second, MX_CLASS_face))), n_edges, edges);
  });
}

MX_ERROR_t MX_LOOP_ask_body(MX_LOOP_t loop, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Loop(loop).Body(); });
}

MX_ERROR_t MX_LOOP_ask_face(MX_LOOP_t loop, MX_FACE_t* face) {
  return Call(__func__, [&] { Out(face) = Loop(loop).Face(); });
}

MX_ERROR_t MX_LOOP_is_isolated(MX_LOOP_t loop, MX_LOGICAL_t* is_isolated) {
  return Call(__func__, [&] { Out(is_isolated) = Loop(loop).IsIsolated(); });
}

MX_ERROR_t MX_LOOP_ask_first_fin(MX_LOOP_t loop, MX_FIN_t* fin) {
  return Call(__func__, [&] { Out(fin) = Loop(loop).FirstFin(); });
}

MX_ERROR_t MX_LOOP_ask_fins(MX_LOOP_t loop, int* n_fins, MX_FIN_t** fins) {
  return Call(__func__, [&] { HandOut(Loop(loop).Fins(), n_fins, fins); });
}

MX_ERROR_t MX_LOOP_ask_edges(MX_LOOP_t loop, int* n_edges, MX_EDGE_t** edges) {
  return Call(__func__, [&] { HandOut(EdgeOfEach(Loop(loop).Fins()), n_edges, edges); });
}

MX_ERROR_t MX_LOOP_ask_vertices(MX_LOOP_t loop, int* n_vertices, MX_VERTEX_t** vertices) {
  return Call(__func__, [&] { HandOut(Loop(loop).Vertices(), n_vertices, vertices); });
}

MX_ERROR_t MX_FIN_ask_body(MX_FIN_t fin, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Fin(fin).Body(); });
}

MX_ERROR_t MX_FIN_ask_face(MX_FIN_t fin, MX_FACE_t* face) {
  return Call(__func__, [&] { Out(face) = Fin(fin).Face(); });
}

MX_ERROR_t MX_FIN_ask_loop(MX_FIN_t fin, MX_LOOP_t* loop) {
  return Call(__func__, [&] { Out(loop) = Fin(fin).Loop(); });
}

MX_ERROR_t MX_FIN_ask_edge(MX_FIN_t fin, MX_EDGE_t* edge) {
  return Call(__func__, [&] { Out(edge) = Fin(fin).Edge(); });
}

MX_ERROR_t MX_FIN_is_positive(MX_FIN_t fin, MX_LOGICAL_t* is_positive) {
  return Call(__func__, [&] { Out(is_positive) = Fin(fin).IsPositive(); });
}

MX_ERROR_t MX_FIN_ask_next_in_loop(MX_FIN_t fin, MX_FIN_t* next) {
  return Call(__func__, [&] { Out(next) = Fin(fin).Next(); });
}

MX_ERROR_t MX_FIN_ask_previous_in_loop(MX_FIN_t fin, MX_FIN_t* previous) {
  return Call(__func__, [&] { Out(previous) = Fin(fin).Previous(); });
}

MX_ERROR_t MX_FIN_ask_next_of_edge(MX_FIN_t fin, MX_FIN_t* next) {
  return Call(__func__, [&] { Out(next) = Fin(fin).NextOfEdge(); });
}

MX_ERROR_t MX_FIN_ask_type(MX_FIN_t fin, MX_FIN_type_t* type) {
  return Call(__func__, [&] { Out(type) = TypeOf(Fin(fin)); });
}

MX_ERROR_t MX_EDGE_ask_body(MX_EDGE_t edge, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Edge(edge).Body(); });
}

MX_ERROR_t MX_EDGE_ask_fins(MX_EDGE_t edge, int* n_fins, MX_FIN_t** fins) {
  return Call(__func__, [&] { HandOut(Edge(edge).Data().fins, n_fins, fins); });
}

MX_ERROR_t MX_EDGE_ask_first_fin(MX_EDGE_t edge, MX_FIN_t* fin) {
  return Call(__func__, [&] { Out(fin) = Edge(edge).FirstFin(); });
}

MX_ERROR_t MX_EDGE_ask_faces(MX_EDGE_t edge, int* n_faces, MX_FACE_t** faces) {
  return Call(__func__, [&] { HandOut(FaceOfEach(Edge(edge).Fins()), n_faces, faces); });
}

MX_ERROR_t MX_EDGE_ask_vertices(MX_EDGE_t edge, MX_VERTEX_t vertices[2]) {
  return Call(__func__, [&] { SetPair(vertices, Edge(edge).Start(), Edge(edge).End()); });
}

MX_ERROR_t MX_EDGE_ask_type(MX_EDGE_t edge, MX_EDGE_type_t* type) {
  return Call(__func__, [&] { Out(type) = TypeOf(Edge(edge)); });
}

MX_ERROR_t MX_VERTEX_ask_body(MX_VERTEX_t vertex, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Vertex(vertex).Body(); });
}

MX_ERROR_t MX_VERTEX_ask_faces(MX_VERTEX_t vertex, int* n_faces, MX_FACE_t** faces) {
  return Call(__func__, [&] { HandOut(Vertex(vertex).Faces(), n_faces, faces); });
}

MX_ERROR_t MX_VERTEX_ask_isolated_loops(MX_VERTEX_t vertex, int* n_loops, MX_LOOP_t** loops) {
  return Call(__func__, [&] { HandOut(Vertex(vertex).IsolatedLoops(), n_loops, loops); });
}

MX_ERROR_t MX_VERTEX_ask_oriented_edges(MX_VERTEX_t vertex, int* n_edges, MX_EDGE_t** edges,
                                        MX_LOGICAL_t** ends_here) {
  return Call(__func__, [&] {
    const std::vector<EdgeEnd> ends = Vertex(vertex).FanEnds();
    std::vector<Edge> around;
    around.reserve(ends.size());
    for (const EdgeEnd& end : ends) around.push_back(end.edge);
    HandOut(around, n_edges, edges);
    if (!ends_here) return;
    std::vector<MX_LOGICAL_t> ending;
    ending.reserve(ends.size());
    for (const EdgeEnd& end : ends) ending.push_back(end.atEnd);
    HandOut(ending, ends_here);
  });
}
