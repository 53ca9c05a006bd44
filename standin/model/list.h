// Linked lists of entities: an edit changes the owner and at most three members, however long the
// list is.
//
//   using LoopsOfFace = Chain<&FaceRecord::loops, &LoopRecord::inFace>;
//   LoopsOfFace::Append(face, loop);
//   for (Tag loop : LoopsOfFace::Of(face)) ...
#pragma once

#include <vector>

#include "model/store.h"

namespace standin {

template <auto kList, auto kLink>
class Chain;

template <class Owner, class Member, List Owner::*kList, Link Member::*kLink>
class Chain<kList, kLink> {
 public:
  // Looks one member ahead, so the member in hand may be removed or destroyed.
  class Iterator {
   public:
    explicit Iterator(Tag member) : member_(member), next_(member ? Next(member) : 0) {}
    Tag operator*() const { return member_; }
    Iterator& operator++() { return *this = Iterator(next_); }
    bool operator==(const Iterator& other) const { return member_ == other.member_; }

   private:
    Tag member_;
    Tag next_;
  };

  struct Range {
    Tag first;
    Iterator begin() const { return Iterator(first); }
    Iterator end() const { return Iterator(0); }
  };

  static Tag First(Tag owner) { return (Read<Owner>(owner).*kList).first; }
  static Tag Last(Tag owner) { return (Read<Owner>(owner).*kList).last; }
  static int Size(Tag owner) { return (Read<Owner>(owner).*kList).size; }
  static Tag Next(Tag member) { return (Read<Member>(member).*kLink).next; }
  static Tag Previous(Tag member) { return (Read<Member>(member).*kLink).previous; }
  static Range Of(Tag owner) { return {First(owner)}; }

  static std::vector<Tag> Tags(Tag owner) {
    std::vector<Tag> tags;
    tags.reserve(Size(owner));
    for (Tag member = First(owner); member; member = Next(member)) tags.push_back(member);
    return tags;
  }

  // Puts the member after `previous`, or first if that is 0.
  static void InsertAfter(Tag owner, Tag previous, Tag member) {
    const Tag next = previous ? Next(previous) : First(owner);
    Join(owner, previous, member);
    Join(owner, member, next);
    ++(Write<Owner>(owner).*kList).size;
  }

  static void Append(Tag owner, Tag member) { InsertAfter(owner, Last(owner), member); }

  static void Remove(Tag owner, Tag member) {
    Join(owner, Previous(member), Next(member));
    Write<Member>(member).*kLink = {};
    --(Write<Owner>(owner).*kList).size;
  }

 private:
  static void Join(Tag owner, Tag previous, Tag next) {
    (previous ? (Write<Member>(previous).*kLink).next : (Write<Owner>(owner).*kList).first) = next;
    (next ? (Write<Member>(next).*kLink).previous : (Write<Owner>(owner).*kList).last) = previous;
  }
};

}  // namespace standin
