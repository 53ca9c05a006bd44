/*
 * Holds the entities in a table indexed by tag and logs what the running call creates, writes and
 * destroys. A transaction that ends uncommitted undoes its share of the log, newest change first.
 * ExchangeRecord works beneath the log and is shared by creation, destruction, undoing and
 * rollback. Every such change raises a generation counter and stamps the tag with it.
 */
#include "model/store.h"

#include <utility>

#include "model/attributes.h"
#include "model/call_log.h"
#include "model/groups.h"
#include "model/session.h"

namespace standin {
namespace {

constexpr std::size_t kTagLimit = 1 << 28;

CallLog callLog;
std::uint64_t generation = 1;     // see QuietGeneration
std::uint64_t beforeChanges = 0;  // the generation before the running call's first change

// Never destroyed, so that a session may still be stopped while the program ends.
std::vector<TagKeeper*>& Keepers() {
  static auto* const keepers = new std::vector<TagKeeper*>;
  return *keepers;
}

bool IsCurve(MX_CLASS_t entityClass) {
  return (entityClass >= MX_CLASS_line && entityClass <= MX_CLASS_trcurve) ||
         entityClass == MX_CLASS_pline;
}

bool IsSurface(MX_CLASS_t entityClass) {
  return (entityClass >= MX_CLASS_plane && entityClass <= MX_CLASS_fsurf) ||
         entityClass == MX_CLASS_mesh;
}

void Undo(Change& change) {
  switch (change.kind) {
    case Change::Kind::kCreated:
    // A creation logged null and a destruction the record itself, so one swap undoes either; a
    // record that comes out is freed at once.
    case Change::Kind::kDestroyed: ExchangeRecord(change.tag, std::move(change.record)); break;
    case Change::Kind::kWritten:
      detail::changedAt[change.tag] = ++generation;
      // The value returns to the same object, so references to the entity stay good.
      detail::entityTable[change.tag]->TakeValueOf(std::move(*change.record));
      break;
  }
}

}  // namespace

namespace detail {

std::vector<Entity*> entityTable;
std::vector<std::uint64_t> changedAt;

bool IsInFamily(MX_CLASS_t entityClass, MX_CLASS_t family) {
  switch (family) {
    case MX_CLASS_entity: return entityClass != kMembershipClass;
    case MX_CLASS_topol: return entityClass >= MX_CLASS_vertex && entityClass <= MX_CLASS_region;
    case MX_CLASS_geom:
      return entityClass == MX_CLASS_point || IsCurve(entityClass) || IsSurface(entityClass);
    case MX_CLASS_curve: return IsCurve(entityClass);
    case MX_CLASS_surf: return IsSurface(entityClass);
    default: return false;
  }
}

void RefuseTag(Tag tag) {
  if (tag == 0) Refuse(MX_ERROR_unsuitable_entity);
  Refuse(IsLive(tag) ? MX_ERROR_wrong_class : MX_ERROR_dead_tag, tag);
}

Tag Create(std::unique_ptr<Entity> entity) {
  if (callLog.changes.empty()) beforeChanges = generation;
  const Tag tag = NewTag();
  entity->header = {};
  entity->header.tag = tag;
  entity->header.entityClass = entity->Class();
  // Counts as saved already: undoing the creation discards later writes too, so they need no
  // clone.
  entity->header.savedAt = callLog.epoch;
  callLog.changes.push_back({Change::Kind::kCreated, tag, nullptr});
  ExchangeRecord(tag, std::move(entity));
  return tag;
}

Entity& Write(Tag tag) {
  if (callLog.changes.empty()) beforeChanges = generation;
  // Stamped on every call, since the caller may change the entity through the reference each time.
  changedAt[tag] = ++generation;
  Entity& entity = *entityTable[tag];
  // Only the first write in an epoch saves a value. If a nested transaction raises the epoch from
  // 7 to 8, an entity saved at 7 is cloned again, so the inner work can be undone alone.
  if (entity.header.savedAt != callLog.epoch) {
    if (entity.header.partition) ChangeablePartition(entity.header.partition);
    callLog.changes.push_back({Change::Kind::kWritten, tag, entity.Clone()});
    entity.header.savedAt = callLog.epoch;
  }
  return entity;
}

}  // namespace detail

void Destroy(Tag tag) {
  // Write checks the partition's lock and saves the entity with its links before they are taken
  // apart. The loops read the lists afresh because each deletion shortens them.
  const EntityHeader& header = Write(tag).header;
  while (!header.attributes.Tags().empty()) DeleteAttribute(header.attributes.Tags().back());
  while (!header.groups.Tags().empty()) DeleteGroup(header.groups.Tags().back());
  LeaveAllGroups(tag);

  callLog.events.push_back({Event::Kind::kDestroyed, tag, header.entityClass, 0});
  // The record logged here has lost its links. Undoing puts it back first and then, from the older
  // entry made by Write, its former value.
  callLog.changes.push_back({Change::Kind::kDestroyed, tag, ExchangeRecord(tag, nullptr)});
}

// With generation 40 and a first change that makes it 41, this gives 0, which no generation
// equals, and SettledGeneration gives 40.
std::uint64_t QuietGeneration() { return callLog.changes.empty() ? generation : 0; }

std::uint64_t SettledGeneration() { return callLog.changes.empty() ? generation : beforeChanges; }

void PlaceNewEntitiesIn(Tag partition) { callLog.placement = ChangeablePartition(partition).tag; }

// Notes where the logs stand, so that a nested transaction undoes its own entries and leaves the
// outer one's.
Transaction::Transaction()
    : firstChange_(callLog.changes.size()), firstEvent_(callLog.events.size()) {
  ++callLog.epoch;
}

Transaction::~Transaction() {
  if (committed_) return;
  for (; callLog.changes.size() > firstChange_; callLog.changes.pop_back()) {
    Undo(callLog.changes.back());
  }
  if (callLog.events.size() > firstEvent_) callLog.events.resize(firstEvent_);
  // Stamps from the undone work must not count as current: the next Write has to save anew, as the
  // entries behind them are gone.
  ++callLog.epoch;
}

CallLog& RunningCall() { return callLog; }

// Marks and reports draw tags here too and leave their table entry null. An undone creation does
// not give its tag back.
Tag NewTag() {
  Require(detail::entityTable.size() < kTagLimit, MX_ERROR_out_of_memory);
  detail::entityTable.push_back(nullptr);
  detail::changedAt.push_back(generation);
  return static_cast<Tag>(detail::entityTable.size() - 1);
}

// Ownership passes both ways: the table takes `record`, and the caller gets the former one, which
// dies if the result is ignored.
std::unique_ptr<Entity> ExchangeRecord(Tag tag, std::unique_ptr<Entity> record) {
  detail::changedAt[tag] = ++generation;
  return std::unique_ptr<Entity>(std::exchange(detail::entityTable[tag], record.release()));
}

TagKeeper::TagKeeper() { Keepers().push_back(this); }

TagKeeper::~TagKeeper() { std::erase(Keepers(), this); }

void ClearStore() {
  for (TagKeeper* keeper : Keepers()) keeper->Forget();
  for (Entity* entity : detail::entityTable) delete entity;
  // One null entry makes 1 the first tag given out.
  detail::entityTable = std::vector<Entity*>(1);  // the null tag
  detail::changedAt = std::vector<std::uint64_t>(1);
  callLog = {};
  // The counter goes on rather than restarting, so a generation noted in an earlier session does
  // not recur.
  ++generation;
}

}  // namespace standin
