// A partition: the entities in it, and the history that takes it back to its marks.
//
// Each mark keeps the values, as they were at the mark, of just those entities that changed before
// the next mark was made. Every operation on marks therefore costs what changed, not what exists.
// Nothing here is undone with a call: each operation refuses before it changes anything.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <vormel/partition.h>

#include "model/entity.h"

namespace standin {

struct ChangesSinceMark {
  std::vector<Tag> deleted;
  std::vector<Tag> changed;
  std::vector<Tag> created;
};

class Partition {
 public:
  explicit Partition(Tag partitionTag);

  // The entities of a class or family, or all records, as of the last finished call, in tag order.
  std::vector<Tag> Entities(MX_CLASS_t wanted) const;
  std::vector<Tag> AllRecords() const;

  // Takes in an entity that is new or comes from another partition.
  void Admit(Tag entity);

  // Keeps an entity's earlier value if this is its first change since the current mark.
  void Remember(std::unique_ptr<Entity> earlier);

  // Lets go of an entity whose earlier value has been remembered.
  void Dismiss(const EntityHeader& entity);

  Tag InitialMark() const { return history_.begin()->first; }
  Tag CurrentMark() const { return history_.rbegin()->first; }
  bool IsAtMark() const;
  bool HasMark(Tag mark) const { return history_.contains(mark) || passedMarks_.contains(mark); }
  std::vector<Tag> Marks() const;
  Tag MarkBefore(Tag mark) const;
  ChangesSinceMark ChangesSince(Tag mark, MX_CLASS_t wanted) const;

  Tag MakeMark();
  void AdvanceMark();
  void GoToMark(Tag mark);
  void DeleteMark(Tag mark);  // not the initial one

  void SetGuard(int level);
  void GoToGuard(int level);

  const Tag tag;
  MX_PARTITION_type_t type = MX_PARTITION_type_ordinary;
  int lockHolder = 0;  // the number of the thread, or 0

 private:
  // By tag; null for an entity that was not in the partition.
  using EarlierValues = std::unordered_map<Tag, std::unique_ptr<Entity>>;
  using History = std::map<Tag, EarlierValues>;

  // The initial mark keeps no values, since nothing existed then.
  bool KeepsValues() const { return history_.size() > 1; }
  bool Holds(Tag entity) const;
  History::const_iterator PlaceInHistory(Tag mark) const;
  void FoldIntoPreceding(History::iterator mark);
  void Restore(Tag entity, std::unique_ptr<Entity> earlier);
  void DropGuardsAbove(std::size_t level);

  std::map<MX_CLASS_t, TagSet> members_;
  History history_;                 // the marks that lead to the present state
  std::map<Tag, Tag> passedMarks_;  // those that a rollback went back over, and what preceded each
  std::vector<Tag> guards_;
};

}  // namespace standin
