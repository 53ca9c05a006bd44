// Carrying out the plan of working surfaces that topology optimisation records on faces.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct SurfaceGroupApplication {
  double tolerance = 0.0;        // the caller's fit tolerance
  double secondTolerance = 0.0;  // its edge tolerance; used where it is more than 1e-8 larger
  bool avoidFaFa = false;        // test the changed faces for clashes
};

// Reads and removes the recorded surfaces and owner counts of the faces, replaces the faces'
// surfaces (groups of adjacent faces at once where the kernel allows), tightens the precisions of
// very narrow faces that changed, and deletes the recorded surfaces that no face took.
// `changedFaces` is emptied and receives the replaced faces; `changedEdges` receives their edges.
// Gives true.
bool ApplySurfaceGroups(int version, const std::vector<int>& faces,
                        const SurfaceGroupApplication& how, std::set<int>& changedFaces,
                        std::set<int>& changedEdges);

}  // namespace mendrix
