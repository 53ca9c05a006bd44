// The primitive solids, and the body of one vertex. vormel/standin_bodies.h gives their layouts.
#pragma once

#include "topology/handles.h"

namespace standin {

Body MakeBlock(const Frame& frame, Vec3 size);

// A cylinder if the radii are equal, else a cone.
Body MakeFrustum(const Frame& frame, double baseRadius, double topRadius, double height);

// A solid of one face without loops, on a closed surface.
Body MakeSolidWithin(SurfacePtr surface);

Body MakeMinimumBody(Tag point);

}  // namespace standin
