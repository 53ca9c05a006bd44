// Gathering the numbers 0 to n - 1 into sets.
#pragma once

#include <algorithm>
#include <numeric>
#include <vector>

namespace standin {

class DisjointSets {
 public:
  explicit DisjointSets(std::size_t count) : parents_(count) {
    std::iota(parents_.begin(), parents_.end(), 0);
  }

  // The least number of the set.
  int Find(int member) {
    while (parents_[member] != member) {
      parents_[member] = parents_[parents_[member]];
      member = parents_[member];
    }
    return member;
  }

  void Unite(int first, int second) {
    first = Find(first);
    second = Find(second);
    parents_[std::max(first, second)] = std::min(first, second);
  }

  // Each ascending, in the order of their least numbers.
  std::vector<std::vector<int>> Sets() {
    std::vector<std::vector<int>> sets;
    std::vector<std::size_t> place(parents_.size());
    for (int member = 0; member < std::ssize(parents_); ++member) {
      if (Find(member) == member) {
        place[member] = sets.size();
        sets.emplace_back();
      }
      sets[place[Find(member)]].push_back(member);
    }
    return sets;
  }

 private:
  std::vector<int> parents_;
};

}  // namespace standin
