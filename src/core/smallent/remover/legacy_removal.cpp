// The removal of the early releases: every kind of small entity is identified first, or taken from
// the caller, and marked in the tiny-feature attributes; then each kind is removed in a fixed
// order, what is left is removed in clusters, and the marks are deleted.
#include <array>

#include "api/trace.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/clusters/clusters.h"
#include "core/smallent/edges/legacy_small_edge_finder.h"
#include "core/smallent/faces/small_face_finder.h"
#include "core/smallent/gash/gash_manager.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "core/smallent/slivers/sliver_face_setup.h"
#include "core/smallent/spikes/spike_removal.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/topology.h"
#include "kernel/edge/fins.h"
#include "kernel/fin/topology.h"

namespace mendrix {
namespace {

constexpr double kChainAngleBound = 0.5;
// Returned for a spike of the wrong shape. RemoveAllLegacy tests only for MX_ERROR_none, so such a
// spike is left out and the removal goes on.
constexpr int kSpikeRefused = 2;

// A value that is neither true nor false reads as off.
bool IsOn(MX_LOGICAL_t flag) { return flag == MX_LOGICAL_true; }

// A list that the caller gave; a null array gives none, whatever the count says.
template <class T>
bool Given(int count, const T* array) {
  return count > 0 && array != nullptr;
}

// Puts back the thread's current remover when the removal ends.
class CurrentRemoverScope {
 public:
  // The previous remover is read before the new one is set, so scopes can nest, provided that they
  // end in reverse order.
  explicit CurrentRemoverScope(SmallEntityRemover* remover)
      : previous_(CurrentSmallEntityRemover()) {
    CurrentSmallEntityRemover() = remover;
  }
  ~CurrentRemoverScope() { CurrentSmallEntityRemover() = previous_; }
  // A copy would put the previous remover back a second time, when the copy ends.
  CurrentRemoverScope(const CurrentRemoverScope&) = delete;
  CurrentRemoverScope& operator=(const CurrentRemoverScope&) = delete;

 private:
  SmallEntityRemover* previous_;
};

// The given gashes that have two sides, as regions.
std::vector<NarrowRegion> GivenGashRegions(const MND_BODY_remove_small_entity_o_t& o, int version) {
  std::vector<NarrowRegion> regions;
  // Relies on the caller having tested the list with Given, as a positive count with a null array
  // would be read here.
  for (int k = 0; k < o.n_gashes; ++k) {
    const MND_BODY_gashes_r_t& gash = o.gashes[k];
    NarrowRegion region(version);
    // A gash that gives no region is left out, so the result can be shorter than n_gashes and its
    // indices need not be those of the given list.
    if (region.SetFromGash(gash.n_tip_edges, gash.tip_edges, gash.n_tail_edges, gash.tail_edges,
                           gash.n_edges_on_inward_side, gash.edges_on_inward_side,
                           gash.n_edges_on_outward_side, gash.edges_on_outward_side, gash.width)) {
      regions.push_back(std::move(region));
    }
  }
  return regions;
}

}  // namespace

// Works in two passes over the kinds, the first filling the lists and marks, the second removing.
// Chains, small faces and slivers are all known before the first removal. Spikes and gashes that
// the caller did not give are searched for only when their turn to be removed comes, on the model
// that the earlier removals left. removeOptions must be set.
int SmallEntityRemover::RemoveAllLegacy() {
  const MND_BODY_remove_small_entity_o_t& o = *removeOptions;
  // The finders serve both passes, so they are made up front, even for a kind that is switched
  // off.
  LegacySmallEdgeFinder edgeFinder(workFaces, o.min_length, kChainAngleBound);
  SmallFaceFinder faceFinder(workFaces, o.face_size, behaviourVersion);
  SliverFaceSetup sliverSetup(workFaces, o.sliver_tolerance, behaviourVersion);

  if (IsOn(o.remove_small_edges)) {
    // An empty or null list asks for a search; it does not mean that there is nothing to remove.
    if (!Given(o.n_edge_chains, o.edge_chains)) {
      DebugTrace("Identifying small edge chains\n");
      edgeFinder.IdentifyChains(edgeChains);
    } else {
      DebugTrace("Using input small edge chains\n");
      for (int k = 0; k < o.n_edge_chains; ++k) {
        const MND_BODY_edge_chain_r_t& chain = o.edge_chains[k];
        std::vector<int> edges;
        // A chain with null edges is still added, as an empty one, so that edgeChains keeps the
        // order and count of the given chains.
        for (int j = 0; chain.edges != nullptr && j < chain.n_edges; ++j) {
          edges.push_back(chain.edges[j]);
          // The lengths are per edge. Without that array each edge is measured, so every edge of
          // the chain gets its mark either way.
          const double length =
              chain.length != nullptr ? chain.length[j] : AskEdgeLength(chain.edges[j], false);
          TinyFeatureEdgeAttrib(chain.edges[j]).SetLength(length);
        }
        edgeChains.push_back(std::move(edges));
      }
    }
    DebugTrace("\n\n");
  }
  if (IsOn(o.remove_small_faces)) {
    if (Given(o.n_small_faces, o.small_faces)) {
      DebugTrace("Using input small faces\n");
      for (int k = 0; k < o.n_small_faces; ++k) {
        smallFaces.push_back(o.small_faces[k]);
        // Given faces are not measured: 0.0 fills the size, which keeps both lists in step, and is
        // what the mark gets too. Given slivers below are treated alike.
        smallFaceSizes.push_back(0.0);
        TinyFeatureFaceAttrib(o.small_faces[k]).SetSmallFace(0.0);
      }
    } else {
      DebugTrace("Identifying small faces\n");
      faceFinder.Identify(smallFaces, smallFaceSizes);
    }
    DebugTrace("\n\n");
  }
  if (IsOn(o.remove_sliver_faces)) {
    if (Given(o.n_sliver_faces, o.sliver_faces)) {
      DebugTrace("Using input sliver faces\n");
      for (int k = 0; k < o.n_sliver_faces; ++k) {
        sliverFaces.push_back(o.sliver_faces[k]);
        sliverWidths.push_back(0.0);
        TinyFeatureFaceAttrib(o.sliver_faces[k]).SetSliver(0.0);
      }
    } else {
      DebugTrace("Identifying sliver faces\n");
      sliverSetup.IdentifySlivers(sliverFaces, sliverWidths);
    }
    DebugTrace("\n\n");
  }
  // Kept for the second pass, which cannot tell from legacySpikes whether to search: that list is
  // also empty when every given spike was refused.
  const bool spikesGiven = Given(o.n_spikes, o.spikes);
  if (IsOn(o.remove_spikes) && spikesGiven) {
    DebugTrace("Using input spikes\n");
    for (int k = 0; k < o.n_spikes; ++k) {
      LegacySpikeRecord spike(behaviourVersion);
      spike.width = o.spikes[k].width;
      spike.tolerance = o.spike_tolerance;
      spike.linkNeighbours = true;
      spike.hinged = false;
      // A refused spike enters neither list, so spikes and widths stay in step but may be fewer
      // than n_spikes.
      if (MakeLegacySpike(o.spikes[k].n_edges, o.spikes[k].edges, spike) == MX_ERROR_none) {
        legacySpikes.push_back(std::move(spike));
        legacySpikeWidths.push_back(o.spikes[k].width);
      }
    }
    DebugTrace("\n\n");
  }

  if (IsOn(o.remove_small_edges)) {
    DebugTrace("Removing Small Edge Chains\n");
    edgeFinder.RemoveChains(edgeChains, edgeChainLengths, edgeChainRemoved);
    DebugTrace("\n\n");
  }
  if (IsOn(o.remove_small_faces)) {
    DebugTrace("Removing small faces\n");
    faceFinder.RemoveFaces(smallFaces, smallFaceSizes, smallFaceRemoved, false);
    DebugTrace("\n\n");
  }
  if (IsOn(o.remove_sliver_faces)) {
    DebugTrace("Removing sliver faces\n");
    sliverSetup.RemoveSlivers(sliverFaces, sliverWidths, sliverRemoved);
    DebugTrace("\n\n");
  }
  if (IsOn(o.remove_spikes)) {
    // Made only now, so that a search for spikes sees the model without the chains, small faces
    // and slivers removed above.
    LegacySpikeFinder spikeFinder(workFaces, o.spike_tolerance, legacySpikes, legacySpikeWidths,
                                  spikeRemoved, behaviourVersion);
    if (!spikesGiven) {
      DebugTrace("Identifying spikes\n");
      spikeFinder.Identify();
      DebugTrace("\n\n");
    }
    DebugTrace("Removing spikes\n");
    spikeFinder.RemoveAll();
    DebugTrace("\n\n");
  }
  if (IsOn(o.remove_gashes)) {
    if (!Given(o.n_gashes, o.gashes)) {
      DebugTrace("Identifying and removing gashes\n");
      GashManager manager(body, o.gash_width_bound, o.gash_aspect_bound, behaviourVersion);
      // After kNarrowFailure gashRegions is left as it was.
      if (manager.FindAndRemove() != kNarrowFailure) manager.GetRemovedRegions(gashRegions);
    } else {
      DebugTrace("Simply removing gashes\n");
      // The aspect bound plays a part only in the search, so given gashes go without it.
      GashManager manager(o.gash_width_bound, GivenGashRegions(o, behaviourVersion),
                          behaviourVersion);
      if (manager.RemoveRegions() != kNarrowFailure) manager.GetRemovedRegions(gashRegions);
    }
  }

  // The clusters are treated whichever kinds are switched on, and these two tolerances apply even
  // when small faces or small edges are off.
  SetClusterTolerances(o.face_size, o.min_length);
  {
    // The inner block ends this scope straight after the clusters, so the thread has its earlier
    // remover back before the marks are deleted.
    const CurrentRemoverScope current(this);
    DebugTrace("Identifying clusters\n");
    IdentifyClusters();
    DebugTrace("\n\n");
    DebugTrace("Removing clusters\n");
    RemoveClusters();
    DebugTrace("\n\n");
  }
  DeleteTinyFeatureAttribs();
  return 0;
}

// Finds the one loop that all edges of the spike run along, and records the fin of each edge on
// it. The first two edges settle the loop, and every edge, those two included, is then tested
// against it. A refusal can leave `spike` partly filled, so the caller must drop it.
int SmallEntityRemover::MakeLegacySpike(int edgeCount, const MX_EDGE_t* spikeEdges,
                                        LegacySpikeRecord& spike) {
  const auto refuse = [] {
    DebugTrace("Invalid spike passed in\n");
    return kSpikeRefused;
  };
  if (edgeCount < 2 || spikeEdges == nullptr) return refuse();
  // The loops of the two fins of an edge; false unless it has exactly two.
  const auto loopsOf = [](MX_EDGE_t edge, std::array<int, 2>& fins, std::array<int, 2>& loops,
                          int& code) {
    std::vector<int> all;
    code = ToMXApi::Edge::AskFinsVector(edge, all);
    if (code != MX_ERROR_none || all.size() != 2) return false;
    for (int k = 0; k < 2; ++k) {
      // fins[k] lies on loops[k]; the choice of the fin further down depends on this pairing.
      fins[k] = all[k];
      code = ToMXApi::Fin::AskLoop(all[k], loops[k]);
      if (code != MX_ERROR_none) return false;
    }
    return true;
  };
  std::array<int, 2> finsA{}, loopsA{}, finsB{}, loopsB{};
  int code = MX_ERROR_none;
  if (!loopsOf(spikeEdges[0], finsA, loopsA, code) || !loopsOf(spikeEdges[1], finsB, loopsB, code))
    return refuse();
  const auto [a0, a1] = loopsA;
  const auto [b0, b1] = loopsB;
  MX_LOOP_t loop = MX_ENTITY_null;
  // The two edges must share exactly one loop. Loops (7, 9) and (7, 12) give loop 7; (7, 9) and
  // (9, 7) share both, which leaves no way to choose, and are refused.
  if ((a0 == b0 && a1 != b1) || (a0 == b1 && a1 != b0)) {
    loop = a0;
  } else if ((a1 == b1 && a0 != b0) || (a1 == b0 && a0 != b1)) {
    loop = a1;
  } else {
    return refuse();
  }
  if (loop == MX_ENTITY_null) return refuse();
  for (int k = 0; k < edgeCount; ++k) {
    std::array<int, 2> fins{}, loops{};
    // An edge with both fins on one loop is refused, since either fin would match.
    if (!loopsOf(spikeEdges[k], fins, loops, code) || loops[0] == loops[1] ||
        (loops[0] != loop && loops[1] != loop)) {
      return refuse();
    }
    const MX_FIN_t fin = loops[0] == loop ? fins[0] : fins[1];
    if (fin == MX_ENTITY_null) return refuse();
    MX_EDGE_t finEdge = MX_ENTITY_null;
    if (ToMXApi::Fin::AskEdge(fin, finEdge) != MX_ERROR_none) finEdge = MX_ENTITY_null;
    spike.fins.push_back(fin);
    // Null is added when the edge cannot be asked, which keeps fins and edges in step.
    spike.edges.push_back(finEdge);
    std::array<MX_VERTEX_t, 2> ends{};
    // Taken from the first fin whose vertices can be had; later fins are not asked, so the order
    // of the given edges matters.
    if (spike.tipVertex == MX_ENTITY_null && GetFinVertices(fin, ends)) spike.tipVertex = ends[1];
  }
  return code;
}

// Goes through the whole body rather than the lists of found entities, so marks on entities that
// no list names are deleted too. A failed query skips its own kind only, and the code returned is
// that of the vertices.
int SmallEntityRemover::DeleteTinyFeatureAttribs() {
  std::vector<int> edges, faces, vertices;
  if (ToMXApi::Body::AskEdgesVector(body, edges) != MX_ERROR_none) edges.clear();
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none) faces.clear();
  const int code = ToMXApi::Body::AskVerticesVector(body, vertices);
  if (code != MX_ERROR_none) vertices.clear();
  for (const int edge : edges) TinyFeatureEdgeAttrib(edge).DeleteAttribs();
  for (const int face : faces) TinyFeatureFaceAttrib(face).DeleteAttribs();
  for (const int vertex : vertices) TinyFeatureVertexAttrib(vertex).DeleteAttribs();
  return code;
}

}  // namespace mendrix
