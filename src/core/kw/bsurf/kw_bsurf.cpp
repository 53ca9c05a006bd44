/*
 * Keeps the wrapper's cache and working surface in step: the cache is read from the working tag
 * when first needed, and read afresh once another surface takes that place.
 */
#include "core/kw/bsurf/kw_bsurf.h"

namespace mendrix {

KW_BSurf::~KW_BSurf() {
  if (!Keep()) DeleteRebuiltEntity();
}

bool KW_BSurf::LoadCache() {
  if (cache_) return false;
  cache_ = std::make_unique<BSurfCache>(WorkingTag());
  return true;
}

MX_BSURF_t KW_BSurf::CreateEntity(const BSurfCache* cache) {
  if (cache == nullptr) cache = cache_.get();
  return cache != nullptr ? cache->CreateBSurf() : MX_ENTITY_null;
}

bool KW_BSurf::RefreshData() {
  if (WorkingTag() == MX_ENTITY_null) return false;
  ReloadCache();
  return cache_ != nullptr;
}

void KW_BSurf::ReloadCache() {
  // LoadCache keeps a cache that is already there, so without this the old data would stay.
  DropCache();
  LoadCache();
}

void KW_BSurf::EnsureWorkingSurface() {
  if (WorkingTag() == MX_ENTITY_null) SetWorkingTag(OriginalTag());
}

void KW_BSurf::ReplaceWorkingSurface(MX_BSURF_t bsurf) {
  ReplaceWorkingEntity(bsurf);
  ReloadCache();
}

}  // namespace mendrix
