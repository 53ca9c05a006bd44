// Parameters along a curve, chosen by chords or by length.
#pragma once

#include "geometry/curve.h"

namespace standin {

// An infinite limit does not apply.
struct ChordLimits {
  double sag = kInfinity;     // between a chord and the curve
  double angle = kInfinity;   // between a chord and the tangents at its ends, the two added up
  double length = kInfinity;  // of a chord
};

// Ascending, with both ends and every corner. A straight stretch is divided evenly. Where
// `points` is given, it gets the curve's point at each parameter, as the sampling found it.
std::vector<double> SampleByChords(const Curve& curve, Interval interval, const ChordLimits& limits,
                                   std::vector<Vec3>* points = nullptr);

// `steps` + 1 evenly spaced values, both ends exact.
std::vector<double> EvenParams(Interval interval, int steps);

// The ascending `breaks` with each gap divided into `steps` even steps.
std::vector<double> Subdivided(const std::vector<double>& breaks, int steps);

double ArcLength(const Curve& curve, Interval interval);

// The parameters at the given fractions of the interval's arc length.
std::vector<double> ParamsAtLengthFractions(const Curve& curve, Interval interval,
                                            const std::vector<double>& fractions);

}  // namespace standin
