/*
 * Runs the kernel's repair, mesh fixing, surface fitting, reparameterisation and simplification on
 * faces, and turns their results into plain vectors and flags. Repair, mesh fixing and fitting go
 * through ProtectedCall, while reparameterisation sets its own mark and simplification calls the
 * kernel directly. Kernel results that need freeing are held in scoped objects, so early returns
 * need no cleanup of their own.
 */
#include "kernel/face/repair.h"

#include <algorithm>
#include <span>

#include <vormel/errors.h>
#include <vormel/face_repair.h>
#include <vormel/mesh.h>
#include <vormel/simplification.h>

#include "api/scoped_mark.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/protected_call.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Face {

int RepairProtected(MX_FACE_t face, std::vector<int>& products) {
  return RepairProtectedWithOptions(face, {}, products);
}

// `products` is emptied before the call, so it stays empty after a failure. Products of other
// classes are skipped, and a face named in two records is listed twice.
int RepairProtectedWithOptions(MX_FACE_t face, RepairKinds kinds, std::vector<int>& products,
                               std::vector<MX_TOPOL_track_r_t>* trackings) {
  products.clear();
  const MX_FACE_repair_o_t options{.o_t_version = 1,
                                   .discontinuities = kinds.discontinuities,
                                   .self_intersections = kinds.selfIntersections};
  ScopedTracking tracking;
  if (const int code = ProtectedCall([&] { return MX_FACE_repair(face, &options, &tracking); }))
    return code;
  for (const auto& record : std::span(tracking.track_records, tracking.n_track_records)) {
    for (const MX_TOPOL_t product : std::span(record.product_topols, record.n_product_topols)) {
      if (Common::AskEntityClass(product) == MX_CLASS_face) products.push_back(product);
    }
  }
  // Comes last, once the records have been read, because it hands them over to the caller. Without
  // `trackings`, or without records, they stay with the scoped object.
  if (trackings && tracking.n_track_records > 0) trackings->push_back(tracking.Release());
  return MX_ERROR_none;
}

int FixMeshDefectsProtected(MX_FACE_t face, double tolerance) {
  return FixMeshDefectsOfFacesProtected({face}, tolerance);
}

int FixMeshDefectsOfFacesProtected(const std::vector<int>& faces, double tolerance) {
  // With the limit at 1e-8, a tolerance of 1e-9 is sent as not given with the value 0, while 1e-6
  // is passed on as it is.
  const bool given = tolerance >= kLinearResolution;
  const MX_FACE_fix_mesh_defects_o_t options{
      .o_t_version = 2, .have_tolerance = given, .tolerance = given ? tolerance : 0.0};
  ScopedEntityTracking tracking;
  KernelResult<MX_FACE_fix_mesh_defects_r_t, MX_FACE_fix_mesh_defects_r_f> result;
  return ProtectedCall([&] {
    return MX_FACE_fix_mesh_defects(CountOf(faces), faces.data(), &options, &tracking, &result);
  });
}

// The edges are checked before the model is touched. A failed edge query is reported as missing
// geometry too, and a failed surface query as a general failure.
int AttachSurfFitting(MX_FACE_t face) {
  bool lacksCurve = false;
  if (HasEdgeWithoutCurve(face, lacksCurve) != MX_ERROR_none || lacksCurve)
    return MX_ERROR_missing_geometry;
  MX_SURF_t old = MX_ENTITY_null;
  if (AskSurf(face, old) != MX_ERROR_none) return MX_ERROR_failed;
  // The old surface is detached but not deleted, and goes only after the new one is attached, and
  // then only if nothing else uses it. A face without a surface skips the detaching.
  const auto replace = [&]() -> int {
    if (const int code =
            old == MX_ENTITY_null ? 0 : Topol::DetachGeom(face, /*deleteDetached=*/false))
      return code;
    if (const int code = MX_FACE_attach_surf_fitting(face, /*check=*/false)) return code;
    Geom::DeleteIfUnused(old);
    return MX_ERROR_none;
  };
  // By the time the fitting fails, the old surface may already be detached, so each kind of
  // failure has to roll back.
  return ProtectedCall(replace, RollBackOn::kAnyFailure);
}

// A range that is not set is sent as an empty interval with its flag off. `changed` may be null if
// the caller does not need it.
int ReparameteriseSurf(MX_FACE_t face, bool* changed, const Reparameterisation& how) {
  const MX_FACE_reparameterise_surf_o_t options{
      .o_t_version = 1,
      .method = how.toRanges ? MX_REPARAM_METHOD_to_ranges : MX_REPARAM_METHOD_free,
      .have_u_range = how.uRange.has_value(),
      .u_range = how.uRange.value_or(MX_INTERVAL_t{}),
      .have_v_range = how.vRange.has_value(),
      .v_range = how.vRange.value_or(MX_INTERVAL_t{})};
  ScopedMark mark(how.rollBack);
  KernelResult<MX_FACE_reparameterise_surf_r_t, MX_FACE_reparameterise_surf_r_f> result;
  const int code = mark.RollBackOnError(MX_FACE_reparameterise_surf(1, &face, &options, &result));
  const std::span outcomes(result.outcomes, result.n_outcomes);
  const auto isChange = [](const auto& outcome) { return outcome.status != MX_REPARAM_unchanged; };
  // Success without any outcomes counts as a change; with outcomes, at least one must differ from
  // unchanged. After a failure the answer is false.
  if (changed)
    *changed =
        code == MX_ERROR_none && (outcomes.empty() || std::ranges::any_of(outcomes, isChange));
  return code;
}

int SimplifyGeom(const std::vector<int>& faces, std::vector<int>& made) {
  // The new geometry has to be asked for with `list_geoms`, as it is what fills `made`.
  const MX_FACE_simplify_geom_o_t options{.o_t_version = 1, .list_geoms = MX_LOGICAL_true};
  const auto query = [&options](const std::vector<int>& subject, int* count, MX_GEOM_t** geoms) {
    return MX_FACE_simplify_geom(CountOf(subject), subject.data(), &options, count, geoms);
  };
  return Collect(query, faces, made, Existing::kKeep);
}

}  // namespace mendrix::ToMXApi::Face
