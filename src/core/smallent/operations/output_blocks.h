// The kernel memory of an output, which goes to the caller only when every block of it could be
// had: until Handover, the holder gives back each block that it took.
#pragma once

#include <cstddef>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class OutputBlocks {
 public:
  OutputBlocks() = default;
  OutputBlocks(const OutputBlocks&) = delete;
  OutputBlocks& operator=(const OutputBlocks&) = delete;
  ~OutputBlocks();

  // An array of `count` elements; null, as the kernel gives it, for none. On failure `array` is
  // null and the code is the allocation's.
  template <class Element>
  int Allocate(std::size_t count, Element*& array) {
    void* memory = nullptr;
    const int code = AllocateBytes(count * sizeof(Element), memory);
    array = static_cast<Element*>(memory);
    return code;
  }

  // The blocks are the caller's now.
  void Handover() { blocks_.clear(); }

 private:
  int AllocateBytes(std::size_t size, void*& memory);

  std::vector<void*> blocks_;
};

// The faces and their values in two arrays of kernel memory, both null for none. On a failed
// allocation both are null and the code is the allocation's.
int MakeFaceArrays(const std::vector<int>& faces, const std::vector<double>& values,
                   MX_FACE_t*& faceArray, double*& valueArray);

}  // namespace mendrix
