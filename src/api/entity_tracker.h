// Finding out what became of entities during work whose own tracking is lost or incomplete.
#pragma once

#include <map>
#include <set>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "api/track_record.h"
#include "api/version.h"

namespace mendrix {

// Before the work, the tracker marks the entities of interest with an attribute that holds their
// tag; the kernel carries it through splits, merges and replacements; afterwards the marks relate
// the entities found to their originals. Code that knows the relations can enter them instead.
// Each group of related entities gives one track record. The marks go with the tracker.
//
// The classes that can be collected under an entity are vertex, edge, face, fin, curve, surface and
// group. Kernel failures make a function answer false. Every `records` output is emptied first.
class MND_Tracker {
 public:
  explicit MND_Tracker(int behaviourVersion = BehaviourInEffect());
  // Tracks the entities of a class under `entity`; marks nothing if they cannot be collected.
  MND_Tracker(int behaviourVersion, MX_ENTITY_t entity, MX_CLASS_t entityClass);
  MND_Tracker(const MND_Tracker&) = delete;
  MND_Tracker& operator=(const MND_Tracker&) = delete;
  ~MND_Tracker();

  // Choose the entities to track and mark them. No classes stands for `entity` itself.
  void ResetTrackedSet(const std::set<MX_ENTITY_t>& entities);
  bool ResetFromBody(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes);

  void RelatePair(MX_ENTITY_t first, MX_ENTITY_t second);
  // Pairwise. False, relating nothing, if the lengths differ.
  bool RelateArrays(std::span<const MX_ENTITY_t> first, std::span<const MX_ENTITY_t> second);
  void RelateOneToMany(MX_ENTITY_t one, std::span<const MX_ENTITY_t> many);
  void RelateTrackRecords(std::span<const TrackRecord> records);

  // Records from the marks, which replace any relations entered. Update looks at all of the part,
  // and from release 37.0 also records the entities that vanished without a successor.
  bool Update(MX_ENTITY_t part, std::vector<TrackRecord>& records);
  bool UpdateForClass(MX_ENTITY_t entity, MX_CLASS_t entityClass,
                      std::vector<TrackRecord>& records);

  // Records from the relations entered, with the products taken from under `entity` or from a set.
  bool UpdateFromBody(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes,
                      std::vector<TrackRecord>& records);
  void MakeTrackRecordsForSet(const std::set<MX_ENTITY_t>& entities,
                              std::vector<TrackRecord>& records);

 private:
  MX_ATTDEF_t TrackingAttdef();
  void BuildClassMap();
  void TagEntities();
  bool CollectTaggedEntities(MX_ENTITY_t part);
  std::vector<MX_ENTITY_t> OriginalTagsOf(MX_ENTITY_t entity);
  void RelateByTags();
  std::vector<TrackRecord> MakeTrackRecords() const;
  void MakeTrackRecord(const std::set<MX_ENTITY_t>& group, std::vector<TrackRecord>& records) const;
  void AppendDeletionRecords(std::vector<TrackRecord>& records) const;
  MX_CLASS_t ClassOf(MX_ENTITY_t tracked) const;
  void RemoveTags();
  void RemovePartTags();

  const int behaviourVersion_;
  const int id_;  // tells this tracker's marks from those of others on the thread
  MX_ATTDEF_t attdef_ = MX_ENTITY_null;
  std::set<MX_ENTITY_t> tracked_;
  std::map<MX_ENTITY_t, MX_CLASS_t> classes_;
  std::set<MX_ENTITY_t> current_;
  std::map<MX_ENTITY_t, std::set<MX_ENTITY_t>> relations_;  // symmetric
};

}  // namespace mendrix
