// Holders of arrays in kernel memory.
//
//   KernelArray<MX_FIN_t> fins;
//   const int code = MX_EDGE_ask_fins(edge, fins.CountOut(), fins.DataOut());
//   for (MX_FIN_t fin : fins) ...
#pragma once

#include <cstddef>
#include <utility>

namespace mendrix {

// Gives a block back to the kernel from a destructor. Null is ignored.
void FreeKernelBlock(const void* block) noexcept;

template <class Element>
class KernelArray {
 public:
  KernelArray() = default;
  // Takes over an array.
  KernelArray(Element* data, int count) : data_(data), count_(count) {}
  KernelArray(KernelArray&& other) noexcept { Swap(other); }
  KernelArray& operator=(KernelArray other) noexcept {
    Swap(other);
    return *this;
  }
  ~KernelArray() { FreeKernelBlock(data_); }

  // The outputs of a kernel query; DataOut frees what was held. Several arrays that come with one
  // count are gathered by ParallelArrays; SetCount gives an array a count that came from elsewhere.
  int* CountOut() { return &count_; }
  Element** DataOut() {
    FreeKernelBlock(std::exchange(data_, nullptr));
    return &data_;
  }
  void SetCount(int count) { count_ = count; }

  // A null array is empty whatever count came with it.
  int Count() const { return data_ != nullptr && count_ > 0 ? count_ : 0; }
  std::size_t size() const { return static_cast<std::size_t>(Count()); }
  bool empty() const { return Count() == 0; }
  Element* data() const { return data_; }
  Element* begin() const { return data_; }
  Element* end() const { return data_ + Count(); }
  Element& operator[](std::ptrdiff_t index) const { return data_[index]; }

  // Hands the array over to a new owner.
  [[nodiscard]] Element* Release() {
    count_ = 0;
    return std::exchange(data_, nullptr);
  }

 private:
  void Swap(KernelArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(count_, other.count_);
  }

  Element* data_ = nullptr;
  int count_ = 0;
};

using KernelIntArray = KernelArray<int>;

class KernelByteArray : public KernelArray<unsigned char> {
 public:
  KernelByteArray() = default;
  // Stays empty if the kernel has no memory to give.
  KernelByteArray(int count, unsigned char fill);
};

}  // namespace mendrix
