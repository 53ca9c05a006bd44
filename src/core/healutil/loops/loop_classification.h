// What kind of loop a face holds: a lone vertex, a loop round a periodic direction, or a closed
// curve of either orientation.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

enum class LoopClass {
  kUnclassified = 0,
  kIsolated = 1,
  kOnlySpurs = 2,  // nothing is left once the spurs are gone
  kAnticlockwise = 3,
  kClockwise = 4,
  kWindsForwards = 5,   // once round a periodic direction, with it
  kWindsBackwards = 6,  // and against it
  kWindsBothWays = 7,   // round both periodic directions
  kUndecided = 8,
};

// How the loop's samples wind in parameter space, the surface's sense taken into account.
enum class LoopWinding {
  kUndecided = 0,
  kAnticlockwise = 1,
  kClockwise = -1,
  kForwards = 2,
  kBackwards = -2,
  kBothWays = 4,
};

// The class of the loop, and the parameter box of its samples when asked. False when a kernel query
// fails.
bool ClassifyLoop(MX_LOOP_t loop, int behaviour, LoopClass& loopClass, MX_UVBOX_t* box = nullptr);

// Drops from the fins, which run in loop order, those of spurs: edges that lead off the loop's main
// cycle to a free vertex and back. Two edges between the same two vertices make a cycle. A loop all
// of whose fins share their edges with another of its fins loses all of them.
bool ClassifyLoopFins(std::vector<int>& fins);

// The same, but counting the neighbouring vertices instead of the edges, so that two edges between
// the same two vertices count as a spur.
bool ClassifyLoopFinsByAdjacency(std::vector<int>& fins);

// How the fins' even samples wind in the parameter space of the first fin's surface.
bool AskLoopWinding(const std::vector<int>& fins, int behaviour, LoopWinding& winding,
                    MX_UVBOX_t* box = nullptr);

}  // namespace mendrix
