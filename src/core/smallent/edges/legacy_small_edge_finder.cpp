/*
 * Finds runs of short fins loop by loop, turns them into chains of edges and collapses those that
 * stand alone. IdentifyChains scans the loops gathered by the constructor, and its chains are then
 * passed to RemoveChains. A chain goes only if its total length is below the bound, it has one
 * edge, and no edge at its ends is comparably short. An edge with such neighbours is kept and
 * given links to them in its tiny-feature attribute, which cluster growth follows later.
 */
#include "core/smallent/edges/legacy_small_edge_finder.h"

#include <algorithm>
#include <numbers>
#include <set>

#include <vormel/errors.h>

#include "api/trace.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/small_entities.h"
#include "kernel/body/topology.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

constexpr int kLoopOfIsolatedVertex = 5410;
// A neighbour shorter than this many times the edge makes the edge part of a cluster.
constexpr double kClusterNeighbourFactor = 2.0;
// Also returned for a single edge that was left because of its neighbours.
constexpr int kNotSingleEdge = -1;

// The face on the other side of the fin's edge: that of the edge's next fin.
int FaceAcross(MX_FIN_t fin, MX_FACE_t& face) {
  face = MX_ENTITY_null;
  MX_FIN_t across = MX_ENTITY_null;
  if (const int code = ToMXApi::Fin::AskNextOfEdge(fin, across); code != MX_ERROR_none) {
    return code;
  }
  return ToMXApi::Fin::AskFace(across, face);
}

// Links the edge to the small features of a short neighbour.
void LinkToNeighbour(MX_EDGE_t edge, MX_EDGE_t neighbour) {
  TinyFeatureEdgeAttrib own(edge);
  const TinyFeatureEdgeAttrib other(neighbour);
  bool found = false;
  std::vector<int> faces;
  other.AskSmallFaces(found, faces);
  if (found) {
    for (const int face : faces) own.AddLinkedSmallFace(face);
    return;
  }
  faces.clear();
  other.AskSliverFaces(found, faces);
  if (found) {
    for (const int face : faces) own.AddLinkedSliverFace(face);
    return;
  }
  own.AddLinkedSmallEdge(neighbour);
}

}  // namespace

LegacySmallEdgeFinder::LegacySmallEdgeFinder(const std::vector<int>& faces, double lengthBound,
                                             double angleBound)
    : lengthBound(lengthBound), angleBound(angleBound) {
  // Without loops, IdentifyChains finds nothing and returns 0.
  if (ToMXApi::Face::AskLoopsOfFacesVector(faces, loops) != MX_ERROR_none) loops.clear();
  if (faces.empty() || ToMXApi::Face::AskBody(faces.front(), body) != MX_ERROR_none) {
    body = MX_ENTITY_null;
  }
}

LegacySmallEdgeFinder::LegacySmallEdgeFinder(MX_BODY_t body, double lengthBound, double angleBound)
    : body(body), lengthBound(lengthBound), angleBound(angleBound) {
  if (ToMXApi::Body::AskLoopsVector(body, loops) != MX_ERROR_none) loops.clear();
}

int LegacySmallEdgeFinder::IdentifyChains(std::vector<Chain>& chains) {
  int code = MX_ERROR_none;
  // Shared by all loops, because an edge between two faces is met once from each side. The second
  // loop then yields the same chain, which AddChainIfNew drops.
  std::map<int, std::vector<int>> chainsOfEdge;
  for (const int loop : loops) {
    int type = 0;
    if (ToMXApi::Loop::AskType(loop, type) != MX_ERROR_none || type == kLoopOfIsolatedVertex) {
      continue;
    }
    std::vector<std::vector<int>> runs;
    code = ScanLoop(loop, runs);
    for (const auto& run : runs) {
      Chain chain;
      for (const int fin : run) {
        MX_EDGE_t edge = MX_ENTITY_null;
        ToMXApi::Fin::AskEdge(fin, edge);
        chain.push_back(edge);
      }
      code = AddChainIfNew(chains, chain, chainsOfEdge);
    }
  }
  return code;
}

// Walks the loop once from its first fin. A long fin closes the current run, and a short one joins
// it or opens another. With a bound of 0.2, lengths 0.1, 0.1, 5, 0.1 give two runs, of two fins
// and one: the last is not joined to the first across the start of the loop.
int LegacySmallEdgeFinder::ScanLoop(MX_LOOP_t loop, std::vector<std::vector<int>>& runs) const {
  MX_FIN_t first = MX_ENTITY_null;
  int code = ToMXApi::Loop::AskFirstFin(loop, first);
  if (code != MX_ERROR_none || first == MX_ENTITY_null) return code;
  bool newRun = true;
  MX_FIN_t fin = first;
  do {
    double length = 0.0;
    AskFinLength(fin, length);
    if (length > lengthBound) {
      newRun = true;
    } else {
      MX_EDGE_t edge = MX_ENTITY_null;
      ToMXApi::Fin::AskEdge(fin, edge);
      // Set on every short edge, whether or not it joins a run.
      TinyFeatureEdgeAttrib(edge).SetLength(length);
      bool joins = false;
      if (!newRun && !runs.empty()) {
        MX_FIN_t previous = MX_ENTITY_null;
        MX_EDGE_t previousEdge = MX_ENTITY_null;
        ToMXApi::Fin::AskPreviousInLoop(fin, previous);
        ToMXApi::Fin::AskEdge(previous, previousEdge);
        double angle = 0.0;
        const bool angled = EdgeAngleAtVertex(edge, previousEdge, angle) == MX_ERROR_none;
        // Edges that continue straight on meet at an angle of pi, a turn of 0. An angle of 3.0 is
        // a turn of about 0.14.
        const double turn = std::numbers::pi - angle;
        MX_FACE_t across = MX_ENTITY_null;
        MX_FACE_t previousAcross = MX_ENTITY_null;
        const bool faced = FaceAcross(fin, across) == MX_ERROR_none &&
                           FaceAcross(previous, previousAcross) == MX_ERROR_none;
        // A failed query counts as no join, so the fin opens its own run.
        joins = angled && faced && turn <= angleBound && across == previousAcross;
      }
      if (joins) {
        runs.back().push_back(fin);
      } else {
        runs.push_back({fin});
      }
      newRun = false;
    }
    code = ToMXApi::Fin::AskNextInLoop(fin, fin);
  } while (code == MX_ERROR_none && fin != first && fin != MX_ENTITY_null);
  // The code of the last step: a kernel error ends the walk early, and the runs found so far stay
  // in `runs`.
  return code;
}

// Chains are compared as sets of edges, since the loop on the other side runs through them in
// reverse: [a, b] and [b, a] are one chain, [a] and [a, b] are two.
int LegacySmallEdgeFinder::AddChainIfNew(std::vector<Chain>& chains, const Chain& chain,
                                         std::map<int, std::vector<int>>& chainsOfEdge) {
  if (!chain.empty()) {
    // A chain that holds every edge of this one and has as many holds its first edge.
    const std::set<int> edges(chain.begin(), chain.end());
    if (const auto found = chainsOfEdge.find(chain.front()); found != chainsOfEdge.end()) {
      for (const int index : found->second) {
        const Chain& other = chains[index];
        if (other.size() == chain.size() &&
            std::all_of(other.begin(), other.end(), [&](int e) { return edges.contains(e); })) {
          return MX_ERROR_none;
        }
      }
    }
  }
  // Taken before the append, so it is the position the chain is about to get.
  const int index = static_cast<int>(chains.size());
  for (const int edge : chain) chainsOfEdge[edge].push_back(index);
  chains.push_back(chain);
  return MX_ERROR_none;
}

double LegacySmallEdgeFinder::ChainLength(const Chain& chain) {
  double total = 0.0;
  for (const int edge : chain) total += AskEdgeLength(edge, false);
  return total;
}

int LegacySmallEdgeFinder::RemoveChains(const std::vector<Chain>& chains,
                                        std::vector<double>& lengths, std::vector<bool>& removed) {
  for (const Chain& chain : chains) {
    DebugTrace("%d edges in chain\n", static_cast<int>(chain.size()));
    const double total = ChainLength(chain);
    lengths.push_back(total);
    // Each edge of a chain is within the bound, but their sum need not be. With a bound of 0.01,
    // two edges of 0.006 make 0.012 and the chain is kept. Each path adds exactly one flag, so
    // `lengths` and `removed` stay in step with `chains`.
    if (total >= lengthBound) {
      removed.push_back(false);
      DebugTrace("Error - Chain length longer than tol\n");
      continue;
    }
    const int result = RemoveSingleEdgeChain(chain);
    removed.push_back(result == 0);
    if (result != 0) DebugTrace("Error %d in removing chains\n", result);
  }
  return MX_ERROR_none;
}

int LegacySmallEdgeFinder::RemoveSingleEdgeChain(const Chain& chain) {
  if (chain.size() != 1) return kNotSingleEdge;
  const MX_EDGE_t edge = chain.front();
  const double length = AskEdgeLength(edge, false);
  ToMXApi::Edge::VertexPair vertices{};
  ToMXApi::Edge::AskVertices(edge, vertices);
  bool alone = true;
  for (const MX_VERTEX_t vertex : vertices) {
    // A closed edge without vertices has no neighbours to look at and counts as alone.
    if (vertex == MX_ENTITY_null) continue;
    std::vector<int> edges;
    ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
    for (const int other : edges) {
      // Relative to this edge, not to the length bound: beside an edge of 0.01, a neighbour of
      // 0.015 is short and one of 0.02 is not.
      if (other == edge || AskEdgeLength(other, false) >= kClusterNeighbourFactor * length) {
        continue;
      }
      // The search goes on after the first short neighbour, so that the edge is linked to those at
      // both ends.
      alone = false;
      LinkToNeighbour(edge, other);
    }
  }
  return alone ? CollapseSmallEdge(edge) : kNotSingleEdge;
}

}  // namespace mendrix
