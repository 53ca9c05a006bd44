// Moving faces and edges to other geometry of the same shape. Whatever would not fit there, or
// would become faulty, stays where it is.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

// How much of a B-surface has to be analytic. Of other classes it is always the face's part.
enum class AnalyticPart { kWholeSurface, kWithinFace };

// Gives the faces and the exact edges their analytic forms, and returns the geometry made.
std::vector<Tag> SimplifyGeometry(std::span<const Face> faces, std::span<const Edge> edges,
                                  AnalyticPart part);

// Gives coincident surfaces, and coincident curves of edges, of one class the tag of the oldest.
// Returns how many the body no longer uses.
int ShareGeometry(Body body, bool analyticOnly);

}  // namespace standin
