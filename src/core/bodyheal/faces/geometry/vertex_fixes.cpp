// A vertex of a face that lies off the face: its precision widened, the fault point imprinted, or,
// on a cone, the face given a tolerant surface or the cone's other nappe.

#include <set>
#include <vector>

#include <vormel/analytic.h>

#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/healutil/faces/face_edge_repair.h"
#include "core/healutil/imprints/point_imprints.h"
#include "core/healutil/merging/vertex_merging.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/measures.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/face/topology.h"
#include "kernel/geom/range.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// What a vertex's precision and its distance from the cone's location count as when they cannot
// be asked.
constexpr double kUnaskedPrecision = 1e-8;

bool ImprintsOnFaceOnly(int version) { return !IsVersionAtLeast(version, Release(27, 1, 0)); }

double PrecisionOr(MX_VERTEX_t vertex, double fallback) {
  double precision = fallback;
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) precision = fallback;
  return precision;
}

}  // namespace

bool RemoveFaceErrors::FixVertexPrecisionsOnFace() {
  const MX_FACE_t faulty = currentFault_.entity1;
  const double tol = options_->tolerance;
  std::vector<int> vertices;
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Face::AskVerticesVector(faulty, vertices) == MX_ERROR_none && !vertices.empty() &&
      ToMXApi::Topol::RangeArrayVector(vertices, currentFault_.point, nearest) == MX_ERROR_none &&
      nearest.distance < tol) {
    const MX_VERTEX_t vertex = nearest.end.entity;
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(vertex, precision) == MX_ERROR_none &&
        precision < nearest.distance &&
        ToMXApi::Vertex::SetPrecision(vertex, nearest.distance) == MX_ERROR_none) {
      return true;
    }
  }
  MX_FACE_t imprinted = faulty;
  if (ImprintPointOnFace(imprinted, currentFault_.point, ImprintsOnFaceOnly(version_))) return true;

  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (ToMXApi::Face::AskSurf(face_, surf) != MX_ERROR_none ||
      ToMXApi::Common::AskEntityClass(surf) != MX_CLASS_cone ||
      ToMXApi::Face::FindUVBox(face_, box) != MX_ERROR_none) {
    return false;
  }
  MX_BSURF_t tolerant = MX_ENTITY_null;
  if (ToMXApi::Surf::MakeBSurfTolerant(surf, box, tol, tolerant) != MX_ERROR_none ||
      tolerant == MX_ENTITY_null) {
    return false;
  }
  // The B-surface runs as the cone does, so the face keeps its present side of it.
  int code = MX_ERROR_none;
  return ReplaceFaceSurf(face_, tolerant, tol, code, FaceAgreesWithSurf(face_),
                         RemoverSurfReplacement(*options_, !generalTopology_, false));
}

bool RemoveFaceErrors::FixFaceVerticesLegacy() {
  const MX_FACE_t faulty = currentFault_.entity1;
  if (FaceVertexCheckFix(faulty, currentFault_.entity2, RepairTolerance())) return true;
  MX_SURF_t cone = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(faulty, cone) != MX_ERROR_none ||
      ToMXApi::Common::AskEntityClass(cone) != MX_CLASS_cone) {
    return false;
  }
  MX_CONE_form_t form{};
  if (MX_CONE_ask(cone, &form) != MX_ERROR_none) return false;
  const MX_VECTOR_t location = form.placement.location;
  std::vector<int> vertices;
  ToMXApi::Face::AskVerticesVector(faulty, vertices);
  int off = 0;
  MX_VERTEX_t atLocation = MX_ENTITY_null;
  for (const MX_VERTEX_t vertex : vertices) {
    const double precision = PrecisionOr(vertex, kUnaskedPrecision);
    MX_VECTOR_t position{};
    const double distance =
        GetVertexPosition(vertex, position) ? Distance(position, location) : kUnaskedPrecision;
    if (precision < distance) {
      ++off;
    } else {
      atLocation = vertex;
    }
  }
  if (atLocation != MX_ENTITY_null) {
    std::vector<int> edges;
    if (ToMXApi::Vertex::AskEdgesOnFace(atLocation, faulty, edges) == MX_ERROR_none) {
      const int count = static_cast<int>(edges.size());
      if (count > 2 && roundFaultCount_ == off - count + 2) {
        for (const MX_EDGE_t edge : edges) {
          MX_VERTEX_t other = MX_ENTITY_null;
          int otherEdges = 0;
          MX_VECTOR_t position{};
          MX_RANGE_record_t nearest{};
          if (ToMXApi::Edge::AskOtherVertex(edge, atLocation, other) != MX_ERROR_none ||
              other == MX_ENTITY_null || other == atLocation ||
              ToMXApi::Vertex::CountOrientedEdges(other, otherEdges) != MX_ERROR_none ||
              otherEdges != 1 || !GetVertexPosition(other, position) ||
              ToMXApi::Geom::RangeVector(cone, position, nearest) != MX_ERROR_none) {
            continue;
          }
          if (nearest.distance <= PrecisionOr(other, kUnaskedPrecision) &&
              CollapseEdgeToMidpoint(edge) == MX_ERROR_none) {
            --off;
          }
        }
      }
    }
  }
  return roundFaultCount_ == off && ReverseConeOfFaces(faulty, cone);
}

bool RemoveFaceErrors::ReverseConeOfFaces(int face, int cone) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  MX_CONE_t reversed = MX_ENTITY_null;
  const bool asked = ToMXApi::Face::AskOrientedSurf(face, surf, orientation) == MX_ERROR_none;
  // With its axis reversed the cone still bends the same way round it, so the face keeps its
  // present side of the new cone.
  const ToMXApi::Face::ReplaceSettings settings{.rules = {.noGroups = true}};
  if (asked && ToMXApi::Common::ReverseCone(cone, reversed) == MX_ERROR_none &&
      reversed != MX_ENTITY_null &&
      ToMXApi::Face::ReplaceSurfOverItsBox(face, reversed, orientation, options_->tolerance,
                                           settings) == MX_ERROR_none) {
    return true;
  }
  if (reversed == MX_ENTITY_null) return false;
  // The faces that share the cone and face as this one does: each then takes the reversed cone
  // with the same sense.
  std::vector<int> group{face};
  std::set<int> neighbours;
  ToMXApi::Face::AskNeighbourFacesSetCleared(face, neighbours);
  for (const MX_FACE_t other : neighbours) {
    MX_SURF_t otherSurf = MX_ENTITY_null;
    bool otherOrientation = true;
    bool coincident = false;
    if (other == face ||
        ToMXApi::Face::AskOrientedSurf(other, otherSurf, otherOrientation) != MX_ERROR_none ||
        ToMXApi::Common::AskEntityClass(otherSurf) != MX_CLASS_cone ||
        otherOrientation != orientation ||
        ToMXApi::Geom::IsCoincident(otherSurf, surf, coincident) != MX_ERROR_none || !coincident) {
      continue;
    }
    group.push_back(other);
  }
  bool done = false;
  if (group.size() > 1) {
    const std::vector<int> surfs(group.size(), reversed);
    const std::vector<MX_LOGICAL_t> senses(group.size(),
                                           orientation ? MX_LOGICAL_true : MX_LOGICAL_false);
    done = ToMXApi::Face::ReplaceSurfsWithBoundaryDataNoRetry(
               group, surfs, senses, options_->tolerance, settings) == MX_ERROR_none;
  }
  if (!done) ToMXApi::Common::DeleteEntity(reversed);
  return done;
}

}  // namespace mendrix
