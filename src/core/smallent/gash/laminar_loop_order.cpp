// A loop of laminar edges as one walk. Where the loop passes more than once through a vertex (a
// pinch), it is cut there into simple sub-loops, which the walk then enters at the pinch.
#include <map>
#include <set>

#include "core/smallent/gash/gash_manager.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/vertices.h"

namespace mendrix {
namespace {

// Shorter loops are copied as they come: one or two edges have no order that could be wrong round
// the loop.
constexpr std::size_t kShortestSplitLoop = 3;

// Whether the edge runs from its first vertex to its second, as its one fin does.
bool RunsForward(MX_EDGE_t edge, bool& forward) {
  MX_FIN_t fin = MX_ENTITY_null;
  return ToMXApi::Edge::AskOnlyFinSense(edge, fin, forward) == MX_ERROR_none;
}

}  // namespace

// Cuts the loop into sub-loops and threads them back into one walk. The start vertex, the vertex
// pairs and the sub-loop table from the first step are the input of the second.
bool GashManager::OrderLaminarLoop(const std::vector<int>& loop, std::vector<int>& ordered) {
  if (loop.size() < kShortestSplitLoop) {
    ordered = loop;
    return true;
  }
  std::vector<std::vector<int>> subLoops;
  MX_VERTEX_t start = MX_ENTITY_null;
  EdgeVertexPairs pairs;
  SubLoopStarts starts;
  if (!SplitLaminarLoop(loop, subLoops, start, pairs, starts)) return false;
  if (!JoinSubLoops(subLoops, start, starts, pairs, ordered)) return false;
  // Edges that the walk never met, such as those of a separate ring in the same list, show up only
  // here as a shorter result.
  return ordered.size() == loop.size();
}

// Fails for an edge outside the map or a vertex that is not on the edge. An edge closed on one
// vertex gives that same vertex back.
bool GashManager::OtherVertex(const EdgeVertexPairs& vertexPairs, MX_EDGE_t edge,
                              MX_VERTEX_t vertex, MX_VERTEX_t& other) {
  const auto pair = vertexPairs.find(edge);
  if (pair == vertexPairs.end()) return false;
  const auto [first, second] = pair->second;
  if (vertex == MX_ENTITY_null) {
    bool forward = true;
    // If the sense cannot be read, the edge is taken as running forward.
    other = !RunsForward(edge, forward) || forward ? second : first;
    return true;
  }
  if (vertex == first) {
    other = second;
  } else if (vertex == second) {
    other = first;
  } else {
    return false;
  }
  return true;
}

// The return value says whether the question could be answered, and `leaves` holds the answer. An
// unreadable sense is a failure here, unlike in OtherVertex.
bool GashManager::EdgeLeavesVertex(const EdgeVertexPairs& vertexPairs, MX_EDGE_t edge,
                                   MX_VERTEX_t vertex, bool& leaves) {
  const auto pair = vertexPairs.find(edge);
  bool forward = true;
  if (pair == vertexPairs.end() || !RunsForward(edge, forward)) return false;
  const auto [first, second] = pair->second;
  if (vertex != first && vertex != second) return false;
  leaves = (forward ? first : second) == vertex;
  return true;
}

// Walks from the tail of the first edge until no free edge follows, then starts again at a pinch
// that is still owed a sub-loop. Take edges 2 (A to P), 1 (P to A), 3 (P to B) and 4 (B to P),
// with 2 first. The walk takes 2, reaches P with four edges, notes one pending start, takes 1 and
// ends at A. The second start, at P, gives 3, 4 and clears the pending entry.
bool GashManager::SplitLaminarLoop(const std::vector<int>& loop,
                                   std::vector<std::vector<int>>& subLoops,
                                   MX_VERTEX_t& startVertex, EdgeVertexPairs& vertexPairs,
                                   SubLoopStarts& subLoopAtVertex) {
  subLoops.clear();
  vertexPairs.clear();
  subLoopAtVertex.clear();
  startVertex = MX_ENTITY_null;
  std::map<int, std::set<int>> edgesAt;
  for (const int edge : loop) {
    MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
    if (ToMXApi::Edge::AskVertexPair(edge, first, second) != MX_ERROR_none) return false;
    vertexPairs[edge] = {first, second};
    edgesAt[first].insert(edge);
    edgesAt[second].insert(edge);
    if (edge == loop.front()) {
      bool forward = true;
      startVertex = !RunsForward(edge, forward) || forward ? first : second;
    }
  }
  std::set<int> used;
  // The first free edge of the vertex, in ascending order, that leaves it; else the last free one.
  const auto leavingEdge = [&](MX_VERTEX_t vertex, MX_EDGE_t& chosen) {
    chosen = MX_ENTITY_null;
    for (const int edge : edgesAt[vertex]) {
      if (used.contains(edge)) continue;
      bool leaves = false;
      if (!EdgeLeavesVertex(vertexPairs, edge, vertex, leaves)) return false;
      chosen = edge;
      if (leaves) break;
    }
    return true;
  };
  std::map<int, int> pending;  // pinch -> sub-loops still to start there
  std::set<int> reached;
  MX_VERTEX_t vertex = startVertex;
  for (;;) {
    MX_EDGE_t edge = MX_ENTITY_null;
    if (!leavingEdge(vertex, edge) || edge == MX_ENTITY_null) return false;
    std::vector<int>& subLoop = subLoops.emplace_back();
    while (edge != MX_ENTITY_null) {
      subLoop.push_back(edge);
      used.insert(edge);
      MX_VERTEX_t next = MX_ENTITY_null;
      if (!OtherVertex(vertexPairs, edge, vertex, next) || next == MX_ENTITY_null) return false;
      const std::size_t degree = edgesAt[next].size();
      // Each pass through a vertex uses two edges, one in and one out, so an odd number cannot
      // belong to a closed walk.
      if (degree < 2 || degree % 2 != 0) return false;
      MX_EDGE_t following = MX_ENTITY_null;
      if (degree > 2) {
        if (reached.insert(next).second) {
          // One pass is the current one, and the others may each need a start: four edges give 1,
          // six give 2. Every later arrival takes one off, and at zero the vertex is done.
          pending[next] = static_cast<int>((degree - 2) / 2);
        } else if (const auto count = pending.find(next);
                   count != pending.end() && --count->second == 0) {
          pending.erase(count);
        }
        if (!leavingEdge(next, following)) return false;
      } else {
        for (const int candidate : edgesAt[next]) {
          if (!used.contains(candidate)) {
            following = candidate;
            break;
          }
        }
      }
      vertex = next;
      edge = following;
    }
    if (pending.empty()) return true;
    auto busiest = pending.begin();
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      // The strict comparison leaves a tie with the lowest vertex number, which keeps the result
      // repeatable.
      if (it->second > busiest->second) busiest = it;
    }
    vertex = busiest->first;
    // The size is the index that the next turn's emplace_back will fill, so it has to be noted
    // before that turn begins.
    subLoopAtVertex[vertex].push_back(static_cast<int>(subLoops.size()));
  }
}

// Follows sub-loop 0 and, on arriving at a vertex where another opens, walks that one to its end
// before going on. With sub-loops {2, 1} and {3, 4} meeting at P, the walk is 2, 3, 4, 1. The
// table comes by value because entries are used up on the way.
bool GashManager::JoinSubLoops(const std::vector<std::vector<int>>& subLoops,
                               MX_VERTEX_t startVertex, SubLoopStarts subLoopAtVertex,
                               const EdgeVertexPairs& vertexPairs, std::vector<int>& walk) {
  walk.clear();
  if (subLoops.size() == 1) {
    walk = subLoops.front();
    return true;
  }
  struct Frame {
    int subLoop;
    std::size_t position;
    MX_VERTEX_t vertex;  // where the walk stands before the edge at `position`
  };
  std::vector<Frame> stack{{0, 0, startVertex}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const std::vector<int>& subLoop = subLoops[frame.subLoop];
    if (frame.position >= subLoop.size()) {
      stack.pop_back();
      continue;
    }
    const int edge = subLoop[frame.position++];
    walk.push_back(edge);
    MX_VERTEX_t next = MX_ENTITY_null;
    if (!OtherVertex(vertexPairs, edge, frame.vertex, next) || next == MX_ENTITY_null) return false;
    frame.vertex = next;
    const auto opens = subLoopAtVertex.find(next);
    if (opens == subLoopAtVertex.end()) continue;
    const int child = opens->second.front();
    // Removed before the descent; otherwise the child's return to this same vertex would open it
    // again.
    opens->second.erase(opens->second.begin());
    if (opens->second.empty()) subLoopAtVertex.erase(opens);
    if (child <= 0 || child >= static_cast<int>(subLoops.size())) return false;
    // push_back may move the frames, so `frame` must not be used after this, and its vertex is
    // already stored above.
    stack.push_back({child, 0, next});
  }
  return true;
}

}  // namespace mendrix
