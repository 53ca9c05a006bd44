/*
 * Swaps geometry in one pattern: read the old geometry, detach it, attach the new, and on refusal
 * attach the old again and hand back the first error code. The helpers for one edge or face do
 * this work, and the span functions loop over them by index. Callers that want the session checks
 * off construct a SessionChecksOff first, which stays in scope until they return. Fins follow the
 * same pattern in a function of their own, where the curve's interval has to be restored as well.
 */
#include "core/healutil/replacement/unchecked_replacement.h"

#include <vormel/attach.h>
#include <vormel/errors.h>

#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "kernel/codes.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/ownership.h"
#include "kernel/throwing/topology.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// A refused precision is tried once more at this fraction of it.
constexpr double kLowerPrecisionRetry = 0.15;

int AttachEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, bool deleteOld) {
  // Read before the detach, because afterwards the edge has no curve whose sense could be asked.
  // It is needed only to put the old curve back.
  const bool oldSense = MXCall::EdgeAskOrientedCurve(edge);
  MX_CURVE_t old = MX_ENTITY_null;
  if (const int code = Edge::AskCurve(edge, old)) return code;
  // The old curve must outlive the detach: it is either attached again or deleted on request
  // further down.
  if (const int code = Topol::DetachGeom(edge, false)) return code;
  // The code returned is that of the refused new curve; the result of putting the old one back is
  // not reported.
  if (const int code = Edge::ReverseAndReattach(edge, curve, true)) {
    if (old != MX_ENTITY_null) Edge::ReverseAndReattach(edge, old, oldSense);
    return code;
  }
  // When the edge is given the curve it already had, old equals curve, and deleting it would
  // destroy the geometry just attached.
  if (deleteOld && old != MX_ENTITY_null && old != curve) Geom::DeleteWithOwners(old);
  return MX_ERROR_none;
}

int AttachFaceSurf(MX_FACE_t face, MX_SURF_t surf, const bool* sense, bool deleteOld) {
  MX_SURF_t old = MX_ENTITY_null;
  bool oldSense = true;
  if (const int code = Face::AskOrientedSurf(face, old, oldSense)) return code;
  if (const int code = Topol::DetachGeom(face, false)) return code;
  // A null sense means that the face keeps the one it had. The restoring call uses the old sense
  // even when another was asked for.
  if (const int code = Face::AttachSurfs(face, surf, sense ? *sense : oldSense)) {
    if (old != MX_ENTITY_null) Face::AttachSurfs(face, old, oldSense);
    return code;
  }
  if (deleteOld && old != MX_ENTITY_null && old != surf) Geom::DeleteWithOwners(old);
  return MX_ERROR_none;
}

int AttachEdgeNominalCurve(MX_EDGE_t edge, MX_CURVE_t curve) {
  MX_CURVE_t old = MX_ENTITY_null;
  if (const int code = Edge::AskCurveNominal(edge, old)) return code;
  if (const int code = Edge::DetachNominalCurve(edge, /*deleteCurve=*/false)) return code;
  const int code = Edge::AttachCurveNominal(edge, curve, true);
  // With no earlier nominal curve there is nothing to restore. Otherwise the old curve is deleted
  // here, without a flag to keep it, once the new one is attached or once putting it back has
  // failed too.
  if (old == MX_ENTITY_null) return code;
  // Geometry that nothing holds would be lost to the model.
  if (code == MX_ERROR_none || Edge::AttachCurveNominal(edge, old, true) != MX_ERROR_none)
    Geom::DeleteWithOwners(old);
  return code;
}

// Runs the attach for each index, and gives the code of the last that failed.
template <class Attach>
int ForEach(std::size_t count, Attach attach) {
  // A later success does not clear an earlier failure: codes 0, 7, 0 give 7.
  int result = MX_ERROR_none;
  for (std::size_t i = 0; i < count; ++i)
    if (const int code = attach(i)) result = code;
  return result;
}

}  // namespace

int AttachEdgeCurves(std::span<const MX_EDGE_t> edges, std::span<const MX_CURVE_t> curves,
                     bool deleteOld) {
  // Only the edges are counted, so there must be at least as many curves.
  return ForEach(edges.size(),
                 [&](std::size_t i) { return AttachEdgeCurve(edges[i], curves[i], deleteOld); });
}

int AttachFaceSurfs(std::span<const MX_FACE_t> faces, std::span<const MX_SURF_t> surfs,
                    std::span<const bool> senses, bool deleteOld) {
  return ForEach(faces.size(), [&](std::size_t i) {
    // An empty span selects the face's own sense for each face; a span that is not empty must
    // cover all the faces.
    return AttachFaceSurf(faces[i], surfs[i], senses.empty() ? nullptr : &senses[i], deleteOld);
  });
}

int AttachEdgeNominalCurves(std::span<const MX_EDGE_t> edges, std::span<const MX_CURVE_t> curves) {
  // Each edge overwrites the result here, unlike in ForEach: codes 7, 0 give 0.
  int result = MX_ERROR_none;
  for (std::size_t i = 0; i < edges.size(); ++i)
    result = AttachEdgeNominalCurve(edges[i], curves[i]);
  return result;
}

int ReplaceFaceSurfs(std::span<const MX_FACE_t> faces, std::span<const MX_SURF_t> surfs,
                     std::span<const bool> senses, bool deleteOld) {
  const SessionChecksOff unchecked;
  return AttachFaceSurfs(faces, surfs, senses, deleteOld);
}

bool FitEdgeVerticesToCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance) {
  Edge::VertexPair vertices{};
  Edge::AskVertices(edge, vertices);
  // The kernel fills the pair from the front, so a second vertex implies two. An edge without
  // vertices gives 0 and counts as fitted.
  const int count = vertices[1] != MX_ENTITY_null ? 2 : vertices[0] != MX_ENTITY_null ? 1 : 0;
  for (int i = 0; i < count; ++i)
    if (!FitVertexToGeom(vertices[i], curve, tolerance)) return false;
  return true;
}

int ReplaceEdgeCurveUnchecked(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance, bool deleteOld) {
  if (!FitEdgeVerticesToCurve(edge, curve, tolerance)) return kGoalNotReached;
  const SessionChecksOff unchecked;
  const MX_EDGE_t edges[] = {edge};
  const MX_CURVE_t curves[] = {curve};
  return AttachEdgeCurves(edges, curves, deleteOld) == MX_ERROR_none ? MX_ERROR_none
                                                                     : kGoalNotReached;
}

int ReplaceFinCurve(MX_FIN_t fin, MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  const SessionChecksOff unchecked;
  MX_CURVE_t old = MX_ENTITY_null;
  MX_INTERVAL_t oldInterval{};
  if (const int code = Fin::AskCurve(fin, old)) return code;
  if (old != MX_ENTITY_null) {
    // The interval can only be found while the curve is still attached, and the restoring call
    // below needs it.
    if (const int code = Fin::FindInterval(fin, oldInterval)) return code;
    if (const int code = Topol::DetachGeom(fin, false)) return code;
  }
  if (const int code = Fin::AttachCurves(fin, curve, interval, true)) {
    if (old != MX_ENTITY_null) Fin::AttachCurves(fin, old, oldInterval, true);
    return code;
  }
  // There is no flag for keeping the old curve here; it goes unless something else still uses it.
  if (old != MX_ENTITY_null) Geom::DeleteIfUnused(old);
  return MX_ERROR_none;
}

int SetEdgePrecisionUnchecked(MX_EDGE_t edge, MX_CURVE_t nominal, double precision) {
  const SessionChecksOff unchecked;
  // A refused 1e-5 is tried again as 1.5e-6. Whichever value holds, the optimisation below is
  // given the full precision.
  if (Edge::SetPrecision(edge, precision) != MX_ERROR_none)
    Edge::SetPrecision(edge, kLowerPrecisionRetry * precision);
  const MX_EDGE_t edges[] = {edge};
  const MX_CURVE_t curves[] = {nominal};
  // The optimisation runs only after the nominal curve is attached, since || stops at the first
  // failure.
  if (AttachEdgeNominalCurves(edges, curves) != MX_ERROR_none ||
      Edge::OptimisePrecisionByVersion(edge, precision, false) != MX_ERROR_none)
    return kGoalNotReached;
  return MX_ERROR_none;
}

}  // namespace mendrix
