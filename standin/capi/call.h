// The frame of every MX_ function, and the handling of its arguments:
//
//   MX_ERROR_t MX_FACE_ask_loops(MX_FACE_t face, int* n_loops, MX_LOOP_t** loops) {
//     return Call(__func__, [&] { HandOut(LoopsOfFace::Tags(face), n_loops, loops); });
//   }
//
// The frame undoes the model, not the outputs. So check the outputs first and hand out last.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <type_traits>
#include <vector>

#include "model/store.h"

namespace standin {

namespace detail {
MX_ERROR_t Call(const char* function, void (*run)(void*), void* work);
}

// Lets the calls wait that another thread's exclusive chain has kept out. Needs the session lock.
void NotifyChainEnded();

// Takes the session lock and runs the work as a transaction. If the work refuses, it is undone,
// the lock is released, and only then is the error callback called, which may throw. A function
// that calls the application back gathers what it needs in the frame and calls back after it.
template <class Work>
MX_ERROR_t Call(const char* function, Work work) {
  static_assert(std::is_void_v<decltype(work())>, "work fails by refusing");
  return detail::Call(
      function, [](void* erased) { (*static_cast<Work*>(erased))(); }, &work);
}

// A required input or output; refuses null.
template <class T>
const T& In(const T* pointer) {
  Require(pointer != nullptr, MX_ERROR_bad_argument);
  return *pointer;
}

template <class T>
T& Out(T* pointer) {
  Require(pointer != nullptr, MX_ERROR_bad_argument);
  return *pointer;
}

// Writes an output that the caller need not want.
template <class T>
void SetOptional(T* pointer, const std::type_identity_t<T>& value) {
  if (pointer) *pointer = value;
}

// An input array; refuses a negative count, and null unless the count is 0.
template <class T>
std::span<const T> InArray(int count, const T* items) {
  Require(count >= 0, MX_ERROR_bad_argument);
  Require(count == 0 || items != nullptr, MX_ERROR_bad_argument);
  return {items, static_cast<std::size_t>(count)};
}

// An input array of live entities of one class or family.
std::span<const Tag> InTags(int count, const Tag* tags, MX_CLASS_t wanted);

// Zeroed kernel memory, which MX_MEMORY_free releases; null for no bytes.
void* AllocateBytes(std::size_t size);

// Releases kernel memory. Null is harmless; any other stray pointer is refused.
void Free(const void* memory);

template <class T>
T* Allocate(std::size_t count) {
  return static_cast<T*>(AllocateBytes(count * sizeof(T)));
}

// The items of a container in kernel memory, converted to T; null if there are none.
template <class T, class Items>
T* KernelCopy(const Items& items) {
  T* const array = Allocate<T>(std::size(items));
  T* next = array;
  for (const auto& item : items) *next++ = static_cast<T>(item);
  return array;
}

// Gives the caller the count, which is required, and the items if `array` is not null.
template <class Items, class T>
void HandOut(const Items& items, int* count, T** array) {
  Out(count) = static_cast<int>(std::size(items));
  if (array) *array = KernelCopy<T>(items);
}

// The same for a further array that goes with one whose count has been given.
template <class Items, class T>
void HandOut(const Items& items, T** array) {
  if (array) *array = KernelCopy<T>(items);
}

// For the functions that free results: releases each array and nulls its pointer.
template <class... T>
void Release(T*&... arrays) {
  ((Free(arrays), arrays = nullptr), ...);
}

}  // namespace standin
