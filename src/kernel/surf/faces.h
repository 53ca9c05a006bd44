// The faces that lie on a surface, and the order of entities by identifier.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Surf {

int AskFacesVector(MX_SURF_t surf, std::vector<int>& faces);

// The identifier of any entity, 0 if it has none; the kernel is asked once per entity.
int CachedIdentifier(std::map<int, int>& cache, MX_ENTITY_t entity);

}  // namespace mendrix::ToMXApi::Surf
