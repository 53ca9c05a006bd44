// Faces and edges whose geometry rests on other geometry that fails its check.
#include <map>
#include <set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/fit/surface_refit.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/precision.h"
#include "kernel/face/queries.h"
#include "kernel/face/surf_candidates.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/faces.h"

namespace mendrix {
namespace {

// The most faults that a geometry check looks for.
constexpr int kMostFaults = 20;
// The vertices and fin curves of a face must lie this many tolerances from its new surface.
constexpr double kRebuildFactor = 5.0;
// The first precision tried for an edge on invalid geometry, and the most steps up from it.
constexpr double kFirstEdgePrecision = 1e-6;
constexpr int kPrecisionSteps = 32;

// From this release the geometry under an edge's curve is followed through all its dependencies.
bool FollowsAllDependents(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
// From this release a geometry whose edge could not be given a precision is not tried again.
bool GivesUpOnFailedGeometry(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }

// Valid when the check succeeds and finds nothing.
bool PassesCheck(MX_GEOM_t geom) {
  int faults = 0;
  return ToMXApi::Geom::Check(geom, faults, kMostFaults) == MX_ERROR_none && faults == 0;
}

bool HasFaults(MX_GEOM_t geom) {
  int faults = 0;
  return ToMXApi::Geom::Check(geom, faults, kMostFaults) == MX_ERROR_none && faults > 0;
}

}  // namespace

void RemoveBodyErrors::RefitInvalidFaceSurfs(const std::vector<int>& faces) {
  const double tolerance = options->tolerance;
  std::set<int> handled;
  std::map<int, bool> validity;
  std::map<int, bool> dependencies;
  for (const MX_FACE_t face : faces) {
    if (handled.contains(face)) continue;
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) continue;
    const auto [known, isNew] = validity.try_emplace(surf, false);
    if (isNew) known->second = PassesCheck(surf);
    // An invalid surface of its own is left to the passes that repair surfaces.
    if (!known->second) continue;
    bool dependsOnInvalid = false;
    if (!FindInvalidDependentGeom(surf, dependsOnInvalid, validity, dependencies) ||
        !dependsOnInvalid) {
      continue;
    }
    MX_UVBOX_t box{};
    int count = 0;
    MX_SURF_t fitted = MX_ENTITY_null;
    bool fitReversed = false;
    if (ToMXApi::Surf::AskFacesUVBox(surf, box, count) == MX_ERROR_none) {
      MX_BSURF_t bsurf = MX_ENTITY_null;
      if (ToMXApi::Surf::CreateFittedBSurf(surf, box, 0.2 * tolerance, 0.5 * tolerance, bsurf) ==
              MX_ERROR_none &&
          bsurf != MX_ENTITY_null && PassesCheck(bsurf)) {
        fitted = bsurf;
      } else {
        if (bsurf != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(bsurf);
        bool sameSense = true;
        if (RefitSurfaceByGrid(surf, box, 0.5 * tolerance, behaviourVersion, fitted, &sameSense)) {
          fitReversed = !sameSense;
        } else {
          fitted = MX_ENTITY_null;
        }
      }
    }
    std::vector<int> changing;
    if (ToMXApi::Surf::AskFacesVector(surf, changing) != MX_ERROR_none || changing.size() <= 1) {
      changing = {face};
    }
    handled.insert(changing.begin(), changing.end());
    if (fitted == MX_ENTITY_null) continue;
    ScopedMark mark;
    bool replaced = true;
    for (const MX_FACE_t changed : changing) {
      bool agrees = true;
      // The face's normal agrees with its surface unless it uses it reversed.
      if (ToMXApi::Face::AskOrientationOrTrue(changed, agrees) != MX_ERROR_none) continue;
      const bool reversed = !agrees;
      bool within = false;
      double deviation = 0.0;
      const bool rebuilt =
          ToMXApi::Face::SurfDeviationFromBoundary(changed, fitted, kRebuildFactor * tolerance,
                                                   within, deviation) == MX_ERROR_none &&
          within;
      const bool keepsDirection = reversed == fitReversed;
      const MX_FACE_t one[] = {changed};
      const MX_SURF_t surfs[] = {fitted};
      const bool senses[] = {keepsDirection};
      if (!rebuilt || ReplaceFaceSurfs(one, surfs, senses, false) != MX_ERROR_none) {
        replaced = false;
        break;
      }
    }
    if (!replaced) {
      mark.RollBack();
      ToMXApi::Geom::DeleteSingle(fitted);
      continue;
    }
    TrackRecordList& tracks = GetCurrentTrackList();
    if ((static_cast<int>(tracks.Mode()) & 2) != 0) {
      for (const MX_FACE_t changed : changing) {
        tracks.Append(TrackRecord(changed, MX_CLASS_face, TrackType::kGeometryReplaced, changed));
      }
    }
  }
}

void RemoveBodyErrors::RepairInvalidEdgeCurves(const std::vector<int>& edges) {
  enum class GeomState { kInvalid, kDone };
  std::map<int, GeomState> states;
  std::vector<int> invalid;
  const bool followsAll = FollowsAllDependents(behaviourVersion);
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null) continue;
    std::set<int> dependents;
    if (followsAll) {
      ToMXApi::Geom::AskDependentsNotUsedByClassSet(curve, MX_CLASS_face, dependents);
    } else {
      std::set<int> all;
      ToMXApi::Geom::AskDependentsSet(curve, all);
      for (const int geom : all) {
        int users = 0;
        if (ToMXApi::Geom::CountUsingTopols(geom, users) == MX_ERROR_none && users == 0) {
          dependents.insert(geom);
        }
      }
    }
    bool repair = false;
    for (const int geom : dependents) {
      auto [state, isNew] = states.try_emplace(geom, GeomState::kDone);
      if (isNew && HasFaults(geom)) state->second = GeomState::kInvalid;
      if (state->second == GeomState::kInvalid) {
        invalid.push_back(geom);
        repair = true;
      }
    }
    if (repair) {
      const bool set = ToMXApi::Edge::SetPrecisionChecked(
                           edge, kFirstEdgePrecision, options->repair_tolerance, nullptr, nullptr,
                           !followsAll, kPrecisionSteps) == MX_ERROR_none;
      if (!set && GivesUpOnFailedGeometry(behaviourVersion)) {
        for (const int geom : invalid) states[geom] = GeomState::kDone;
      }
    }
    invalid.clear();
  }
}

}  // namespace mendrix
