// Chains that the caller gives instead of a search: accepted only when their edges follow one
// another through two-edge vertices within the bounds of a search.
#include <algorithm>
#include <array>

#include <vormel/errors.h>

#include "core/narrow/chains/chain_joints.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"

namespace mendrix {
namespace {

// The slacks widen the search bounds a little, so that an edge or a joint lying exactly on a bound
// is not refused for rounding.
constexpr double kLengthSlack = 1e-8;
constexpr double kAngleSlack = 1e-11;

struct EdgeData {
  std::array<MX_VECTOR_t, 2> tangents{};
  double length = 0.0;
};

bool AskEdgeData(MX_EDGE_t edge, EdgeData& data) {
  return EdgeEndTangents(edge, data.tangents) &&
         ToMXApi::Edge::FindLength(edge, data.length) == MX_ERROR_none;
}

}  // namespace

// Replaces whatever chains were held. A chain that is refused is left out without an error, so
// positions shift: when the second of three inputs fails, indexMap holds 0 to 0 and 2 to 1.
// Callers must look an input up there and treat a missing key as a refusal.
bool SmallEdgeChainFinder::UseInputChains(int count, const MND_BODY_edge_chain_r_t* input,
                                          std::map<int, int>& indexMap) {
  chains.clear();
  shortEdges.clear();
  indexMap.clear();
  if (count <= 0 || input == nullptr) return true;
  for (int i = 0; i < count; ++i) {
    ChainRecord record;
    record.version = behaviourVersion;
    if (BuildChainFromEdges(record, input[i].n_edges, input[i].edges) &&
        record.state == ChainState::kValid) {
      indexMap[i] = static_cast<int>(chains.size());
      chains.push_back(std::move(record));
    }
  }
  return true;
}

// Walks the topology from the first edge and compares what it finds with the list, rather than
// trusting the list's order. An early stop of the walk leaves fewer edges in the record than were
// given, and the count test after the loop turns that into a failure.
bool SmallEdgeChainFinder::BuildChainFromEdges(ChainRecord& record, int count,
                                               const MX_EDGE_t* edges) {
  record.edges.clear();
  record.length = 0.0;
  record.survivingEdges.clear();
  record.stopStart = record.stopEnd = MX_ENTITY_null;
  // Each return goes through here, so the record has its state and its faceted mark after a
  // failure too.
  const auto finish = [&](bool valid) {
    MarkFacetedChain(record);
    record.state = valid ? ChainState::kValid : ChainState::kFailed;
    return valid;
  };
  // A chain without edges, or whose edges are missing, is not one.
  if (count < 1 || edges == nullptr) return finish(false);
  const double angleBound = maxAngle + kAngleSlack;
  const double lengthBound = length + kLengthSlack;

  bool forward = true;
  if (count > 1) {
    MX_VERTEX_t shared = MX_ENTITY_null, secondShared = MX_ENTITY_null;
    if (ToMXApi::Edge::AskSharedVertex(edges[0], edges[1], shared, secondShared) != MX_ERROR_none ||
        shared == MX_ENTITY_null) {
      return finish(false);
    }
    // The first edge runs forward when the vertex it shares with the second is its end. Two edges
    // that share both vertices form a ring, where either direction reaches the second edge, so
    // forward stays true.
    if (secondShared == MX_ENTITY_null) {
      MX_VERTEX_t end = MX_ENTITY_null;
      if (ToMXApi::Edge::AskEndVertex(edges[0], true, end) != MX_ERROR_none) return finish(false);
      forward = end == shared;
    }
  }
  EdgeData first;
  if (!AskEdgeData(edges[0], first) || first.length > lengthBound) return finish(false);
  record.edges.push_back(edges[0]);
  record.length += first.length;

  // Walk on from the outgoing end of each accepted edge.
  MX_EDGE_t current = edges[0];
  EdgeData currentData = first;
  bool currentForward = forward;
  for (int i = 1; i < count; ++i) {
    MX_VERTEX_t joint = MX_ENTITY_null;
    MX_EDGE_t other = MX_ENTITY_null;
    bool startsHere = false;
    if (ToMXApi::Edge::AskEndVertex(current, currentForward, joint) != MX_ERROR_none ||
        !OtherEdgeAtVertex(joint, current, other, startsHere)) {
      return finish(false);
    }
    // The vertex decides which edge follows; a list that skips an edge or is out of order ends
    // here.
    if (other != edges[i]) break;
    EdgeData data;
    if (!AskEdgeData(other, data)) return finish(false);
    if (data.length > lengthBound) break;
    if (JointTurn(currentData.tangents, currentForward, data.tangents, startsHere) > angleBound) {
      break;
    }
    record.edges.push_back(other);
    record.length += data.length;
    current = other;
    currentData = data;
    // An edge entered at its start is left at its end, and the other way round.
    currentForward = startsHere;
  }
  if (static_cast<int>(record.edges.size()) != count) return finish(false);

  // The stop edges: what continues the chain at its free ends, whatever its length.
  const auto stopAt = [&](MX_EDGE_t end, const EdgeData& endData, bool leavesAtEnd,
                          MX_EDGE_t& stop) {
    MX_VERTEX_t vertex = MX_ENTITY_null;
    if (ToMXApi::Edge::AskEndVertex(end, leavesAtEnd, vertex) != MX_ERROR_none) return false;
    MX_EDGE_t other = MX_ENTITY_null;
    bool startsHere = false;
    // No single continuation at this vertex means no stop edge, which is a normal result and not a
    // failure.
    if (!OtherEdgeAtVertex(vertex, end, other, startsHere)) return true;
    // On a closed chain the continuation is one of the chain's own edges and cannot be a stop.
    if (std::find(record.edges.begin(), record.edges.end(), other) != record.edges.end()) {
      return true;
    }
    EdgeData data;
    if (!EdgeEndTangents(other, data.tangents)) return false;
    if (JointTurn(endData.tangents, leavesAtEnd, data.tangents, startsHere) <= angleBound) {
      stop = other;
    }
    return true;
  };
  // Backwards from the first edge: leave it at its start when it runs forward.
  if (!stopAt(edges[0], first, !forward, record.stopStart) ||
      !stopAt(current, currentData, currentForward, record.stopEnd)) {
    // The first call may already have found its stop edge, and a failed record must not keep one.
    record.stopStart = record.stopEnd = MX_ENTITY_null;
    return finish(false);
  }
  return finish(true);
}

}  // namespace mendrix
