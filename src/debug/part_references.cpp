#include "debug/part_references.h"

#include <vormel/entity.h>
#include <vormel/geom.h>
#include <vormel/topology.h>

#include "kernel/geom/ownership.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

// clang-format off
#define NAMED(entityClass) {MX_CLASS_##entityClass, "MX_CLASS_" #entityClass}
constexpr std::pair<MX_CLASS_t, const char*> kClassNames[] = {
    NAMED(attrib), NAMED(attdef), NAMED(group), NAMED(transf), NAMED(line),
    NAMED(circle), NAMED(ellipse), NAMED(icurve), NAMED(bcurve), NAMED(spcurve),
    NAMED(fcurve), NAMED(pline), NAMED(plane), NAMED(cyl), NAMED(cone),
    NAMED(sphere), NAMED(torus), NAMED(bsurf), NAMED(blendsf), NAMED(offset),
    NAMED(swept), NAMED(spun), NAMED(fsurf), NAMED(mesh), NAMED(vertex),
    NAMED(edge), NAMED(loop), NAMED(face), NAMED(shell), NAMED(body),
    NAMED(instance), NAMED(assembly), NAMED(fin), NAMED(region),
};
#undef NAMED
// clang-format on

bool IsGeometry(MX_ENTITY_t entity) {
  MX_LOGICAL_t isGeometry = false;
  MX_ENTITY_is_geom(entity, &isGeometry);
  return isGeometry;
}

template <class Query>
MX_PART_t OwnerOrZero(Query ask, MX_ENTITY_t entity) {
  MX_PART_t part = MX_ENTITY_null;
  if constexpr (std::is_invocable_v<Query, MX_ENTITY_t, MX_PART_t*>) {
    ask(entity, &part);
  } else {
    ask(entity, part);
  }
  return part;
}

template <class Query>
serial_qv_part ByIdentifier(Query askOwner, MX_ENTITY_t entity, const char* className,
                            Embed embed) {
  return {embed, OwnerOrZero(askOwner, entity), IdentifierOrZero(entity), className};
}

serial_qv_part ByNodeId(MX_ENTITY_t entity, int nodeId, Embed embed) {
  const char* className = ClassName(ClassOrZero(entity));
  if (!IsGeometry(entity)) {
    return {embed, OwnerOrZero(ToMXApi::Topol::AskBodyByClass, entity), nodeId, className};
  }
  return {embed, OwnerOrZero(ToMXApi::Geom::AskPart, entity), nodeId, className,
          HasNoGeomOwners(entity)};
}

}  // namespace

MX_CLASS_t ClassOrZero(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = 0;
  MX_ENTITY_ask_class(entity, &entityClass);
  return entityClass;
}

int IdentifierOrZero(MX_ENTITY_t entity) {
  int identifier = 0;
  MX_ENTITY_ask_identifier(entity, &identifier);
  return identifier;
}

bool HasNoGeomOwners(MX_GEOM_t geom) {
  int ownerCount = 0;
  MX_GEOM_ask_geom_owners(geom, &ownerCount, nullptr);
  return ownerCount == 0;
}

const char* ClassName(MX_CLASS_t entityClass) {
  for (const auto& [named, name] : kClassNames) {
    if (named == entityClass) return name;
  }
  return "";
}

serial_qv_part EdgeReference(MX_EDGE_t edge, Embed embed) {
  return ByIdentifier(MX_EDGE_ask_body, edge, "MX_CLASS_edge", embed);
}

serial_qv_part FaceReference(MX_FACE_t face, Embed embed) {
  return ByIdentifier(MX_FACE_ask_body, face, "MX_CLASS_face", embed);
}

serial_qv_part TopolReference(MX_TOPOL_t topol, Embed embed) {
  return ByIdentifier(ToMXApi::Topol::AskBodyByClass, topol, ClassName(ClassOrZero(topol)), embed);
}

serial_qv_part UnclassedTopolReference(MX_TOPOL_t topol, Embed embed) {
  return ByIdentifier(ToMXApi::Topol::AskBodyByClass, topol, "MX_CLASS_topol", embed);
}

serial_qv_part UnclassedEdgeReference(MX_ENTITY_t entity, Embed embed) {
  return ByIdentifier(MX_EDGE_ask_body, entity, "MX_CLASS_entity", embed);
}

serial_qv_part ArgumentReference(MX_ENTITY_t entity, Embed embed) {
  const bool isPart = ClassOrZero(entity) == MX_CLASS_body;
  return ByNodeId(entity, isPart ? 0 : IdentifierOrZero(entity), embed);
}

serial_qv_part EntityReference(MX_ENTITY_t entity, Embed embed) {
  return ByNodeId(entity, entity, embed);
}

Argument PartArgument(std::string type, std::string name, serial_qv_part reference) {
  return std::make_unique<serial_linear_arg<serial_qv_part>>(std::move(type), std::move(name),
                                                             std::vector{std::move(reference)});
}

Argument PartArray(std::string type, std::string name, std::span<const MX_ENTITY_t> entities,
                   const ReferenceMaker& refer, Embed embed) {
  std::vector<serial_qv_part> references;
  for (const MX_ENTITY_t entity : entities) references.push_back(refer(entity, embed));
  return std::make_unique<serial_linear_arg<serial_qv_part>>(
      std::move(type), std::move(name), std::move(references), ArgumentForm::kCountedArray);
}

}  // namespace mendrix
