// Makes the surfaces of a body's analytic faces agree exactly where they nearly agree, before the
// bad edges between them are rebuilt. The thread's relation tolerances must have been set.
#pragma once

#include <array>

#include <vormel/types.h>

#include "core/asolver/solver/asolver.h"

namespace mendrix {

class ASolverEdgeHealer {
 public:
  ASolverEdgeHealer(MX_BODY_t body, int version);

  // Shares coincident surfaces across edges, snaps directions and radii to common values, and
  // solves the relation graph. Gives 1; what the steps did stays.
  int Run();

  MX_BODY_t Body() const { return body_; }
  int Version() const { return version_; }

 private:
  MX_BODY_t body_;
  ASolver solver_;
  int version_;
};

// Shares the geometry that the kernel finds coincident, and moves the faces of a surface that
// coincides with its neighbour across an edge onto the neighbour. Gives 0.
int ShareGeomAndRelate(int version, MX_BODY_t body);
// Gives 0.
int MergeSurfaceOntoNeighbour(int version, MX_SURF_t surface, MX_SURF_t neighbour);

// Turns each surface whose direction is within the angular tolerance of one met before (the axes
// first) onto it. 0, or the kernel's code when the faces cannot be listed.
int BuildDirectionDirectory(int version, const ASolverEdgeHealer& healer);
// Moves every face of the surface onto a copy turned onto the direction. Gives false.
bool SnapSurfaceFacesToDirection(int version, MX_SURF_t surface, const MX_VECTOR_t& direction);

// Sets each radius within the radius tolerance of one met before (tori first, with their outer and
// inner radii) to it. Gives false.
bool BuildRadiusDirectory(int version, const ASolverEdgeHealer& healer);
// Moves the one face onto a copy of its surface with the radii (a torus's minor, then major).
void SnapFaceToRadius(int version, MX_FACE_t face, const std::array<double, 2>& values);

}  // namespace mendrix
