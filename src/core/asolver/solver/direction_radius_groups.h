// Snapping the working surfaces of faces to common directions and radii, as the older releases of
// topology optimisation do before their face-group solve.
//
// No face changes: each re-created surface goes into the body's part and is recorded as the
// working surface of its faces (origin 0), with the owner counts kept in step.
#pragma once

#include <map>
#include <set>
#include <vector>

namespace mendrix {

// The coordinate axes first, then the directions of the held faces' surfaces, then those of the
// others, in face order: a free surface within the angular tolerance of an earlier direction takes
// it. Each face given a new record joins `changedFaces`. False when no face has a body.
bool GroupDirections(const int& version, const std::vector<int>& faces,
                     const std::set<int>& heldFaces, std::set<int>& changedFaces);
// The same with radii, tori first; the outer and inner radius of a torus are references too.
bool GroupRadii(const int& version, const std::vector<int>& faces, const std::set<int>& heldFaces,
                std::set<int>& changedFaces);

// The distinct working surfaces of the faces in order of first appearance, each face's sense and
// the position of its surface. A face without one is left out.
bool IndexFaceSurfaces(const std::vector<int>& faces, const std::set<int>& heldFaces,
                       std::vector<int>& surfaces, std::map<int, bool>& senses,
                       std::map<int, int>& faceIndex, std::set<int>& heldSurfaces);

// newSurfaces[i] is the re-created surfaces[i], or surfaces[i] itself.
void SnapDirections(const int& version, const std::vector<int>& surfaces,
                    const std::set<int>& heldSurfaces, std::vector<int>& newSurfaces);
void SnapRadii(const int& version, const std::vector<int>& surfaces,
               const std::set<int>& heldSurfaces, std::vector<int>& newSurfaces);

}  // namespace mendrix
