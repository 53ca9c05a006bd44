/*
 * Glues fins with the kernel's Euler operation after testing whether the result would stay
 * manifold. A pair is passed on as a list, the list is tested by IsGlueBlocked, and for two free
 * edges that looks at the vertices they share through AreNeighboursAtVertex.
 */
#include "kernel/fin/glue.h"

#include <vormel/errors.h>
#include <vormel/euler.h>

#include "api/version.h"
#include "kernel/collect.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/vertex/edges.h"

namespace mendrix::ToMXApi::Fin {

namespace {

bool TestsBeforeGluing() { return BehaviourAtLeast(Release(33, 0, 4)); }

}  // namespace

int EulerGlue(MX_FIN_t first, MX_FIN_t second, bool sameDirection) {
  return EulerGlueList({first, second}, sameDirection);
}

int EulerGlueList(const std::vector<int>& fins, bool sameDirection) {
  bool blocked = false;
  const int code = IsGlueBlocked(fins, blocked);
  // `blocked` is looked at before the code. A test that fails with `blocked` still true is
  // therefore answered with MX_ERROR_too_many_faces_at_edge and not with its own code.
  if (blocked) return MX_ERROR_too_many_faces_at_edge;
  return code != MX_ERROR_none ? code
                               : MX_FIN_euler_glue(CountOf(fins), fins.data(), sameDirection);
}

int IsGlueBlocked(const std::vector<int>& fins, bool& blocked) {
  // With the test on, three or more fins are blocked outright and fewer than two never. A pair
  // starts as blocked and stays so unless both edges are free.
  blocked = TestsBeforeGluing() && fins.size() >= 2;
  if (!blocked || fins.size() > 2) return MX_ERROR_none;
  for (const MX_FIN_t fin : fins) {
    bool isFree = false;
    if (const int code = IsEdgeType3701(fin, isFree); code != MX_ERROR_none || !isFree) return code;
  }
  blocked = false;
  MX_VERTEX_t common[2];
  if (const int code = AskCommonVertices(fins[0], fins[1], common[0], common[1])) return code;
  for (const MX_VERTEX_t vertex : common) {
    // The common vertices fill the array from the front, so the first null ends them.
    if (vertex == MX_ENTITY_null) break;
    if (const int code = AreNeighboursAtVertex(fins[0], fins[1], vertex, blocked); blocked)
      return code;
  }
  return MX_ERROR_none;
}

int AreNeighboursAtVertex(MX_FIN_t first, MX_FIN_t second, MX_VERTEX_t vertex, bool& neighbours) {
  neighbours = true;
  if (vertex == MX_ENTITY_null) return MX_ERROR_unsuitable_entity;
  std::vector<int> freeEdges;
  std::vector<bool> senses;
  if (const int code = Vertex::AskEdgesOfType3701(vertex, freeEdges, senses)) return code;
  if (freeEdges.size() < 3) {
    neighbours = false;
    return MX_ERROR_none;
  }
  MX_VERTEX_t firstEnd = MX_ENTITY_null;
  if (const int code = AskEndVertex(first, true, firstEnd)) return code;
  // The fan is walked from the fin that ends at the vertex; when `first` does not end there,
  // `second` is taken to.
  const MX_FIN_t arriving = firstEnd == vertex ? first : second;
  const MX_FIN_t leaving = firstEnd == vertex ? second : first;
  MX_FIN_t endOfFan = MX_ENTITY_null;
  if (const int code = AskVertexToNext(arriving, vertex, endOfFan)) return code;
  neighbours = endOfFan == leaving;
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Fin
