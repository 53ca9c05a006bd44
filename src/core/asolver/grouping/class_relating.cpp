/*
 * Relates the surfaces of one class to each other and records the outcome in a directed graph, a
 * map of merged surfaces and a set of oppositely directed pairs. One way walks through the pairs
 * directly; the other needs box trees filled with the surfaces' values and compares just the
 * surfaces whose boxes overlap in all the trees. Both put a pair through the same rule. The trees
 * must be filled before the search, which takes surfaces out of them as it goes, so a filling
 * serves one run.
 */
#include "core/asolver/grouping/class_relating.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <queue>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/relations/neighbours/neighbour_passes.h"
#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/graph/adjacency_rows.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"
#include "core/util/topology/construction.h"
#include "kernel/common/analytic_values.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The half-size of the box of a value.
constexpr double kValueHalfSize = 5e-9;
constexpr double kSemiAngleHalfSize = 1e-11;
// Above this many row entries the densest rows become stars of the graph.
constexpr std::size_t kMostRowEntries = 25000000;

// Governs two things at once: whether exact pairs collapse into one surface, and whether very
// dense rows are turned into stars.
bool MergesExactPairs(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

MX_BOX_t BoxAbout(const MX_VECTOR_t& point, double halfSize) {
  return GrownBox(BoxFromCorners(point, point), halfSize);
}

// A scalar on the first axis; the others span [0, 1].
MX_BOX_t ScalarBox(double value, double halfSize) {
  // Since the other two spans are shared, overlap depends on the scalar alone.
  return {value - halfSize, 0.0, 0.0, value + halfSize, 1.0, 1.0};
}

// The opposite goes in under the negated id, so ids must be positive, and a search has to take the
// absolute value of what it finds.
void InsertDirection(BoxTree& tree, int surface, const MX_VECTOR_t& direction, bool withOpposite) {
  tree.Insert(surface, BoxAbout(direction, kValueHalfSize));
  if (withOpposite) tree.Insert(-surface, BoxAbout(-direction, kValueHalfSize));
}

// What the pair rule makes of a related pair.
struct PairOutcome {
  bool merge = false;
  bool edgeToLater = false;    // a -> b
  bool edgeToEarlier = false;  // b -> a
  bool opposite = false;
};

// Nothing when the pair is left alone.
std::optional<PairOutcome> ApplyPairRule(int version, int a, int b,
                                         const std::set<int>& fixedSurfaces, bool exactOnly,
                                         int surfaceClass, const MX_BOX_t* bodyBox) {
  bool opposite = false, exact = false;
  if (!RelateByClass(version, a, b, opposite, exact, static_cast<MX_CLASS_t>(surfaceClass),
                     bodyBox)) {
    return std::nullopt;
  }
  if (exactOnly && !exact) return std::nullopt;
  const bool fa = fixedSurfaces.contains(a), fb = fixedSurfaces.contains(b);
  // Without this an inexact pair of fixed surfaces would yield an outcome with no edge, yet still
  // report `opposite`.
  if (fa && fb && !exact) return std::nullopt;
  PairOutcome outcome{.opposite = opposite};
  // Merging needs both surfaces fixed or both free; a fixed and a free one that match exactly get
  // edges both ways instead.
  if (exact && fa == fb && MergesExactPairs(version)) {
    outcome.merge = true;
  } else {
    // An edge ends at a surface that is free, or at a fixed one if the match is exact. With a
    // fixed and b free, an inexact pair gets a -> b alone.
    outcome.edgeToEarlier = !fa || exact;
    outcome.edgeToLater = !fb || exact;
  }
  return outcome;
}

void RemoveFromTrees(int surface, int treeCount, BoxTree* const* trees) {
  for (int k = 0; k < treeCount; ++k) {
    trees[k]->Remove(surface);
    trees[k]->Remove(-surface);
  }
}

std::size_t EntryCount(const AdjacencyRows& rows) {
  std::size_t count = 0;
  for (int row = 0; row < rows.RowCount(); ++row) count += rows.Row(row).size();
  return count;
}

// The densest rows, with all their neighbours, go into the graph as stars until the rows are small
// enough.
void MakeStarsOfDensestRows(AdjacencyRows& rows, const std::vector<int>& surfaces,
                            WeightedGraph& graph) {
  while (EntryCount(rows) > kMostRowEntries) {
    int densest = 0;
    for (int row = 1; row < rows.RowCount(); ++row) {
      if (rows.Row(row).size() > rows.Row(densest).size()) densest = row;
    }
    std::set<int> star;
    rows.GetRowSet(densest, star);
    star.insert(densest);
    // Edges run one way, from the centre to its neighbours; links between two neighbours are not
    // added here.
    for (const int j : star) {
      if (j != densest) graph.AddEdgeAndNodes(surfaces[densest], surfaces[j]);
    }
    rows.DetachNodes(star);
  }
}

// The reference point of the position boxes: the mean, over the answering surfaces, of the foot of
// the mean of their locations.
template <class Foot>
MX_VECTOR_t ReferencePoint(const std::vector<MX_VECTOR_t>& locations, Foot foot) {
  // Divides by the number of locations, so there must be at least one; the plane and cylinder
  // fillers return before this when no surface could be read.
  MX_VECTOR_t mean{};
  for (const MX_VECTOR_t& location : locations) mean += location;
  mean /= static_cast<double>(locations.size());
  MX_VECTOR_t reference{};
  for (std::size_t i = 0; i < locations.size(); ++i) reference += foot(i, mean);
  return reference / static_cast<double>(locations.size());
}

// Planes and cylinders: the value that the position tree holds is the foot of the reference point.
struct PositionedValue {
  int surface;
  MX_VECTOR_t location, direction;
};

// Takes two passes, since the reference has to be known before a foot can be dropped from it.
// Measuring from a shared point gives equal planes the same foot even when their locations differ.
template <class Foot>
void InsertPositions(const std::vector<PositionedValue>& values, BoxTree& positionTree,
                     double angle, Foot foot) {
  std::vector<MX_VECTOR_t> locations;
  for (const PositionedValue& value : values) locations.push_back(value.location);
  const MX_VECTOR_t reference = ReferencePoint(
      locations, [&](std::size_t i, const MX_VECTOR_t& point) { return foot(values[i], point); });
  for (const PositionedValue& value : values) {
    const MX_VECTOR_t at = foot(value, reference);
    // A direction off by `angle` shifts the foot by about the distance times its tangent, so far
    // values get larger boxes: 100 away at 1e-6 gives 1e-4 plus the fixed 5e-9.
    const double halfSize = Distance(reference, at) * std::tan(angle) + kValueHalfSize;
    positionTree.Insert(value.surface, BoxAbout(at, halfSize));
  }
}

}  // namespace

// The same `direction` widens the position boxes and is the tolerance for the direction tree.
// False comes back just for planes or cylinders of which none could be read; the other classes
// give true even with empty trees, and a class not named here is treated as a torus.
bool FillClassValueTrees(int surfaceClass, const std::vector<int>& surfaces, double direction,
                         ClassValueTrees& trees) {
  const RelationTolerances& tolerance = ThreadRelationTolerances();
  std::array<BoxTree, 4>& t = trees.trees;
  switch (surfaceClass) {
    case MX_CLASS_plane:
      if (!FillPlaneBoxTrees(surfaces, t[0], t[1], direction)) return false;
      trees.Query(1, tolerance.linear);
      trees.Query(0, direction);
      return true;
    case MX_CLASS_cyl:
      if (!FillCylinderBoxTrees(surfaces, t[0], t[1], t[2], direction)) return false;
      trees.Query(2, tolerance.linear);
      trees.Query(0, direction);
      trees.Query(1, tolerance.linear);
      return true;
    case MX_CLASS_cone:
      FillConeBoxTrees(surfaces, t[0], t[1], t[2]);
      trees.Query(1, tolerance.linear);
      trees.Query(0, direction);
      trees.Query(2, tolerance.angular);
      return true;
    case MX_CLASS_sphere:
      FillSphereBoxTrees(surfaces, t[0], t[1]);
      trees.Query(0, tolerance.linear);
      trees.Query(1, tolerance.linear);
      return true;
    default:
      FillTorusBoxTrees(surfaces, t[0], t[1], t[2], t[3]);
      trees.Query(1, tolerance.linear);
      trees.Query(0, direction);
      trees.Query(2, tolerance.linear);
      trees.Query(3, tolerance.linear);
      return true;
  }
}

// The key is the same for either order, and unique for positive ids: with a given larger id h it
// lies between h * h and h * h + h, short of the next square. Ids 3 and 7 give 52 both ways.
std::uint64_t OppositePairKey(int a, int b) {
  const auto low = static_cast<std::uint64_t>(std::min(a, b));
  const auto high = static_cast<std::uint64_t>(std::max(a, b));
  return low + high * high;
}

bool RelateSurfacePairs(const int& version, const std::vector<int>& surfaces,
                        const std::set<int>& fixedSurfaces, bool exactOnly, WeightedGraph& graph,
                        std::set<std::uint64_t>& oppositePairs, std::map<int, int>& mergedInto,
                        int surfaceClass, const MX_BOX_t* bodyBox) {
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const int a = surfaces[i];
    if (mergedInto.contains(a)) continue;
    for (std::size_t j = i + 1; j < surfaces.size(); ++j) {
      const int b = surfaces[j];
      if (mergedInto.contains(b)) continue;
      const std::optional<PairOutcome> outcome =
          ApplyPairRule(version, a, b, fixedSurfaces, exactOnly, surfaceClass, bodyBox);
      if (!outcome) continue;
      if (outcome->merge) {
        mergedInto[b] = a;
        // Edges that b gained from earlier surfaces go with it. The outcome of a merge has no
        // edges of its own, so nothing below brings b back into the graph.
        graph.RemoveNode(b);
      }
      if (outcome->edgeToEarlier) graph.AddEdgeAndNodes(b, a);
      if (outcome->edgeToLater) graph.AddEdgeAndNodes(a, b);
      if (outcome->opposite) oppositePairs.insert(OppositePairKey(a, b));
    }
  }
  return true;
}

// Works through the surfaces in order, building one row of outgoing edges at a time. Afterwards
// the trees no longer hold the surfaces it has handled, so they must be refilled for another run.
bool RelateSurfacesByBoxTrees(const int& version, const std::vector<int>& surfaces,
                              const std::set<int>& fixedSurfaces, bool exactOnly,
                              WeightedGraph& graph, std::set<std::uint64_t>& oppositePairs,
                              std::map<int, int>& mergedInto, int surfaceClass, int treeCount,
                              BoxTree* const* trees, const double* tolerances,
                              const MX_BOX_t* bodyBox) {
  const auto n = static_cast<std::uint64_t>(surfaces.size());
  std::map<int, int> index;
  for (std::size_t i = 0; i < surfaces.size(); ++i) index[surfaces[i]] = static_cast<int>(i);
  AdjacencyRows rows;
  // Reverse edges wait here, keyed by their row, until that row is built.
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> deferred;

  for (std::uint64_t i = 0; i < n; ++i) {
    const int s = surfaces[i];
    std::vector<int> row;
    // Has to run before the merged test below: entries left for a skipped row would stay on top of
    // the queue and block those of later rows.
    while (!deferred.empty() && deferred.top() / n == i) {
      row.push_back(static_cast<int>(deferred.top() % n));
      deferred.pop();
    }
    if (mergedInto.contains(s)) continue;
    std::set<int> candidates;
    if (!FindCandidatesInBoxTrees(s, treeCount, trees, tolerances, candidates)) return false;
    // The search reads the surface's own boxes, so removal comes after it. From then on later
    // surfaces cannot find this one, and a pair is judged once.
    RemoveFromTrees(s, treeCount, trees);
    for (const int c : candidates) {
      if (c == s || !index.contains(c)) continue;
      const std::optional<PairOutcome> outcome =
          ApplyPairRule(version, s, c, fixedSurfaces, exactOnly, surfaceClass, bodyBox);
      if (!outcome) continue;
      if (outcome->merge) {
        mergedInto[c] = s;
        RemoveFromTrees(c, treeCount, trees);
      }
      if (outcome->edgeToLater) row.push_back(index[c]);
      // Row and entry are packed into one number, so the queue yields them by row: with 10
      // surfaces, an edge from 7 to 2 is 72, and 72 / 10 and 72 % 10 give them back.
      if (outcome->edgeToEarlier) deferred.push(static_cast<std::uint64_t>(index[c]) * n + i);
      if (outcome->opposite) oppositePairs.insert(OppositePairKey(s, c));
    }
    if (!row.empty()) rows.AppendToRow(static_cast<int>(i), row);
  }

  if (EntryCount(rows) == 0) return true;
  // Rows built before a merge may still point to the surface that was merged away, so those are
  // detached before the graph is made.
  std::set<int> merged;
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    if (mergedInto.contains(surfaces[i])) merged.insert(static_cast<int>(i));
  }
  if (!merged.empty()) rows.DetachNodes(merged);
  if (MergesExactPairs(version)) MakeStarsOfDensestRows(rows, surfaces, graph);
  rows.BuildGraph(graph, &surfaces, true);
  return true;
}

// A candidate must overlap in all the trees, but may do so directly in one and by its opposite in
// another.
bool FindCandidatesInBoxTrees(int surface, int treeCount, BoxTree* const* trees,
                              const double* tolerances, std::set<int>& candidates) {
  candidates.clear();
  if (treeCount <= 0) return true;
  // The first tree is queried; the others are asked only about what it found, which gives the same
  // intersection without listing the many surfaces that share a direction.
  std::set<int> found;
  trees[0]->FindOverlapsOfItemSet(surface, found, 2 * tolerances[0]);
  std::set<int> kept;
  for (const int id : found) kept.insert(std::abs(id));
  for (int k = 1; k < treeCount && !kept.empty(); ++k) {
    MX_BOX_t own{};
    // A surface that could not be read has no box, and gets no candidates.
    if (!trees[k]->AskItemBox(surface, own)) return true;
    const double grow = 2 * tolerances[k];
    const MX_BOX_t grown = grow > 0.0 ? GrownBox(own, grow) : own;
    const auto overlaps = [&](int item) {
      MX_BOX_t box{};
      return item != surface && trees[k]->AskItemBox(item, box) && BoxesOverlap(box, grown);
    };
    // In a tree without opposites the negated id has no box, so the plain one decides.
    std::erase_if(kept, [&](int id) { return !overlaps(id) && !overlaps(-id); });
  }
  candidates = std::move(kept);
  return true;
}

bool FillPlaneBoxTrees(const std::vector<int>& planes, BoxTree& normalTree, BoxTree& positionTree,
                       double angle) {
  normalTree.Clear();
  positionTree.Clear();
  std::vector<PositionedValue> values;
  for (const int plane : planes) {
    PositionedValue value{plane, {}, {}};
    if (ToMXApi::Common::AskPlaneValues(plane, value.location, value.direction) != MX_ERROR_none) {
      continue;
    }
    values.push_back(value);
  }
  if (values.empty()) return false;
  for (const PositionedValue& value : values) {
    InsertDirection(normalTree, value.surface, value.direction, true);
  }
  InsertPositions(values, positionTree, angle,
                  [](const PositionedValue& value, const MX_VECTOR_t& point) {
                    // For the plane z = 5 and the reference (1, 2, 0) the foot is (1, 2, 5),
                    // wherever on the plane its location lies.
                    return ProjectPointOnPlane(point, value.location, value.direction);
                  });
  return true;
}

bool FillCylinderBoxTrees(const std::vector<int>& cylinders, BoxTree& axisTree, BoxTree& radiusTree,
                          BoxTree& positionTree, double angle) {
  axisTree.Clear();
  radiusTree.Clear();
  positionTree.Clear();
  std::vector<PositionedValue> values;
  for (const int cylinder : cylinders) {
    PositionedValue value{cylinder, {}, {}};
    double radius = 0.0;
    if (ToMXApi::Common::AskCylValues(cylinder, value.location, value.direction, radius) !=
        MX_ERROR_none) {
      continue;
    }
    values.push_back(value);
    InsertDirection(axisTree, cylinder, value.direction, true);
    radiusTree.Insert(cylinder, ScalarBox(radius, kValueHalfSize));
  }
  if (values.empty()) return false;
  InsertPositions(values, positionTree, angle,
                  [](const PositionedValue& value, const MX_VECTOR_t& point) {
                    // The foot on the axis is used because a cylinder's location may lie anywhere
                    // along it.
                    return ProjectPointOnLine(point, value.location, value.direction);
                  });
  return true;
}

bool FillConeBoxTrees(const std::vector<int>& cones, BoxTree& axisTree, BoxTree& apexTree,
                      BoxTree& semiAngleTree) {
  axisTree.Clear();
  apexTree.Clear();
  semiAngleTree.Clear();
  for (const int cone : cones) {
    MX_VECTOR_t location{}, axis{};
    double radius = 0.0, semiAngle = 0.0;
    if (ToMXApi::Common::AskConeValues(cone, location, axis, radius, semiAngle) != MX_ERROR_none) {
      continue;
    }
    // The opposite is left out: a cone opens one way along its axis, so the reversed direction is
    // another cone.
    InsertDirection(axisTree, cone, axis, false);
    // The apex fixes the cone's place, whereas its location depends on where the radius is
    // measured.
    apexTree.Insert(cone, BoxAbout(ConeApex(cone), kValueHalfSize));
    semiAngleTree.Insert(cone, ScalarBox(semiAngle, kSemiAngleHalfSize));
  }
  return true;
}

// The centre is a fixed point of the sphere, so no reference point is needed and one pass is
// enough. Spheres that cannot be read are left out of both trees.
bool FillSphereBoxTrees(const std::vector<int>& spheres, BoxTree& centreTree, BoxTree& radiusTree) {
  centreTree.Clear();
  radiusTree.Clear();
  for (const int sphere : spheres) {
    MX_VECTOR_t centre{};
    double radius = 0.0;
    if (ToMXApi::Common::AskSphereValues(sphere, centre, radius) != MX_ERROR_none) continue;
    centreTree.Insert(sphere, BoxAbout(centre, kValueHalfSize));
    radiusTree.Insert(sphere, ScalarBox(radius, kValueHalfSize));
  }
  return true;
}

bool FillTorusBoxTrees(const std::vector<int>& tori, BoxTree& axisTree, BoxTree& centreTree,
                       BoxTree& majorRadiusTree, BoxTree& minorRadiusTree) {
  axisTree.Clear();
  centreTree.Clear();
  majorRadiusTree.Clear();
  minorRadiusTree.Clear();
  for (const int torus : tori) {
    MX_VECTOR_t centre{}, axis{};
    double major = 0.0, minor = 0.0;
    if (ToMXApi::Common::AskTorusValues(torus, centre, axis, major, minor) != MX_ERROR_none) {
      continue;
    }
    // Turning its axis round leaves a torus unchanged, so both directions go in.
    InsertDirection(axisTree, torus, axis, true);
    centreTree.Insert(torus, BoxAbout(centre, kValueHalfSize));
    majorRadiusTree.Insert(torus, ScalarBox(major, kValueHalfSize));
    minorRadiusTree.Insert(torus, ScalarBox(minor, kValueHalfSize));
  }
  return true;
}

}  // namespace mendrix
