/*
 * Reads parameter boxes of surfaces and faces, marks the intervals that cover a whole period and
 * compares such intervals. The marks of a face come from those of its surface, and
 * CompareIntervals uses them to decide whether the limits count or only the lengths.
 */
#include "core/util/topology/periodic_box.h"

#include <cmath>

#include <vormel/errors.h>

#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

using Kind = ParamInterval::Kind;

double LengthOf(const ParamInterval& interval) { return interval.high - interval.low; }

// The kinds stay kUnknown, which is also what the surface's box keeps if its periodicity cannot be
// asked.
PeriodicUVBox WithoutKinds(const MX_UVBOX_t& box) {
  return {{box.umin, box.umax}, {box.vmin, box.vmax}};
}

Kind KindWithin(const ParamInterval& ofFace, const ParamInterval& ofSurf) {
  if (ofSurf.kind != Kind::kWholePeriod) return Kind::kUnknown;
  // A face interval counts as the whole period if it falls short of the surface's by less than
  // kLinearResolution.
  return LengthOf(ofSurf) - LengthOf(ofFace) < kLinearResolution ? Kind::kWholePeriod
                                                                 : Kind::kOrdinary;
}

}  // namespace

PeriodicUVBox SurfUVBoxWithPeriodicity(MX_SURF_t surf) {
  MX_UVBOX_t plain{};
  if (Surf::AskUVBox(surf, plain) != MX_ERROR_none) return {};
  PeriodicUVBox box = WithoutKinds(plain);
  bool inU = false, inV = false;
  if (Surf::AskPeriodicity(surf, inU, inV) != MX_ERROR_none) return box;
  box.u.kind = inU ? Kind::kWholePeriod : Kind::kOrdinary;
  box.v.kind = inV ? Kind::kWholePeriod : Kind::kOrdinary;
  return box;
}

PeriodicUVBox FaceUVBoxPeriodic(MX_FACE_t face) {
  MX_UVBOX_t plain{};
  MX_SURF_t surf = MX_ENTITY_null;
  if (Face::FindUVBox(face, plain) != MX_ERROR_none || Face::AskSurf(face, surf) != MX_ERROR_none)
    return {{0.0, -1.0}, {0.0, -1.0}};
  PeriodicUVBox box = WithoutKinds(plain);
  const PeriodicUVBox whole = SurfUVBoxWithPeriodicity(surf);
  box.u.kind = KindWithin(box.u, whole.u);
  box.v.kind = KindWithin(box.v, whole.v);
  return box;
}

IntervalRelation CompareIntervals(const ParamInterval& first, const ParamInterval& second,
                                  double tolerance) {
  using enum IntervalRelation;
  const bool firstIsWhole = first.kind == Kind::kWholePeriod;
  const bool secondIsWhole = second.kind == Kind::kWholePeriod;
  if (firstIsWhole && secondIsWhole) return kSame;
  // A period can start anywhere, so limits mean nothing here: a whole period 0 to 6 holds 8 to 10,
  // because 6 exceeds 2 by more than the tolerance.
  if (firstIsWhole) return LengthOf(first) - LengthOf(second) > tolerance ? kSecondInside : kSame;
  if (secondIsWhole) return LengthOf(second) - LengthOf(first) > tolerance ? kFirstInside : kSame;

  // Both are positive where the first interval sticks out of the second. For 3 to 5 against 0 to
  // 10 they are -5 and -3, so the first is inside; for 0 to 10 against 2 to 12 they are -2 and 2,
  // which gives kOther.
  const double beyondHigh = first.high - second.high;
  const double beyondLow = second.low - first.low;
  // Must precede the inside tests, which nearly equal intervals would pass as well.
  if (std::abs(beyondHigh) < tolerance && std::abs(beyondLow) < tolerance) return kSame;
  if (beyondHigh < tolerance && beyondLow < tolerance) return kFirstInside;
  return -beyondHigh < tolerance && -beyondLow < tolerance ? kSecondInside : kOther;
}

}  // namespace mendrix
