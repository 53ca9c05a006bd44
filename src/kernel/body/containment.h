// Where positions and other bodies lie relative to a body.
#pragma once

#include <vector>

#include <vormel/containment.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Body {

// Outside, with no topology, after a failure.
int ContainsVector(MX_BODY_t body, const MX_VECTOR_t& position, MX_CONTAINMENT_t& containment,
                   MX_TOPOL_t* topol = nullptr);

// Tool bodies by how they meet a body. A tool is listed once per clash.
struct ToolsByClash {
  std::vector<int> inside;
  std::vector<int> insideTouching;
  std::vector<int> enclosing;
  std::vector<int> enclosingTouching;
  std::vector<int> abutting;
  std::vector<int> overlapping;
};
int Clash(MX_BODY_t body, const std::vector<int>& tools, ToolsByClash& clashes);

}  // namespace mendrix::ToMXApi::Body
