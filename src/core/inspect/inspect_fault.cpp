/*
 * Converts kernel fault records into the library's own, with a state, the entities involved and,
 * where they can be found, positions and parameter boxes. MakeInspectFault drives this: it looks
 * the token up in a table of ranges, copies entities and point, and then lets AddParameters refine
 * them by token. That order matters, because AddParameters clears or replaces positions which were
 * copied before. Boxes come mostly from ParameterBoxAt, which picks a helper by entity class.
 * Failed geometry queries are not passed on; the helpers simply leave their output alone.
 */
#include "core/inspect/inspect_fault.h"

#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "core/inspect/edge_curve.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/interval.h"
#include "kernel/face/queries.h"
#include "kernel/fault_record.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// Kernel fault tokens that the kernel's headers leave unnamed.
constexpr MX_FAULT_t kShellFault = 13833;
constexpr MX_FAULT_t kEdgeFault = 13832;
constexpr MX_FAULT_t kFirstOtherFault = 13841;
// Starts two runs of two tokens each: 16402 and 16403 map onto the first two sheet states, 16405
// and 16406 onto the next two. The number between the runs belongs to neither.
constexpr MX_FAULT_t kFirstSheetFault = 16402;
constexpr MX_FAULT_t kFirstLateFault = 22890;

// Tokens from `first` to `last` map one to one onto the states from `state`.
struct StateRange {
  // Both ends belong to the range, so a single token has the same value in both.
  MX_FAULT_t first;
  MX_FAULT_t last;
  MND_inspect_state_t state;
};

// Searched from the top, and the first range that holds the token decides. In a range of several
// tokens the states must be numbered in the same order as the tokens, because the state is found
// by adding the token's offset. Adding or renumbering a state inside such a run therefore shifts
// the results of its neighbours. The corrupt-geometry details are split into three ranges that
// leave out the gap constants between them.
constexpr StateRange kStates[] = {
    {MX_FAULT_inside_out, MX_FAULT_inside_out, MND_inspect_state_inside_out},
    {MX_FAULT_bad_structure, MX_FAULT_bad_structure, MND_inspect_state_bad_structure},
    {MX_FAULT_missing_geometry, MX_FAULT_missing_geometry, MND_inspect_state_missing_geometry},
    {MX_FAULT_boundary_crosses, MX_FAULT_boundary_crosses,
     MND_inspect_state_boundary_crosses_itself},
    {MX_FAULT_self_intersection, MX_FAULT_self_intersection,
     MND_inspect_state_self_intersecting_geometry},
    {MX_FAULT_degenerate, MX_FAULT_degenerate, MND_inspect_state_degenerate_geometry},
    {MX_FAULT_corrupt, MX_FAULT_corrupt, MND_inspect_state_corrupt_geometry},
    {MX_FAULT_unsound_edge, MX_FAULT_unsound_edge, MND_inspect_state_unsound_edge},
    {MX_FAULT_check_failed, MX_FAULT_check_failed, MND_inspect_state_check_failed},
    {MX_FAULT_faces_clash, MX_FAULT_faces_clash, MND_inspect_state_faces_clash},
    {MX_FAULT_ring_on_open_curve, MX_FAULT_vertices_touch,
     MND_inspect_state_ring_edge_on_open_curve},
    {MX_FAULT_vertex_off_face, MX_FAULT_inconsistent_loops, MND_inspect_state_vertex_off_surface},
    {MX_FAULT_not_g1, MX_FAULT_not_g1, MND_inspect_state_not_smooth},
    {MX_FAULT_bad_shell, MX_FAULT_bad_shell, MND_inspect_state_bad_shell},
    {MX_FAULT_face_check_failed, MX_FAULT_face_check_failed,
     MND_inspect_state_boundary_not_checked},
    {MX_FAULT_boundary_contact, MX_FAULT_boundary_contact, MND_inspect_state_boundary_contact},
    {MX_FAULT_edge_contact, MX_FAULT_edge_contact, MND_inspect_state_edges_touch},
    {kEdgeFault, kEdgeFault, MND_inspect_state_other_edge_fault},
    {kShellFault, kShellFault, MND_inspect_state_other_shell_fault},
    {MX_FAULT_shells_clash, MX_FAULT_shells_clash, MND_inspect_state_shells_clash},
    {MX_FAULT_bad_regions, MX_FAULT_bad_regions, MND_inspect_state_bad_regions},
    {MX_FAULT_bad_identifiers, MX_FAULT_bad_identifiers, MND_inspect_state_bad_identifiers},
    {MX_FAULT_nominal_not_closed, MX_FAULT_nominal_reversed, MND_inspect_state_nominal_curve_open},
    {kFirstOtherFault, kFirstOtherFault + 1, MND_inspect_state_first_other_fault},
    {kFirstSheetFault, kFirstSheetFault + 1, MND_inspect_state_first_sheet_fault},
    {kFirstSheetFault + 3, kFirstSheetFault + 4, MND_inspect_state_first_sheet_fault + 2},
    {kFirstLateFault, MX_FAULT_bad_u_parameterisation, MND_inspect_state_first_other_fault + 2},
    {MX_FAULT_bad_v_parameterisation, MX_FAULT_bad_v_parameterisation,
     MND_inspect_state_bad_v_parameters},
    {MX_FAULT_bad_parameterisation, MX_FAULT_bad_parameterisation,
     MND_inspect_state_bad_parameters},
    {MX_FAULT_bad_u_parameterisation_2, MX_FAULT_bad_u_parameterisation_2,
     MND_inspect_state_bad_u_parameters_2},
    {MX_FAULT_bad_v_parameterisation_2, MX_FAULT_bad_v_parameterisation_2,
     MND_inspect_state_bad_v_parameters_2},
    {MX_FAULT_bad_parameterisation_2, MX_FAULT_bad_parameterisation_2,
     MND_inspect_state_bad_parameters_2},
    {MX_FAULT_mixed_edge_too_precise, MX_FAULT_mixed_edge_too_precise,
     MND_inspect_state_mesh_edge_too_precise},
    {MX_FAULT_first_corrupt_detail, kFirstCorruptDetailGap - 1, MND_inspect_state_corrupt_geometry},
    {kFirstCorruptDetailGap + 1, kSecondCorruptDetailGap - 1, MND_inspect_state_corrupt_geometry},
    {kThirdCorruptDetailGap + 1, MX_FAULT_last_corrupt_detail, MND_inspect_state_corrupt_geometry},
    {MX_FAULT_mesh_1, MX_FAULT_mesh_7, MND_inspect_state_first_mesh_defect},
    {MX_FAULT_mesh_face, MX_FAULT_mesh_face, MND_inspect_state_mesh_face_defect},
};

// The corrupt-geometry details map onto one state, not one to one.
bool MapsOntoOneState(const StateRange& range) {
  // Without this exception, the token after MX_FAULT_first_corrupt_detail would come out as
  // whatever state is numbered one above corrupt geometry.
  return range.state == MND_inspect_state_corrupt_geometry;
}

// Relies on the class numbers from MX_CLASS_line to MX_CLASS_trcurve forming one block; the
// general curve class and polylines are tested by themselves. IsSurfClass works the same way with
// its own block.
bool IsCurveClass(MX_CLASS_t entityClass) {
  return entityClass == MX_CLASS_curve || entityClass == MX_CLASS_pline ||
         (entityClass >= MX_CLASS_line && entityClass <= MX_CLASS_trcurve);
}

bool IsSurfClass(MX_CLASS_t entityClass) {
  return entityClass == MX_CLASS_surf || entityClass == MX_CLASS_mesh ||
         (entityClass >= MX_CLASS_plane && entityClass <= MX_CLASS_fsurf);
}

// A box without extent, in the order low u, low v, high u, high v: the point (2, 3) gives {2, 3,
// 2, 3}.
MX_UVBOX_t PointBox(double u, double v) { return {u, v, u, v}; }

// Each leaves `position` as it was after a failure.
void EvalCurveInto(MX_CURVE_t curve, double t, MX_VECTOR_t& position) {
  // The kernel writes into a local, so a failed call cannot leave a half-written position behind.
  MX_VECTOR_t found{};
  if (ToMXApi::Curve::Eval(curve, t, found) == MX_ERROR_none) position = found;
}
void EvalSurfInto(MX_SURF_t surf, double u, double v, MX_VECTOR_t& position) {
  MX_VECTOR_t found{};
  if (ToMXApi::Surf::EvalAt(surf, u, v, found) == MX_ERROR_none) position = found;
}

void CurveBoxAt(MX_CURVE_t curve, const MX_VECTOR_t& point, MX_UVBOX_t& box) {
  double t = 0.0;
  if (ToMXApi::Curve::ParameteriseVector(curve, point, t) == MX_ERROR_none) box = PointBox(t, 0.0);
}

void SurfBoxAt(MX_SURF_t surf, const MX_VECTOR_t& point, MX_UVBOX_t& box) {
  double u = 0.0, v = 0.0;
  if (ToMXApi::Surf::ParameteriseVectorUV(surf, point, u, v) == MX_ERROR_none) box = PointBox(u, v);
}

// Off the curve, the nearest point within the edge's interval gives the parameter.
void EdgeBoxAt(MX_EDGE_t edge, const MX_VECTOR_t& point, MX_UVBOX_t& box) {
  MX_CURVE_t curve = MX_ENTITY_null;
  int code = ToMXApi::Edge::AskOrientedCurve(edge, curve);
  double t = 0.0;
  if (code == MX_ERROR_none) code = ToMXApi::Curve::ParameteriseVector(curve, point, t);
  // Other failures leave the box alone; only a point off the curve is worth a second try, since a
  // nearest point can still be found for it.
  if (code == MX_ERROR_not_on_curve) {
    MX_INTERVAL_t interval{};
    MX_RANGE_record_t nearest{};
    if (ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none ||
        ToMXApi::Curve::MakeWireBodyClosest(curve, interval, point, nearest) != MX_ERROR_none) {
      return;
    }
    t = nearest.end.parameters[0];
    // Clears the earlier code, so that the test below accepts the parameter of the nearest point.
    code = 0;
  }
  if (code == MX_ERROR_none) box = PointBox(t, 0.0);
}

void FinBoxAt(MX_FIN_t fin, const MX_VECTOR_t& point, MX_UVBOX_t& box) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (AskFinOrEdgeCurve(fin, curve)) CurveBoxAt(curve, point, box);
}

// The face or wireframe edge of the shell on which the fault point lies.
void FindEntityOfShellClash(const FaultRecord& fault, MND_inspect_fault_entity_t& found) {
  // An empty list counts as a failure, so the kernel is never asked for the range to nothing.
  const auto nearestOf = [&](const std::vector<int>& topols, MX_RANGE_record_t& nearest) {
    return !topols.empty() &&
           ToMXApi::Topol::RangeArrayVectorRecord(static_cast<int>(topols.size()), topols.data(),
                                                  fault.point, nearest) == MX_ERROR_none;
  };
  std::vector<int> faces;
  if (ToMXApi::Common::AskShellFacesVector(fault.entity2, faces) != MX_ERROR_none) return;
  MX_RANGE_record_t nearest{};
  bool onFace = false;
  // A shell without faces goes straight on to its wireframe edges. If it has faces but the range
  // to them cannot be found, the search is given up.
  if (!faces.empty()) {
    if (!nearestOf(faces, nearest)) return;
    // The nearest face counts only if the fault point lies on it to within the linear resolution;
    // otherwise the edges are tried under the same limit.
    onFace = std::abs(nearest.distance) < kLinearResolution;
  }
  if (!onFace) {
    std::vector<int> edges;
    if (ToMXApi::Common::AskShellWireframeEdges(fault.entity2, edges) != MX_ERROR_none ||
        !nearestOf(edges, nearest) || std::abs(nearest.distance) >= kLinearResolution) {
      return;
    }
  }
  const MX_RANGE_end_t& end = nearest.end;
  // Without a sub-entity the nearest point belongs to the face or edge itself, and the range
  // result already holds its parameters: two on a face, one on an edge. Otherwise the sub-entity
  // is reported instead, and its box has to be worked out from the position, which is done only
  // for a hit on a face.
  if (end.sub_entity == MX_ENTITY_null) {
    found.entity = end.entity;
    const double a = end.parameters[0];
    found.param_box = onFace ? PointBox(a, end.parameters[1]) : PointBox(a, 0.0);
  } else {
    found.entity = end.sub_entity;
    if (onFace) ParameterBoxAt(end.sub_entity, end.position, found.param_box);
  }
}

void AddParameters(MND_inspect_fault_t& out, const FaultRecord& fault) {
  // For some tokens these three numbers are curve or surface parameters and not a place in space;
  // the cases below that clear the first position are of that kind.
  const auto [x, y, z] = fault.point;
  MND_inspect_fault_entity_t& first = out.entity1;
  MND_inspect_fault_entity_t& second = out.entity2;
  // Sets the first position only when the first entity is a face with a surface; otherwise it
  // stays at the zero that the caller has just written.
  const auto evalOnFaceSurf = [&](double u, double v) {
    MX_SURF_t surf = MX_ENTITY_null;
    bool isFace = false;
    if (ToMXApi::Face::IsFace(fault.entity1, isFace) == MX_ERROR_none && isFace &&
        ToMXApi::Face::AskSurf(fault.entity1, surf) == MX_ERROR_none && surf != MX_ENTITY_null) {
      EvalSurfInto(surf, u, v, first.position);
    }
  };
  switch (fault.token) {
    case MX_FAULT_boundary_crosses:
    case MX_FAULT_faces_clash:
    case MX_FAULT_boundary_contact:
    case MX_FAULT_edge_contact:
    case MX_FAULT_laminar_edges_touch:
      ParameterBoxAt(fault.entity1, fault.point, first.param_box);
      ParameterBoxAt(fault.entity2, fault.point, second.param_box);
      break;
    case MX_FAULT_self_intersection:
    case MX_FAULT_degenerate:
    case MX_FAULT_missing_vertex:
      ParameterBoxAt(fault.entity1, fault.point, first.param_box);
      break;
    case MX_FAULT_shells_clash: FindEntityOfShellClash(fault, out.entity3); break;
    // Here x is a parameter on the curve in entity2. The curve's point goes to the second entity,
    // while the parameter is kept in the box of the first.
    case MX_FAULT_close_knots:
      first.position = {};
      EvalCurveInto(fault.entity2, x, second.position);
      first.param_box = PointBox(x, 0.0);
      break;
    case MX_FAULT_close_u_knots:
    case MX_FAULT_close_v_knots: {
      first.position = {};
      MX_UVBOX_t box{};
      // The box is needed to draw the knot line across the whole surface. With x = 0.5 and v
      // running from 0 to 2, a u knot gives {0.5, 0, 0.5, 2} and the position is evaluated at
      // (0.5, 0).
      if (ToMXApi::Surf::AskUVBox(fault.entity2, box) != MX_ERROR_none) break;
      if (fault.token == MX_FAULT_close_u_knots) {
        EvalSurfInto(fault.entity2, x, box.vmin, second.position);
        first.param_box = {x, box.vmin, x, box.vmax};
      } else {
        EvalSurfInto(fault.entity2, box.umin, x, second.position);
        first.param_box = {box.umin, x, box.umax, x};
      }
      break;
    }
    case MX_FAULT_bad_u_parameterisation:
    case MX_FAULT_bad_u_parameterisation_2:
      first.position = {};
      // The point holds the two ends of a u interval and a fixed v: (1, 2, 5) gives the box {1, 5,
      // 2, 5} and the position at u = 1, v = 5.
      first.param_box = {x, z, y, z};
      evalOnFaceSurf(x, z);
      break;
    case MX_FAULT_bad_v_parameterisation:
    case MX_FAULT_bad_v_parameterisation_2:
      first.position = {};
      // The same with u fixed and v running: (1, 2, 5) gives {5, 1, 5, 2} and the position at u =
      // 5, v = 1.
      first.param_box = {z, x, z, y};
      evalOnFaceSurf(z, x);
      break;
    case MX_FAULT_mesh_1:
    case MX_FAULT_mesh_2:
    case MX_FAULT_mesh_3:
    case MX_FAULT_mesh_4:
    case MX_FAULT_mesh_5:
      first.position = {};
      first.param_box = PointBox(x, y);
      // The first entity is taken directly as a surface here, not as a face that has one.
      if (fault.entity1 != MX_ENTITY_null) EvalSurfInto(fault.entity1, x, y, first.position);
      break;
    // Other tokens keep the entities and positions that MakeInspectFault has copied, with empty
    // parameter boxes.
    default: break;
  }
}

}  // namespace

MND_inspect_state_t InspectStateOfFault(MX_FAULT_t token) {
  for (const StateRange& range : kStates) {
    if (token < range.first || token > range.last) continue;
    // Within the range from 16405 to 16406, token 16406 has the offset 1 and so gives
    // MND_inspect_state_first_sheet_fault + 2 + 1.
    return MapsOntoOneState(range) ? range.state : range.state + (token - range.first);
  }
  return MND_inspect_state_unknown;
}

int MakeInspectFault(MND_inspect_fault_t& out, const FaultRecord& fault) {
  out = {};
  out.state = InspectStateOfFault(fault.token);
  out.entity1.entity = fault.entity1;
  // Corrupt geometry is reported by its state and first entity; the second entity and both copied
  // positions stay zero.
  if (out.state != MND_inspect_state_corrupt_geometry) {
    out.entity2.entity = fault.entity2;
    out.entity1.position = fault.point;
    if (fault.entity2 != MX_ENTITY_null) out.entity2.position = fault.point;
  }
  // Must stand before AddParameters, whose geometry queries are to run with the check off. Restore
  // is called explicitly at the end because a destructor could not return its code.
  ScopedSessionFlag unchecked(SessionFlag::kCheckSelfIntersection, false);
  AddParameters(out, fault);
  // The conversion fails only on the session's check: when it cannot be asked, switched off or
  // put back as it was.
  return unchecked.Restore();
}

void ParameterBoxAt(MX_ENTITY_t entity, const MX_VECTOR_t& point, MX_UVBOX_t& box) {
  MX_CLASS_t entityClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return;
  if (IsCurveClass(entityClass)) {
    CurveBoxAt(entity, point, box);
  } else if (IsSurfClass(entityClass)) {
    SurfBoxAt(entity, point, box);
  } else if (entityClass == MX_CLASS_vertex) {
    // A vertex has no parameters, so its box is zeroed, which differs from the failure cases that
    // leave the old contents in place.
    box = {};
  } else if (entityClass == MX_CLASS_edge) {
    EdgeBoxAt(entity, point, box);
  } else if (entityClass == MX_CLASS_face) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(entity, surf) == MX_ERROR_none) SurfBoxAt(surf, point, box);
  } else if (entityClass == MX_CLASS_fin) {
    FinBoxAt(entity, point, box);
  }
}

MND_inspect_fault_t MissingGeometryFault(MX_TOPOL_t entity) {
  MND_inspect_fault_t fault{};
  // Goes through the same table as kernel faults, so both sources report one state. No position is
  // set, and nothing here can fail.
  fault.state = InspectStateOfFault(MX_FAULT_missing_geometry);
  fault.entity1.entity = entity;
  return fault;
}

}  // namespace mendrix
