// Parameter boxes that know where they go all the way round.
#pragma once

#include <vormel/types.h>

namespace mendrix {

struct ParamInterval {
  enum class Kind {
    kOrdinary = 0,
    kWholePeriod = 1,
    kUnknown = 2  // the question failed, or does not arise
  };

  double low = 0.0;
  double high = 0.0;
  Kind kind = Kind::kUnknown;
};

struct PeriodicUVBox {
  ParamInterval u;
  ParamInterval v;
};

// A zero box after a failure.
PeriodicUVBox SurfUVBoxWithPeriodicity(MX_SURF_t surf);
// The empty intervals (0, -1) after a failure.
PeriodicUVBox FaceUVBoxPeriodic(MX_FACE_t face);

enum class IntervalRelation { kOther = 0, kSame = 1, kFirstInside = 2, kSecondInside = 4 };

// Against a whole period only the lengths count.
IntervalRelation CompareIntervals(const ParamInterval& first, const ParamInterval& second,
                                  double tolerance);

}  // namespace mendrix
