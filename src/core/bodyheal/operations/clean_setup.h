// What the clean and clean-sheet operations share: the token sets of their options, the copies of
// their options' sub-records, the simplifier they configure from them, the checks of the body they
// are given, the working body and the options of the small-entity removal they run.
#pragma once

#include <initializer_list>
#include <memory>
#include <type_traits>

#include <mendrix/clean.h>
#include <mendrix/small_entities.h>

#include "api/options_layout.h"
#include "core/simplify/geom_simplifier.h"

namespace mendrix {

// The token sets of the self-intersection repair, the clean to blends and the nominal geometry
// clean, which both options records share.
inline constexpr int kSelfIntRepairTokens[] = {MND_BODY_clean_self_int_refit,
                                               MND_BODY_clean_self_int_fix_first};
inline constexpr int kCleanToBlendsTokens[] = {
    MND_BODY_clean_to_blends_no, MND_BODY_clean_to_blends_face, MND_BODY_clean_to_blends_chain};
inline constexpr int kNominalGeomTokens[] = {MND_BODY_clean_nmnl_geom_no,
                                             MND_BODY_clean_nmnl_geom_yes};

// The sub-records that an options copy points to, owned by the operation.
struct CleanSubRecords {
  std::unique_ptr<MND_BODY_simplify_geom_o_t> simplify;
  std::unique_ptr<MND_BODY_facet_quality_o_t> facetQuality;
};

// Replaces the options' pointers by pointers to copies kept in `owned`. False for a sub-record of
// an unknown layout; the facet-quality record is read only where the caller's layout has it.
bool CopyCleanSubRecords(const MND_BODY_simplify_geom_o_t*& simplify,
                         const MND_BODY_facet_quality_o_t*& facetQuality, CleanSubRecords& owned);

// A copy of a clean's options in the newest layout: `fields` read over `defaults`, the tolerance as
// the repair tolerance of the first layout, which has none, and the sub-records copied into
// `owned`. Null for no options, or options or a sub-record of an unknown layout.
template <class Options>
std::unique_ptr<Options> CopyCleanOptions(
    const Options* given, const Options& defaults,
    std::initializer_list<OptionField<std::type_identity_t<Options>>> fields,
    CleanSubRecords& owned) {
  if (given == nullptr) return nullptr;
  auto copy = std::make_unique<Options>(defaults);
  if (!ReadOptions(given, *copy, fields)) return nullptr;
  if (given->o_t_version == 1) copy->repair_tolerance = copy->tolerance;
  if (!CopyCleanSubRecords(copy->simplify_geometry_options, copy->facet_quality_options, owned)) {
    return nullptr;
  }
  return copy;
}

// The session checks of self-intersections and of continuity set as the options ask (the
// operation's base puts both back when it ends), and the body's curves made nominal where the
// nominal geometry is to be kept.
void ApplyCleanSessionChecks(MX_BODY_t body, bool checksSelfIntersections, bool checksContinuity,
                             bool keepsNominalGeometry);

// The simplifier of a clean, set from the simplification options where they are given.
std::unique_ptr<VHL_GeomSimplifier> MakeCleanSimplifier(int version,
                                                        const MND_BODY_simplify_geom_o_t* options);

// The first checks of a body given to a clean: a body (else MND_ERROR_wrong_entity), of the
// ordinary configuration (else MND_ERROR_compound_body) and, where `checksCategory`, not of mesh
// or mixed geometry (else MX_ERROR_mesh_not_supported). A failing query gives
// MND_ERROR_wrong_entity.
int CheckCleanBody(MX_BODY_t body, bool checksCategory);

// The body itself, or a copy: into the body's own partition where `intoOwnPartition`. The copy is 0
// when it cannot be made.
MX_BODY_t MakeWorkingBody(MX_BODY_t body, bool cleanInPlace, bool intoOwnPartition);
// Deletes a working body that is a copy and still exists.
void DeleteWorkingCopy(MX_BODY_t workingBody, MX_BODY_t inputBody);

// Whether the body has a fault that no repair of a clean can reach; a check that fails counts as
// one.
bool HasUncleanableFault(MX_BODY_t body, int version);

// The options of a clean's small-entity removal that both operations fill alike: nothing removed
// and no input lists, the least sizes of the kind that the operations do not remove, and the curve
// fitting tolerance for the clean's tolerance `t` and least edge length.
MND_BODY_remove_small_entity_o_t CleanSmallEntityOptions(double t, double minLength);

}  // namespace mendrix
