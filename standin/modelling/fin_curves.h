// The curves that fins have of their own, carried from one surface to another.
#pragma once

#include "topology/handles.h"

namespace standin {

// Gives each fin of the face whose own curve is an SP-curve the projection of that curve onto
// `surface`, within a hundredth of its edge's precision. Refuses if a projection is not one curve.
void ProjectFinCurvesOnto(Face face, Tag surface);

}  // namespace standin
