// Making the curves of neighbouring fins meet.
#pragma once

#include "topology/handles.h"

namespace standin {

// Moves the ends of SP-curves together wherever their edges and vertices can hold the change, and
// returns the fins that still end at a gap. Ends that meet in space are moved too if their
// parameters differ by no more than `parameterTolerance`, whole periods aside.
std::vector<Fin> CloseGaps(Loop loop, double parameterTolerance);

}  // namespace standin
