// Sewing sheets together, always as a protected call: after a serious kernel failure the model is
// as it was. The sewn and unsewn lists are emptied first and filled on success only; an empty list
// of bodies gives MX_ERROR_no_bodies. The bodies are taken by value, so that one vector can be
// input and output.
#pragma once

#include <vector>

#include <vormel/sewing.h>
#include <vormel/types.h>

namespace mendrix {

// Something that sewing could not join. The receiver frees `entities` with MX_MEMORY_free.
using SewProblemGroup = MX_SEW_problem_group_t;

}  // namespace mendrix

namespace mendrix::ToMXApi::Body {

struct SewSettings {
  double tolerance = 0.0;
  std::vector<double> ladder;  // rising tolerances, one pass each; may be empty
  bool allowGeneral = true;
  MX_SEW_TYPE_t type = MX_SEW_TYPE_any;
  MX_SEW_DUPLICATES_t duplicates = MX_SEW_DUPLICATES_remove;
  MX_SEW_CHOICE_t choice = MX_SEW_CHOICE_any;
};

// Replaces `problems`.
int SewBodiesProtected(std::vector<int> bodies, double tolerance, const std::vector<double>& ladder,
                       bool allowGeneral, std::vector<int>& sewn, std::vector<int>& unsewn,
                       std::vector<SewProblemGroup>& problems);
// Drops the problem groups.
int SewBodiesSimple(std::vector<int> bodies, const SewSettings& settings, std::vector<int>& sewn,
                    std::vector<int>& unsewn);
// Appends to `problems`. With `makeManifold` general results are split into manifold bodies, which
// join the sewn list; before release 37.1.1 the pieces stay in their body. A split that fails is
// not reported.
int SewBodiesManifold(std::vector<int> bodies, const SewSettings& settings, bool makeManifold,
                      std::vector<int>& sewn, std::vector<int>& unsewn,
                      std::vector<SewProblemGroup>& problems);

int SewBodiesWithTolerance(std::vector<int> bodies, double tolerance, MX_SEW_TYPE_t type,
                           MX_SEW_DUPLICATES_t duplicates, std::vector<int>& sewn,
                           std::vector<int>& unsewn);

// These two sew up to the ladder's last value; an empty ladder gives MX_ERROR_bad_tolerance.
int SewBodiesWithOptions(std::vector<int> bodies, const std::vector<double>& ladder,
                         bool allowGeneral, std::vector<int>& sewn, std::vector<int>& unsewn);
int SewBodiesProtectedWithOptions(std::vector<int> bodies, const std::vector<double>& ladder,
                                  bool allowGeneral, std::vector<int>& sewn,
                                  std::vector<int>& unsewn, std::vector<SewProblemGroup>& problems);

// Tracks nothing: SewBodiesManifold with duplicates kept and the outermost or innermost of the
// sheets that compete for an edge chosen.
int SewBodiesTracked(std::vector<int> bodies, double tolerance, bool chooseOutermost,
                     bool makeManifold, std::vector<int>& sewn, std::vector<int>& unsewn,
                     std::vector<SewProblemGroup>& problems);
int SewBodiesManifoldWithOptions(std::vector<int> bodies, double tolerance, bool allowGeneral,
                                 MX_SEW_DUPLICATES_t duplicates, bool makeManifold,
                                 std::vector<int>& sewn, std::vector<int>& unsewn,
                                 std::vector<SewProblemGroup>& problems);

}  // namespace mendrix::ToMXApi::Body
