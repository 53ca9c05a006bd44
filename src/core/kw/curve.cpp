/*
 * Measures a kernel curve as a whole or on either side of a parameter. The length methods build a
 * stretch from the kernel's current interval and hand it to one shared measurement, which turns
 * error codes into 0 or -1; the chord variants then evaluate the two ends of that same stretch.
 */
#include "core/kw/curve.h"

#include <vormel/errors.h>

#include "core/kw/edge.h"
#include "kernel/curve/queries.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kChordUnknown = 1000.0;
constexpr double kLengthFailed = -1.0;

}  // namespace

KW_Curve::KW_Curve(MX_CURVE_t curve) : KW_Geom(curve) { Curve::AskInterval(curve, interval_); }

bool KW_Curve::SetInterval(const MX_INTERVAL_t& interval) {
  interval_ = interval;
  return true;
}

bool KW_Curve::IsPeriodic() {
  bool periodic = false;
  return Curve::IsPeriodic(WorkingTag(), periodic) == MX_ERROR_none && periodic;
}

MX_INTERVAL_t KW_Curve::KernelInterval() const {
  MX_INTERVAL_t interval{};
  Curve::AskInterval(WorkingTag(), interval);
  return interval;
}

double KW_Curve::MeasuredLength(const MX_INTERVAL_t& stretch) const {
  double length = 0.0;
  const int code = Curve::FindLength(WorkingTag(), stretch, length);
  if (code == MX_ERROR_none) return length;
  return IsUnmeasurableLength(code) ? 0.0 : kLengthFailed;
}

// Returns the length unchanged and sets only the chord: half a circle of radius 1 has a length of
// about 3.14 and a chord of 2. If the length is -1 and an end cannot be evaluated, the chord
// becomes -1 as well, so check the length before comparing the two.
double KW_Curve::ChordOf(const MX_INTERVAL_t& stretch, double length, double& chord) const {
  MX_VECTOR_t start{}, end{};
  chord = Curve::Eval(WorkingTag(), stretch.low, start) == MX_ERROR_none &&
                  Curve::Eval(WorkingTag(), stretch.high, end) == MX_ERROR_none
              ? Distance(start, end)
              : length;
  return length;
}

double KW_Curve::LengthToParamWithChord(double t, double& chord) {
  chord = kChordUnknown;
  const MX_INTERVAL_t stretch{KernelInterval().low, t};
  return ChordOf(stretch, MeasuredLength(stretch), chord);
}

double KW_Curve::LengthToParam(double t) { return MeasuredLength({KernelInterval().low, t}); }

double KW_Curve::LengthFromParamWithChord(double t, double& chord) {
  chord = kChordUnknown;
  const MX_INTERVAL_t stretch{t, KernelInterval().high};
  return ChordOf(stretch, MeasuredLength(stretch), chord);
}

double KW_Curve::LengthFromParam(double t) { return MeasuredLength({t, KernelInterval().high}); }

double KW_Curve::Length() { return MeasuredLength(KernelInterval()); }

}  // namespace mendrix
