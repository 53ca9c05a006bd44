// The fixture of every test that uses the kernel, and conveniences for the stand-in's test aids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/memory.h>
#include <vormel/partition.h>
#include <vormel/standin.h>

#define ASSERT_OK(call) ASSERT_EQ((call), 0)
#define EXPECT_OK(call) EXPECT_EQ((call), 0)

namespace support {

// Runs the test in a session of its own, which starts before the members of a derived fixture are
// built and ends after they are gone. Fails a test that leaks kernel memory, leaves a mark open or
// changes a session setting.
class KernelTest : public ::testing::Test {
 protected:
  KernelTest();
  ~KernelTest() override;

  // Takes the present settings as those that the test must end with.
  void AcceptSettings();

 private:
  int allocations_ = 0;
  std::uint64_t settings_ = 0;
};

// A mark of the current partition that is deleted with its holder.
class Mark {
 public:
  Mark();
  ~Mark();
  Mark(const Mark&) = delete;
  Mark& operator=(const Mark&) = delete;

  MX_PMARK_t Tag() const { return mark_; }
  void RollBack() const;

 private:
  MX_PMARK_t mark_ = 0;
};

struct FailureOptions {
  MX_SEVERITY_t severity = MX_SEVERITY_mild;
  int after = 0;  // calls that go through first
  int times = 1;  // calls that then fail; kAlways for all
};
inline constexpr int kAlways = -1;

// Makes a kernel function fail: Fail("MX_EDGE_repair", code, {.severity = MX_SEVERITY_serious}).
void Fail(const char* function, MX_ERROR_t code, FailureOptions options = {});

// Makes the n-th kernel call from now on fail, counting from 1 and passing over releases.
void FailNthCall(int n, MX_ERROR_t code, MX_SEVERITY_t severity = MX_SEVERITY_mild);

// Drops the pending failures and returns how many calls they have hit.
int ClearFailures();

// The function of the last call that an injected failure hit; empty if none has been.
std::string LastFailed();

// The calls of one kernel function so far, or all those that FailNthCall counts.
int CallCount(const char* function = nullptr);

MX_PARTITION_t CurrentPartition();

// Of everything in the current partition, orphans included.
std::uint64_t Digest();

// Of a body or other entity with all that it is linked to.
std::uint64_t DigestOf(MX_ENTITY_t entity);

int AllocationCount();
int EntityCount(MX_CLASS_t entityClass);

// The session's comments, oldest first.
std::vector<std::string> Journal();

bool Exists(MX_ENTITY_t tag);

// MX_CLASS_none for a null or dead tag.
MX_CLASS_t ClassOf(MX_ENTITY_t tag);

// Copies and frees an array that the kernel handed out.
template <class T>
std::vector<T> Take(int count, T* array) {
  std::vector<T> items(array, array + count);
  EXPECT_OK(MX_MEMORY_free(array));
  return items;
}

// The answer of a query that ends in a count and an array of tags: Ask(MX_BODY_ask_faces, body).
template <class Query, class... Arguments>
std::vector<int> Ask(Query query, Arguments... arguments) {
  int count = 0;
  int* tags = nullptr;
  EXPECT_OK(query(arguments..., &count, &tags));
  return Take(count, tags);
}

// The answer of a call that ends in one output: Get(MX_FACE_ask_surf, face), or
// Get<double>(MX_EDGE_ask_precision, edge).
template <class T = int, class Query, class... Arguments>
T Get(Query query, Arguments... arguments) {
  T answer{};
  EXPECT_OK(query(arguments..., &answer));
  return answer;
}

}  // namespace support
