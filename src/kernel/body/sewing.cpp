/*
 * Joins sheet bodies with one protected kernel call and copies the kernel's arrays into the
 * caller's vectors. The public functions mainly build a SewSettings and pass it down to Sew,
 * unless an empty ladder is refused first. Sew turns the settings into kernel options, empties the
 * result lists and fills them on success. Problem groups are handed to the caller or freed here,
 * depending on whether a receiver was given. Splitting general results into manifold bodies is a
 * separate step after sewing and works on the sewn list alone.
 */
#include "kernel/body/sewing.h"

#include <utility>

#include "api/version.h"
#include "core/healutil/regions/manifold_split.h"
#include "kernel/body/manifold.h"
#include "kernel/body/type.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/protected_call.h"

namespace mendrix::ToMXApi::Body {
namespace {

// Selects the branch in MakeGeneralBodiesManifold: from 37.1.1 on the pieces are collected and
// listed, below it they are not.
bool HandsOutManifoldPieces() { return BehaviourAtLeast(Release(37, 1, 1)); }

// The kernel's problem groups, each with an entity array of its own.
class ProblemGroups : public KernelArray<SewProblemGroup> {
 public:
  // Runs before the base class is destroyed, so the groups can still be read here. Entity arrays
  // that no one took over are released this way, also when Sew returns early.
  ~ProblemGroups() {
    for (const SewProblemGroup& group : *this) FreeKernelBlock(group.entities);
  }

  // Copies the group structs, pointers included, and then nulls the pointers held here. Without
  // the second step both sides would own the same entity arrays and the destructor would free what
  // the receiver still uses.
  void MoveTo(std::vector<SewProblemGroup>& receiver) {
    AddAll(receiver, *this);
    for (SewProblemGroup& group : *this) group.entities = nullptr;
  }
};

// The result borrows the ladder's storage, so the settings must outlive the kernel call. A ladder
// of {0.01, 0.1} gives n_tolerances 2; an empty one leaves the kernel's defaults in place.
MX_BODY_sew_bodies_o_t OptionsFor(const SewSettings& settings) {
  MX_BODY_sew_bodies_o_t options = MX_BODY_sew_bodies_o_defaults;
  options.allow_general = settings.allowGeneral;
  options.type = settings.type;
  options.duplicates = settings.duplicates;
  options.choice = settings.choice;
  if (!settings.ladder.empty()) {
    options.n_tolerances = CountOf(settings.ladder);
    options.tolerances = settings.ladder.data();
  }
  return options;
}

// Appends to `problems`, if given.
int Sew(const std::vector<int>& bodies, const SewSettings& settings, std::vector<int>& sewn,
        std::vector<int>& unsewn, std::vector<SewProblemGroup>* problems) {
  // Here `bodies` is a reference, so these clears would wipe the input if it were the same vector
  // as an output. The public functions prevent that by passing their own by-value copy.
  sewn.clear();
  unsewn.clear();
  if (bodies.empty()) return MX_ERROR_no_bodies;

  const MX_BODY_sew_bodies_o_t options = OptionsFor(settings);
  KernelIntArray joined;
  KernelIntArray left;
  ProblemGroups groups;
  const int code = ProtectedCall([&] {
    return MX_BODY_sew_bodies(CountOf(bodies), bodies.data(), settings.tolerance, &options,
                              joined.CountOut(), joined.DataOut(), left.CountOut(), left.DataOut(),
                              groups.CountOut(), groups.DataOut());
  });
  // Leaves both lists empty and `problems` as it was.
  if (code != MX_ERROR_none) return code;

  AddAll(sewn, joined);
  AddAll(unsewn, left);
  // Without a receiver the groups stay in `groups`, whose destructor frees their entity arrays.
  if (problems != nullptr) groups.MoveTo(*problems);
  return MX_ERROR_none;
}

// Has to be called before ladder.back(), which is undefined for an empty vector. Empties the lists
// so that a refusal looks like any other failure to the caller.
int RefuseEmptyLadder(std::vector<int>& sewn, std::vector<int>& unsewn) {
  sewn.clear();
  unsewn.clear();
  return MX_ERROR_bad_tolerance;
}

// New pieces are gathered apart and added after the loop, because growing `bodies` while iterating
// over it would invalidate the iteration. With bodies {5, 8} and pieces {8, 12} from body 8, the
// list becomes {5, 8, 12}.
void MakeGeneralBodiesManifold(std::vector<int>& bodies) {
  std::vector<int> newBodies;
  for (const MX_BODY_t body : bodies) {
    bool isGeneral = false;
    // The code is not needed: the flag is false after a failure, and the body is then skipped.
    IsType5605(body, isGeneral);
    if (!isGeneral) continue;
    if (!HandsOutManifoldPieces()) {
      MakeManifoldVector(body, /*underMark=*/false);
      continue;
    }
    std::vector<int> pieces;
    // The second way of splitting is tried only when the first returns an error. If neither
    // succeeds nothing is added, and the body stays in the list as it is.
    if (MakeManifoldVector(body, /*underMark=*/true, &pieces) == MX_ERROR_none ||
        SplitBodyIntoManifolds(body, pieces)) {
      AddAll(newBodies, pieces);
    }
  }
  AppendUnique(bodies, newBodies);
}

}  // namespace

int SewBodiesProtected(std::vector<int> bodies, double tolerance, const std::vector<double>& ladder,
                       bool allowGeneral, std::vector<int>& sewn, std::vector<int>& unsewn,
                       std::vector<SewProblemGroup>& problems) {
  // Needed because Sew only appends. This drops the structs but not their entity arrays, so the
  // caller has to free those of an earlier call beforehand.
  problems.clear();
  // The temporary settings hold a copy of the ladder and live until Sew returns, which keeps the
  // borrowed tolerances pointer valid.
  return Sew(bodies, {.tolerance = tolerance, .ladder = ladder, .allowGeneral = allowGeneral}, sewn,
             unsewn, &problems);
}

int SewBodiesSimple(std::vector<int> bodies, const SewSettings& settings, std::vector<int>& sewn,
                    std::vector<int>& unsewn) {
  return Sew(bodies, settings, sewn, unsewn, nullptr);
}

int SewBodiesManifold(std::vector<int> bodies, const SewSettings& settings, bool makeManifold,
                      std::vector<int>& sewn, std::vector<int>& unsewn,
                      std::vector<SewProblemGroup>& problems) {
  const int code = Sew(bodies, settings, sewn, unsewn, &problems);
  // Also runs after a failed sewing, when `sewn` is empty and the loop has nothing to do. The
  // returned code is that of the sewing alone.
  if (makeManifold) MakeGeneralBodiesManifold(sewn);
  return code;
}

int SewBodiesWithTolerance(std::vector<int> bodies, double tolerance, MX_SEW_TYPE_t type,
                           MX_SEW_DUPLICATES_t duplicates, std::vector<int>& sewn,
                           std::vector<int>& unsewn) {
  return SewBodiesSimple(std::move(bodies),
                         {.tolerance = tolerance, .type = type, .duplicates = duplicates}, sewn,
                         unsewn);
}

int SewBodiesWithOptions(std::vector<int> bodies, const std::vector<double>& ladder,
                         bool allowGeneral, std::vector<int>& sewn, std::vector<int>& unsewn) {
  if (ladder.empty()) return RefuseEmptyLadder(sewn, unsewn);
  // A ladder of {0.01, 0.05, 0.1} sews with tolerance 0.1 and passes all three values on as steps.
  return SewBodiesSimple(
      std::move(bodies),
      {.tolerance = ladder.back(), .ladder = ladder, .allowGeneral = allowGeneral}, sewn, unsewn);
}

int SewBodiesProtectedWithOptions(std::vector<int> bodies, const std::vector<double>& ladder,
                                  bool allowGeneral, std::vector<int>& sewn,
                                  std::vector<int>& unsewn,
                                  std::vector<SewProblemGroup>& problems) {
  // Comes before the ladder check, so that a refused call leaves no old groups behind either.
  problems.clear();
  if (ladder.empty()) return RefuseEmptyLadder(sewn, unsewn);
  return SewBodiesProtected(std::move(bodies), ladder.back(), ladder, allowGeneral, sewn, unsewn,
                            problems);
}

int SewBodiesTracked(std::vector<int> bodies, double tolerance, bool chooseOutermost,
                     bool makeManifold, std::vector<int>& sewn, std::vector<int>& unsewn,
                     std::vector<SewProblemGroup>& problems) {
  // The ladder stays empty and general results stay allowed, as the defaults have it.
  const SewSettings settings{
      .tolerance = tolerance,
      .duplicates = MX_SEW_DUPLICATES_keep,
      .choice = chooseOutermost ? MX_SEW_CHOICE_outermost : MX_SEW_CHOICE_innermost};
  return SewBodiesManifold(std::move(bodies), settings, makeManifold, sewn, unsewn, problems);
}

int SewBodiesManifoldWithOptions(std::vector<int> bodies, double tolerance, bool allowGeneral,
                                 MX_SEW_DUPLICATES_t duplicates, bool makeManifold,
                                 std::vector<int>& sewn, std::vector<int>& unsewn,
                                 std::vector<SewProblemGroup>& problems) {
  const SewSettings settings{
      .tolerance = tolerance, .allowGeneral = allowGeneral, .duplicates = duplicates};
  return SewBodiesManifold(std::move(bodies), settings, makeManifold, sewn, unsewn, problems);
}

}  // namespace mendrix::ToMXApi::Body
