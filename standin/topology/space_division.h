// How a body's faces divide space, worked out afresh and without regard to its present shells.
#pragma once

#include "topology/handles.h"

namespace standin {

// What one shell should hold: all that looks into one space and is connected.
struct ShellContent {
  std::vector<FaceSide> sides;
  std::vector<Edge> wires;
  std::vector<Vertex> acorns;
};

// What one region should be.
struct Space {
  std::vector<ShellContent> shells;  // a bounded space has the one round it first
  int depth = 0;                     // the fewest faces that are crossed on the way in from outside
};

// The outside comes first. Geometry is consulted only if some faces close.
std::vector<Space> DivideSpace(Body body);

}  // namespace standin
