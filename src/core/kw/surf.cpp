/*
 * Answers geometric questions about a surface through kernel calls, turning error codes into
 * false. The size measure can use a per-thread stack of scopes: constructing a ScopedSurfSize puts
 * it on top, destroying it brings the outer one back, and NonAlignedBox reads and fills the top
 * one when it is for the same surface.
 */
#include "core/kw/surf.h"

#include <cmath>

#include <vormel/errors.h>
#include <vormel/surface.h>

#include "kernel/common/entity.h"
#include "kernel/geom/range.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

thread_local ScopedSurfSize* innermostSurfSize = nullptr;

}  // namespace

ScopedSurfSize::ScopedSurfSize(MX_SURF_t surf) : surf_(surf), outer_(innermostSurfSize) {
  innermostSurfSize = this;
}

// Scopes must end in the reverse order of their construction and on the same thread, or the
// pointer would be left at a scope that is gone.
ScopedSurfSize::~ScopedSurfSize() { innermostSurfSize = outer_; }

bool KW_Surf::Eval(const MX_UV_t& uv, Vector3& point) {
  point = Vector3();
  MX_VECTOR_t position{};
  if (Surf::EvalAt(WorkingTag(), uv.u, uv.v, position) != MX_ERROR_none) return false;
  point = position;
  return true;
}

bool KW_Surf::EvalWithNormal(const MX_UV_t& uv, MX_VECTOR_t& point, Vector3& normal) {
  MX_VECTOR_t position{}, kernelNormal{};
  if (Surf::EvalWithNormal(WorkingTag(), uv.u, uv.v, position, kernelNormal) != MX_ERROR_none)
    return false;
  point = position;
  normal = Vector3(kernelNormal).Normalised();
  return true;
}

bool KW_Surf::Project(const MX_VECTOR_t& position, MX_UV_t& uv) {
  uv = {0.0, 0.0};
  MX_RANGE_record_t nearest{};
  if (Geom::RangeVector(WorkingTag(), position, nearest) != MX_ERROR_none) return false;
  uv = {nearest.end.parameters[0], nearest.end.parameters[1]};
  return true;
}

bool KW_Surf::NonAlignedBox(double& size) {
  // An inner scope for another surface hides an outer one for this surface, and then nothing is
  // remembered.
  ScopedSurfSize* const known =
      innermostSurfSize != nullptr && innermostSurfSize->surf_ == WorkingTag() ? innermostSurfSize
                                                                               : nullptr;
  if (known != nullptr && known->size_) {
    size = *known->size_;
    return true;
  }
  MX_UVBOX_t box{};
  if (Surf::AskUVBox(WorkingTag(), box) != MX_ERROR_none) return false;
  MX_VECTOR_t centre{};
  MX_VECTOR_t axes[3]{};
  double halfExtents[3]{};
  int dimension = 0;
  if (MX_SURF_find_non_aligned_box(WorkingTag(), box, &centre, axes, halfExtents, &dimension) !=
      MX_ERROR_none)
    return false;
  // Half extents of 3, 4 and 12 give sqrt(169) = 13.
  double sum = 0.0;
  for (const double extent : halfExtents) sum += extent * extent;
  size = std::sqrt(sum);
  // Reached only on success, so after a failed query the next call asks the kernel again.
  if (known != nullptr) known->size_ = size;
  return true;
}

bool KW_Surf::IsAnalytic() {
  switch (Common::AskEntityClass(WorkingTag())) {
    case MX_CLASS_plane:
    case MX_CLASS_cyl:
    case MX_CLASS_cone:
    case MX_CLASS_sphere: return true;
    default: return false;
  }
}

}  // namespace mendrix
