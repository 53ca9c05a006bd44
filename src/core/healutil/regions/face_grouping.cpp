/*
 * Cuts face lists into groups through two structures and sorts faces or surfaces by a numeric key.
 * Partitioning builds an adjacency graph, takes its components, and sends the large ones through a
 * box tree; small ones gather in a pool that goes through a tree of its own at the end. The two
 * grid sorts share one key, which needs a first pass over the distances before it can be computed.
 * The behaviour number passed in picks between older and newer limits along the partitioning path.
 */
#include "core/healutil/regions/face_grouping.h"

#include <algorithm>
#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/sort.h"
#include "kernel/face/neighbours.h"
#include "kernel/surf/faces.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool LimitsGroupSize(int behaviour) { return IsVersionAtLeast(behaviour, Release(26, 0, 0)); }
bool GroupsByIndex(int behaviour) { return IsVersionAtLeast(behaviour, Release(37, 1, 8)); }

// The size up to which a group counts as small: 10 for a maximum of 50, and 1 for a maximum of 9.
// The zero before release 26 matches no group, since a group has at least one face.
int SmallLimit(int maxSize, int behaviour) {
  if (!LimitsGroupSize(behaviour)) return 0;
  return maxSize < 10 ? 1 : maxSize / 5;
}

// The fixed points from which the orders measure.
constexpr MX_VECTOR_t kItemReference{0.23424235675, -0.3345745786, 0.0024245325242};
constexpr MX_VECTOR_t kSurfReference{-0.124542423462, -0.2342435532424, 0.03434535346446};
// Diagonals are compared to this step; the distance term stays below one step.
constexpr double kDiagonalStep = 65536.0;
constexpr double kDistanceLow = 1e-7;
constexpr double kDistanceSpan = 9.9e-6;

// Every distance must go through Track before the first call to Key, because Key scales by the
// range seen so far and keys made from different ranges do not compare.
class GridKeys {
 public:
  void Track(double distance) {
    low_ = std::min(low_, distance);
    high_ = std::max(high_, distance);
  }
  // The distance term runs from 1e-7 to 1e-5, below one diagonal step of about 1.53e-5, so it only
  // orders items whose rounded diagonals agree. With a diagonal of 2 the nearest item gets
  // -1.9999999 and the farthest -1.99999, while a diagonal one step larger stays below both. An
  // ascending sort therefore puts large items first.
  double Key(double distance, double diagonal) const {
    // The floor keeps the division below defined when all distances are equal.
    const double range = high_ - low_ > kLinearResolution ? high_ - low_ : kLinearResolution;
    return kDistanceLow + kDistanceSpan * (distance - low_) / range -
           std::round(diagonal * kDiagonalStep) / kDiagonalStep;
  }

 private:
  double low_ = kModelSize * 10;
  double high_ = 0.0;
};

// The branching that the level of a tree's groups is judged by, from and before release 26.
constexpr double kLevelBase = 5.0;
constexpr double kOldLevelBase = 3.5;
constexpr int kMostExtraLevels = 4;

struct TreeLevels {
  int lowest = 0;   // where every remaining group is taken
  int highest = 0;  // where the walk starts
};

// For a maximum of 50 and a root at level 4, base 5 gives 2 and halving gives 6, cut to 4, so the
// walk runs from level 4 down to 2. Before release 26, base 3.5 gives 3 and the walk runs from 4
// to 3. `maxSize` must be at least 1, because its logarithm is cast to an integer.
TreeLevels LevelsFor(int maxSize, int rootHeight, int behaviour) {
  const bool limits = LimitsGroupSize(behaviour);
  const double base = limits ? kLevelBase : kOldLevelBase;
  const int byBase = static_cast<int>(std::log(maxSize) / std::log(base));
  const int byHalves =
      std::min(static_cast<int>(std::log(maxSize) / std::log(2.0)) + 1, rootHeight);
  const int lowest = std::min(byBase, byHalves);
  const int extra = limits ? std::min(byHalves - lowest, kMostExtraLevels) : 1;
  return {lowest, lowest + extra};
}

}  // namespace

bool PartitionFacesIntoGroups(const std::vector<int>& faces, int maxSize, FaceGroups& groups,
                              int behaviour, std::vector<int>* singles) {
  const bool limits = LimitsGroupSize(behaviour);
  const int small = SmallLimit(maxSize, behaviour);
  groups.clear();
  if (singles != nullptr) singles->clear();
  if (faces.empty()) return true;
  // A list that already fits is returned whole, without asking whether its faces are connected.
  if (limits && static_cast<int>(faces.size()) <= maxSize) {
    groups.push_back(faces);
    return true;
  }
  FaceGroups components;
  // Single faces are kept as components, since otherwise an isolated face would appear in no group
  // at all.
  if (!GroupFacesByAdjacency(faces, behaviour, components, /*keepSingles=*/true,
                             GroupsByIndex(behaviour)))
    return false;
  std::vector<int> pool;
  FaceGroups large;
  for (std::vector<int>& component : components) {
    const int size = static_cast<int>(component.size());
    // This test comes before the one for singles, so from release 26 a lone face goes to the pool
    // first. It can still end in `singles` when the pool is split.
    if (limits && size <= small) {
      pool.insert(pool.end(), component.begin(), component.end());
    } else if (singles != nullptr && size == 1) {
      singles->push_back(component.front());
    } else if (size > maxSize) {
      large.push_back(std::move(component));
    } else {
      groups.push_back(std::move(component));
    }
  }
  bool ok = true;
  for (const std::vector<int>& component : large) {
    // The split may add its own small clusters to the pool, which is why the pool is cut only
    // after this loop.
    ok = SplitFacesByBoxTree(component, maxSize, small, groups, behaviour, singles, &pool);
    if (!ok) return false;
  }
  // Without a pool and with a small limit of 0, this last pass cannot put faces back into the list
  // it is reading.
  if (limits && !pool.empty())
    ok = SplitFacesByBoxTree(pool, maxSize, 0, groups, behaviour, singles, nullptr);
  return ok;
}

bool GroupFacesByAdjacency(const std::vector<int>& faces, int behaviour, FaceGroups& components,
                           bool keepSingles, bool byIndex) {
  WeightedGraph graph(behaviour);
  components.clear();
  if (faces.empty()) return true;
  std::map<int, int> indexOf;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    // Positions as nodes make the order of a component follow the input rather than the tags.
    if (byIndex) {
      graph.AddNode(static_cast<int>(i));
      indexOf[faces[i]] = static_cast<int>(i);
    } else {
      graph.AddNode(faces[i]);
    }
  }
  const auto node = [&](std::size_t i) { return byIndex ? static_cast<int>(i) : faces[i]; };
  for (std::size_t i = 0; i < faces.size(); ++i) {
    std::vector<int> adjacent;
    if (Face::AskAdjacentFacesVector(faces[i], adjacent) != MX_ERROR_none) break;
    for (const MX_FACE_t neighbour : adjacent) {
      if (byIndex) {
        // Neighbours outside the list are ignored, so two listed faces joined only through an
        // unlisted one stay in separate components.
        if (const auto at = indexOf.find(neighbour); at != indexOf.end())
          graph.AddEdge(node(i), at->second);
      } else if (graph.HasNode(neighbour)) {
        graph.AddEdge(node(i), neighbour);
      }
    }
  }
  graph.ConnectedComponents(components, keepSingles);
  if (byIndex) {
    for (std::vector<int>& component : components) {
      // Sorting must come before positions turn back into tags. For faces {40, 12, 31}, a
      // component {2, 0} becomes {0, 2} and then {40, 31}.
      std::ranges::sort(component);
      for (int& entry : component) entry = faces[entry];
    }
  }
  return true;
}

bool SplitFacesByBoxTree(const std::vector<int>& faces, int maxSize, int smallLimit,
                         FaceGroups& groups, int behaviour, std::vector<int>* singles,
                         std::vector<int>* pool) {
  const bool limits = LimitsGroupSize(behaviour);
  const bool pools = pool != nullptr && smallLimit >= 1;
  if (limits && static_cast<int>(faces.size()) <= maxSize) {
    groups.push_back(faces);
    return true;
  }
  BoxTree tree(behaviour);
  for (const MX_FACE_t face : faces) {
    MX_BOX_t box{};
    if (Topol::FindBox(face, box) != MX_ERROR_none || !tree.Insert(face, box)) return false;
  }
  const TreeLevels levels = LevelsFor(maxSize, tree.Root().level, behaviour);
  std::set<int> assigned;
  bool ok = true;
  // Going downwards takes each cluster at the highest level where it fits. One above `maxSize`
  // waits for a lower level to break it up, except at the lowest, where it is taken whatever its
  // size so that no face is left over.
  for (int level = levels.highest; level >= levels.lowest && assigned.size() < faces.size();
       --level) {
    FaceGroups clusters;
    ok = tree.ClusterItems(level, clusters);
    if (!ok) return false;
    for (std::vector<int>& cluster : clusters) {
      // Clusters are assigned whole, so testing one face is enough as long as lower clusters nest
      // inside higher ones.
      if (cluster.empty() || assigned.contains(cluster.front())) continue;
      const int size = static_cast<int>(cluster.size());
      if (pools && size <= smallLimit) {
        pool->insert(pool->end(), cluster.begin(), cluster.end());
      } else if (singles != nullptr && size == 1) {
        singles->push_back(cluster.front());
      } else if (level > levels.lowest && size > maxSize) {
        continue;
      } else {
        groups.push_back(cluster);
      }
      assigned.insert(cluster.begin(), cluster.end());
    }
  }
  return ok;
}

bool GroupByBoxGrid(std::vector<int>& items, std::map<int, double>* keys) {
  GridKeys grid;
  std::vector<double> distances;
  MX_VECTOR_t centre{};
  for (const int item : items) {
    MX_BOX_t box{};
    // `centre` lives outside the loop, so an item without a box is measured from the centre of the
    // item before it, or from the origin if it comes first. Its diagonal is taken as 0 below,
    // which places it behind items whose diagonal rounds above zero.
    if (Topol::FindBox(item, box) == MX_ERROR_none) centre = BoxCentre(box);
    distances.push_back(Distance(centre, kItemReference));
    grid.Track(distances.back());
  }
  std::vector<double> sortKeys;
  for (std::size_t i = 0; i < items.size(); ++i) {
    MX_BOX_t box{};
    const double diagonal =
        Topol::FindBox(items[i], box) == MX_ERROR_none ? SegmentLength(box) : 0.0;
    sortKeys.push_back(grid.Key(distances[i], diagonal));
  }
  if (items.empty()) return true;
  // Items move along with their keys, so position i still pairs an item with its key when the map
  // is filled.
  if (!SortWithCompanion(sortKeys, items)) return false;
  if (keys != nullptr)
    for (std::size_t i = 0; i < items.size(); ++i) (*keys)[items[i]] = sortKeys[i];
  return true;
}

bool GroupSurfacesByBoxGrid(std::vector<int>& surfs, std::map<int, std::set<int>>* facesOfSurf,
                            std::map<int, double>* negatedKeys) {
  GridKeys grid;
  std::vector<double> distances, diagonals;
  for (const MX_SURF_t surf : surfs) {
    std::vector<int> faces;
    bool known = true;
    if (facesOfSurf != nullptr) {
      const std::set<int>& given = (*facesOfSurf)[surf];
      faces.assign(given.begin(), given.end());
    } else {
      known = Surf::AskFacesVector(surf, faces) == MX_ERROR_none;
    }
    MX_VECTOR_t sum{};
    double diagonal = 0.0;
    // Diagonals are added up over the faces, so a surface carrying many small faces can sort ahead
    // of one with a single larger face.
    for (const MX_FACE_t face : faces) {
      MX_BOX_t box{};
      if (Topol::FindBox(face, box) != MX_ERROR_none) continue;
      sum += BoxCentre(box);
      diagonal += SegmentLength(box);
    }
    // A surface with no faces to go by lies at the reference point itself.
    const bool placed = known && !faces.empty();
    distances.push_back(placed ? Distance(sum / static_cast<double>(faces.size()), kSurfReference)
                               : 0.0);
    diagonals.push_back(placed ? diagonal : 0.0);
    // The zero of a surface without faces is tracked too and becomes the low end of the range. Its
    // key is then 1e-7, behind every surface whose diagonal rounds above zero.
    grid.Track(distances.back());
  }
  std::vector<double> keys;
  for (std::size_t i = 0; i < surfs.size(); ++i)
    keys.push_back(grid.Key(distances[i], diagonals[i]));
  if (!surfs.empty()) SortWithCompanion(keys, surfs);
  if (negatedKeys != nullptr) {
    negatedKeys->clear();
    for (std::size_t i = 0; i < surfs.size(); ++i) (*negatedKeys)[surfs[i]] = -keys[i];
  }
  return true;
}

}  // namespace mendrix
