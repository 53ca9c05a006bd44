/*
 * Sorts the loops of a face into outer, inner and winding ones and notes which loop owns which
 * hole. LoopNester samples each loop into a polygon in parameter space, pairs up winding loops
 * into closed bands, and finds out which polygon lies in which. The containments become a graph,
 * the graph a tree of innermost containers, and the levels of the tree give the answer.
 * ClassifyFaceLoopsByType instead takes the kernel's own loop types. Both put winding loops in
 * order along a line across them, so that neighbours can be paired.
 */
#include "core/healutil/loops/loop_nesting.h"

#include <array>
#include <cmath>
#include <set>

#include <vormel/errors.h>
#include <vormel/face_geometry.h>

#include "api/version.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/polyline/polygon.h"
#include "core/util/polyline/polyline_clash.h"
#include "core/util/sort/sort.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/isoparams.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Each of these switches on one step from a release onwards. A behaviour of 36.0.6, for example,
// has all of them but ClassifiesFinsFirst.
bool KeysByLoopPosition(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 1, 0)); }
bool OrientsPolygons(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 1, 1)); }
bool ShiftsByPeriods(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 1, 8)); }
bool PairsThroughBoxTree(int behaviour) { return IsVersionAtLeast(behaviour, Release(35, 0, 5)); }
bool GuardsClosedSurfaces(int behaviour) { return IsVersionAtLeast(behaviour, Release(36, 0, 6)); }
bool ProjectsShiftsTruly(int behaviour) { return IsVersionAtLeast(behaviour, Release(36, 0, 6)); }
bool ClassifiesFinsFirst(int behaviour) { return IsVersionAtLeast(behaviour, Release(37, 1, 0)); }

constexpr double kLoopChordTolerance = 1e-5;
// Vertices at least this tolerant can swallow a whole loop.
constexpr double kSwallowingPrecision = 5e-4;
constexpr double kPointOnPolygon = 1e-8;
constexpr double kCrossingTolerance = kParamResolution;
// Zero must stay first: a direction without a period uses only the first factor, and the first box
// of each record has to be the unshifted one.
constexpr std::array<double, 3> kShiftFactors{0.0, -1.0, 1.0};

// Segments that the loop sampler may make, from and before release 33.1.8.
constexpr int kSampleBudget = 50000;
constexpr int kOldSampleBudget = 500;

int LoopSampleBudget(int behaviour) {
  return ShiftsByPeriods(behaviour) ? kSampleBudget : kOldSampleBudget;
}

// A direction without a period is tried once and a periodic one three times, so a surface with two
// periods gives nine shifts.
std::size_t ShiftCount(double period) {
  return period < kLinearResolution ? 1 : kShiftFactors.size();
}

struct LoopRecord {
  int key = 0;  // the loop's place in the face's list, or a band's negative key
  Kdop2D kdop;
  // While this is false the polygon holds nothing, as HoldsPoint needs an anticlockwise polygon to
  // tell inside from outside.
  bool orientationKnown = false;
};

// Lifts the parameters into the plane z = 0, since the clash test works on points in space.
std::vector<MX_VECTOR_t> AsPoints(const std::vector<MX_UV_t>& polygon, double du, double dv) {
  std::vector<MX_VECTOR_t> points;
  points.reserve(polygon.size());
  for (const MX_UV_t& uv : polygon) points.push_back({uv.u + du, uv.v + dv, 0.0});
  return points;
}

class LoopNester {
 public:
  LoopNester(MX_FACE_t face, int behaviour, LoopNesting& nesting)
      : face_(face),
        behaviour_(behaviour),
        nesting_(nesting),
        tree_(behaviour),
        containment_(behaviour),
        nestingTree_(behaviour) {}

  // Each step needs what the ones before it stored, and the first failure ends the run. Crossings
  // are looked for before the bands are added, so bands take no part in that test. The two build
  // steps cannot fail, hence the comma operators that bring the chain to ReadTree.
  bool Run() {
    return AskFace() && AskTolerantVertices() && RecordLoops() && FillBoxTree() && NoLoopsCross() &&
           AddBands() && (BuildContainment(), BuildNestingTree(), ReadTree());
  }

 private:
  bool AskFace() {
    MX_SURF_t surf = 0;
    bool orientation = true;
    if (Face::AskOrientedSurfBool(face_, surf, orientation) != MX_ERROR_none ||
        Face::AskLoopsVector(face_, loops_) != MX_ERROR_none ||
        Surf::AskParamRanges(surf, uPeriod_, vPeriod_) != MX_ERROR_none)
      return false;
    if (!GuardsClosedSurfaces(behaviour_) || (uPeriod_ == 0.0 && vPeriod_ == 0.0)) return true;
    bool closed = false;
    return Surf::IsPeriodicOrClosed(surf, closed) == MX_ERROR_none && !closed;
  }

  bool AskTolerantVertices() {
    return FaceVertexPointsWithPrecision(face_, tolerantPositions_, tolerantPrecisions_,
                                         kSwallowingPrecision);
  }

  // Whether every sample lies within the sphere of every very tolerant vertex.
  bool SwallowedByTolerantVertices(const std::vector<MX_VECTOR_t>& points) const {
    // Without the test for an empty list the loops below would find no sample outside, and every
    // loop would count as swallowed.
    if (tolerantPositions_.empty() || !GuardsClosedSurfaces(behaviour_)) return false;
    for (std::size_t i = 0; i < tolerantPositions_.size(); ++i)
      for (const MX_VECTOR_t& point : points)
        if (DistanceSquared(point, tolerantPositions_[i]) >
            tolerantPrecisions_[i] * tolerantPrecisions_[i])
          return false;
    return true;
  }

  bool RecordLoops() {
    const LoopSampling how{.trimAtVertices = true,
                           .budget = LoopSampleBudget(behaviour_),
                           .classifyFins = ClassifiesFinsFirst(behaviour_)};
    // Each loop goes one of three ways: swallowed loops are left out of the result, winding loops
    // wait for AddBands, and the rest become records with a polygon.
    for (std::size_t i = 0; i < loops_.size(); ++i) {
      const MX_LOOP_t loop = loops_[i];
      std::vector<MX_VECTOR_t> points;
      MX_SURF_t surf = 0;
      std::vector<MX_UV_t> uvs;
      LoopWindings windings;
      if (!SampleLoopPoints(loop, kLoopChordTolerance, points, behaviour_, how) ||
          Loop::AskSurf(loop, surf) != MX_ERROR_none ||
          !LoopSamplesToParamSpace(surf, points, uvs, windings, behaviour_))
        return false;
      if (SwallowedByTolerantVertices(points)) continue;
      if (windings.Any()) {
        nesting_.winding.push_back(loop);
        windingPolylines_[loop] = std::move(uvs);
        // One flag serves the whole face, and the last winding loop sets it.
        bandInU_ = windings.u != 0;
        continue;
      }
      // The key is the index in loops_, which lets LoopOfNode get from a graph node back to the
      // loop.
      LoopRecord record{.key = static_cast<int>(i)};
      if (!Kdop2D::FromPoints(uvs, record.kdop)) return false;
      record.orientationKnown =
          OrientsPolygons(behaviour_) && OrientPolygon2D(uvs, behaviour_, /*anticlockwise=*/true);
      // Kept for ReadTree, which may refuse the face if such a loop turns out to be an outer one.
      if (!record.orientationKnown) undecided_.insert(loop);
      polygons_[record.key] = std::move(uvs);
      records_.push_back(record);
    }
    return true;
  }

  // The record's polygon must be stored before this is called.
  void InsertBoxes(std::size_t k) {
    MX_BOX_t box{};
    UVPointsBox(polygons_[records_[k].key], box);
    // Items are numbered on from record to record, in step with itemRecord_ and itemShift_. With
    // two periods, record 0 has items 0 to 8 and the unshifted box of record 1 is item 9.
    firstItem_.push_back(static_cast<int>(itemRecord_.size()));
    for (std::size_t a = 0; a < ShiftCount(uPeriod_); ++a) {
      for (std::size_t b = 0; b < ShiftCount(vPeriod_); ++b) {
        MX_BOX_t shifted = box;
        TranslateBox(shifted, uPeriod_ * kShiftFactors[a], vPeriod_ * kShiftFactors[b], 0.0);
        tree_.Insert(static_cast<int>(itemRecord_.size()), shifted);
        itemRecord_.push_back(k);
        itemShift_.push_back({uPeriod_ * kShiftFactors[a], vPeriod_ * kShiftFactors[b]});
      }
    }
  }

  bool FillBoxTree() {
    for (std::size_t k = 0; k < records_.size(); ++k) InsertBoxes(k);
    return true;
  }

  // Calls visit(j, shift) for each shifted record j after k whose box meets k's own.
  template <typename Visit>
  void ForEachLaterNeighbour(std::size_t k, Visit visit) const {
    std::vector<int> items;
    tree_.FindOverlapsOfItem(firstItem_[k], items, 0.0);
    // Looking only at later records drops the record's own shifted copies and takes each pair from
    // one side. A later record can still come up more than once, under different shifts.
    for (const int item : items)
      if (itemRecord_[item] > k) visit(itemRecord_[item], itemShift_[item]);
  }

  const std::vector<MX_UV_t>& PolygonOf(std::size_t k) const {
    return polygons_.at(records_[k].key);
  }

  bool NoLoopsCross() const {
    // Older behaviours go on without looking for crossings.
    if (!PairsThroughBoxTree(behaviour_)) return true;
    bool apart = true;
    for (std::size_t k = 0; k < records_.size() && apart; ++k) {
      const std::vector<MX_VECTOR_t> own = AsPoints(PolygonOf(k), 0.0, 0.0);
      ForEachLaterNeighbour(k, [&](std::size_t j, const MX_UV_t& shift) {
        // The visitor cannot end the walk, so once a clash is found the remaining neighbours are
        // passed over here.
        if (!apart) return;
        const bool moved =
            std::abs(shift.u) > kParamResolution || std::abs(shift.v) > kParamResolution;
        const std::vector<MX_VECTOR_t> other =
            AsPoints(PolygonOf(j), moved ? shift.u : 0.0, moved ? shift.v : 0.0);
        bool mayClash = false;
        // A comparison that fails counts as a crossing, so doubt ends the run.
        if (!CompareBoxedPointSets(own, other, kCrossingTolerance, mayClash) || mayClash)
          apart = false;
      });
    }
    return apart;
  }

  int BandKey(std::size_t first) const {
    const int p = static_cast<int>(first);
    // The band that begins with winding loop 0 gets -1, and the one with loop 2 gets -3. In older
    // behaviours these are 0 and -2. FirstLoopOfBand turns the key back, so the two must change
    // together.
    return KeysByLoopPosition(behaviour_) ? -1 - p : -p;
  }

  // The polygon of a band: each of its two loops three periods long, so that it closes.
  bool AddBand(std::size_t first) {
    const double period = bandInU_ ? uPeriod_ : vPeriod_;
    std::vector<MX_UV_t> band;
    for (const MX_LOOP_t loop : {nesting_.winding[first], nesting_.winding[first + 1]}) {
      const std::vector<MX_UV_t>& polyline = windingPolylines_[loop];
      const auto along = [&](const MX_UV_t& uv) { return bandInU_ ? uv.u : uv.v; };
      // The copies follow the direction of the polyline, so that they join up. With a period of 1,
      // a loop from 0 to 1 is laid out from -1 to 2, and one from 1 to 0 runs from 2 to -1. Two
      // loops of opposite direction thus close into one ring.
      const double sign = along(polyline.back()) > along(polyline.front()) ? 1.0 : -1.0;
      for (const double step : {-sign * period, 0.0, sign * period})
        for (const MX_UV_t& uv : polyline)
          band.push_back(bandInU_ ? MX_UV_t{uv.u + step, uv.v} : MX_UV_t{uv.u, uv.v + step});
    }
    LoopRecord record{.key = BandKey(first), .orientationKnown = true};
    if (!Kdop2D::FromPoints(band, record.kdop)) return false;
    if (OrientsPolygons(behaviour_) && !OrientPolygon2D(band, behaviour_, /*anticlockwise=*/true))
      return false;
    polygons_[record.key] = std::move(band);
    records_.push_back(record);
    // Comes after the polygon and the record are stored, because InsertBoxes looks up both.
    InsertBoxes(records_.size() - 1);
    return true;
  }

  bool AddBands() {
    if (nesting_.winding.empty()) return true;
    // The winding loops are ordered even when no other loop is left, as their order is part of the
    // result. An odd number of them fails here.
    if (!OrderWindingLoops(nesting_.winding)) return false;
    // Bands serve only to hold other loops, so without any records none is needed.
    if (records_.empty()) return true;
    // Takes the ordered loops two by two: 0 with 1, then 2 with 3.
    for (std::size_t p = 0; p + 1 < nesting_.winding.size(); p += 2)
      if (!AddBand(p)) return false;
    return true;
  }

  int NodeOf(std::size_t k) const {
    return KeysByLoopPosition(behaviour_) ? records_[k].key : static_cast<int>(k);
  }

  // A period of zero leaves the shifts out of the polygon and pair tests.
  double PointTestPeriod(double period) const { return ShiftsByPeriods(behaviour_) ? period : 0.0; }

  // Whether record `outer` holds the first point of record `inner`.
  bool HoldsPoint(std::size_t outer, std::size_t inner) const {
    // One point can stand for the whole inner loop as long as the two loops do not cross.
    return records_[outer].orientationKnown &&
           PointInsideUVPolygon(PolygonOf(outer), PolygonOf(inner).front(),
                                PointTestPeriod(uPeriod_), PointTestPeriod(vPeriod_));
  }

  void ContainByBoxTree() {
    for (std::size_t k = 0; k < records_.size(); ++k) {
      ForEachLaterNeighbour(k, [&](std::size_t j, const MX_UV_t& shift) {
        const Kdop2D& kdopJ = records_[j].kdop;
        const Kdop2D& kdopK = records_[k].kdop;
        const bool truly = ProjectsShiftsTruly(behaviour_);
        // Either pair of tests is used in the same way. For the inside test, true means that the
        // object it is called on lies within its argument.
        const auto overlaps = truly ? &Kdop2D::OverlapsTranslated : &Kdop2D::OverlapsShiftedAbsCos;
        const auto inside = truly ? &Kdop2D::InsideTranslated : &Kdop2D::ContainsShiftedAbsCos;
        // The cheap comparison of bounds comes first, and the polygon test is made only for a pair
        // whose bounds are nested.
        if (!(kdopJ.*overlaps)(kdopK, shift.u, shift.v)) return;
        // The shift belongs to record j. When the question is turned round, record k moves the
        // opposite way, so a shift of (1, 0) becomes (-1, 0).
        if ((kdopJ.*inside)(kdopK, shift.u, shift.v)) {
          if (HoldsPoint(k, j)) containment_.AddEdge(NodeOf(k), NodeOf(j));
        } else if ((kdopK.*inside)(kdopJ, -shift.u, -shift.v)) {
          if (HoldsPoint(j, k)) containment_.AddEdge(NodeOf(j), NodeOf(k));
        }
      });
    }
  }

  void ContainByAllPairs() {
    const double uPeriod = PointTestPeriod(uPeriod_), vPeriod = PointTestPeriod(vPeriod_);
    const auto holds = [&](std::size_t outer, std::size_t inner) {
      // Before polygons were oriented, no plain loop has a known orientation and HoldsPoint would
      // refuse them all, so there the nested bounds alone decide.
      return !OrientsPolygons(behaviour_) || HoldsPoint(outer, inner);
    };
    for (std::size_t a = 0; a < records_.size(); ++a) {
      for (std::size_t b = a + 1; b < records_.size(); ++b) {
        const Kdop2D& kdopA = records_[a].kdop;
        const Kdop2D& kdopB = records_[b].kdop;
        if (!Kdop2DOverlapAnyShift(kdopA, kdopB, uPeriod, vPeriod)) continue;
        if (Kdop2DContainedAnyShift(kdopB, kdopA, uPeriod, vPeriod)) {
          if (holds(a, b)) containment_.AddEdge(NodeOf(a), NodeOf(b));
        } else if (Kdop2DContainedAnyShift(kdopA, kdopB, uPeriod, vPeriod)) {
          if (holds(b, a)) containment_.AddEdge(NodeOf(b), NodeOf(a));
        }
      }
    }
  }

  void BuildContainment() {
    // With no records both graphs stay empty, and ReadTree then succeeds with nothing to add.
    if (records_.empty()) return;
    for (const LoopRecord& record : records_) containment_.AddNode(record.key);
    if (PairsThroughBoxTree(behaviour_)) {
      ContainByBoxTree();
    } else {
      ContainByAllPairs();
    }
  }

  // Each loop hangs from its innermost container. Loops on a cycle are left out.
  void BuildNestingTree() {
    // In topological order a container stands before all that it holds, so the container with the
    // latest place is the innermost. If A holds B and C, and B holds C, the order is A, B, C. The
    // containers of C have places 0 and 1, so C hangs from B.
    std::vector<int> order;
    containment_.TopologicalOrder(order);
    std::map<int, std::size_t> place;
    for (std::size_t i = 0; i < order.size(); ++i) {
      place[order[i]] = i;
      nestingTree_.AddNode(order[i]);
    }
    for (auto node = order.rbegin(); node != order.rend(); ++node) {
      int innermost = 0;
      std::size_t latest = 0;
      bool found = false;
      for (const int container : containment_.PredecessorSet(*node)) {
        const auto at = place.find(container);
        // The test of found lets the first container in even at place 0, which would not be later
        // than the initial value.
        if (at == place.end() || (found && at->second <= latest)) continue;
        innermost = container;
        latest = at->second;
        found = true;
      }
      if (found) nestingTree_.AddEdge(innermost, *node);
    }
  }

  MX_LOOP_t LoopOfNode(int id) const {
    // Gives 0 for the negative key of a band, which callers take as no loop.
    return id >= 0 && id < static_cast<int>(loops_.size()) ? loops_[id] : 0;
  }

  MX_LOOP_t FirstLoopOfBand(int id) const {
    const int first = KeysByLoopPosition(behaviour_) ? -(id + 1) : -id;
    return first >= 0 && first < static_cast<int>(nesting_.winding.size()) ? nesting_.winding[first]
                                                                           : 0;
  }

  void OwnSuccessors(int id, MX_LOOP_t owner) {
    // A band among the successors has no loop of its own here and is passed over.
    for (const int successor : nestingTree_.SuccessorSet(id))
      if (const MX_LOOP_t loop = LoopOfNode(successor); loop != 0) nesting_.owners[loop] = owner;
  }

  // Walks the tree level by level, taking the levels in turn as outer and inner. If A holds B and
  // B holds C, then A is outer, B is inner and owned by A, and C is outer again. A band is not
  // listed itself, but on an outer level its first loop owns the holes in it.
  bool ReadTree() {
    std::set<int> level;
    nestingTree_.CollectSourceNodeSet(level);
    bool ok = true;
    for (bool outerLevel = true; !level.empty() && ok; outerLevel = !outerLevel) {
      std::set<int> next;
      for (const int id : level) {
        if (id >= 0 && outerLevel) {
          const MX_LOOP_t loop = LoopOfNode(id);
          nesting_.outer.push_back(loop);
          // Refuses the face, though the rest of this level is still read before the walk ends.
          if (undecided_.contains(loop) && ShiftsByPeriods(behaviour_)) ok = false;
          OwnSuccessors(id, loop);
        } else if (id >= 0) {
          nesting_.inner.push_back(LoopOfNode(id));
        } else if (outerLevel) {
          OwnSuccessors(id, FirstLoopOfBand(id));
        }
        const std::set<int>& successors = nestingTree_.SuccessorSet(id);
        next.insert(successors.begin(), successors.end());
      }
      level = std::move(next);
    }
    return ok;
  }

  MX_FACE_t face_;
  int behaviour_;
  LoopNesting& nesting_;
  std::vector<int> loops_;
  // The periods of the surface, with zero for a direction that has none.
  double uPeriod_ = 0.0;
  double vPeriod_ = 0.0;
  std::vector<MX_VECTOR_t> tolerantPositions_;
  // One for each entry of tolerantPositions_, at the same index.
  std::vector<double> tolerantPrecisions_;
  std::vector<LoopRecord> records_;
  std::map<int, std::vector<MX_UV_t>> polygons_;          // by key; a band may take a loop's
  std::map<int, std::vector<MX_UV_t>> windingPolylines_;  // by loop
  bool bandInU_ = true;
  std::set<int> undecided_;  // loops whose orientation could not be told
  BoxTree tree_;
  // For each box in the tree, the index of its record in records_; itemShift_ holds the shift of
  // the same box.
  std::vector<std::size_t> itemRecord_;
  std::vector<MX_UV_t> itemShift_;
  std::vector<int> firstItem_;  // the unshifted box of each record
  WeightedGraph containment_;   // from each loop to those inside it
  WeightedGraph nestingTree_;
};

// Where a crossing line meets the loop, as a parameter of that line.
bool CrossingOfLoop(MX_LOOP_t loop, MX_CURVE_t line, double& key) {
  std::vector<int> edges;
  if (Loop::AskEdgesVector(loop, edges) != MX_ERROR_none || edges.empty()) return false;
  double nearest = kHugeValue;
  for (const MX_EDGE_t edge : edges) {
    double distance = 0.0;
    MX_UV_t along{};
    if (Topol::RangeGeomArray({line}, edge, distance, nullptr, &along) != MX_ERROR_none)
      return false;
    // The parameter comes from the edge closest to the line, and of two equally close edges the
    // first one wins.
    if (distance < nearest) {
      nearest = distance;
      key = along.u;
    }
  }
  return true;
}

}  // namespace

bool NestLoopsInParamSpace(MX_FACE_t face, int behaviour, LoopNesting& nesting) {
  // The lists are filled during the run, so after a failure they may hold a part of the answer.
  nesting.Clear();
  return LoopNester(face, behaviour, nesting).Run();
}

bool ClassifyFaceLoopsByType(MX_FACE_t face, LoopNesting& nesting) {
  nesting.Clear();
  std::vector<int> loops;
  if (Face::AskLoopsVector(face, loops) != MX_ERROR_none) return false;
  for (const MX_LOOP_t loop : loops) {
    int type = 0;
    if (Loop::AskType(loop, type) != MX_ERROR_none || type == MX_LOOP_type_faulty) return false;
    if (type == MX_LOOP_type_outer) {
      nesting.outer.push_back(loop);
    } else if (type == MX_LOOP_type_winding) {
      nesting.winding.push_back(loop);
    } else {
      // Every type that is neither outer, winding nor faulty ends up among the inner loops.
      nesting.inner.push_back(loop);
    }
  }
  if (nesting.winding.size() % 2 != 0) return false;
  if (!nesting.winding.empty()) OrderWindingLoops(nesting.winding);
  return true;
}

// The caller's list is replaced only at the very end, so after a failure it still has its old
// order. ClassifyFaceLoopsByType counts on this when it goes on without looking at the result.
bool OrderWindingLoops(std::vector<int>& loops) {
  if (loops.empty()) return true;
  if (loops.size() % 2 != 0) return false;
  MX_SURF_t surf = 0;
  bool uPeriodic = false, vPeriodic = false;
  // Exactly one direction must be periodic. With none there is nothing to wind round, and with two
  // there is no single direction across the loops.
  if (Loop::AskSurf(loops.front(), surf) != MX_ERROR_none ||
      Surf::AskPeriodicity(surf, uPeriodic, vPeriodic) != MX_ERROR_none || uPeriodic == vPeriodic)
    return false;
  ScopedGeomTag line;
  // This curve serves as a ruler: the parameter at which each loop meets it is the loop's sorting
  // key.
  if (Surf::MakeCurveIsoparam(surf, 0.0, /*inU=*/uPeriodic, line.Out()) != MX_ERROR_none || !line)
    return false;
  std::vector<double> keys(loops.size());
  bool crossed = true;
  for (std::size_t i = 0; i < loops.size(); ++i)
    if (!CrossingOfLoop(loops[i], line.Get(), keys[i])) crossed = false;
  if (!crossed) return false;
  std::vector<int> sorted = loops;
  if (!SortWithCompanion(keys, sorted)) return false;
  loops = std::move(sorted);
  return true;
}

// Tries each combination of shifts, from one without periods up to nine with two, and stops at the
// first that fits.
bool Kdop2DOverlapAnyShift(const Kdop2D& a, const Kdop2D& b, double uPeriod, double vPeriod) {
  for (std::size_t i = 0; i < ShiftCount(uPeriod); ++i)
    for (std::size_t j = 0; j < ShiftCount(vPeriod); ++j)
      if (a.OverlapsShiftedAbsCos(b, uPeriod * kShiftFactors[i], vPeriod * kShiftFactors[j]))
        return true;
  return false;
}

// True when the first argument lies within the second under one of the shifts; ContainByAllPairs
// relies on this order of arguments.
bool Kdop2DContainedAnyShift(const Kdop2D& a, const Kdop2D& b, double uPeriod, double vPeriod) {
  for (std::size_t i = 0; i < ShiftCount(uPeriod); ++i)
    for (std::size_t j = 0; j < ShiftCount(vPeriod); ++j)
      if (a.ContainsShiftedAbsCos(b, uPeriod * kShiftFactors[i], vPeriod * kShiftFactors[j]))
        return true;
  return false;
}

bool PointInsideUVPolygon(const std::vector<MX_UV_t>& polygon, const MX_UV_t& point, double uPeriod,
                          double vPeriod) {
  // A point within the tolerance of the outline is not inside. Left of the outline means inside
  // only for an anticlockwise polygon, so callers must orient it first.
  int side = kOnPolyline;
  return ClassifyPointAgainstPolylinePeriodic(polygon, point, kPointOnPolygon, side, uPeriod,
                                              vPeriod) &&
         side == kLeftOfPolyline;
}

void TranslateBox(MX_BOX_t& box, double du, double dv, double dw) {
  box.xmin += du;
  box.xmax += du;
  box.ymin += dv;
  box.ymax += dv;
  box.zmin += dw;
  box.zmax += dw;
}

bool FaceVertexPointsWithPrecision(MX_FACE_t face, std::vector<MX_VECTOR_t>& positions,
                                   std::vector<double>& precisions, double minimum) {
  positions.clear();
  precisions.clear();
  std::vector<int> vertices;
  if (Face::AskVerticesVector(face, vertices) != MX_ERROR_none) return false;
  // A vertex whose query fails is skipped and the others are still gathered, but the result is
  // then false. The two lists stay in step, because both grow only after both queries have
  // succeeded.
  bool ok = true;
  for (const MX_VERTEX_t vertex : vertices) {
    double precision = 0.0;
    MX_VECTOR_t position{};
    if (Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) {
      ok = false;
      continue;
    }
    // The limit itself passes: with a minimum of 5e-4 a vertex of 5e-4 is kept and one of 4e-4 is
    // dropped.
    if (precision < minimum) continue;
    if (Vertex::AskPosition(vertex, position) != MX_ERROR_none) {
      ok = false;
      continue;
    }
    positions.push_back(position);
    precisions.push_back(precision);
  }
  return ok;
}

}  // namespace mendrix
