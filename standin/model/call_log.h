// What the running call has done so far: the material for undoing it, for tracking it and, when it
// ends, for the partitions' own histories.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/entity.h"

namespace standin {

struct Change {
  enum class Kind { kCreated, kWritten, kDestroyed };

  Kind kind;
  Tag tag;
  std::unique_ptr<Entity> record;  // written: its earlier value; destroyed: the record itself
};

struct Event {
  enum class Kind { kDescended, kDerived, kDestroyed };

  Kind kind;
  Tag original;
  MX_CLASS_t originalClass;
  Tag product;
};

struct CallLog {
  const char* function = "";
  std::uint64_t number = 0;  // of the call within the session
  std::uint64_t epoch = 0;   // rises whenever earlier values have to be saved afresh
  std::vector<Change> changes;
  std::vector<Event> events;
  Tag placement = 0;  // the partition that was asked for the new entities
};

CallLog& RunningCall();

// Places the call's new entities and hands its changes over to the partitions. It refuses, before
// it has done anything, if another thread holds the partition of the new entities.
void CommitCall();

// Takes a tag for something that is no entity.
Tag NewTag();

// Puts a record under a tag, or none, without logging anything. The one that was there is returned.
std::unique_ptr<Entity> ExchangeRecord(Tag tag, std::unique_ptr<Entity> record);

// Drops all entities and starts the tags again.
void ClearStore();

}  // namespace standin
