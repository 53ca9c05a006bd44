// Finding and repairing the defects of a mesh.
#pragma once

#include <vormel/mesh.h>

#include "mesh/mesh.h"

namespace standin {

struct MeshLimits {
  double shortestSide = kLengthResolution;
  double slitWidth = kLengthResolution;
  double leastHeight = kLengthResolution;
  std::optional<double> foldAngle;  // facets that close to less than this are folded over
  bool selfIntersections = false;   // whether they count
};

struct MeshDefect {
  MX_MESH_defect_t kind;
  std::vector<int> facets;
};

std::vector<MeshDefect> FindDefects(const Mesh& mesh, const MeshLimits& limits);

// One mesh for each connected part, with slits closed, degenerate and flat facets gone and the
// facets facing one way. Folds and self-intersections stay.
std::vector<MeshPtr> Repaired(const Mesh& mesh, const MeshLimits& limits);

}  // namespace standin
