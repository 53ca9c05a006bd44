/*
 * Allocates and frees kernel memory, turning every release of a form's arrays into a FreeEach over
 * pointers that FreeMemory may skip. IfCounted makes that work by passing null for an array whose
 * count is not positive.
 */
#include "kernel/common/memory.h"

#include <vormel/bspline.h>
#include <vormel/local_edit.h>
#include <vormel/memory.h>

#include "kernel/codes.h"

namespace mendrix::ToMXApi::Common {
namespace {

// The array of a form means nothing while its count is not positive.
const void* IfCounted(int count, const void* array) { return count > 0 ? array : nullptr; }

}  // namespace

int AllocMemory(std::size_t size, void*& memory) {
  const int code = MX_MEMORY_alloc(size, &memory);
  if (code != MX_ERROR_none) memory = nullptr;
  return code;
}

int FreeMemory(const void* memory) {
  if (memory == nullptr) return MX_ERROR_none;
  return MX_MEMORY_free(memory);
}

int FreeEach(std::initializer_list<const void*> blocks) {
  for (const void* block : blocks) {
    if (const int code = FreeMemory(block)) return code;
  }
  return MX_ERROR_none;
}

int FreeBCurveSf(const MX_BCURVE_form_t& form) {
  return FreeEach({IfCounted(form.n_vertices, form.vertices), IfCounted(form.n_knots, form.knots),
                   IfCounted(form.n_knots, form.multiplicities)});
}

int FreeBSurfSf(const MX_BSURF_form_t& form) {
  // The vertices have no count of their own here, so they are freed if either direction's count is
  // positive. Counts of 0 and 4 still free the array.
  return FreeEach(
      {IfCounted(std::max(form.n_u_vertices, form.n_v_vertices), form.vertices),
       IfCounted(form.n_u_knots, form.u_knots), IfCounted(form.n_u_knots, form.u_multiplicities),
       IfCounted(form.n_v_knots, form.v_knots), IfCounted(form.n_v_knots, form.v_multiplicities)});
}

int FreeTrackRecordArray(const MX_TOPOL_local_r_t& result) { return FreeMemory(result.entities); }
int FreeTrackResult(MX_TOPOL_track_r_t& tracking) { return MX_TOPOL_track_r_f(&tracking); }

void FreeTrackResults(std::vector<MX_TOPOL_track_r_t>& results) {
  // The codes are ignored so that one refusal does not keep the remaining results from being
  // freed. Clearing the list afterwards prevents a second release.
  for (MX_TOPOL_track_r_t& result : results) FreeTrackResult(result);
  results.clear();
}

}  // namespace mendrix::ToMXApi::Common
