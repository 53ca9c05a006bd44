// The parameter lines across which a surface loses continuity. Outputs are reset first.
#pragma once

#include <vector>

#include <vormel/geom.h>

namespace mendrix::ToMXApi::Surf {

int CountDiscontinuities(MX_SURF_t surf, MX_CONTINUITY_t level, int& uCount, int& vCount);
int FindDiscontinuities(MX_SURF_t surf, MX_CONTINUITY_t level, std::vector<MX_CONTINUITY_t>& kinds,
                        std::vector<MX_DIRECTION_t>& directions, std::vector<double>& params);
// Both lists ascend.
int FindDiscontinuitiesInUVBox(MX_SURF_t surf, const MX_UVBOX_t& box, MX_CONTINUITY_t level,
                               std::vector<double>& uParams, std::vector<double>& vParams);
// Whether the second derivatives are continuous throughout.
int IsSmooth(MX_SURF_t surf, bool& smooth);

// Always true.
bool HeapSortParams(std::vector<double>& values, bool ascending);

}  // namespace mendrix::ToMXApi::Surf
