/*
 * Finds the open boundaries of a body and gives them as chains, as a flat list or narrowed to some
 * faces. FindLaminarEdges makes the kernel call, and the other functions shape its result.
 */
#include "kernel/body/laminar_edges.h"

#include <algorithm>
#include <set>

#include <vormel/body.h>
#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Body {

int FindLaminarEdges(MX_BODY_t body, std::vector<std::vector<int>>& chains) {
  chains.clear();
  KernelArray<MX_EDGE_chain_t> found;
  if (const int code = MX_BODY_find_laminar_edges(body, found.CountOut(), found.DataOut()))
    return code;
  for (const MX_EDGE_chain_t& chain : found) {
    const KernelIntArray edges(chain.edges, chain.n_edges);
    // The edges are copied because the wrapper around the kernel's array lasts for just one pass
    // of the loop.
    chains.emplace_back(edges.begin(), edges.end());
  }
  return MX_ERROR_none;
}

int FindLaminarEdgesVector(MX_BODY_t body, std::vector<int>& edges) {
  std::vector<std::vector<int>> chains;
  const int code = FindLaminarEdges(body, chains);
  // After a failure there are no chains, so the caller's edges stay as they were.
  for (const std::vector<int>& chain : chains) AddAll(edges, chain);
  return code;
}

int AskLaminarEdges(MX_BODY_t body, std::vector<int>& edges) {
  edges.clear();
  return FindLaminarEdgesVector(body, edges);
}

int FindLaminarEdgesOfFaces(const std::vector<int>& faces, std::vector<std::vector<int>>& chains) {
  chains.clear();
  MX_BODY_t body = MX_ENTITY_null;
  std::set<int> faceEdges;
  // The first face decides the body. Edges of faces from another body match none of its chains.
  if (faces.empty() || MX_FACE_ask_body(faces.front(), &body) != MX_ERROR_none ||
      body == MX_ENTITY_null ||
      CollectOfAll(MX_FACE_ask_edges, faces, faceEdges) != MX_ERROR_none) {
    return MX_ERROR_unsuitable_entity;
  }
  const int code = FindLaminarEdges(body, chains);
  // A chain stays whole or goes whole: if the faces have edges 1 and 2 but not 3, the chain {1, 2,
  // 3} is dropped, not cut short.
  std::erase_if(chains, [&](const std::vector<int>& chain) {
    return !std::ranges::all_of(chain, [&](MX_EDGE_t edge) { return faceEdges.contains(edge); });
  });
  return code;
}

}  // namespace mendrix::ToMXApi::Body
