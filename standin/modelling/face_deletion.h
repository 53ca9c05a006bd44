// Deleting faces, with and without healing the wound. The faces are distinct and of one body.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

// Leaves holes; edges that other faces use stay.
void DeleteFaces(std::span<const Face> faces);

// Closes the wound with the neighbours' own surfaces. It can remove whole shells, features that
// stand in holes of other faces, and faces that shrink to an edge or a vertex, as a lone blend or
// chamfer does. It refuses the rest.
void DeleteFacesAndHeal(std::span<const Face> faces);

// Deletes a loop of laminar edges, so that its face covers the hole. Refuses a loop without which
// the face would have no bounds.
void CloseHole(Loop loop);

}  // namespace standin
