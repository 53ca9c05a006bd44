/*
 * Asks the kernel for the faces under a blend, or for the chains of blend faces, and hands the
 * answer over in containers that the caller owns. Each query has one function that keeps the
 * grouping, and the others call it and flatten its groups.
 */
#include "kernel/face/blends.h"

#include <span>

#include "api/kernel_option_defaults.h"
#include "kernel/collect.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Face {

namespace {

using FaceGroups = std::vector<std::vector<int>>;

// The numbers are copied out because the kernel's result is a local of the calling function, while
// the groups have to outlive it.
FaceGroups CopyGroups(int count, const MX_FACE_list_t* lists) {
  FaceGroups groups;
  for (const auto& [faces, faceCount] : std::span(lists, count))
    groups.emplace_back(faces, faces + faceCount);
  return groups;
}

template <class Container>
void Flatten(const FaceGroups& groups, Container& faces) {
  // Clearing comes first, so empty groups give an empty output. In a set, a face listed by two
  // groups appears once.
  faces.clear();
  for (const std::vector<int>& group : groups) AddAll(faces, group);
}

}  // namespace

int FindBlendUnders(MX_FACE_t face, double tolerance, FaceGroups& groups) {
  MX_FACE_find_blend_unders_o_t options = MX_FACE_find_blend_unders_o_defaults;
  options.tolerance = tolerance;
  KernelResult<MX_FACE_find_blend_unders_r_t, MX_FACE_find_blend_unders_r_f> result;
  if (const int code = MX_FACE_find_blend_unders(face, &options, &result)) return code;
  groups = CopyGroups(result.n_groups, result.groups);
  return MX_ERROR_none;
}

int FindBlendUndersSet(MX_FACE_t face, double tolerance, std::set<int>& unders) {
  FaceGroups groups;
  const int code = FindBlendUnders(face, tolerance, groups);
  // Flattening would empty the set, so it is skipped on failure to keep the old contents.
  if (code == MX_ERROR_none) Flatten(groups, unders);
  return code;
}

int IdentifyBlends(MX_FACE_t face, double tolerance, std::vector<int>& blends) {
  FaceGroups chains;
  const int code = IdentifyBlendsChains({face}, MX_BLEND_REQUEST_chains_through, tolerance, chains,
                                        nullptr, nullptr, MX_BLEND_SURFS_ordinary);
  // This runs after a failure too: the chains are then empty, and so the output becomes empty.
  Flatten(chains, blends);
  return code;
}

int IdentifyBlendsSet(const std::vector<int>& faces, MX_BLEND_REQUEST_t request, double tolerance,
                      std::set<int>& blends, MX_BLEND_SURFS_t surfs) {
  FaceGroups chains;
  const int code = IdentifyBlendsChains(faces, request, tolerance, chains, nullptr, nullptr, surfs);
  Flatten(chains, blends);
  return code;
}

int IdentifyBlendsChains(const std::vector<int>& faces, MX_BLEND_REQUEST_t request,
                         double tolerance, FaceGroups& chains, std::vector<double>* radii,
                         std::vector<MX_BLEND_CONVEXITY_t>* convexities, MX_BLEND_SURFS_t surfs) {
  chains.clear();
  MX_FACE_identify_blends_o_t options = MX_FACE_identify_blends_o_defaults;
  options.tolerance = tolerance;
  // A null pointer means that the caller does not want the values, and the kernel is not asked for
  // them.
  options.want_radii = radii != nullptr;
  options.want_convexities = convexities != nullptr;
  options.surfs = surfs;
  KernelOptionDefaults::FillIdentifyBlendsOptions(options);
  KernelResult<MX_FACE_identify_blends_r_t, MX_FACE_identify_blends_r_f> result;
  if (const int code =
          MX_FACE_identify_blends(CountOf(faces), faces.data(), request, &options, &result))
    return code;
  chains = CopyGroups(result.n_chains, result.chains);
  // Values are appended, so with 3 radii already held, those of 2 new chains land at indices 3 and
  // 4. Pass an empty vector to have index i match chain i.
  if (radii) AddAll(*radii, std::span(result.radii, result.n_chains));
  if (convexities) AddAll(*convexities, std::span(result.convexities, result.n_chains));
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Face
