/*
 * Flattens a body into one sequence of records. The constructor lists the entities and numbers
 * them by position, and WriteAll then emits a count, a record for each entity and at last the
 * attributes. References between records are these positions, so the list must be complete before
 * the first record is written. The Writer is shared and keeps the current record open, which lets
 * a method add values to a record that another one began.
 */
#include "topology/transmit/part.h"

#include <unordered_map>

#include "model/attributes.h"
#include "model/geom.h"
#include "model/groups.h"
#include "model/identifiers.h"
#include "topology/attach.h"
#include "topology/copy.h"

namespace standin {
namespace {

// All entities of the part but attributes, in the order of their records.
std::vector<Tag> EntitiesOf(Body body) {
  // The body comes first and so has place 1. The rest of this order decides the places, so
  // changing it changes the output.
  std::vector<Tag> entities = {body};
  const auto add = [&](const auto& more) {
    entities.insert(entities.end(), more.begin(), more.end());
  };
  add(GeometryOf(body));
  add(body.Regions());
  add(body.Shells());
  add(body.Vertices());
  add(body.Edges());
  add(body.Faces());
  add(body.Loops());
  add(body.Fins());
  add(FramesOfBody::Tags(body));
  add(body.Data().header.groups.Tags());
  return entities;
}

class PartWriter {
 public:
  PartWriter(Body body, Writer& out) : entities_(EntitiesOf(body)), out_(out) {
    // Places count from 1, which leaves 0 free to mean no entity. With the list {body, curve,
    // point} the point gets place 3.
    for (int place = 0; Tag entity : entities_) places_[entity] = ++place;
  }

  void WriteAll() {
    out_.Record("part", static_cast<int>(entities_.size()));
    for (Tag entity : entities_) {
      WriteEntity(entity);
      // Continues the record that WriteEntity has just begun, so each path through WriteEntity
      // must begin exactly one.
      out_.Add(IdentifierOf(entity));
    }
    for (Tag entity : entities_) {
      for (Tag attribute : AttributesOf(entity, 0)) WriteAttribute(Read<AttribRecord>(attribute));
    }
  }

 private:
  int Place(Tag entity) const {
    const auto found = places_.find(entity);
    return found == places_.end() ? 0 : found->second;
  }

  // Works on its own copy of the list and overwrites each tag with its place, keeping order and
  // length.
  std::vector<int> Places(std::vector<Tag> entities) const {
    for (Tag& entity : entities) entity = Place(entity);
    return entities;
  }

  void AddLink(const CurveLink& link) {
    out_.Add(Place(link.curve));
    // Without a curve the link is a single 0. With one at place 7 and the interval 0 to 2, the
    // sense and both bounds follow the 7.
    if (link.curve) out_.Add(link.sense, link.interval);
  }

  void WriteEntity(Tag entity) {
    if (const auto* geometry = Find<GeomRecord>(entity)) {
      WriteGeometryValue(entity, out_);
      out_.Add(Places(geometry->dependents));
    } else if (const auto* frame = Find<FrameRecord>(entity)) {
      out_.Record("frame", Place(frame->geometry));
    } else if (const auto* group = Find<GroupRecord>(entity)) {
      out_.Record("group", group->memberClass, Places(MembersOf(entity)));
    } else {
      WriteTopology(entity);
    }
  }

  void WriteTopology(Tag entity) {
    if (const auto* body = Find<BodyRecord>(entity)) {
      out_.Record("body", body->type, body->config, body->takesNominalCurves,
                  Places(ConstructionOf(Body(entity))));
    } else if (const auto* region = Find<RegionRecord>(entity)) {
      out_.Record("region", region->solid);
    } else if (const auto* shell = Find<ShellRecord>(entity)) {
      out_.Record("shell", Place(shell->region));
    } else if (const auto* vertex = Find<VertexRecord>(entity)) {
      out_.Record("vertex", Place(vertex->point), vertex->precision, Place(vertex->shell));
    } else if (const auto* edge = Find<EdgeRecord>(entity)) {
      out_.Record("edge", Place(edge->start), Place(edge->end), Places(edge->fins), edge->precision,
                  Place(edge->shell));
      AddLink(edge->own);
      AddLink(edge->nominal);
    } else if (const auto* face = Find<FaceRecord>(entity)) {
      out_.Record("face", Place(face->backShell), Place(face->frontShell), Place(face->surface),
                  face->sense);
    } else if (const auto* loop = Find<LoopRecord>(entity)) {
      out_.Record("loop", Place(loop->face), Place(loop->isolatedVertex));
    } else {
      // Whatever matched no earlier test is taken to be a fin, so a new kind in EntitiesOf needs
      // its own branch above.
      const FinRecord& fin = Fin(entity).Data();
      out_.Record("fin", Place(fin.loop), fin.positive);
      AddLink(fin.own);
    }
  }

  void WriteAttribute(const AttribRecord& attribute) {
    const AttdefRecord& definition = Read<AttdefRecord>(attribute.definition);
    out_.Record("attribute", Place(attribute.owner), definition.name, definition.attribClass,
                definition.fieldNames, definition.fieldTypes);
    for (std::size_t i = 0; i < attribute.fields.size(); ++i) {
      // A pointer would mean nothing to the reader.
      const FieldValues& values = attribute.fields[i];
      const bool isWritten = values && definition.fieldTypes[i] != MX_FIELD_pointers;
      // A field without values, or one of pointers, still gives an empty string, so the strings
      // match the fields by index.
      out_.Add(isWritten
                   ? std::string(reinterpret_cast<const char*>(values->data()), values->size())
                   : std::string());
    }
  }

  std::vector<Tag> entities_;
  std::unordered_map<Tag, int> places_;
  Writer& out_;
};

}  // namespace

void WritePart(Body body, Writer& out) { PartWriter(body, out).WriteAll(); }

}  // namespace standin
