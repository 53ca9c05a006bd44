// The defining values of analytic curves and surfaces.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

// A failure leaves the outputs untouched.
int AskLine(MX_CURVE_t line, MX_VECTOR_t& location, MX_VECTOR_t& direction);
int AskCircle(MX_CURVE_t circle, MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& radius);
int AskEllipse(MX_CURVE_t ellipse, MX_VECTOR_t& centre, MX_VECTOR_t& axis,
               MX_VECTOR_t& refDirection, double& firstRadius, double& secondRadius);
int AskPlaneValues(MX_SURF_t plane, MX_VECTOR_t& location, MX_VECTOR_t& normal);
int AskCylValues(MX_SURF_t cylinder, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& radius);
void AskCylRadius(MX_SURF_t cylinder, double& radius);
int AskConeValues(MX_SURF_t cone, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& radius,
                  double& halfAngle);

// A failure leaves the outputs zero.
int AskSphereValues(MX_SURF_t sphere, MX_VECTOR_t& centre, double& radius);
int AskTorusValues(MX_SURF_t torus, MX_VECTOR_t& location, MX_VECTOR_t& axis, double& majorRadius,
                   double& minorRadius);
void AskTorusRadii(MX_SURF_t torus, double& majorRadius, double& minorRadius);

}  // namespace mendrix::ToMXApi::Common
