// Where a fin runs in the parameter space of its surface.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"
#include "kernel/fin/topology.h"

namespace mendrix::ToMXApi::Fin {

// At `count` even steps of the curve's parameter, in the fin's direction. A sample that fails is
// left out; the code is that of the last one.
int FindSurfParameters(MX_FIN_t fin, int count, std::vector<MX_UV_t>& parameters,
                       Existing existing = Existing::kClear);
// The same for each fin in turn; a failure empties the vector. With `unwrap` the parameters run on
// across the seams of the first fin's surface.
int FindSurfParamsOfFins(const std::vector<int>& fins, int countPerFin,
                         std::vector<MX_UV_t>& parameters, bool unwrap);
// At a fraction, clamped to [0, 1], of the way along the fin.
int FindSurfParametersAt(MX_FIN_t fin, double fraction, MX_UV_t& uv);

// Rolls back after an internal failure of the kernel.
int FindUVBoxGuarded(MX_FIN_t fin, MX_UVBOX_t& box);

// The side of the box along which the fin runs, within a tolerance in model space; then its
// constant parameter, its range in the other one and whether it covers the whole side.
int FindSideOfSurfBox(MX_FIN_t fin, const MX_UVBOX_t& box, Surf::Side& side, double& parameter,
                      MX_INTERVAL_t& range, bool& spansSide, double tolerance);
// The same for the box of the fin's surface; no side, and no error, where that cannot be had.
int FindSideOfFaceBox(MX_FIN_t fin, Surf::Side& side, double& parameter, bool& spansSide,
                      double tolerance);

}  // namespace mendrix::ToMXApi::Fin
