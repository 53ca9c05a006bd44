// The working records of curve chaining: one item per curve, measured in a plane frame at the
// anchor, and the march along a curve that tells on which side another curve leaves it.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// A parameter that has not been found yet.
inline const double kUnsetParam = std::bit_cast<double>(std::uint64_t{0xb2e9f9120020fb69});
inline bool IsUnset(double param) {
  return std::bit_cast<std::uint64_t>(param) == std::bit_cast<std::uint64_t>(kUnsetParam);
}

struct CurveEndRecord {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_VECTOR_t point{};
  double param = kUnsetParam;
};

struct ChainAnchorFrame {
  MX_VECTOR_t origin{};  // the anchor put on the surface
  MX_VECTOR_t yAxis{};
  MX_VECTOR_t xAxis{};
  MX_VECTOR_t normal{};
  double referenceAngle = 0.0;
};

// The items live in a vector that is sized once, so the references into it stay valid.
struct ChainItem {
  CurveEndRecord anchorEnd;   // where the item is measured, moving out along the curve
  CurveEndRecord anchorCopy;  // the anchor end as first found
  CurveEndRecord* farEnd = nullptr;
  // The stretch from the anchor to the far end, in the curve's parameter order.
  CurveEndRecord* startSide = nullptr;
  CurveEndRecord* endSide = nullptr;
  bool sense = true;
  double direction[2] = {0.0, 0.0};  // unit, from the origin towards the anchor end
  double angle = 0.0;                // from the frame's y axis towards its x axis
  double length = 0.0;               // from the origin to the anchor end, in the frame's plane
  double precision = 0.0;
  int representative = 0;
  int label = 1;  // items whose representatives share one are not told apart yet
  int count = 0;  // open ties of a representative
  MX_SURF_t surf = MX_ENTITY_null;

  MX_INTERVAL_t Interval() const { return {startSide->param, endSide->param}; }
};

using ChainItems = std::vector<ChainItem>;

// The result of OrderChainItemsPass.
enum class PassOutcome { kSeparate = 0, kJoined = 1, kUndecided = 2, kFailed = 3 };

// The result of CompareChainItems: where b goes against a.
enum class Placement { kAfter = 0, kBefore = 1, kJoin = 2, kTieAfter = 3, kTieBefore = 4 };

// How two items' curves lie along each other.
enum class Overlap {
  kAlong = 0,       // together, each running as its item's sense says
  kCrosswise = 1,   // together, but one running against what its sense says
  kUnaligned = 2,   // near each other, but their tangents do not agree
  kApart = 3,       // farther apart than their precisions
  kUnmeasured = 4,  // the tangents could not be compared
};

// On which side of the first curve the second leaves it; kTogether while they run together or
// when that cannot be told.
enum class Side { kLeft = 0, kRight = 1, kTogether = 2 };

struct ChainSideRecord {
  const CurveEndRecord* startSide = nullptr;  // of the second curve
  const CurveEndRecord* endSide = nullptr;
  double period[2] = {kUnsetParam, kUnsetParam};
  CurveEndRecord working;  // the march's place on the second curve
  const CurveEndRecord* farEnd = nullptr;
  double precision = 0.0;  // of both together
  MX_SURF_t surf = MX_ENTITY_null;
  Side answer = Side::kTogether;
};

struct CurveMarch {
  CurveEndRecord current, previous;
  MX_VECTOR_t currentTangent{}, previousTangent{};
  MX_CURVE_t curve = MX_ENTITY_null;
  double step = 0.0;
  double sign = 1.0;
  MX_INTERVAL_t interval{};
  double period[2] = {kUnsetParam, kUnsetParam};
  int count = 0;
  static constexpr int kStepLimit = 20;
  bool ended = false;
  bool periodic = false;
  double curveLength = 0.0;
  double walked = 0.0;
  MX_VECTOR_t farPoint{};
};

enum class MarchAdvance { kNoFurtherStep = 0, kAdvanced = 1, kAdvanceFailed = 3 };
enum class MarchCheck { kStop = 0, kGoOn = 1, kBackOff = 2, kCheckFailed = 3 };

struct RunRange {
  std::size_t first, last;  // positions in the order
};

PassOutcome OrderChainItemsPass(int version, ChainItems& items, double gap, double passTolerance,
                                ChainAnchorFrame& frame, int pass, std::vector<int>& order);
bool RemeasureChainRun(int version, ChainItems& items, const std::vector<int>& order, RunRange run,
                       const ChainAnchorFrame& frame, int depth, std::optional<double> step,
                       double minDistance, double initialStep);
std::size_t InsertChainItem(int item, RunRange range, ChainItems& items,
                            const std::vector<int>& order, int pass);
Placement CompareChainItems(ChainItems& items, int a, int b, int pass);
Overlap ChainItemsOverlap(const ChainItems& items, int a, int b);
Side ChainSideTest(const ChainItems& items, int first, int second);
void MarchSideTest(ChainSideRecord& record, MX_CURVE_t curve, double firstStep, bool sense,
                   const MX_INTERVAL_t& interval);
MarchAdvance AdvanceCurveMarch(CurveMarch& march);
MarchCheck CheckMarchAgainstCurve(CurveMarch& march, ChainSideRecord& record);
bool ParamInPeriodicInterval(double param, const MX_INTERVAL_t& interval, const double period[2]);

}  // namespace mendrix
