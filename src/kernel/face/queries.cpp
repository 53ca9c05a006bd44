/*
 * Answers single questions about a face by wrapping kernel queries, and hands the kernel's code
 * back to the caller. Several answers rest on one another: the orientation forms go through
 * AskOrientedSurf, the class forms through AskSurf, and the region and shell forms through
 * AskShells. The functions hold no state, so they can be called in any order.
 */
#include "kernel/face/queries.h"

#include <algorithm>

#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/topology.h>

#include "kernel/body/topology.h"
#include "kernel/collect.h"
#include "kernel/common/shells.h"
#include "kernel/edge/geometry.h"
#include "kernel/face/topology.h"
#include "kernel/select.h"
#include "kernel/surf/classes.h"

namespace mendrix::ToMXApi::Face {

namespace {

// Turns the successful answer "no surface" into an error, for callers that have nothing to judge
// without one.
int RequireSurf(MX_FACE_t face, MX_SURF_t& surf) {
  if (const int code = AskSurf(face, surf)) return code;
  return surf == MX_ENTITY_null ? MX_ERROR_missing_geometry : MX_ERROR_none;
}

}  // namespace

int IsFace(MX_ENTITY_t tag, bool& isFace) { return IsOfClass(tag, MX_CLASS_face, isFace); }

int AskBody(MX_FACE_t face, MX_BODY_t& body) { return AskValue(MX_FACE_ask_body, face, body); }

int AskSurf(MX_FACE_t face, MX_SURF_t& surf) { return AskValue(MX_FACE_ask_surf, face, surf); }

// The kernel writes the surface straight into `surf` from within the lambda, while AskFlag sees
// only the logical. That is why `surf` is reset by hand.
int AskOrientedSurf(MX_FACE_t face, MX_SURF_t& surf, bool& orientation) {
  surf = MX_ENTITY_null;
  return AskFlag([&](MX_LOGICAL_t* sense) { return MX_FACE_ask_oriented_surf(face, &surf, sense); },
                 orientation);
}

int AskOrientedSurfBool(MX_FACE_t face, MX_SURF_t& surf, bool& orientation) {
  return AskOrientedSurf(face, surf, orientation);
}

int AskOrientation(MX_FACE_t face, bool& orientation) {
  MX_SURF_t surf = MX_ENTITY_null;
  return AskOrientedSurf(face, surf, orientation);
}

int AskOrientationOrTrue(MX_FACE_t face, bool& orientation) {
  const int code = AskOrientation(face, orientation);
  if (code != MX_ERROR_none) orientation = true;
  return code;
}

// A face without a surface passes the first query and goes on to the second with a null tag.
int AskSurfAndClass(MX_FACE_t face, MX_SURF_t& surf, MX_CLASS_t& surfClass) {
  surfClass = 0;
  if (const int code = AskSurf(face, surf)) return code;
  return Common::AskEntityClass(surf, surfClass);
}

int AskSurfClass(MX_FACE_t face, MX_CLASS_t& surfClass) {
  MX_SURF_t surf = MX_ENTITY_null;
  return AskSurfAndClass(face, surf, surfClass);
}

int HasElementarySurf(MX_FACE_t face, bool& elementary) {
  elementary = false;
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = RequireSurf(face, surf)) return code;
  return Surf::IsElementary(surf, elementary);
}

// Without a surface the class stays at none, so `isMesh` is false beside the error code.
int HasSurfClass100001(MX_FACE_t face, bool& isMesh) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  int code = RequireSurf(face, surf);
  if (code == MX_ERROR_none) code = Common::AskEntityClass(surf, surfClass);
  isMesh = surfClass == MX_CLASS_mesh;
  return code;
}

// Only the value `periodic` counts; any other kind of periodicity gives false, and so does a
// failure.
int IsPeriodic(MX_FACE_t face, bool& inU, bool& inV) {
  MX_PERIODICITY_t u = MX_PERIODICITY_none, v = MX_PERIODICITY_none;
  const int code = MX_FACE_is_periodic(face, &u, &v);
  inU = code == MX_ERROR_none && u == MX_PERIODICITY_periodic;
  inV = code == MX_ERROR_none && v == MX_PERIODICITY_periodic;
  return code;
}

// The search stops at the first edge that lacks a curve. A face without edges gives false.
int HasEdgeWithoutCurve(MX_FACE_t face, bool& has) {
  std::vector<int> edges;
  const int code = AskEdgesVector(face, edges);
  has = std::ranges::any_of(edges, [](MX_EDGE_t edge) {
    MX_CURVE_t curve = MX_ENTITY_null;
    return Edge::AskCurveOfGeometry(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null;
  });
  return code;
}

int AskShells(MX_FACE_t face, std::array<MX_SHELL_t, 2>& shells) {
  const int code = MX_FACE_ask_shells(face, shells.data());
  if (code != MX_ERROR_none) shells = {};
  return code;
}

// The second shell is asked only if the first succeeded. A failure at any step zeroes both
// regions, so the caller does not get half a pair.
int AskShellsRegions(MX_FACE_t face, std::array<MX_REGION_t, 2>& regions) {
  std::array<MX_SHELL_t, 2> shells;
  int code = AskShells(face, shells);
  if (code == MX_ERROR_none) code = Common::AskShellRegion(shells[0], regions[0]);
  if (code == MX_ERROR_none) code = Common::AskShellRegion(shells[1], regions[1]);
  if (code != MX_ERROR_none) regions = {};
  return code;
}

// If the face has the same shell on both sides, say 5 and 5, the result holds a single 5.
int AskShellsVector(MX_FACE_t face, std::vector<int>& shells) {
  shells.clear();
  std::array<MX_SHELL_t, 2> pair;
  if (const int code = AskShells(face, pair)) return code;
  AppendUnique(shells, pair);
  return MX_ERROR_none;
}

// Compares the region of each of the face's shells with the body's first region. A null body or
// region ends the search early with shell 0 and no error.
int AskShellInFirstRegion(MX_FACE_t face, MX_SHELL_t& shell) {
  shell = MX_ENTITY_null;
  MX_BODY_t body = MX_ENTITY_null;
  if (const int code = AskBody(face, body); code != MX_ERROR_none || body == MX_ENTITY_null)
    return code;
  MX_REGION_t first = MX_ENTITY_null;
  if (const int code = Body::AskFirstRegion(body, first);
      code != MX_ERROR_none || first == MX_ENTITY_null)
    return code;
  std::array<MX_SHELL_t, 2> shells;
  int code = AskShells(face, shells);
  // After a failed AskShells both candidates are null, so the loop does nothing and that failure
  // is returned. A failure for the first candidate does not stop the search: the second is still
  // tried, and its code replaces the first.
  for (const MX_SHELL_t candidate : shells) {
    if (candidate == MX_ENTITY_null) continue;
    MX_REGION_t region = MX_ENTITY_null;
    code = Common::AskShellRegion(candidate, region);
    if (code == MX_ERROR_none && region == first) {
      shell = candidate;
      break;
    }
  }
  return code;
}

}  // namespace mendrix::ToMXApi::Face
