/*
 * Asks the kernel how a point or a list of tool bodies lies relative to a body. Clash tests all
 * tools in one call and then sorts the records by kind into the lists of ToolsByClash. Outputs are
 * reset before the kernel is called, so results of an earlier call do not linger.
 */
#include "kernel/body/containment.h"

#include "kernel/codes.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Body {
namespace {

// Null for a clash of unknown kind.
std::vector<int>* ListFor(MX_CLASH_t type, ToolsByClash& clashes) {
  switch (type) {
    case MX_CLASH_tool_in_target: return &clashes.inside;
    case MX_CLASH_tool_touches_inside: return &clashes.insideTouching;
    case MX_CLASH_target_in_tool: return &clashes.enclosing;
    case MX_CLASH_target_touches_inside: return &clashes.enclosingTouching;
    case MX_CLASH_abutting: return &clashes.abutting;
    case MX_CLASH_overlapping: return &clashes.overlapping;
    default: return nullptr;
  }
}

}  // namespace

int ContainsVector(MX_BODY_t body, const MX_VECTOR_t& position, MX_CONTAINMENT_t& containment,
                   MX_TOPOL_t* topol) {
  containment = MX_CONTAINMENT_outside;
  if (topol != nullptr) *topol = 0;
  return MX_BODY_contains_vector(body, position, &containment, topol);
}

int Clash(MX_BODY_t body, const std::vector<int>& tools, ToolsByClash& clashes) {
  clashes = {};
  const MX_TOPOL_clash_o_t options{.o_t_version = 3, .find_all = true, .classify = true};
  KernelArray<MX_CLASH_record_t> records;
  if (const int code = MX_TOPOL_clash(1, &body, nullptr, CountOf(tools), tools.data(), nullptr,
                                      &options, records.CountOut(), records.DataOut()))
    return code;
  for (const MX_CLASH_record_t& record : records) {
    // A record names its tool by position: with tools {40, 41, 42}, index 2 adds 42. A kind that
    // ListFor does not know is passed over without an error.
    if (std::vector<int>* list = ListFor(record.type, clashes))
      list->push_back(tools[record.tool_index]);
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Body
