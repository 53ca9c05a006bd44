// The fixed sequence of a clean: geometry first, then faces and edges one at a time, then the
// passes over the whole body, and last the rounds of the body check.

#include <vormel/category.h>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/inspect/unfixed_faults.h"
#include "core/smallent/operations/remove_small_entity.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/edge/curves.h"
#include "kernel/face/queries.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/queries.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// The faces and edges that the passes walk; a failed query leaves a list empty.
void AskFacesAndEdges(MX_BODY_t body, std::vector<int>& faces, std::vector<int>& edges) {
  if (ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true}) != MX_ERROR_none) {
    faces.clear();
  }
  if (ToMXApi::Body::AskEdgesVector(body, edges, {.skipMesh = true}) != MX_ERROR_none) {
    edges.clear();
  }
}

// Same token and entities; the point is not compared.
bool SameFaultAndEntities(const FaultRecord& a, const FaultRecord& b) {
  return a.token == b.token && a.entity1 == b.entity1 && a.entity2 == b.entity2;
}

}  // namespace

void RemoveBodyErrors::Run() {
  std::vector<int> faces;
  std::vector<int> edges;
  AskFacesAndEdges(body, faces, edges);
  if (From(behaviourVersion, Release(38, 1, 0))) IdentifyGeneralBody(trackedSets, body);
  CheckAllGeometry();
  RepairPointlessVertices();
  if (options->clean_nmnl_geom == MND_BODY_clean_nmnl_geom_yes) {
    bool nominalCurves = false;
    if (ToMXApi::Body::AskCurveNominalState(body, nominalCurves) == MX_ERROR_none &&
        nominalCurves) {
      HealNominalEdgeCurves(edges);
    }
  }
  if ((options->remove_self_intersections == MX_LOGICAL_true ||
       options->remove_discontinuity == MX_LOGICAL_true) &&
      options->suppress_surf_modification == MX_LOGICAL_false) {
    RepairSurfaces(faces, edges);
  }
  if (From(behaviourVersion, Release(38, 0, 4))) RepairBCurveEdges(edges);
  if (From(behaviourVersion, Release(29, 0, 0))) AskFacesAndEdges(body, faces, edges);
  RemoveEdgeAndFaceErrors(faces, edges);
  if (From(behaviourVersion, Release(28, 0, 0)) && smallEntityRemover != nullptr) {
    RunSmallEntityRemoval(*smallEntityRemover);
  }
  if (From(behaviourVersion, Release(26, 0, 0))) RebuildConesAndTori(faces);
  repairedFaces.clear();
  SimplifyAndRepairFaces(faces, repairedFaces);
  RepairEachEdge(edges);
  SimplifyEdgeAndSPCurves();
  if (From(behaviourVersion, Release(38, 1, 1))) trackedSets.UpdateFaceSets(true, true, true);
  RemoveFaceManifoldErrors(repairedFaces);
  RunEntityRepairPasses();
  FixFacePairClashes();
  if (checkRounds) RunCheckRounds();
}

// Vertices without a point whose geometry is of mixed category get a precision of their own.
void RemoveBodyErrors::RepairPointlessVertices() {
  std::vector<int> vertices;
  if (ToMXApi::Body::AskVerticesVector(body, vertices) != MX_ERROR_none) return;
  for (const MX_VERTEX_t vertex : vertices) {
    MX_POINT_t point = MX_ENTITY_null;
    if (ToMXApi::Vertex::AskPoint(vertex, point) != MX_ERROR_none || point != MX_ENTITY_null) {
      continue;
    }
    MX_CATEGORY_t own = MX_CATEGORY_none;
    MX_CATEGORY_t overall = MX_CATEGORY_none;
    if (ToMXApi::Topol::CategoriseGeom(vertex, own, overall) != MX_ERROR_none) continue;
    if (overall == MX_CATEGORY_mixed) RepairVertexPrecision(vertex, true);
  }
}

void RemoveBodyErrors::RepairSurfaces(const std::vector<int>& faces,
                                      const std::vector<int>& edges) {
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    MX_CLASS_t surfClass = 0;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null ||
        ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) {
      continue;
    }
    if (surfClass == MX_CLASS_bsurf && NeedsBSurfRepair(surf)) RepairBSurfFace(face, surf);
    if (From(behaviourVersion, Release(29, 0, 0))) {
      MX_SURF_t current = MX_ENTITY_null;
      if (ToMXApi::Face::AskSurf(face, current) == MX_ERROR_none && current != MX_ENTITY_null) {
        FixFaceSurfFaults(face, current);
      }
    }
    if (From(behaviourVersion, Release(35, 1, 3)) && surfClass == MX_CLASS_bsurf) {
      RefitBSurfFace(face);
    }
  }
  if (From(behaviourVersion, Release(32, 1, 7))) {
    if (From(behaviourVersion, Release(36, 1, 5))) RefitInvalidFaceSurfs(faces);
    RepairInvalidEdgeCurves(edges);
  }
}

// Closed in u or v without being periodic there, or discontinuous, as the options ask.
bool RemoveBodyErrors::NeedsBSurfRepair(MX_SURF_t surf) const {
  if (options->remove_self_intersections == MX_LOGICAL_true) {
    bool uPeriodic = false, vPeriodic = false, uJoined = false, vJoined = false;
    if (ToMXApi::Surf::AskClosure(surf, uPeriodic, vPeriodic, uJoined, vJoined) == MX_ERROR_none &&
        ((uJoined && !uPeriodic) || (vJoined && !vPeriodic))) {
      return true;
    }
  }
  if (options->remove_discontinuity == MX_LOGICAL_true) {
    int uCount = 0;
    int vCount = 0;
    if (ToMXApi::Surf::CountDiscontinuities(surf, MX_CONTINUITY_g1, uCount, vCount) ==
            MX_ERROR_none &&
        uCount + vCount > 0) {
      return true;
    }
  }
  return false;
}

void RemoveBodyErrors::RepairBCurveEdges(const std::vector<int>& edges) {
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_CLASS_t curveClass = 0;
    if (ToMXApi::Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
        ToMXApi::Common::AskEntityClass(curve, curveClass) != MX_ERROR_none ||
        curveClass != MX_CLASS_bcurve) {
      continue;
    }
    bool periodic = false;
    bool closed = false;
    if (ToMXApi::Common::AskBCurveFlags(curve, periodic, closed) == MX_ERROR_none && periodic &&
        !closed) {
      RepairBCurveEnds(edge, curve);
    }
  }
}

void RemoveBodyErrors::RebuildConesAndTori(const std::vector<int>& faces) {
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    MX_CLASS_t surfClass = 0;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null ||
        ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) {
      continue;
    }
    bool rebuild = surfClass == MX_CLASS_cone;
    if (surfClass == MX_CLASS_torus && From(behaviourVersion, Release(37, 1, 0))) {
      bool degenerate = false;
      rebuild = ToMXApi::Common::IsTorusDegenerate(surf, degenerate) == MX_ERROR_none && degenerate;
    }
    if (rebuild) RebuildConeOrTorusFace(face, surf, surfClass);
  }
}

// Each edge that no fix has marked gets an edge remover; a clean edge takes back the faults that
// earlier passes recorded against it.
void RemoveBodyErrors::RepairEachEdge(const std::vector<int>& edges) {
  for (const MX_EDGE_t edge : edges) {
    if (trackedSets.Edges().contains(edge)) continue;
    RemoveEdgeErrors remover(edge, options, behaviourVersion, trackResults, &trackedSets);
    const bool clean = remover.RepairEdge();
    if (!reportFaults) continue;
    if (!clean) {
      AddUnfixedFaults(remover.leftFaults, false, 0);
    } else {
      EraseUnfixedFaultsNaming(edge);
    }
  }
}

void RemoveBodyErrors::RunCheckRounds() {
  SetBodyCheckOptions(From(behaviourVersion, Release(33, 1, 1)) ? 2 : 1);
  bool lastRoundFixed = false;
  for (int round = 0; round < maxRounds; ++round) {
    lastRoundFixed = false;
    faults.clear();
    CheckBody();
    if (faults.empty()) break;
    if (round > 0 && !previousFaults.empty() &&
        SameFaultAndEntities(faults.front(), previousFaults.front())) {
      break;
    }
    // What each fix leaves is kept in order; the fixed faults drop out.
    const std::vector<FaultRecord> checked = std::move(faults);
    faults.clear();
    for (const FaultRecord& fault : checked) {
      currentFault = fault;
      if (!FixFault()) faults.push_back(fault);
    }
    lastRoundFixed = faults.size() < checked.size();
    previousFaults = faults;
  }
  // No round follows the last one to see what its fixes left or made: one more check, with no
  // repair, and everything it finds stays unfixed.
  if (lastRoundFixed && reportFaults) {
    faults.clear();
    CheckBody();
  }
  if (!reportFaults) return;
  AddUnfixedFaults(faults, false, 0);
  // The rounds check neither geometry nor face pairs, and the geometry and face-pair repairs run
  // only as the options ask, so a fault of either kind that was left or that a repair made (a
  // degenerate fin curve, a face split off as a shell of its own whose edges touch the rest) would
  // go unreported: the body is checked once more in full, with no repair, and what it shows stays
  // unfixed. The rounds' own faults are kept as they are.
  const std::vector<FaultRecord> left = std::move(faults);
  faults.clear();
  checkOptions = ToMXApi::Body::DefaultCheckOptions();
  CheckBody();
  AddUnfixedFaults(faults, false, 0);
  faults = left;
}

}  // namespace mendrix
