// The bracket around a risky edit: a rollback mark of the running operation.
//
//   ScopedMark mark;
//   return mark.RollBackOnError(MX_EDGE_delete(...));
#pragma once

#include <vormel/errors.h>
#include <vormel/types.h>

namespace mendrix {

class VHL_RollbackHandler;

// Releases the mark when it ends, which keeps the edit: nothing is rolled back unless asked for,
// also when an exception passes. Without a mark every member does nothing.
class ScopedMark {
 public:
  // Makes a mark only if `wanted`. None can be made outside an operation, or if the kernel refuses.
  explicit ScopedMark(bool wanted = true);
  ScopedMark(const ScopedMark&) = delete;
  ScopedMark& operator=(const ScopedMark&) = delete;
  ~ScopedMark();

  bool Exists() const { return mark_ != 0; }
  MX_PMARK_t Tag() const { return mark_; }

  // Undoes everything since the mark, which stays usable. False if that was not possible.
  bool RollBack();

  // Rolls back unless `code` is MX_ERROR_none, and returns `code`.
  int RollBackOnError(int code) {
    if (code != MX_ERROR_none) RollBack();
    return code;
  }

  // Gives the mark up before the scope ends.
  void Release();

 private:
  VHL_RollbackHandler* handler_ = nullptr;
  MX_PMARK_t mark_ = 0;
};

}  // namespace mendrix
