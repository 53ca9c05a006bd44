/*
 * Keeps a partition's tags by class and, under each mark after the initial one, the earlier values
 * of what changed while that mark was current. Remember, Admit and Dismiss feed the newest mark as
 * entities change, come and go. Rolling back restores those values from the newest mark to the one
 * wanted, while deleting or advancing a mark folds its values into the mark before. A null earlier
 * value stands for an entity that was absent.
 */
#include "model/partition.h"

#include <algorithm>
#include <iterator>

#include "model/call_log.h"
#include "model/store.h"

namespace standin {

Partition::Partition(Tag partitionTag) : tag(partitionTag) { MakeMark(); }

std::vector<Tag> Partition::Entities(MX_CLASS_t wanted) const {
  std::vector<Tag> entities;
  for (const auto& [entityClass, tags] : members_) {
    if (!IsKindOf(entityClass, wanted)) continue;
    // Each class adds an ascending run, which is merged with what is there: 3, 9 followed by 5
    // gives 3, 5, 9.
    const auto earlier = std::ssize(entities);
    tags.AppendTo(entities);
    std::inplace_merge(entities.begin(), entities.begin() + earlier, entities.end());
  }
  return entities;
}

std::vector<Tag> Partition::AllRecords() const {
  std::vector<Tag> records;
  for (const auto& [entityClass, tags] : members_) tags.AppendTo(records);
  std::sort(records.begin(), records.end());
  return records;
}

void Partition::Admit(Tag entity) {
  EntityHeader& header = detail::entityTable[entity]->header;
  header.partition = tag;
  members_[header.entityClass].Add(entity);
  // An entity that left and came back since the mark already has an entry, which try_emplace
  // leaves alone, so it still counts as present at the mark.
  if (KeepsValues()) history_.rbegin()->second.try_emplace(entity);
}

void Partition::Remember(std::unique_ptr<Entity> earlier) {
  const Tag entity = earlier->header.tag;
  if (KeepsValues()) history_.rbegin()->second.try_emplace(entity, std::move(earlier));
}

// Remember must come first: for an entity new since the mark it leaves the null entry, which is
// then erased here. In the other order a value would be stored as if the entity had existed at the
// mark.
void Partition::Dismiss(const EntityHeader& entity) {
  members_[entity.entityClass].Remove(entity.tag);

  // What came and went since the mark leaves no trace.
  EarlierValues& values = history_.rbegin()->second;
  const auto earlier = values.find(entity.tag);
  if (earlier != values.end() && !earlier->second) values.erase(earlier);
}

bool Partition::IsAtMark() const {
  if (KeepsValues()) return history_.rbegin()->second.empty();
  return std::all_of(members_.begin(), members_.end(),
                     [](const auto& ofClass) { return ofClass.second.IsEmpty(); });
}

std::vector<Tag> Partition::Marks() const {
  std::vector<Tag> marks;
  for (const auto& [mark, values] : history_) marks.push_back(mark);
  for (const auto& [mark, preceding] : passedMarks_) marks.push_back(mark);
  std::sort(marks.begin(), marks.end());
  return marks;
}

Tag Partition::MarkBefore(Tag mark) const {
  if (passedMarks_.contains(mark)) return passedMarks_.at(mark);
  return mark == InitialMark() ? 0 : std::prev(history_.find(mark))->first;
}

ChangesSinceMark Partition::ChangesSince(Tag mark, MX_CLASS_t wanted) const {
  ChangesSinceMark changes;
  if (mark == InitialMark()) {
    changes.created = Entities(wanted);
    return changes;
  }
  std::map<Tag, const Entity*> atMark;
  // Goes from the oldest mark to the newest, so the first entry met is the state at `mark`. If
  // entity 30 is null under mark 20 and has a value under mark 40, the changes since 20 list it as
  // created.
  for (auto later = PlaceInHistory(mark); later != history_.end(); ++later) {
    for (const auto& [entity, earlier] : later->second) atMark.try_emplace(entity, earlier.get());
  }
  for (const auto& [entity, earlier] : atMark) {
    if (earlier && IsKindOf(earlier->header.entityClass, wanted)) {
      (Holds(entity) ? changes.changed : changes.deleted).push_back(entity);
    } else if (!earlier && Holds(entity) && Is(entity, wanted)) {
      changes.created.push_back(entity);
    }
  }
  return changes;
}

// A new tag exceeds all earlier ones, so the map's order is the order of making and the new mark
// becomes the current one.
Tag Partition::MakeMark() { return history_.try_emplace(history_.end(), NewTag())->first; }

void Partition::AdvanceMark() {
  Require(KeepsValues(), MX_ERROR_request_refused);
  FoldIntoPreceding(std::prev(history_.end()));
}

void Partition::GoToMark(Tag mark) {
  // Everything that could refuse is checked before the first record is restored.
  for (auto later = PlaceInHistory(mark); later != history_.end(); ++later) {
    for (const auto& [entity, earlier] : later->second) {
      const bool isInOtherPartition = IsLive(entity) && !Holds(entity);
      Require(!isInOtherPartition, MX_ERROR_request_refused, entity);
    }
  }
  // Newest first, so the oldest value of an entity is the last put back. Going from 40 to 20 by
  // way of 30 notes 30 as preceding 40 and 20 as preceding 30; mark 20 stays, emptied, as the
  // current one.
  while (true) {
    const auto newest = std::prev(history_.end());
    for (auto& [entity, earlier] : newest->second) Restore(entity, std::move(earlier));
    newest->second = EarlierValues();
    if (newest->first == mark) break;
    passedMarks_[newest->first] = std::prev(newest)->first;
    history_.erase(newest);
  }
  // The initial mark has no values to restore from, so what remains is removed outright.
  if (mark == InitialMark()) {
    for (Tag entity : AllRecords()) Restore(entity, nullptr);
  }
}

void Partition::DeleteMark(Tag mark) {
  // Looked up while the mark still exists, so that passed marks that followed it can be linked to
  // the one before.
  const Tag preceding = MarkBefore(mark);
  for (auto& [passed, itsPreceding] : passedMarks_) {
    if (itsPreceding == mark) itsPreceding = preceding;
  }
  if (passedMarks_.erase(mark)) return;
  const auto place = history_.find(mark);
  FoldIntoPreceding(place);
  history_.erase(place);
}

void Partition::SetGuard(int level) {
  Require(level >= 0 && level <= std::ssize(guards_) + 1, MX_ERROR_bad_argument);
  // With three guards, level 2 drops the second and third and makes a new second; level 0 drops
  // them all.
  DropGuardsAbove(std::max(level - 1, 0));
  if (level > 0) guards_.push_back(MakeMark());
}

void Partition::GoToGuard(int level) {
  Require(level >= 1 && level <= std::ssize(guards_), MX_ERROR_bad_argument);
  GoToMark(guards_[level - 1]);
  DropGuardsAbove(level);
}

bool Partition::Holds(Tag entity) const {
  return IsLive(entity) && Read(entity).header.partition == tag;
}

Partition::History::const_iterator Partition::PlaceInHistory(Tag mark) const {
  const auto place = history_.find(mark);
  Require(place != history_.end(), MX_ERROR_not_supported);  // that would be rolling forward
  return place;
}

void Partition::FoldIntoPreceding(History::iterator mark) {
  const auto preceding = std::prev(mark);
  // Values folded into the initial mark are simply discarded, since going back there removes every
  // record anyway.
  if (preceding != history_.begin()) {
    const bool isCurrent = mark->first == CurrentMark();
    for (auto& [entity, earlier] : mark->second) {
      const auto kept = preceding->second.try_emplace(entity, std::move(earlier)).first;
      // An entity that came after the preceding mark and is gone again needs no entry. This holds
      // only when folding the current mark: a later mark could still bring the entity back, and
      // the null entry is then needed to remove it.
      if (isCurrent && !kept->second && !Holds(entity)) preceding->second.erase(kept);
    }
  }
  mark->second = EarlierValues();
}

void Partition::Restore(Tag entity, std::unique_ptr<Entity> earlier) {
  const Entity* const restored = earlier.get();
  // Swaps the table entry directly, without an entry in the call log, so a failing call does not
  // undo it.
  const std::unique_ptr<Entity> present = ExchangeRecord(entity, std::move(earlier));
  if (restored && !present) members_[restored->header.entityClass].Add(entity);
  if (present && !restored) members_[present->header.entityClass].Remove(entity);
}

void Partition::DropGuardsAbove(std::size_t level) {
  for (; guards_.size() > level; guards_.pop_back()) {
    // The mark may have been deleted on its own already.
    if (HasMark(guards_.back())) DeleteMark(guards_.back());
  }
}

}  // namespace standin
