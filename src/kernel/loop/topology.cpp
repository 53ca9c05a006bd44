/*
 * Answers questions about loops: their face and surface, their fins, edges and vertices, and their
 * type. Plain lists come from one kernel query through the collecting helpers, while the questions
 * about fins at a vertex first gather the fins with their end vertices and then filter that list.
 * AskFinsFrom and AskFinsAtVertexInOrder rely on the kernel listing the fins in their order around
 * the loop.
 */
#include "kernel/loop/topology.h"

#include <algorithm>
#include <iterator>

#include <vormel/attach.h>
#include <vormel/face_geometry.h>
#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/edge/faces.h"
#include "kernel/fin/vertices.h"

namespace mendrix::ToMXApi::Loop {

namespace {

struct FinWithEnds {
  MX_FIN_t fin;
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
};

// Appends to `found`, which may be incomplete after an error, so callers must not use it then.
int AskFinsWithEnds(MX_LOOP_t loop, std::vector<FinWithEnds>& found) {
  std::vector<int> fins;
  if (const int code = AskFinsVector(loop, fins)) return code;
  for (const MX_FIN_t fin : fins) {
    // The reference holds only until the next emplace_back, which may move the elements.
    FinWithEnds& ends = found.emplace_back(FinWithEnds{fin});
    if (const int code = Fin::AskVerticesInDirection(fin, ends.start, ends.end)) return code;
  }
  return MX_ERROR_none;
}

// After a failed query AskType leaves the unknown type, so the answer is false for the types asked
// about here.
int IsOfType(MX_LOOP_t loop, MX_LOOP_type_t wanted, bool& is) {
  MX_LOOP_type_t type = MX_LOOP_type_unknown;
  const int code = AskType(loop, type);
  is = type == wanted;
  return code;
}

}  // namespace

int AskFace(MX_LOOP_t loop, MX_FACE_t& face) { return MX_LOOP_ask_face(loop, &face); }

int AskSurf(MX_LOOP_t loop, MX_SURF_t& surf) {
  MX_FACE_t face = MX_ENTITY_null;
  if (const int code = AskFace(loop, face)) return code;
  return AskValue(MX_FACE_ask_surf, face, surf);
}

int AskSiblingLoops(MX_LOOP_t loop, std::vector<int>& loops) {
  loops.clear();
  MX_FACE_t face = MX_ENTITY_null;
  if (const int code = AskFace(loop, face)) return code;
  const int code = Collect(MX_FACE_ask_loops, face, loops);
  // The face lists the loop itself too; a face with a single loop therefore gives an empty list.
  std::erase(loops, loop);
  return code;
}

int AskFirstFin(MX_LOOP_t loop, MX_FIN_t& fin) {
  return AskValue(MX_LOOP_ask_first_fin, loop, fin);
}

int CountFins(MX_LOOP_t loop, int& count) { return AskCount(MX_LOOP_ask_fins, loop, count); }

int AskFinsVector(MX_LOOP_t loop, std::vector<int>& fins) {
  return Collect(MX_LOOP_ask_fins, loop, fins);
}

// Turns the cyclic list so that it begins at `fin`: with fins 11, 12, 13, 14 and a start at 13,
// the result is 13, 14, 11, 12. If the fin is not in the loop, `fins` is left unchanged.
int AskFinsFrom(MX_LOOP_t loop, MX_FIN_t fin, std::vector<int>& fins) {
  std::vector<int> all;
  if (const int code = AskFinsVector(loop, all)) return code;
  const auto start = std::find(all.begin(), all.end(), fin);
  if (start == all.end()) return MX_ERROR_unsuitable_entity;
  fins.assign(start, all.end());
  fins.insert(fins.end(), all.begin(), start);
  return MX_ERROR_none;
}

int AskEdgesVector(MX_LOOP_t loop, std::vector<int>& edges) {
  return Collect(MX_LOOP_ask_edges, loop, edges);
}

int AskVerticesVector(MX_LOOP_t loop, std::vector<int>& vertices) {
  return Collect(MX_LOOP_ask_vertices, loop, vertices);
}

int AskFinsSet(const std::set<int>& loops, std::set<int>& fins) {
  return CollectOfAll(MX_LOOP_ask_fins, loops, fins);
}

int AskFinsOfLoopsVector(const std::vector<int>& loops, std::vector<int>& fins) {
  return CollectOfAll(MX_LOOP_ask_fins, loops, fins);
}

int AskFinsAtVertexInOrder(MX_LOOP_t loop, MX_VERTEX_t vertex, std::vector<int>& fins) {
  fins.clear();
  std::vector<FinWithEnds> all;
  if (const int code = AskFinsWithEnds(loop, all)) return code;
  const auto startsElsewhere = [&](const FinWithEnds& fin) { return fin.start != vertex; };
  // Keeps the fin that arrives at the vertex ahead of the one that leaves it, even where the list
  // wraps around. For fins 1 (A to B), 2 (B to C) and 3 (C to A) and vertex A, the list becomes 2,
  // 3, 1 and the result 3, 1; unrotated it would be 1, 3. If all fins start at the vertex, nothing
  // moves.
  std::ranges::rotate(all, std::ranges::find_if(all, startsElsewhere));
  for (const auto& [fin, start, end] : all) {
    if (start == vertex || end == vertex) fins.push_back(fin);
  }
  return MX_ERROR_none;
}

int AskFinsEndingAt(MX_LOOP_t loop, MX_VERTEX_t vertex, std::vector<int>& fins) {
  fins.clear();
  std::vector<FinWithEnds> all;
  if (const int code = AskFinsWithEnds(loop, all)) return code;
  // A loop that passes the vertex more than once gives several fins, and a closed fin that starts
  // and ends there counts as well.
  for (const auto& [fin, start, end] : all) {
    if (end == vertex) fins.push_back(fin);
  }
  return MX_ERROR_none;
}

int AskCommonVertices(MX_LOOP_t first, MX_LOOP_t second, std::vector<int>& vertices) {
  vertices.clear();
  // set_intersection needs sorted input, which the sets provide. The result is therefore in
  // ascending order of tags, not in loop order.
  std::set<int> ofFirst, ofSecond;
  if (const int code = Collect(MX_LOOP_ask_vertices, first, ofFirst);
      code != MX_ERROR_none || ofFirst.empty())
    return code;
  const int code = Collect(MX_LOOP_ask_vertices, second, ofSecond);
  std::ranges::set_intersection(ofFirst, ofSecond, std::back_inserter(vertices));
  return code;
}

int AskType(MX_LOOP_t loop, int& type) {
  const int code = MX_LOOP_ask_type(loop, &type);
  // Overwrites whatever the failed call left, so that callers may read the type without checking
  // the code.
  if (code != MX_ERROR_none) type = MX_LOOP_type_unknown;
  return code;
}

int AskTypesVector(const std::vector<int>& loops, std::vector<int>& types) {
  types.clear();
  // A loop whose query fails still gets an entry, the unknown type, so types[i] belongs to
  // loops[i]. The error itself is not passed on.
  for (const MX_LOOP_t loop : loops) AskType(loop, types.emplace_back());
  return MX_ERROR_none;
}

int IsType5410(MX_LOOP_t loop, bool& isLoneVertex) {
  return IsOfType(loop, MX_LOOP_type_vertex, isLoneVertex);
}

int IsType5412(MX_LOOP_t loop, bool& isOuter) {
  return IsOfType(loop, MX_LOOP_type_outer, isOuter);
}

int IsType5413(MX_LOOP_t loop, bool& isInner) {
  return IsOfType(loop, MX_LOOP_type_inner, isInner);
}

int IsIsolated(MX_LOOP_t loop, bool& isolated) {
  return AskFlag(MX_LOOP_is_isolated, loop, isolated);
}

int AreAllEdgesLaminar(MX_LOOP_t loop, bool& all) {
  all = false;
  std::vector<int> edges;
  if (const int code = AskEdgesVector(loop, edges)) return code;
  for (const MX_EDGE_t edge : edges) {
    bool laminar = false;
    // The first edge that is not laminar ends the search with `all` still false and no error.
    if (const int code = Edge::IsLaminar(edge, laminar); code != MX_ERROR_none || !laminar)
      return code;
  }
  // A loop without edges, such as a lone vertex, answers false rather than true for want of a
  // counterexample.
  all = !edges.empty();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Loop
