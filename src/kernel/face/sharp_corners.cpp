/*
 * Finds the boundary crossings reported between consecutive fins, has those at sharp corners
 * repaired, and checks the face again. CornerOf puts the two fins of a fault in loop order, and
 * RepairCorner derives the tolerance for the repair from the precisions of the edges and their
 * vertex. The second check is made only if a sharp corner was found.
 */
#include "kernel/face/sharp_corners.h"

#include <algorithm>
#include <optional>

#include "api/version.h"
#include "core/bodyheal/intersected_fins.h"
#include "core/healutil/queries/edge_points.h"
#include "kernel/edge/precision.h"
#include "kernel/face/checks.h"
#include "kernel/fin/topology.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

constexpr double kSharpAngle = 0.087266462599716;  // five degrees

struct Corner {
  MX_EDGE_t arriving = MX_ENTITY_null;
  MX_EDGE_t leaving = MX_ENTITY_null;
};

std::optional<Corner> CornerOf(const FaultRecord& fault) {
  // A fault may name its fins in either order. After the swap `first` runs into the corner and
  // `second` out of it; fins that are not neighbours give no corner.
  MX_FIN_t first = fault.entity1, second = fault.entity2, neighbour = MX_ENTITY_null;
  if (Fin::AskPreviousInLoop(first, neighbour) == MX_ERROR_none && neighbour == second) {
    std::swap(first, second);
  } else if (Fin::AskNextInLoop(first, neighbour) != MX_ERROR_none || neighbour != second) {
    return std::nullopt;
  }
  Corner corner;
  if (Fin::AskEdge(first, corner.arriving) != MX_ERROR_none ||
      Fin::AskEdge(second, corner.leaving) != MX_ERROR_none || corner.arriving == MX_ENTITY_null ||
      corner.leaving == MX_ENTITY_null)
    return std::nullopt;
  return corner;
}

int RepairCorner(const FaultRecord& fault, const Corner& corner) {
  double arriving = 0.0, leaving = 0.0, atVertex = 0.0;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  if (const int code = Edge::AskPrecision(corner.arriving, arriving)) return code;
  if (const int code = Edge::AskPrecision(corner.leaving, leaving)) return code;
  if (const int code = AskCommonVertex(corner.arriving, corner.leaving, vertex)) return code;
  if (const int code = Vertex::AskPrecision(vertex, atVertex)) return code;
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  // The tolerance covers both edges together and is never below that of the vertex: precisions of
  // 0.01 and 0.02 with 0.025 at the vertex give 0.03.
  options.tolerance = std::max(atVertex, arriving + leaving);
  RepairIntersectedFinsOfFault(fault, options, BehaviourInEffect());
  return MX_ERROR_none;
}

}  // namespace

int CheckAndRepairFinLoops(MX_FACE_t face, bool& clean) {
  clean = false;
  std::vector<FaultRecord> faults;
  int code = CheckFaultsByVersion2(face, faults);
  bool foundSharpCorner = false;
  for (const FaultRecord& fault : faults) {
    const auto corner = fault.token == MX_FAULT_boundary_crosses ? CornerOf(fault) : std::nullopt;
    if (!corner) continue;
    double angle = 0.0;
    code = EdgeAngleAtVertex(corner->arriving, corner->leaving, angle);
    // A corner whose angle cannot be measured is passed over, but its code remains and is returned
    // if nothing after it replaces it.
    if (code != MX_ERROR_none || angle >= kSharpAngle) continue;
    foundSharpCorner = true;
    code = RepairCorner(fault, *corner);
  }
  if (!foundSharpCorner) return code;

  MX_FACE_check_o_t options = DefaultCheckOptions();
  options.geometry = MX_CHECK_geometry_normal;
  // The earlier list describes the face before the repairs, so `clean` has to come from a new
  // check, whose code also replaces that of the repairs.
  code = CheckFaults(face, options, faults);
  clean = faults.empty();
  return code;
}

}  // namespace mendrix::ToMXApi::Face
