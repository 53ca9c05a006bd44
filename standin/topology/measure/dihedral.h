// The angle at which two faces meet along an edge.
#pragma once

#include "topology/handles.h"

namespace standin {

// The largest angle between the normals of the faces of an edge with two fins. Refuses missing
// geometry.
double LargestDihedralAngle(Edge edge);

}  // namespace standin
