#include "core/util/polyline/polyline_clash.h"

#include <array>
#include <utility>

namespace mendrix {
namespace {

PolylinePiece Whole(const std::vector<MX_VECTOR_t>& points) {
  return {points, {0, static_cast<int>(points.size()) - 2}};
}

bool FitAround(const PolylinePiece& piece, VHL_NonAlignedBox& box) {
  return box.FitWithOption(piece.points, /*chained=*/true);
}

}  // namespace

bool SplitPolylineInHalves(const PolylinePiece& whole, PolylinePiece& first,
                           PolylinePiece& second) {
  first = second = {};
  if (whole.points.size() < 3) return false;
  const int half = static_cast<int>(whole.points.size() / 2);
  const auto middle = whole.points.begin() + half;
  first = {{whole.points.begin(), middle + 1}, {whole.range.first, whole.range.first + half - 1}};
  second = {{middle, whole.points.end()}, {whole.range.first + half, whole.range.last}};
  return true;
}

bool CompareBoxedPointSets(const std::vector<MX_VECTOR_t>& a, const std::vector<MX_VECTOR_t>& b,
                           double tolerance, bool& mayClash, std::vector<int>* segmentsA,
                           std::vector<int>* segmentsB) {
  const PolylinePiece wholeA = Whole(a);
  const PolylinePiece wholeB = Whole(b);
  VHL_NonAlignedBox boxA;
  VHL_NonAlignedBox boxB;
  std::vector<int> foundA;
  std::vector<int> foundB;
  const bool compared =
      FitAround(wholeA, boxA) && FitAround(wholeB, boxB) &&
      CollectClashingSegmentPairs(wholeA, boxA, wholeB, boxB, tolerance, foundA, foundB);
  mayClash = compared && !foundA.empty();
  if (segmentsA) *segmentsA = std::move(foundA);
  if (segmentsB) *segmentsB = std::move(foundB);
  return compared;
}

bool CollectClashingSegmentPairs(const PolylinePiece& a, const VHL_NonAlignedBox& boxA,
                                 const PolylinePiece& b, const VHL_NonAlignedBox& boxB,
                                 double tolerance, std::vector<int>& segmentsA,
                                 std::vector<int>& segmentsB) {
  if (!boxA.Overlaps(boxB, tolerance)) return true;

  const bool splitA = a.points.size() >= b.points.size();
  std::array<PolylinePiece, 2> halves;
  if (!SplitPolylineInHalves(splitA ? a : b, halves[0], halves[1])) {
    segmentsA.push_back(a.range.first);
    segmentsB.push_back(b.range.first);
    return true;
  }
  for (const PolylinePiece& half : halves) {
    VHL_NonAlignedBox box;
    if (!FitAround(half, box) ||
        !CollectClashingSegmentPairs(splitA ? half : a, splitA ? box : boxA, splitA ? b : half,
                                     splitA ? boxB : box, tolerance, segmentsA, segmentsB)) {
      return false;
    }
  }
  return true;
}

}  // namespace mendrix
