// The older rebuild of a body whose regions and shells no longer describe its material: the body
// cut into solids or copied into sheets, one per shell or per connected set of faces, and one body
// made of them again.

#include <set>
#include <vector>

#include <vormel/booleans.h>
#include <vormel/containment.h>
#include <vormel/memory.h>

#include "api/entity_tracker.h"
#include "api/group_manager.h"
#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "kernel/body/manifold.h"
#include "kernel/body/regions.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/face/edits.h"
#include "kernel/face/neighbours.h"
#include "kernel/kernel_array.h"
#include "kernel/kernel_result.h"

namespace mendrix {
namespace {

// An empty list gives false.
bool HasTrueSense(const std::vector<bool>& senses) {
  for (const bool sense : senses) {
    if (sense) return true;
  }
  return false;
}

// The faces that hang together with the face through vertices and ring edges.
std::vector<int> ComponentOf(MX_FACE_t face) {
  // An empty result stands for failure, so callers test for it and need no error code.
  std::vector<int> component;
  if (ToMXApi::Face::AskVertexConnectedFaces(face, component) != MX_ERROR_none) component.clear();
  return component;
}

}  // namespace

// Separates the body into its disjoint parts and then splits each part by its inner shells. The
// pieces of all parts end up in one list, which is empty whenever the method fails.
bool RemoveBodyErrors::DisjoinIntoShellSolids(MX_BODY_t of, std::vector<int>& pieces) {
  pieces.clear();
  std::vector<int> parts;
  if (ToMXApi::Body::Disjoin(of, parts) != MX_ERROR_none || parts.empty()) return false;
  if (parts.size() == 1) return SplitInnerShellsToSolids(parts[0], pieces);
  // This mark spans all the parts. If the third part cannot be split, the splits of the first two
  // are undone as well, which the marks inside SplitInnerShellsToSolids cannot do.
  ScopedMark mark;
  if (!mark.Exists()) return false;
  for (const MX_BODY_t part : parts) {
    std::vector<int> local;
    if (!SplitInnerShellsToSolids(part, local)) {
      mark.RollBack();
      pieces.clear();
      return false;
    }
    pieces.insert(pieces.end(), local.begin(), local.end());
  }
  return true;
}

// Cuts the faces of each inner shell out of the piece into solids of their own. The piece itself
// stays first in the list, followed by what RemoveToSolidBodies appends.
bool RemoveBodyErrors::SplitInnerShellsToSolids(MX_BODY_t piece, std::vector<int>& pieces) {
  pieces.clear();
  std::vector<int> inner;
  // The shells are listed before any cutting, since removing faces changes the shells of the
  // piece.
  if (!CollectShellsWithPositiveFace(piece, inner)) return false;
  ScopedMark mark;
  if (!mark.Exists()) return false;
  pieces.push_back(piece);
  bool split = true;
  for (const MX_SHELL_t shell : inner) {
    std::vector<MX_FACE_t> faces;
    std::vector<bool> senses;
    if (ToMXApi::Common::AskShellFacesAndSenses(shell, faces, senses) != MX_ERROR_none ||
        ToMXApi::Face::RemoveToSolidBodies({faces.begin(), faces.end()}, pieces) != MX_ERROR_none) {
      split = false;
      break;
    }
  }
  // The orientation is put right after the last cut, when the piece has its final set of faces. If
  // this fails, the cuts are rolled back too, and the list is cleared because its tags may no
  // longer exist.
  if (split &&
      ToMXApi::Body::FixRegionOrientation(piece, {.reverseIfInsideOut = true}) == MX_ERROR_none) {
    return true;
  }
  mark.RollBack();
  pieces.clear();
  return false;
}

// Copies shells into sheets and leaves the body as it is. Shells or regions that cannot be read or
// copied are passed over, and the return is true throughout, so the caller has to check whether
// any piece was made.
bool RemoveBodyErrors::MakeShellSheetBodies(MX_BODY_t of, std::vector<int>& pieces) {
  pieces.clear();
  std::vector<int> regions;
  if (ToMXApi::Body::AskRegionsVector(of, regions) != MX_ERROR_none) return true;
  for (const MX_REGION_t region : regions) {
    std::vector<MX_SHELL_t> shells;
    if (ToMXApi::Common::AskRegionShells(region, shells) != MX_ERROR_none) continue;
    for (const MX_SHELL_t shell : shells) {
      std::vector<MX_FACE_t> faces;
      std::vector<bool> senses;
      // A closed skin belongs to two shells, one for the region on each side. When its faces all
      // point the same way, just one of the two has true senses, so one sheet is made of the skin
      // and not two.
      if (ToMXApi::Common::AskShellFacesAndSenses(shell, faces, senses) != MX_ERROR_none ||
          !HasTrueSense(senses)) {
        continue;
      }
      MX_BODY_t sheet = MX_ENTITY_null;
      if (ToMXApi::Face::MakeSheetBody({faces.begin(), faces.end()}, sheet) == MX_ERROR_none) {
        pieces.push_back(sheet);
      }
    }
  }
  return true;
}

// Finds the face component that borders the body's first region. The first shell that has faces
// and yields a component decides, and shells without faces are passed over.
// SplitFaceComponentsToSolids uses it to know which faces stay in the body.
bool RemoveBodyErrors::FindOuterFaceComponent(MX_BODY_t of, std::vector<int>& faces) {
  faces.clear();
  std::vector<int> shells;
  if (ToMXApi::Body::AskShellsOfFirstRegion(of, shells) != MX_ERROR_none) return false;
  for (const MX_SHELL_t shell : shells) {
    std::vector<MX_FACE_t> shellFaces;
    std::vector<bool> senses;
    if (ToMXApi::Common::AskShellFacesAndSenses(shell, shellFaces, senses) != MX_ERROR_none ||
        shellFaces.empty()) {
      continue;
    }
    faces = ComponentOf(shellFaces.front());
    if (!faces.empty()) break;
  }
  return !faces.empty();
}

// Leaves the outer component in the body and moves every other one to a solid of its own. With
// faces 10, 11, 12, 20 and 21 and the outer component 10 to 12, the loop starts at 20, takes out
// 20 and 21 together, and ends.
bool RemoveBodyErrors::SplitFaceComponentsToSolids(MX_BODY_t of, std::vector<int>& pieces) {
  pieces.clear();
  std::set<int> left;
  std::vector<int> outer;
  if (ToMXApi::Body::AskFacesSet(of, left) != MX_ERROR_none || left.empty() ||
      !FindOuterFaceComponent(of, outer)) {
    return false;
  }
  ScopedMark mark;
  if (!mark.Exists()) return false;
  // A failure here returns before any piece is listed, so there is only the mark to roll back.
  if (ToMXApi::Body::FixRegionOrientation(of, {}) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  for (const int face : outer) left.erase(face);
  pieces.push_back(of);
  bool split = true;
  while (split && !left.empty()) {
    const MX_FACE_t first = *left.begin();
    left.erase(left.begin());
    const std::vector<int> component = ComponentOf(first);
    split = !component.empty() &&
            ToMXApi::Face::RemoveToSolidBodies(component, pieces) == MX_ERROR_none;
    for (const int face : component) left.erase(face);
  }
  if (split &&
      ToMXApi::Body::FixRegionOrientation(of, {.reverseIfInsideOut = true}) == MX_ERROR_none) {
    return true;
  }
  mark.RollBack();
  pieces.clear();
  return false;
}

// The copying counterpart of SplitFaceComponentsToSolids: the body keeps its faces, and each
// component, the outer one included, becomes a sheet. Components that cannot be copied are left
// out while the return stays true.
bool RemoveBodyErrors::MakeComponentSheetBodies(MX_BODY_t of, std::vector<int>& pieces) {
  pieces.clear();
  std::set<int> left;
  if (ToMXApi::Body::AskFacesSet(of, left) != MX_ERROR_none) return true;
  while (!left.empty()) {
    const MX_FACE_t first = *left.begin();
    // The face is struck off before its component is known. Without this, a face whose component
    // cannot be found would be picked again for ever.
    left.erase(left.begin());
    const std::vector<int> component = ComponentOf(first);
    if (component.empty()) continue;
    MX_BODY_t sheet = MX_ENTITY_null;
    if (ToMXApi::Face::MakeSheetBody(component, sheet) == MX_ERROR_none) pieces.push_back(sheet);
    for (const int face : component) left.erase(face);
  }
  return true;
}

// Turns nested solids into one solid with cavities by finding the outermost piece and subtracting
// the rest from it. It fails if any piece turns out neither to hold the target nor to lie inside
// it.
bool RemoveBodyErrors::NestSolidsAndSubtract(const std::vector<int>& pieces, MX_BODY_t& result) {
  result = MX_ENTITY_null;
  if (pieces.empty()) return false;
  for (const MX_BODY_t piece : pieces) {
    std::vector<int> regions;
    if (ToMXApi::Body::AskRegionsVector(piece, regions) == MX_ERROR_none && regions.size() == 2) {
      // In a piece with two regions the second is the enclosed one. It is filled first, so that
      // the clashes and the subtraction work on material and not on an empty skin.
      ToMXApi::Common::MakeRegionSolid(regions[1]);
    }
  }
  // The piece that holds all the others is the target; the others are cut out of it.
  MX_BODY_t target = pieces.front();
  std::vector<MX_BODY_t> tools;
  const MX_TOPOL_clash_o_t clashOptions{.o_t_version = 3};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const MX_BODY_t piece = pieces[i];
    KernelArray<MX_CLASH_record_t> clashes;
    const int code = MX_TOPOL_clash(1, &target, nullptr, 1, &piece, nullptr, &clashOptions,
                                    clashes.CountOut(), clashes.DataOut());
    if (code == MX_ERROR_none && clashes.size() == 1 &&
        clashes[0].type == MX_CLASH_target_in_tool) {
      // The new piece holds the target so far, so the old target becomes a tool. For pieces 7, 8,
      // 9 where 8 holds both others, the target moves from 7 to 8, and the tools end as 7 and 9.
      tools.push_back(target);
      target = piece;
      continue;
    }
    // Only a piece inside the target is a cavity of it; cutting away one that lies apart would
    // drop its material from the result.
    const bool inside = code == MX_ERROR_none && clashes.size() == 1 &&
                        (clashes[0].type == MX_CLASH_tool_in_target ||
                         clashes[0].type == MX_CLASH_tool_touches_inside);
    if (!inside) return false;
    tools.push_back(piece);
  }
  KernelArray<MX_BODY_t> bodies;
  // More than one body would mean that the cuts broke the target apart, and none that nothing was
  // left. Neither can stand for the one input body.
  if (MX_BODY_subtract_bodies(target, static_cast<int>(tools.size()), tools.data(),
                              bodies.CountOut(), bodies.DataOut()) != MX_ERROR_none ||
      bodies.size() != 1) {
    return false;
  }
  result = target;
  return true;
}

// Unites the first piece with all the others. The first piece is the boolean's target, so its tag
// is the one adopted as the result.
bool RemoveBodyErrors::UniteRebuiltBodies(const std::vector<int>& pieces, MND_GroupManager& groups,
                                          MND_Tracker& tracker) {
  if (pieces.empty()) return false;
  MX_BODY_boolean_2_o_t booleanOptions = MX_BODY_boolean_2_o_defaults;
  KernelOptionDefaults::FillBooleanOptions(booleanOptions);
  booleanOptions.tolerance = options->tolerance;
  booleanOptions.reserved_2[4] = 22920;
  ScopedTracking tracking;
  KernelResult<MX_boolean_r_t, MX_boolean_r_f> booleanResult;
  const int tools = static_cast<int>(pieces.size()) - 1;
  // A list of one piece, as when sewing joined everything, gives no tools and a null tool array.
  // The status is tested besides the error code, because a boolean can return without an error and
  // still report failure.
  if (MX_BODY_boolean_2(pieces.front(), tools, tools > 0 ? pieces.data() + 1 : nullptr,
                        &booleanOptions, &tracking, &booleanResult) != MX_ERROR_none ||
      booleanResult.status == MX_BOOLEAN_failed) {
    return false;
  }
  AdoptRebuiltBody(pieces.front(), groups, tracker);
  return true;
}

// Makes the rebuilt body the one that the remover works on. When the input may be changed, it
// first tries to carry the result over into the input body, which then keeps its tag. Otherwise
// the old body is deleted and replaced, unless both are the same body.
void RemoveBodyErrors::AdoptRebuiltBody(MX_BODY_t rebuilt, MND_GroupManager& groups,
                                        MND_Tracker& tracker) {
  std::vector<TrackRecord> records;
  // The records are taken while both bodies still exist, as the deletion below would remove what
  // the old one holds.
  tracker.UpdateForClass(rebuilt, MX_CLASS_group, records);
  if (options->clean_copy == MND_ENTITY_copy_input_no &&
      ToMXApi::Body::MakeManifoldBodies(body, rebuilt, groups, records) == MX_ERROR_none) {
    return;
  }
  if (rebuilt == body) {
    groups.UpdateFromTracks(records);
    return;
  }
  ToMXApi::Common::DeleteEntity(body);
  body = rebuilt;
}

}  // namespace mendrix
