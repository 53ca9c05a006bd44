// One relation question: a surface that may move, the surfaces that it must relate to, and the
// behaviour that the answer follows.
#pragma once

#include <optional>
#include <vector>

#include <vormel/types.h>

#include "api/version.h"

namespace mendrix {

// What a pair test needs to know of the running operation.
struct RelationTestSet {
  int version = kCurrentBehaviour;

  // Version 0, or at least `release`.
  bool From(int release) const { return IsVersionAtLeast(version, release); }
  bool Before(int release) const { return !From(release); }
};

// Owns only its list of tags.
class RelationContext {
 public:
  RelationContext(MX_SURF_t surface, const MX_SURF_t* related, int count, int version);
  // The first `count` of `related`.
  RelationContext(MX_SURF_t surface, const std::vector<MX_SURF_t>& related, int count, int version);
  RelationContext(MX_SURF_t surface, MX_SURF_t related, int version);

  // The centre of the box of the surface's faces, or the origin when they have none. Directions
  // turn and radii scale about it. Asked of the kernel when first needed, unless set before.
  const MX_VECTOR_t& Centre() const;
  void SetCentre(const MX_VECTOR_t& centre) { centre_ = centre; }

  MX_SURF_t surface;
  std::vector<MX_SURF_t> related;
  int count;
  int version;
  RelationTestSet scaleTests, directionTests, positionTests;

 private:
  mutable std::optional<MX_VECTOR_t> centre_;
};

}  // namespace mendrix
