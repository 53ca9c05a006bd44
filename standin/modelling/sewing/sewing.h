// Sewing sheets together along the laminar edges that lie side by side.
#pragma once

#include <span>

#include <vormel/sewing.h>

#include "topology/handles.h"

namespace standin {

struct SewingRequest {
  std::vector<double> tolerances;  // rising, at least one
  bool closesToSolid = true;
  bool removesDuplicates = false;
};

struct SewingProblem {
  MX_SEW_PROBLEM_t kind = MX_SEW_PROBLEM_unspecified;
  std::vector<Edge> edges;
};

struct Sewing {
  std::vector<Body> sewn;    // those that hold a seam, new or old, or are closed
  std::vector<Body> unsewn;  // duplicates included
  std::vector<SewingProblem> problems;
};

// Each edge is sewn to one other, the nearest; one that came off second best is a problem.
Sewing Sew(std::span<const Body> bodies, const SewingRequest& request);

}  // namespace standin
