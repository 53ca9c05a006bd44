/*
 * Gathers the entities of given classes that are connected with one entity, adding them to a set
 * of the caller. CollectForClasses chooses a route for each class: groups are found by climbing
 * through owners, listed topology classes by asking for related topology, and the rest as geometry
 * of faces, edges and fins. A failure does not undo what was added before it.
 */
#include "api/class_collection.h"

#include <algorithm>

#include <vormel/attach.h>
#include <vormel/errors.h>

#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/owning_groups.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

bool CollectTopology(MX_ENTITY_t entity, MX_CLASS_t topolClass, std::set<MX_ENTITY_t>& topols) {
  std::set<MX_TOPOL_t> related;
  const int code = ToMXApi::Topol::AskRelated(entity, topolClass, related);
  // Merged before the code is checked, so a failing query may still add entities.
  topols.merge(related);
  return code == MX_ERROR_none;
}

bool CollectGeometryOf(MX_ENTITY_t entity, MX_CLASS_t topolClass,
                       int (*askGeom)(MX_TOPOL_t, MX_GEOM_t*), std::set<MX_ENTITY_t>& geoms) {
  std::set<MX_TOPOL_t> topols;
  if (!CollectTopology(entity, topolClass, topols)) return false;
  const int code = AskValueOfAll(askGeom, topols, geoms, Existing::kKeep);
  // Topology without geometry contributes the null tag, which must not pass for an entity.
  geoms.erase(MX_ENTITY_null);
  return code == MX_ERROR_none;
}

}  // namespace

bool CollectGeometryOfClass(MX_ENTITY_t entity, MX_CLASS_t geomClass,
                            std::set<MX_ENTITY_t>& geoms) {
  if (geomClass == MX_CLASS_surf) {
    return CollectGeometryOf(entity, MX_CLASS_face, MX_FACE_ask_surf, geoms);
  }
  // The chain stops at the first failure, so the fins are not asked if the edges fail.
  return geomClass == MX_CLASS_curve &&
         CollectGeometryOf(entity, MX_CLASS_edge, MX_EDGE_ask_curve, geoms) &&
         CollectGeometryOf(entity, MX_CLASS_fin, MX_FIN_ask_curve, geoms);
}

// Climbs one level per round. For an entity in group A, itself in group B, the rounds find {A},
// {B} and then nothing, which ends the loop. The starting entity is not added.
bool CollectGroupsTransitively(MX_ENTITY_t entity, std::set<MX_ENTITY_t>& groups) {
  // Groups never nest in a cycle, so the walk ends.
  for (std::set<MX_ENTITY_t> members{entity}; !members.empty();) {
    std::set<MX_GROUP_t> owners;
    if (ToMXApi::Common::AskOwningGroupsOfSet(members, owners) != MX_ERROR_none) return false;
    AddAll(groups, owners);
    members = std::move(owners);
  }
  return true;
}

bool CollectForClasses(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes,
                       std::initializer_list<MX_CLASS_t> topologyClasses,
                       std::set<MX_ENTITY_t>& entities) {
  if (!ToMXApi::Common::EntityExists(entity)) return false;
  // The check below holds for an empty set of classes, so the result is then true with just this
  // entity added.
  if (classes.empty()) entities.insert(entity);
  return std::ranges::all_of(classes, [&](MX_CLASS_t entityClass) {
    if (entityClass == MX_CLASS_group) return CollectGroupsTransitively(entity, entities);
    if (std::ranges::find(topologyClasses, entityClass) != topologyClasses.end()) {
      return CollectTopology(entity, entityClass, entities);
    }
    // A class that is neither a group nor listed ends here, and anything but surfaces and curves
    // is refused.
    return CollectGeometryOfClass(entity, entityClass, entities);
  });
}

}  // namespace mendrix
