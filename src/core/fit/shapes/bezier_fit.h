// One cubic Bezier curve through unordered points. `largest` is the distance of the farthest point,
// and `worstParam` the parameter of its foot.
#pragma once

#include <array>

#include "core/fit/shapes/shapes.h"
#include "core/util/spline/bezier.h"

namespace mendrix {

enum class BezierStart { kEstimated, kGiven };

// Needs twelve points unless they are in a straight line. False, with `largest` untouched, when
// they coincide or cannot be put in order.
bool FitCubicBezier(PointSpan points, CubicBezier& curve, double& largest,
                    double* worstParam = nullptr, BezierStart start = BezierStart::kEstimated);

// Refine the curve, in space or in a plane. Its control points stay in a cube a little larger than
// the distance between the estimated ends. A failure leaves it as it was.
bool FitCubicBezier3D(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends, CubicBezier& curve,
                      double& largest, double* worstParam = nullptr);
bool FitCubicBezier2D(PointSpan points, const std::array<MX_VECTOR_t, 2>& ends,
                      const PlaneShape& plane, CubicBezier& curve, double& largest,
                      double* worstParam = nullptr);

// A start from the order of the points; false if they have none.
bool EstimateBezierControlPoints(PointSpan points, CubicBezier& curve, bool keepEnds);

// The foot of the point that is reached from `start`, in [0, 1].
double ClosestBezierParameter(const MX_VECTOR_t& point, const CubicBezier& curve, double start);

}  // namespace mendrix
