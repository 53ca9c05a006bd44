// Dividing a body into several, with the tags of its topology intact.
#pragma once

#include "topology/handles.h"

namespace standin {

// Makes a body of each disconnected piece; a cavity stays with the solid round it. The given body
// keeps the first piece and comes first. The pieces of a general body are general.
std::vector<Body> Disjoin(Body body);

// Gives each sheet and each lump of material its own copy of the edges and vertices at which it
// meets others, and disjoins the body into ones of their fitting types. Refuses a face between two
// solid regions.
std::vector<Body> SplitIntoManifoldBodies(Body body);

}  // namespace standin
