// A stretch of a curve as an edge or a fin runs along it.
#pragma once

#include "geometry/curve.h"
#include "model/refusal.h"

namespace standin {

struct CurveUse {
  Tag tag = 0;        // never a trimmed curve, but its basis
  CurvePtr curve;     // null if the geometry is missing
  Interval interval;  // ascends whatever the sense
  bool sense = true;  // the topology runs with the curve

  explicit operator bool() const { return curve != nullptr; }

  // The rest is in the direction of the topology; a fraction runs from 0 to 1.
  double ParamAt(double fraction) const { return interval.At(sense ? fraction : 1 - fraction); }
  double StartParam() const { return sense ? interval.low : interval.high; }
  double EndParam() const { return sense ? interval.high : interval.low; }
  Vec3 PointAt(double fraction) const { return curve->Point(ParamAt(fraction)); }
  Vec3 Start() const { return curve->Point(StartParam()); }
  Vec3 End() const { return curve->Point(EndParam()); }

  // Unit; at an end of the interval it is the limit from inside.
  Vec3 Tangent(double t) const {
    const Vec3 tangent = curve->Tangent(t, t >= interval.high ? Side::kBelow : Side::kAbove);
    return sense ? tangent : -tangent;
  }

  CurveUse Reversed() const { return {tag, curve, interval, !sense}; }
  CurveUse ReversedUnless(bool keep) const { return keep ? *this : Reversed(); }
};

}  // namespace standin
