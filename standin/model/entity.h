// The record behind a tag. Each kind of entity defines its own, as a plain copyable struct:
//
//   struct LoopRecord : Record<LoopRecord> {
//     static constexpr MX_CLASS_t kClass = MX_CLASS_loop;
//     Tag face = 0;
//     Link inFace;
//     void Describe(Description& out) const override { out.Names(face, inFace); }
//     Tag Part() const override { return PartOf(face); }
//   };
//
// A record is copied whenever it is about to change, so it must be small: long lists are linked
// (model/list.h) and bulky values are immutable and shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "model/refusal.h"
#include "model/tag_collections.h"

namespace standin {

// The head of a linked list of entities, held by the list's owner.
struct List {
  Tag first = 0;
  Tag last = 0;
  int size = 0;
};

// A member's place in a list; 0 at either end.
struct Link {
  Tag previous = 0;
  Tag next = 0;
};

// What a record says of its content. Everything goes into the digest; the entities that it names
// also go with it when its body changes partition.
class Description {
 public:
  // Tags (0 is allowed), lists, links and vectors of tags.
  template <class... Items>
  Description& Names(const Items&... items) {
    (Name(items), ...);
    return *this;
  }

  // Numbers, flags and enumerators.
  template <class... Items>
  Description& Values(Items... items) {
    static_assert((std::is_scalar_v<Items> && ...));
    (Bytes(&items, sizeof items), ...);
    return *this;
  }

  // Raw content, which must have no padding.
  Description& Bytes(const void* data, std::size_t size);

  std::uint64_t Hash() const { return hash_; }
  const std::vector<Tag>& Named() const { return named_; }

 private:
  void Name(Tag tag);
  void Name(const List& list) { Names(list.first, list.last).Values(list.size); }
  void Name(const Link& link) { Names(link.previous, link.next); }
  void Name(const std::vector<Tag>& tags);

  std::uint64_t hash_ = 0;
  std::vector<Tag> named_;
};

// The store's own share of every record. Create() starts it afresh, so a record can be copied
// into a new entity as it stands.
struct EntityHeader {
  Tag tag = 0;
  MX_CLASS_t entityClass = 0;
  Tag partition = 0;          // 0 for the session's entities, and until the creating call ends
  std::uint64_t savedAt = 0;  // the transaction that last saved the earlier value
  int identifier = 0;         // overrides the usual one while the entity is in `identifiedIn`
  Tag identifiedIn = 0;
  RareTags attributes;
  RareTags memberships;
  RareTags groups;  // of a body
};

struct Entity {
  virtual ~Entity() = default;

  // Asked once, on creation. Each class has one record type; a record type may serve several.
  virtual MX_CLASS_t Class() const = 0;

  // Gives every field of the record.
  virtual void Describe(Description& out) const = 0;

  // The body that the entity belongs to (itself, for a body), or 0.
  virtual Tag Part() const { return 0; }

  // MX_ENTITY_delete: destroys the entity with all that goes with it, or refuses (the default).
  virtual void Delete() const;

  virtual std::unique_ptr<Entity> Clone() const = 0;
  virtual void TakeValueOf(Entity&& earlier) = 0;

  EntityHeader header;
};

// The base of a record type. `Self::kClass` is its class; a type that serves all classes of a
// family (every curve, say) gives the family there and overrides Class().
template <class Self, class Base = Entity>
struct Record : Base {
  MX_CLASS_t Class() const override { return Self::kClass; }
  std::unique_ptr<Entity> Clone() const override {
    return std::make_unique<Self>(static_cast<const Self&>(*this));
  }
  void TakeValueOf(Entity&& earlier) override {
    static_cast<Self&>(*this) = std::move(static_cast<Self&>(earlier));
  }
};

}  // namespace standin
