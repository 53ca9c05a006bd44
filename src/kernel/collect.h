// The shapes that the plain kernel wrappers share, so that each of them is one line:
//
//   int AskEdgesSet(MX_FACE_t face, std::set<MX_EDGE_t>& edges) {
//     return Collect(MX_FACE_ask_edges, face, edges);
//   }
//
// Each returns the kernel's code. A `query` is a kernel function of the form (subject, outputs...),
// or a lambda of that form around one that takes more.
#pragma once

#include <set>
#include <unordered_set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/types.h>

#include "kernel/existing.h"
#include "kernel/kernel_array.h"

namespace mendrix {

// Adds a range to the end of a vector, or to a set.
template <class Container, class Range>
void AddAll(Container& container, const Range& range) {
  if constexpr (requires { typename Container::key_type; }) {
    container.insert(range.begin(), range.end());
  } else {
    container.insert(container.end(), range.begin(), range.end());
  }
}

// Adds to the end of `list`, in order, those of a range that it does not hold yet.
template <class Range>
void AppendUnique(std::vector<int>& list, const Range& range) {
  std::unordered_set<int> present(list.begin(), list.end());
  for (const int tag : range) {
    if (present.insert(tag).second) list.push_back(tag);
  }
}

// Copies the array of query(subject, &count, &array) into a vector or a set. A failure adds
// nothing.
template <class Query, class Subject, class Container>
int Collect(Query query, const Subject& subject, Container& output,
            Existing existing = Existing::kClear) {
  if (existing == Existing::kClear) output.clear();
  KernelArray<typename Container::value_type> array;
  const int code = query(subject, array.CountOut(), array.DataOut());
  if (code == MX_ERROR_none) AddAll(output, array);
  return code;
}

// Collects for each of the subjects in turn, up to the first failure.
template <class Query, class Subjects, class Container>
int CollectOfAll(Query query, const Subjects& subjects, Container& output,
                 Existing existing = Existing::kClear) {
  if (existing == Existing::kClear) output.clear();
  for (const auto& subject : subjects) {
    if (const int code = Collect(query, subject, output, Existing::kKeep)) return code;
  }
  return MX_ERROR_none;
}

// Only the length of that array; 0 on failure.
template <class Query, class Subject>
int AskCount(Query query, const Subject& subject, int& count) {
  count = 0;
  return query(subject, &count, nullptr);
}

// The one value of query(subject, &value), which is zeroed first.
template <class Query, class Subject, class Value>
int AskValue(Query query, const Subject& subject, Value& value) {
  value = Value{};
  return query(subject, &value);
}

// The one value of each of the subjects in turn, null tags included, up to the first failure.
template <class Query, class Subjects, class Container>
int AskValueOfAll(Query query, const Subjects& subjects, Container& output,
                  Existing existing = Existing::kClear) {
  if (existing == Existing::kClear) output.clear();
  for (const auto& subject : subjects) {
    typename Container::value_type value{};
    if (const int code = query(subject, &value)) return code;
    output.insert(output.end(), value);
  }
  return MX_ERROR_none;
}

// The logical of query(&logical), or of query(subject, &logical), as a bool; false on failure.
template <class Query>
int AskFlag(Query query, bool& flag) {
  flag = false;
  MX_LOGICAL_t logical = MX_LOGICAL_false;
  const int code = query(&logical);
  flag = code == MX_ERROR_none && logical == MX_LOGICAL_true;
  return code;
}

template <class Query, class Subject>
int AskFlag(Query query, const Subject& subject, bool& flag) {
  return AskFlag([&](MX_LOGICAL_t* logical) { return query(subject, logical); }, flag);
}

// The length of a container, as the kernel takes it.
template <class Container>
int CountOf(const Container& container) {
  return static_cast<int>(container.size());
}

}  // namespace mendrix
