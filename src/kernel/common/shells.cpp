/*
 * Answers questions about shells and regions and changes regions, mostly by passing a kernel query
 * to the shared collecting helpers. The kernel lists a shell's faces by side, so a face may come
 * twice; the set and the vector of faces fold these together, while the list with senses keeps
 * them apart. The edges of the faces are found in two steps, first the faces and then their edges.
 */
#include "kernel/common/shells.h"

#include <vormel/body.h>
#include <vormel/regions.h>
#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/face/face_lists.h"

namespace mendrix::ToMXApi::Common {
namespace {

int AskFaces(MX_SHELL_t shell, int* count, MX_FACE_t** faces) {
  // Only the faces are wanted here, so the call gets no place for the senses.
  return MX_SHELL_ask_oriented_faces(shell, count, faces, nullptr);
}

}  // namespace

int AskShellFacesSet(MX_SHELL_t shell, std::set<MX_FACE_t>& faces, Existing existing) {
  return Collect(AskFaces, shell, faces, existing);
}

int AskShellFacesVector(MX_SHELL_t shell, std::vector<MX_FACE_t>& faces) {
  faces.clear();
  // Holds one entry for each side: 7, 9, 7 becomes the faces 7, 9.
  std::vector<MX_FACE_t> sides;
  const int code = Collect(AskFaces, shell, sides);
  AppendUnique(faces, sides);
  return code;
}

int AskShellFacesAndSenses(MX_SHELL_t shell, std::vector<MX_FACE_t>& faces,
                           std::vector<bool>& senses) {
  faces.clear();
  senses.clear();
  KernelArray<MX_FACE_t> sides;
  KernelArray<MX_LOGICAL_t> isFront;
  const int code =
      MX_SHELL_ask_oriented_faces(shell, sides.CountOut(), sides.DataOut(), isFront.DataOut());
  // The call gives a single count for both arrays, and only `sides` receives it. Without this line
  // isFront would look empty and the next test would return too early.
  isFront.SetCount(sides.Count());
  if (code != MX_ERROR_none || isFront.empty()) return code;
  AddAll(faces, sides);
  AddAll(senses, isFront);
  return MX_ERROR_none;
}

int AskShellFaceEdgesSet(MX_SHELL_t shell, std::set<MX_EDGE_t>& edges) {
  // Emptied before the faces are asked, so a failure there leaves no old edges behind.
  edges.clear();
  std::set<MX_FACE_t> faces;
  if (const int code = AskShellFacesSet(shell, faces)) return code;
  return Face::AskEdgesOfFacesSetFiltered(faces, edges);
}

int AskShellWireframeEdges(MX_SHELL_t shell, std::vector<MX_EDGE_t>& edges) {
  return Collect(MX_SHELL_ask_wireframe_edges, shell, edges);
}

int AskShellRegion(MX_SHELL_t shell, MX_REGION_t& region) {
  return AskValue(MX_SHELL_ask_region, shell, region);
}

int AskRegionShells(MX_REGION_t region, std::vector<MX_SHELL_t>& shells) {
  return Collect(MX_REGION_ask_shells, region, shells);
}

int AskAdjacentRegions(MX_REGION_t region, std::vector<MX_REGION_t>& regions) {
  return Collect(MX_REGION_ask_regions_adjacent, region, regions);
}

int CombineRegionBodies(MX_REGION_t region, MX_BODY_t body) {
  return MX_REGION_combine_bodies(region, body);
}

int MakeRegionSolid(MX_REGION_t region) { return MX_REGION_make_solid(region); }
int MakeRegionVoid(MX_REGION_t region) { return MX_REGION_make_void(region); }

}  // namespace mendrix::ToMXApi::Common
