#include "kernel/edge/loops.h"

#include <algorithm>
#include <set>

#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/fins.h"

namespace mendrix::ToMXApi::Edge {
namespace {

template <class Container>
int CollectLoops(MX_EDGE_t edge, Container& loops) {
  loops.clear();
  std::vector<int> fins;
  if (const int code = AskFinsVector(edge, fins)) return code;
  return AskValueOfAll(MX_FIN_ask_loop, fins, loops);
}

// Steps round the loop from `start`, short of `stop`, for as long as the edges lie in the given
// loops. Appends those edges and returns the last fin taken.
template <class Step>
MX_FIN_t FollowSameLoops(Step step, MX_FIN_t start, MX_FIN_t stop, const std::multiset<int>& loops,
                         std::vector<int>& edges) {
  MX_FIN_t last = start;
  MX_FIN_t fin = MX_ENTITY_null;
  while (step(last, &fin) == MX_ERROR_none && fin != stop) {
    MX_EDGE_t edge = MX_ENTITY_null;
    std::multiset<int> edgeLoops;
    if (MX_FIN_ask_edge(fin, &edge) != MX_ERROR_none ||
        CollectLoops(edge, edgeLoops) != MX_ERROR_none || edgeLoops != loops)
      break;
    edges.push_back(edge);
    last = fin;
  }
  return last;
}

}  // namespace

int CountLoops(MX_EDGE_t edge, int& count) {
  std::set<int> loops;
  const int code = CollectLoops(edge, loops);
  count = CountOf(loops);
  return code;
}

int AskLoopsVector(MX_EDGE_t edge, std::vector<int>& loops) { return CollectLoops(edge, loops); }

int AskCommonLoops(const std::vector<int>& edges, std::vector<int>& loops) {
  loops.clear();
  for (std::size_t i = 0; i < edges.size() && (i == 0 || !loops.empty()); ++i) {
    std::set<int> edgeLoops;
    if (const int code = CollectLoops(edges[i], edgeLoops)) return code;
    if (i == 0) AddAll(loops, edgeLoops);
    std::erase_if(loops, [&](MX_LOOP_t loop) { return !edgeLoops.contains(loop); });
  }
  return MX_ERROR_none;
}

int AskFinsInLoopsVector(const std::vector<int>& edges, MX_LOOP_t loop, std::vector<int>& fins) {
  fins.clear();
  for (const MX_EDGE_t edge : edges) {
    std::vector<int> edgeFins;
    if (const int code = AskFinsVector(edge, edgeFins)) return code;
    MX_FIN_t found = MX_ENTITY_null;
    for (const MX_FIN_t fin : edgeFins) {
      MX_LOOP_t finLoop = MX_ENTITY_null;
      if (const int code = MX_FIN_ask_loop(fin, &finLoop)) return code;
      if (finLoop != loop) continue;
      if (found != MX_ENTITY_null) return MX_ERROR_no_unique_answer;
      found = fin;
    }
    fins.push_back(found);
  }
  return MX_ERROR_none;
}

int AskChainOfSameLoops(MX_EDGE_t edge, std::vector<int>& chain) {
  chain.clear();
  MX_FIN_t fin = MX_ENTITY_null;
  if (const int code = AskFirstFin(edge, fin)) return code;
  std::multiset<int> loops;
  if (const int code = CollectLoops(edge, loops)) return code;

  const MX_FIN_t earliest = FollowSameLoops(MX_FIN_ask_previous_in_loop, fin, fin, loops, chain);
  std::ranges::reverse(chain);
  chain.push_back(edge);
  FollowSameLoops(MX_FIN_ask_next_in_loop, fin, earliest, loops, chain);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
