#include "kernel/surf/intersection.h"

#include "api/scoped_mark.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/parallel_arrays.h"

namespace mendrix::ToMXApi::Surf {
namespace {

constexpr MX_SURF_intersect_surf_o_t kAnywhere{
    .o_t_version = 3, .method = MX_INTERSECT_method_default, .tolerance = 1e-5};

int FindBranches(MX_SURF_t first, MX_SURF_t second, const MX_SURF_intersect_surf_o_t& options,
                 std::vector<MX_CURVE_t>& curves, std::vector<MX_BRANCH_t>* kinds) {
  curves.clear();
  KernelArray<MX_VECTOR_t> contacts;
  ParallelArrays<MX_CURVE_t, MX_INTERVAL_t, MX_BRANCH_t> branches;
  ScopedMark mark;
  const int code = MX_SURF_intersect_surf(first, second, &options, contacts.CountOut(),
                                          contacts.DataOut(), branches.CountOut(),
                                          branches.Out<0>(), branches.Out<1>(), branches.Out<2>());
  if (code == MX_ERROR_none) branches.AppendTo(&curves, nullptr, kinds);
  return mark.RollBackOnError(code);
}

}  // namespace

int IntersectCurve(MX_SURF_t surf, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                   std::vector<MX_VECTOR_t>& positions, std::vector<MX_UV_t>& uvs,
                   std::vector<double>& params, std::vector<MX_MEETING_t>& kinds) {
  const MX_SURF_intersect_curve_o_t options{.o_t_version = 1};
  ParallelArrays<MX_VECTOR_t, MX_UV_t, double, MX_MEETING_t> found;
  ScopedMark mark;
  const int code =
      MX_SURF_intersect_curve(surf, curve, interval, &options, found.CountOut(), found.Out<0>(),
                              found.Out<1>(), found.Out<2>(), found.Out<3>());
  if (code == MX_ERROR_none) found.AppendTo(&positions, &uvs, &params, &kinds);
  return mark.RollBackOnError(code);
}

int IntersectSurfGuarded(MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                         const MX_VECTOR_t* seed, std::vector<MX_CURVE_t>& curves,
                         std::vector<MX_BRANCH_t>& kinds) {
  MX_SURF_intersect_surf_o_t options = kAnywhere;
  options.have_box = box != nullptr;
  if (box) options.box = *box;
  options.have_seed = seed != nullptr;
  if (seed) options.seed = *seed;
  return FindBranches(first, second, options, curves, &kinds);
}

int IntersectSurf(MX_SURF_t first, MX_SURF_t second, const MX_UVBOX_t* firstBox,
                  const MX_UVBOX_t* secondBox, std::vector<MX_CURVE_t>& curves) {
  MX_SURF_intersect_surf_o_t options = kAnywhere;
  options.have_uvboxes = firstBox != nullptr || secondBox != nullptr;
  if (firstBox) options.uvbox_1 = *firstBox;
  if (secondBox) options.uvbox_2 = *secondBox;
  return FindBranches(first, second, options, curves, nullptr);
}

int IntersectSurfsWithBoxes(MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                            const MX_VECTOR_t* seed, std::vector<MX_CURVE_t>& curves) {
  curves.clear();
  std::vector<MX_CURVE_t> branches;
  std::vector<MX_BRANCH_t> kinds;
  const int code = IntersectSurfGuarded(first, second, box, seed, branches, kinds);
  AppendUnique(curves, branches);
  return code;
}

int IntersectSurfsInBox(MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                        std::vector<MX_CURVE_t>& curves) {
  return IntersectSurfsWithBoxes(first, second, box, nullptr, curves);
}

int IntersectSurfsVector(MX_SURF_t first, MX_SURF_t second, std::vector<MX_CURVE_t>& curves) {
  return IntersectSurfsInBox(first, second, nullptr, curves);
}

}  // namespace mendrix::ToMXApi::Surf
