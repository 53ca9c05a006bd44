/*
 * Wraps a kernel body to check it for faults and to collapse its short edges. Check empties the
 * caller's fault list before filling it, while the other two checks add to what is there. The
 * behaviour version given at construction decides whether a collapse looks at edges that run
 * beside the short one.
 */
#include "core/kw/body.h"

#include <cmath>

#include "api/version.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/kw/edge.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

KW_Body::Kind KindOfType(MX_BODY_type_t type) {
  switch (type) {
    case MX_BODY_type_minimum: return KW_Body::Kind::kMinimum;
    case MX_BODY_type_wire: return KW_Body::Kind::kWire;
    case MX_BODY_type_sheet: return KW_Body::Kind::kSheet;
    case MX_BODY_type_solid: return KW_Body::Kind::kSolid;
    default: return KW_Body::Kind::kOther;
  }
}

KW_Body::Kind AskKind(MX_BODY_t body) {
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  // A type that stays unspecified, as when it cannot be read, becomes kOther in KindOfType.
  Body::AskType(body, type);
  return KindOfType(type);
}

// Before release 16.0 a collapse ignored edges that run beside the short one.
bool ChecksParallelEdges(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

}  // namespace

KW_Body::KW_Body(MX_BODY_t body, int behaviourVersion)
    : KW_Topol(body), kind_(AskKind(body)), behaviourVersion_(behaviourVersion) {}

void KW_Body::Check(std::vector<FaultRecord>& faults) {
  faults.clear();
  CheckIntoList(faults);
}

void KW_Body::CheckIntoList(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Body::CheckFaultsByVersion(WorkingTag(), found);
  faults.insert(faults.end(), found.begin(), found.end());
}

void KW_Body::CheckState13826(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Body::CheckFaultsByVersion3(WorkingTag(), found);
  AppendFaultsWithToken(found, MX_FAULT_inconsistent_loops, faults);
}

bool KW_Body::CollapseShortEdges(double minLength, double tolerance) {
  std::vector<int> edges;
  Body::AskEdgesVector(WorkingTag(), edges);
  const bool checkParallel = ChecksParallelEdges(behaviourVersion_);
  // The list is not refreshed: an edge that an earlier collapse took fails to be measured.
  for (const MX_EDGE_t edge : edges) {
    double length = 0.0;
    if (!KW_Edge(edge).Length(length)) continue;
    // Edges from linear resolution up to a little under minLength are collapsed; one shorter than
    // the resolution is left alone. The outcome of a collapse is not looked at, so the method
    // returns true even if no edge went.
    if (std::abs(length) >= kLinearResolution && minLength - length > kLinearResolution) {
      CollapseShortEdge(KeptVertex::kEnd, edge, tolerance, checkParallel);
    }
  }
  return true;
}

}  // namespace mendrix
