// Copies of attributes, taken before work that would lose them and written back afterwards.
// Nothing here throws for a kernel error.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

#include "api/attrib_field.h"

namespace mendrix {

// One attribute: its definition and the values of all its fields.
class AttribSnapshot {
 public:
  explicit AttribSnapshot(MX_ATTRIB_t attrib);

  // A strict, descending order under which snapshots with equal fields are equivalent.
  bool Less(const AttribSnapshot& other) const;
  // Makes a further attribute on the entity; it never updates one that is there.
  bool ApplyTo(MX_ENTITY_t entity) const;
  MX_ATTDEF_t Definition() const { return definition_; }

 private:
  MX_ATTDEF_t definition_ = MX_ENTITY_null;
  std::vector<VHL_AttribField> fields_;
};

using AttribSnapshots = std::vector<AttribSnapshot>;

// These three append to `snapshots`.
void SnapshotEntityAttribs(MX_ENTITY_t entity, AttribSnapshots& snapshots);
// Takes the attributes of the topology's point, curve or surface, not its own, and then detaches
// that geometry without deleting it.
void SnapshotGeometryAttribsAndDetach(MX_TOPOL_t topol, AttribSnapshots& snapshots);
// Takes the attributes of a group and deletes them. False if it is no group or cannot be asked.
bool SnapshotGroupAttribs(MX_GROUP_t group, AttribSnapshots& snapshots);

// Applies them in order to the one entity, up to the first that fails.
void ApplyAttribSnapshots(MX_ENTITY_t entity, std::span<const AttribSnapshot> snapshots);

// At the end of the scope, gives a surviving entity back the attributes that it has lost or that
// have changed, except those which the application maintains through callbacks.
class ScopedAttribSnapshot {
 public:
  explicit ScopedAttribSnapshot(MX_ENTITY_t entity);
  ScopedAttribSnapshot(const ScopedAttribSnapshot&) = delete;
  ScopedAttribSnapshot& operator=(const ScopedAttribSnapshot&) = delete;
  ~ScopedAttribSnapshot();

 private:
  void RestoreLost();

  MX_ENTITY_t entity_;
  AttribSnapshots saved_;
};

}  // namespace mendrix
