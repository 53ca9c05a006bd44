// Copying topology with its geometry, and moving bodies in space.
#pragma once

#include <span>
#include <unordered_map>

#include "topology/handles.h"

namespace standin {

// The copy of each original, geometry included.
using CopyMap = std::unordered_map<Tag, Tag>;

// The copy shares nothing with the body. Announced, so attributes, groups and identifiers follow.
Body CopyBody(Body body, CopyMap* copies = nullptr);

// Copies faces into a body, with their edges, vertices and geometry, joined to each other as the
// originals are. The copies are in no shell. Announced, so attributes follow.
CopyMap CopyFaces(std::span<const Face> faces, Body target);

// All geometry that the body uses or keeps, and all that this is built on; each after its basis.
std::vector<Tag> GeometryOf(Body body);

// In place. Precisions are scaled too. Refuses if something outside the body uses its geometry.
void TransformBody(Body body, const Transform& transform);

}  // namespace standin
