// Where curves and surfaces are not smooth.
#pragma once

#include "geometry/surface.h"

namespace standin {

enum class Continuity {
  kG1,  // of tangents or normals
  kC1,  // of first derivatives
  kG2,  // of tangents or normals, and of curvature
  kC2   // of first and second derivatives
};

// Whether the limits from both sides of t agree. At an end of a closed curve this tests the seam.
bool IsContinuousAt(const Curve& curve, double t, Continuity level);
// The same, all along the stretch `across` of the line on which the parameter `dir` is t.
bool IsContinuousAt(const Surface& surface, ParamDir dir, double t, Interval across,
                    Continuity level);

// The breaks strictly inside the interval or box at which the continuity fails, ascending.
std::vector<double> FindDiscontinuities(const Curve& curve, Interval interval, Continuity level);
std::vector<double> FindDiscontinuities(const Surface& surface, ParamDir dir, const UvBox& box,
                                        Continuity level);

}  // namespace standin
