/*
 * Replaces the surfaces inside a ScopedMark, so that a result which may not stay is rolled back
 * before the code is returned. ReplaceSurfs makes one ReplaceAttempt, or a second and more
 * permissive one where the rules and the first allow it, and Conclude judges the attempts still in
 * the model. Tracking is recorded only after the verdict and the smooth edges have passed.
 */
#include "kernel/face/replace_surfs.h"

#include <algorithm>
#include <span>

#include "api/scoped_mark.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/face/replace_attempt.h"

namespace mendrix::ToMXApi::Face {

namespace {

ReplaceReport ReportOn(const ReplaceAttempt& attempt) {
  if (attempt.Verdict() == MX_ERROR_none) return {};
  if (attempt.KernelCode() != MX_ERROR_none) return {MX_LOCAL_failed, {}};
  return {attempt.Result().status, {attempt.Blamed().begin(), attempt.Blamed().end()}};
}

// The verdict on the last of the attempts that are still in the model, given oldest first.
int Conclude(const std::vector<const ReplaceAttempt*>& attempts, const std::vector<int>& faces,
             const ReplaceRules& rules) {
  if (const int code = attempts.back()->Verdict()) return code;
  // Oldest first, because the second attempt starts from the edges that the first one left.
  for (const ReplaceAttempt* attempt : attempts) attempt->FollowSmoothEdges(rules);
  if (!KeptSmoothEdges(rules)) return kGoalNotReached;
  for (const ReplaceAttempt* attempt : attempts) attempt->RecordTracking();
  RecordReplacedFaces(faces);
  return MX_ERROR_none;
}

}  // namespace

int ReplaceSurfs(const std::vector<int>& faces, const std::vector<int>& surfs,
                 const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                 MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules,
                 ReplaceReport* report) {
  const NewSurfs given{faces, surfs, senses};
  ScopedMark mark;
  const ReplaceAttempt first(given, tolerance, options, rules);
  if (report) *report = ReportOn(first);

  int code = MX_ERROR_none;
  if (rules.retryLeniently && first.MayRetryLeniently()) {
    // Without this the second attempt would build on the faulty result. When that result is kept
    // instead, Conclude needs both attempts to follow the edges through.
    if (!rules.acceptFaultyFaces) mark.RollBack();
    options.strictness = MX_REPLACE_permissive;
    const ReplaceAttempt second(given, tolerance, options, {.noGroups = true});
    code = rules.acceptFaultyFaces ? Conclude({&first, &second}, faces, rules)
                                   : Conclude({&second}, faces, rules);
  } else {
    code = Conclude({&first}, faces, rules);
  }
  if (!ResultStands(code, rules)) mark.RollBack();
  return code;
}

void CollectReplaceResults(const MX_TOPOL_track_r_t& tracking, std::vector<int>& edges) {
  for (const auto& record : std::span(tracking.track_records, tracking.n_track_records)) {
    const std::span originals(record.original_topols, record.n_original_topols);
    const auto isOriginal = [&](int edge) { return std::ranges::count(originals, edge) != 0; };
    // With edges 5 and 8, a record that turns 5 into 11 and 12 leaves 8, 11 and 12. A later record
    // may replace 11 in turn.
    if (std::erase_if(edges, isOriginal) != 0)
      AddAll(edges, std::span(record.product_topols, record.n_product_topols));
  }
}

}  // namespace mendrix::ToMXApi::Face
