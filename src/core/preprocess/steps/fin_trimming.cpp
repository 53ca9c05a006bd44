// Closing the gaps of every loop, and repairing the fin curves round the gaps that remain.

#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/replacement/fin_spcurve_repair.h"
#include "core/preprocess/preprocess_operations.h"
#include "kernel/body/topology.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"

namespace mendrix {
namespace {

// From this release the fins at the remaining gaps are repaired and the gaps closed again.
constexpr int kRepairsFinsAtGaps = Release(38, 0, 4);

// Whether the fin was repaired: it must end off its vertices, on a tolerant edge.
bool RepairFinAtGap(MX_FIN_t fin, bool smooth) {
  bool bothMeet = false;
  MX_VERTEX_t badStart = 0, badEnd = 0;
  if (ToMXApi::Fin::EvalEndsChecked(fin, bothMeet, badStart, badEnd) == MX_ERROR_none && bothMeet) {
    return false;
  }
  MX_EDGE_t edge = 0;
  bool tolerant = false;
  double precision = 0.0;
  if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none || !tolerant ||
      ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
    return false;
  }
  return RepairFinCurves(fin, precision, false, smooth);
}

}  // namespace

bool VHL_PreProcessOperations::TrimFinGeometry(std::vector<int>& failed) {
  failed.clear();
  std::vector<int> loops;
  if (ToMXApi::Body::AskLoopsVector(body, loops) != MX_ERROR_none) return false;
  const MND_GEOM_ensure_continuity_o_t* continuity = options->ensure_continuity;
  const bool smooth =
      continuity != nullptr && (continuity->level == MND_GEOM_continuity_level_all ||
                                continuity->level == MND_GEOM_continuity_level_spcurves);
  const bool repairs = version == 0 || version >= kRepairsFinsAtGaps;
  for (const int loop : loops) {
    std::vector<int> remaining;
    if (ToMXApi::Loop::CloseGapsDefault(loop, remaining) != MX_ERROR_none) {
      failed.push_back(loop);
      continue;
    }
    if (!repairs || remaining.empty()) continue;
    std::set<int> repaired;
    for (const int gapFin : remaining) {
      std::vector<int> fins;
      if (ToMXApi::Loop::AskFinsFrom(loop, gapFin, fins) != MX_ERROR_none) continue;
      for (const int fin : fins) {
        if (repaired.contains(fin)) continue;
        if (RepairFinAtGap(fin, smooth)) repaired.insert(fin);
      }
    }
    if (!repaired.empty() && ToMXApi::Loop::CloseGapsDefault(loop, remaining) != MX_ERROR_none) {
      failed.push_back(loop);
    }
  }
  return failed.empty();
}

}  // namespace mendrix
