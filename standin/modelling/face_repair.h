// Repairs of a face's own surface.
#pragma once

#include "topology/handles.h"

namespace standin {

// Cuts the face along the creases of its B-surface, and gives each piece the smooth part of the
// surface under it. Returns the pieces; none if there is no crease.
std::vector<Face> SplitAtCreases(Face face);

// Gives the face only the part of its B-surface that is under it. Refuses if that still cuts
// itself. Returns whether there was anything to do.
bool TrimAwaySelfIntersections(Face face);

// Gives a bare face a surface that holds its edges within their precisions: a plane, else for a
// band of two loops that turn at no vertex the surface ruled between them, else a B-surface
// through points of its edges.
void FitSurfaceToBoundary(Face face);

// Maps the parameters of a B-surface linearly onto the ranges, for all the faces on it.
void Reparameterise(Face face, const UvBox& ranges);

// The ranges that the kernel chooses for the face's surface when left to itself: each as long as
// the surface's middle parameter line in that direction, from the same low end, so that a
// parameter step is about as long as the step it makes on the surface. For a surface that is no
// B-surface, its own ranges.
UvBox ArcLengthRanges(Face face);

}  // namespace standin
