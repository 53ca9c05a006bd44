// The check of one geometry, and the finding and fixing of its defects.
#include <algorithm>

#include <vormel/geom_defects.h>

#include "capi/smooth_geometry.h"
#include "check/geometry_check.h"
#include "geometry/defects/defect_removal.h"
#include "geometry/defects/degeneracies.h"
#include "geometry/defects/geometry_faults.h"
#include "geometry/defects/surface_self_intersection.h"
#include "geometry/intersect/curve_curve.h"

using namespace standin;

namespace {

// New curves for a given one; SP-curves go onto its surface.
std::vector<Tag> CreateReplacements(const std::vector<CurvePtr>& curves, Tag given) {
  const Tag basis = BasisOf(given);
  std::vector<Tag> surfaces;
  // The surface is the first of the SP-curve's dependents. For any other basis the list stays
  // empty, and the new curves are created without a surface.
  if (Is(basis, MX_CLASS_spcurve)) surfaces.push_back(ReadGeom(basis).dependents.front());
  std::vector<Tag> tags;
  for (const CurvePtr& curve : curves) tags.push_back(CreateCurve(curve, surfaces));
  return tags;
}

// A crossing is one pair of parameters; an overlap is two, for its start and its end. If the first
// zone is [1, 2] and the second parameter runs from 5 to 4, the pairs are {1, 5} and {2, 4}.
std::vector<MX_PARAM_pair_t> PairsOf(const CurveMeeting& meeting) {
  if (meeting.kind != MeetingKind::kOverlap) return {{meeting.first, meeting.second}};
  return {{meeting.firstZone.low, meeting.secondAtStart},
          {meeting.firstZone.high, meeting.secondAtEnd}};
}

// The way back from the pairs that PairsOf makes: the stretch between the two parameters of a pair
// is a loop. A crossing at 2 and 7 gives the loop from 2 to 7, and an overlap gives two loops.
// Each must lie within the curve's range, since the pairs come from the caller.
std::vector<Interval> InLoops(const MX_CURVE_self_ints_t& found, const Curve& curve) {
  std::vector<Interval> loops;
  for (const MX_CURVE_self_int_t& selfInt : InArray(found.n_self_ints, found.self_ints)) {
    for (const MX_PARAM_pair_t& pair : InArray(selfInt.n_pairs, selfInt.pairs)) {
      loops.push_back(Interval::Between(InParam(pair.first), InParam(pair.second)));
      Require(curve.Range().Contains(loops.back()), MX_ERROR_parameter_out_of_range);
    }
  }
  return loops;
}

// Only these two methods get through, so callers may test for one and take the other for granted.
MX_FIX_method_t InMethod(MX_FIX_method_t method) {
  Require(method == MX_FIX_method_reshape || method == MX_FIX_method_cut_out, MX_ERROR_bad_token);
  return method;
}

MX_SURF_fixed_t FixSides(Tag surf, double tolerance) {
  // A fit without a surface is reported by status, with a null tag and no error raised, so that
  // the callers can go on to other ways of fixing. On success the new surface comes with the error
  // of its fit.
  const SurfaceFit fit = WithoutSideDefects(*InSmoothSurface(surf), InFitTolerance(tolerance));
  if (!fit.surface) return {MX_ENTITY_null, MX_FIX_status_surf_failed, 0};
  return {CreateSurface(fit.surface), MX_FIX_status_surf_fixed, fit.error};
}

// Frees the one array of a result and empties it.
template <class Result, class Item>
void ReleaseResult(Result* result, Item* Result::*array) {
  // Only the one array is freed here. Where its records own arrays themselves, these must be freed
  // before the call, as the two functions for self-intersections do.
  Release(Out(result).*array);
  *result = {};
}

}  // namespace

MX_ERROR_t MX_GEOM_check(MX_GEOM_t geom, const MX_GEOM_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults) {
  return Call(__func__, [&] {
    std::vector<MX_FAULT_record_t> found = CheckGeometry(
        geom, {.level = In(options).geometry, .detailed = options->detail == MX_CHECK_detail_fine});
    // At least one fault is let through, even for a limit of 0 or less: 5 faults found with a
    // limit of 0 leave 1, and with a limit of 3 leave 3. The smaller of the two sizes is taken
    // because resize would otherwise pad the list with blank records.
    found.resize(std::min<std::size_t>(found.size(), std::max(options->max_faults, 1)));
    HandOut(found, n_faults, faults);
  });
}

MX_ERROR_t MX_CURVE_find_degens(MX_CURVE_t curve, const MX_CURVE_find_degens_o_t*,
                                MX_CURVE_degens_t* degens) {
  return Call(__func__, [&] {
    // Emptied first, so that the caller does not see old contents if the search fails.
    Out(degens) = {};
    std::vector<MX_CURVE_degen_t> records;
    for (const CurveDegeneracy& found : FindDegeneracies(*InEvaluableCurve(curve))) {
      records.push_back({ToC(found.range), ToC(found.point)});
    }
    HandOut(records, &degens->n_degens, &degens->degens);
  });
}

MX_ERROR_t MX_CURVE_degens_f(MX_CURVE_degens_t* degens) {
  return Call(__func__, [&] { ReleaseResult(degens, &MX_CURVE_degens_t::degens); });
}

// The degeneracies passed in are not used; WithoutDegeneracies gets only the curve and the
// tolerance.
MX_ERROR_t MX_CURVE_fix_degens(MX_CURVE_t curve, const MX_CURVE_degens_t*,
                               const MX_CURVE_fix_degens_o_t* options,
                               MX_CURVE_fix_degens_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    const auto fixed =
        WithoutDegeneracies(*InEvaluableCurve(curve), InFitTolerance(In(options).tolerance));
    // Only a missing list is an error. Each curve in the list becomes a new geometry, and the
    // given curve is not replaced in place.
    Require(fixed.has_value(), MX_ERROR_tolerance_not_met, curve);
    HandOut(CreateReplacements(*fixed, curve), &result->n_curves, &result->curves);
  });
}

MX_ERROR_t MX_CURVE_fix_degens_r_f(MX_CURVE_fix_degens_r_t* result) {
  return Call(__func__, [&] { ReleaseResult(result, &MX_CURVE_fix_degens_r_t::curves); });
}

MX_ERROR_t MX_CURVE_find_self_int(MX_CURVE_t curve, const MX_CURVE_find_self_int_o_t*,
                                  MX_CURVE_self_ints_t* self_ints) {
  return Call(__func__, [&] {
    Out(self_ints) = {};
    const Curve& value = *InEvaluableCurve(curve);
    std::vector<MX_CURVE_self_int_t> records;
    for (const CurveMeeting& meeting : FindSelfIntersections(value, value.Range())) {
      // The pairs are handed out straight into the record. When the vector grows, it moves the
      // record with its pointer, and the array of pairs stays where it is.
      MX_CURVE_self_int_t& record = records.emplace_back();
      HandOut(PairsOf(meeting), &record.n_pairs, &record.pairs);
    }
    HandOut(records, &self_ints->n_self_ints, &self_ints->self_ints);
  });
}

MX_ERROR_t MX_CURVE_self_ints_f(MX_CURVE_self_ints_t* self_ints) {
  return Call(__func__, [&] {
    const auto& found = In(self_ints);
    // Each record owns its pairs, and they can be reached only through the outer array, so they
    // are freed before it.
    for (const auto& record : InArray(found.n_self_ints, found.self_ints)) {
      Free(record.pairs);
    }
    ReleaseResult(self_ints, &MX_CURVE_self_ints_t::self_ints);
  });
}

MX_ERROR_t MX_CURVE_fix_self_int(MX_CURVE_t curve, const MX_CURVE_self_ints_t* self_ints,
                                 const MX_CURVE_fix_self_int_o_t* options,
                                 MX_CURVE_fix_self_int_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    const Curve& value = *InEvaluableCurve(curve);
    // The loops come from the caller's findings and are not searched for again here. Each one is
    // checked against the curve before any fixing starts.
    const std::vector<Interval> loops = InLoops(In(self_ints), value);
    std::vector<CurvePtr> fixed;
    if (InMethod(In(options).method) == MX_FIX_method_cut_out) {
      // Cutting out may leave several pieces, while smoothing gives one curve or nothing. The
      // tolerance is read only for smoothing, and a failed smoothing leaves the list empty.
      fixed = WithoutLoops(value, loops);
    } else if (auto smooth =
                   WithLoopsSmoothedAway(value, loops, InFitTolerance(options->tolerance))) {
      fixed = {smooth};
    }
    const auto isSound = [](const CurvePtr& piece) { return FaultsOf(*piece).empty(); };
    // The test for an empty list is needed, as all_of is true for one and a failed fix would
    // otherwise pass as complete.
    const bool complete = !fixed.empty() && std::ranges::all_of(fixed, isSound);
    // Pieces that still have faults are kept only if the caller allows a partial result. Otherwise
    // no curve is handed out, and the fault and status below tell why. Clearing comes before
    // CreateReplacements, so that no geometry is created for rejected pieces.
    if (!complete && !options->allow_partial) fixed.clear();
    HandOut(CreateReplacements(fixed, curve), &result->n_curves, &result->curves);
    result->fault = complete ? MX_FIX_fault_none : MX_FIX_fault_remains;
    result->status = complete ? MX_FIX_status_curve_complete : MX_FIX_status_curve_incomplete;
  });
}

MX_ERROR_t MX_CURVE_fix_self_int_r_f(MX_CURVE_fix_self_int_r_t* result) {
  return Call(__func__, [&] { ReleaseResult(result, &MX_CURVE_fix_self_int_r_t::curves); });
}

MX_ERROR_t MX_SURF_find_degens(MX_SURF_t surf, const MX_SURF_find_degens_o_t*,
                               MX_SURF_degens_t* degens) {
  return Call(__func__, [&] {
    Out(degens) = {};
    std::vector<MX_SURF_degen_t> records;
    for (const SurfaceDegeneracy& found : FindDegeneracies(*InSmoothSurface(surf))) {
      records.push_back({ToC(found.box), ToC(found.point)});
    }
    HandOut(records, &degens->n_degens, &degens->degens);
  });
}

MX_ERROR_t MX_SURF_degens_f(MX_SURF_degens_t* degens) {
  return Call(__func__, [&] { ReleaseResult(degens, &MX_SURF_degens_t::degens); });
}

MX_ERROR_t MX_SURF_fix_degens(MX_SURF_t surf, const MX_SURF_degens_t* degens,
                              const MX_SURF_fix_degens_o_t* options, MX_SURF_fixed_t* result) {
  return Call(__func__, [&] {
    // The strips along the sides are tried first. Their failed status stays in the result unless
    // the second attempt succeeds, so a surface that cannot be fixed is reported by status and not
    // as an error.
    Out(result) = FixSides(surf, In(options).tolerance);
    if (result->status == MX_FIX_status_surf_fixed) return;
    // Coincident vertices inside are parted where the degeneracies are; those that the caller
    // found, or else all.
    const SurfacePtr& surface = InSmoothSurface(surf);
    std::vector<UvBox> boxes;
    if (degens != nullptr) {
      for (const MX_SURF_degen_t& degen : InArray(degens->n_degens, degens->degens)) {
        boxes.push_back(FromC(degen.uvbox));
      }
    }
    // A null list and an empty one are treated alike: both lead to a search of the whole surface.
    if (boxes.empty()) {
      for (const SurfaceDegeneracy& found : FindDegeneracies(*surface)) boxes.push_back(found.box);
    }
    const double tolerance = InFitTolerance(options->tolerance);
    SurfaceFit parted = WithVerticesParted(*surface, boxes, tolerance);
    if (parted.surface && !FaultsOf(*parted.surface).empty()) {
      // The two steps share one tolerance. If it is 0.01 and parting the vertices used 0.004, the
      // sides may use 0.006, and the errors are added up for the final test. If this step fails,
      // its null surface replaces the parted one, and the earlier failed status stands.
      const SurfaceFit sides = WithoutSideDefects(*parted.surface, tolerance - parted.error);
      parted = {sides.surface, parted.error + sides.error};
    }
    if (parted.surface && parted.error <= tolerance) {
      *result = {CreateSurface(parted.surface), MX_FIX_status_surf_fixed, parted.error};
    }
  });
}

MX_ERROR_t MX_SURF_find_self_int(MX_SURF_t surf, const MX_SURF_find_self_int_o_t*,
                                 MX_SURF_self_ints_t* self_ints) {
  return Call(__func__, [&] {
    Out(self_ints) = {};
    std::vector<MX_SURF_self_int_t> records;
    for (const SurfaceSelfIntersection& found : FindSelfIntersections(*InSmoothSurface(surf))) {
      MX_SURF_self_int_t& record = records.emplace_back();
      record.position = ToC(found.point);
      // One self-intersection may cover several boxes, so each record owns an array of its own,
      // which MX_SURF_self_ints_f frees.
      HandOut(ToC(found.boxes), &record.n_uvboxes, &record.uvboxes);
    }
    HandOut(records, &self_ints->n_self_ints, &self_ints->self_ints);
  });
}

MX_ERROR_t MX_SURF_self_ints_f(MX_SURF_self_ints_t* self_ints) {
  return Call(__func__, [&] {
    const auto& found = In(self_ints);
    // The boxes go before the records that point to them.
    for (const auto& record : InArray(found.n_self_ints, found.self_ints)) {
      Free(record.uvboxes);
    }
    ReleaseResult(self_ints, &MX_SURF_self_ints_t::self_ints);
  });
}

MX_ERROR_t MX_SURF_fix_self_int(MX_SURF_t surf, const MX_SURF_self_ints_t*,
                                const MX_SURF_fix_self_int_o_t* options,
                                MX_SURF_fix_self_int_r_t* result) {
  return Call(__func__, [&] {
    // The fault is set to remaining at the start and cleared only as the last step, so a call that
    // stops on the way does not report a fix.
    Out(result) = {.fault = MX_FIX_fault_remains};
    // Checked before any work, so a bad method is refused even where the strips along the sides
    // would do and the method is not needed.
    const MX_FIX_method_t method = InMethod(In(options).method);
    std::vector<MX_SURF_fixed_t> fixed{FixSides(surf, options->tolerance)};
    // A defect that no strip along a side takes away is smoothed away in one piece, or cut out of
    // the middle, in pieces.
    if (fixed.front().status != MX_FIX_status_surf_fixed) {
      const SurfacePtr& surface = InSmoothSurface(surf);
      const double tolerance = InFitTolerance(options->tolerance);
      std::vector<UvBox> defects;
      // The self-intersections passed in are not used; they are found again here, and the boxes of
      // all of them are gathered into one list.
      for (const SurfaceSelfIntersection& found : FindSelfIntersections(*surface)) {
        defects.insert(defects.end(), found.boxes.begin(), found.boxes.end());
      }
      if (method == MX_FIX_method_reshape) {
        const SurfaceFit smoothed = WithDefectsSmoothedAway(*surface, defects, tolerance);
        // If smoothing fails, the failed entry from FixSides stays in the list, and the check
        // after these branches turns it into an error.
        if (smoothed.surface) {
          fixed = {{CreateSurface(smoothed.surface), MX_FIX_status_surf_fixed, smoothed.error}};
        }
      } else {
        const auto pieces = WithDefectsCutOut(*surface, defects, tolerance);
        // Some callers use an incomplete result, so a failure is an error and not a status.
        Require(pieces.has_value(), MX_ERROR_not_supported, surf);
        // The failed entry from FixSides has to go before the pieces are added. Each piece is
        // reported as fixed, with an error of 0.0.
        fixed.clear();
        for (const BSurfacePtr& piece : *pieces) {
          fixed.push_back({CreateSurface(piece), MX_FIX_status_surf_fixed, 0.0});
        }
      }
    }
    // Looking at the first entry is enough: a failed one can only be the single entry from
    // FixSides, as the entries put in its place are all marked fixed.
    Require(fixed.front().status == MX_FIX_status_surf_fixed, MX_ERROR_not_supported, surf);
    HandOut(fixed, &result->n_surfs, &result->surfs);
    result->fault = MX_FIX_fault_none;
  });
}

MX_ERROR_t MX_SURF_fix_self_int_r_f(MX_SURF_fix_self_int_r_t* result) {
  return Call(__func__, [&] { ReleaseResult(result, &MX_SURF_fix_self_int_r_t::surfs); });
}
