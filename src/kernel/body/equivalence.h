// Finding which topologies are equivalent without testing every pair.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/topol/relation.h"

namespace mendrix::ToMXApi::Body {

// Sorts the topologies into groups connected by matches, and those that match nothing. Only pairs
// whose boxes overlap are tried.
int GroupEquivalent(const std::vector<int>& topols, Topol::Matcher& matcher,
                    std::vector<int>& singles, std::vector<std::vector<int>>& groups);

// Whether the bodies have as many regions, loops and faces, and each face of either lies on a face
// of the other. A failed query just answers no, unless it is the comparison of two only faces.
int FacesCoincidentWithin(MX_BODY_t first, MX_BODY_t second, double tolerance, bool& coincident);

}  // namespace mendrix::ToMXApi::Body
