/*
 * Sews healed sheets in repeated passes, then hands the survivors to a final sewing that climbs a
 * ladder of tolerances. Bodies are first sorted into slivers, others, faulty and grave; the clean
 * ones go through the passes, and the rest wait for the ladder or are returned as they are. The
 * latest faults live in sewFaults_ and the outcome in resultBodies_, both shared by the steps, so
 * each step frees the old faults before it stores new ones. The sewing mode and token must be set
 * before the first pass, because both kernel wrappers read the mode to decide whether duplicates
 * are taken out first.
 */
#include <algorithm>
#include <numeric>

#include <vormel/errors.h>
#include <vormel/faults.h>
#include <vormel/sewing.h>

#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/smallent/operations/narrow_feature_finds.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

// Whether sewing first sets aside bodies that lie on others.
const VersionedInt kSeparatesDuplicates(0, {{0, Release(29, 0, 0)}, {1, Release(29, 1, 0)}});

// From this release a sheet with faults that sewing cannot mend is returned unsewn, last.
bool SetsGraveSheetsAside() { return BehaviourAtLeast(Release(37, 1, 1)); }
// From this release loops that bound no single region make a sheet faulty.
bool CountsInconsistentLoops() { return BehaviourAtLeast(Release(36, 1, 5)); }
// From this release general results of sewing are split into manifold bodies.
bool SewsManifold() { return BehaviourAtLeast(Release(33, 1, 8)); }
// From this release the ladder ends at the tolerance itself, not half as much again above it.
bool EndsLadderAtTolerance() { return BehaviourAtLeast(Release(33, 1, 4)); }
// From this release bodies made of slivers alone are deleted when others remain.
bool DeletesSliverBodies() { return BehaviourAtLeast(Release(31, 0, 0)); }

// Sewing stops once this many passes have not closed every gap.
constexpr int kMostSewingPasses = 10000;
// A body of more faces than this is never taken for a heap of slivers.
constexpr int kMostSliverBodyFaces = 20;

// What sewing answers when it had nothing to do, or found nothing to sew.
bool IsHarmlessSewingCode(int code) {
  return code == MX_ERROR_unsuitable_entities || code == MX_ERROR_no_bodies;
}

// False for an empty list, so a sewing that reports nothing counts as having no gap left. Other
// kinds of problem do not keep the passes going.
bool HasOpenGap(const std::vector<SewProblemGroup>& faults) {
  return std::ranges::any_of(faults, [](const SewProblemGroup& fault) {
    return fault.problem == MX_SEW_PROBLEM_open_gap;
  });
}

// The two lists must be different vectors, since inserting a vector's own range into itself is
// undefined.
void Append(std::vector<int>& to, const std::vector<int>& from) {
  to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

// The mode has to be set first, as SewManifold and SewProtected both test it for 2. The bool from
// SewHealedSheets is not passed on: when sewing fails, the bodies are still handed back through
// resultBodies_, and the code stays MND_ERROR_no_errors.
int VHL_BodyHealAndSew::SewBodies(std::vector<int> healed, double duplicateTolerance) {
  sewMode_ = kSeparatesDuplicates.Select().value == 1 ? 2 : 0;
  sewToken_ = MX_SEW_DUPLICATES_remove;
  SewHealedSheets(std::move(healed), duplicateTolerance);
  return MND_ERROR_no_errors;
}

// The result tells whether the last pass went through; it also decides between the tracked sewing
// and the ladder on one side and returning the bodies as they stand on the other. Slivers and
// faulty sheets take no part in the passes, so that they cannot disturb the sewing of clean ones.
bool VHL_BodyHealAndSew::SewHealedSheets(std::vector<int> healed, double duplicateTolerance) {
  std::vector<int> slivers, others, working, faulty, grave;
  SplitOffAllSliverBodies(healed, duplicateTolerance, slivers, others);
  ClassifyByBodyCheck(others, working, faulty, grave);
  // Faults of an earlier call must go first, or the comparison with the previous pass would match
  // against them in the first pass.
  FreeSewFaults(sewFaults_);
  bool ok = true;
  for (int pass = 0; pass < kMostSewingPasses && !working.empty(); ++pass) {
    // Only the latest pass decides: a group that failed earlier was carried on unsewn, and has been
    // sewn again since.
    ok = true;
    std::vector<int> sewn, unsewn;
    std::vector<SewProblemGroup> faults;
    // The bodies are passed by value, so working still holds the complete list if the call fails.
    const int code = SewManifold(working, tolerance_, false, sewToken_, sewn, unsewn, faults);
    // A harmless code ends the passes with ok still true and leaves the faults of the previous
    // pass in sewFaults_, so the tracked sewing may still run on them. Any other code clears ok.
    // The local faults are freed here because nothing takes them over.
    if (code != MX_ERROR_none) {
      FreeSewFaults(faults);
      if (!IsHarmlessSewingCode(code)) ok = false;
      break;
    }
    std::vector<int> all = sewn;
    Append(all, unsewn);
    // Three ways to be finished: nothing was sewn, no gap is open, or the faults look the same as
    // after the previous pass. The last one stops a loop that makes no more progress, for instance
    // when two passes in a row each report one gap of three edges.
    const bool settled = sewn.empty() || !HasOpenGap(faults) ||
                         (!sewFaults_.empty() && SameSewFaults(sewFaults_, faults));
    if (settled) {
      FreeSewFaults(sewFaults_);
      sewFaults_ = std::move(faults);
      working = std::move(all);
      break;
    }
    // Held from here on as the latest faults, so that they are freed also if a step below throws.
    FreeSewFaults(sewFaults_);
    // The new faults are needed by the next two calls, which work from the gaps in them, and by
    // the next pass for its comparison.
    sewFaults_ = std::move(faults);
    KnitGapEdges(all, sewFaults_);
    std::vector<std::set<int>> groups;
    GroupBodiesByGaps(all, sewFaults_, groups);
    ok = SewGroups(groups, working);
  }
  // Tracked sewing is tried when the passes ended well but a gap is still open, which includes
  // running out of passes.
  if (ok && HasOpenGap(sewFaults_)) ResewTracked(working);
  if (ok || !SetsGraveSheetsAside()) {
    // The ladder empties resultBodies_ before filling it, so whatever must survive it has to be
    // appended afterwards, as the grave sheets are. Before grave sheets were set aside, the ladder
    // also ran after a failed pass.
    SewWithToleranceLadder(working, slivers, faulty, sewToken_);
  } else {
    Append(resultBodies_, working);
    Append(resultBodies_, slivers);
    Append(resultBodies_, faulty);
  }
  Append(resultBodies_, grave);
  return ok;
}

// A body counts as slivers when the search finds as many sliver faces as the body has faces: with
// 5 slivers among 6 faces it goes to the others. A search that fails also sends the body to the
// others, so it still gets the normal treatment.
void VHL_BodyHealAndSew::SplitOffAllSliverBodies(const std::vector<int>& bodies, double tolerance,
                                                 std::vector<int>& slivers,
                                                 std::vector<int>& others) const {
  for (const MX_BODY_t body : bodies) {
    VHL_BodyFindSliverFaces find(Caller::kLibrary);
    MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults;
    options.tolerance = tolerance;
    int code = find.CheckOptions(body, &options);
    if (code == MND_ERROR_no_errors) code = find.Execute();
    int faces = 0;
    if (ToMXApi::Body::CountFaces(body, faces) != MX_ERROR_none) faces = 0;
    if (code == MND_ERROR_no_errors && find.AskSliverFaceCount() == faces) {
      slivers.push_back(body);
    } else {
      others.push_back(body);
    }
  }
}

// The grave tokens are tested first, so a body with both missing geometry and a self-intersection
// is grave, not merely faulty. Tokens that are not named here leave a body clean. Before grave
// sheets were set aside, such bodies joined the faulty ones, and the grave list stays empty.
void VHL_BodyHealAndSew::ClassifyByBodyCheck(const std::vector<int>& bodies,
                                             std::vector<int>& clean, std::vector<int>& faulty,
                                             std::vector<int>& grave) const {
  const bool setsGraveAside = SetsGraveSheetsAside();
  const bool countsLoops = CountsInconsistentLoops();
  for (const MX_BODY_t body : bodies) {
    std::vector<FaultRecord> faults;
    ToMXApi::Body::CheckFaultsByVersion(body, faults);
    // True when one of the faults has one of the given tokens; the fold expands to one comparison
    // per token.
    const auto has = [&](auto&&... tokens) {
      return std::ranges::any_of(
          faults, [&](const FaultRecord& fault) { return ((fault.token == tokens) || ...); });
    };
    if (has(MX_FAULT_bad_structure, MX_FAULT_missing_geometry)) {
      (setsGraveAside ? grave : faulty).push_back(body);
    } else if (has(MX_FAULT_self_intersection, MX_FAULT_edge_off_face, MX_FAULT_not_g1) ||
               (countsLoops && has(MX_FAULT_inconsistent_loops))) {
      faulty.push_back(body);
    } else {
      clean.push_back(body);
    }
  }
}

// In mode 2 the duplicates are separated beforehand and the kernel is told to keep what it gets,
// so duplicates are not handled twice.
int VHL_BodyHealAndSew::SewManifold(std::vector<int> bodies, double tolerance, bool allowGeneral,
                                    MX_SEW_DUPLICATES_t sewToken, std::vector<int>& sewn,
                                    std::vector<int>& unsewn,
                                    std::vector<SewProblemGroup>& faults) const {
  const bool manifold = SewsManifold();
  if (sewMode_ == 2 && sewToken != MX_SEW_DUPLICATES_keep) {
    std::vector<int> duplicates;
    SeparateDuplicateBodies(bodies, duplicateTolerance_, duplicates);
    const int code = ToMXApi::Body::SewBodiesManifoldWithOptions(
        std::move(bodies), tolerance, allowGeneral, MX_SEW_DUPLICATES_keep, manifold, sewn, unsewn,
        faults);
    // The bodies set aside come back among the unsewn, or they would vanish from the result. After
    // a failure they are not added, because the caller falls back on its own complete list, which
    // still has them.
    if (code == MX_ERROR_none) Append(unsewn, duplicates);
    return code;
  }
  return ToMXApi::Body::SewBodiesManifoldWithOptions(std::move(bodies), tolerance, allowGeneral,
                                                     sewToken, manifold, sewn, unsewn, faults);
}

// Compares the sorted problems and the sorted entity counts, not the entities themselves or which
// count belongs to which problem. Gaps of 2 and 3 edges equal gaps of 3 and 2 edges, whatever the
// edges are; gaps of 1 and 4 edges differ from them although the sum is also 5.
bool VHL_BodyHealAndSew::SameSewFaults(const std::vector<SewProblemGroup>& a,
                                       const std::vector<SewProblemGroup>& b) {
  if (a.size() != b.size()) return false;
  const auto sorted = [](const std::vector<SewProblemGroup>& faults, auto field) {
    std::vector<int> values;
    for (const SewProblemGroup& fault : faults) values.push_back(field(fault));
    std::ranges::sort(values);
    return values;
  };
  const auto token = [](const SewProblemGroup& fault) { return fault.problem; };
  const auto count = [](const SewProblemGroup& fault) { return fault.n_entities; };
  const std::vector<int> countsA = sorted(a, count), countsB = sorted(b, count);
  return sorted(a, token) == sorted(b, token) &&
         std::accumulate(countsA.begin(), countsA.end(), 0) ==
             std::accumulate(countsB.begin(), countsB.end(), 0) &&
         countsA == countsB;
}

// The records' arrays are kernel memory that clearing the vector does not release. Clearing
// afterwards makes a second call on the same list harmless.
void VHL_BodyHealAndSew::FreeSewFaults(std::vector<SewProblemGroup>& faults) {
  for (const SewProblemGroup& fault : faults) ToMXApi::Common::FreeRecordArray(fault);
  faults.clear();
}

// Sews with the outermost choice first and without it only if a gap is still open after that. An
// attempt that fails leaves both the bodies and sewFaults_ as they were, so the ladder can go on
// from there.
bool VHL_BodyHealAndSew::ResewTracked(std::vector<int>& bodies) {
  const auto resew = [&](bool chooseOutermost) {
    if (bodies.empty()) return false;
    std::vector<int> sewn, unsewn;
    std::vector<SewProblemGroup> faults;
    if (ToMXApi::Body::SewBodiesTracked(bodies, tolerance_, chooseOutermost, SewsManifold(), sewn,
                                        unsewn, faults) != MX_ERROR_none) {
      FreeSewFaults(faults);
      return false;
    }
    bodies = std::move(sewn);
    Append(bodies, unsewn);
    FreeSewFaults(sewFaults_);
    sewFaults_ = std::move(faults);
    return true;
  };
  if (resew(true) && HasOpenGap(sewFaults_)) resew(false);
  return true;
}

// Here the slivers and faulty sheets join the bodies from the passes. The result is rebuilt from
// nothing, so the call must come before anything else is appended to resultBodies_.
bool VHL_BodyHealAndSew::SewWithToleranceLadder(const std::vector<int>& bodies,
                                                const std::vector<int>& slivers,
                                                const std::vector<int>& faulty,
                                                MX_SEW_DUPLICATES_t sewToken) {
  std::vector<int> all = bodies;
  Append(all, slivers);
  Append(all, faulty);
  const double t = tolerance_;
  std::vector<double> ladder;
  // Small tolerances get fewer rungs, as the lowest fractions would become tiny. With t = 0.00256
  // there are nine, from 0.00001 doubling up to 0.00128 and then t or 0.00384; with t = 5e-6 there
  // are seven, from t / 64; at 1e-6 or below there are five, from t / 16.
  if (t > 1e-5) ladder.insert(ladder.end(), {t / 256, t / 128});
  if (t > 1e-6) ladder.insert(ladder.end(), {t / 64, t / 32});
  ladder.insert(ladder.end(), {t / 16, t / 8, t / 4, t / 2, EndsLadderAtTolerance() ? t : 1.5 * t});
  resultBodies_.clear();
  FreeSewFaults(sewFaults_);
  std::vector<int> sewn, unsewn;
  const int code = SewProtected(all, std::move(ladder), sewToken, sewn, unsewn, sewFaults_);
  if (code == MX_ERROR_none) {
    resultBodies_ = std::move(sewn);
    Append(resultBodies_, unsewn);
  } else {
    // A failed sewing returns the whole input list, which SewProtected received as a copy, so no
    // body is lost.
    resultBodies_ = std::move(all);
  }
  // A body that stands alone is kept even if it is all slivers, since deleting it would leave no
  // result. The width is 1.5 times the tolerance in each release, wherever the ladder ends.
  if (DeletesSliverBodies() && resultBodies_.size() > 1) DeleteSliverBodies(resultBodies_, 1.5 * t);
  return code == MX_ERROR_none || code == MX_ERROR_no_bodies;
}

// Takes duplicates out and returns them among the unsewn in the same way as SewManifold, again on
// success only, because the ladder's caller otherwise uses its own list.
int VHL_BodyHealAndSew::SewProtected(std::vector<int> bodies, std::vector<double> ladder,
                                     MX_SEW_DUPLICATES_t sewToken, std::vector<int>& sewn,
                                     std::vector<int>& unsewn,
                                     std::vector<SewProblemGroup>& faults) const {
  if (sewMode_ == 2 && sewToken != MX_SEW_DUPLICATES_keep) {
    std::vector<int> duplicates;
    SeparateDuplicateBodies(bodies, duplicateTolerance_, duplicates);
    const int code = ToMXApi::Body::SewBodiesProtectedWithOptions(std::move(bodies), ladder, true,
                                                                  sewn, unsewn, faults);
    if (code == MX_ERROR_none) Append(unsewn, duplicates);
    return code;
  }
  return ToMXApi::Body::SewBodiesProtectedWithOptions(std::move(bodies), ladder, true, sewn, unsewn,
                                                      faults);
}

// Bodies are taken off the list first and deleted from the kernel only once it is known that
// others remain. If each one proved to be slivers, the list is put back as it was and nothing is
// deleted.
void VHL_BodyHealAndSew::DeleteSliverBodies(std::vector<int>& bodies, double width) const {
  std::vector<int> removed;
  std::erase_if(bodies, [&](MX_BODY_t body) {
    int faces = 0;
    if (ToMXApi::Body::CountFaces(body, faces) != MX_ERROR_none || faces > kMostSliverBodyFaces) {
      return false;
    }
    // Each face must be narrow: a body of 4 faces with 3 narrow ones stays.
    if (CountNarrowFaces(body, width) != faces) return false;
    removed.push_back(body);
    return true;
  });
  if (bodies.empty()) {
    bodies = std::move(removed);
  } else {
    ToMXApi::Common::DeleteExistingEntities(removed);
  }
}

// The flags must be set before Find, which runs the search. A failed search or query gives 0,
// which differs from the face count of a body that has faces, so such a body is kept rather than
// deleted on doubtful evidence.
int VHL_BodyHealAndSew::CountNarrowFaces(MX_BODY_t body, double width) const {
  FaceNarrowFeatureManager manager(body, width, 0.25, behaviourVersion_);
  manager.findSpikes = false;
  manager.findSlivers = true;
  manager.collectShortNarrowFaces = true;
  manager.findSmallFaces = true;
  manager.wholeFaceMode = true;
  if (manager.Find() == kNarrowFailure) return 0;
  std::vector<int> slivers, pairs, triples;
  std::vector<double> widths, radii, tripleWidths, extents;
  if (!manager.GetSliverFaces(slivers, widths) || !manager.GetFacePairs(pairs, radii) ||
      !manager.GetFaceTriples(triples, tripleWidths, extents)) {
    return 0;
  }
  return static_cast<int>(slivers.size() + pairs.size() + triples.size());
}

}  // namespace mendrix
