// How much of an edge runs along another edge or lies on a face, how large a face is and where a
// topology lies, each measured once per coincident-face run and kept in the run's caches.

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/bodyheal/remove_body_errors/coincidence_caches.h"
#include "core/util/sort/keys.h"
#include "kernel/edge/precision.h"
#include "kernel/face/facets.h"
#include "kernel/face/measures.h"
#include "kernel/face/topology.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Each measure takes the cheapest way first: it looks in its cache, compares boxes, then fetches
// or builds chord and facet trees, clashes them and turns the chords that clash into a share of
// the edge's length. CollectOverlappingEdges and CollectEdgesOnFace run these measures over the
// edges of two faces and gather what passes a threshold. The caches belong to the caller and hold
// failures too, as zero fractions, null trees or stand-by areas and boxes, so a hard case is not
// tried twice. Entries are keyed by tag and go on describing the geometry as first measured.
constexpr double kApart = 1e-8;
constexpr double kLeastClashTolerance = 1e-7;
constexpr double kFacetTolerance = 1e-6;
constexpr double kFacetSizeFactor = 0.05;
constexpr double kUnmeasuredArea = 100.0;

std::uint64_t OrderedKey(int a, int b) { return PairKey(a, b, IdCoding::kRaw); }

// Whether the boxes of two topologies lie at least the gap apart on some axis. False when either
// cannot be asked.
bool BoxesApart(MX_TOPOL_t first, MX_TOPOL_t second) {
  MX_BOX_t a{};
  MX_BOX_t b{};
  if (ToMXApi::Topol::FindBox(first, a) != MX_ERROR_none ||
      ToMXApi::Topol::FindBox(second, b) != MX_ERROR_none) {
    // Without both boxes the pair counts as possibly touching, so the clash decides instead of the
    // pair being dropped unmeasured.
    return false;
  }
  const double lows[3][2] = {{a.xmin, b.xmin}, {a.ymin, b.ymin}, {a.zmin, b.zmin}};
  const double highs[3][2] = {{a.xmax, b.xmax}, {a.ymax, b.ymax}, {a.zmax, b.zmax}};
  for (int axis = 0; axis < 3; ++axis) {
    const double low = std::max(lows[axis][0], lows[axis][1]);
    const double high = std::min(highs[axis][0], highs[axis][1]);
    // A gap on one axis is enough. Extents 0..1 and 2..3 give 2 - 1 = 1, which is apart; 0..1 and
    // 1..2 give 0, so touching boxes still go on to the clash.
    if (low - high >= kApart) return true;
  }
  return false;
}

double Precision(MX_EDGE_t edge) {
  double precision = 0.0;
  // A precision of 0 is harmless in the sum, since ClashTolerance puts a floor under it.
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) return 0.0;
  return precision;
}

// Takes the summed precisions of the edges involved. Precisions of 2e-5 and 1e-5 give 1.5 * 3e-5 =
// 4.5e-5; a sum of 0 is lifted to the floor and gives 1.5e-7.
double ClashTolerance(double precisions) {
  return 1.5 * (precisions > kLeastClashTolerance ? precisions : kLeastClashTolerance);
}

// The part of the tree's length that the named chords make up, each chord counted once.
double ChordFraction(const ChordBoxTree& tree, const std::vector<int>& ids) {
  const double total = tree.TotalLength();
  // The negated test also catches a NaN length, and keeps the division below from a zero total.
  if (!(total > 0.0)) return 0.0;
  double length = 0.0;
  // The set drops repeated ids. With chords 1, 1 and 2 long, the ids 0, 2, 2 give (1 + 2) / 4 =
  // 0.75; counted with repeats they would give 1.25.
  for (const int id : std::set<int>(ids.begin(), ids.end())) {
    length += Distance(tree.starts[id], tree.ends[id]);
  }
  return length / total;
}

}  // namespace

bool EdgeOverlapFractions(MX_EDGE_t a, MX_EDGE_t b, ChordTreeCache& chordTrees,
                          EdgePairFractionCache& fractions, double& fractionA, double& fractionB) {
  fractionA = 0.0;
  fractionB = 0.0;
  const std::uint64_t keyA = OrderedKey(a, b);
  const std::uint64_t keyB = OrderedKey(b, a);
  if (const auto known = fractions.find(keyA); known != fractions.end()) {
    fractionA = known->second;
    // Both orders of a pair are stored together at the end of this function, so finding keyA means
    // keyB is there as well.
    fractionB = fractions[keyB];
    return true;
  }
  if (BoxesApart(a, b)) return true;
  const ChordBoxTree* treeA = BuildEdgeChordBoxTree(a, &chordTrees);
  const ChordBoxTree* treeB = BuildEdgeChordBoxTree(b, &chordTrees);
  const double tolerance = ClashTolerance(Precision(a) + Precision(b));
  std::vector<int> idsA;
  std::vector<int> idsB;
  bool result = true;
  if (treeA == nullptr || treeB == nullptr ||
      !ClashChordTrees(*treeA, *treeB, idsA, idsB, tolerance)) {
    result = false;
  } else if (!idsA.empty()) {
    fractionA = ChordFraction(*treeA, idsA);
    fractionB = ChordFraction(*treeB, idsB);
  }
  // A failed clash is stored too, as two zeros. The first call answers false, and later calls for
  // the pair answer true with 0.
  fractions[keyA] = fractionA;
  fractions[keyB] = fractionB;
  return result;
}

FacetBoxTree* FaceFacetBoxTree(MX_FACE_t face, FacetTreeCache& facetTrees) {
  if (const auto known = facetTrees.find(face); known != facetTrees.end()) {
    return known->second.get();
  }
  // New trees take the version of the first tree in the cache, so that the trees of one run agree.
  // An empty cache, or a first entry that is null, falls back to the behaviour in effect.
  const int version = facetTrees.empty() || facetTrees.begin()->second == nullptr
                          ? BehaviourInEffect()
                          : facetTrees.begin()->second->Version();
  std::unique_ptr<FacetBoxTree> tree;
  std::vector<MX_VECTOR_t> points;
  std::vector<int> corners;
  if (ToMXApi::Face::FacetMeshOrSurf(face, kFacetTolerance, points, corners, kFacetSizeFactor) ==
      MX_ERROR_none) {
    tree = std::make_unique<FacetBoxTree>(version, kFacetTolerance);
    tree->vertices = std::move(points);
    tree->corners = std::move(corners);
    if (!tree->Build()) tree.reset();
  }
  // The plain pointer has to be taken before the move empties `tree`. It stays valid as long as
  // the cache entry, which owns the tree.
  FacetBoxTree* const made = tree.get();
  // A face that could not be faceted, or whose tree could not be built, is entered as null, so
  // later calls return null without faceting it again.
  facetTrees.emplace(face, std::move(tree));
  return made;
}

bool EdgeOnFaceFraction(MX_EDGE_t edge, MX_FACE_t face, ChordTreeCache& chordTrees,
                        FacetTreeCache& facetTrees, EdgeOnFaceFractionCache& fractions,
                        double& fraction) {
  fraction = 0.0;
  const std::uint64_t key = OrderedKey(edge, face);
  if (const auto known = fractions.find(key); known != fractions.end()) {
    fraction = known->second;
    return true;
  }
  if (BoxesApart(edge, face)) return true;
  const ChordBoxTree* chords = BuildEdgeChordBoxTree(edge, &chordTrees);
  const FacetBoxTree* facets = FaceFacetBoxTree(face, facetTrees);
  std::vector<int> chordIds;
  std::vector<int> facetIds;
  bool result = true;
  if (chords == nullptr || facets == nullptr ||
      !ClashChordFacetTrees(*chords, *facets, chordIds, facetIds,
                            ClashTolerance(Precision(edge)))) {
    result = false;
  } else if (!chordIds.empty()) {
    fraction = ChordFraction(*chords, chordIds);
  }
  // The key is (edge, face) in that order, and a failure is kept as 0 just as for edge pairs.
  fractions[key] = fraction;
  return result;
}

double CachedFaceArea(MX_FACE_t face, FaceAreaCache& areas, FacetTreeCache& facetTrees) {
  if (const auto known = areas.find(face); known != areas.end()) return known->second;
  double area = 0.0;
  // Falling back to facets may add a tree to facetTrees as a side effect; the fixed area is kept
  // in the cache like a measured one.
  if (ToMXApi::Face::EvalArea(face, &area, nullptr, 0.9) != MX_ERROR_none) {
    const FacetBoxTree* tree = FaceFacetBoxTree(face, facetTrees);
    area = tree != nullptr ? tree->TotalArea() : kUnmeasuredArea;
  }
  areas[face] = area;
  return area;
}

double SumFaceAreas(const std::set<int>& faces, FaceAreaCache& areas, FacetTreeCache& facetTrees) {
  double sum = 0.0;
  for (const MX_FACE_t face : faces) sum += CachedFaceArea(face, areas, facetTrees);
  return sum;
}

MX_BOX_t CachedTopolBox(MX_TOPOL_t topol, TopolBoxCache& boxes) {
  // The lookup comes before the kernel call, so a box planted under tag 0, which stands for no
  // topology, is returned from here.
  if (const auto known = boxes.find(topol); known != boxes.end()) return known->second;
  MX_BOX_t box{};
  if (ToMXApi::Topol::FindBox(topol, box) != MX_ERROR_none) box = {-1, -1, -1, 1, 1, 1};
  boxes[topol] = box;
  return box;
}

MX_BOX_t BoxOfFaceSet(const std::set<int>& topols, TopolBoxCache& boxes) {
  // The first member starts the box, so an empty set must not be passed. Uniting that member again
  // in the loop changes nothing.
  MX_BOX_t box = CachedTopolBox(*topols.begin(), boxes);
  for (const int topol : topols) UniteBoxes(box, CachedTopolBox(topol, boxes));
  return box;
}

bool CollectOverlappingEdges(MX_FACE_t first, MX_FACE_t second, ChordTreeCache& chordTrees,
                             EdgePairFractionCache& fractions, double threshold,
                             std::set<int>& firstEdges, std::set<int>& secondEdges) {
  // Comparing sizes makes the answer true for real growth only: edges that were already in the
  // sets do not count.
  const std::size_t before = firstEdges.size() + secondEdges.size();
  std::vector<int> edgesA;
  std::vector<int> edgesB;
  ToMXApi::Face::AskEdgesVector(first, edgesA);
  ToMXApi::Face::AskEdgesVector(second, edgesB);
  for (const MX_EDGE_t a : edgesA) {
    for (const MX_EDGE_t b : edgesB) {
      if (a == b) continue;
      double fractionA = 0.0;
      double fractionB = 0.0;
      // The test is on the first edge's share alone. A 1 long edge lying wholly along a 20 long
      // one has a share of 1, while the long edge has about 0.05, so at a threshold of 0.1 the
      // order of the faces matters.
      if (EdgeOverlapFractions(a, b, chordTrees, fractions, fractionA, fractionB) &&
          fractionA > threshold) {
        firstEdges.insert(a);
        secondEdges.insert(b);
      }
    }
  }
  return firstEdges.size() + secondEdges.size() != before;
}

bool CollectEdgesOnFace(MX_FACE_t first, MX_FACE_t second, ChordTreeCache& chordTrees,
                        FacetTreeCache& facetTrees, EdgeOnFaceFractionCache& fractions,
                        double threshold, std::set<int>& edges) {
  std::vector<int> secondEdges;
  ToMXApi::Face::AskEdgesVector(second, secondEdges);
  bool added = false;
  for (const MX_EDGE_t edge : secondEdges) {
    double fraction = 0.0;
    if (EdgeOnFaceFraction(edge, first, chordTrees, facetTrees, fractions, fraction) &&
        fraction > threshold) {
      edges.insert(edge);
      // Set when an edge passes the threshold, even if `edges` already held it, so the caller
      // learns of the contact also on a repeated visit.
      added = true;
    }
  }
  return added;
}

}  // namespace mendrix
