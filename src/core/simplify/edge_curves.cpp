// The edge-curve pass: every B-curve of the faces' edges that a line, circle or ellipse can
// replace is replaced on all the edges that use it, each edge keeping its direction.

#include <algorithm>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include <vormel/errors.h>
#include <vormel/geom.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/precision/vertex_tolerance_repair.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/curve_spline_conversion.h"
#include "core/healutil/replacement/rep_constraints.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/unexpected_failure.h"
#include "kernel/body/topology.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// From this release the replacement also moves the vertices to meet the neighbouring curves.
bool ChecksReplacedEdges(int version) { return IsVersionAtLeast(version, Release(28, 1, 0)); }

using ToMXApi::Common::AskEntityClass;

MX_SURF_t SurfOf(MX_FACE_t face) {
  MX_SURF_t surf = MX_ENTITY_null;
  ToMXApi::Face::AskSurf(face, surf);
  return surf;
}

// On a single plane, or between two faces on coincident planes.
bool LiesOnPlane(MX_EDGE_t edge) {
  std::vector<int> faces;
  if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none) return false;
  if (faces.size() == 1) return AskEntityClass(SurfOf(faces[0])) == MX_CLASS_plane;
  if (faces.size() != 2) return false;
  const MX_SURF_t first = SurfOf(faces[0]), second = SurfOf(faces[1]);
  if (AskEntityClass(first) != MX_CLASS_plane || AskEntityClass(second) != MX_CLASS_plane)
    return false;
  bool coincident = false;
  return ToMXApi::Geom::IsCoincident(first, second, coincident) == MX_ERROR_none && coincident;
}

bool HasDiscontinuity(MX_CURVE_t curve) {
  int count = 1;
  return ToMXApi::Curve::CountDiscontinuities(curve, MX_CONTINUITY_c2, count) != MX_ERROR_none ||
         count != 0;
}

// A cubic B-curve in place of one of higher degree, within the tolerance and, where there are
// constraints, as they ask.
bool LowerDegreeCurve(MX_CURVE_t curve, double tolerance, const RepConstraintRecord* constraints,
                      MX_CURVE_t& simpler) {
  ToMXApi::Common::ScopedBCurveForm form;
  MX_INTERVAL_t interval{};
  bool exact = false;
  if (ToMXApi::Common::AskBCurve(curve, form) != MX_ERROR_none ||
      form.degree <= kHighestPlainDegree ||
      ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      !SplineConvertCurveGeometry(curve, interval, true, false, tolerance, simpler, exact)) {
    return false;
  }
  if (constraints == nullptr) return true;
  const MX_GEOM_t constrained = ApplyRepresentationConstraints(*constraints, simpler);
  if (constrained != simpler) {
    ToMXApi::Common::DeleteEntity(simpler);
    simpler = constrained;
  }
  return simpler != MX_ENTITY_null;
}

// The edge's vertices. False when they cannot be asked.
bool AskVertices(MX_EDGE_t edge, std::set<int>& vertices) {
  if (ToMXApi::Edge::AskVerticesSet(edge, vertices) != MX_ERROR_none) return false;
  vertices.erase(MX_ENTITY_null);
  return true;
}

// The edge's faces with those at its vertices: a new curve may move the vertices too. False when
// they cannot be asked.
bool AskFacesNear(MX_EDGE_t edge, const std::set<int>& vertices, std::set<int>& faces) {
  std::set<int> atVertices;
  if (ToMXApi::Edge::AskFacesSet(edge, faces) != MX_ERROR_none ||
      ToMXApi::Vertex::AskFacesOfVerticesSet(vertices, atVertices) != MX_ERROR_none) {
    return false;
  }
  faces.insert(atVertices.begin(), atVertices.end());
  return true;
}

// Whether the boundary of one of the faces, other than those known not to cross, crosses itself. A
// failed check counts as a crossing.
bool CrossesItself(const std::set<int>& faces, const std::set<int>& uncrossed = {}) {
  return std::ranges::any_of(faces, [&](MX_FACE_t face) {
    bool crossing = false;
    return !uncrossed.contains(face) &&
           (ToMXApi::Face::FindFault13804(face, crossing) != MX_ERROR_none || crossing);
  });
}

// Whether the boundary of one of the faces has a fault of any kind. A failed check counts as one.
bool HasBoundaryFault(const std::set<int>& faces) {
  std::vector<FaultRecord> faults;
  return std::ranges::any_of(faces, [&](MX_FACE_t face) {
    return ToMXApi::Face::CheckBoundaryFaults(face, faults) != MX_ERROR_none || !faults.empty();
  });
}

// Where the vertices are and how far their spheres reach, in the order of the set.
struct Spheres {
  std::vector<MX_VECTOR_t> positions;
  std::vector<double> precisions;
};

Spheres SpheresOf(const std::set<int>& vertices) {
  const std::vector<int> ordered(vertices.begin(), vertices.end());
  Spheres spheres;
  ToMXApi::Vertex::AskPositionsVector(ordered, spheres.positions);
  for (const MX_VERTEX_t vertex : ordered) {
    double precision = 0.0;
    ToMXApi::Vertex::AskPrecision(vertex, precision);
    spheres.precisions.push_back(precision);
  }
  return spheres;
}

// Whether each vertex stands where it stood with a sphere no smaller. A sphere that shrank can
// leave a gap between an edge and its face that only it covered, as one that moved can.
bool CoversAsBefore(const Spheres& before, const Spheres& after) {
  return std::ranges::equal(before.positions, after.positions,
                            [](const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
                              return a.x == b.x && a.y == b.y && a.z == b.z;
                            }) &&
         std::ranges::equal(before.precisions, after.precisions, std::less_equal<>());
}

}  // namespace

bool ReplaceUnlessFacesGainFaults(MX_EDGE_t edge, const std::function<bool()>& replace,
                                  std::set<int>* uncrossed, bool repeatable) {
  std::set<int> known;
  if (uncrossed) known.swap(*uncrossed);
  std::set<int> vertices, faces;
  // Where the faces cannot be asked, there is nothing to measure the change against. A change
  // that can be made again leaves every edge and vertex in its place in the body, so which faces
  // lie near the edge is asked only once it has been made: most such changes fail.
  bool asked = AskVertices(edge, vertices) && (repeatable || AskFacesNear(edge, vertices, faces));
  // How the faces stood matters only where one crosses after the change, which is rare: most
  // changes fail, or leave every face free of crossings. A change that can be made again is
  // therefore made first, and the faces are asked how they stood only then, of the model rolled
  // back to where it was.
  const bool crossedBefore = !repeatable && (!asked || CrossesItself(faces, known));
  const Spheres spheres = SpheresOf(vertices);
  ScopedMark mark;
  if (!replace()) return false;
  if (repeatable && asked) asked = AskFacesNear(edge, vertices, faces);
  if (!asked || !mark.Exists()) return true;
  if (CoversAsBefore(spheres, SpheresOf(vertices)) && spheres.positions.size() == vertices.size()) {
    if (crossedBefore) return true;
    if (!CrossesItself(faces)) {
      if (uncrossed) uncrossed->swap(faces);
      return true;
    }
    if (repeatable) {
      if (!mark.RollBack() || !CrossesItself(faces, known)) return false;
      // A face crossed already before: the change stays, as it would unmeasured.
      return replace();
    }
  } else if (!HasBoundaryFault(faces)) {
    // A vertex that moved or shrank may have left a face round it, or taken an edge there off its
    // face. The whole check of the faces is left to this case, and is then asked to find no fault
    // at all: what they had before is not known.
    return true;
  }
  mark.RollBack();
  return false;
}

void RepairEdgeVertexTolerances(MX_EDGE_t edge) {
  ToMXApi::Edge::VertexPair vertices{};
  ToMXApi::Edge::AskVertices(edge, vertices);
  const bool first =
      vertices[0] == MX_ENTITY_null || RepairVertexTolerance(vertices[0], 0.0, false);
  if (first && vertices[1] != MX_ENTITY_null) RepairVertexTolerance(vertices[1], 0.0, false);
}

bool VHL_GeomSimplifier::ReplaceCurveOnEdges(MX_EDGE_t /*edge*/, MX_CURVE_t oldCurve,
                                             MX_CURVE_t newCurve, double tol,
                                             std::array<MX_CURVE_t, 2>& pair,
                                             std::set<int>* uncrossed) {
  const bool edgeCheck = ChecksReplacedEdges(version);
  std::vector<int> edges;
  ToMXApi::Curve::AskEdgesVector(oldCurve, edges);
  pair = {MX_ENTITY_null, MX_ENTITY_null};
  if (AskEntityClass(newCurve) == MX_CLASS_bcurve) return false;
  MX_CURVE_t reversed = MX_ENTITY_null;
  int replaced = 0, replacedReversed = 0;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t oriented = MX_ENTITY_null;
    MX_LOGICAL_t sense = MX_LOGICAL_true;
    if (ToMXApi::Edge::AskOrientedCurveRaw(edge, oriented, sense) != MX_ERROR_none ||
        oriented == MX_ENTITY_null) {
      continue;
    }
    MX_CURVE_t chosen = newCurve;
    if (!sense) {
      if (reversed == MX_ENTITY_null &&
          ToMXApi::Curve::MakeReversed(newCurve, reversed) != MX_ERROR_none) {
        continue;
      }
      chosen = reversed;
    }
    // The curves were made before the replacement, which deletes neither.
    if (!ReplaceUnlessFacesGainFaults(
            edge,
            [&] {
              return ReplaceEdgeCurve(
                  edge, chosen, tol,
                  {.smoothFinCurves = false, .checkDeviation = true, .refitFirst = edgeCheck});
            },
            uncrossed, /*repeatable=*/true)) {
      continue;
    }
    ++replaced;
    if (!sense) ++replacedReversed;
    if (oriented != oldCurve) ToMXApi::Common::DeleteEntity(oriented);
  }
  if (reversed != MX_ENTITY_null && replacedReversed == 0) {
    ToMXApi::Common::DeleteEntity(reversed);
    reversed = MX_ENTITY_null;
  }
  if (replaced == 0) return false;
  if (replacedReversed == replaced) {
    ToMXApi::Geom::DeleteIfUnused(newCurve);
    ToMXApi::Geom::DeleteIfUnused(oldCurve);
    pair = {reversed, MX_ENTITY_null};
  } else {
    ToMXApi::Geom::DeleteIfUnused(oldCurve);
    pair = {newCurve, reversed};
  }
  return true;
}

bool VHL_GeomSimplifier::simplifycurvegeoms(const std::vector<int>& faces, double tol,
                                            bool useRepairTolerance, double repairTol,
                                            bool simplifyBCurves, bool /*rational*/,
                                            bool simplifyBGeom, std::vector<int>* newCurves) {
  const bool leastSquares = refineFits;
  SetTolerance(tol);
  std::vector<int> edges;
  ToMXApi::Face::AskEdgesOfFacesVector(faces, edges);
  const double replacementTolerance = useRepairTolerance ? repairTol : tol;
  // Faces found not to cross themselves after the last replacement that stayed. Between one edge's
  // replacement and the next only curves are made, measured and deleted that no face uses, so what
  // was found still holds, until a vertex is repaired or a step fails midway.
  std::set<int> uncrossed;
  // A tolerant fin next to two edges given new curves is sampled for each.
  const ScopedFinCurveSamples finSamples;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
        AskEntityClass(curve) != MX_CLASS_bcurve) {
      continue;
    }
    if (IsEdgeOfSliver(edge)) {
      uncrossed.clear();
      RepairEdgeVertexTolerances(edge);
      continue;
    }
    MX_CURVE_t simpler = MX_ENTITY_null;
    bool found = simplifyBCurves && SimplifyCurveToAnalytic(curve, simpler, kAnyAnalyticCurve,
                                                            LiesOnPlane(edge), false, leastSquares);
    if (simplifyBCurves && !found) {
      DebugTrace("Failed to create analytic curve.  Try to reduce degree of it.\n");
    }
    // A lower degree B-curve; the replacement below refuses every B-curve, so it never stays.
    if (!found && simplifyBGeom) found = LowerDegreeCurve(curve, tol, repConstraints, simpler);
    if (!found) continue;
    // That conversion mode also asks for geometry free of discontinuities.
    if (repConstraints && AskConversionMode(*repConstraints) == kAlternateTokensConversionMode &&
        HasDiscontinuity(simpler)) {
      ToMXApi::Common::DeleteEntity(simpler);
      continue;
    }
    UnlessUnexpected("simplifycurvegeoms", false, [&] {
      // Left empty where a failed kernel call ends the step.
      std::set<int> known = std::exchange(uncrossed, {});
      std::array<MX_CURVE_t, 2> pair{};
      const bool replaced =
          ReplaceCurveOnEdges(edge, curve, simpler, replacementTolerance, pair, &known);
      uncrossed = std::move(known);
      if (!replaced) {
        int nominalUsers = 0;
        if (ToMXApi::Curve::CountEdgesNominal(simpler, nominalUsers) != MX_ERROR_none ||
            nominalUsers == 0) {
          ToMXApi::Common::DeleteEntity(simpler);
        }
        return false;
      }
      if (newCurves) {
        for (const MX_CURVE_t made : pair) {
          if (made != MX_ENTITY_null) newCurves->push_back(made);
        }
      }
      return true;
    });
  }
  return true;
}

bool VHL_GeomSimplifier::SimplifyEdgeCurvesOfBody(MX_BODY_t body, double tol,
                                                  bool useRepairTolerance, double repairTol,
                                                  bool simplifyBCurves, bool rational,
                                                  bool simplifyBGeom, std::vector<int>* newCurves) {
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true}) != MX_ERROR_none) {
    return false;
  }
  return simplifycurvegeoms(faces, tol, useRepairTolerance, repairTol, simplifyBCurves, rational,
                            simplifyBGeom, newCurves);
}

}  // namespace mendrix
