/*
 * Edits faces at a low level: Euler operations, making or splitting off bodies, detaching geometry
 * and tuning the precisions of edges and vertices. Most functions wrap one kernel call and turn
 * its arrays into vectors or a single result. Unslit, DetachGeomsKeepingPosition and
 * OptimiseVertexPrecisions take several steps and judge the outcome by asking the model again or
 * by combining the codes of the steps.
 */
#include "kernel/face/edits.h"

#include <algorithm>
#include <cmath>

#include <vormel/deletion.h>
#include <vormel/errors.h>
#include <vormel/euler.h>
#include <vormel/sheets.h>

#include "api/version.h"
#include "kernel/body/regions.h"
#include "kernel/collect.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/kernel_result.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/precision.h"

namespace mendrix::ToMXApi::Face {

namespace {

// Used by MakeTolerant for its second try. A refused 1e-6 is retried as 2e-7; a refused 1e-7 would
// give 2e-8 and is raised to 5e-8.
constexpr double kFallbackFraction = 0.2;
constexpr double kLeastFallbackPrecision = 5e-8;

bool RetriesWithSmallerPrecision() { return BehaviourAtLeast(Release(33, 1, 0)); }

// Reports nothing, so the edge may still be exact afterwards. Unslit therefore asks for the state
// of both edges again. Under behaviour before release 33.1.0 there is no second try.
void MakeTolerant(MX_EDGE_t edge, double tolerance) {
  if (Edge::SetPrecision(edge, tolerance) == MX_ERROR_none || !RetriesWithSmallerPrecision())
    return;
  Edge::SetPrecision(edge, std::max(kFallbackFraction * tolerance, kLeastFallbackPrecision));
}

}  // namespace

int EulerMakeLoop(MX_FACE_t face, MX_LOOP_t& newLoop) {
  return MX_FACE_euler_make_loop(face, &newLoop);
}

int EulerMakeRingFace(MX_FACE_t face, MX_FACE_t& newFace) {
  return MX_FACE_euler_make_ring_face(face, &newFace);
}

int EulerUnslit(MX_FACE_t face, MX_EDGE_t kept) { return MX_FACE_euler_unslit(face, kept); }

int Unslit(MX_FACE_t face, double tolerance) {
  std::vector<int> edges;
  if (const int code = AskEdgesVector(face, edges)) return code;
  if (edges.size() != 2) return MX_ERROR_unsuitable_entity;
  // Sorting by tag makes the choice below independent of the order in which the edges were
  // gathered: on a tie the edge with the lower tag is kept.
  std::ranges::sort(edges);
  bool tolerant[2] = {};
  const auto askBoth = [&] {
    return Edge::IsTolerant(edges[0], tolerant[0]) == MX_ERROR_none &&
           Edge::IsTolerant(edges[1], tolerant[1]) == MX_ERROR_none;
  };
  if (std::abs(tolerance) >= kLinearResolution && askBoth()) {
    if (!tolerant[0]) MakeTolerant(edges[0], tolerance);
    if (!tolerant[1]) MakeTolerant(edges[1], tolerance);
  }
  // Asked afresh, because the step above may have changed the edges. The second edge is kept only
  // if it is exact and the first is tolerant; if both are alike, or a query fails, the first is
  // kept.
  const bool keepSecond = askBoth() && tolerant[0] && !tolerant[1];
  return EulerUnslit(face, edges[keepSecond ? 1 : 0]);
}

int MakeSheetBody(const std::vector<int>& faces, MX_BODY_t& body) {
  return MX_FACE_make_sheet_body(CountOf(faces), faces.data(), &body);
}

int MakeSheetBodyOne(MX_FACE_t face, MX_BODY_t& body) { return MakeSheetBody({face}, body); }

int MakeSheetBodies(const std::vector<int>& faces, MX_BODY_t& firstBody,
                    MX_TOPOL_track_r_t* tracking) {
  const MX_FACE_make_sheet_bodies_o_t options = MX_FACE_make_sheet_bodies_o_defaults;
  KernelIntArray bodies;
  ScopedTracking unwanted;
  // This assignment frees nothing, so the record must not still own the result of an earlier call.
  if (tracking) *tracking = {};
  const int code =
      MX_FACE_make_sheet_bodies(CountOf(faces), faces.data(), &options, bodies.CountOut(),
                                bodies.DataOut(), tracking ? tracking : &unwanted);
  // Only the first body is handed back, even if the kernel made several.
  firstBody = bodies.empty() ? MX_ENTITY_null : bodies[0];
  return code;
}

int RemoveToSolidBodies(const std::vector<int>& faces, std::vector<int>& bodies) {
  if (faces.empty()) return MX_ERROR_none;
  KernelIntArray remainders, removed;
  if (const int code = MX_FACE_remove_to_solid_bodies(
          CountOf(faces), faces.data(), MX_HEAL_none, MX_HEAL_none, /*check=*/false,
          remainders.CountOut(), remainders.DataOut(), removed.CountOut(), removed.DataOut()))
    return code;
  // The bodies are put in order before they are appended to the caller's list. The remainders are
  // received because the kernel call returns them, but are not passed on.
  for (const MX_BODY_t body : removed)
    Body::FixRegionOrientation(body, {.reverseIfInsideOut = true, .deleteBareFaces = true});
  AddAll(bodies, removed);
  return MX_ERROR_none;
}

int DetachGeomsKeepingPosition(MX_FACE_t face, bool deleteDetached) {
  // The results of the detaching calls are not looked at. Success is decided at the end, by asking
  // whether the face still has a surface or its fins still have curves.
  Topol::DetachGeom(face, deleteDetached);
  std::set<int> fins, curves;
  const int finsCode = AskFinsSet(face, fins);
  for (const MX_FIN_t fin : fins) Topol::DetachGeom(fin, deleteDetached);
  MX_SURF_t surf = MX_ENTITY_null;
  const bool isBare = finsCode == MX_ERROR_none && AskSurf(face, surf) == MX_ERROR_none &&
                      surf == MX_ENTITY_null && Fin::AskCurvesSet(fins, curves) == MX_ERROR_none &&
                      curves.empty();
  return isBare ? MX_ERROR_none : MX_ERROR_unsuitable_entity;
}

// A vertex with incomplete geometry is passed over and leaves the code alone. A failed check sets
// the code only if no optimisation has just succeeded: if the first vertex is optimised and the
// check of the second fails, the result is still 0.
int OptimiseVertexPrecisions(MX_FACE_t face, double tolerance, bool withinTolerance) {
  std::vector<int> vertices;
  int code = AskVerticesVector(face, vertices);
  bool optimised = false;
  for (const MX_VERTEX_t vertex : vertices) {
    bool sound = false;
    const int checkCode = Vertex::CheckGeometryIfVertex(vertex, sound, /*checkIntervals=*/false);
    if (checkCode == MX_ERROR_none && sound) {
      code = withinTolerance ? Vertex::OptimisePrecision(vertex, tolerance)
                             : Vertex::OptimiseAndSetPrecision(vertex);
      optimised = code == MX_ERROR_none;
    } else if (checkCode != MX_ERROR_none && !optimised) {
      code = checkCode;
    }
  }
  return code;
}

bool AreEdgesSmooth(const std::vector<int>& edges, double angle) {
  // Stops at the first edge found not to be smooth. An empty list gives true.
  return std::ranges::all_of(edges, [angle](MX_EDGE_t edge) {
    bool smooth = true;
    return Edge::IsSmooth(edge, angle, smooth) != MX_ERROR_none || smooth;
  });
}

}  // namespace mendrix::ToMXApi::Face
