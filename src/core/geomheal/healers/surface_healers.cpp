/*
 * Heals surfaces in two stages: faults are collected and repaired into replacement surfaces, and
 * those are then put on the faces that use the original. The stages meet in the inherited results
 * list, which FindFaults may extend or alter and PostStep reads, so PostStep belongs after the
 * finding. The constructors decide what can be repaired, since each fault token enabled in the
 * options is tied to a creator in the shared creators table. Derived constructors add their
 * corrupt-state tokens after the base has added self-intersection and degeneracy. B-surfaces also
 * have a loft as replacement and a smoothing pass with a second fault check.
 */
#include "core/geomheal/healers/surface_healers.h"

#include <algorithm>

#include <vormel/bform.h>
#include <vormel/errors.h>
#include <vormel/geom.h>

#include "api/scoped_mark.h"
#include "core/geomheal/faults/corrupt_state_faults.h"
#include "core/geomheal/faults/geom_faults.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "kernel/common/bsurf.h"
#include "kernel/face/facets.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/surf/replacement.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The box of a face that could not be had: empty in both directions.
constexpr MX_UVBOX_t kNoFaceBox{0.0, -1.0, 0.0, -1.0};

// Each failed query counts as faulty, so PostStep goes on to its refit when a surface cannot be
// read or checked, just as when faults are found.
bool SurfChecksClean(MX_FACE_t face) {
  MX_SURF_t surf = MX_ENTITY_null;
  std::vector<FaultRecord> faults;
  return Face::AskSurf(face, surf) == MX_ERROR_none &&
         Geom::CheckFaults(surf, faults, kGeomCheckFaultLimit) == MX_ERROR_none && faults.empty();
}

}  // namespace

Self_Heal_Surf::Self_Heal_Surf(const SelfHealOptions& options) : Self_Heal_Geom(options) {
  if (options.remove_self_intersections) {
    SelfHealFactory::Register(creators, MX_FAULT_self_intersection,
                              SelfHealFaultCreator{&CreateSelfIntSurfFault});
  }
  if (options.fix_degeneracies) {
    SelfHealFactory::Register(creators, MX_FAULT_degenerate,
                              SelfHealFaultCreator{&CreateDegenerateSurfFault});
  }
}

bool Self_Heal_Surf::PostStep() {
  // Every change to the faces is accepted here: the face repairs undo their own failures.
  ScopedMark mark;
  if (!mark.Exists()) return false;
  // When the first result is the original surface itself, the faces already carry it and are left
  // alone.
  if (!results.empty() && results.front().geometry == options->geometry) return true;
  std::vector<int> faces;
  // A surface that no face uses ends in false, because there is nowhere to put a result.
  if (Surf::AskFacesVector(options->geometry, faces) != MX_ERROR_none || faces.empty()) {
    return false;
  }
  // The captures are by reference, so each call looks at results as they are then. With one face,
  // a single result is put on it, while no result or several results lead to RepairFace. After the
  // refit below, the same lambda therefore sees the new surface.
  const auto repairFaces = [&] {
    if (faces.size() > 1) return RemoveSliverFaces(faces);
    if (results.size() == 1) return ReplaceFaceSurface(&results.front(), faces.front());
    return RepairFace(faces.front());
  };
  if (!repairFaces()) return false;
  // The faces are asked for their surfaces again, so this judges what the repair left on them and
  // not the entries in results.
  if (std::all_of(faces.begin(), faces.end(), SurfChecksClean)) return true;
  mark.Release();
  // A surface that still checks faulty is refitted to the facets of its one face.
  if (faces.size() != 1) return false;
  MX_BSURF_t refitted = MX_ENTITY_null;
  if (Face::FitBSurfToFacets(faces.front(), options->tolerance, refitted, options->version) !=
          MX_ERROR_none ||
      refitted == MX_ENTITY_null) {
    return false;
  }
  // Either branch leaves an element at the front for the assignment below. The old front surface
  // is deleted first, because its tag is about to be overwritten. If results was empty it now
  // holds exactly one entry, which sends the second repairFaces call to ReplaceFaceSurface.
  if (results.empty()) {
    results.push_back({});
  } else {
    Geom::DeleteSingle(results.front().geometry);
  }
  results.front() = {.geometry = refitted, .skip_check = true};
  return repairFaces();
}

Self_Heal_BSurf::Self_Heal_BSurf(const SelfHealOptions& options) : Self_Heal_Surf(options) {
  if (options.fix_corrupt_state) {
    // Both corruption tokens lead to the same creator, so the repair does not depend on which of
    // the two the check reports.
    SelfHealFactory::Register(creators, MX_FAULT_corrupt_2,
                              SelfHealFaultCreator{&CreateCorruptBSurfFault});
    SelfHealFactory::Register(creators, MX_FAULT_corrupt,
                              SelfHealFaultCreator{&CreateCorruptBSurfFault});
  }
}

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Self_Heal_BSurf::Create(
    const SelfHealOptions* options) {
  // The options are dereferenced at once, so the pointer must not be null.
  return std::make_unique<Self_Heal_BSurf>(*options);
}

bool Self_Heal_BSurf::RepairFault(Self_Heal_Fault* fault) {
  // A working surface that is not kept goes with the wrapper.
  KW_BSurf wrapper(options->geometry);
  return RepairWithWrapper(wrapper, fault->fault.token);
}

bool Self_Heal_BSurf::ReplaceByLoft(const std::vector<FaultRecord>& faultRecords, MX_GEOM_t& surf) {
  surf = MX_ENTITY_null;
  bool degenerate = false;
  bool selfIntersecting = false;
  MX_VECTOR_t crossing{};
  for (const FaultRecord& record : faultRecords) {
    if (record.token == MX_FAULT_degenerate) degenerate = true;
    if (record.token == MX_FAULT_self_intersection) {
      selfIntersecting = true;
      crossing = record.point;
    }
  }
  // True with a null surf means that there was nothing to replace, so a caller has to test surf as
  // well as the answer.
  if (!degenerate && !selfIntersecting) return true;

  const MX_SURF_t geometry = options->geometry;
  MX_UVBOX_t surfBox{};
  const bool hasSurfBox = Surf::AskUVBox(geometry, surfBox) == MX_ERROR_none;
  bool periodic[2] = {false, false};
  // If the periodicity cannot be had, both directions are treated as open and are clipped.
  if (hasSurfBox && Surf::AskPeriodicity(geometry, periodic[0], periodic[1]) != MX_ERROR_none) {
    periodic[0] = periodic[1] = false;
  }
  MX_UVBOX_t box = kNoFaceBox;
  std::vector<int> faces;
  if (Surf::AskFacesVector(geometry, faces) != MX_ERROR_none || faces.size() != 1 ||
      Face::FindUVBox(faces.front(), box) != MX_ERROR_none) {
    box = kNoFaceBox;
  }
  // Without the surface's own box there is nothing to clip against.
  if (hasSurfBox && !periodic[0]) {
    // Clipping cuts a face box of 0.5 to 12 down to 0.5 to 10 on a surface that runs from 0 to 10.
    // The empty box stays empty: with a surface range of 2 to 5, its 0 and -1 become 2 and -1. A
    // periodic direction is left unclipped, since a face box there may run across the seam.
    box.umin = std::max(box.umin, surfBox.umin);
    box.umax = std::min(box.umax, surfBox.umax);
  }
  if (hasSurfBox && !periodic[1]) {
    box.vmin = std::max(box.vmin, surfBox.vmin);
    box.vmax = std::min(box.vmax, surfBox.vmax);
  }
  MX_UV_t uv{};
  bool hasUV = false;
  if (selfIntersecting) {
    hasUV = Surf::ParameteriseVectorUnchecked(faultRecords.front().entity1, crossing, uv) ==
            MX_ERROR_none;
  }
  bool lofted = false;
  MX_SURF_t result = MX_ENTITY_null;
  if (Surf::MakeLoftedSurfChecked(geometry, box, result, nullptr, lofted, true, options->tolerance,
                                  options->version, true, false, hasUV, uv) == MX_ERROR_none) {
    surf = result;
    return true;
  }
  // A loft that was made and refused is not made again without the check.
  if (lofted) return false;
  // Clears whatever the refused call may have left before the plain loft writes its own tag.
  result = MX_ENTITY_null;
  if (Surf::MakeLoftedSurf(geometry, result, options->tolerance, options->version) !=
      MX_ERROR_none) {
    return false;
  }
  surf = result;
  return true;
}

bool Self_Heal_BSurf::FindFaults(bool attached) {
  CollectFaults(attached);
  const bool fixed = FixFaults(attached);
  // Without smoothing, the outcome of the repairs is final. With it, a failed repair that left no
  // results still goes on to smooth the original, and the fresh collection at the end decides.
  if (!options->remove_discontinuity) return fixed;
  if (!results.empty()) {
    if (!fixed) return false;
    for (SelfHealFaultInfo& result : results) {
      bool isBSurf = false;
      // Results of another class, or whose class cannot be had, stay as they are and do not make
      // the healing fail.
      if (Surf::IsClass4006(result.geometry, isBSurf) != MX_ERROR_none || !isBSurf) continue;
      MX_SURF_t smoothed = result.geometry;
      if (!SmoothG1(result.geometry, attached, smoothed)) return false;
      if (smoothed != MX_ENTITY_null && smoothed != result.geometry) {
        Geom::DeleteSingle(result.geometry);
        result.geometry = smoothed;
      }
    }
  } else {
    MX_SURF_t smoothed = MX_ENTITY_null;
    if (!SmoothG1(options->geometry, attached, smoothed)) return false;
    if (smoothed != MX_ENTITY_null) results.push_back({.geometry = smoothed});
  }
  // Smoothing changes the geometry, so the faults found earlier say nothing about it, and the
  // answer comes from a new collection.
  CollectFaults(attached);
  return faults.empty();
}

bool Self_Heal_BSurf::SmoothG1(MX_SURF_t surf, bool attached, MX_SURF_t& smoothed) {
  std::vector<double> uCorners;
  std::vector<double> vCorners;
  bool answer = false;
  const int found = Common::FindBSurfG1Discontinuities(surf, uCorners, vCorners);
  if (found != MX_ERROR_none) {
    answer = false;
  } else if (uCorners.empty() && vCorners.empty()) {
    answer = true;
  } else {
    MX_UVBOX_t region{};
    bool hasRegion = false;
    // An attached surface is rebuilt over the region its faces cover together, a loose one over
    // its whole parameter box. Without a region no rebuild is tried, and the isoparameter repair
    // below starts from the surface as given.
    if (attached) {
      std::vector<int> faces;
      hasRegion = Surf::AskFacesVector(options->geometry, faces) == MX_ERROR_none &&
                  !faces.empty() && Face::FindUVBoxOfFaces(faces, region) == MX_ERROR_none;
    } else {
      hasRegion = Surf::AskUVBox(options->geometry, region) == MX_ERROR_none;
    }
    if (hasRegion) {
      double deviation = 0.0;
      bool flag = false;
      Surf::MakeBSurf(surf, region, options->tolerance, MX_BFORM_SMOOTHING_enforced,
                      MX_CONTINUITY_g1, smoothed, deviation, flag);
    }
    answer = false;
  }
  const MX_SURF_t start = smoothed != MX_ENTITY_null ? smoothed : surf;
  // The wrapper deletes a working surface that it is not told to keep.
  KW_BSurf wrapper(start);
  wrapper.SetKeep(true);
  // Any step result other than kFailed goes on to Commit, and both must pass before the working
  // surface is read.
  if (wrapper.RepairWithIsoparams(options->tolerance) == StepResult::kFailed || !wrapper.Commit()) {
    wrapper.SetKeep(false);
    return false;
  }
  const MX_SURF_t made = wrapper.WorkingTag();
  if (made != MX_ENTITY_null && made != start) {
    Geom::DeleteSingle(start);
    smoothed = made;
    answer = true;
  }
  return answer;
}

Self_Heal_Offset::Self_Heal_Offset(const SelfHealOptions& options) : Self_Heal_Surf(options) {
  if (options.fix_corrupt_state) {
    SelfHealFactory::Register(creators, MX_FAULT_corrupt_2,
                              SelfHealFaultCreator{&CreateCorruptOffsetSurfFault});
    SelfHealFactory::Register(creators, MX_FAULT_corrupt,
                              SelfHealFaultCreator{&CreateCorruptOffsetSurfFault});
  }
}

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Self_Heal_Offset::Create(
    const SelfHealOptions* options) {
  return std::make_unique<Self_Heal_Offset>(*options);
}

Self_Heal_Spun::Self_Heal_Spun(const SelfHealOptions& options) : Self_Heal_Surf(options) {
  if (options.fix_corrupt_state) {
    SelfHealFactory::Register(creators, MX_FAULT_corrupt_2,
                              SelfHealFaultCreator{&CreateCorruptSpunSurfFault});
    SelfHealFactory::Register(creators, MX_FAULT_corrupt,
                              SelfHealFaultCreator{&CreateCorruptSpunSurfFault});
  }
}

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Self_Heal_Spun::Create(
    const SelfHealOptions* options) {
  return std::make_unique<Self_Heal_Spun>(*options);
}

}  // namespace mendrix
