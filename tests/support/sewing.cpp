/*
 * Makes one sewing call and gathers its output arrays into vectors, with the kernel's error code
 * beside them.
 */
#include "support/sewing.h"

namespace support {

Sewn Sew(const Tags& sheets, double tolerance, const MX_BODY_sew_bodies_o_t& options) {
  int sewnCount = 0, unsewnCount = 0, problemCount = 0;
  MX_BODY_t *sewn = nullptr, *unsewn = nullptr;
  MX_SEW_problem_group_t* groups = nullptr;
  Sewn result;
  result.code =
      MX_BODY_sew_bodies(static_cast<int>(sheets.size()), sheets.data(), tolerance, &options,
                         &sewnCount, &sewn, &unsewnCount, &unsewn, &problemCount, &groups);
  result.bodies = Take(sewnCount, sewn);
  result.unsewn = Take(unsewnCount, unsewn);
  // Each problem group has an entity array of its own, which is taken separately from the array of
  // groups.
  for (const MX_SEW_problem_group_t& group : Take(problemCount, groups)) {
    result.problems.push_back({group.problem, Take(group.n_entities, group.entities)});
  }
  return result;
}

}  // namespace support
