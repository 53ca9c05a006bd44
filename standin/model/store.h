// The entities of the session, by tag. Everything here needs the call frame (capi/call.h), which
// holds the session lock and makes the work a transaction.
//
// A reference from Read() or Write() sees later changes and stays valid until the call ends, even
// if the entity is destroyed; only undoing the entity's creation ends it sooner.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/entity.h"

namespace standin {

namespace detail {
extern std::vector<Entity*> entityTable;      // by tag; null where the entity is dead
extern std::vector<std::uint64_t> changedAt;  // by tag; see ChangedAt
bool IsInFamily(MX_CLASS_t entityClass, MX_CLASS_t family);
[[noreturn]] void RefuseTag(Tag tag);
Tag Create(std::unique_ptr<Entity> entity);
Entity& Write(Tag tag);
}  // namespace detail

// Whether `wanted` is that class or one of its families (entity, topology, curve, ...).
inline bool IsKindOf(MX_CLASS_t entityClass, MX_CLASS_t wanted) {
  return entityClass == wanted || detail::IsInFamily(entityClass, wanted);
}

// The record of a live entity of that type, else null.
template <class T = Entity>
const T* Find(Tag tag) {
  const auto index = static_cast<std::size_t>(tag);
  const Entity* entity = index < detail::entityTable.size() ? detail::entityTable[index] : nullptr;
  if constexpr (!std::is_same_v<T, Entity>) {
    if (entity && !IsKindOf(entity->header.entityClass, T::kClass)) return nullptr;
  }
  return static_cast<const T*>(entity);
}

inline bool IsLive(Tag tag) { return Find(tag) != nullptr; }

// Refuses a null or dead tag and one of another class, so it also serves to check an argument.
template <class T = Entity>
const T& Read(Tag tag) {
  const T* record = Find<T>(tag);
  if (!record) detail::RefuseTag(tag);
  return *record;
}

// As Read(), after saving the earlier value for undoing. Do not write through the reference once
// a Transaction has begun or been undone since: ask again.
template <class T = Entity>
T& Write(Tag tag) {
  Read<T>(tag);
  return static_cast<T&>(detail::Write(tag));
}

// Rises with every change to the entities. It is 0 while the running call has changes of its own,
// since a reference from Write() may yet alter an entity unseen. A value worked out from entities
// while it was some other number is theirs for as long as the number stays.
std::uint64_t QuietGeneration();

// The generation before the running call's first change, or the quiet one. Each entity that a
// reference from Write() may yet alter has changed since.
std::uint64_t SettledGeneration();

// A keeper of values worked out from entities, by tag. Clearing the store empties every keeper:
// the entities are gone, and a tag of the next model names another. Letting go of the values
// before that model is made leaves their room to it.
class TagKeeper {
 public:
  TagKeeper(const TagKeeper&) = delete;
  TagKeeper& operator=(const TagKeeper&) = delete;

  virtual void Forget() = 0;

 protected:
  TagKeeper();
  ~TagKeeper();
};

// The generation at which the entity was last made, written, put back or ended; above every
// generation for a tag that is not in use since the store was cleared. A value read from entities
// while the generation was quiet is theirs for as long as none of them has changed since.
inline std::uint64_t ChangedAt(Tag tag) {
  const auto index = static_cast<std::size_t>(tag);
  return index < detail::changedAt.size() ? detail::changedAt[index] : UINT64_MAX;
}

// Makes an entity. When the call ends it joins the partition of the entities that the call
// changed, or the thread's current partition if it changed none.
template <class T>
Tag Create(T record = {}) {
  return detail::Create(std::make_unique<T>(std::move(record)));
}

// Ends this one entity, with its attributes, its places in groups and, for a body, its groups.
// Taking it out of lists and other records is the caller's business.
void Destroy(Tag tag);

inline MX_CLASS_t ClassOf(Tag tag) { return Read(tag).header.entityClass; }

// Whether the tag is live and of that class or family.
inline bool Is(Tag tag, MX_CLASS_t wanted) { return IsLive(tag) && IsKindOf(ClassOf(tag), wanted); }

// Returns the tag if Is(tag, wanted), and refuses otherwise.
inline Tag Checked(Tag tag, MX_CLASS_t wanted) {
  if (!Is(tag, wanted)) detail::RefuseTag(tag);
  return tag;
}

// The body of an entity; 0 if it has none, or for a null or dead tag.
inline Tag PartOf(Tag tag) { return IsLive(tag) ? Read(tag).Part() : 0; }

// Sends the entities that this call creates to the given partition.
void PlaceNewEntitiesIn(Tag partition);

// A piece of work inside a call that is undone unless it is committed. Transactions nest, and
// must end in the reverse order of their beginning.
class Transaction {
 public:
  Transaction();
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Keeps the work, as part of the enclosing transaction.
  void Commit() { committed_ = true; }

 private:
  std::size_t firstChange_;
  std::size_t firstEvent_;
  bool committed_ = false;
};

// Runs the work and tells whether it was kept. It is undone if it refuses or returns false.
template <class Work>
bool Try(Work&& work) {
  Transaction transaction;
  try {
    if constexpr (std::is_void_v<decltype(work())>) {
      work();
    } else if (!work()) {
      return false;
    }
  } catch (const Refusal&) {
    return false;
  }
  transaction.Commit();
  return true;
}

}  // namespace standin
