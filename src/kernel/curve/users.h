// The topology that uses a curve. Outputs are emptied or zeroed first.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Curve {

int AskFin(MX_CURVE_t curve, MX_FIN_t& fin);

int CountEdges(MX_CURVE_t curve, int& count);
int AskEdgesVector(MX_CURVE_t curve, std::vector<int>& edges);
// The edges that have it as their nominal curve.
int CountEdgesNominal(MX_CURVE_t curve, int& count);
int AskEdgesNominalVector(MX_CURVE_t curve, std::vector<int>& edges);

// Despite their names, only the fins of a polyline, or of the trimmed curves of an SP-curve.
int AskUsers(MX_CURVE_t curve, std::vector<int>& fins);
int CountUsers(MX_CURVE_t curve, int& count);

// The curve's own edges and those of these fins.
int AskEdgesSet(MX_CURVE_t curve, std::set<int>& edges);

}  // namespace mendrix::ToMXApi::Curve
