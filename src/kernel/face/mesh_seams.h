// Tolerances for the places where a surface replacement makes mesh faces meet ordinary ones.
#pragma once

#include "kernel/face/boundary_lists.h"
#include "kernel/face/change.h"

namespace mendrix::ToMXApi::Face {

// Adds to `lists` the edge and vertex data of `options`, amended so that such edges and vertices
// are tolerant and such edges get new curves. False, adding nothing, if there are none.
bool AddMeshSeamTolerances(const NewSurfs& given, const MX_FACE_replace_surfs_3_o_t& options,
                           double tolerance, BoundaryLists& lists);

}  // namespace mendrix::ToMXApi::Face
