// What closed sets of faces enclose.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

// The volume of the space that the sides look into: positive if they enclose it, negative if it
// lies all round them, and 0 for the two sides of an open sheet. A rough volume has the right sign
// and is near the true one.
double VolumeFacedBy(std::span<const FaceSide> sides, bool rough = false);

// Whether the position lies inside the closed set of sides, whichever way they face. A position on
// one of them may count either way, and a face without a surface is a gap.
bool Encloses(std::span<const FaceSide> sides, Vec3 position);

// The region that holds a position which lies on no face.
Region RegionAt(Body body, Vec3 position);

// The face, edge or vertex that holds the position within its precision; else 0.
Tag LocateOnBody(Body body, Vec3 position);

// A point well inside the first of the faces that has an area.
std::optional<Vec3> PointOnFaces(std::span<const FaceSide> sides);

}  // namespace standin
