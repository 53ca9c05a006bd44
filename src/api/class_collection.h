// Gathering the entities of a class under an entity, for the entity tracker and the group manager.
// Each function adds to its output, and answers false if a kernel query fails.
#pragma once

#include <initializer_list>
#include <set>

#include <vormel/types.h>

namespace mendrix {

// MX_CLASS_surf: the surfaces of the entity's faces. MX_CLASS_curve: the curves of its edges and
// fins. False for any other class.
bool CollectGeometryOfClass(MX_ENTITY_t entity, MX_CLASS_t geomClass, std::set<MX_ENTITY_t>& geoms);

// The groups of a part, or those that own another entity; then the groups that own those, and so
// on.
bool CollectGroupsTransitively(MX_ENTITY_t entity, std::set<MX_ENTITY_t>& groups);

// Curves, surfaces, groups and the `topologyClasses` can be collected; the first class that cannot
// ends the collection. No classes stands for `entity` itself. False also for a null or dead tag.
bool CollectForClasses(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes,
                       std::initializer_list<MX_CLASS_t> topologyClasses,
                       std::set<MX_ENTITY_t>& entities);

}  // namespace mendrix
