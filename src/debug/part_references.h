// How an entity is named in the debug report. The kernel queries behind a reference are not
// checked: what cannot be found out is written as 0, or as an empty class name.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "debug/serial_object.h"

namespace mendrix {

using Embed = serial_qv_part::Embed;

MX_CLASS_t ClassOrZero(MX_ENTITY_t entity);
int IdentifierOrZero(MX_ENTITY_t entity);

// Whether no other geometry is built on `geom`.
bool HasNoGeomOwners(MX_GEOM_t geom);

// "MX_CLASS_face" and so on; empty for a class that the report has no name for.
const char* ClassName(MX_CLASS_t entityClass);

// These name the entity by its identifier in its body.
serial_qv_part EdgeReference(MX_EDGE_t edge, Embed embed);
serial_qv_part FaceReference(MX_FACE_t face, Embed embed);
serial_qv_part TopolReference(MX_TOPOL_t topol, Embed embed);

// Likewise, under the class names "MX_CLASS_topol" and "MX_CLASS_entity". The second finds the body
// only of an edge.
serial_qv_part UnclassedTopolReference(MX_TOPOL_t topol, Embed embed);
serial_qv_part UnclassedEdgeReference(MX_ENTITY_t entity, Embed embed);

// A plain argument of a call: a body as itself, other topology or geometry by its identifier.
serial_qv_part ArgumentReference(MX_ENTITY_t entity, Embed embed);

// Geometry or topology by its tag.
serial_qv_part EntityReference(MX_ENTITY_t entity, Embed embed);

using ReferenceMaker = std::function<serial_qv_part(MX_ENTITY_t, Embed)>;

Argument PartArgument(std::string type, std::string name, serial_qv_part reference);
Argument PartArray(std::string type, std::string name, std::span<const MX_ENTITY_t> entities,
                   const ReferenceMaker& refer, Embed embed);

}  // namespace mendrix
