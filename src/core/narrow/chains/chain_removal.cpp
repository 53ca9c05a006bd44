// Removing the chains found: chains that touch are removed together, each onto a kept edge, and
// what is left shorter than the collapse length is collapsed into vertices or, where it bounds a
// whole face, removed with that face. Every chain works under its own mark.
#include <algorithm>
#include <array>
#include <set>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/polyline_vertex_repair.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/faults_round.h"
#include "core/narrow/chains/chain_replacement.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "core/simplify/onsurface/curve_su_simplificator.h"
#include "core/smallent/small_entities.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/geometry/spheres.h"
#include "core/util/graph/weighted_graph.h"
#include "kernel/body/topology.h"
#include "kernel/edge/category.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// The bound counts items, not pairs: 50 items mean 1225 pair tests.
constexpr std::size_t kMostPairsTested = 50;
constexpr double kLengthSlack = 1e-8;
constexpr double kEarlyCollapseShare = 0.8;
constexpr int kFaceDeviationSamples = 20;
constexpr double kLeastFaceDeviation = 5e-9;
constexpr double kDeviationMargin = 1.25;
constexpr double kLeastCollapsedPrecision = 1e-6;
constexpr int kPrecisionSteps = 32;

// These switches tie a step to the behaviour version that the finder carries, so a change to a
// step may need a switch of its own to keep the results for lower versions.
bool CollapsesFullLength(int version) { return IsVersionAtLeast(version, Release(34, 1, 1)); }
bool RetriesFailedChains(int version) { return IsVersionAtLeast(version, Release(34, 1, 1)); }
bool RepairsCollapsedVertices(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }
bool RemovesBoundedFaces(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }

// Runs the work under a mark of its own, going back to the mark when it fails.
template <class Work>
bool UnderMark(Work&& work) {
  // The mark knows nothing of the chain records: what the work wrote into them stays after a
  // rollback, so callers set a record's state themselves, outside the work.
  ScopedMark mark;
  const bool done = work();
  if (!done) mark.RollBack();
  return done;
}

// Runs a collapse of the edges, which also fails when the faces at their vertices then have more
// faults than before. The edge check after a collapse answers for the edges alone: a vertex moved
// along a curve can stretch a neighbouring edge past the end of its face's surface, which only
// the face's check sees. Where the faults cannot be counted, the collapse's own answer stands.
template <class Collapse>
bool KeepsFacesSound(const std::vector<int>& edges, Collapse&& collapse) {
  // Must be constructed before the collapse, because it holds the fault count to compare with and
  // the edges may be gone afterwards.
  const FaultsRound round(edges, /*contactsOnly=*/false);
  return collapse() && !round.Gained();
}

// The box of the tolerance spheres round the edge's vertices. False without vertices.
bool VertexSphereBox(MX_EDGE_t edge, MX_BOX_t& box) {
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = true;
  if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(edge, positions, precisions, noVertices) !=
          MX_ERROR_none ||
      noVertices) {
    return false;
  }
  const auto sphereBox = [&](int k) {
    // A box of no size at the vertex, grown on each side by the precision, so it encloses the
    // tolerance sphere.
    return GrownBox(BoxFromCorners(positions[k], positions[k]), precisions[k]);
  };
  box = sphereBox(0);
  UniteBoxes(box, sphereBox(1));
  return true;
}

// The return value tells whether the query worked, and `meet` holds the answer. Callers must keep
// the two apart, as a false return makes the whole touch graph fail.
bool MeetAtVertex(MX_EDGE_t a, MX_EDGE_t b, bool& meet) {
  MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Edge::AskSharedVertex(a, b, first, second) != MX_ERROR_none) return false;
  meet = first != MX_ENTITY_null;
  return true;
}

// A graph of items that touch: all pairs for a few, else only the pairs whose boxes overlap.
// `touch` answers whether two items touch, false when it cannot tell; `box` gives an item's box,
// false for one that cannot have any.
template <class Touch, class Box>
bool BuildTouchGraph(int count, int version, bool boxlessFails, WeightedGraph& graph,
                     const std::vector<int>& ids, Touch&& touch, Box&& box) {
  // Each item becomes a node before any link is made, so an item that touches nothing is still in
  // the graph and can be collected as isolated.
  for (const int id : ids) {
    if (!graph.AddNode(id)) return false;
  }
  const auto link = [&](int i, int j) {
    bool touching = false;
    if (!touch(i, j, touching)) return false;
    return !touching || graph.AddEdge(ids[i], ids[j]);
  };
  if (static_cast<std::size_t>(count) <= kMostPairsTested) {
    for (int i = 0; i < count; ++i) {
      for (int j = i + 1; j < count; ++j) {
        if (!link(i, j)) return false;
      }
    }
    return true;
  }
  // Items are stored under i + 1, which is why one is subtracted from the overlaps before they are
  // used as indices.
  BoxTree tree(version);
  for (int i = 0; i < count; ++i) {
    MX_BOX_t itemBox{};
    if (!box(i, itemBox)) {
      // An item without a box either fails the whole graph or is left out of the tree, where no
      // other item's search can find it.
      if (boxlessFails) return false;
      continue;
    }
    if (!tree.Insert(i + 1, itemBox)) return false;
  }
  std::vector<int> overlapping;
  for (int i = 0; i < count; ++i) {
    if (!tree.FindOverlapsOfItem(i + 1, overlapping, 0.0)) continue;
    // Taking the item out after its own search keeps a pair from being tested twice: once item 0
    // has been linked with item 3, the search for item 3 no longer finds item 0.
    tree.Remove(i + 1);
    for (const int other : overlapping) {
      if (!link(i, other - 1)) return false;
    }
  }
  return true;
}

// The working state of one call of Remove. It refers to the finder rather than copying it, so
// results are written straight into the finder's chain records, and it must not outlive the
// finder.
struct Removal {
  SmallEdgeChainFinder& finder;
  int version;

  bool BuildChainGraph(WeightedGraph& graph) const;
  bool SortByLength(std::vector<int>& indices) const;
  bool RemoveIsolatedChains(std::vector<int> indices);
  bool RemoveChainGroup(std::vector<int> indices);
  bool CollapseIsolatedChain(ChainRecord& record) const;
  // The collapse itself, which checks only the edges at the vertex.
  bool CollapseChainToVertex(const std::vector<int>& edges) const;
  bool CollapseSurvivingEdge(MX_EDGE_t edge, bool facetedChain) const;
  // The collapse without the count of face faults that CollapseSurvivingEdge puts round it.
  bool CollapseSurvivingEdgeOnly(MX_EDGE_t edge, bool facetedChain) const;
  bool RemoveBoundedFaces(const std::vector<int>& faces) const;
  bool RemoveWholeFace(const std::vector<int>& survivors) const;
};

// Links two chains when an end edge of one shares a vertex with an end edge of the other; contacts
// at edges further inside a chain are not looked for. Node ids are indices into finder.chains, so
// the groups taken from the graph can be used as index lists directly.
bool Removal::BuildChainGraph(WeightedGraph& graph) const {
  const auto& chains = finder.chains;
  const int count = static_cast<int>(chains.size());
  std::vector<int> ids(count);
  for (int i = 0; i < count; ++i) ids[i] = i;
  const auto touch = [&](int i, int j, bool& touching) {
    touching = false;
    const std::array<MX_EDGE_t, 2> a{chains[i].edges.front(), chains[i].edges.back()};
    const std::array<MX_EDGE_t, 2> b{chains[j].edges.front(), chains[j].edges.back()};
    for (const MX_EDGE_t x : a) {
      for (const MX_EDGE_t y : b) {
        if (!MeetAtVertex(x, y, touching)) return false;
        if (touching) return true;
      }
    }
    return true;
  };
  // Covers only the two end edges, which is enough because the touch test looks at no others. A
  // chain without a box makes the whole graph fail.
  const auto box = [&](int i, MX_BOX_t& chainBox) {
    MX_BOX_t last{};
    if (!VertexSphereBox(chains[i].edges.front(), chainBox) ||
        !VertexSphereBox(chains[i].edges.back(), last)) {
      return false;
    }
    UniteBoxes(chainBox, last);
    return true;
  };
  return BuildTouchGraph(count, version, true, graph, ids, touch, box);
}

// Reorders the indices with the lengths as keys. RemoveIsolatedChains depends on the shortest
// coming first, since it stops at the first chain above its limit.
bool Removal::SortByLength(std::vector<int>& indices) const {
  std::vector<double> lengths;
  for (const int index : indices) lengths.push_back(finder.chains[index].length);
  return HeapSortByKey(lengths, indices, true);
}

// Collapses the edge onto its start vertex, and checks the edges at that vertex.
bool Removal::CollapseSurvivingEdge(MX_EDGE_t edge, bool facetedChain) const {
  return KeepsFacesSound({edge}, [&] { return CollapseSurvivingEdgeOnly(edge, facetedChain); });
}

bool Removal::CollapseSurvivingEdgeOnly(MX_EDGE_t edge, bool facetedChain) const {
  // The length and the start vertex must be asked before the merge, which takes the edge away;
  // both are needed afterwards.
  double length = 0.0;
  ToMXApi::Edge::FindLength(edge, length);
  MX_VERTEX_t vertex = MX_ENTITY_null;
  if (ToMXApi::Edge::AskEndVertex(edge, false, vertex) != MX_ERROR_none ||
      vertex == MX_ENTITY_null ||
      ToMXApi::Edge::MergeVerticesOf(edge, true, {.fixPrecisions = true}) != MX_ERROR_none) {
    return false;
  }
  std::vector<int> edges;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
  if (RepairsCollapsedVertices(version)) {
    if (ToMXApi::Edge::CategoriseGeom(vertex) == GeomCategory::kMixed &&
        !RepairPolylineEdgeTolerance(vertex, finder.collapseLength, false, true, true)) {
      return false;
    }
    if (facetedChain) {
      // On a faceted chain a neighbouring edge that now has faults gets the collapsed edge's
      // length as its precision, before the final check decides.
      for (const int other : edges) {
        int faults = 0;
        if (ToMXApi::Edge::CountFaults(other, faults, false) != MX_ERROR_none) return false;
        if (faults > 0 && ToMXApi::Edge::SetPrecision(other, length) != MX_ERROR_none) {
          return false;
        }
      }
    }
  }
  // One faulty edge at the vertex fails the collapse, and the caller's mark then takes the merge
  // back.
  for (const int other : edges) {
    int faults = 0;
    if (ToMXApi::Edge::CountFaults(other, faults, false) != MX_ERROR_none || faults > 0) {
      return false;
    }
  }
  return true;
}

// The whole chain becomes one vertex, at the middle of the sphere round its end vertices' spheres.
bool Removal::CollapseIsolatedChain(ChainRecord& record) const {
  // A failed record is refused here, so a caller that wants to try one again has to set its state
  // back to kValid first.
  if (record.state != ChainState::kValid) return false;
  // Works on what an earlier replacement left of the chain, if anything is listed, and otherwise
  // on the chain's own edges.
  const std::vector<int>& edges =
      record.survivingEdges.empty() ? record.edges : record.survivingEdges;
  if (edges.empty()) return false;
  return KeepsFacesSound(edges, [&] { return CollapseChainToVertex(edges); });
}

// Reduces the chain to work on its first edge, reads the two spheres at that edge's ends, merges
// the ends into the start vertex, and moves that vertex to the centre of a sphere round both. The
// spheres have to be read before the merge, because afterwards only one vertex is left.
bool Removal::CollapseChainToVertex(const std::vector<int>& edges) const {
  const MX_EDGE_t first = edges.front();
  if (!CollapseChainEdges(edges, first)) return false;
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = true;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(first, positions, precisions, noVertices) !=
          MX_ERROR_none ||
      noVertices || ToMXApi::Edge::AskEndVertex(first, false, vertex) != MX_ERROR_none ||
      ToMXApi::Edge::MergeVerticesOf(first, true) != MX_ERROR_none) {
    return false;
  }
  MX_VECTOR_t centre{};
  double radius = 0.0;
  // The radius covers both former tolerance spheres and serves as the vertex's precision during
  // the move; the optimising call then sets the precision anew at the final position.
  if (!EnclosingSphereOfTwo(positions[0], precisions[0], positions[1], precisions[1], centre,
                            radius) ||
      ToMXApi::Vertex::SetPrecisionAndMove(vertex, centre, radius) != MX_ERROR_none ||
      ToMXApi::Vertex::OptimiseAndSetPrecision(vertex) != MX_ERROR_none) {
    return false;
  }
  std::vector<int> atVertex;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, atVertex) != MX_ERROR_none) return false;
  return std::all_of(atVertex.begin(), atVertex.end(), [](int edge) {
    int faults = 0;
    return ToMXApi::Edge::CountFaults(edge, faults, false) == MX_ERROR_none && faults == 0;
  });
}

// Works in up to four passes: collapse short chains with free ends whole, replace the remaining
// ones by RemoveChain, try the failed short ones as a collapse, and collapse the short edges that
// the replacements left. `done` holds the chains that became a vertex, which later passes must
// leave alone because their edges are gone.
bool Removal::RemoveIsolatedChains(std::vector<int> indices) {
  auto& chains = finder.chains;
  const bool sorted = SortByLength(indices);
  // With a collapse length of 0.01 the limit is 0.01 from version 34.1.1 on and 0.008 below it.
  const double limit = CollapsesFullLength(version) ? finder.collapseLength
                                                    : kEarlyCollapseShare * finder.collapseLength;
  std::set<int> done;
  const bool collapses = !finder.rejectLoneEdges;
  if (collapses) {
    for (const int index : indices) {
      ChainRecord& record = chains[index];
      // The indices are in ascending order of length, so no later chain can be within the limit.
      if (record.length > limit) break;
      // A stop edge continues the chain smoothly at that end; such a chain is left to RemoveChain
      // in the next pass.
      if (record.stopStart != MX_ENTITY_null || record.stopEnd != MX_ENTITY_null) continue;
      if (UnderMark([&] { return CollapseIsolatedChain(record); })) done.insert(index);
    }
  }
  if (!sorted) return false;
  std::vector<int> failed;
  for (const int index : indices) {
    if (done.contains(index)) continue;
    ChainRecord& record = chains[index];
    if (!UnderMark([&] { return RemoveChain(record, finder); })) {
      // Set after the rollback, so that the record says failed while the model is as it was before
      // the attempt.
      record.state = ChainState::kFailed;
      failed.push_back(index);
    }
  }
  if (collapses && RetriesFailedChains(version)) {
    for (const int index : failed) {
      ChainRecord& record = chains[index];
      // Unlike the first pass, this one does not look at stop edges: being shorter than the
      // collapse length is enough.
      if (!(record.length < finder.collapseLength)) continue;
      // CollapseIsolatedChain accepts only valid records. If the retry fails too, the record goes
      // on to the last pass as valid, and is marked failed there when it lists no surviving edges.
      record.state = ChainState::kValid;
      if (UnderMark([&] { return CollapseIsolatedChain(record); })) done.insert(index);
    }
  }
  // Without collapsing, the surviving edges stay as RemoveChain left them and the states are
  // final.
  if (!collapses) return true;
  for (const int index : indices) {
    ChainRecord& record = chains[index];
    if (done.contains(index) || record.state != ChainState::kValid) continue;
    if (record.survivingEdges.empty()) {
      record.state = ChainState::kFailed;
      continue;
    }
    // One mark covers all surviving edges of the chain, so a failure at the last of them also
    // undoes the collapses of those before it.
    const bool collapsed = UnderMark([&] {
      for (const int edge : record.survivingEdges) {
        double length = 0.0;
        if (ToMXApi::Edge::FindLength(edge, length) != MX_ERROR_none) return false;
        // Longer edges stay in the model. For a collapse length of 0.01, an edge of 0.010000005 is
        // still collapsed and one of 0.0100001 is kept.
        if (length - finder.collapseLength > kLengthSlack) continue;
        if (!CollapseSurvivingEdge(edge, record.faceted)) return false;
      }
      return true;
    });
    if (!collapsed) record.state = ChainState::kFailed;
  }
  return true;
}

// The radius of the oriented box round the tolerance spheres of the edges' vertices.
bool EdgeGroupRadius(const std::vector<int>& edges, double& radius) {
  radius = 0.0;
  std::vector<MX_VECTOR_t> points;
  std::vector<std::pair<MX_VECTOR_t, double>> spheres;
  for (const int edge : edges) {
    std::array<MX_VECTOR_t, 2> positions{};
    std::array<double, 2> precisions{};
    bool noVertices = true;
    MX_VECTOR_t centre{};
    double r = 0.0;
    if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(edge, positions, precisions, noVertices) !=
            MX_ERROR_none ||
        noVertices ||
        !EnclosingSphereOfTwo(positions[0], precisions[0], positions[1], precisions[1], centre,
                              r)) {
      break;
    }
    points.push_back(centre);
    // The points added round each sphere make the box fit the spheres and not just their centres.
    AppendSphereStencil(points, centre, r);
    spheres.emplace_back(centre, r);
  }
  VHL_NonAlignedBox box;
  if (!box.Fit(points)) return false;
  for (const auto& [centre, r] : spheres) {
    // Only the centre of the box is used; the radius is the farthest reach of any sphere from it.
    // A sphere of radius 1 whose centre is 3 away gives 4.
    radius = std::max(radius, Distance(box.centre, centre) + r);
  }
  return true;
}

// The faces of the edges whose own edges are all among them.
void FacesBoundedByEdges(const std::vector<int>& edges, std::vector<int>& faces) {
  // Asks for the faces at the edges first and then keeps those with no edge outside the set. Faces
  // are appended without clearing the list, so a caller can gather them over several groups.
  const std::set<int> edgeSet(edges.begin(), edges.end());
  std::set<int> candidates;
  ToMXApi::Edge::AskFacesOfEdgesSet2(edgeSet, candidates);
  for (const int face : candidates) {
    std::vector<int> own;
    // A face whose edges cannot be read is passed over, since it cannot be shown to be bounded.
    if (ToMXApi::Face::AskEdgesVector(face, own) != MX_ERROR_none) continue;
    if (std::all_of(own.begin(), own.end(), [&](int e) { return edgeSet.contains(e); })) {
      faces.push_back(face);
    }
  }
}

// Gives an edge whose faces collapsed round it the precision of its gap to their surfaces.
bool ResetEdgePrecisionToFaces(MX_EDGE_t edge, double floor) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (ToMXApi::Edge::AskGeometryAndSense(edge, curve, interval, sense) != MX_ERROR_none) {
    return false;
  }
  // Without a curve there is no gap to measure, and the edge is left as it is.
  if (curve == MX_ENTITY_null) return true;
  std::vector<int> faces;
  if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none) return false;
  double deviation = 0.0;
  for (const int face : faces) {
    double gap = 0.0;
    if (MaxDeviationFromFaceSurf(curve, interval, face, kFaceDeviationSamples, gap) !=
        MX_ERROR_none) {
      return false;
    }
    // The precision has to cover the worst of the faces, so the largest gap counts.
    deviation = std::max(deviation, gap);
  }
  if (deviation <= kLeastFaceDeviation) return true;
  // A gap of 4e-6 gives 5e-6; a gap of 1e-7 gives 1.25e-7, which is raised to 1e-6.
  const double precision = std::max(kDeviationMargin * deviation, kLeastCollapsedPrecision);
  return ToMXApi::Edge::SetPrecisionChecked(edge, precision, floor, nullptr, nullptr, false,
                                            kPrecisionSteps) == MX_ERROR_none;
}

// Each face has a mark of its own and its outcome is dropped, so a face that cannot be removed
// stays and does not hold up the others. The answer is true in either case.
bool Removal::RemoveBoundedFaces(const std::vector<int>& faces) const {
  for (const int face : faces) {
    // Removing an earlier face of the list may have taken this one with it.
    if (!IsEntity(face)) continue;
    UnderMark([&] {
      MX_VERTEX_t vertex = MX_ENTITY_null;
      if (RemoveSmallFace(face, version, finder.collapseLength, false, &vertex) != 0) return false;
      // No vertex was left in the face's place, so there are no edges round it to check.
      if (vertex == MX_ENTITY_null) return true;
      std::vector<int> edges;
      if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
      return std::all_of(edges.begin(), edges.end(), [&](int edge) {
        int faults = 0;
        // The precision is reset only for an edge that has no faults, and a failure of either step
        // rolls the face's removal back.
        return ToMXApi::Edge::CountFaults(edge, faults, false) == MX_ERROR_none && faults == 0 &&
               ResetEdgePrecisionToFaces(edge, finder.collapseLength);
      });
    });
  }
  return true;
}

// Whether the survivors are the whole boundary of one face with one loop, in a body of several
// faces, and that face was then removed. `applies` tells whether the case held.
bool RemoveWholeFaceOf(const Removal& removal, const std::vector<int>& survivors, bool& applies) {
  // While `applies` is false, a true return means only that the case did not hold, so the caller
  // must read `applies` before the result.
  applies = false;
  std::set<int> faces;
  if (ToMXApi::Edge::AskFacesOfEdgesSetFromVector(survivors, faces) != MX_ERROR_none ||
      faces.size() != 1) {
    return true;
  }
  const MX_FACE_t face = *faces.begin();
  int loops = 0, bodyFaces = 0;
  std::vector<int> edges;
  MX_BODY_t body = MX_ENTITY_null;
  // A face that is the body's only one is excluded, as removing it would leave the body without
  // faces.
  if (ToMXApi::Face::CountLoops(face, loops) != MX_ERROR_none || loops != 1 ||
      ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none ||
      edges.size() != survivors.size() || ToMXApi::Face::AskBody(face, body) != MX_ERROR_none ||
      ToMXApi::Body::CountFaces(body, bodyFaces) != MX_ERROR_none || bodyFaces <= 1) {
    return true;
  }
  applies = true;
  return RemoveSmallFace(face, removal.version, removal.finder.collapseLength, true) == 0;
}

// First replaces each chain under its own mark, then treats the leftover edges of the whole group
// together, because short edges of different chains may meet and can only be judged as a cluster.
// Bounded faces go first, then possibly a whole face, and last the single edges, chain by chain.
bool Removal::RemoveChainGroup(std::vector<int> indices) {
  auto& chains = finder.chains;
  const bool sorted = SortByLength(indices);
  if (!sorted) return false;
  for (const int index : indices) {
    ChainRecord& record = chains[index];
    if (!UnderMark([&] { return RemoveChain(record, finder); })) {
      record.state = ChainState::kFailed;
    }
  }
  // The replacements stand and no leftover edge is collapsed.
  if (finder.rejectLoneEdges) return true;

  std::vector<int> survivors;
  // Surviving edges are sorted into three kinds: unmeasurable ones later fail their chain, long
  // ones are kept, and short ones are candidates for collapse.
  std::set<int> failedLength, longEdges;
  std::vector<int> shortEdges;
  for (const int index : indices) {
    const ChainRecord& record = chains[index];
    if (record.state != ChainState::kValid) continue;
    for (const int edge : record.survivingEdges) {
      survivors.push_back(edge);
      double length = 0.0;
      if (ToMXApi::Edge::FindLength(edge, length) != MX_ERROR_none) {
        failedLength.insert(edge);
      } else if (length - finder.collapseLength > kLengthSlack) {
        longEdges.insert(edge);
      } else {
        shortEdges.push_back(edge);
      }
    }
  }

  std::set<int> collapsible;
  // Turns false when the short edges could not be grouped or a group could not be sized. The edges
  // are then not collapsed one by one, and the replaced chains keep their state.
  bool measured = true;
  std::vector<int> boundedFaces;
  WeightedGraph graph(version);
  const auto touch = [&](int i, int j, bool& touching) {
    return MeetAtVertex(shortEdges[i], shortEdges[j], touching);
  };
  const auto box = [&](int i, MX_BOX_t& edgeBox) {
    return VertexSphereBox(shortEdges[i], edgeBox);
  };
  // The nodes are the edges themselves, so the components are lists of edges. An edge without a
  // box does not fail the graph here.
  if (BuildTouchGraph(static_cast<int>(shortEdges.size()), version, false, graph, shortEdges, touch,
                      box)) {
    WeightedGraph::NodeLists components;
    graph.ConnectedComponents(components, false);
    std::vector<int> isolated;
    graph.CollectIsolatedNodes(isolated);
    // An edge that touches no other short edge needs no size test, as its own length is already
    // within the bound.
    collapsible.insert(isolated.begin(), isolated.end());
    for (const auto& component : components) {
      double radius = 0.0;
      if (!EdgeGroupRadius(component, radius)) {
        measured = false;
        break;
      }
      // The group must fit in a sphere whose diameter is the collapse length. With a length of
      // 0.01, a radius of 0.004 passes as 0.008, and one of 0.006 is too wide as 0.012, though
      // each edge is short by itself.
      if (2.0 * radius > finder.collapseLength) continue;
      collapsible.insert(component.begin(), component.end());
      FacesBoundedByEdges(component, boundedFaces);
    }
    // Comes before the single collapses, and may take some of the short edges out of the model.
    if (RemovesBoundedFaces(version)) RemoveBoundedFaces(boundedFaces);
  } else {
    measured = false;
  }

  // Collapsible edges are drawn from the survivors, so equal counts mean that no survivor is long,
  // unmeasured or in a group that is too wide.
  if (!survivors.empty() && survivors.size() == collapsible.size()) {
    bool applies = false;
    const bool removed = RemoveWholeFaceOf(*this, survivors, applies);
    // Once the case holds, the group ends here whatever the outcome, without going on to the edges
    // one by one.
    if (applies) {
      if (!removed && measured) {
        for (const int index : indices) chains[index].state = ChainState::kFailed;
      }
      return true;
    }
  }
  if (!measured) return true;

  for (const int index : indices) {
    ChainRecord& record = chains[index];
    if (record.state != ChainState::kValid) continue;
    // A chain that is still valid but lists no surviving edge has nothing to show as its
    // replacement and counts as failed.
    if (record.survivingEdges.empty()) {
      record.state = ChainState::kFailed;
      continue;
    }
    // As for isolated chains, one mark spans the chain: a single edge that cannot be collapsed
    // brings back all those collapsed before it in this chain.
    const bool collapsed = UnderMark([&] {
      for (const int edge : record.survivingEdges) {
        if (failedLength.contains(edge)) return false;
        // Long edges are meant to stay, and an edge that is no longer an entity is already gone,
        // for example with a bounded face or with a neighbour's collapse.
        if (longEdges.contains(edge) || !IsEntity(edge)) continue;
        // A short edge outside `collapsible` belongs to a group that is too wide, and fails the
        // chain.
        if (!collapsible.contains(edge) || !CollapseSurvivingEdge(edge, false)) return false;
      }
      return true;
    });
    if (!collapsed) record.state = ChainState::kFailed;
  }
  return true;
}

}  // namespace

// Splits the chains into those that touch no other and groups that touch, and handles the lone
// ones first. A true result does not mean that each chain was removed: the state of each record
// tells that, while false means that the work could not be carried through.
bool SmallEdgeChainFinder::Remove() {
  if (chains.empty()) return true;
  Removal removal{.finder = *this, .version = behaviourVersion};
  WeightedGraph graph(behaviourVersion);
  // Without the graph it is unknown which chains share vertices, so nothing is attempted.
  if (!removal.BuildChainGraph(graph)) return false;
  WeightedGraph::NodeLists groups;
  graph.ConnectedComponents(groups, false);
  std::vector<int> isolated;
  graph.CollectIsolatedNodes(isolated);
  bool result = isolated.empty() || removal.RemoveIsolatedChains(isolated);
  for (const auto& group : groups) {
    // A failed step ends the work; groups not yet reached keep their chains as they were.
    if (!result) break;
    result = removal.RemoveChainGroup(group);
  }
  return result;
}

}  // namespace mendrix
