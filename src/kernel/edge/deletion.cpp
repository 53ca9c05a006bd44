/*
 * Deletes edges through one kernel call that reports both an error code and a status of the
 * operation. DeleteEdges makes the call and hands out both; Delete passes on the code alone, while
 * the guarded calls also judge the status and can undo the work through a mark.
 */
#include "kernel/edge/deletion.h"

#include <vormel/deletion.h>

#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Edge {
namespace {

int DeleteEdges(const std::vector<int>& edges, MX_LOCAL_t& status) {
  MX_EDGE_delete_o_t options = MX_EDGE_delete_o_defaults;
  KernelOptionDefaults::FillEdgeDeleteOptions(options);
  ScopedTracking tracking;
  KernelResult<MX_TOPOL_local_r_t, MX_TOPOL_local_r_f> result;
  const int code = MX_EDGE_delete(CountOf(edges), edges.data(), &options, &tracking, &result);
  status = result.status;
  return code;
}

}  // namespace

int Delete(MX_EDGE_t edge) {
  MX_LOCAL_t status = MX_LOCAL_failed;
  return DeleteEdges({edge}, status);
}

int DeleteGuarded(MX_EDGE_t edge, bool underMark) { return DeleteEdgesGuarded({edge}, underMark); }

int DeleteEdgesGuarded(const std::vector<int>& edges, bool underMark) {
  // Set before the deletion, so that RollBackOnError has a state to return to.
  ScopedMark mark(underMark);
  MX_LOCAL_t status = MX_LOCAL_failed;
  int code = DeleteEdges(edges, status);
  // The kernel can return no error and still not have done the deletion. Such a status becomes an
  // error here, before the mark sees the code; remarks alone still count as done.
  if (code == MX_ERROR_none && status != MX_LOCAL_done && status != MX_LOCAL_done_with_remarks)
    code = MX_ERROR_unsuitable_entity;
  return mark.RollBackOnError(code);
}

}  // namespace mendrix::ToMXApi::Edge
