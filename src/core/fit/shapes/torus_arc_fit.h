// The circle on a known torus that best matches some points, from an estimate of it.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

// A circle of latitude if the estimate's normal is within 60 degrees of the axis, else a meridian.
bool FitTorusArc(PointSpan points, const TorusShape& torus, SpaceCircle estimate,
                 SpaceCircle& fitted, double& largest);

// A circle about the axis.
bool FitTorusLatitudeArc(PointSpan points, TorusShape torus, SpaceCircle estimate,
                         SpaceCircle& fitted, double& largest);
// A circle round the tube.
bool FitTorusMeridianArc(PointSpan points, const TorusShape& torus, SpaceCircle estimate,
                         SpaceCircle& fitted, double& largest);

}  // namespace mendrix
