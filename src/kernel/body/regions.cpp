/*
 * Sets which regions of a body are solid or void, and joins, repairs and separates bodies by their
 * regions and shells. FixRegionOrientation makes all regions void, while FixRegionSolidVoid
 * assigns solidity from how the regions adjoin, taking the first region listed as the outside. The
 * latter then has MakeManifoldVector split the body, which comes back to CombineRegions here for
 * the pieces. Disjoin first makes sure that no two regions are joined more than once.
 */
#include "kernel/body/regions.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include <vormel/attach.h>
#include <vormel/body.h>
#include <vormel/regions.h>

#include "api/track_record.h"
#include "kernel/body/checks.h"
#include "kernel/body/manifold.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/shells.h"
#include "kernel/face/deletion.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Body {
namespace {

int ReverseIfInsideOut(MX_BODY_t body) {
  bool insideOut = false;
  const int code = HasFault13801(body, insideOut);
  // A body not found inside out gives back the code of the check, so a failed check is not lost.
  return insideOut ? ReverseOrientation(body) : code;
}

int DeleteBareFaces(MX_BODY_t body) {
  std::vector<int> faces;
  if (const int code = AskFacesVector(body, faces)) return code;
  std::erase_if(faces, [](MX_FACE_t face) {
    MX_SURF_t surf = MX_ENTITY_null;
    // True means that the face stays in the body. A face whose surface cannot be asked is kept
    // too, so deletion is limited to faces known to have none.
    return MX_FACE_ask_surf(face, &surf) != MX_ERROR_none || surf != MX_ENTITY_null;
  });
  return Face::DeleteFromSheet(faces);
}

int MakeVoidAndSolid(MX_REGION_t outside, MX_REGION_t inside) {
  if (const int code = MX_REGION_make_void(outside)) return code;
  return MX_REGION_make_solid(inside);
}

// Breadth first, so that a region's solidity follows from the fewest walls between it and the
// outside.
int AlternateSolidity(MX_REGION_t outside) {
  // Holds each region from the moment it is queued, so none is set twice and the walk ends.
  std::set<int> reached{outside};
  std::set<int> level{outside};
  // Solidity flips with each level. For a block with a cavity, the outside is void, the material
  // solid and the cavity void. Two regions that both touch the outside are both solid, even if
  // they share a wall.
  for (bool solid = false; !level.empty(); solid = !solid) {
    std::set<int> nextLevel;
    for (const MX_REGION_t region : level) {
      if (const int code = solid ? MX_REGION_make_solid(region) : MX_REGION_make_void(region))
        return code;
      std::vector<int> neighbours;
      Collect(MX_REGION_ask_regions_adjacent, region, neighbours);
      for (const MX_REGION_t neighbour : neighbours) {
        // New regions go into a separate set, as they need the opposite solidity and level is
        // still being walked.
        if (reached.insert(neighbour).second) nextLevel.insert(neighbour);
      }
    }
    level = std::move(nextLevel);
  }
  return MX_ERROR_none;
}

// A face has two sides, so the shells that share it meet here when its second side is listed.
bool AreRegionsJoinedOnce(MX_BODY_t body) {
  struct Side {
    MX_SHELL_t shell;
    MX_REGION_t region;
  };
  std::vector<int> shells;
  // A failed query answers false, which callers read as joined more than once.
  if (Collect(MX_BODY_ask_shells, body, shells) != MX_ERROR_none) return false;

  std::unordered_map<MX_FACE_t, Side> firstSides;
  std::set<std::pair<MX_SHELL_t, MX_SHELL_t>> joinedShells;
  std::set<std::pair<MX_REGION_t, MX_REGION_t>> joinedRegions;
  for (const MX_SHELL_t shell : shells) {
    // Being a set, it lists a face once even if both its sides lie in this shell. Such a face
    // joins no two shells.
    std::set<int> faces;
    MX_REGION_t region = MX_ENTITY_null;
    if (Common::AskShellFacesSet(shell, faces) != MX_ERROR_none ||
        Common::AskShellRegion(shell, region) != MX_ERROR_none)
      return false;
    for (const MX_FACE_t face : faces) {
      const auto [entry, isFirstSide] = firstSides.try_emplace(face, Side{shell, region});
      const Side& other = entry->second;
      // Two shells may share many faces, but their pair counts once. It needs no sorting, since
      // the shell listed earlier comes first.
      if (isFirstSide || !joinedShells.emplace(other.shell, shell).second) continue;
      // A second pair of shells between the same two regions is a second join. If shells 11 and 12
      // of region 1 meet shells 21 and 22 of region 2, the pairs (11, 21) and (12, 22) both give
      // regions (1, 2), and the second insert fails. Sorting by minmax makes (2, 1) the same pair.
      if (!joinedRegions.insert(std::minmax(other.region, region)).second) return false;
    }
  }
  return true;
}

}  // namespace

int CombineRegions(MX_BODY_t body, MX_BODY_t other) {
  if (body == other) return MX_ERROR_none;
  MX_REGION_t region = MX_ENTITY_null;
  if (const int code = AskFirstRegion(body, region)) return code;
  return region == MX_ENTITY_null ? MX_ERROR_unsuitable_entity
                                  : MX_REGION_combine_bodies(region, other);
}

int ReverseOrientation(MX_BODY_t body) { return MX_BODY_reverse_orientation(body); }

int FixRegionOrientation(MX_BODY_t body, RegionFixes fixes) {
  std::vector<int> regions;
  if (const int code = AskRegionsVector(body, regions)) return code;
  for (const MX_REGION_t region : regions) {
    if (const int code = MX_REGION_make_void(region)) return code;
  }
  if (fixes.deleteBareFaces) {
    // The regions are already void here, so the bare faces can be deleted as those of a sheet.
    if (const int code = DeleteBareFaces(body)) return code;
  }
  return fixes.reverseIfInsideOut ? ReverseIfInsideOut(body) : MX_ERROR_none;
}

int FixRegionOrientationOfAll(const std::vector<int>& bodies, RegionFixes fixes) {
  for (const MX_BODY_t body : bodies) {
    // Stops at the first failure; the bodies before it stay changed.
    if (const int code = FixRegionOrientation(body, fixes)) return code;
  }
  return MX_ERROR_none;
}

int FixRegionSolidVoid(MX_BODY_t body, bool& changed, bool reverseIfInsideOut) {
  // Set ahead of the work, so after a failure it still says true, as some regions may have been
  // altered by then. It turns false just for a body with fewer than two regions, which has no
  // inside to make solid.
  changed = true;
  std::vector<int> regions;
  if (const int code = AskRegionsVector(body, regions)) return code;
  if (regions.size() < 2) {
    changed = false;
    return MX_ERROR_none;
  }
  if (const int code = regions.size() == 2 ? MakeVoidAndSolid(regions[0], regions[1])
                                           : AlternateSolidity(regions[0]))
    return code;
  // Neither this call nor the steps before it set a mark, so a caller that wants a failure undone
  // needs one of its own.
  if (const int code = MakeManifoldVector(body, /*underMark=*/false)) return code;
  return reverseIfInsideOut ? ReverseIfInsideOut(body) : MX_ERROR_none;
}

int RepairShells(MX_BODY_t body, std::vector<TrackRecord>* records) {
  MX_BODY_repair_shells_o_t options = MX_BODY_repair_shells_o_defaults;
  // The kernel tracks the repair only if the caller wants records.
  if (records != nullptr) options.tracking = MX_SHELL_TRACKING_on;
  MX_SHELL_REPAIR_t status = MX_SHELL_REPAIR_not_needed;
  ScopedTracking tracking;
  if (const int code = MX_BODY_repair_shells(body, &options, &status, &tracking)) return code;
  if (status == MX_SHELL_REPAIR_failed) return MX_ERROR_unsuitable_entity;
  // With any other status the call still returns no error but leaves the caller's records
  // untouched.
  const bool isSound = status == MX_SHELL_REPAIR_done || status == MX_SHELL_REPAIR_not_needed;
  if (isSound && records != nullptr) *records = ConvertKernelTracking(tracking);
  return MX_ERROR_none;
}

int HasMultiplyJoinedRegions(MX_BODY_t body, bool& multiplyJoined) {
  multiplyJoined = !AreRegionsJoinedOnce(body);
  // The return value is the answer itself, 1 or 0, and not a kernel code. A body that cannot be
  // queried gives 1 as well.
  return multiplyJoined ? 1 : 0;
}

int Disjoin(MX_BODY_t body, std::vector<int>& bodies) {
  bodies.clear();
  // Tested before the kernel call, so a refused body is left as it was and the list stays empty.
  if (!AreRegionsJoinedOnce(body)) return MX_ERROR_multiply_joined_regions;
  return Collect(MX_BODY_disjoin, body, bodies);
}

int FirstRegionHasSeveralShells(MX_BODY_t body, bool& several) {
  std::vector<int> shells;
  const int code = AskShellsOfFirstRegion(body, shells);
  several = shells.size() > 1;
  return code;
}

}  // namespace mendrix::ToMXApi::Body
