// The fins where the two sides of a region meet at its open end, and their curves, by which the
// classification tells a narrow wedge of the face from a notch between two parts of it.
#include <utility>

#include "api/version.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Builds four fins around the open end of a region and samples their curves. MeasureTipFins finds
// the fin of each side, orders the two by the loop direction and puts them in the middle of the
// array; the outer places take either a split-off part of the same fin or its neighbour in the
// loop. SampleTipFins needs that array and the split parameters, and reads a fin listed twice in a
// row as one that must be cut.
constexpr double kSplitFactor = 2.0;

bool ChecksTipFins(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool ChecksAtFirstEnd(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

// The point of the fin's curve where the fin starts (or ends), in the fin's direction.
bool EvalFinEnd(MX_FIN_t fin, bool atEnd, MX_VECTOR_t& position) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (ToMXApi::Fin::AskOrientedGeometry(fin, curve, interval, sense) != MX_ERROR_none) {
    return false;
  }
  // The curve runs with the fin when `sense` is true, so the fin's end is at the high parameter
  // then. With `sense` false the ends trade places, and the fin starts at the high one.
  const double param = (sense == atEnd) ? interval.high : interval.low;
  return ToMXApi::Curve::Eval(curve, param, position) == MX_ERROR_none;
}

}  // namespace

bool NarrowRegion::MeasureTipFins(MX_FACE_t face, std::array<int, 4>& fins, double& splitA,
                                  double& splitB) const {
  // The outputs are reset before the first test, but a later failure can leave them partly filled,
  // so they count just when the answer is true.
  fins = {};
  splitA = splitB = 0.0;
  if (sideA.empty() || sideB.empty()) return false;
  MX_FIN_t finA = MX_ENTITY_null, finB = MX_ENTITY_null;
  if (ToMXApi::Edge::AskFinOnFaceRaw(sideA.front(), face, finA) != MX_ERROR_none ||
      ToMXApi::Edge::AskFinOnFaceRaw(sideB.back(), face, finB) != MX_ERROR_none) {
    return false;
  }

  if (ChecksTipFins(version)) {
    const bool atFirstEnd = ChecksAtFirstEnd(version);
    const MX_EDGE_t e1 = atFirstEnd ? sideA.back() : sideA.front();
    const MX_EDGE_t e2 = atFirstEnd ? sideB.front() : sideB.back();
    MX_FIN_t f1 = MX_ENTITY_null, f2 = MX_ENTITY_null;
    std::array<MX_VERTEX_t, 2> ends1{}, ends2{};
    if (ToMXApi::Edge::AskFinOnFaceRaw(e1, face, f1) != MX_ERROR_none ||
        ToMXApi::Edge::AskFinOnFaceRaw(e2, face, f2) != MX_ERROR_none ||
        start.vertexA == MX_ENTITY_null || start.vertexB == MX_ENTITY_null ||
        ToMXApi::Fin::AskVerticesInDirectionPair(f1, ends1) != MX_ERROR_none ||
        ToMXApi::Fin::AskVerticesInDirectionPair(f2, ends2) != MX_ERROR_none) {
      return false;
    }
    // The vertices of the start end show which way the loop runs through the sides. If it runs
    // from vertexA along the first fin, the two fins change roles; if it runs the opposite way
    // they stay; any other arrangement is refused.
    if (start.vertexA == ends1[0] && start.vertexB == ends2[1]) {
      std::swap(finA, finB);
    } else if (start.vertexA != ends1[1] || start.vertexB != ends2[0]) {
      return false;
    }
  }

  MX_VECTOR_t tipA{}, tipB{};
  // finA is taken at its start and finB at its end, which is why the roles must be settled before
  // this step.
  if (!EvalFinEnd(finA, false, tipA) || !EvalFinEnd(finB, true, tipB)) return false;
  MX_RANGE_record_t nearA{}, nearB{};
  double precisionA = 0.0, precisionB = 0.0;
  if (ToMXApi::Topol::RangeVector(finA, tipB, nearA) != MX_ERROR_none ||
      ToMXApi::Topol::RangeVector(finB, tipA, nearB) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdgePrecisionValue(finA, nearA.end.position, precisionA) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdgePrecisionValue(finB, nearB.end.position, precisionB) != MX_ERROR_none) {
    return false;
  }

  fins[1] = finA;
  fins[2] = finB;
  // The fin is split where it comes nearest to the other tip, if that point is inside the fin and
  // far enough from its own tip. With a distance of 1 and a precision of 0.01, an offset of 3
  // splits it, since 3 exceeds both 2 and 0.02; an offset of 1.5 does not.
  const double offA = Distance(tipA, nearA.end.position);
  if (nearA.end.sub_entity == MX_ENTITY_null && offA > kSplitFactor * precisionA &&
      offA > kSplitFactor * nearA.distance) {
    fins[0] = finA;
    splitA = nearA.end.parameters[0];
  }
  const double offB = Distance(tipB, nearB.end.position);
  if (nearB.end.sub_entity == MX_ENTITY_null && offB > kSplitFactor * precisionB &&
      offB > kSplitFactor * nearB.distance) {
    fins[3] = finB;
    splitB = nearB.end.parameters[0];
  }
  // A null place means that no split was made, so the neighbouring fin in the loop fills it.
  if (fins[0] == MX_ENTITY_null &&
      ToMXApi::Fin::AskPreviousInLoop(finA, fins[0]) != MX_ERROR_none) {
    return false;
  }
  if (fins[3] == MX_ENTITY_null && ToMXApi::Fin::AskNextInLoop(finB, fins[3]) != MX_ERROR_none) {
    return false;
  }
  return true;
}

// A fin whose edge precision cannot be read ends the sampling as a failure: the later steps need
// all four fins.
bool NarrowRegion::SampleTipFins(const std::array<int, 4>& fins, double splitA, double splitB,
                                 std::vector<int>& curves, std::vector<MX_INTERVAL_t>& intervals,
                                 std::vector<bool>& senses, std::vector<double>& precisions,
                                 std::vector<MX_VECTOR_t>& points) const {
  curves.clear();
  intervals.clear();
  senses.clear();
  precisions.clear();
  points.clear();
  for (int k = 0; k < 4; ++k) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    double precision = 0.0;
    if (ToMXApi::Fin::AskOrientedGeometry(fins[k], curve, interval, sense) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdgePrecision(fins[k], precision) != MX_ERROR_none) {
      return false;
    }
    curves.push_back(curve);
    intervals.push_back(interval);
    precisions.push_back(precision);
    // Places 1 and 3 are sampled at their start and places 0 and 2 at their end, in fin direction,
    // so the stored sense is inverted for the latter.
    const bool outer = k == 1 || k == 3;
    senses.push_back(sense == outer);
  }
  // The second part's sense equals the fin's own, so it tells which bound to move. For a forward
  // fin over 0 to 10 cut at 3, the first part gets 0 to 3 and the second 3 to 10, and both are
  // then sampled at 3.
  const auto cut = [&intervals, &senses](int first, double param) {
    if (!senses[first + 1]) {
      intervals[first].low = param;
      intervals[first + 1].high = param;
    } else {
      intervals[first].high = param;
      intervals[first + 1].low = param;
    }
  };
  if (fins[0] == fins[1]) cut(0, splitA);
  if (fins[2] == fins[3]) cut(2, splitB);
  for (int k = 0; k < 4; ++k) {
    MX_VECTOR_t point{};
    const double param = senses[k] ? intervals[k].low : intervals[k].high;
    // A point that cannot be evaluated ends the loop but not the success, so `points` can be
    // shorter than the other lists. Callers must check its size before they index it.
    if (ToMXApi::Curve::Eval(curves[k], param, point) != MX_ERROR_none) break;
    points.push_back(point);
  }
  return true;
}

}  // namespace mendrix
