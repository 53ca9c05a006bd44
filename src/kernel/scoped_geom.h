// Holders of temporary geometry.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include <vormel/errors.h>
#include <vormel/types.h>

#include "api/recovery.h"

namespace mendrix {

// Deletes a surface that no face uses, or a curve that no fin or edge uses, also as its nominal
// curve. Anything else, a null or dead tag included, is left alone.
void DeleteGeomIfUnowned(MX_GEOM_t geom);

namespace detail {
void DeleteGeomAlone(MX_GEOM_t geom);
void DeleteIfAlive(MX_ENTITY_t entity);
}  // namespace detail

// Holds one tag, MX_ENTITY_null for none, and gives it to kDelete when it ends or takes another.
template <void (*kDelete)(MX_ENTITY_t)>
class ScopedTag {
 public:
  ScopedTag() = default;
  explicit ScopedTag(MX_ENTITY_t tag) : tag_(tag) {}
  ScopedTag(ScopedTag&& other) noexcept : tag_(other.Release()) {}
  ScopedTag& operator=(ScopedTag&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  ~ScopedTag() { Reset(); }

  MX_ENTITY_t Get() const { return tag_; }
  explicit operator bool() const { return tag_ != MX_ENTITY_null; }

  // The output of a function that makes the entity. Deletes what was held.
  MX_ENTITY_t& Out() {
    Reset();
    return tag_;
  }

  // Keeps the entity, and returns it.
  MX_ENTITY_t Release() noexcept { return std::exchange(tag_, MX_ENTITY_null); }

  // Deletes the entity now with `erase` and gives its code. An entity that refuses to go is still
  // held, and is tried once more as the holder ends, so that a failed deletion leaves no orphan.
  int DeleteNow(int (*erase)(MX_ENTITY_t)) {
    const int code = erase(tag_);
    if (code == MX_ERROR_none) tag_ = MX_ENTITY_null;
    return code;
  }

  void Reset(MX_ENTITY_t tag = MX_ENTITY_null) noexcept {
    const MX_ENTITY_t old = std::exchange(tag_, tag);
    if (old != MX_ENTITY_null && old != tag) CleanUp([old] { kDelete(old); });
  }

 private:
  MX_ENTITY_t tag_ = MX_ENTITY_null;
};

// A curve or surface, deleted unless topology has come to use it.
using ScopedGeomTag = ScopedTag<DeleteGeomIfUnowned>;
// A curve or surface, deleted without the geometry that it is built on.
using ScopedSingleGeomTag = ScopedTag<detail::DeleteGeomAlone>;
// Any other temporary entity: a point, a transform, a body.
using ScopedEntity = ScopedTag<detail::DeleteIfAlive>;

// Deletes each entity with `erase`, whose codes are not looked at. All are held first, and each
// that refuses to go is tried once more by its holder before this returns.
template <class Holder>
void DeleteEachHeld(std::span<const MX_ENTITY_t> entities, int (*erase)(MX_ENTITY_t)) {
  std::vector<Holder> held(entities.begin(), entities.end());
  for (Holder& entity : held) entity.DeleteNow(erase);
}

}  // namespace mendrix
