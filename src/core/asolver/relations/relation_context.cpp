/*
 * Gathers the surfaces, count and behaviour version of one relation question, hands the version to
 * the three test sets, and works out the turning and scaling centre on first use.
 */
#include "core/asolver/relations/relation_context.h"

#include <algorithm>

#include "core/fit/surface_queries.h"

namespace mendrix {

RelationContext::RelationContext(MX_SURF_t surface, const MX_SURF_t* related, int count,
                                 int version)
    : surface(surface),
      related(related, related + std::max(count, 0)),
      count(count),
      version(version),
      scaleTests{version},
      directionTests{version},
      positionTests{version} {}

// A count beyond the list copies the list; the relation then finds too few surfaces.
RelationContext::RelationContext(MX_SURF_t surface, const std::vector<MX_SURF_t>& related,
                                 int count, int version)
    : RelationContext(surface, related.data(), std::min(count, static_cast<int>(related.size())),
                      version) {
  // Puts back the count asked for, as the delegated constructor stored the clamped one: 3 asked of
  // 2 surfaces leaves count 3 and two tags.
  this->count = count;
}

RelationContext::RelationContext(MX_SURF_t surface, MX_SURF_t related, int version)
    : RelationContext(surface, &related, 1, version) {}

const MX_VECTOR_t& RelationContext::Centre() const {
  if (!centre_) {
    MX_VECTOR_t centre{};
    // A failed query stores the origin, so the kernel is not asked again.
    if (!SurfFacesBoxSize(surface, centre)) centre = {};
    centre_ = centre;
  }
  return *centre_;
}

}  // namespace mendrix
