/*
 * Asks the kernel for the parameter lines where a surface drops below a given continuity, and
 * returns them as parallel lists, as separate u and v lists, or as counts. Every query goes
 * through AppendBreaks, which adds nothing on failure. The helpers append, so the public functions
 * start from empty lists.
 */
#include "kernel/surf/discontinuities.h"

#include <algorithm>

#include <vormel/surface.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/parallel_arrays.h"

namespace mendrix::ToMXApi::Surf {
namespace {

// Entry i of each list describes the same break. `kinds` may be null when the caller doesn't need
// it, and a null `box` searches the whole surface.
int AppendBreaks(MX_SURF_t surf, MX_CONTINUITY_t level, const MX_UVBOX_t* box,
                 std::vector<double>& params, std::vector<MX_DIRECTION_t>& directions,
                 std::vector<MX_CONTINUITY_t>* kinds) {
  const MX_SURF_find_discontinuity_o_t options{.o_t_version = 1,
                                               .level = level,
                                               .has_box = box != nullptr,
                                               .box = box ? *box : MX_UVBOX_t{}};
  ParallelArrays<double, MX_DIRECTION_t, MX_CONTINUITY_t> found;
  const int code = MX_SURF_find_discontinuity(surf, &options, found.CountOut(), found.Out<0>(),
                                              found.Out<1>(), found.Out<2>());
  if (code == MX_ERROR_none) found.AppendTo(&params, &directions, kinds);
  return code;
}

int AppendBreaksByDirection(MX_SURF_t surf, MX_CONTINUITY_t level, const MX_UVBOX_t* box,
                            std::vector<double>& uParams, std::vector<double>& vParams) {
  std::vector<double> params;
  std::vector<MX_DIRECTION_t> directions;
  const int code = AppendBreaks(surf, level, box, params, directions, nullptr);
  // After a failure `params` is empty, so the loop does nothing and the code is simply passed on.
  // Any direction other than u is filed under v.
  for (std::size_t index = 0; index < params.size(); ++index) {
    (directions[index] == MX_DIRECTION_u ? uParams : vParams).push_back(params[index]);
  }
  return code;
}

}  // namespace

int CountDiscontinuities(MX_SURF_t surf, MX_CONTINUITY_t level, int& uCount, int& vCount) {
  std::vector<double> uParams, vParams;
  const int code = AppendBreaksByDirection(surf, level, nullptr, uParams, vParams);
  // The local lists stay empty when the query fails, so both counts are then zero. Zero alone
  // doesn't prove continuity; the code must be checked too.
  uCount = CountOf(uParams);
  vCount = CountOf(vParams);
  return code;
}

int FindDiscontinuities(MX_SURF_t surf, MX_CONTINUITY_t level, std::vector<MX_CONTINUITY_t>& kinds,
                        std::vector<MX_DIRECTION_t>& directions, std::vector<double>& params) {
  kinds.clear();
  directions.clear();
  params.clear();
  return AppendBreaks(surf, level, nullptr, params, directions, &kinds);
}

int FindDiscontinuitiesInUVBox(MX_SURF_t surf, const MX_UVBOX_t& box, MX_CONTINUITY_t level,
                               std::vector<double>& uParams, std::vector<double>& vParams) {
  uParams.clear();
  vParams.clear();
  const int code = AppendBreaksByDirection(surf, level, &box, uParams, vParams);
  // Sorting is possible here because the values have already been split by direction. Sorting
  // `params` in FindDiscontinuities would break its pairing with the other two lists.
  HeapSortParams(uParams, /*ascending=*/true);
  HeapSortParams(vParams, /*ascending=*/true);
  return code;
}

int IsSmooth(MX_SURF_t surf, bool& smooth) {
  int uCount = 0, vCount = 0;
  const int code = CountDiscontinuities(surf, MX_CONTINUITY_c2, uCount, vCount);
  // Testing the code first keeps the zero counts of a failed query from passing as smooth.
  smooth = code == MX_ERROR_none && uCount + vCount == 0;
  return code;
}

bool HeapSortParams(std::vector<double>& values, bool ascending) {
  // Sorting a max-heap gives ascending order, and a descending result is that order reversed: {3,
  // 1, 2} becomes {1, 2, 3}, then {3, 2, 1}. Duplicates are kept.
  std::ranges::make_heap(values);
  std::ranges::sort_heap(values);
  if (!ascending) std::ranges::reverse(values);
  return true;
}

}  // namespace mendrix::ToMXApi::Surf
