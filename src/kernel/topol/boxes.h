// Bounding boxes of topology. A box is zeroed first.
#pragma once

#include <set>
#include <vector>

#include <vormel/measures.h>

namespace mendrix::ToMXApi::Topol {

int FindBox(MX_TOPOL_t topol, MX_BOX_t& box);
int FindBoxExtended(MX_TOPOL_t topol, double margin, MX_BOX_t& box);

// A failure leaves the box of the topologies before it.
int FindBoxOfTopolSet(const std::set<int>& topols, MX_BOX_t& box);
int FindBoxOfTopolVector(const std::vector<int>& topols, MX_BOX_t& box);

int FindNonAlignedBox(MX_TOPOL_t topol, MX_NABOX_t& box, bool fine);

}  // namespace mendrix::ToMXApi::Topol
