/*
 * Runs the kernel's face repair under a mark, behind a precheck that turns away B-surface faces
 * shaped as a band between two loops. Both repair functions empty the output, run the precheck,
 * set the mark and then call the kernel; on an error the mark rolls the model back and the list is
 * emptied again. The precheck lets a face through whenever it cannot decide.
 */
#include "core/healutil/faces/kernel_face_repair.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "kernel/common/entity.h"
#include "kernel/face/imprint.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/isoparams.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// False also when a query fails, in which case the precheck lets the face through.
bool IsBSurfFace(MX_FACE_t face) {
  MX_SURF_t surf = 0;
  MX_CLASS_t surfClass = MX_CLASS_none;
  return Face::AskSurf(face, surf) == MX_ERROR_none &&
         Common::AskEntityClass(surf, surfClass) == MX_ERROR_none && surfClass == MX_CLASS_bsurf;
}

// Whether the parameter line through the middle of the box meets the face at two places, just one
// of them on the second loop. False too when a query fails.
bool MiddleLineJoinsLoops(MX_FACE_t face, MX_SURF_t surf, const MX_UVBOX_t& box, bool constantU,
                          const std::vector<int>& secondLoopEdges, bool& failed) {
  ScopedSingleGeomTag line;
  const int made = constantU
                       ? Surf::MakeCurveUIsoparam(surf, (box.umin + box.umax) / 2, line.Out())
                       : Surf::MakeCurveVIsoparam(surf, (box.vmin + box.vmax) / 2, line.Out());
  const MX_INTERVAL_t across =
      constantU ? MX_INTERVAL_t{box.vmin, box.vmax} : MX_INTERVAL_t{box.umin, box.umax};
  std::vector<int> meetings;
  // The line is tested first, so a curve that could not be made is never intersected. The flag
  // tells a failed query from a plain no, as both return false.
  if (made != 0 || Face::IntersectCurve(face, line.Get(), across, meetings) != MX_ERROR_none) {
    failed = true;
    return false;
  }
  if (meetings.size() != 2) return false;
  const auto onSecond = [&](int topol) { return std::ranges::count(secondLoopEdges, topol) > 0; };
  // If the meetings are edges 4 and 7 and the second loop has edges 7 and 8, the count is 1 and
  // the line joins the loops. A count of 2 means that it meets the second loop twice, and 0 that
  // it misses it.
  return std::ranges::count_if(meetings, onSecond) == 1;
}

}  // namespace

bool PrecheckFaceForKernelRepair(MX_FACE_t face) {
  if (!IsBSurfFace(face)) return true;
  bool inU = false, inV = false;
  std::vector<int> loops;
  MX_UVBOX_t box{};
  MX_SURF_t surf = 0;
  // The loop count is checked here because the code below indexes loops 0 and 1 directly. A
  // periodic face passes without a look at its loops.
  if (Face::IsPeriodic(face, inU, inV) != MX_ERROR_none ||
      Face::AskLoopsVector(face, loops) != MX_ERROR_none ||
      Face::FindUVBox(face, box) != MX_ERROR_none || loops.size() != 2 || inU || inV ||
      Face::AskSurf(face, surf) != MX_ERROR_none)
    return true;
  std::vector<int> firstEdges, secondEdges;
  if (Loop::AskEdgesVector(loops[0], firstEdges) != MX_ERROR_none ||
      Loop::AskEdgesVector(loops[1], secondEdges) != MX_ERROR_none)
    return true;
  bool failed = false;
  // Either direction may run across the band, so both are tried, but a failed query in the first
  // ends the check without trying the second.
  for (const bool constantU : {true, false}) {
    if (MiddleLineJoinsLoops(face, surf, box, constantU, secondEdges, failed)) return false;
    if (failed) return true;
  }
  return true;
}

bool RepairFaceByKernel(MX_FACE_t face, ToMXApi::Face::RepairKinds kinds, std::vector<int>& faces,
                        std::vector<MX_TOPOL_track_r_t>* trackings) {
  faces.clear();
  if (!PrecheckFaceForKernelRepair(face)) return false;
  ScopedMark mark;
  // The code comes back through the mark, so one expression both undoes a failed repair and tests
  // for success.
  if (mark.RollBackOnError(Face::RepairProtectedWithOptions(face, kinds, faces, trackings)) ==
      MX_ERROR_none)
    return true;
  // The list may name faces that the rollback has removed, so it must not reach the caller.
  faces.clear();
  return false;
}

bool RepairFaceByKernelOnce(MX_FACE_t face, std::vector<int>& faces) {
  faces.clear();
  if (!PrecheckFaceForKernelRepair(face)) return false;
  ScopedMark mark;
  if (mark.RollBackOnError(Face::RepairProtected(face, faces)) == MX_ERROR_none) return true;
  faces.clear();
  return false;
}

}  // namespace mendrix
