/*
 * Gathers what a surface replacement needs to know about the boundary of its faces, and helps when
 * the kernel rejects the curves of some edges. CheckEdgeOnFace turns such a rejection into a set
 * of parameter box sides, the same type that MakeIsoCurveAlongEdge takes as the sides on which it
 * may build a curve. Both rely on SideOfEdge to place an edge on the box of the face.
 */
#include "kernel/face/boundary_data.h"

#include <algorithm>
#include <span>

#include <vormel/errors.h>

#include "api/trace.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/parameters.h"
#include "kernel/scoped_geom.h"
#include "kernel/select.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

using Surf::Side;

// True also when it cannot be told.
bool LiesOnSurfOfAny(MX_SPCURVE_t spcurve, MX_EDGE_t edge, const std::vector<int>& faces) {
  std::vector<int> sides;
  return Edge::AskFacesVector(edge, sides) != MX_ERROR_none ||
         std::ranges::any_of(sides, [&](MX_FACE_t side) {
           // Only faces in the given list count. For an edge between 11 and 12 with the list {11},
           // a curve based on the surface of 12 alone does not make this true.
           if (std::ranges::count(faces, side) == 0) return false;
           MX_SURF_t surf = MX_ENTITY_null, basis = MX_ENTITY_null;
           Common::AskSPCurveSurf(spcurve, basis);
           return AskSurf(side, surf) != MX_ERROR_none || surf == basis;
         });
}

MX_CURVE_t LastingCurve(MX_EDGE_t edge, double precision, const std::vector<int>& faces) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none) return MX_ENTITY_null;
  // Without an oriented curve, the nominal one is the fallback.
  if (curve == MX_ENTITY_null) Edge::AskCurveNominal(edge, curve);
  // An SP-curve is defined on a basis surface, so it cannot be kept when that surface is the one
  // to be replaced. Above kExactPrecision the curve is returned whatever its class. The search
  // through the faces comes last, once the curve is known to be an SP-curve.
  const bool goesWithSurf = curve != MX_ENTITY_null && precision <= kExactPrecision &&
                            Common::AskEntityClass(curve) == MX_CLASS_spcurve &&
                            LiesOnSurfOfAny(curve, edge, faces);
  return goesWithSurf ? MX_ENTITY_null : curve;
}

// No side unless the edge has exactly one fin on the face.
Side SideOfEdge(MX_FACE_t face, MX_EDGE_t edge, MX_FIN_t& fin) {
  Side side = Side::kNone;
  double parameter = 0.0;
  bool spansSide = false;
  const bool found =
      Edge::AskFinOnFaceRaw(edge, face, fin) == MX_ERROR_none &&
      Fin::FindSideOfFaceBox(fin, side, parameter, spansSide, kLinearResolution) == MX_ERROR_none;
  return found ? side : Side::kNone;
}

bool IsUSide(Side side) { return side == Side::kULow || side == Side::kUHigh; }

}  // namespace

int AskEdgeCurveData(const std::vector<int>& faces, double leastPrecision, bool wantCurves,
                     std::vector<int>& edges, std::vector<int>& curves,
                     std::vector<double>& precisions) {
  if (const int code = AskEdgesOfFacesVector(faces, edges)) return code;
  for (const MX_EDGE_t edge : edges) {
    double precision = 0.0;
    Edge::AskPrecision(edge, precision);
    // The reported precision is raised to the minimum, but LastingCurve gets the unraised one,
    // since it compares it with kExactPrecision. One value goes into each vector per edge; index i
    // matches edge i only if both came in empty.
    precisions.push_back(std::max(precision, leastPrecision));
    curves.push_back(wantCurves ? LastingCurve(edge, precision, faces) : MX_ENTITY_null);
  }
  return MX_ERROR_none;
}

int AskVertexPositionsAndPrecisions(MX_FACE_t face, double reference, std::vector<int>& vertices,
                                    std::vector<MX_VECTOR_t>& positions,
                                    std::vector<double>& precisions) {
  if (const int code = AskVerticesVector(face, vertices)) return code;
  for (const MX_VERTEX_t vertex : vertices) {
    double precision = 0.0;
    MX_VECTOR_t position{};
    Vertex::AskPrecision(vertex, precision);
    // A failure here leaves the entries of earlier vertices in place, while the vertex list is
    // already complete.
    if (Vertex::AskPosition(vertex, position) != MX_ERROR_none) {
      DebugTrace("No vector for vertex %d", vertex);
      return MX_ERROR_too_few_points;
    }
    positions.push_back(position);
    // The excess has to be more than the linear resolution, so a precision equal to the reference,
    // or above it by mere rounding, becomes 0.
    precisions.push_back(precision - reference > kLinearResolution ? precision : 0.0);
  }
  return MX_ERROR_none;
}

bool CheckEdgeOnFace(MX_FACE_t face, const MX_TOPOL_local_r_t& result, BoxSides& sides) {
  if (result.status != MX_LOCAL_no_edge_curve && result.status != MX_LOCAL_unusable_curve)
    return false;
  for (const MX_ENTITY_t edge : std::span(result.entities, result.n_entities)) {
    MX_FIN_t fin = MX_ENTITY_null;
    const Side side = Passes(Edge::IsEdge, edge) ? SideOfEdge(face, edge, fin) : Side::kNone;
    // One entity that is not an edge along a side rejects the whole result. Sides noted before it
    // stay set, so they mean something only when the function returns true.
    if (side == Side::kNone) return false;
    (IsUSide(side) ? sides.u : sides.v) = true;
  }
  // An empty list passes the loop without objection, yet blames no edge, and so gives false.
  return result.n_entities > 0;
}

MX_CURVE_t MakeIsoCurveAlongEdge(MX_FACE_t face, MX_EDGE_t edge, MX_SURF_t surf,
                                 const MX_UVBOX_t& box, bool sense, BoxSides allowed) {
  MX_FIN_t fin = MX_ENTITY_null;
  MX_CURVE_t curve = MX_ENTITY_null;
  const Side side = SideOfEdge(face, edge, fin);
  // The side is found on the face's present surface and then used on the box of the other one, so
  // low and high u and v must mean the same on both.
  if (side == Side::kNone || !(IsUSide(side) ? allowed.u : allowed.v) ||
      Surf::MakeBoxSideIsoparam(surf, box, side, curve) != MX_ERROR_none)
    return MX_ENTITY_null;
  if (curve == MX_ENTITY_null || !Fin::IsSenseMatch(fin, sense, side)) return curve;
  // Only the reversed curve is returned, so the forward one is left to the scoped tag.
  const ScopedGeomTag forward(curve);
  MX_CURVE_t reversed = MX_ENTITY_null;
  Curve::MakeReversed(curve, reversed);
  return reversed;
}

int CreateFittedBSurf(MX_FACE_t face, double tolerance, double angularTolerance,
                      MX_BSURF_t& bsurf) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (const int code = AskSurf(face, surf)) return code;
  if (const int code = FindUVBox(face, box)) return code;
  return Surf::CreateFittedBSurfRaw(surf, box, tolerance, angularTolerance, bsurf);
}

}  // namespace mendrix::ToMXApi::Face
