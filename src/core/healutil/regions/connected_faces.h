// Regions of faces within a set.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Walks depth first from the faces next to `face` across edges, staying in `allowed`, and appends
// each face reached to `faces` and to `visited`. Faces already visited are passed over, so walks
// that share `visited` split a region into parts; `face` itself is taken only when it is allowed
// and reached again. False when an adjacency query fails, keeping what was added.
bool CollectConnectedFacesInSet(MX_FACE_t face, const std::set<int>& allowed,
                                std::set<int>& visited, std::vector<int>& faces);

}  // namespace mendrix
