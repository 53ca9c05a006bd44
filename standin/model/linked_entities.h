// Following the links between entities without knowing what they mean, and digests of them.
#pragma once

#include <cstdint>
#include <vector>

#include "model/refusal.h"

namespace standin {

// The seeds and every live entity that they name, directly or not, in tag order. Attribute
// definitions, which belong to the session, are left out.
std::vector<Tag> LinkedEntities(const std::vector<Tag>& seeds);

// The entities of a class or family that belong to the part, itself included, in tag order.
std::vector<Tag> EntitiesOfPart(Tag part, MX_CLASS_t wanted);

// A hash of the tags and the whole content of the entities.
std::uint64_t Digest(const std::vector<Tag>& entities);

}  // namespace standin
