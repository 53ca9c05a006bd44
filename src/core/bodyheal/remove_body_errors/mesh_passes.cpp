// The passes over groups of entity faults on bodies with mesh faces: mesh defects, polyline curves
// that run the wrong way, meshes attached the wrong way round, bad edges and faulty faces.

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include <vormel/mesh.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "kernel/common/entity.h"
#include "kernel/common/mesh.h"
#include "kernel/common/polyline.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/repair.h"
#include "kernel/face/sampling.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/faces.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/queries.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The tolerance of the older repair of a face's mesh defects.
constexpr double kMeshFixTolerance = 5e-9;

// The sort has to come first, because std::unique drops a repeat only when it stands next to its
// twin: of {12, 9, 12} the sort brings the two 12s together and one goes. The order is that of the
// kernel's identifiers, not of the tag values. An empty list stays empty.
void SortUniqueByIdentifier(std::vector<int>& topols) {
  ToMXApi::Topol::SortByIdentifier(topols);
  topols.erase(std::unique(topols.begin(), topols.end()), topols.end());
}

// Appends without looking for repeats, so a face shared by two groups stands in the list twice
// until RunGroupPass sorts it at the end.
void AddGroupFaces(const FaultGroup& group, std::vector<int>& touched) {
  std::vector<int> faces;
  group.AskFaces(faces);
  touched.insert(touched.end(), faces.begin(), faces.end());
}

// Each group goes to `treat`, which calls `touch` before it changes anything when it takes the
// group on, and answers whether it did; the others are copied to the result, in order.
template <class Treat>
std::vector<FaultGroup> RunGroupPass(std::vector<FaultGroup>& groups, std::vector<int>& touched,
                                     Treat treat) {
  // The list is an output: what the caller had in it from an earlier pass is dropped, not added
  // to.
  touched.clear();
  std::vector<FaultGroup> left;
  for (const FaultGroup& group : groups) {
    // The faces are collected at the moment of the call, not up front, so a group that is turned
    // down adds no face to the list. A treatment that detaches or replaces geometry first would
    // have them asked of a body already altered.
    const auto touch = [&group, &touched] { AddGroupFaces(group, touched); };
    // An answer of true means that the group was taken on, not that its repair worked: such a
    // group leaves the queue even when the kernel refused every change in it.
    if (!treat(group, touch)) left.push_back(group);
  }
  // Cleared after the loop, since `group` refers into this vector while the loop runs.
  groups.clear();
  SortUniqueByIdentifier(touched);
  return left;
}

// Before this release these passes treat no group.
bool TreatsGroups(int version) { return IsVersionAtLeast(version, Release(35, 0, 0)); }

// A pass that treats no group: every group is left, in order, and no face is changed.
std::vector<FaultGroup> LeaveAllGroups(std::vector<FaultGroup>& groups, std::vector<int>& touched) {
  // Callers read this list as the faces the pass changed, so it must come back empty here,
  // whatever it held before.
  touched.clear();
  std::vector<FaultGroup> left = std::move(groups);
  // A moved-from vector is valid but its content is unspecified; the clear makes sure that the
  // caller sees an empty one, as after RunGroupPass.
  groups.clear();
  return left;
}

// A failed query gives 0 instead of an error, so callers can compare the answer with the class
// they look for and need no error path of their own.
MX_CLASS_t ClassOf(int entity) {
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return 0;
  return entityClass;
}

// Builds the kernel's options in two layers: defaults that repair degenerate facets and
// self-intersections, leave foldovers alone and split disjoint parts, then the caller's facet
// quality record, if there is one, on top. Splitting is why one repair can yield several meshes,
// which ChooseRepairedMesh then has to choose from.
MX_MESH_fix_defects_o_t MeshRepairRecord(const MND_BODY_facet_quality_o_t* quality) {
  MX_MESH_fix_defects_o_t options{.o_t_version = 2,
                                  .tolerances = {MX_LOGICAL_false, 1e-8, MX_LOGICAL_false, 1e-8,
                                                 MX_LOGICAL_false, 1e-8, MX_LOGICAL_false, 1e-8},
                                  .fix_degenerate = MX_MESH_fix_degenerate_yes,
                                  .fix_self_ints = MX_MESH_fix_self_ints_yes,
                                  .fix_foldovers = MX_MESH_fix_foldovers_no,
                                  .max_foldover_angle = 0.2,
                                  .fix_disjoint = MX_MESH_fix_disjoint_split};
  if (quality == nullptr) return options;
  ApplyFacetQualityTolerances(*quality, options.tolerances);
  // Any setting other than the explicit "no" keeps the repair of self-intersections on.
  options.fix_self_ints = quality->mesh_fix_self_ints == MND_MESH_fix_self_int_no
                              ? MX_MESH_fix_self_ints_no
                              : MX_MESH_fix_self_ints_yes;
  // The caller's angle is taken over only together with the foldover repair; with that repair off,
  // the record keeps its default of 0.2.
  if (quality->mesh_fix_foldovers != MND_MESH_fix_foldover_no) {
    options.fix_foldovers = MX_MESH_fix_foldovers_yes;
    options.max_foldover_angle = quality->max_foldover_angle;
  }
  return options;
}

// Of several meshes that a repair made, the one that fits the face best: by the samples of its
// boundary, or, without samples, the one of the largest area. 0 when none will do.
MX_MESH_t ChooseRepairedMesh(MX_FACE_t face, const std::vector<MX_MESH_t>& candidates,
                             double tolerance) {
  // A single candidate is taken without measuring it, even if it lies further from the boundary
  // than the tolerance. The caller still compares its laminar fins with those of the old mesh.
  if (candidates.size() == 1) return candidates.front();
  std::vector<MX_VECTOR_t> samples;
  // The result code is not looked at: a failure that leaves the list empty leads to the choice by
  // area below.
  ToMXApi::Face::SampleBoundary(face, 10, samples);
  MX_MESH_t chosen = MX_ENTITY_null;
  double best = 0.0;
  for (const MX_MESH_t candidate : candidates) {
    if (samples.empty()) {
      double area = 0.0;
      if (ToMXApi::Common::FindMeshArea(candidate, area) != MX_ERROR_none) continue;
      // The first mesh whose area can be found is taken whatever its size, and a later one must be
      // strictly larger, so of two equal ones the earlier stays.
      if (chosen == MX_ENTITY_null || area > best) {
        chosen = candidate;
        best = area;
      }
      continue;
    }
    // A deviation that cannot be measured is no deviation of 0.
    double deviation = 0.0;
    if (ToMXApi::Face::SampleDeviation(face, candidate, deviation, &samples) != MX_ERROR_none) {
      continue;
    }
    // The tolerance applies until a mesh has been chosen; after that a candidate must beat the
    // best so far. With a tolerance of 0.01 and deviations of 0.02, 0.006 and 0.004, the first is
    // passed over, the second is taken and the third replaces it. If all are 0.01 or more, the
    // answer stays null.
    if (chosen == MX_ENTITY_null ? deviation < tolerance : deviation < best) {
      chosen = candidate;
      best = deviation;
    }
  }
  return chosen;
}

// Whether a polyline runs against what its flag says, judged by the edge's vertices: each end lies
// within the precision of the vertex at the other end and outside that at its own.
bool IsMisdirectedPline(MX_CURVE_t curve, bool sense, const std::array<MX_VECTOR_t, 2>& positions,
                        const std::array<double, 2>& precisions) {
  // Other kinds of curve are never called misdirected here, whatever their ends say.
  if (ClassOf(curve) != MX_CLASS_pline) return false;
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
  bool closed = false;
  // A closed polyline starts and ends at the same point, so its ends tell nothing about its
  // direction.
  if (ToMXApi::Common::AskPlineValues(curve, start, end, closed) != MX_ERROR_none || closed) {
    return false;
  }
  // Names the ends the wrong way round on purpose: `first` is the end that would lie at vertex 0
  // if the flag were wrong. Take vertices at x = 0 and x = 10 and a polyline from x = 10 to x = 0
  // with a true flag: `first` is its end, x = 0, and `last` its start, x = 10.
  const MX_VECTOR_t& first = sense ? end : start;
  const MX_VECTOR_t& last = sense ? start : end;
  const double r0 = precisions[0];
  const double r1 = precisions[1];
  // Being near the opposite vertex is not enough. On an edge shorter than its vertices' precision
  // each end lies near both vertices and the direction cannot be told: with vertices 0.0005 apart
  // and precisions of 0.001 the second half of the test fails and the curve is left as it is.
  return Distance(positions[0], first) <= r0 && r0 < Distance(positions[0], last) &&
         Distance(positions[1], last) <= r1 && r1 < Distance(positions[1], first);
}

// Neither a ring edge nor a closed one.
bool HasTwoVertexEnds(MX_EDGE_t edge) {
  bool noVertex = false;
  bool oneVertex = false;
  // Both questions must be answered, and with no. A query that fails counts as "not two ends", so
  // the edge is left out instead of being judged by positions it may not have.
  return ToMXApi::Edge::IsFinsType3652(edge, noVertex) == MX_ERROR_none && !noVertex &&
         ToMXApi::Edge::IsFinsType3651(edge, oneVertex) == MX_ERROR_none && !oneVertex;
}

// Collects the curves of one edge that IsMisdirectedPline rejects. Where the curve is sought
// depends on the edge: an exact edge has one curve of its own, while on a tolerant edge the fins
// carry the curves and each is judged by itself. A query that fails adds nothing, and the list is
// only appended to.
void AppendMisdirectedCurves(MX_EDGE_t edge, std::vector<int>& curves) {
  // The test below compares two vertex positions, so ring edges and closed edges have to be out of
  // the way first.
  if (!HasTwoVertexEnds(edge)) return;
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = false;
  if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(edge, positions, precisions, noVertices) !=
      MX_ERROR_none) {
    return;
  }
  bool tolerant = false;
  if (ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return;
  if (!tolerant) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_LOGICAL_t sense = MX_LOGICAL_true;
    if (ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, sense) == MX_ERROR_none &&
        curve != MX_ENTITY_null && IsMisdirectedPline(curve, sense != 0, positions, precisions)) {
      curves.push_back(curve);
    }
    return;
  }
  std::vector<int> fins;
  std::vector<bool> senses;
  if (ToMXApi::Edge::AskFinsAndSenses(edge, fins, senses) != MX_ERROR_none) return;
  for (std::size_t i = 0; i < fins.size(); ++i) {
    MX_CURVE_t curve = MX_ENTITY_null;
    bool curveSense = true;
    if (ToMXApi::Fin::AskOrientedCurve(fins[i], curve, curveSense) != MX_ERROR_none ||
        curve == MX_ENTITY_null) {
      continue;
    }
    // Both flags are relative to the fin, so comparing them gives the curve's direction along the
    // edge. If both are false, the curve runs against the fin and the fin against the edge, and
    // the two reversals cancel out: the curve counts as running with the edge.
    if (IsMisdirectedPline(curve, curveSense == senses[i], positions, precisions)) {
      curves.push_back(curve);
    }
  }
}

// Puts the reverse of the curve in its place, on its first edge or else on its fin.
void ReverseCurveOnOwner(MX_CURVE_t curve) {
  MX_ENTITY_t owner = MX_ENTITY_null;
  bool onEdge = false;
  bool sense = true;
  MX_INTERVAL_t interval{};
  std::vector<int> edges;
  // Edges are asked for first; a curve that no edge uses is then looked for on a fin, which
  // matches the two places AppendMisdirectedCurves takes curves from.
  if (ToMXApi::Curve::AskEdgesVector(curve, edges) == MX_ERROR_none && !edges.empty()) {
    MX_CURVE_t edgeCurve = MX_ENTITY_null;
    MX_LOGICAL_t edgeSense = MX_LOGICAL_true;
    if (ToMXApi::Edge::AskOrientedCurveRaw(edges.front(), edgeCurve, edgeSense) != MX_ERROR_none) {
      return;
    }
    owner = edges.front();
    onEdge = true;
    // The edge's flag is kept as it was. The wrong direction is cured by the reversed curve alone;
    // turning the flag as well would cancel the cure.
    sense = edgeSense != 0;
  } else {
    MX_FIN_t fin = MX_ENTITY_null;
    if (ToMXApi::Curve::AskFin(curve, fin) != MX_ERROR_none || fin == MX_ENTITY_null) return;
    // A fin needs the interval of its curve for the attachment. It is read before anything is
    // detached, so that a failure here leaves the fin untouched.
    if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none) return;
    owner = fin;
  }
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (ToMXApi::Curve::MakeReversed(curve, reversed) != MX_ERROR_none) return;
  // The mark is set before the detachment, so that a failed attachment gives the owner its old
  // curve back instead of leaving it with none.
  ScopedMark mark;
  int code = ToMXApi::Topol::DetachGeom(owner, false);
  if (code == MX_ERROR_none) {
    code = onEdge ? ToMXApi::Edge::AttachCurvesWithOptions(owner, reversed, sense)
                  : ToMXApi::Fin::AttachCurves(owner, reversed, interval, true);
  }
  mark.RollBackOnError(code);
}

}  // namespace

std::vector<FaultGroup> RemoveBodyErrors::FixMeshDefects(std::vector<FaultGroup>& groups,
                                                         std::vector<int>& changed) {
  if (!TreatsGroups(behaviourVersion)) return LeaveAllGroups(groups, changed);
  // From 38.0.4 on, meshes and curves that end up without a use are deleted at once; with an
  // earlier behaviour they are left as they are.
  const bool deleteUnused = IsVersionAtLeast(behaviourVersion, Release(38, 0, 4));
  const MX_MESH_fix_defects_o_t record = MeshRepairRecord(options->facet_quality_options);
  const double tolerance = options->tolerance;
  return RunGroupPass(groups, changed, [&](const FaultGroup& group, const auto& touch) {
    std::vector<int> meshes;
    for (const FaultRecord& fault : group.faults) {
      if (ClassOf(fault.entity1) == MX_CLASS_mesh) meshes.push_back(fault.entity1);
    }
    // A group without a mesh fault is declined before touch(), so it stays in the queue for other
    // passes.
    if (meshes.empty()) return false;
    touch();
    // A mesh often has several faults; without this it would be detached and repaired once for
    // each of them.
    SortUniqueByIdentifier(meshes);
    for (const MX_MESH_t mesh : meshes) {
      ScopedMark mark;
      std::vector<int> faces;
      bool orientation = true;
      if (ToMXApi::Surf::AskFacesVector(mesh, faces) != MX_ERROR_none || faces.empty()) continue;
      // The repair works through the first face on the mesh. Its orientation is read before the
      // detachment because it is needed to attach the result the same way round.
      const MX_FACE_t face = faces.front();
      if (ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none ||
          ToMXApi::Topol::DetachGeom(face, false) != MX_ERROR_none) {
        continue;
      }
      MX_MESH_fix_status_t status = MX_MESH_fix_status_failed;
      std::vector<MX_MESH_t> made;
      std::vector<MX_MESH_defect_array_t> remaining;
      const int code = ToMXApi::Common::FixMeshDefects(mesh, record, status, made, remaining);
      // The kernel hands over these arrays with memory of their own, which has to be given back
      // through its own free function. The loop goes by reference so that it frees the arrays
      // themselves, not copies of the structs.
      for (MX_MESH_defect_array_t& defects : remaining) MX_MESH_defect_array_f(&defects);

      const MX_MESH_t chosen =
          made.empty() ? MX_ENTITY_null : ChooseRepairedMesh(face, made, tolerance);
      if (deleteUnused) {
        for (const MX_MESH_t candidate : made) {
          if (candidate != chosen) ToMXApi::Geom::DeleteSingle(candidate);
        }
      }
      // Runs whether or not the chosen mesh will be used, but before it can be attached to the
      // face.
      if (chosen != MX_ENTITY_null) ToMXApi::Common::DiscardMeshNormals(chosen);

      // A mesh may have been made even though the repair reports failure, so the code and the
      // status must both be good as well.
      bool useNew =
          code == MX_ERROR_none && status != MX_MESH_fix_status_failed && chosen != MX_ENTITY_null;
      if (useNew) {
        // A repair that changes the mesh's boundary would no longer fit the face's edges.
        std::vector<MX_CURVE_t> oldFins;
        std::vector<MX_CURVE_t> newFins;
        const int oldCode = ToMXApi::Common::FindMeshLaminarFins(mesh, {}, oldFins);
        const int newCode = ToMXApi::Common::FindMeshLaminarFins(chosen, {}, newFins);
        if (oldCode == MX_ERROR_none && newCode == MX_ERROR_none) {
          // Laminar fins bound the mesh, so their number shows whether the border was altered: 40
          // before and 52 after means that the old mesh goes back on the face. The comparison
          // counts only if both queries succeeded; otherwise the repaired mesh remains the choice.
          useNew = oldFins.size() == newFins.size();
        }
        if (deleteUnused) {
          ToMXApi::Geom::DeleteSingles(oldFins);
          ToMXApi::Geom::DeleteSingles(newFins);
        }
      }
      // From here on the face gets a mesh in either case, since the old one was detached above.
      const MX_MESH_t used = useNew ? chosen : mesh;
      if (ToMXApi::Face::AttachSurfsChecked(face, used, orientation) == MX_ERROR_none) {
        if (deleteUnused) {
          // The one that was not attached goes. It is deleted only after the attachment has
          // succeeded, because until then the old mesh may still be wanted by a rollback. `chosen`
          // can be null here when the repair produced nothing usable.
          const MX_MESH_t unused = useNew ? mesh : chosen;
          if (unused != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(unused);
        }
      } else {
        // Undoes the detachment too, so the face has its old mesh again and the loop goes on with
        // the next one.
        mark.RollBack();
      }
    }
    return true;
  });
}

// The fault tokens only point to the edges worth looking at; the decision rests on the geometry.
// AppendMisdirectedCurves measures the polylines of those edges, and a group in which none runs
// the wrong way is left, even if it reports reversed curves.
std::vector<FaultGroup> RemoveBodyErrors::RepairEdgeCurveFaults(std::vector<FaultGroup>& groups,
                                                                std::vector<int>& changed) {
  if (!TreatsGroups(behaviourVersion)) return LeaveAllGroups(groups, changed);
  return RunGroupPass(groups, changed, [](const FaultGroup& group, const auto& touch) {
    // A set, because both tokens can name the same edge, and an edge examined twice would have its
    // curve reversed twice, ending up as it began.
    std::set<int> edges;
    for (const FaultRecord& fault : group.faults) {
      if (fault.token == MX_FAULT_vertex_off_curve || fault.token == MX_FAULT_curve_reversed) {
        edges.insert(fault.entity1);
      }
    }
    std::vector<int> curves;
    for (const int edge : edges) AppendMisdirectedCurves(edge, curves);
    if (curves.empty()) return false;
    // All curves are collected before this point and reversed after it, so no measurement sees a
    // half-repaired group.
    touch();
    for (const MX_CURVE_t curve : curves) ReverseCurveOnOwner(curve);
    return true;
  });
}

// Finds meshes attached the wrong way round by comparing two checks of the same edge, one made on
// the edge alone and one made through its face, and then flips the face's orientation flag. The
// mesh itself stays the same.
std::vector<FaultGroup> RemoveBodyErrors::RepairEdgeCheckFaults(std::vector<FaultGroup>& groups,
                                                                std::vector<int>& changed) {
  if (!TreatsGroups(behaviourVersion)) return LeaveAllGroups(groups, changed);
  MX_FACE_check_o_t faceRecord = ToMXApi::Face::DefaultCheckOptions();
  // Switches off the face checks that this pass has no use for; below, only reports of a reversed
  // curve are read from the result.
  faceRecord.geometry = MX_CHECK_geometry_off;
  faceRecord.continuity = MX_CHECK_continuity_off;
  faceRecord.mesh = MX_CHECK_mesh_off;
  faceRecord.extra = MX_CHECK_extra_off;
  faceRecord.boundary = MX_CHECK_boundary_off;
  faceRecord.loops = MX_CHECK_loops_off;
  faceRecord.variant = MX_CHECK_variant_reduced;
  const MX_EDGE_check_o_t edgeRecord = ToMXApi::Edge::DefaultCheckOptions();
  // An edge of 0 matches any edge. The edge's own check is searched that way, while the face's
  // check must name the edge in question, as it can report other edges of the face too.
  const auto reports = [](const std::vector<FaultRecord>& faults, MX_EDGE_t edge) {
    return std::any_of(faults.begin(), faults.end(), [edge](const FaultRecord& fault) {
      return fault.token == MX_FAULT_curve_reversed && (edge == 0 || fault.entity1 == edge);
    });
  };
  return RunGroupPass(groups, changed, [&](const FaultGroup& group, const auto& touch) {
    // An edge reversed in the eyes of a face but not in its own: its face's mesh runs the wrong
    // way.
    std::vector<int> edges;
    for (const FaultRecord& fault : group.faults) {
      if (fault.token != MX_FAULT_curve_reversed || !HasTwoVertexEnds(fault.entity1)) continue;
      std::vector<FaultRecord> own;
      // An edge that is reversed in its own check has a bad curve, which is the business of
      // RepairEdgeCurveFaults; flipping the mesh would not help it. An edge that cannot be checked
      // is passed over as well.
      if (ToMXApi::Edge::CheckFaults(fault.entity1, edgeRecord, own) != MX_ERROR_none ||
          reports(own, 0)) {
        continue;
      }
      edges.push_back(fault.entity1);
    }
    std::vector<int> faces;
    for (const MX_EDGE_t edge : edges) {
      std::vector<int> edgeFaces;
      if (ToMXApi::Edge::AskFacesVector(edge, edgeFaces) != MX_ERROR_none) continue;
      for (const MX_FACE_t face : edgeFaces) {
        std::vector<FaultRecord> found;
        // An edge can lie on several faces, and only those whose own check reports it are taken.
        // The neighbour on the good side keeps its orientation.
        if (ToMXApi::Face::CheckFaults(face, faceRecord, found) == MX_ERROR_none &&
            reports(found, edge)) {
          faces.push_back(face);
        }
      }
    }
    if (faces.empty()) return false;
    touch();
    // Needed for correctness, not just for speed: a face found through two of its edges would
    // otherwise be flipped twice and be back where it started.
    SortUniqueByIdentifier(faces);
    for (const MX_FACE_t face : faces) {
      MX_SURF_t surf = MX_ENTITY_null;
      bool orientation = true;
      // The flag must be read before the detachment. Faces on other kinds of surface are passed
      // over, since only meshes are turned here.
      if (ToMXApi::Face::AskOrientedSurfBool(face, surf, orientation) != MX_ERROR_none ||
          ClassOf(surf) != MX_CLASS_mesh) {
        continue;
      }
      ScopedMark mark;
      int code = ToMXApi::Topol::DetachGeom(face, false);
      // The same mesh goes back with the opposite flag; the mark restores the old attachment if
      // the kernel refuses.
      if (code == MX_ERROR_none) code = ToMXApi::Face::AttachSurfsChecked(face, surf, !orientation);
      mark.RollBackOnError(code);
    }
    return true;
  });
}

// Gathers the edges around the faults and has the kernel repair them together. A fault on an edge
// brings in all edges of the faces next to it, one on a face the edges of that face, and one on a
// polyline the edges that use it.
std::vector<FaultGroup> RemoveBodyErrors::RepairGroupEdges(std::vector<FaultGroup>& groups,
                                                           std::vector<int>& changed) {
  // Unlike LeaveAllGroups, this drops the groups: before 34.0.1 the result is empty, so nothing is
  // left for a later pass to treat.
  if (!IsVersionAtLeast(behaviourVersion, Release(34, 0, 1))) {
    changed.clear();
    groups.clear();
    return {};
  }
  const bool curveUsers = IsVersionAtLeast(behaviourVersion, Release(35, 0, 0));
  const ToMXApi::Edge::RepairSettings settings{
      .thorough = true, .haveTolerance = true, .tolerance = RepairTolerance()};
  return RunGroupPass(groups, changed, [&](const FaultGroup& group, const auto& touch) {
    std::vector<int> edges;
    for (const FaultRecord& fault : group.faults) {
      const MX_CLASS_t entityClass = ClassOf(fault.entity1);
      if (entityClass == MX_CLASS_edge) {
        // Added by itself too, so that the edge is still repaired when its faces cannot be asked.
        edges.push_back(fault.entity1);
        std::vector<int> faces;
        ToMXApi::Edge::AskFacesVector(fault.entity1, faces);
        for (const MX_FACE_t face : faces) {
          std::vector<int> faceEdges;
          ToMXApi::Face::AskEdgesVector(face, faceEdges);
          edges.insert(edges.end(), faceEdges.begin(), faceEdges.end());
        }
      } else if (entityClass == MX_CLASS_face) {
        std::vector<int> faceEdges;
        ToMXApi::Face::AskEdgesVector(fault.entity1, faceEdges);
        edges.insert(edges.end(), faceEdges.begin(), faceEdges.end());
      } else if (entityClass == MX_CLASS_pline) {
        if (curveUsers) {
          std::set<int> curveEdges;
          ToMXApi::Curve::AskEdgesSet(fault.entity1, curveEdges);
          edges.insert(edges.end(), curveEdges.begin(), curveEdges.end());
        } else {
          std::vector<int> curveEdges;
          ToMXApi::Curve::AskEdgesVector(fault.entity1, curveEdges);
          edges.insert(edges.end(), curveEdges.begin(), curveEdges.end());
        }
      }
    }
    if (edges.empty()) return false;
    touch();
    // Neighbouring faces share edges, so the list usually holds repeats by now.
    SortUniqueByIdentifier(edges);
    if (ToMXApi::Edge::Repair(edges, settings) != MX_ERROR_none) {
      // One edge that the kernel refuses can fail the joint call, so each is then tried alone. The
      // results are not looked at: an edge that fails does not keep the rest from being repaired.
      for (const MX_EDGE_t edge : edges) ToMXApi::Edge::RepairTracked(edge, settings);
    }
    return true;
  });
}

std::vector<FaultGroup> RemoveBodyErrors::FixMeshDefectsByFace(std::vector<FaultGroup>& groups,
                                                               std::vector<int>& changed) {
  changed.clear();
  if (!IsVersionAtLeast(behaviourVersion, Release(34, 0, 1))) {
    groups.clear();
    return {};
  }
  if (IsVersionAtLeast(behaviourVersion, Release(35, 0, 0))) return groups;
  return RunGroupPass(groups, changed, [](const FaultGroup& group, const auto& touch) {
    std::vector<int> faces;
    for (const FaultRecord& fault : group.faults) {
      if (ClassOf(fault.entity1) != MX_CLASS_mesh) continue;
      std::vector<int> meshFaces;
      ToMXApi::Surf::AskFacesVector(fault.entity1, meshFaces);
      faces.insert(faces.end(), meshFaces.begin(), meshFaces.end());
    }
    if (faces.empty()) return false;
    touch();
    SortUniqueByIdentifier(faces);
    // The faces are tried together first; if that fails, each gets its own attempt, so one
    // stubborn face does not cost the others their repair.
    if (ToMXApi::Face::FixMeshDefectsOfFacesProtected(faces, kMeshFixTolerance) != MX_ERROR_none) {
      for (const MX_FACE_t face : faces) {
        ToMXApi::Face::FixMeshDefectsProtected(face, kMeshFixTolerance);
      }
    }
    return true;
  });
}

// Turns faults on faces and fins into a list of faces and leaves the repair to
// RemoveFaceManifoldErrors. A fin counts for the face it lies on; one without a face is ignored,
// and faults on other classes do not bring in a face.
std::vector<FaultGroup> RemoveBodyErrors::RepairFinFaceFaults(std::vector<FaultGroup>& groups,
                                                              std::vector<int>& changed) {
  if (!IsVersionAtLeast(behaviourVersion, Release(34, 0, 1))) {
    changed.clear();
    groups.clear();
    return {};
  }
  return RunGroupPass(groups, changed, [this](const FaultGroup& group, const auto& touch) {
    std::vector<int> faces;
    for (const FaultRecord& fault : group.faults) {
      const MX_CLASS_t entityClass = ClassOf(fault.entity1);
      if (entityClass == MX_CLASS_face) {
        faces.push_back(fault.entity1);
      } else if (entityClass == MX_CLASS_fin) {
        MX_FACE_t face = MX_ENTITY_null;
        if (ToMXApi::Fin::AskFace(fault.entity1, face) == MX_ERROR_none && face != MX_ENTITY_null) {
          faces.push_back(face);
        }
      }
    }
    if (faces.empty()) return false;
    // Must come before the repair, which may change the very faces that the group would name.
    touch();
    SortUniqueByIdentifier(faces);
    RemoveFaceManifoldErrors(faces);
    return true;
  });
}

}  // namespace mendrix
