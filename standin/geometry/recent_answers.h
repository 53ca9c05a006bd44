// Answers about one curve or surface kept in memory by the numbers they were worked out from.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace standin {

// An answer that depends on nothing but the geometry, which does not change, and a few numbers is
// the same each time it is asked for. A thread keeps its latest answers by the geometry's number
// and the bits of the numbers, and gives one back when it is asked for again. Most questions are
// new, so a slot is first told apart by its hash alone, from a table small enough to stay in the
// processor's cache. Only geometry that is shared, so made whole, is kept. Where answers are asked
// for again soon after, fewer slots serve.
template <class Geometry, class Answer, int kWords, int kSlotBits = 12>
class RecentAnswers {
 public:
  using Key = std::array<std::uint64_t, kWords>;

  template <class... Values>
  static Key KeyOf(Values... values) {
    static_assert(sizeof...(Values) == kWords);
    return {std::bit_cast<std::uint64_t>(static_cast<double>(values))...};
  }

  // Whether answers about the geometry may be kept.
  static bool Keeps(const Geometry& geometry) { return !geometry.weak_from_this().expired(); }

  // The answer that `work` gives, from memory when it was asked for lately.
  template <class Work>
  Answer Find(const Geometry& geometry, const Key& key, const Work& work) {
    return Recall(geometry.Id(), key, work, [&] { return Keeps(geometry); });
  }
  // The same for the geometry with the number `id`, of which `keeps` tells whether Keeps holds.
  template <class Work>
  Answer Find(std::uint64_t id, bool keeps, const Key& key, const Work& work) {
    return Recall(id, key, work, [&] { return keeps; });
  }
  // The same, for a large answer: written into `answer`, which `work(answer)` fills.
  template <class Work>
  void FindInto(std::uint64_t id, bool keeps, const Key& key, Answer& answer, const Work& work) {
    const std::uint64_t hash = Hash(id, key);
    const std::size_t slot = hash >> (64 - kSlotBits);
    Entry& entry = entries_[slot];
    if (hashes_[slot] == hash && entry.id == id && entry.key == key) {
      answer = entry.answer;
      return;
    }
    work(answer);
    if (keeps) Store(slot, hash, id, key, answer);
  }
  // Keeps `answer` as the one to the question `key`, worked out elsewhere.
  void Keep(std::uint64_t id, bool keeps, const Key& key, const Answer& answer) {
    if (!keeps) return;
    const std::uint64_t hash = Hash(id, key);
    Store(hash >> (64 - kSlotBits), hash, id, key, answer);
  }

 private:
  template <class Work, class Keeping>
  Answer Recall(std::uint64_t id, const Key& key, const Work& work, const Keeping& keeps) {
    const std::uint64_t hash = Hash(id, key);
    const std::size_t slot = hash >> (64 - kSlotBits);
    if (hashes_[slot] == hash) {
      const Entry& entry = entries_[slot];
      if (entry.id == id && entry.key == key) return entry.answer;
    }
    const Answer answer = work();
    if (keeps()) {
      hashes_[slot] = hash;
      entries_[slot] = {id, key, answer};
    }
    return answer;
  }

  void Store(std::size_t slot, std::uint64_t hash, std::uint64_t id, const Key& key,
             const Answer& answer) {
    hashes_[slot] = hash;
    Entry& entry = entries_[slot];
    entry.id = id;
    entry.key = key;
    entry.answer = answer;
  }

  struct Entry {
    std::uint64_t id = 0;  // no geometry's
    Key key{};
    Answer answer;
  };

  static std::uint64_t Hash(std::uint64_t id, const Key& key) {
    std::uint64_t hash = id * 0x9e3779b97f4a7c15;
    for (const std::uint64_t word : key) {
      hash = (hash ^ word) * 0x9e3779b97f4a7c15;
      hash ^= hash >> 29;
    }
    return hash;
  }

  std::vector<std::uint64_t> hashes_ = std::vector<std::uint64_t>(std::size_t{1} << kSlotBits);
  std::vector<Entry> entries_ = std::vector<Entry>(std::size_t{1} << kSlotBits);
};

}  // namespace standin
