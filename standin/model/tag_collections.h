// Collections of tags that weigh little, for the places where every entity pays for them.
#pragma once

#include <bit>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "model/refusal.h"

namespace standin {

// A list that is nearly always empty, and then takes one pointer.
class RareTags {
 public:
  RareTags() = default;
  RareTags(RareTags&&) = default;
  RareTags(const RareTags& other)
      : tags_(other.tags_ ? std::make_unique<std::vector<Tag>>(*other.tags_) : nullptr) {}
  RareTags& operator=(RareTags other) {
    tags_ = std::move(other.tags_);
    return *this;
  }

  // In the order of adding. Valid until the list changes.
  const std::vector<Tag>& Tags() const {
    static const std::vector<Tag> kNone;
    return tags_ ? *tags_ : kNone;
  }

  void Add(Tag tag) {
    if (!tags_) tags_ = std::make_unique<std::vector<Tag>>();
    tags_->push_back(tag);
  }
  void Remove(Tag tag) {
    if (tags_) std::erase(*tags_, tag);
  }

 private:
  std::unique_ptr<std::vector<Tag>> tags_;
};

// A set of tags that come in runs, as bits.
class TagSet {
 public:
  bool IsEmpty() const { return words_.empty(); }

  void Add(Tag tag) { words_[tag / kWordBits] |= BitOf(tag); }
  void Remove(Tag tag) {
    const auto word = words_.find(tag / kWordBits);
    if (word != words_.end() && (word->second &= ~BitOf(tag)) == 0) words_.erase(word);
  }

  // Ascending.
  void AppendTo(std::vector<Tag>& tags) const {
    for (const auto& [index, word] : words_) {
      for (std::uint64_t rest = word; rest != 0; rest &= rest - 1) {
        tags.push_back(index * kWordBits + std::countr_zero(rest));
      }
    }
  }

 private:
  static constexpr int kWordBits = 64;
  static std::uint64_t BitOf(Tag tag) { return std::uint64_t{1} << (tag % kWordBits); }

  std::map<int, std::uint64_t> words_;  // none is zero
};

}  // namespace standin
