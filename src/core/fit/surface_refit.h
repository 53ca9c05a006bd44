// New surfaces fitted to samples of old ones. Nothing is attached. On false the output is 0 and
// nothing made is left behind, also when the fit was made but its sense cannot be told.
// A face's sense is the orientation flag that keeps its normal on the new surface.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// From points of the face itself. Before release 28.1 the sense is true, unchecked.
bool RefitFaceSurface(MX_FACE_t face, double tolerance, int behaviour, MX_SURF_t& surf, bool& sense,
                      double secondTolerance = 0.0);

// From a grid over the box. The sense tells whether the normals agree.
bool RefitSurfaceByGrid(MX_SURF_t old, const MX_UVBOX_t& box, double tolerance, int behaviour,
                        MX_SURF_t& surf, bool* sense = nullptr);

// One surface for all the faces, from grids over their uv boxes.
bool RefitFaceSurfaceOnGrid(const std::vector<MX_FACE_t>& faces, double tolerance, int behaviour,
                            MX_SURF_t& surf, std::vector<bool>* senses = nullptr);

// The sense by a vote of the normals at the points. False unless two thirds of them vote, and one
// side wins by more than three to two.
bool CheckFitAgainstFace(MX_FACE_t face, const std::vector<MX_VECTOR_t>& points, MX_SURF_t surf,
                         bool& sense);

}  // namespace mendrix
