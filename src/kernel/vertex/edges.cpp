/*
 * Answers questions about what meets a vertex by starting from the kernel's list of oriented edges
 * and then filtering it, following it to the far vertices, or expanding it into fins. Edges and
 * senses come from a single kernel call, so entry i of one list belongs to entry i of the other,
 * and the functions that filter them keep the lists in step. The fin functions build on
 * AskFinsAndSenses, which combines the sense of an edge with that of each of its fins.
 */
#include "kernel/vertex/edges.h"

#include <algorithm>

#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/parallel_arrays.h"
#include "kernel/select.h"

namespace mendrix::ToMXApi::Vertex {

namespace {

// Passes null for the senses, which leaves the count-and-array form that AskCount, Collect and
// CollectOfAll are given here.
int EdgeQuery(MX_VERTEX_t vertex, int* count, MX_EDGE_t** edges) {
  return MX_VERTEX_ask_oriented_edges(vertex, count, edges, nullptr);
}

// `test` takes an edge and a bool to fill, and returns a kernel code, so a predicate can fail as
// well as say no.
template <class Test>
int AskEdgesWhere(MX_VERTEX_t vertex, Test test, std::vector<int>& edges) {
  edges.clear();
  std::vector<int> all;
  if (const int code = AskOrientedEdgesVector(vertex, all)) return code;
  return SelectWhere(all, test, edges);
}

}  // namespace

int CountOrientedEdges(MX_VERTEX_t vertex, int& count) {
  return AskCount(EdgeQuery, vertex, count);
}

int AskFirstEdge(MX_VERTEX_t vertex, MX_EDGE_t& edge) {
  std::vector<int> edges;
  const int code = AskOrientedEdgesVector(vertex, edges);
  // An empty list gives the null entity whatever the code, so a caller must test the edge and not
  // the code alone.
  edge = edges.empty() ? MX_ENTITY_null : edges.front();
  return code;
}

int AskOrientedEdgesVector(MX_VERTEX_t vertex, std::vector<int>& edges, std::vector<bool>* senses) {
  return senses ? AskOrientedEdgesAndSenses(vertex, edges, *senses)
                : Collect(EdgeQuery, vertex, edges);
}

int AskOrientedEdgesAndSenses(MX_VERTEX_t vertex, std::vector<int>& edges,
                              std::vector<bool>& senses) {
  std::vector<MX_LOGICAL_t> logicals;
  const int code = AskOrientedEdgesVectors(vertex, edges, logicals);
  // The kernel fills an array of its own logical type, which a packed std::vector<bool> cannot
  // offer, hence the copy. After a failure the logicals are empty and so are the senses.
  senses.assign(logicals.begin(), logicals.end());
  return code;
}

int AskOrientedEdgesVectors(MX_VERTEX_t vertex, std::vector<int>& edges,
                            std::vector<MX_LOGICAL_t>& senses) {
  edges.clear();
  senses.clear();
  ParallelArrays<MX_EDGE_t, MX_LOGICAL_t> found;
  const int code =
      MX_VERTEX_ask_oriented_edges(vertex, found.CountOut(), found.Out<0>(), found.Out<1>());
  if (code == MX_ERROR_none) found.AppendTo(&edges, &senses);
  return code;
}

int AskEdgesSet(MX_VERTEX_t vertex, std::set<int>& edges, Existing existing) {
  return Collect(EdgeQuery, vertex, edges, existing);
}

int AskEdgesOfVerticesSetFrom(const std::set<int>& vertices, std::set<int>& edges) {
  return CollectOfAll(EdgeQuery, vertices, edges, Existing::kKeep);
}

int AskEdgesOnFace(MX_VERTEX_t vertex, MX_FACE_t face, std::vector<int>& edges) {
  const auto liesOnFace = [face](MX_EDGE_t edge, bool& lies) {
    std::vector<int> faces;
    const int code = Edge::AskFacesVector(edge, faces);
    lies = std::ranges::count(faces, face) > 0;
    return code;
  };
  return AskEdgesWhere(vertex, liesOnFace, edges);
}

int AskEdgesOnlyFaced(MX_VERTEX_t vertex, MX_FACE_t face, std::vector<int>& edges) {
  const auto hasOnlyThisFace = [face](MX_EDGE_t edge, bool& has) {
    MX_FACE_t only = MX_ENTITY_null;
    const int code = Edge::AskOnlyFace(edge, only);
    has = only == face;
    return code;
  };
  return AskEdgesWhere(vertex, hasOnlyThisFace, edges);
}

int AskEdgesOfType3701(MX_VERTEX_t vertex, std::vector<int>& edges, std::vector<bool>& senses) {
  edges.clear();
  senses.clear();
  std::vector<int> all;
  std::vector<bool> allSenses;
  if (const int code = AskOrientedEdgesAndSenses(vertex, all, allSenses)) return code;
  // Edge and sense are pushed together, so the two lists have equal lengths even when a later edge
  // fails and ends the walk.
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool hasOneFin = false;
    if (const int code = Edge::IsType3701(all[i], hasOneFin)) return code;
    if (!hasOneFin) continue;
    edges.push_back(all[i]);
    senses.push_back(allSenses[i]);
  }
  return MX_ERROR_none;
}

int HasEdgeOfType3701(MX_VERTEX_t vertex, bool& found) {
  std::vector<int> edges;
  const int code = AskEdgesWhere(vertex, Edge::IsType3701, edges);
  found = !edges.empty();
  // One edge found settles the question, so a failure at a later edge is dropped. The code is
  // passed on only when nothing was found, where it tells "none" from "could not be asked".
  return found ? 0 : code;
}

namespace {

// Leaves out an edge that cannot be asked or that has no other vertex. The set merges several
// edges that lead to the same neighbour.
template <class Edges>
void InsertNeighbours(MX_VERTEX_t vertex, const Edges& edges, std::set<int>& vertices) {
  vertices.clear();
  for (const MX_EDGE_t edge : edges) {
    MX_VERTEX_t other = MX_ENTITY_null;
    if (Edge::AskOtherVertex(edge, vertex, other) == MX_ERROR_none && other != MX_ENTITY_null)
      vertices.insert(other);
  }
}

}  // namespace

int AskNeighbourVerticesSet(MX_VERTEX_t vertex, std::set<int>& vertices) {
  std::set<int> edges;
  // The code returned is that of the edge query alone; edges skipped while looking for neighbours
  // do not show in it.
  const int code = AskEdgesSet(vertex, edges);
  InsertNeighbours(vertex, edges, vertices);
  return code;
}

int AskEdgeTowards(MX_VERTEX_t from, MX_VERTEX_t to, bool& found, MX_EDGE_t& edge) {
  std::vector<int> atFrom, atTo;
  if (const int code = AskOrientedEdgesVector(from, atFrom)) return code;
  if (const int code = AskOrientedEdgesVector(to, atTo)) return code;
  // The order round `from` decides which of several common edges is taken. If `from` and `to` are
  // the same vertex, its first edge counts as common. Finding none leaves `found` and `edge` as
  // they were and still returns MX_ERROR_none.
  const auto common = std::ranges::find_first_of(atFrom, atTo);
  if (!found && common != atFrom.end()) {
    found = true;
    edge = *common;
  }
  return MX_ERROR_none;
}

int AskFinsAndSenses(MX_VERTEX_t vertex, std::vector<int>& fins, std::vector<bool>& endsHere) {
  fins.clear();
  endsHere.clear();
  std::vector<int> edges, edgeFins;
  std::vector<bool> edgeEndsHere, positive;
  if (const int code = AskOrientedEdgesAndSenses(vertex, edges, edgeEndsHere)) return code;
  for (std::size_t i = 0; i < edges.size(); ++i) {
    if (const int code = Edge::AskFinsAndSenses(edges[i], edgeFins, positive)) {
      fins.clear();
      endsHere.clear();
      return code;
    }
    AddAll(fins, edgeFins);
    // A fin ends here if it runs with an edge that ends here or against one that starts here. For
    // an edge starting here (false), the negative fin gives false == false, so it ends here, and
    // the positive one does not. A closed edge is listed once with each sense, so each of its fins
    // appears twice, once as ending and once as leaving.
    for (const bool finIsPositive : positive) endsHere.push_back(finIsPositive == edgeEndsHere[i]);
  }
  return MX_ERROR_none;
}

int AskFinsWithEdgeSense(MX_VERTEX_t vertex, std::vector<int>& fins) {
  fins.clear();
  std::vector<int> all;
  std::vector<bool> endsHere;
  // No check is needed before the loop: a failure leaves both lists empty, so `fins` stays empty
  // too.
  const int code = AskFinsAndSenses(vertex, all, endsHere);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (endsHere[i]) fins.push_back(all[i]);
  }
  return code;
}

int AskFinsOnFaceBySense(MX_VERTEX_t vertex, MX_FACE_t face, std::vector<int>& arriving,
                         std::vector<int>& leaving) {
  arriving.clear();
  leaving.clear();
  std::vector<int> fins;
  std::vector<bool> endsHere;
  if (const int code = AskFinsAndSenses(vertex, fins, endsHere)) return code;
  for (std::size_t i = 0; i < fins.size(); ++i) {
    MX_FACE_t finFace = MX_ENTITY_null;
    if (const int code = Fin::AskFace(fins[i], finFace)) return code;
    // A fin of a closed edge on this face goes into both lists, since it arrives and leaves at the
    // same vertex.
    if (finFace == face) (endsHere[i] ? arriving : leaving).push_back(fins[i]);
  }
  return MX_ERROR_none;
}

int IsIsolated(MX_VERTEX_t vertex, bool& isolated) {
  isolated = false;
  int count = 0;
  // A zero count returns the query's own code, so `isolated` is false both when there is no such
  // loop and when asking failed. Otherwise the vertex must also prove to have no edges.
  if (const int code = AskCount(MX_VERTEX_ask_isolated_loops, vertex, count); count == 0)
    return code;
  const int code = CountOrientedEdges(vertex, count);
  isolated = code == MX_ERROR_none && count == 0;
  return code;
}

// A closed edge is listed twice, so on its own it takes the two-edge path and is asked about both
// times. No edges, or three and more, give false with MX_ERROR_none.
int TestFinsTypesAtVertex(MX_VERTEX_t vertex, bool& result) {
  result = false;
  std::vector<int> edges;
  if (const int code = AskOrientedEdgesVector(vertex, edges)) return code;
  if (edges.size() != 1 && edges.size() != 2) return MX_ERROR_none;
  bool firstIsOpen = false;
  if (const int code = Edge::IsFinsType3650(edges[0], firstIsOpen)) return code;
  // Settles the single edge, and also two edges whose first is not open, where the second could no
  // longer change the answer.
  if (edges.size() == 1 || !firstIsOpen) {
    result = edges.size() == 1 && !firstIsOpen;
    return MX_ERROR_none;
  }
  bool secondIsOpen = false;
  const int code = Edge::IsFinsType3650(edges[1], secondIsOpen);
  result = code == MX_ERROR_none && secondIsOpen;
  return code;
}

}  // namespace mendrix::ToMXApi::Vertex
