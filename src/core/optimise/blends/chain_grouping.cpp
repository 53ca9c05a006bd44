// The order and grouping in which blend chains are merged, the chain refresh before each merge,
// and the edges that a merge watches.

#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <vormel/blends.h>
#include <vormel/errors.h>
#include <vormel/measures.h>

#include "core/optimise/optimise_context.h"
#include "core/util/sort/sort.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/face/blends.h"
#include "kernel/face/queries.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// From this release each use of an under-face counts in the overlap weights.
constexpr int kCountsEachUse = 160100;
// From this release the chains are ordered by size before they are grouped.
constexpr int kOrdersBySize = 370000;
// From this release a support edge of one chain is watched.
constexpr int kWatchesSingleChains = 160000;

// The point from which chains of equal size are told apart.
constexpr MX_VECTOR_t kReferencePoint{0.0021312429084, -0.129249029409, 0.027864920974997};
// The quantum of the size key, 2^-18.
constexpr int kSizeQuantumExponent = 18;
// The size quantum is about 3.8e-6, so this share cannot outweigh one quantum between two chains
// unless their distances from the reference point differ by more than about 3.8.
constexpr double kCentreShare = 1e-6;
constexpr double kParallelAxes = 0.95;

// Version 0 passes every release test, so it gets the newest behaviour.
bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

}  // namespace

// Two chain faces over {3, 4} and {4, 5} give 3:1, 4:2, 5:1. A chain face with no entry in
// underFaces gains an empty one through the lookup, so the method cannot be const.
bool BlendChain::CountUnderFaces(std::map<int, int>& counts) {
  counts.clear();
  for (const int face : faces) {
    for (const int under : underFaces[face]) ++counts[under];
  }
  return true;
}

// An empty chain leaves key untouched. A box that cannot be found still writes a key, made of the
// centre term alone, so callers must go by the result.
bool BlendChain::SortKey(double& key) {
  if (faces.empty()) return false;
  bool found = true;
  double size = 0.0;
  MX_VECTOR_t centre{0.0, 0.0, 0.0};
  for (const int face : faces) {
    MX_NABOX_t box{};
    if (ToMXApi::Topol::FindNonAlignedBox(face, box, true) != MX_ERROR_none) {
      found = false;
      size = 0.0;
      break;
    }
    size += SegmentLength(box.box);
    centre = centre + BoxCentre(box.box);
  }
  centre = centre / static_cast<double>(faces.size());
  // Rounding to whole quanta keeps small noise in the boxes from deciding the order: 0.1 times
  // 2^18 is 26214.4, rounded to 26214, which scales back to about 0.0999985.
  key = std::ldexp(std::round(std::ldexp(size, kSizeQuantumExponent)), -kSizeQuantumExponent) +
        kCentreShare * Distance(kReferencePoint, centre);
  return found;
}

// Pruning comes first because the flags are asked for the faces that remain; when it fails, the
// old flags stay.
bool BlendChain::Refresh() { return PruneVanished() && UpdateFaceFlags(); }

bool BlendChain::PruneVanished() {
  const auto exists = [](int face) {
    bool isFace = false;
    return ToMXApi::Face::IsFace(face, isFace) == MX_ERROR_none && isFace;
  };
  std::vector<int> kept;
  for (const int face : faces) {
    if (!exists(face)) continue;
    kept.push_back(face);
    // The set is rebuilt from the kernel's lists, which are themselves thinned, so the two agree
    // afterwards; an emptied list keeps its place.
    std::set<int>& under = underFaces[face];
    under.clear();
    for (std::vector<int>& list : underFaceGroups[face]) {
      std::erase_if(list, [&](int u) { return !exists(u); });
      under.insert(list.begin(), list.end());
    }
  }
  faces = std::move(kept);
  return ClassifyBoundaryEdges();
}

bool BlendChain::UpdateFaceFlags() {
  faceFlags.clear();
  if (faces.empty()) return true;
  std::set<int> blends;
  const bool identified =
      ToMXApi::Face::IdentifyBlendsSet(faces, MX_BLEND_REQUEST_which, tolerance, blends,
                                       MX_BLEND_SURFS_ordinary) == MX_ERROR_none;
  for (const int face : faces) faceFlags[face] = identified && blends.contains(face);
  return identified;
}

// Graph nodes are positions in the sorted order, not chain indices: blendChains is reached through
// order[position], and the groups are turned back into indices at the end.
bool OptimiseContext::GroupChains(std::vector<ChainGroup>& groups) {
  const bool countsUses = IsAtLeast(version, kCountsEachUse);
  WeightedGraph graph(version, {.edges = true, .nodes = false});
  const int n = static_cast<int>(blendChains.size());
  std::vector<double> keys(n, 0.0);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) {
    double key = 0.0;
    // Negated so that larger chains have smaller values; a chain whose key cannot be found keeps
    // 0, which no negated key exceeds.
    if (blendChains[i].SortKey(key)) keys[i] = -key;
    order[i] = i;
  }
  if (IsAtLeast(version, kOrdersBySize) && n > 0) SortWithCompanion(keys, order);
  groups.clear();
  for (int p = 0; p < n; ++p) graph.AddNode(p);
  // Face to the positions of the chains that hold it, so that each chain's under-faces are looked
  // up once rather than against every other chain.
  std::map<int, std::vector<int>> holders;
  for (int b = 0; b < n; ++b) {
    for (const int face : blendChains[order[b]].faces) holders[face].push_back(b);
  }
  for (int a = 0; a < n; ++a) {
    std::map<int, int> counts;
    blendChains[order[a]].CountUnderFaces(counts);
    std::map<int, double> weights;
    for (const auto& [under, count] : counts) {
      const auto found = holders.find(under);
      if (found == holders.end()) continue;
      for (const int b : found->second) {
        // Two faces of chain a over the same face of chain b weigh 2 where uses count, and 1 in
        // older releases.
        if (b != a) weights[b] += countsUses ? count : 1;
      }
    }
    for (const auto& [b, weight] : weights) {
      // The edge runs from the chain underneath to the chain over it, the same direction as in
      // BuildChainOverlapGraph.
      if (weight > 0) graph.AddWeightedEdge(b, a, weight);
    }
  }
  graph.OrderedComponents(groups);
  for (ChainGroup& group : groups) {
    for (int& position : group) position = order[position];
  }
  return true;
}

// Splits each group of several chains at once, where GroupChains returns them whole. Splitting
// appends to blendChains, so the groups may hold indices beyond the n that the graph was built
// with.
bool OptimiseContext::GroupChainsLegacy(std::vector<ChainGroup>& groups) {
  WeightedGraph graph(version, {.edges = true, .nodes = false});
  groups.clear();
  const int n = static_cast<int>(blendChains.size());
  for (int i = 0; i < n; ++i) graph.AddNode(i);
  for (int a = 0; a < n; ++a) {
    std::set<int> under;
    blendChains[a].CollectUnderFaces(under);
    for (int b = 0; b < n; ++b) {
      if (b == a) continue;
      int weight = 0;
      for (const int face : blendChains[b].faces) weight += under.contains(face) ? 1 : 0;
      if (weight > 0) graph.AddWeightedEdge(b, a, weight);
    }
  }
  std::vector<ChainGroup> found;
  graph.OrderedComponents(found);
  for (const ChainGroup& group : found) {
    if (group.size() == 1) {
      groups.push_back(group);
    } else if (group.size() > 1) {
      // The splitter clears and rebuilds the graph it is given, so it gets a copy; the full graph
      // must stay whole for the groups that follow.
      WeightedGraph subgraph(version, {.edges = true, .nodes = false});
      WeightedGraph::CopySubgraph(graph, group, subgraph);
      std::vector<ChainGroup> split;
      SplitChainGroupLegacy(group, subgraph, split);
      groups.insert(groups.end(), split.begin(), split.end());
    }
  }
  return true;
}

// Files each watched edge under its faces. An edge that supports three or more chains is passed
// over.
bool OptimiseContext::BuildWatchedEdges() {
  const bool single = IsAtLeast(version, kWatchesSingleChains);
  std::map<int, std::vector<int>> chainsOfEdge;
  for (int i = 0; i < static_cast<int>(blendChains.size()); ++i) {
    for (const int edge : blendChains[i].supportEdges) chainsOfEdge[edge].push_back(i);
  }
  watchedEdges.clear();
  const double allowance = 2.0 * edgeTolerance;
  for (const auto& [edge, chains] : chainsOfEdge) {
    if (chains.size() == 2) {
      const BlendChain& first = blendChains[chains[0]];
      const BlendChain& second = blendChains[chains[1]];
      // The comparison is strict, so with a zero edge tolerance even equal radii do not match; a
      // NaN radius also skips the edge.
      if (first.kind != second.kind || !(std::abs(first.radius - second.radius) < allowance)) {
        continue;
      }
      std::vector<int> faces;
      if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none) continue;
      for (const int face : faces) watchedEdges[face].insert(edge);
    } else if (chains.size() == 1 && single) {
      BlendChain& chain = blendChains[chains[0]];
      MX_FACE_t faces[2] = {0, 0};
      if (ToMXApi::Edge::AskTwoFaces(edge, faces[0], faces[1]) != MX_ERROR_none) continue;
      // The keys of underFaces are the chain's own faces, so this finds which side of the edge is
      // the blend; both or neither leaves no pair of blend and support.
      const bool firstIn = chain.underFaces.contains(faces[0]);
      const bool secondIn = chain.underFaces.contains(faces[1]);
      if (firstIn == secondIn) continue;
      const MX_FACE_t blend = firstIn ? faces[0] : faces[1];
      const MX_FACE_t other = firstIn ? faces[1] : faces[0];
      MX_SURF_t blendSurf = 0, otherSurf = 0;
      MX_CLASS_t blendClass = 0;
      bool orientation = true;
      if (ToMXApi::Face::AskSurfAndClass(blend, blendSurf, blendClass) != MX_ERROR_none ||
          ToMXApi::Face::AskOrientedSurf(other, otherSurf, orientation) != MX_ERROR_none) {
        continue;
      }
      MX_CLASS_t otherClass = 0;
      // Both surfaces must be cylinders. The neighbour's orientation must be true for a convex
      // chain and false for any other kind, unset included.
      if (ToMXApi::Common::AskEntityClass(otherSurf, otherClass) != MX_ERROR_none ||
          blendClass != MX_CLASS_cyl || otherClass != MX_CLASS_cyl ||
          (chain.kind == MX_BLEND_CONVEXITY_convex) != orientation) {
        continue;
      }
      MX_VECTOR_t location{}, blendAxis{}, otherAxis{};
      double blendRadius = 0.0, otherRadius = 0.0;
      if (ToMXApi::Common::AskCylValues(blendSurf, location, blendAxis, blendRadius) !=
              MX_ERROR_none ||
          ToMXApi::Common::AskCylValues(otherSurf, location, otherAxis, otherRadius) !=
              MX_ERROR_none) {
        continue;
      }
      // The chain's radius is compared, not the one read from the blend's own cylinder. The
      // absolute value accepts axes that point opposite ways, since reversing its axis does not
      // change a cylinder.
      if (std::abs(chain.radius - otherRadius) < allowance &&
          std::abs(Dot(blendAxis, otherAxis)) >= kParallelAxes) {
        watchedEdges[blend].insert(edge);
        watchedEdges[other].insert(edge);
      }
    }
  }
  return true;
}

}  // namespace mendrix
