#include "core/geomheal/trimdata/trim_data.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/derived_geom.h>
#include <vormel/errors.h>

#include "api/trace.h"
#include "core/healutil/replacement/session_check_guard.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The accuracy of the B-curve of a part of an SP-curve.
constexpr double kCutTolerance = 1e-6;
// Samples of the short leg of a possible spike, from the shared end outwards.
constexpr int kSpikeSamples = 11;
constexpr double kSpikeSlack = 1e-8;
// A spike runs back along less than this share of the shorter leg.
constexpr double kSpikeLengthShare = 0.97;
// The crossings of neighbours are looked for over these shares of their intervals.
constexpr double kCrossingShare = 0.25;
// Intervals that agree this closely are the same.
constexpr double kSameInterval = 1e-8;
// A tangent shorter than this has no direction.
constexpr double kNoDirection = 1e-8;
// A gap is closed within ten tolerances, and only when it is at most three times as wide.
constexpr double kGapFactor = 10.0;
constexpr double kWidestGap = 3.0;

MX_VECTOR_t PointAt(MX_CURVE_t curve, double t) {
  MX_VECTOR_t point{};
  if (Curve::Eval(curve, t, point) != MX_ERROR_none) point = {};
  return point;
}

MX_VECTOR_t StartOf(const VHL_TrimDataSPCurve& item) {
  return PointAt(item.WorkingTag(), item.GetInterval().low);
}

MX_VECTOR_t EndOf(const VHL_TrimDataSPCurve& item) {
  return PointAt(item.WorkingTag(), item.GetInterval().high);
}

double Gap(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

bool Reverse(VHL_TrimDataSPCurve& item) {
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (Curve::MakeReversed(item.WorkingTag(), reversed) != MX_ERROR_none ||
      reversed == MX_ENTITY_null) {
    return false;
  }
  item.SetCurve(reversed, false);
  return true;
}

bool RebuildOver(VHL_TrimDataSPCurve& item, const MX_INTERVAL_t& part) {
  MX_SPCURVE_form_t form{};
  if (Common::AskSPCurve(item.WorkingTag(), form) != MX_ERROR_none) return false;
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  if (Curve::MakeBCurve(form.bcurve, part, kCutTolerance, bcurve) != MX_ERROR_none ||
      bcurve == MX_ENTITY_null) {
    return false;
  }
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  if (Common::CreateSPCurve({form.surf, bcurve}, spcurve, true) != MX_ERROR_none ||
      spcurve == MX_ENTITY_null) {
    Geom::DeleteIfUnused(bcurve);
    return false;
  }
  item.SetCurve(spcurve, false);
  return true;
}

// The unit direction of a tangent in the uv plane, or none.
MX_VECTOR_t UVDirection(const MX_VECTOR_t& tangent) {
  const double norm = std::hypot(tangent.x, tangent.y);
  if (norm <= kNoDirection) return {};
  return {tangent.x / norm, tangent.y / norm, 0.0};
}

}  // namespace

VHL_TrimDataSPCurve::VHL_TrimDataSPCurve(MX_SPCURVE_t spcurve, const MX_INTERVAL_t& interval)
    : KW_SPCurve(spcurve) {
  SetInterval(interval);
}

double VHL_TrimDataSPCurve::Length() {
  if (!lengthKnown) {
    length = KW_SPCurve::Length();
    lengthKnown = true;
  }
  return length;
}

bool VHL_TrimDataSPCurve::SetCurve(MX_SPCURVE_t spcurve, bool reload) {
  lengthKnown = false;
  return KW_SPCurve::SetCurve(spcurve, reload);
}

bool VHL_TrimLoop::DeleteCurveOf(VHL_TrimDataSPCurve& item) const {
  const int code = items.size() < 2 ? Geom::DeleteSingle(item.WorkingTag())
                                    : Common::DeleteEntity(item.WorkingTag());
  return code == MX_ERROR_none;
}

bool VHL_TrimLoop::DeleteItem(VHL_TrimDataSPCurve** item) {
  const auto held = std::find_if(items.begin(), items.end(),
                                 [&](const auto& candidate) { return candidate.get() == *item; });
  if (!DeleteCurveOf(**item)) return false;
  if (held == items.end()) return false;
  items.erase(held);
  *item = nullptr;
  return true;
}

bool VHL_TrimLoop::RemoveCoincidentSPCurves(double tolerance) {
  size_t n = items.size();
  if (n < 2) return false;
  for (size_t i = 1; i <= n;) {
    VHL_TrimDataSPCurve* a = items[i - 1].get();
    VHL_TrimDataSPCurve* b = items[i % n].get();
    bool coincident = false;
    if (Geom::IsCoincident(a->WorkingTag(), b->WorkingTag(), coincident) != MX_ERROR_none ||
        !coincident) {
      ++i;
      continue;
    }
    const double la = a->Length(), lb = b->Length();
    if (std::abs(la - lb) < tolerance) {
      ++i;
      continue;
    }
    VHL_TrimDataSPCurve* shorter = lb >= la ? a : b;
    DeleteItem(&shorter);
    // The same place is looked at again, now with the next neighbour.
    --n;
  }
  return true;
}

int VHL_TrimLoop::RemoveSpikes(VHL_TrimDataSPCurve* a, VHL_TrimDataSPCurve* b, double tolerance) {
  DebugTrace(1, "Attempting spike removal\n");
  const double la = a->Length(), lb = b->Length();
  if (la == 0.0 || lb == 0.0) return -1;
  const bool shortIsA = lb > la;
  VHL_TrimDataSPCurve* shortItem = shortIsA ? a : b;
  VHL_TrimDataSPCurve* longItem = shortIsA ? b : a;

  const MX_INTERVAL_t span = shortItem->GetInterval();
  bool spike = true;
  double largest = -1.0;
  double farParam = 0.0;
  for (int k = 0; k < kSpikeSamples && spike; ++k) {
    const double step = k * (span.high - span.low) / (kSpikeSamples - 1);
    const double t = shortIsA ? span.high - step : span.low + step;
    MX_VECTOR_t point{};
    MX_RANGE_record_t nearest{};
    if (Curve::Eval(shortItem->WorkingTag(), t, point) != MX_ERROR_none ||
        Geom::RangeVector(longItem->WorkingTag(), point, nearest) != MX_ERROR_none ||
        nearest.distance > 2 * tolerance + kSpikeSlack) {
      spike = false;
      break;
    }
    largest = std::max(largest, nearest.distance);
    farParam = nearest.end.parameters[0];
  }
  if (!spike || largest > kSpikeLengthShare * std::min(la, lb)) return 0;

  if (std::abs(la - lb) < 2 * tolerance) {
    if (!DeleteItem(&shortItem)) {
      DebugTrace("shortSPCUREV couldnt be deleted");
      return -1;
    }
    return DeleteItem(&longItem) ? 3 : 1;
  }
  // The long leg keeps what lies beyond the short one's far end. When it cannot be cut, both stay,
  // so that the loop keeps no gap.
  const bool cut = shortIsA ? RebuildSPCurveTailAsBCurve(*longItem, farParam)
                            : RebuildSPCurveAsBCurve(*longItem, farParam);
  if (!cut) return -1;
  if (!DeleteItem(&shortItem)) {
    DebugTrace("shortSPCUREV -0- couldnt be deleted");
    return -1;
  }
  return shortIsA ? 2 : 1;
}

void VHL_TrimLoop::OrientSPCurves(double tolerance) {
  std::vector<VHL_TrimDataSPCurve*> ring;
  for (const auto& item : items) ring.push_back(item.get());
  const size_t n = ring.size();
  for (size_t i = 1; i <= n; ++i) {
    VHL_TrimDataSPCurve& p = *ring[i - 1];
    VHL_TrimDataSPCurve& c = *ring[i % n];
    VHL_TrimDataSPCurve& q = *ring[(i + 1) % n];
    const MX_VECTOR_t sp = StartOf(p), ep = EndOf(p), sc = StartOf(c), ec = EndOf(c);
    const MX_VECTOR_t sq = StartOf(q), eq = EndOf(q);
    const double d0 = Gap(ep, sc);
    if (d0 <= tolerance) continue;
    const double d1 = Gap(ep, ec), d2 = Gap(sp, ec), d3 = Gap(sc, eq), d4 = Gap(sq, ec),
                 d5 = Gap(sq, sc);
    if (d1 < tolerance && d4 > tolerance) {
      Reverse(c);
    } else if (d2 < tolerance) {
      Reverse(p);
      Reverse(c);
      if (d3 < tolerance) Reverse(q);
    } else if (d0 > d1 && d4 > d5) {
      Reverse(c);
    }
  }
}

void VHL_TrimLoop::TrimIntersections(VHL_TrimDataSPCurve* a, VHL_TrimDataSPCurve* b,
                                     double tolerance, int flags) {
  const MX_INTERVAL_t ia = a->GetInterval(), ib = b->GetInterval();
  const MX_INTERVAL_t aTail{ia.low + kCrossingShare * (ia.high - ia.low), ia.high};
  const MX_INTERVAL_t bHead{ib.low, ib.low + (1 - kCrossingShare) * (ib.high - ib.low)};
  std::vector<double> onA, onB;
  if (Curve::IntersectCurveParams(a->WorkingTag(), aTail, b->WorkingTag(), bHead, onA, onB) !=
      MX_ERROR_none) {
    return;
  }
  if (onA.empty()) {
    if (!(flags & kCloseTrimGaps)) return;
    // Only curves that are whole, not already trimmed, are extended.
    const auto whole = [](const VHL_TrimDataSPCurve& item) {
      MX_INTERVAL_t own{};
      const MX_INTERVAL_t current = item.GetInterval();
      return Curve::AskInterval(item.WorkingTag(), own) == MX_ERROR_none &&
             std::abs(own.low - current.low) < kSameInterval &&
             std::abs(own.high - current.high) < kSameInterval;
    };
    if (whole(*a) && whole(*b)) CloseTrimGap(*a, *b, tolerance, flags);
    return;
  }
  if (!(flags & kTrimIntersections)) return;
  if (onA.size() == 1 && Gap(EndOf(*a), StartOf(*b)) <= tolerance) return;
  RebuildSPCurveAsBCurve(*a, onA.front());
  RebuildSPCurveTailAsBCurve(*b, onB.front());
}

bool RebuildSPCurveAsBCurve(VHL_TrimDataSPCurve& item, double t) {
  return RebuildOver(item, {item.GetInterval().low, t});
}

bool RebuildSPCurveTailAsBCurve(VHL_TrimDataSPCurve& item, double t) {
  return RebuildOver(item, {t, item.GetInterval().high});
}

void CloseTrimGap(VHL_TrimDataSPCurve& a, VHL_TrimDataSPCurve& b, double tolerance, int flags) {
  if (!(flags & kCloseTrimGaps)) return;
  const double reach = kGapFactor * tolerance;
  const MX_VECTOR_t pa = EndOf(a), pb = StartOf(b);
  if (Gap(pa, pb) > kWidestGap * reach) return;
  const MX_VECTOR_t middle{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2, (pa.z + pb.z) / 2};

  MX_SPCURVE_form_t formA{}, formB{};
  Common::AskSPCurve(a.WorkingTag(), formA);
  Common::AskSPCurve(b.WorkingTag(), formB);
  MX_INTERVAL_t basisA{}, basisB{};
  Curve::AskInterval(formA.bcurve, basisA);
  Curve::AskInterval(formB.bcurve, basisB);
  double lengthA = 0.0, lengthB = 0.0;
  Curve::FindLength(formA.bcurve, basisA, lengthA);
  Curve::FindLength(formB.bcurve, basisB, lengthB);
  std::array<MX_VECTOR_t, 2> atA{}, atB{};
  Curve::EvalWithDerivative(formA.bcurve, a.GetInterval().high, atA);
  Curve::EvalWithDerivative(formB.bcurve, b.GetInterval().low, atB);
  const MX_VECTOR_t ua{atA[0].x, atA[0].y, 0.0}, ub{atB[0].x, atB[0].y, 0.0};
  const MX_VECTOR_t ea = UVDirection(atA[1]);
  const MX_VECTOR_t eb = UVDirection(atB[1]);
  const MX_VECTOR_t backB{-eb.x, -eb.y, 0.0};

  // Construction lines on from the end of a and back from the start of b, half a basis long.
  MX_LINE_t lineA = MX_ENTITY_null, lineB = MX_ENTITY_null;
  Common::CreateLine(ua, ea, lineA);
  Common::CreateLine(ub, backB, lineB);
  double reachA = 0.0, reachB = 0.0;
  Curve::ParameteriseVector(lineA, {ua.x + lengthA / 2 * ea.x, ua.y + lengthA / 2 * ea.y, 0.0},
                            reachA);
  Curve::ParameteriseVector(
      lineB, {ub.x + lengthB / 2 * backB.x, ub.y + lengthB / 2 * backB.y, 0.0}, reachB);
  const MX_INTERVAL_t alongA{0.0, reachA}, alongB{0.0, reachB};

  // The one meeting point, when it lies near the middle of the gap on the surface.
  const auto near = [&](const std::vector<MX_VECTOR_t>& points, MX_SURF_t surf) {
    if (points.size() != 1) return false;
    MX_VECTOR_t onSurf{};
    if (Surf::EvalAt(surf, points[0].x, points[0].y, onSurf) != MX_ERROR_none) return false;
    const double gap = Gap(onSurf, middle);
    return gap * gap < reach * reach;
  };
  std::vector<MX_VECTOR_t> points;
  std::vector<double> onLine, onBasis;
  if (Curve::IntersectCurvePositionsParams(lineA, alongA, formB.bcurve, basisB, points, onLine,
                                           onBasis) == MX_ERROR_none &&
      near(points, formB.surf)) {
    a.ExtendEndTo({points[0].x, points[0].y});
    b.TrimStartAt(onBasis[0]);
  } else if (points.clear(), onLine.clear(), onBasis.clear(),
             Curve::IntersectCurvePositionsParams(lineB, alongB, formA.bcurve, basisA, points,
                                                  onLine, onBasis) == MX_ERROR_none &&
                 near(points, formA.surf)) {
    a.TrimEndAt(onBasis[0]);
    b.ExtendStartFrom({points[0].x, points[0].y});
  } else if (points.clear(), Curve::IntersectCurvePositions(lineA, alongA, lineB, alongB, points) ==
                                     MX_ERROR_none &&
                                 near(points, formA.surf)) {
    a.ExtendEndTo({points[0].x, points[0].y});
    b.ExtendStartFrom({points[0].x, points[0].y});
  }
  Common::DeleteEntity(lineA);
  Common::DeleteEntity(lineB);
}

VHL_TrimData::VHL_TrimData(const MX_SURF_trim_data_t& trimData) {
  int lastLoop = -1;
  for (int k = 0; k < trimData.n_spcurves; ++k) {
    if (k == 0 || trimData.trim_set[k] != trimData.trim_set[k - 1]) {
      sets.push_back(std::make_unique<VHL_TrimSet>());
      // A loop of the new set is never the previous set's.
      lastLoop = -1;
    }
    auto& loops = sets.back()->loops;
    if (trimData.trim_loop[k] != lastLoop) {
      loops.push_back(std::make_unique<VHL_TrimLoop>());
      lastLoop = trimData.trim_loop[k];
    }
    loops.back()->items.push_back(
        std::make_unique<VHL_TrimDataSPCurve>(trimData.spcurves[k], trimData.intervals[k]));
  }
}

int VHL_TrimData::Export(MX_SURF_trim_data_t& trimData) const {
  std::vector<MX_CURVE_t> spcurves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<int> loopNumbers, setNumbers;
  int loopNumber = 0;
  for (size_t s = 0; s < sets.size(); ++s) {
    for (const auto& loop : sets[s]->loops) {
      ++loopNumber;
      for (const auto& item : loop->items) {
        spcurves.push_back(item->WorkingTag());
        intervals.push_back(item->GetInterval());
        loopNumbers.push_back(loopNumber);
        setNumbers.push_back(static_cast<int>(s) + 1);
      }
    }
  }
  const auto alloc = [](const auto& values, auto*& array) {
    using Element = std::remove_pointer_t<std::remove_reference_t<decltype(array)>>;
    void* memory = nullptr;
    const int code = Common::AllocMemory(values.size() * sizeof(Element), memory);
    array = static_cast<Element*>(memory);
    if (code == MX_ERROR_none && array) std::copy(values.begin(), values.end(), array);
    return code;
  };
  MX_SURF_trim_data_t out{};
  out.n_spcurves = static_cast<int>(spcurves.size());
  int code = alloc(spcurves, out.spcurves);
  if (code == MX_ERROR_none) code = alloc(intervals, out.intervals);
  if (code == MX_ERROR_none) code = alloc(loopNumbers, out.trim_loop);
  if (code == MX_ERROR_none) code = alloc(setNumbers, out.trim_set);
  if (code != MX_ERROR_none) {
    for (void* array : {static_cast<void*>(out.spcurves), static_cast<void*>(out.intervals),
                        static_cast<void*>(out.trim_loop), static_cast<void*>(out.trim_set)}) {
      Common::FreeMemory(array);
    }
    return code;
  }
  trimData = out;
  return MX_ERROR_none;
}

bool VHL_TrimData::Reverse() {
  for (const auto& set : sets) {
    for (const auto& loop : set->loops) {
      std::reverse(loop->items.begin(), loop->items.end());
      for (const auto& item : loop->items) {
        if (!mendrix::Reverse(*item)) return false;
      }
    }
  }
  return true;
}

bool VHL_TrimData::RemoveSmallSPCurves(double minLength) {
  for (const auto& set : sets) {
    for (const auto& loop : set->loops) {
      for (size_t i = 0; i < loop->items.size();) {
        VHL_TrimDataSPCurve* item = loop->items[i].get();
        const double length = item->Length();
        if (length > 0.0 && length < minLength && loop->DeleteItem(&item)) continue;
        ++i;
      }
    }
  }
  return true;
}

bool VHL_TrimData::RemoveCoincidentSPCurves(double tolerance) {
  for (const auto& set : sets) {
    for (const auto& loop : set->loops) {
      if (!loop->RemoveCoincidentSPCurves(tolerance)) return false;
    }
  }
  return true;
}

bool VHL_TrimData::RemoveSpikes(double tolerance) {
  for (const auto& set : sets) {
    for (const auto& loop : set->loops) {
      size_t n = loop->items.size();
      if (n < 4) return false;
      for (size_t i = 1; i <= n && n >= 2;) {
        const int answer =
            loop->RemoveSpikes(loop->items[i - 1].get(), loop->items[i % n].get(), tolerance);
        if (answer == 1 || answer == 2) {
          n -= 1;
        } else if (answer == 3) {
          n -= 2;
          i = std::max<size_t>(1, i - 1);
        } else {
          ++i;
        }
      }
    }
  }
  return true;
}

bool VHL_TrimData::CloseGapsAndIntersections(double tolerance, int flags) {
  for (const auto& set : sets) {
    for (const auto& loop : set->loops) {
      const size_t n = loop->items.size();
      if (n < 3) continue;
      loop->OrientSPCurves(tolerance);
      for (size_t i = 0; i < n; ++i) {
        loop->TrimIntersections(loop->items[i].get(), loop->items[(i + 1) % n].get(), tolerance,
                                flags);
      }
    }
  }
  return true;
}

}  // namespace mendrix
