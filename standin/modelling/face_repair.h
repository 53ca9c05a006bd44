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

// Gives a bare face a surface that holds its edges within their precisions: a plane; else the
// surface ruled between the two loops of a band that turn at no vertex, or across a loop of four
// sides between the two that are not straight; else, for a loop of four sides between two arcs
// about one axis, the surface swept by turning another side about it; else a B-surface through
// points of its edges. The curves that its fins have of their own are projected onto it.
void FitSurfaceToBoundary(Face face);

// Maps the parameters of a B-surface linearly onto the ranges, for all the faces on it.
void Reparameterise(Face face, const UvBox& ranges);

// The ranges that the kernel chooses for the face's surface when left to itself: each as long as
// the surface's middle parameter line in that direction, from the same low end, so that a
// parameter step is about as long as the step it makes on the surface. For a surface that is no
// B-surface, its own ranges.
UvBox ArcLengthRanges(Face face);

}  // namespace standin
