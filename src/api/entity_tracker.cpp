/*
 * Marks entities with an attribute holding their tag and the tracker's id, and later reads the
 * marks found on entities to tell what they came from. A reset fills tracked_ and classes_ and
 * sets the marks. After the modelling work, Update and UpdateForClass fill current_ and turn marks
 * into relations_, while UpdateFromBody and MakeTrackRecordsForSet use the relations that the
 * caller has entered. MakeTrackRecords then turns each connected group of relations into at most
 * one record. The destructor removes the marks.
 */
#include "api/entity_tracker.h"

#include <algorithm>
#include <iterator>

#include <vormel/attrib.h>
#include <vormel/errors.h>

#include "api/class_collection.h"
#include "api/recovery.h"
#include "kernel/body/geometry.h"
#include "kernel/collect.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

// These are positions in kMarkFields and must follow its order.
constexpr int kTagField = 0;
constexpr int kTrackerField = 1;
constexpr MX_FIELD_t kMarkFields[] = {MX_FIELD_ints, MX_FIELD_ints};
// Only these classes can carry a mark. Fins can be collected too, but their relations have to come
// from the Relate functions.
constexpr MX_CLASS_t kMarkOwners[] = {MX_CLASS_face, MX_CLASS_edge,  MX_CLASS_vertex,
                                      MX_CLASS_surf, MX_CLASS_curve, MX_CLASS_group};
constexpr MX_ATTDEF_sf_t kMarkForm{.name = "MND__INTERNAL_TRACKING_ATTRIB",
                                   .attrib_class = MX_ATTRIB_class_multiple,
                                   .n_owner_classes = std::ssize(kMarkOwners),
                                   .owner_classes = kMarkOwners,
                                   .n_fields = std::ssize(kMarkFields),
                                   .field_types = kMarkFields};

bool SurvivesRaceForAttdef(int version) { return IsVersionAtLeast(version, Release(36, 0, 0)); }
bool RecordsDeletions(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

// Ids are unique within a thread only. A tracker must be destroyed on the thread that made it, or
// its id is released from the wrong set.
thread_local std::set<int> trackerIdsInUse;

// Takes the lowest free id: with 0 and 2 in use it returns 1. Released ids are used again.
int AcquireTrackerId() {
  int id = 0;
  while (!trackerIdsInUse.insert(id).second) ++id;
  return id;
}

void ReleaseTrackerId(int id) { trackerIdsInUse.erase(id); }

bool CollectTrackable(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes,
                      std::set<MX_ENTITY_t>& entities) {
  // Cleared first, so a failed collection does not leave the previous entities behind.
  entities.clear();
  return CollectForClasses(entity, classes,
                           {MX_CLASS_vertex, MX_CLASS_edge, MX_CLASS_face, MX_CLASS_fin}, entities);
}

// The entities connected with `start`, which are all added to `seen`.
std::set<MX_ENTITY_t> RelatedGroup(const std::map<MX_ENTITY_t, std::set<MX_ENTITY_t>>& relations,
                                   MX_ENTITY_t start, std::set<MX_ENTITY_t>& seen) {
  // Walks the relations from `start` with an explicit stack. A `start` that an earlier walk has
  // reached gives an empty group.
  std::set<MX_ENTITY_t> group;
  for (std::vector<MX_ENTITY_t> pending{start}; !pending.empty();) {
    const MX_ENTITY_t entity = pending.back();
    pending.pop_back();
    if (!seen.insert(entity).second) continue;
    group.insert(entity);
    // The lookup cannot miss, because RelatePair enters both ends of a pair as keys.
    AddAll(pending, relations.at(entity));
  }
  return group;
}

// `products` includes the surviving originals.
TrackType TypeOfChange(std::size_t originals, std::size_t survivors, std::size_t products) {
  // One original that survives beside a new product is a split; if it is gone, its products are
  // derived. Two originals of which one survives as the only product are merged, but with a
  // further product they are derived.
  if (originals == 0) return TrackType::kCreated;
  if (survivors != 1) return TrackType::kDerived;
  if (originals == 1) return TrackType::kSplit;
  return products == 1 ? TrackType::kMerged : TrackType::kDerived;
}

}  // namespace

MND_Tracker::MND_Tracker(int behaviourVersion)
    : behaviourVersion_(behaviourVersion), id_(AcquireTrackerId()) {}

MND_Tracker::MND_Tracker(int behaviourVersion, MX_ENTITY_t entity, MX_CLASS_t entityClass)
    : MND_Tracker(behaviourVersion) {
  ResetFromBody(entity, {entityClass});
}

MND_Tracker::~MND_Tracker() {
  ReleaseTrackerId(id_);
  CleanUp([this] {
    RemoveTags();
    // The own id is already released, so an empty set means that no other tracker on this thread
    // still needs the marks in these parts.
    if (trackerIdsInUse.empty()) RemovePartTags();
  });
}

void MND_Tracker::ResetTrackedSet(const std::set<MX_ENTITY_t>& entities) {
  tracked_ = entities;
  // The class map must be built while the entities are alive, as the records need the classes of
  // those that vanish later.
  BuildClassMap();
  TagEntities();
}

bool MND_Tracker::ResetFromBody(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes) {
  if (!CollectTrackable(entity, classes, tracked_)) return false;
  BuildClassMap();
  TagEntities();
  return true;
}

// Stored in both directions, so that a group can be walked from any of its members. Pairs add up
// until RelateByTags clears them.
void MND_Tracker::RelatePair(MX_ENTITY_t first, MX_ENTITY_t second) {
  relations_[first].insert(second);
  relations_[second].insert(first);
}

bool MND_Tracker::RelateArrays(std::span<const MX_ENTITY_t> first,
                               std::span<const MX_ENTITY_t> second) {
  // Checked before the first pair is entered, so a mismatch leaves the relations as they were.
  if (first.size() != second.size()) return false;
  for (std::size_t index = 0; index < first.size(); ++index)
    RelatePair(first[index], second[index]);
  return true;
}

void MND_Tracker::RelateOneToMany(MX_ENTITY_t one, std::span<const MX_ENTITY_t> many) {
  for (const MX_ENTITY_t other : many) RelatePair(one, other);
}

void MND_Tracker::RelateTrackRecords(std::span<const TrackRecord> records) {
  for (const TrackRecord& record : records) {
    // Two originals and three products give six pairs, which join into a single group.
    for (const MX_ENTITY_t original : record.Originals()) {
      RelateOneToMany(original, record.Products());
    }
  }
}

bool MND_Tracker::Update(MX_ENTITY_t part, std::vector<TrackRecord>& records) {
  records.clear();
  // Takes only entities of the part that carry this tracker's id, whatever their class.
  if (!CollectTaggedEntities(part)) return false;
  RelateByTags();
  records = MakeTrackRecords();
  if (RecordsDeletions(behaviourVersion_)) AppendDeletionRecords(records);
  return true;
}

bool MND_Tracker::UpdateForClass(MX_ENTITY_t entity, MX_CLASS_t entityClass,
                                 std::vector<TrackRecord>& records) {
  records.clear();
  // Takes every entity of the class, marked or not; unlike Update, this does not report deletions.
  if (!CollectTrackable(entity, {entityClass}, current_)) return false;
  RelateByTags();
  records = MakeTrackRecords();
  return true;
}

bool MND_Tracker::UpdateFromBody(MX_ENTITY_t entity, const std::set<MX_CLASS_t>& classes,
                                 std::vector<TrackRecord>& records) {
  records.clear();
  // The marks are not read here, so relations entered by the caller stay in use.
  if (!CollectTrackable(entity, classes, current_)) return false;
  records = MakeTrackRecords();
  return true;
}

void MND_Tracker::MakeTrackRecordsForSet(const std::set<MX_ENTITY_t>& entities,
                                         std::vector<TrackRecord>& records) {
  current_ = entities;
  records = MakeTrackRecords();
}

MX_ATTDEF_t MND_Tracker::TrackingAttdef() {
  if (attdef_ != MX_ENTITY_null) return attdef_;
  if (MX_ATTDEF_find(kMarkForm.name, &attdef_) != MX_ERROR_none) return MX_ENTITY_null;
  // A search that finds nothing succeeds with a null tag, and only then is the definition created.
  if (attdef_ != MX_ENTITY_null) return attdef_;
  // Below 36.0 a failed creation means that nothing is marked, while later versions go through the
  // lookup that can find a definition made in the meantime.
  const int code = SurvivesRaceForAttdef(behaviourVersion_)
                       ? Common::FindOrCreateAttdef(kMarkForm, attdef_)
                       : MX_ATTDEF_create(&kMarkForm, &attdef_);
  if (code != MX_ERROR_none) attdef_ = MX_ENTITY_null;
  return attdef_;
}

void MND_Tracker::BuildClassMap() {
  classes_.clear();
  for (const MX_ENTITY_t entity : tracked_) classes_[entity] = Common::AskEntityClass(entity);
}

MX_CLASS_t MND_Tracker::ClassOf(MX_ENTITY_t tracked) const {
  const auto found = classes_.find(tracked);
  // An entity that was not tracked at the last reset has no class here.
  return found != classes_.end() ? found->second : MX_CLASS_none;
}

// An entity that another tracker has marked keeps that mark.
void MND_Tracker::TagEntities() {
  if (tracked_.empty() || TrackingAttdef() == MX_ENTITY_null) return;
  for (const MX_ENTITY_t entity : tracked_) {
    std::vector<MX_ATTRIB_t> marks;
    // An entity whose marks cannot be read is skipped as well, rather than marked twice.
    if (Common::AskEntityAttribs(entity, attdef_, marks) != MX_ERROR_none || !marks.empty())
      continue;
    MX_ATTRIB_t mark = MX_ENTITY_null;
    if (MX_ATTRIB_create_empty(entity, attdef_, &mark) != MX_ERROR_none) continue;
    // A mark needs both values, since readers pair them by position; a half-filled one is deleted.
    if (MX_ATTRIB_set_ints(mark, kTagField, 1, &entity) != MX_ERROR_none ||
        MX_ATTRIB_set_ints(mark, kTrackerField, 1, &id_) != MX_ERROR_none) {
      Common::DeleteEntity(mark);
    }
  }
}

bool MND_Tracker::CollectTaggedEntities(MX_ENTITY_t part) {
  current_.clear();
  std::vector<MX_ATTRIB_t> marks;
  std::vector<int> trackerIds;
  if (TrackingAttdef() == MX_ENTITY_null ||
      ToMXApi::Body::AskPartAttribs(part, attdef_, marks) != MX_ERROR_none ||
      Common::AskAttribInts(marks, kTrackerField, 0, trackerIds) != MX_ERROR_none) {
    return false;
  }
  std::vector<MX_ATTRIB_t> ownMarks;
  for (std::size_t index = 0; index < marks.size(); ++index) {
    // Pairs ids with marks by index, which relies on exactly one id in each mark.
    if (trackerIds[index] == id_) ownMarks.push_back(marks[index]);
  }
  return Common::AskAttribOwnersSet(ownMarks, current_) == MX_ERROR_none;
}

// Any tracker's mark counts. None if the marks cannot be read.
std::vector<MX_ENTITY_t> MND_Tracker::OriginalTagsOf(MX_ENTITY_t entity) {
  std::vector<MX_ATTRIB_t> marks;
  std::vector<MX_ENTITY_t> originals;
  if (TrackingAttdef() == MX_ENTITY_null ||
      Common::AskEntityAttribs(entity, attdef_, marks) != MX_ERROR_none ||
      Common::AskAttribInts(marks, kTagField, 0, originals) != MX_ERROR_none) {
    return {};
  }
  // A mark of another tracker may name an entity that is not tracked here. Marks 10 and 12 on a
  // face give just 10 if 12 is not in tracked_.
  std::erase_if(originals, [this](MX_ENTITY_t tag) { return !tracked_.contains(tag); });
  return originals;
}

void MND_Tracker::RelateByTags() {
  // Drops hand-entered relations too, so Update and UpdateForClass work from marks alone.
  relations_.clear();
  for (const MX_ENTITY_t entity : current_) {
    for (const MX_ENTITY_t original : OriginalTagsOf(entity)) {
      // A survivor's own mark names itself. If face 10 is split into 10 and 15, both marked 10,
      // only the pair 15 and 10 is entered.
      if (original != entity) RelatePair(entity, original);
    }
  }
}

// In the order of each group's lowest tag.
std::vector<TrackRecord> MND_Tracker::MakeTrackRecords() const {
  std::vector<TrackRecord> records;
  std::set<MX_ENTITY_t> seen;
  for (const auto& [entity, related] : relations_) {
    const std::set<MX_ENTITY_t> group = RelatedGroup(relations_, entity, seen);
    // `seen` is shared by all walks, so later members of a finished group give an empty set and
    // are dropped here, as is an entity related only to itself.
    if (group.size() >= 2) MakeTrackRecord(group, records);
  }
  return records;
}

void MND_Tracker::MakeTrackRecord(const std::set<MX_ENTITY_t>& group,
                                  std::vector<TrackRecord>& records) const {
  TrackRecord record;
  std::size_t survivorCount = 0;
  bool reachesCurrentSet = false;
  for (const MX_ENTITY_t entity : group) {
    const bool isOriginal = tracked_.contains(entity);
    // The tag of a deleted original stays in tracked_, so its existence has to be asked.
    const bool isSurvivor = isOriginal && Common::EntityExists(entity);
    if (isOriginal) {
      record.AddOriginal(entity);
      record.AddOriginalClass(ClassOf(entity));
    }
    // A surviving original is a product even if it lies outside the current set.
    if (isSurvivor || current_.contains(entity)) record.AddProduct(entity);
    survivorCount += isSurvivor;
    reachesCurrentSet |= current_.contains(entity);
  }
  record.SetType(TypeOfChange(record.Originals().size(), survivorCount, record.Products().size()));
  // A split with one product is just the original itself, alive and with nothing new beside it.
  const bool isUnchanged = record.Type() == TrackType::kSplit && record.ProductCount() == 1;
  // A group without a member in the current set is not reported either.
  if (reachesCurrentSet && !isUnchanged) records.push_back(std::move(record));
}

void MND_Tracker::AppendDeletionRecords(std::vector<TrackRecord>& records) const {
  std::map<MX_CLASS_t, std::vector<MX_ENTITY_t>> vanished;
  for (const MX_ENTITY_t entity : tracked_) {
    // A vanished entity with relations is left to the record of its group.
    if (!relations_.contains(entity) && !Common::EntityExists(entity)) {
      vanished[ClassOf(entity)].push_back(entity);
    }
  }
  // One record for each class: if faces 10 and 11 and edge 20 vanish, there are two records.
  for (auto& [entityClass, entities] : vanished) {
    records.push_back(TrackRecord::Deletion(std::move(entities), entityClass));
  }
}

void MND_Tracker::RemoveTags() {
  // Reads the stored tag instead of calling TrackingAttdef, so that cleaning up never creates a
  // definition.
  if (attdef_ == MX_ENTITY_null) return;
  for (const MX_ENTITY_t entity : tracked_) {
    if (Common::EntityExists(entity)) MX_ENTITY_delete_attribs(entity, attdef_, nullptr);
  }
}

// The products have inherited marks too.
void MND_Tracker::RemovePartTags() {
  if (attdef_ == MX_ENTITY_null) return;
  std::set<MX_PART_t> parts;
  // Parts are found through whichever entities of either set still exist, and the set names each
  // part once.
  for (const std::set<MX_ENTITY_t>* entities : {&tracked_, &current_}) {
    for (const MX_ENTITY_t entity : *entities) {
      MX_PART_t part = MX_ENTITY_null;
      if (Common::EntityExists(entity)) Common::AskEntityPart(entity, part);
      if (part != MX_ENTITY_null) parts.insert(part);
    }
  }
  ToMXApi::Body::DeletePartAttribs(parts, attdef_);
}

}  // namespace mendrix
