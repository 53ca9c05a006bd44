#include "core/smallent/operations/output_blocks.h"

#include <algorithm>

#include "kernel/common/memory.h"
#include "kernel/kernel_array.h"

namespace mendrix {

OutputBlocks::~OutputBlocks() {
  for (const void* block : blocks_) FreeKernelBlock(block);
}

int OutputBlocks::AllocateBytes(std::size_t size, void*& memory) {
  memory = nullptr;
  if (const int code = ToMXApi::Common::AllocMemory(size, memory)) {
    memory = nullptr;
    return code;
  }
  if (memory != nullptr) blocks_.push_back(memory);
  return MX_ERROR_none;
}

int MakeFaceArrays(const std::vector<int>& faces, const std::vector<double>& values,
                   MX_FACE_t*& faceArray, double*& valueArray) {
  faceArray = nullptr;
  valueArray = nullptr;
  if (faces.empty()) return MX_ERROR_none;
  OutputBlocks blocks;
  MX_FACE_t* madeFaces = nullptr;
  double* madeValues = nullptr;
  if (const int code = blocks.Allocate(faces.size(), madeFaces)) return code;
  if (const int code = blocks.Allocate(faces.size(), madeValues)) return code;
  std::ranges::copy(faces, madeFaces);
  for (std::size_t i = 0; i < faces.size(); ++i)
    madeValues[i] = i < values.size() ? values[i] : 0.0;
  blocks.Handover();
  faceArray = madeFaces;
  valueArray = madeValues;
  return MX_ERROR_none;
}

}  // namespace mendrix
