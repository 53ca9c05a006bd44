// Uniting and subtracting bodies of faces: the two are imprinted on each other, each piece of face
// is kept or dropped by where it lies, and what is left is stitched together.
#pragma once

#include "topology/handles.h"

namespace standin {

enum class BooleanFunction { kUnite, kSubtract };

// Consumes the tool. Edges within the tolerance of each other become one. Refuses wires, a sheet
// united with a solid or taken from one, surfaces whose meeting cannot be followed, and a stitch
// that leaves a face that checked clean with a fault.
void Combine(Body target, Body tool, BooleanFunction function, double tolerance);

}  // namespace standin
