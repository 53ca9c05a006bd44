// The checks of edges, faces and bodies, for the C interface and for operations that test their
// own results:
//
//   const bool isSound = CheckFace(face, {.limit = 1}).empty();
//
// A check changes nothing and never refuses for a fault of the model.
#pragma once

#include <limits>
#include <vector>

#include <vormel/check.h>

#include "topology/handles.h"

namespace standin {

using Faults = std::vector<MX_FAULT_record_t>;

// Everything is on unless it is switched off. Missing geometry is always reported.
struct CheckOptions {
  int limit = std::numeric_limits<int>::max();  // less than 1 counts as 1
  MX_CHECK_geometry_t geometry = MX_CHECK_geometry_normal;
  bool continuity = true;
  bool edgeFit = true;  // vertices against curves, and the curves of one edge against each other
  bool faceFit = true;  // vertices and edges against surfaces
  bool boundary = true;
  bool loops = true;
  bool meshes = true;
  // For bodies only.
  bool facePairs = true;
  bool shells = true;
  bool structure = true;
  bool detailed = false;
};

// Faults come kind by kind: structure, missing geometry, geometry, continuity, edge fit, face fit,
// boundaries, loops, shells, face pairs.
Faults CheckEdge(Edge edge, const CheckOptions& options = {});
Faults CheckFace(Face face, const CheckOptions& options = {});
Faults CheckBody(Body body, const CheckOptions& options = {});

// The same whichever face comes first. A face does not clash with itself.
Faults CheckFacePair(Face first, Face second, int limit = std::numeric_limits<int>::max());

}  // namespace standin
