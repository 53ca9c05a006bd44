/*
 * Answers questions about the topology of one face by passing kernel queries to the shared Collect
 * and AskCount helpers. Fins, and edges in loop order, are gathered through the face's loops by
 * CollectOfLoops; the other lists come from the face directly. The remaining functions filter
 * these lists or insist on a single entry, and pass on the code of a query that fails.
 */
#include "kernel/face/topology.h"

#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/edge/type.h"
#include "kernel/loop/topology.h"
#include "kernel/select.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

template <class Query, class Container>
int CollectOfLoops(Query query, MX_FACE_t face, Container& output) {
  // Cleared before the loops are asked for, so a failure there leaves no entries from an earlier
  // call.
  output.clear();
  std::vector<int> loops;
  if (const int code = AskLoopsVector(face, loops)) return code;
  return CollectOfAll(query, loops, output);
}

}  // namespace

int CountLoops(MX_FACE_t face, int& count) { return AskCount(MX_FACE_ask_loops, face, count); }

int CountEdges(MX_FACE_t face, int& count) { return AskCount(MX_FACE_ask_edges, face, count); }

int CountVertices(MX_FACE_t face, int& count) {
  return AskCount(MX_FACE_ask_vertices, face, count);
}

// The count is of list entries, so a seam adds two. A tube whose two end circles are open and
// whose side has one seam gives 2: the circles have one fin each and are left out.
int CountEdgesNotOfType3701(MX_FACE_t face, int& count) {
  count = 0;
  std::vector<int> edges;
  if (const int code = AskEdgesVector(face, edges)) return code;
  for (const MX_EDGE_t edge : edges) {
    bool hasOneFin = false;
    if (const int code = Edge::IsType3701(edge, hasOneFin)) return code;
    if (!hasOneFin) ++count;
  }
  return MX_ERROR_none;
}

int AskLoopsVector(MX_FACE_t face, std::vector<int>& loops, LoopFilter filter) {
  // The filter runs whatever the code is. With the default filter neither test is made and nothing
  // is removed.
  const int code = Collect(MX_FACE_ask_loops, face, loops);
  std::erase_if(loops, [filter](MX_LOOP_t loop) {
    return (filter.skipIsolated && Passes(Loop::IsIsolated, loop)) ||
           (filter.skipLaminar && Passes(Loop::AreAllEdgesLaminar, loop));
  });
  return code;
}

int AskLoopsSetCleared(MX_FACE_t face, std::set<int>& loops) {
  return Collect(MX_FACE_ask_loops, face, loops);
}

int AskLoopsOfType(MX_FACE_t face, std::vector<int>& loops) {
  const int code = AskLoopsVector(face, loops);
  // The test is negated here, so a loop that cannot be tested is dropped, whereas AskLoopsVector
  // keeps such a loop.
  std::erase_if(loops, [](MX_LOOP_t loop) { return !Passes(Loop::IsType5410, loop); });
  return code;
}

int AskOnlyLoop(MX_FACE_t face, MX_LOOP_t& loop) {
  loop = MX_ENTITY_null;
  std::vector<int> loops;
  if (const int code = AskLoopsVector(face, loops)) return code;
  // A face without loops is refused in the same way as one with several.
  if (loops.size() != 1) return MX_ERROR_no_unique_answer;
  loop = loops.front();
  return MX_ERROR_none;
}

int FindOuterLoop(MX_FACE_t face, MX_LOOP_t& loop) {
  const MX_FACE_find_outer_loop_o_t options{.o_t_version = 1};
  return MX_FACE_find_outer_loop(face, &options, &loop);
}

int AskFinsVector(MX_FACE_t face, std::vector<int>& fins) {
  return CollectOfLoops(MX_LOOP_ask_fins, face, fins);
}

int AskFinsSet(MX_FACE_t face, std::set<int>& fins) {
  return CollectOfLoops(MX_LOOP_ask_fins, face, fins);
}

int AskEdgesVector(MX_FACE_t face, std::vector<int>& edges) {
  return Collect(MX_FACE_ask_edges, face, edges);
}

int AskEdgesSet(MX_FACE_t face, std::set<int>& edges, Existing existing) {
  return Collect(MX_FACE_ask_edges, face, edges, existing);
}

int AskLoopEdgesVector(MX_FACE_t face, std::vector<int>& edges) {
  const int code = CollectOfLoops(MX_LOOP_ask_edges, face, edges);
  // A failure at a later loop may come after earlier loops have added their edges, so the partial
  // list is thrown away. The fin queries above do not do this.
  if (code != MX_ERROR_none) edges.clear();
  return code;
}

int AskEdgesOfType3701(MX_FACE_t face, std::vector<int>& edges) {
  edges.clear();
  std::vector<int> all;
  if (const int code = AskEdgesVector(face, all)) return code;
  return SelectWhere(all, Edge::IsType3701, edges);
}

int AskOnlyEdge(MX_FACE_t face, MX_EDGE_t& edge) {
  std::vector<int> edges;
  if (const int code = AskEdgesVector(face, edges)) return code;
  // This too counts list entries: a face whose only edge is a seam has two and is refused.
  if (edges.size() != 1) return MX_ERROR_unsuitable_entity;
  edge = edges.front();
  return MX_ERROR_none;
}

int AskEdgesAtVerticesSet(MX_FACE_t face, std::set<int>& edges) {
  edges.clear();
  std::set<int> vertices;
  if (const int code = AskVerticesSet(face, vertices)) return code;
  if (const int code = Vertex::AskEdgesOfVerticesSetFrom(vertices, edges)) return code;
  // The edges found through the vertices must be kept, as clearing would lose the neighbours'
  // edges. This step still adds something: a closed edge without a vertex cannot be reached
  // through the vertices.
  return AskEdgesSet(face, edges, Existing::kKeep);
}

int AskVerticesVector(MX_FACE_t face, std::vector<int>& vertices) {
  return Collect(MX_FACE_ask_vertices, face, vertices);
}

int AskVerticesSet(MX_FACE_t face, std::set<int>& vertices) {
  return Collect(MX_FACE_ask_vertices, face, vertices);
}

int AskVerticesList(MX_FACE_t face, std::list<int>& vertices) {
  return Collect(MX_FACE_ask_vertices, face, vertices);
}

int AskVertexPositions(MX_FACE_t face, std::vector<MX_VECTOR_t>& positions) {
  std::vector<int> vertices;
  // Returns before `positions` is touched, so points gathered earlier survive a failure of this
  // query.
  if (const int code = AskVerticesVector(face, vertices)) return code;
  return Vertex::AskPositionsVector(vertices, positions);
}

}  // namespace mendrix::ToMXApi::Face
