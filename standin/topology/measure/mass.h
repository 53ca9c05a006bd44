// Lengths, areas and volumes with their moments, at unit density.
#pragma once

#include "geometry/moments.h"
#include "topology/domain/path.h"
#include "topology/handles.h"

namespace standin {

void AddLength(const Path& path, Moments& moments);

// Negative if the face's loops run the wrong way. A face without a surface counts as flat.
void AddArea(Face face, Moments& moments);

// The cone from the origin to the face, which adds to the space behind the face if `sign` is 1.
void AddVolume(Face face, double sign, Moments& moments);

double AreaOf(Face face);

// The lengths of all the face's fins.
double PerimeterOf(Face face);

}  // namespace standin
