/*
 * Narrows two polylines down to pairs of single segments whose oriented boxes overlap.
 * CompareBoxedPointSets fits a box around each whole polyline and starts the recursion in
 * CollectPairs; CollectClashingSegmentPairs enters the same recursion with boxes the caller
 * already has. Each level drops a pair whose boxes are apart, or halves one side and fits new
 * boxes to the halves. The views point into the caller's vectors, which must stay unchanged until
 * the call ends.
 */
#include "core/util/polyline/polyline_clash.h"

#include <array>
#include <span>
#include <utility>

#include "core/fit/principal_frame.h"

namespace mendrix {
namespace {

// A piece seen through the points of the polyline it was cut from, so that halving copies nothing.
struct PieceView {
  std::span<const MX_VECTOR_t> points;
  SegmentRange range;
};

PieceView ViewOf(const PolylinePiece& piece) { return {piece.points, piece.range}; }

bool FitAround(std::span<const MX_VECTOR_t> points, VHL_NonAlignedBox& box) {
  if (PrincipalFrameWeighted(points, box.centre, box.axes, box.halfExtents, /*chained=*/true))
    return true;
  box.Reset();
  return false;
}

// The halves share the middle point. False for fewer than two segments.
bool Halve(const PieceView& whole, std::array<PieceView, 2>& halves) {
  if (whole.points.size() < 3) return false;
  // Five points hold segments 0 to 3: half is 2, so the halves get points 0 to 2 with segments 0
  // to 1, and points 2 to 4 with segments 2 to 3.
  const std::size_t half = whole.points.size() / 2;
  const int cut = static_cast<int>(half);
  halves[0] = {whole.points.first(half + 1), {whole.range.first, whole.range.first + cut - 1}};
  halves[1] = {whole.points.subspan(half), {whole.range.first + cut, whole.range.last}};
  return true;
}

// CollectClashingSegmentPairs over views.
bool CollectPairs(const PieceView& a, const VHL_NonAlignedBox& boxA, const PieceView& b,
                  const VHL_NonAlignedBox& boxB, double tolerance, std::vector<int>& segmentsA,
                  std::vector<int>& segmentsB) {
  if (!boxA.Overlaps(boxB, tolerance)) return true;
  // The side with more points is split, so when it cannot be halved the other cannot either, and
  // both are down to one segment.
  const bool splitA = a.points.size() >= b.points.size();
  std::array<PieceView, 2> halves;
  if (!Halve(splitA ? a : b, halves)) {
    segmentsA.push_back(a.range.first);
    segmentsB.push_back(b.range.first);
    return true;
  }
  for (const PieceView& half : halves) {
    VHL_NonAlignedBox box;
    // The side that was not split keeps its box, and a and b keep their places so that indices
    // land in the right list.
    if (!FitAround(half.points, box) ||
        !CollectPairs(splitA ? half : a, splitA ? box : boxA, splitA ? b : half,
                      splitA ? boxB : box, tolerance, segmentsA, segmentsB)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool CompareBoxedPointSets(const std::vector<MX_VECTOR_t>& a, const std::vector<MX_VECTOR_t>& b,
                           double tolerance, bool& mayClash, std::vector<int>* segmentsA,
                           std::vector<int>* segmentsB) {
  const PieceView wholeA{a, {0, static_cast<int>(a.size()) - 2}};
  const PieceView wholeB{b, {0, static_cast<int>(b.size()) - 2}};
  VHL_NonAlignedBox boxA;
  VHL_NonAlignedBox boxB;
  std::vector<int> foundA;
  std::vector<int> foundB;
  const bool compared = FitAround(wholeA.points, boxA) && FitAround(wholeB.points, boxB) &&
                        CollectPairs(wholeA, boxA, wholeB, boxB, tolerance, foundA, foundB);
  // Read before foundA is moved from. After a failed fit this is false, though the lists may hold
  // pairs found earlier.
  mayClash = compared && !foundA.empty();
  if (segmentsA) *segmentsA = std::move(foundA);
  if (segmentsB) *segmentsB = std::move(foundB);
  return compared;
}

bool CollectClashingSegmentPairs(const PolylinePiece& a, const VHL_NonAlignedBox& boxA,
                                 const PolylinePiece& b, const VHL_NonAlignedBox& boxB,
                                 double tolerance, std::vector<int>& segmentsA,
                                 std::vector<int>& segmentsB) {
  return CollectPairs(ViewOf(a), boxA, ViewOf(b), boxB, tolerance, segmentsA, segmentsB);
}

}  // namespace mendrix
