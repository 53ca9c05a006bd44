/*
 * Makes sheet bodies from surfaces, either over a parameter box or bounded by trimming curves.
 * MakeSheetBodies calls MakeSheetBody for each surface, which finds the box and hands it to
 * MakeSheetBodyInBox. The two trimmed forms pass their curves to the same kernel call, but one
 * accepts only a valid sheet while the other leaves the status to the caller. The tracked form
 * also asks afterwards which topology uses the given geometry and turns that into records.
 */
#include "kernel/surf/sheets.h"

#include <algorithm>
#include <set>

#include "api/entity_tracker.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix::ToMXApi::Surf {
namespace {

bool RefusesInfiniteSheets() { return BehaviourAtLeast(Release(34, 0, 5)); }

// One infinite bound among the four is enough, so a surface that is closed in u but runs on
// without end in v counts as infinite.
bool IsInfinite(MX_SURF_t surf) {
  std::array<MX_BOUND_t, 2> uBounds{}, vBounds{};
  AskBoundTokens(surf, uBounds, vBounds);
  return std::ranges::count(uBounds, MX_BOUND_infinite) +
             std::ranges::count(vBounds, MX_BOUND_infinite) >
         0;
}

}  // namespace

int MakeSheetBodyInBox(MX_SURF_t surf, const MX_UVBOX_t& box, MX_BODY_t& body) {
  return MX_SURF_make_sheet_body(surf, box, &body);
}

int MakeSheetBody(MX_SURF_t surf, MX_BODY_t& body) {
  if (IsInfinite(surf) && RefusesInfiniteSheets()) return MX_ERROR_unsuitable_entity;
  MX_UVBOX_t box{};
  if (const int code = AskUVBox(surf, box)) return code;
  return MakeSheetBodyInBox(surf, box, body);
}

int MakeSheetBodies(std::span<const MX_SURF_t> surfs, std::vector<MX_BODY_t>& bodies) {
  // The holders own the bodies until all are made. An early return therefore drops those made so
  // far and leaves `bodies` as it was.
  std::vector<ScopedEntity> made;
  for (const MX_SURF_t surf : surfs) {
    if (const int code = MakeSheetBody(surf, made.emplace_back().Out())) return code;
    // A call that reports success without a body still fails the whole batch.
    if (!made.back()) return MX_ERROR_unsuitable_entity;
  }
  bodies.clear();
  for (ScopedEntity& body : made) bodies.push_back(body.Release());
  return MX_ERROR_none;
}

int MakeSheetTrimmed(MX_SURF_t surf, double tolerance, std::vector<MX_CURVE_t> curves,
                     std::vector<MX_INTERVAL_t> intervals, MX_BODY_t& body) {
  body = MX_ENTITY_null;
  // The kernel reads one interval for each curve, so fewer would send it past the end of the
  // array. Surplus intervals are ignored, because only the curves are counted.
  if (intervals.size() < curves.size()) return kGoalNotReached;
  // One array of zeros serves as both the loop and the set numbers, which presume no grouping of
  // the curves.
  std::vector<int> unassigned(curves.size());
  const MX_SURF_trim_data_t trimData{.n_spcurves = CountOf(curves),
                                     .spcurves = curves.data(),
                                     .intervals = intervals.data(),
                                     .trim_loop = unassigned.data(),
                                     .trim_set = unassigned.data()};
  const MX_SURF_make_sheet_trimmed_o_t options{.o_t_version = 4, .check_loops = true};
  ScopedEntity made;
  // Starts as faulty, so a call that returns without setting the status is not taken for a valid
  // sheet.
  MX_SHEET_t status = MX_SHEET_faulty;
  const int code =
      MX_SURF_make_sheet_trimmed(surf, trimData, tolerance, &options, &made.Out(), &status);
  if (status != MX_SHEET_valid) return kGoalNotReached;
  body = made.Release();
  return code;
}

int MakeSheetTrimmedTracked(MX_SURF_t surf, const MX_SURF_trim_data_t& trimData, double tolerance,
                            const MX_SURF_make_sheet_trimmed_o_t& options, MX_BODY_t& body,
                            MX_SHEET_t& status, std::vector<TrackRecord>& records) {
  // A set, so a curve that is listed twice is tracked once.
  std::set<MX_GEOM_t> originals(trimData.spcurves, trimData.spcurves + trimData.n_spcurves);
  originals.insert(surf);
  MND_Tracker tracker;
  tracker.ResetTrackedSet(originals);
  const int code = MX_SURF_make_sheet_trimmed(surf, trimData, tolerance, &options, &body, &status);
  if (code != MX_ERROR_none || body == MX_ENTITY_null) return code;

  std::set<MX_TOPOL_t> products;
  for (const MX_GEOM_t original : originals) {
    std::vector<int> users;
    // Geometry whose users cannot be found is left out of the records, and the rest is still
    // tracked.
    if (AskUsingTopolsFinsAsEdges(original, users) != MX_ERROR_none) continue;
    // Topology reached from several originals is kept once here, though each original gets its own
    // relation to it.
    AddAll(products, users);
    tracker.RelateOneToMany(original, users);
  }
  std::vector<TrackRecord> made;
  tracker.MakeTrackRecordsForSet(products, made);
  AddAll(records, made);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Surf
