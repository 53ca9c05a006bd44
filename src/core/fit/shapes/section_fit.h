// The circles about the axis (sections) and the straight lines (rulings) of a known cylinder or
// cone that best match some points. A seed is any point near the wanted curve. All fail for no
// points.
#pragma once

#include "core/fit/shapes/shapes.h"

namespace mendrix {

// Each fit works by least squares, or in closed form: by means over model-space points, or, with
// `inParams`, over points given in the surface's parameters (angle about the axis, height along it,
// 0). There is no least-squares fit in parameters: asking for one fails at once, with `largest`
// and all but the arc's normal (and a cylinder's radius) left as the caller had them.
//
// The arc fits set the normal (and a cylinder's radius) in every mode; a cone's radius is set only
// by a fit that succeeds. The means measure `largest` along the surface's lines only.
bool FitCylinderArc(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                    SpaceCircle& arc, double& largest, bool closedForm, bool inParams);
bool FitConeArc(PointSpan points, const ConeShape& cone, const MX_VECTOR_t& seed, SpaceCircle& arc,
                double& largest, bool closedForm, bool inParams);

// The seed must be off the axis. The fit in parameters fails without `reference`, the direction
// of angle 0.
bool FitCylinderLine(PointSpan points, const CylinderShape& cylinder, const MX_VECTOR_t& seed,
                     LineShape& line, double& largest, bool closedForm, bool inParams,
                     const MX_VECTOR_t* reference = nullptr);
// By least squares.
bool FitConeLine(PointSpan points, const ConeShape& cone, const MX_VECTOR_t& seed, LineShape& line,
                 double& largest);

}  // namespace mendrix
