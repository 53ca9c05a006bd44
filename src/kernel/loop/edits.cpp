/*
 * Edits loops through the kernel's Euler operations and closes gaps in them. The Euler functions
 * pass their arguments straight on, except DeleteMakeEdge and DeleteRingLoop, which first look up
 * the loops or the edge that the kernel call needs. Both gap functions share CloseGapsReporting
 * and differ in the report they ask for and in how they hand it on.
 */
#include "kernel/loop/edits.h"

#include <vormel/euler.h>
#include <vormel/topology.h>

#include "api/scoped_mark.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Loop {

namespace {

int CloseGapsReporting(MX_LOOP_t loop, const GapClosing& how, MX_GAP_REPORT_t report,
                       KernelIntArray& returned) {
  const MX_LOOP_close_gaps_o_t options{
      .o_t_version = 4,
      .method = how.thorough ? MX_GAP_METHOD_thorough : MX_GAP_METHOD_plain,
      .mode = how.mode,
      .tolerance = how.mode == MX_GAP_MODE_model_space ? GapClosing{}.tolerance : how.tolerance,
      .report = report};
  // Has to be set before the kernel call, so that there is a state to roll back to.
  ScopedMark mark(how.useMark);
  return mark.RollBackOnError(
      MX_LOOP_close_gaps(loop, &options, returned.CountOut(), returned.DataOut()));
}

}  // namespace

int EulerDeleteIsolated(MX_LOOP_t loop) { return MX_LOOP_euler_delete_isolated(loop); }

int EulerTransfer(MX_LOOP_t loop, MX_FACE_t face) { return MX_LOOP_euler_transfer(loop, face); }

int EulerMakeEdgeFace(MX_LOOP_t loop, MX_FIN_t from, MX_FIN_t to, MX_FACE_t& newFace,
                      MX_EDGE_t& newEdge) {
  return MX_LOOP_euler_make_edge_face(loop, from, to, &newFace, &newEdge);
}

int EulerDeleteMakeEdge(MX_LOOP_t firstLoop, MX_FIN_t firstFin, MX_LOOP_t secondLoop,
                        MX_FIN_t secondFin, MX_EDGE_t& newEdge) {
  return MX_LOOP_euler_delete_make_edge(firstLoop, firstFin, secondLoop, secondFin, &newEdge);
}

int DeleteMakeEdge(MX_FIN_t first, MX_FIN_t second, MX_EDGE_t& newEdge) {
  MX_LOOP_t firstLoop = MX_ENTITY_null, secondLoop = MX_ENTITY_null;
  if (const int code = MX_FIN_ask_loop(first, &firstLoop)) return code;
  if (const int code = MX_FIN_ask_loop(second, &secondLoop)) return code;
  return EulerDeleteMakeEdge(firstLoop, first, secondLoop, second, newEdge);
}

int DeleteRingLoop(MX_LOOP_t loop) {
  MX_FIN_t fin = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  // The kernel call takes an edge, not a loop. A ring edge is the only one in its loop, so the
  // first fin leads to it.
  if (const int code = MX_LOOP_ask_first_fin(loop, &fin)) return code;
  if (const int code = MX_FIN_ask_edge(fin, &edge)) return code;
  return MX_EDGE_euler_delete_ring_loop(edge);
}

int CloseGaps(MX_LOOP_t loop, const GapClosing& how, std::vector<int>* returned) {
  KernelIntArray found;
  const int code = CloseGapsReporting(loop, how, MX_GAP_REPORT_none, found);
  // On failure the caller's list is left as it was.
  if (code == MX_ERROR_none && returned) AddAll(*returned, found);
  return code;
}

int CloseGapsDefault(MX_LOOP_t loop, std::vector<int>& remaining) {
  KernelIntArray found;
  // The default options mean the plain method and no mark, so a failure is not rolled back here.
  const int code = CloseGapsReporting(loop, {}, MX_GAP_REPORT_remaining, found);
  if (code == MX_ERROR_none) remaining.assign(found.begin(), found.end());
  return code;
}

}  // namespace mendrix::ToMXApi::Loop
