#include "kernel/surf/boxes.h"

#include <algorithm>
#include <array>
#include <functional>

#include <vormel/surface.h>

#include "kernel/codes.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Surf {

int AskUVBox(MX_SURF_t surf, MX_UVBOX_t& box) { return MX_SURF_ask_uvbox(surf, &box); }

int AskUVRanges(MX_SURF_t surf, MX_INTERVAL_t& uRange, MX_INTERVAL_t& vRange) {
  MX_UVBOX_t box{};
  const int code = AskUVBox(surf, box);
  uRange = {box.umin, box.umax};
  vRange = {box.vmin, box.vmax};
  return code;
}

int FindNonAlignedBox(MX_SURF_t surf, const MX_UVBOX_t& box, MX_VECTOR_t* centre, MX_VECTOR_t* axes,
                      double* extents) {
  MX_VECTOR_t middle{};
  std::array<MX_VECTOR_t, 3> directions{};
  std::array<double, 3> halfExtents{};
  const int code = MX_SURF_find_non_aligned_box(surf, box, &middle, directions.data(),
                                                halfExtents.data(), nullptr);

  std::array<std::size_t, 3> order{0, 1, 2};
  std::ranges::stable_sort(order, std::greater(),
                           [&](std::size_t axis) { return halfExtents[axis]; });
  if (centre) *centre = middle;
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    if (axes) axes[rank] = directions[order[rank]];
    if (extents) extents[rank] = 2.0 * halfExtents[order[rank]];
  }
  if (axes && Dot(axes[2], Cross(axes[0], axes[1])) < 0.0) axes[2] = -axes[2];
  return code;
}

}  // namespace mendrix::ToMXApi::Surf
