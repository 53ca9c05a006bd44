/*
 * Tells how a loop lies in the parameter space of its surface. Fins of spurs are peeled off first,
 * the rest are sampled evenly and mapped to parameters, and the winding is read from those
 * samples. A loop that goes round a periodic direction is known by its winding counts, and any
 * other by the orientation of its convex hull. The behaviour number picks the spur rule and the
 * sampling density.
 */
#include "core/healutil/loops/loop_classification.h"

#include <algorithm>
#include <map>
#include <set>

#include <vormel/errors.h>
#include <vormel/topology.h>

#include "api/version.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/util/bounds/aligned_box.h"
#include "core/util/polyline/polygon.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The steps along each fin at which a loop is sampled for its winding; fewer before 35.0.0.
constexpr int kWindingSteps = 50, kOlderWindingSteps = 25;

bool PrunesByEdgeCount(int behaviour) { return IsVersionAtLeast(behaviour, Release(36, 1, 0)); }
bool SamplesWindingFinely(int behaviour) { return IsVersionAtLeast(behaviour, Release(35, 0, 0)); }

// The loop as a graph of its vertices, for finding the spurs that hang off its main cycle.
class LoopGraph {
 public:
  explicit LoopGraph(bool countEdges) : countEdges_(countEdges) {}

  // False when a query fails, with the graph then incomplete.
  bool Build(const std::vector<int>& fins) {
    std::set<int> seen;
    for (const MX_FIN_t fin : fins) {
      MX_EDGE_t edge = 0;
      MX_VERTEX_t a = 0, b = 0;
      if (Fin::AskEdge(fin, edge) != MX_ERROR_none ||
          Edge::AskVertexPair(edge, a, b) != MX_ERROR_none)
        return false;
      // An edge without a vertex never enters the graph, so its fins cannot be taken for a spur.
      if (a == 0) continue;
      finsAt_[a].insert(fin);
      finsAt_[b].insert(fin);
      // An edge that the loop uses twice comes up once for each fin. Both fins are noted at the
      // vertices, but the edge counts once.
      if (!seen.insert(edge).second) continue;
      neighbours_[a].insert(b);
      neighbours_[b].insert(a);
      if (countEdges_) {
        ++degree_[a];
        ++degree_[b];
      }
    }
    // Two edges joining A and B give each a degree of 2 when edges are counted, and of 1 when
    // neighbours are, so only the second rule peels them.
    if (!countEdges_)
      for (const auto& [vertex, around] : neighbours_)
        degree_[vertex] = static_cast<int>(around.size());
    return true;
  }

  // The fins at the vertices that are peeled off, one free end after another.
  std::set<int> SpurFins() {
    // Take a triangle A, B, C with an edge from C to D. The degrees are 2, 2, 3 and 1, so D is
    // peeled, C falls to 2 and the peeling stops. The spurs are then the fins noted at D, which
    // are those of the edge CD.
    std::map<int, std::set<int>> byDegree;
    for (const auto& [vertex, degree] : degree_) byDegree[degree].insert(vertex);
    std::set<int> spurs;
    while (!byDegree[1].empty()) {
      const MX_VERTEX_t x = *byDegree[1].begin();
      byDegree[1].erase(x);
      std::set<int>& around = neighbours_[x];
      if (!around.empty()) {
        const MX_VERTEX_t y = *around.begin();
        neighbours_[y].erase(x);
        // The neighbour has to leave its old group before its degree changes, as the degree is
        // what finds the group.
        byDegree[degree_[y]].erase(y);
        byDegree[--degree_[y]].insert(y);
      }
      spurs.insert(finsAt_[x].begin(), finsAt_[x].end());
    }
    return spurs;
  }

 private:
  bool countEdges_;
  std::map<int, std::set<int>> finsAt_;
  std::map<int, std::set<int>> neighbours_;
  std::map<int, int> degree_;
};

// Whether the loop mixes fins whose edges it uses twice with others. A query that fails ends the
// scan; the fins are dropped when none of another kind was met before.
enum class FinMix { kMixed, kAllTwice, kNoneTwice };

// Stops at the first fin that differs in kind from those before, since a mixed loop needs no
// further proof.
bool ScanFinTypes(const std::vector<int>& fins, FinMix& mix) {
  bool twice = false, once = false;
  for (const MX_FIN_t fin : fins) {
    int type = 0;
    if (Fin::AskType(fin, type) != MX_ERROR_none) {
      mix = once ? FinMix::kNoneTwice : FinMix::kAllTwice;
      return false;
    }
    (type == MX_FIN_type_wire ? twice : once) = true;
    if (twice && once) {
      mix = FinMix::kMixed;
      return true;
    }
  }
  mix = twice ? FinMix::kAllTwice : FinMix::kNoneTwice;
  return true;
}

bool RemoveSpurFins(std::vector<int>& fins, bool countEdges) {
  FinMix mix = FinMix::kNoneTwice;
  const bool scanned = ScanFinTypes(fins, mix);
  if (mix == FinMix::kAllTwice) fins.clear();
  // Only a mixed loop needs the graph. One without doubled edges keeps all its fins, and one with
  // nothing else has just lost them.
  if (mix != FinMix::kMixed) return scanned;

  LoopGraph graph(countEdges);
  if (!graph.Build(fins)) return false;
  const std::set<int> spurs = graph.SpurFins();
  std::erase_if(fins, [&](int fin) { return spurs.contains(fin); });
  return true;
}

// Tells failure apart from an open answer: a hull of fewer than three points is undecided while ok
// stays true.
LoopWinding HullWinding(const std::vector<MX_UV_t>& uvs, int behaviour, bool& ok) {
  std::vector<int> hull;
  ok = ConvexHull2D(uvs, behaviour, hull, /*strict=*/true);
  int sign = 0;
  if (!ok || hull.size() < 3 || !PolygonOrientationFromHull(hull, sign))
    return LoopWinding::kUndecided;
  return sign == kAnticlockwiseSign ? LoopWinding::kAnticlockwise : LoopWinding::kClockwise;
}

LoopClass ClassOfWinding(LoopWinding winding) {
  switch (winding) {
    case LoopWinding::kAnticlockwise: return LoopClass::kAnticlockwise;
    case LoopWinding::kClockwise: return LoopClass::kClockwise;
    case LoopWinding::kForwards: return LoopClass::kWindsForwards;
    case LoopWinding::kBackwards: return LoopClass::kWindsBackwards;
    case LoopWinding::kBothWays: return LoopClass::kWindsBothWays;
    case LoopWinding::kUndecided: break;
  }
  return LoopClass::kUndecided;
}

}  // namespace

bool ClassifyLoopFins(std::vector<int>& fins) { return RemoveSpurFins(fins, /*countEdges=*/true); }

bool ClassifyLoopFinsByAdjacency(std::vector<int>& fins) {
  return RemoveSpurFins(fins, /*countEdges=*/false);
}

bool AskLoopWinding(const std::vector<int>& fins, int behaviour, LoopWinding& winding,
                    MX_UVBOX_t* box) {
  winding = LoopWinding::kUndecided;
  if (fins.empty()) return false;
  std::vector<MX_VECTOR_t> points;
  const int steps = SamplesWindingFinely(behaviour) ? kWindingSteps : kOlderWindingSteps;
  if (!SampleLoopFinsEvenly(fins, steps, points)) return false;
  MX_SURF_t surf = 0;
  bool orientation = true;
  if (Fin::AskOrientedSurf(fins.front(), surf, orientation) != MX_ERROR_none) return false;
  std::vector<MX_UV_t> uvs;
  LoopWindings windings;
  if (!LoopSamplesToParamSpace(surf, points, uvs, windings, behaviour)) return false;
  // The box is filled before the winding is judged, so it is also there for an undecided loop.
  if (box != nullptr && !BoundingBox2D(uvs, *box)) return false;

  if (windings.u != 0 && windings.v != 0) {
    winding = LoopWinding::kBothWays;
  } else if (windings.Any()) {
    // One of the two counts is zero here, so the sum is the other: 1 becomes 2, kForwards, and -1
    // becomes -2, kBackwards.
    winding = static_cast<LoopWinding>(2 * (windings.u + windings.v));
  } else {
    bool ok = true;
    winding = HullWinding(uvs, behaviour, ok);
    if (!ok) return false;
    // Opposite windings have opposite values, so negating swaps 1 and -1 and leaves kUndecided at
    // 0.
    if (!orientation) winding = static_cast<LoopWinding>(-static_cast<int>(winding));
  }
  return true;
}

bool ClassifyLoop(MX_LOOP_t loop, int behaviour, LoopClass& loopClass, MX_UVBOX_t* box) {
  loopClass = LoopClass::kUnclassified;
  bool isolated = false;
  if (Loop::IsIsolated(loop, isolated) != MX_ERROR_none) return false;
  if (isolated) {
    loopClass = LoopClass::kIsolated;
    return true;
  }
  std::vector<int> fins;
  if (Loop::AskFinsVector(loop, fins) != MX_ERROR_none) return false;
  const bool pruned =
      PrunesByEdgeCount(behaviour) ? ClassifyLoopFins(fins) : ClassifyLoopFinsByAdjacency(fins);
  if (!pruned) return false;
  // Has to come before the winding is asked, because AskLoopWinding refuses an empty list.
  if (fins.empty()) {
    loopClass = LoopClass::kOnlySpurs;
    return true;
  }
  LoopWinding winding = LoopWinding::kUndecided;
  if (!AskLoopWinding(fins, behaviour, winding, box)) return false;
  loopClass = ClassOfWinding(winding);
  return true;
}

}  // namespace mendrix
