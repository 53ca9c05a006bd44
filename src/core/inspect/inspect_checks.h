// The kernel check records with which inspection and the report of unfixed faults ask for faults.
#pragma once

#include <vector>

#include <vormel/check.h>

#include "kernel/fault_record.h"

namespace mendrix {

// The release whose checks inspection imitates, by the behaviour version in effect.
MX_CHECK_behaviour_t InspectCheckBehaviour();

// The body's structure and mesh data; the fallback asks for the shells instead of the structure.
enum class BodyCheckScope { kStructure, kShells };
MX_BODY_check_o_t InspectBodyCheckOptions(int maxFaults, BodyCheckScope scope);

// Five faults at most, geometry thoroughly, as release 13.1 and its successors did by default.
MX_EDGE_check_o_t DefaultEdgeCheckOptions();
// Leaves the curves out, which inspection checks on their own.
MX_EDGE_check_o_t InspectEdgeCheckOptions(int maxFaults);
// Mesh data, and geometry thoroughly, only for a face with mesh geometry.
MX_FACE_check_o_t InspectFaceCheckOptions(int maxFaults, bool meshGeometry);

// How deeply inspection checks geometry: `dependent` for geometry that no topology uses directly,
// `thorough` when the behaviour version asks for it.
MX_CHECK_geometry_t InspectGeomCheckDepth(bool thorough, bool dependent = false);

// The faults of the curve of `fin` and, when it has none, of the trimmed curve that owns it on that
// fin. Asks for at least `least` and at least *remaining faults. `faultyGeometry`, if given, is set
// to `curve` when either has faults, else to 0. A failed check returns its code at once.
int CheckFinCurve(MX_FIN_t fin, MX_CURVE_t curve, const int* remaining, int least,
                  std::vector<FaultRecord>& faults, MX_GEOM_t* faultyGeometry, bool thorough);

// The first geometric owner of `curve` that is a trimmed curve and whose topology is `owner`: on
// the edge for an edge, as the fin's curve for a fin; 0 when there is none.
int FindTrimmedOwner(MX_CURVE_t curve, MX_TOPOL_t owner, MX_TRCURVE_t& trimmed);

}  // namespace mendrix
