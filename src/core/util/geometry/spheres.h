// Spheres around points and around other spheres.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Makes the sphere the smallest that holds itself and the point. False when the point is already
// strictly inside.
bool GrowSphereToPoint(MX_VECTOR_t& centre, double& radius, const MX_VECTOR_t& point);

// The smallest sphere around two. False, with zeroed outputs, for a negative radius.
bool EnclosingSphereOfTwo(const MX_VECTOR_t& centre1, double radius1, const MX_VECTOR_t& centre2,
                          double radius2, MX_VECTOR_t& centre, double& radius);
double EnclosingRadiusOfTwo(const MX_VECTOR_t& centre1, double radius1, const MX_VECTOR_t& centre2,
                            double radius2);

// Appends 18 points spread over the sphere, or only the centre of one too small to resolve.
void AppendSphereStencil(std::vector<MX_VECTOR_t>& points, const MX_VECTOR_t& centre,
                         double radius);

// A sphere (not the smallest) around the points, each a ball when radii are given. It is centred on
// their oriented box; false when that cannot be fitted.
bool BoundingSphereOfPoints(const std::vector<MX_VECTOR_t>& points, MX_VECTOR_t& centre,
                            double& radius, const std::vector<double>* radii = nullptr);

}  // namespace mendrix
