/*
 * Copies attributes off kernel entities and writes them back later as new attributes. A snapshot
 * holds the definition and the field values, so it does not depend on the attribute it was read
 * from. The collecting functions append snapshots to a list, and ApplyAttribSnapshots replays such
 * a list onto one entity. ScopedAttribSnapshot works at both ends: it takes one list when
 * constructed and a second when destroyed, and applies what only the first contains.
 */
#include "api/attrib_snapshot.h"

#include <algorithm>
#include <iterator>

#include <vormel/attach.h>
#include <vormel/errors.h>

#include "api/recovery.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/group/members.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

// Empty if the definition cannot be asked; the snapshot then has a definition but no fields.
std::vector<MX_FIELD_t> FieldTypesOf(MX_ATTDEF_t definition) {
  MX_ATTDEF_sf_t form{};
  if (MX_ATTDEF_ask(definition, &form) != MX_ERROR_none) return {};
  std::vector<MX_FIELD_t> types(form.field_types, form.field_types + form.n_fields);
  // Freed only now, because the types are copied out of one of these arrays.
  Common::FreeEach({form.name, form.owner_classes, form.field_types});
  return types;
}

// Null for a class not listed, which makes the caller skip the snapshot.
MX_GEOM_t GeometryOf(MX_TOPOL_t topol) {
  MX_GEOM_t geom = MX_ENTITY_null;
  switch (Common::AskEntityClass(topol)) {
    case MX_CLASS_vertex: MX_VERTEX_ask_point(topol, &geom); break;
    case MX_CLASS_edge: MX_EDGE_ask_curve(topol, &geom); break;
    case MX_CLASS_fin: MX_FIN_ask_curve(topol, &geom); break;
    case MX_CLASS_face: MX_FACE_ask_surf(topol, &geom); break;
    default: break;
  }
  return geom;
}

// If so, the application may have dropped or changed the attribute on purpose.
bool IsMaintainedByCallbacks(const AttribSnapshot& snapshot) {
  // A callback counts only if it is both registered and switched on. Both forms start zeroed, so a
  // query that writes nothing counts as no callback.
  MX_ATTDEF_callbacks_t callbacks{};
  MX_ATTDEF_callback_flags_t isOn{};
  MX_ATTDEF_ask_callbacks(snapshot.Definition(), &callbacks);
  MX_ATTDEF_ask_callback_flags(snapshot.Definition(), &isOn);
  return (callbacks.on_split != nullptr && isOn.on_split) ||
         (callbacks.on_merge != nullptr && isOn.on_merge) ||
         (callbacks.on_copy != nullptr && isOn.on_copy);
}

}  // namespace

AttribSnapshot::AttribSnapshot(MX_ATTRIB_t attrib) {
  if (MX_ATTRIB_ask_attdef(attrib, &definition_) != MX_ERROR_none) return;
  int index = 0;
  for (const MX_FIELD_t type : FieldTypesOf(definition_))
    fields_.emplace_back(attrib, index++, type);
}

bool AttribSnapshot::Less(const AttribSnapshot& other) const {
  if (definition_ != other.definition_) return definition_ > other.definition_;
  // With the counts equal, `theirs` below is valid whenever `mine` is.
  if (fields_.size() != other.fields_.size()) return fields_.size() > other.fields_.size();
  const auto [mine, theirs] =
      std::ranges::mismatch(fields_, other.fields_, &VHL_AttribField::Equals);
  // No mismatch means equivalent, so neither is less. For {1, 5} against {1, 3} the second field
  // decides, and {1, 5} comes first.
  return mine != fields_.end() && mine->Less(*theirs);
}

bool AttribSnapshot::ApplyTo(MX_ENTITY_t entity) const {
  MX_ATTRIB_t attrib = MX_ENTITY_null;
  if (entity == MX_ENTITY_null) return false;
  if (MX_ATTRIB_create_empty(entity, definition_, &attrib) != MX_ERROR_none) return false;
  return std::ranges::all_of(fields_,
                             [attrib](const auto& field) { return field.WriteTo(attrib); });
}

void SnapshotEntityAttribs(MX_ENTITY_t entity, AttribSnapshots& snapshots) {
  std::vector<MX_ATTRIB_t> attribs;
  Common::AskEntityAttribs(entity, MX_ENTITY_null, attribs);
  for (const MX_ATTRIB_t attrib : attribs) snapshots.emplace_back(attrib);
}

void SnapshotGeometryAttribsAndDetach(MX_TOPOL_t topol, AttribSnapshots& snapshots) {
  // This has to precede the detaching, after which the topology no longer leads to its geometry.
  if (const MX_GEOM_t geom = GeometryOf(topol)) SnapshotEntityAttribs(geom, snapshots);
  MX_TOPOL_detach_geom(topol);
}

bool SnapshotGroupAttribs(MX_GROUP_t group, AttribSnapshots& snapshots) {
  bool isGroup = false;
  ToMXApi::Group::IsGroup(group, isGroup);
  if (!isGroup) return false;
  bool isReported = false;
  std::vector<MX_ATTRIB_t> attribs;
  if (ToMXApi::Group::AskClosure(group, isReported, attribs) != MX_ERROR_none) return false;
  for (const MX_ATTRIB_t attrib : attribs) snapshots.emplace_back(attrib);
  // Deleted only once all are copied; a failed query above returns with the group's attributes
  // untouched.
  Common::DeleteExistingEntities(attribs);
  return true;
}

void ApplyAttribSnapshots(MX_ENTITY_t entity, std::span<const AttribSnapshot> snapshots) {
  for (const AttribSnapshot& snapshot : snapshots) {
    if (!snapshot.ApplyTo(entity)) return;
  }
}

ScopedAttribSnapshot::ScopedAttribSnapshot(MX_ENTITY_t entity) : entity_(entity) {
  SnapshotEntityAttribs(entity, saved_);
}

ScopedAttribSnapshot::~ScopedAttribSnapshot() {
  CleanUp([this] { RestoreLost(); });
}

void ScopedAttribSnapshot::RestoreLost() {
  if (saved_.empty() || !Common::EntityExists(entity_)) return;
  AttribSnapshots present;
  SnapshotEntityAttribs(entity_, present);
  // Equality within a tolerance is not transitive, which a merge sort, unlike std::sort, survives.
  std::ranges::stable_sort(saved_, &AttribSnapshot::Less);
  // The set difference needs both lists sorted by the very order it compares with.
  std::ranges::stable_sort(present, &AttribSnapshot::Less);

  AttribSnapshots lost;
  // Duplicates are counted: A, A, B saved and A present leaves A, B as lost. A changed attribute
  // is lost too, as its old values find no match.
  std::ranges::set_difference(saved_, present, std::back_inserter(lost), &AttribSnapshot::Less);
  std::erase_if(lost, IsMaintainedByCallbacks);
  ApplyAttribSnapshots(entity_, lost);
}

}  // namespace mendrix
