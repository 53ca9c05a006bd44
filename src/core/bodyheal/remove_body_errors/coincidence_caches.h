// The caches that the coincident-face repairs keep for one run: entries are made on demand and
// never removed while the run lasts, and the trees are owned here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <vormel/types.h>

#include "core/healutil/sampling/edge_sampling.h"
#include "core/util/boxtree/chord_and_facet_trees.h"

namespace mendrix {

// Face tag to its facet tree, or none when the face could not be faceted.
using FacetTreeCache = std::map<int, std::unique_ptr<FacetBoxTree>>;
// Ordered pair key of two edges to the overlap fraction of the first.
using EdgePairFractionCache = std::map<std::uint64_t, double>;
// Ordered pair key of (edge, face) to the fraction of the edge that lies on the face.
using EdgeOnFaceFractionCache = std::map<std::uint64_t, double>;
using FaceAreaCache = std::map<int, double>;
// Topology tag to its box; tag 0 holds the body's box during a coincident-face run.
using TopolBoxCache = std::map<int, MX_BOX_t>;
// Face tag to its check state: 0 fails its check, 3 passes, 1 passes with all its neighbours,
// 2 passes with a neighbour that fails.
using FaceCheckStateCache = std::map<int, int>;

// One group of coincident faces: its member face lists.
using CoincidentGroup = std::vector<std::vector<int>>;

// The caches that the groups of one coincident-face run share.
struct CoincidenceCaches {
  ChordTreeCache chordTrees;
  FacetTreeCache facetTrees;
  EdgePairFractionCache edgePairFractions;
  EdgeOnFaceFractionCache edgeOnFaceFractions;
  FaceAreaCache areas;
};

// The parts of two edges that run along each other, by their chords; 0 for edges whose boxes lie
// apart, which is not kept.
bool EdgeOverlapFractions(MX_EDGE_t a, MX_EDGE_t b, ChordTreeCache& chordTrees,
                          EdgePairFractionCache& fractions, double& fractionA, double& fractionB);
// The part of the edge that lies on the face, by the edge's chords against the face's facets.
bool EdgeOnFaceFraction(MX_EDGE_t edge, MX_FACE_t face, ChordTreeCache& chordTrees,
                        FacetTreeCache& facetTrees, EdgeOnFaceFractionCache& fractions,
                        double& fraction);
// The face's facets in a box tree; null when the face cannot be faceted.
FacetBoxTree* FaceFacetBoxTree(MX_FACE_t face, FacetTreeCache& facetTrees);
// The face's area, by its facets when it cannot be measured, and 100 when it cannot be faceted.
double CachedFaceArea(MX_FACE_t face, FaceAreaCache& areas, FacetTreeCache& facetTrees);
// The topology's box; the box from (-1, -1, -1) to (1, 1, 1) when it cannot be asked.
MX_BOX_t CachedTopolBox(MX_TOPOL_t topol, TopolBoxCache& boxes);
// The box round the boxes of a non-empty set of topologies.
MX_BOX_t BoxOfFaceSet(const std::set<int>& topols, TopolBoxCache& boxes);

// The sum of the faces' areas, each measured once.
double SumFaceAreas(const std::set<int>& faces, FaceAreaCache& areas, FacetTreeCache& facetTrees);

// Grows the seeds across smooth edges into the faces to remove with them, within `allowed`. False
// when the growth fell back to its allowed part; `grown` holds a face set either way.
bool GrowSmoothFaceSet(const std::vector<int>& seeds, const std::set<int>& allowed,
                       std::set<int>& grown, FacetTreeCache& facetTrees, FaceAreaCache& areas,
                       TopolBoxCache& boxes);

// Adds to each face's set the edges of that face that overlap an edge of the other by more than
// `threshold`; true when either set grew.
bool CollectOverlappingEdges(MX_FACE_t first, MX_FACE_t second, ChordTreeCache& chordTrees,
                             EdgePairFractionCache& fractions, double threshold,
                             std::set<int>& firstEdges, std::set<int>& secondEdges);

// Adds the edges of `second` that lie on `first` by more than `threshold`; true when one was
// added.
bool CollectEdgesOnFace(MX_FACE_t first, MX_FACE_t second, ChordTreeCache& chordTrees,
                        FacetTreeCache& facetTrees, EdgeOnFaceFractionCache& fractions,
                        double threshold, std::set<int>& edges);

// The faces on the two sides of one chain of edges.
struct ChainSides {
  std::vector<int> first;
  std::vector<int> second;
};
// Chains the edges end to end and gives the faces on each side of every chain. Always true.
bool ChainCoincidentEdges(const std::set<int>& edges, int version,
                          std::vector<std::vector<int>>& chains, std::vector<ChainSides>& sides);

// Deletes the faces of the shells that the group's faces make up, chosen by their faces and
// lengths.
void DeleteCoincidentShells(const CoincidentGroup& group, TopolBoxCache& boxes);

// A min-heap of (cost, key) in which an entry never passes one of equal cost.
class PairKeyMinHeap {
 public:
  void Push(double cost, std::uint64_t key);
  bool Empty() const { return costs_.empty(); }
  // The smallest cost and its key; the heap must not be empty.
  double TopCost() const { return costs_.front(); }
  std::uint64_t TopKey() const { return keys_.front(); }
  void Pop();

 private:
  std::vector<double> costs_;
  std::vector<std::uint64_t> keys_;
};

// Removes every entry within `tolerance` of the smallest cost and gives their keys in ascending
// order, so that which of several near ties comes first does not hang on the heap's layout. False
// for an empty heap.
bool PopPairHeapWithin(PairKeyMinHeap& heap, std::vector<std::uint64_t>& keys, double tolerance);

}  // namespace mendrix
