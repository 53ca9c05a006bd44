/*
 * Picks the faces whose surfaces qualify, gathers those tied together by shared geometry and has
 * the kernel reparameterise each such group in one call. Run drives it: the eligible faces are
 * collected first, since the grouping keeps only faces found in that set, and then every group is
 * sorted into the reparameterised or failed list according to the kernel's answer. These
 * collections are members that are only ever added to, so a second Run on the same object would
 * also report the faces of the first.
 */
#include "core/optimise/surfaces/surface_reparameteriser.h"

#include <vormel/errors.h>
#include <vormel/face_repair.h>

#include "api/operation.h"
#include "api/version.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_result.h"
#include "kernel/surf/faces.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// From 29.1 swept and spun surfaces that share a profile go together.
bool GroupsByProfile() { return BehaviourAtLeast(Release(29, 1, 0)); }

// A failed query reads as MX_CLASS_none, which the callers' comparisons and switches treat like a
// class they do not handle.
MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  if (Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return MX_CLASS_none;
  return entityClass;
}

// The profile of a swept or spun surface; 0 for none.
MX_CURVE_t ProfileOf(MX_SURF_t surf, MX_CLASS_t surfClass) {
  // Any class other than swept is asked as spun, so a caller must already know that the surface is
  // one of the two.
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t location{};
  MX_VECTOR_t direction{};
  const int code = surfClass == MX_CLASS_swept
                       ? Common::AskSwept(surf, profile, direction)
                       : Common::AskSpun(surf, profile, location, direction);
  return code == MX_ERROR_none ? profile : MX_ENTITY_null;
}

using ReparamResult =
    KernelResult<MX_FACE_reparameterise_surf_r_t, MX_FACE_reparameterise_surf_r_f>;

}  // namespace

bool SurfaceReparameteriser::IsSweptWithBCurve(MX_SURF_t surf) {
  const MX_CURVE_t profile = ProfileOf(surf, MX_CLASS_swept);
  return profile != MX_ENTITY_null && ClassOf(profile) == MX_CLASS_bcurve;
}

bool SurfaceReparameteriser::IsSpunWithBCurve(MX_SURF_t surf) {
  const MX_CURVE_t profile = ProfileOf(surf, MX_CLASS_spun);
  return profile != MX_ENTITY_null && ClassOf(profile) == MX_CLASS_bcurve;
}

bool SurfaceReparameteriser::Run(const std::vector<int>& faces, std::vector<int>& reparameterised,
                                 std::vector<int>& failed) {
  CollectEligibleFaces(faces);
  ReparameteriseAll();
  reparameterised.insert(reparameterised.end(), reparameterisedFaces_.begin(),
                         reparameterisedFaces_.end());
  failed.insert(failed.end(), failedFaces_.begin(), failedFaces_.end());
  return true;
}

void SurfaceReparameteriser::CollectEligibleFaces(const std::vector<int>& faces) {
  for (const int face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    MX_CLASS_t surfClass = MX_CLASS_none;
    if (Face::AskSurfAndClass(face, surf, surfClass) != MX_ERROR_none) continue;
    bool eligible = false;
    switch (surfClass) {
      case MX_CLASS_bsurf: eligible = bsurfs_; break;
      // An offset is judged by its base surface and by offsets_ alone. With offsets_ on and swept_
      // off, a face on an offset of a swept surface with a B-curve profile qualifies, while a face
      // directly on that swept surface does not.
      case MX_CLASS_offset: {
        if (!offsets_) break;
        MX_SURF_t base = MX_ENTITY_null;
        double distance = 0.0;
        if (Common::AskOffset(surf, base, distance) != MX_ERROR_none) break;
        switch (ClassOf(base)) {
          case MX_CLASS_bsurf: eligible = true; break;
          case MX_CLASS_swept: eligible = IsSweptWithBCurve(base); break;
          case MX_CLASS_spun: eligible = IsSpunWithBCurve(base); break;
          default: break;
        }
        break;
      }
      case MX_CLASS_swept: eligible = swept_ && IsSweptWithBCurve(surf); break;
      case MX_CLASS_spun: eligible = spun_ && IsSpunWithBCurve(surf); break;
      default: break;
    }
    if (eligible) eligibleFaces_.insert(face);
  }
}

void SurfaceReparameteriser::ReparameteriseAll() {
  std::set<int> done;
  for (const int face : eligibleFaces_) {
    if (done.contains(face)) continue;
    std::vector<int> group;
    CollectGeometryGroup(face, group);
    // The group stays empty when the surface of the face cannot be asked; there is then nothing to
    // hand to the kernel.
    if (group.empty()) continue;
    // The result is not used, so one failing group does not stop the others, and its faces still
    // count as done and do not start a second attempt.
    ReparameteriseGroup(group);
    done.insert(group.begin(), group.end());
  }
}

void SurfaceReparameteriser::AppendEligibleFaces(MX_SURF_t surf, std::vector<int>& group) const {
  std::vector<int> faces;
  if (Surf::AskFacesVector(surf, faces) != MX_ERROR_none) return;
  // Faces outside the eligible set may lie on the same surface; they are kept out of the group.
  for (const int face : faces)
    if (eligibleFaces_.contains(face)) group.push_back(face);
}

// Offsets are found backwards, through the owners of their base surface. Owners can be of other
// classes, hence the test.
void SurfaceReparameteriser::AppendOffsetFaces(MX_SURF_t surf, std::vector<int>& group) const {
  std::vector<int> owners;
  if (Geom::AskOwnersVector(surf, owners) != MX_ERROR_none) return;
  for (const int owner : owners)
    if (ClassOf(owner) == MX_CLASS_offset) AppendEligibleFaces(owner, group);
}

void SurfaceReparameteriser::CollectGeometryGroup(MX_FACE_t face, std::vector<int>& group) {
  group.clear();
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (Face::AskSurfAndClass(face, surf, surfClass) != MX_ERROR_none) surf = MX_ENTITY_null;
  MX_SURF_t base = surf;
  // Starting from the base makes the way in irrelevant: for a face on offset O of B-surface B the
  // search begins at B and finds O again among the owners of B, just as it would for a face on B.
  if (surfClass == MX_CLASS_offset) {
    double distance = 0.0;
    MX_SURF_t underlying = MX_ENTITY_null;
    if (Common::AskOffset(surf, underlying, distance) == MX_ERROR_none) base = underlying;
  }
  AppendEligibleFaces(base, group);
  AppendOffsetFaces(base, group);
  if (!GroupsByProfile() || (surfClass != MX_CLASS_swept && surfClass != MX_CLASS_spun)) return;
  const MX_CURVE_t profile = ProfileOf(base, surfClass);
  if (profile == MX_ENTITY_null) return;
  std::vector<int> owners;
  if (Geom::AskOwnersVector(profile, owners) != MX_ERROR_none) return;
  // The base is left out because its faces are already in the group, and the set drops repeated
  // owners. If swept surface S and spun surface R both use curve C, a face on S brings in the
  // eligible faces on R and on the offsets of R.
  std::set<int> sharing;
  for (const int owner : owners) {
    bool isSurf = false;
    if (owner != base && Common::IsSurf(owner, isSurf) == MX_ERROR_none && isSurf)
      sharing.insert(owner);
  }
  for (const int other : sharing) {
    AppendEligibleFaces(other, group);
    AppendOffsetFaces(other, group);
  }
}

bool SurfaceReparameteriser::ReparameteriseGroup(const std::vector<int>& group) {
  if (group.empty()) return true;
  // The mark has to be set before the kernel call, as it is the state that RollBack returns to.
  ScopedMark mark;
  const MX_FACE_reparameterise_surf_o_t options = MX_FACE_reparameterise_surf_o_defaults;
  ReparamResult result;
  const int code =
      MX_FACE_reparameterise_surf(static_cast<int>(group.size()), group.data(), &options, &result);
  if (code == MX_ERROR_reparameterisation_failed) {
    mark.RollBack();
    failedFaces_.insert(failedFaces_.end(), group.begin(), group.end());
  }
  if (code != MX_ERROR_none) return false;
  // Only faces that the kernel names as unchanged are left out. For a group of 5, 6 and 7 with 6
  // reported unchanged, 5 and 7 are listed; a face without an outcome counts as reparameterised.
  std::set<int> unchanged;
  for (int i = 0; i < result.n_outcomes; ++i)
    if (result.outcomes[i].status == MX_REPARAM_unchanged)
      unchanged.insert(result.outcomes[i].face);
  for (const int face : group)
    if (!unchanged.contains(face)) reparameterisedFaces_.push_back(face);
  return true;
}

}  // namespace mendrix
