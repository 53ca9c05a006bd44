// The circles about the axis (sections) and the straight lines (rulings) of a known cylinder or
// cone that best match some points. A seed is any point near the wanted curve. All fail for no
// points.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

enum class SectionMethod {
  kLeastSquares,
  kMean,
  kMeanOfParams,  // the points are (angle about the axis, height along it, 0)
};

// The means measure `largest` along the surface's lines only.
bool FitCylinderArc(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                    SectionMethod method, SpaceCircle& arc, double& largest);
bool FitConeArc(PointSpan points, const ConeShape& cone, const MX_VECTOR_t& seed,
                SectionMethod method, SpaceCircle& arc, double& largest);

// The seed must be off the axis. kMeanOfParams fails without `reference`, the direction of angle 0.
bool FitCylinderLine(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                     SectionMethod method, LineShape& line, double& largest,
                     const MX_VECTOR_t* reference = nullptr);
// By least squares.
bool FitConeLine(PointSpan points, const ConeShape& cone, const MX_VECTOR_t& seed, LineShape& line,
                 double& largest);

}  // namespace mendrix
