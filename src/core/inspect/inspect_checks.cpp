/*
 * Builds the option records for the kernel's body, edge and face checks, and checks the curve of a
 * fin together with the trimmed curve that owns it. The Inspect... builders fill a record with
 * fixed switches and the caller's fault limit, then pass it through VHL_BodyInspect before they
 * return it, while DefaultEdgeCheckOptions gives the bare record. CheckFinCurve takes its depth
 * from InspectGeomCheckDepth and goes on to FindTrimmedOwner only when the curve itself shows no
 * faults. Nothing is kept between calls except the static table in InspectCheckBehaviour.
 */
#include "core/inspect/inspect_checks.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/inspect/body_inspect.h"
#include "kernel/common/entity.h"
#include "kernel/curve/users.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

constexpr int kBodyCheckLayout = 6;
constexpr int kEdgeCheckLayout = 4;
constexpr int kFaceCheckLayout = 5;
constexpr int kDefaultEdgeFaultLimit = 5;

}  // namespace

MX_CHECK_behaviour_t InspectCheckBehaviour() {
  // The table is built at the first call and kept, while Select runs anew on each call.
  // Neighbouring releases share a value: 13.1, 14.0 and 34.1 are all listed with
  // MX_CHECK_behaviour_to_27_0.
  static const VersionedEnum kToken(MX_CHECK_behaviour_current,
                                    {{MX_CHECK_behaviour_to_13_1, Release(13, 0, 0)},
                                     {MX_CHECK_behaviour_to_27_0, Release(13, 1, 0)},
                                     {MX_CHECK_behaviour_to_27_0, Release(14, 0, 0)},
                                     {MX_CHECK_behaviour_to_27_0, Release(34, 1, 0)},
                                     {MX_CHECK_behaviour_to_37_0, Release(35, 0, 0)},
                                     {MX_CHECK_behaviour_to_37_0, Release(35, 1, 0)},
                                     {MX_CHECK_behaviour_to_37_0, Release(36, 0, 0)},
                                     {MX_CHECK_behaviour_to_37_0, Release(36, 1, 0)},
                                     {MX_CHECK_behaviour_to_37_0, Release(37, 0, 0)},
                                     {MX_CHECK_behaviour_current, Release(37, 1, 0)},
                                     {MX_CHECK_behaviour_current, Release(38, 0, 0)},
                                     {MX_CHECK_behaviour_current, Release(38, 1, 0)}});
  return kToken.Select().value;
}

MX_BODY_check_o_t InspectBodyCheckOptions(int maxFaults, BodyCheckScope scope) {
  // Exactly one of the shell and structure checks is on, whichever scope is given; mesh data is
  // asked for in both.
  const bool shells = scope == BodyCheckScope::kShells;
  MX_BODY_check_o_t options{.o_t_version = kBodyCheckLayout,
                            .max_faults = maxFaults,
                            .geometry = MX_CHECK_geometry_off,
                            .continuity = MX_CHECK_continuity_off,
                            .mesh = MX_CHECK_mesh_on,
                            .fit = MX_CHECK_fit_off,
                            .extra = MX_CHECK_extra_off,
                            .boundary = MX_CHECK_boundary_off,
                            .loops = MX_CHECK_loops_off,
                            .face_pairs = MX_CHECK_face_pairs_off,
                            .shells = shells ? MX_CHECK_shells_on : MX_CHECK_shells_off,
                            .structure = shells ? MX_CHECK_structure_off : MX_CHECK_structure_on,
                            .variant = MX_CHECK_variant_usual,
                            .detail = MX_CHECK_detail_coarse,
                            .scope = MX_CHECK_scope_default,
                            .reporting = MX_CHECK_reporting_default};
  // The record goes in filled, so whatever is set in it here reaches the caller. Fields that the
  // initialiser does not name are zero until then.
  VHL_BodyInspect::SelectBodyCheckToken(options);
  return options;
}

MX_EDGE_check_o_t DefaultEdgeCheckOptions() {
  return {.o_t_version = kEdgeCheckLayout,
          .max_faults = kDefaultEdgeFaultLimit,
          .geometry = MX_CHECK_geometry_thorough,
          .continuity = MX_CHECK_continuity_on,
          .fit = MX_CHECK_fit_edges,
          .extra = MX_CHECK_extra_on,
          .variant = MX_CHECK_variant_usual,
          .behaviour = MX_CHECK_behaviour_default,
          .scope = MX_CHECK_scope_default,
          .reporting = MX_CHECK_reporting_default};
}

MX_EDGE_check_o_t InspectEdgeCheckOptions(int maxFaults) {
  MX_EDGE_check_o_t options = DefaultEdgeCheckOptions();
  // Replaces the default of five rather than combining with it: a limit of 20 asks for 20.
  options.max_faults = maxFaults;
  options.geometry = MX_CHECK_geometry_off;
  VHL_BodyInspect::SelectEdgeCheckToken(options);
  return options;
}

MX_FACE_check_o_t InspectFaceCheckOptions(int maxFaults, bool meshGeometry) {
  MX_FACE_check_o_t options{
      .o_t_version = kFaceCheckLayout,
      .max_faults = maxFaults,
      .geometry = meshGeometry ? MX_CHECK_geometry_thorough : MX_CHECK_geometry_off,
      .continuity = MX_CHECK_continuity_on,
      .mesh = meshGeometry ? MX_CHECK_mesh_on : MX_CHECK_mesh_off,
      .fit = MX_CHECK_fit_faces,
      .extra = MX_CHECK_extra_on,
      .boundary = MX_CHECK_boundary_on,
      .loops = MX_CHECK_loops_on,
      .variant = MX_CHECK_variant_usual,
      .scope = MX_CHECK_scope_default,
      .reporting = MX_CHECK_reporting_default};
  VHL_BodyInspect::SelectFaceCheckToken(options);
  return options;
}

MX_CHECK_geometry_t InspectGeomCheckDepth(bool thorough, bool dependent) {
  // Being dependent outranks thoroughness: thorough and dependent gives basic, thorough alone
  // gives thorough, and neither gives normal.
  if (dependent) return MX_CHECK_geometry_basic;
  return thorough ? MX_CHECK_geometry_thorough : MX_CHECK_geometry_normal;
}

int FindTrimmedOwner(MX_CURVE_t curve, MX_TOPOL_t owner, MX_TRCURVE_t& trimmed) {
  // Cleared first, so that a failed owner query also leaves null. Finding nothing returns
  // MX_ERROR_none just as finding a curve does, so callers must test this value and not the code
  // alone.
  trimmed = MX_ENTITY_null;
  std::vector<int> owners;
  if (const int code = ToMXApi::Geom::AskOwnersVector(curve, owners)) return code;
  const bool ownerIsFin = ToMXApi::Common::AskEntityClass(owner) == MX_CLASS_fin;
  for (const int candidate : owners) {
    if (ToMXApi::Common::AskEntityClass(candidate) != MX_CLASS_trcurve) continue;
    bool found = false;
    if (ownerIsFin) {
      MX_FIN_t fin = MX_ENTITY_null;
      // A candidate whose fin cannot be asked counts as no match and the search goes on; the same
      // holds for the edge query in the other branch.
      found = ToMXApi::Curve::AskFin(candidate, fin) == MX_ERROR_none && fin == owner;
    } else {
      std::vector<int> edges;
      found = ToMXApi::Curve::AskEdgesVector(candidate, edges) == MX_ERROR_none &&
              std::ranges::find(edges, owner) != edges.end();
    }
    if (found) {
      trimmed = candidate;
      return MX_ERROR_none;
    }
  }
  return MX_ERROR_none;
}

int CheckFinCurve(MX_FIN_t fin, MX_CURVE_t curve, const int* remaining, int least,
                  std::vector<FaultRecord>& faults, MX_GEOM_t* faultyGeometry, bool thorough) {
  if (faultyGeometry != nullptr) *faultyGeometry = MX_ENTITY_null;
  // The larger of the two limits: with 3 faults remaining and a least of 20 the kernel is asked
  // for 20, with 50 remaining for 50. The pointer is read without a test, so it must not be null.
  const int maxFaults = std::max(least, *remaining);
  const MX_CHECK_geometry_t depth = InspectGeomCheckDepth(thorough);
  if (const int code = ToMXApi::Geom::CheckFaults(curve, faults, maxFaults, depth)) return code;
  // Faults of the curve itself end the search, so one call never mixes them with those of the
  // trimmed curve.
  if (faults.empty()) {
    MX_TRCURVE_t trimmed = MX_ENTITY_null;
    if (const int code = FindTrimmedOwner(curve, fin, trimmed)) return code;
    if (trimmed != MX_ENTITY_null) {
      if (const int code = ToMXApi::Geom::CheckFaults(trimmed, faults, maxFaults, depth)) {
        return code;
      }
    }
  }
  // The basis curve is named even when the faults came from the trimmed curve. CheckEdgeCurve
  // differs here: it names the trimmed curve.
  if (!faults.empty() && faultyGeometry != nullptr) *faultyGeometry = curve;
  return MX_ERROR_none;
}

}  // namespace mendrix
