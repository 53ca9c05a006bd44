// Growing a region along its seed: the first end slides along the seed until its two edges face
// each other, then the sides are walked away from it for as long as they stay within the
// tolerance, and the region is closed by a second end or left open.
#include <algorithm>

#include "api/version.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/edge/vertices.h"

namespace mendrix {
namespace {

constexpr double kNoWidth = 1000.0;
// Margin for comparing lengths, so that rounding noise does not make one of two equal edges the
// longer.
constexpr double kLonger = 1e-8;
constexpr double kOpenGapFactor = 1.2;  // of the width: a longer gap leaves the second end open

// First and second follow the argument order of StepSides, not sides A and B; BuildSidesFromLoop
// translates them back.
enum StepCode : int { kStepEnd = 0, kStepFirst = 1, kStepSecond = 2, kStepBoth = 3, kStepFail = 5 };
// Any other answer from the two grow methods is treated as a failure.
enum ExtendAnswer : int { kNotTaken = 0, kTaken = 1 };

// Below 16.1 the search and the walk stop at edges for which the manager's IsRegionEdge answers
// true. From 16.1 that test is dropped and the first end is bounded by `cursorB` instead.
bool IsOld(int version) { return !IsVersionAtLeast(version, Release(16, 1, 0)); }

bool Holds(const std::vector<int>& list, int tag) {
  return std::find(list.begin(), list.end(), tag) != list.end();
}

// The edge after `edge` in the cyclic seed; 0 when `edge` is not in it.
MX_EDGE_t After(const std::vector<int>& seed, MX_EDGE_t edge, const NarrowFeatureManager& manager) {
  const int at = manager.SeedPosition(seed, edge);
  return at < 0 ? MX_ENTITY_null : seed[(at + 1) % seed.size()];
}

// A cursor outside the seed gives the null edge, so a bound of that kind matches no real edge.
MX_EDGE_t At(const std::vector<int>& seed, int cursor) {
  return cursor >= 0 && cursor < static_cast<int>(seed.size()) ? seed[cursor] : MX_ENTITY_null;
}

// An unmeasured length is sticky: 3.0 plus 1.5 gives 4.5, but once either value is negative the
// sum becomes kNotMeasured and stays so for the rest of the walk.
void Grow(double& walked, double added) {
  walked = (walked < 0.0 || added < 0.0) ? kNotMeasured : walked + added;
}

bool SharesVertex(MX_EDGE_t first, MX_EDGE_t second) {
  MX_VERTEX_t shared = MX_ENTITY_null, other = MX_ENTITY_null;
  return ToMXApi::Edge::AskSharedVertex(first, second, shared, other) == MX_ERROR_none &&
         shared != MX_ENTITY_null;
}

}  // namespace

// True means that the search is over and false that the end has changed and should be judged
// again. An edgeB that is not in the seed ends the search, since there is no next edge to move to.
bool NarrowRegion::GrowEnd(NarrowRegionEnd& end, const std::vector<int>& seed, int cursorA,
                           int cursorB, GrowthKind kind, int x, NarrowFeatureManager& manager) {
  if (manager.SeedPosition(seed, end.edgeB) < 0) return true;
  switch (kind) {
    case kSideEdgeTooShort:
      // A short edgeB is taken into the end rather than left behind: edges 4 and 5 followed by 6
      // become edgeA 4, end edges {5} and edgeB 6. If edgeA is the short one, the end shifts
      // instead.
      if (x != end.edgeA && manager.tolerance - manager.GetEdgeLength(x) > kLonger) {
        const MX_EDGE_t next = After(seed, end.edgeB, manager);
        // Meeting an edge that the end already holds means the seed has been used up all the way
        // round.
        if (next == end.edgeA || next == end.edgeB || Holds(end.endEdges, next) ||
            (IsOld(version) && manager.IsRegionEdge(next))) {
          return true;
        }
        end.endEdges.push_back(end.edgeB);
        end.edgeB = next;
        return false;
      }
      return end.Shift(seed, cursorA, cursorB, manager);
    case kGapNotMeasured:
      // Shift lets go of edgeA only and keeps edgeB as the new edgeA. When the edge concerned is
      // not edgeA, edgeB has to go too, which takes a Skip.
      return x != end.edgeA ? end.Skip(seed, cursorA, cursorB, manager)
                            : end.Shift(seed, cursorA, cursorB, manager);
    default: return end.Shift(seed, cursorA, cursorB, manager);
  }
}

bool NarrowRegionEnd::Shift(const std::vector<int>& seed, int cursorA, int cursorB,
                            NarrowFeatureManager& manager) {
  const bool old = IsOld(version);
  // Gives back the edges taken in by GrowEnd, so that the end moves on by a single edge. From
  // edgeA 4, end edges {5} and edgeB 6 it goes to 5 and 6; below 16.1 it goes straight to 6 and
  // the edge after it.
  if (!old && !endEdges.empty()) edgeB = endEdges.front();
  if ((!old && edgeB == At(seed, cursorB)) || manager.SeedPosition(seed, edgeB) < 0) return true;
  const MX_EDGE_t next = After(seed, edgeB, manager);
  const MX_EDGE_t atA = At(seed, cursorA);
  if (edgeB == atA || (old && manager.IsRegionEdge(next))) return true;
  // The move is allowed from the starting position, or as long as the end has not come round to
  // the starting edge again. `endEdges` must still be filled for this test, so it is cleared only
  // afterwards.
  if (edgeA == atA || (atA != edgeB && !Holds(endEdges, atA))) {
    edgeA = edgeB;
    edgeB = next;
    endEdges.clear();
    return false;
  }
  return true;
}

bool NarrowRegionEnd::Skip(const std::vector<int>& seed, int cursorA, int cursorB,
                           NarrowFeatureManager& manager) {
  const bool old = IsOld(version);
  const MX_EDGE_t atA = At(seed, cursorA);
  const MX_EDGE_t atB = At(seed, cursorB);
  // The bounding edge must not be stepped over, so the skip is refused when that edge is already
  // in the end, and below also when it is the next one.
  if (!old && (Holds(endEdges, atB) || atB == edgeB)) return true;
  if (manager.SeedPosition(seed, edgeB) < 0) return true;
  const MX_EDGE_t next = After(seed, edgeB, manager);
  const MX_EDGE_t second = After(seed, next, manager);
  if (next == atA || (!old && next == atB)) return true;
  if (old && (manager.IsRegionEdge(next) || manager.IsRegionEdge(second))) return true;
  if (edgeA == atA || (atA != edgeB && !Holds(endEdges, atA))) {
    // In a seed 1, 2, 3, 4, 5 an end at 1 and 2 moves to 3 and 4, and any end edges are dropped.
    edgeA = next;
    edgeB = second;
    endEdges.clear();
    return false;
  }
  return true;
}

// Walks side A backwards and side B forwards through the seed, starting from the settled first
// end. Both lists therefore begin at that end, and their last elements are the tips being
// extended.
bool NarrowRegion::BuildSidesFromLoop(const std::vector<int>& seed, NarrowFeatureManager& manager) {
  std::vector<int> listA{start.edgeA};
  std::vector<int> listB{start.edgeB};
  double lengthA = manager.GetEdgeLength(start.edgeA);
  double lengthB = manager.GetEdgeLength(start.edgeB);
  int cursorA = manager.SeedPosition(seed, start.edgeA);
  int cursorB = manager.SeedPosition(seed, start.edgeB);

  double across = kNoWidth;
  int nearEdge = MX_ENTITY_null;
  width = start.MeasureWidth(manager, across, nearEdge) == MX_ERROR_none ? across : kNotMeasured;
  if (cursorA < 0 || cursorB < 0) return false;

  const int count = static_cast<int>(seed.size());
  const bool old = IsOld(version);
  for (int step = 0; step <= count; ++step) {
    // The side that is shorter so far is offered first, which keeps the two level: with lengths
    // 5.0 and 3.0 it is B. An unmeasured side goes first, and a tie goes to A.
    const bool bFirst = lengthB < 0.0 || (lengthA >= 0.0 && lengthA - lengthB > kLonger);
    MX_EDGE_t candidateB = seed[(cursorB + 1) % count];
    // Reaching the other side's tip means that no edge is left between the two walks.
    if (candidateB == listA.back() || (old && manager.IsRegionEdge(candidateB))) {
      candidateB = MX_ENTITY_null;
    }
    // Adding `count` keeps the index from going negative: position 0 of 6 steps back to 5.
    MX_EDGE_t candidateA = seed[(cursorA - 1 + count) % count];
    if (candidateA == listB.back() || (old && manager.IsRegionEdge(candidateA))) {
      candidateA = MX_ENTITY_null;
    }
    if (candidateA == MX_ENTITY_null && candidateB == MX_ENTITY_null) break;

    const int code =
        bFirst ? StepSides(candidateB, listB, lengthB, candidateA, listA, lengthA, manager)
               : StepSides(candidateA, listA, lengthA, candidateB, listB, lengthB, manager);
    if (code == kStepEnd) break;
    if (code != kStepFirst && code != kStepSecond && code != kStepBoth) return false;
    // If B was offered first, kStepFirst moves B and kStepSecond moves A; otherwise it is the
    // reverse. The cursors must follow the lists, or the next candidates would not adjoin the
    // tips.
    const bool movesB = code == kStepBoth || (code == kStepFirst) == bFirst;
    const bool movesA = code == kStepBoth || (code == kStepFirst) != bFirst;
    if (movesA) cursorA = (cursorA - 1 + count) % count;
    if (movesB) cursorB = (cursorB + 1) % count;
  }

  // The second end must be settled before the sides are stored, because it may trim both lists.
  // Side A is then reversed from walking order into loop order.
  const bool closed = CloseFinishEnd(seed, listA, listB, manager);
  sideB = listB;
  sideA.assign(listA.rbegin(), listA.rend());
  return closed;
}

int NarrowRegion::StepSides(MX_EDGE_t candidate1, std::vector<int>& side1, double& length1,
                            MX_EDGE_t candidate2, std::vector<int>& side2, double& length2,
                            NarrowFeatureManager& manager) {
  const double added1 = manager.GetEdgeLength(candidate1);
  const double added2 = manager.GetEdgeLength(candidate2);
  // Extending both sides together is preferred; one side alone is tried only after that is
  // refused, and the walk ends only when all three attempts are. Lengths grow only for edges
  // actually taken.
  const int both = GrowBothSides(candidate1, side1, candidate2, side2, manager);
  if (both == kTaken) {
    Grow(length1, added1);
    Grow(length2, added2);
    return kStepBoth;
  }
  if (both != kNotTaken) return kStepFail;
  const int first = GrowOneSide(candidate1, side1, candidate2, side2, manager);
  if (first == kTaken) {
    Grow(length1, added1);
    return kStepFirst;
  }
  if (first != kNotTaken) return kStepFail;
  const int second = GrowOneSide(candidate2, side2, candidate1, side1, manager);
  if (second == kTaken) {
    Grow(length2, added2);
    return kStepSecond;
  }
  return second == kNotTaken ? kStepEnd : kStepFail;
}

bool NarrowRegion::CloseFinishEnd(const std::vector<int>& seed, std::vector<int>& listA,
                                  std::vector<int>& listB, NarrowFeatureManager& manager) {
  finish.Clear();
  // Every exit goes through here, so no pending edge is carried into a later build.
  const auto done = [this](bool answer) {
    pendingEdges.clear();
    return answer;
  };
  if (listA.empty() || listB.empty()) return done(false);
  const int lastA = manager.SeedPosition(seed, listA.back());
  const int lastB = manager.SeedPosition(seed, listB.back());
  if (lastA < 0 || lastB < 0) return done(false);

  const int count = static_cast<int>(seed.size());
  std::vector<int> gap;
  double walked = 0.0;
  for (int k = (lastB + 1) % count, step = 0; seed[k] != listA.back() && step < count;
       k = (k + 1) % count, ++step) {
    walked += manager.GetEdgeLength(seed[k]);
    // With a width of 0.5 the limit is 0.6, so gap edges of 0.4 and 0.3 leave the end open, which
    // still counts as success. Pending edges then stay in the sides. An unmeasured width makes the
    // limit negative, so any measured gap edge leaves the end open.
    if (walked > kOpenGapFactor * width) return done(true);
    gap.push_back(seed[k]);
  }

  std::vector<int> trimmedA, trimmedB;
  // Only the unbroken run of pending edges at each tip is taken back; one behind a settled edge
  // stays in its side.
  while (!listA.empty() && pendingEdges.contains(listA.back())) {
    trimmedA.push_back(listA.back());
    listA.pop_back();
  }
  while (!listB.empty() && pendingEdges.contains(listB.back())) {
    trimmedB.push_back(listB.back());
    listB.pop_back();
  }
  if (listA.empty() || listB.empty()) return done(false);

  finish.edgeA = listB.back();
  finish.edgeB = listA.back();
  // The end edges must run in loop order from side B to side A. With listB {2, 3, 4, 5}, 4 and 5
  // pending, gap {6} and listA {1, 8, 7}, 7 pending, the result is {4, 5, 6, 7} between edgeA 3
  // and edgeB 8. Only trimmedB is reversed, as side A was walked against the loop.
  finish.endEdges.assign(trimmedB.rbegin(), trimmedB.rend());
  finish.endEdges.insert(finish.endEdges.end(), gap.begin(), gap.end());
  finish.endEdges.insert(finish.endEdges.end(), trimmedA.begin(), trimmedA.end());
  finish.ComputeVertices();
  return done(true);
}

// The end edges of the second end are offered to the sides from both ends of the list in turn;
// an edge joins the side whose open end it touches.
void NarrowRegion::FoldFinishEnd(bool fold) {
  if (fold) {
    const std::vector<int>& offered = finish.endEdges;
    int front = 0;
    int back = static_cast<int>(offered.size()) - 1;
    int takenA = 0, takenB = 0, missesInRow = 0;
    // Two misses in a row end the offering. An edge that was missed is not offered again and is
    // lost when the end is cleared.
    for (bool fromFront = true; front <= back && missesInRow < 2; fromFront = !fromFront) {
      const MX_EDGE_t edge = fromFront ? offered[front++] : offered[back--];
      const bool touchesA = !sideA.empty() && SharesVertex(edge, sideA.front());
      const bool touchesB = !sideB.empty() && SharesVertex(edge, sideB.back());
      if (!touchesA && !touchesB) {
        ++missesInRow;
        continue;
      }
      missesInRow = 0;
      // An edge that touches both sides goes to the one that has taken fewer, and to A on a tie.
      // Side A grows at its front and side B at its back, as those are their tips at the second
      // end.
      if (touchesA && (!touchesB || takenA <= takenB)) {
        sideA.insert(sideA.begin(), edge);
        ++takenA;
      } else {
        sideB.push_back(edge);
        ++takenB;
      }
    }
  }
  // `offered` refers to the end's own list, so clearing has to wait until the loop is done.
  // Without `fold` the end edges are just dropped; either way the second end is left open.
  finish.Clear();
}

}  // namespace mendrix
