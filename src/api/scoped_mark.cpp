/*
 * Ties a rollback mark to a scope through the current rollback handler, which does the kernel
 * work.
 */
#include "api/scoped_mark.h"

#include <utility>

#include "api/recovery.h"
#include "api/rollback_handler.h"

namespace mendrix {

ScopedMark::ScopedMark(bool wanted) : handler_(wanted ? GetCurrentRollbackHandler() : nullptr) {
  if (handler_ != nullptr) handler_->MakePmark(mark_);
}

ScopedMark::~ScopedMark() {
  CleanUp([this] { Release(); });
}

bool ScopedMark::RollBack() { return Exists() && handler_->RollBackToPmark(mark_); }

void ScopedMark::Release() {
  // Cleared before the handler runs, so the destructor does not release the mark twice.
  if (Exists()) handler_->ReleasePmark(std::exchange(mark_, 0));
}

}  // namespace mendrix
