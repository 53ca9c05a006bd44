/*
 * Replaces the surfaces of faces or the curves of edges and fins, with checks before the change.
 * The face functions turn one set of options into kernel settings and hand the work to the
 * kernel's replacement. The curve functions follow a common path: ask for the present curve and
 * its sense, reverse the new curve if needed, set a mark, replace, and roll back on failure. A
 * reversed copy belongs to a scoped tag until the replacement has held, and unused curves are
 * deleted only after that.
 */
#include "core/healutil/replacement/checked_replacement.h"

#include <array>
#include <set>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/sampling/curve_points.h"
#include "core/healutil/precision/edge_precision.h"
#include "core/healutil/precision/vertex_growth.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "core/kw/geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/users.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/face/edits.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/loop/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The tolerance at which a face's own surface is sent through the replacement again.
constexpr double kReapplyTolerance = 5e-8;
constexpr double kEarlierReapplyTolerance = 1e-8;
bool ReappliesLoosely(int version) { return IsVersionAtLeast(version, Release(30, 1, 4)); }
bool HandsBackReversedCopy() { return OperationBehaviourAtLeast(Release(30, 1, 0)); }

constexpr int kDeviationSamples = 20;
constexpr int kPrecisionSamples = 100;
// A new edge curve must lie on the surfaces closer than this.
constexpr double kOnSurface = 1e-8;

double ToleranceOf(double tolerance, const FaceSurfReplacement& how) {
  return how.useSecondTolerance ? how.secondTolerance : tolerance;
}

Face::ReplaceSettings SettingsOf(const FaceSurfReplacement& how, bool offerCurves) {
  return {.rules = {.acceptFaultyFaces = how.acceptFaultyFaces,
                    .noGroups = how.noGroups,
                    .smoothEdges = how.smoothEdges,
                    .smoothAngle = how.smoothAngle},
          .keepCurves = offerCurves,
          .mergeFaces = how.mergeFaces,
          .testClashes = how.testClashes,
          .deleteOnFailure = how.deleteOnFailure};
}

bool Succeeded(int code, bool acceptFaultyFaces) {
  return code == MX_ERROR_none || (code == kFaultyFaces && acceptFaultyFaces);
}

// The set makes a vertex shared by several faces count once. Only vertices whose geometry check
// passes are optimised; the others keep their precision.
void OptimiseVerticesOf(const std::vector<int>& faces, double tolerance) {
  std::set<int> vertices;
  Face::AskVerticesOfFacesSet(faces, vertices);
  for (const MX_VERTEX_t vertex : vertices) {
    bool sound = false;
    if (Vertex::CheckGeometryIfVertex(vertex, sound, false) == MX_ERROR_none && sound)
      Vertex::OptimisePrecision(vertex, tolerance);
  }
}

// A failed count reads as in use, so geometry is not deleted on an unanswered query.
bool IsUnused(MX_GEOM_t geom) {
  int users = 0;
  return Geom::CountUsingTopols(geom, users) == MX_ERROR_none && users == 0;
}

// Whether the curve lies on every surface at the edge, between the edge's vertices, by the same
// samples on each. A curve that leaves a surface mostly does so along its middle or over one half
// of it, so the samples a step in and halfway along are measured on every surface first, and the
// others only where those lie on all of them.
bool LiesOnFaces(MX_EDGE_t edge, MX_CURVE_t curve) {
  std::vector<int> faces;
  MX_INTERVAL_t interval{};
  if (Edge::AskFacesVector(edge, faces) != MX_ERROR_none ||
      AskEdgeVertexParams(edge, curve, interval) != MX_ERROR_none)
    return false;
  std::vector<MX_SURF_t> surfs;
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) return false;
    surfs.push_back(surf);
  }
  std::vector<MX_VECTOR_t> samples;
  // An edge without faces has nothing to leave, so the curve passes.
  if (surfs.empty()) return true;
  if (!SampleCurvePoints(curve, interval, samples, kDeviationSamples, /*perSegment=*/false))
    return false;
  std::vector<MX_VECTOR_t> first, rest;
  const std::size_t middle = samples.size() / 2;
  // With 21 samples the middle is 10, so samples 1 and 10 are measured first. With three or fewer
  // the middle is below 2, all of them go to `rest`, and the empty first part is skipped.
  for (std::size_t k = 0; k < samples.size(); ++k)
    (middle >= 2 && (k == 1 || k == middle) ? first : rest).push_back(samples[k]);
  for (const std::vector<MX_VECTOR_t>* part : {&first, &rest}) {
    for (const MX_SURF_t surf : surfs) {
      double largest = 0.0;
      if (!part->empty() &&
          (Geom::RangeVectorMany(surf, *part, largest) != MX_ERROR_none || largest >= kOnSurface))
        return false;
    }
  }
  return true;
}

// Goes over every edge that uses the curve, not just the one being edited. It stops at the first
// failure with earlier edges already changed, so the caller needs a mark to undo them.
bool SetPrecisionsOfUsers(MX_CURVE_t curve, double tolerance, bool smoothFinCurves) {
  std::vector<int> edges;
  Curve::AskEdgesVector(curve, edges);
  const EdgePrecisionRequest request{.samples = kPrecisionSamples,
                                     .smoothFinCurves = smoothFinCurves};
  for (const MX_EDGE_t user : edges)
    if (SetEdgePrecision(user, tolerance, request) != MX_ERROR_none) return false;
  return true;
}

// Existence is tested first, because an earlier step may already have removed the geometry along
// with its last user.
void DeleteIfUnused(MX_GEOM_t geom) {
  if (Common::EntityExists(geom) && IsUnused(geom)) Geom::DeleteSingle(geom);
}

}  // namespace

bool ReplaceFaceSurf(MX_FACE_t face, MX_SURF_t surf, double tolerance, int& code, bool sameSense,
                     const FaceSurfReplacement& how) {
  const double used = ToleranceOf(tolerance, how);
  // This changes vertices ahead of the replacement, and nothing here restores them if the
  // replacement then fails.
  if (how.optimiseVertices) Face::OptimiseVertexPrecisions(face, used, true);
  const bool offerCurves = how.acceptFaultyFaces && !how.noSecondAttempt;
  // The raw code goes back to the caller, who can thus tell kFaultyFaces from a plain success even
  // when the answer is true.
  code = Face::ReplaceSurfOverItsBox(face, surf, sameSense, used, SettingsOf(how, offerCurves));
  return Succeeded(code, how.acceptFaultyFaces);
}

// Changes the faces rather than only checking them: each face takes the surface and the sense at
// its own position in the lists. Unlike ReplaceFaceSurf, it answers true for MX_ERROR_none alone.
bool FaceVertexPrecisionCheck(const std::vector<int>& faces, const std::vector<int>& surfs,
                              double tolerance, const std::vector<bool>& sameSenses,
                              const FaceSurfReplacement& how) {
  const double used = ToleranceOf(tolerance, how);
  if (how.optimiseVertices) OptimiseVerticesOf(faces, used);
  // A vector of bool packs its values and has no plain array behind it, hence the copy into kernel
  // logicals.
  const std::vector<MX_LOGICAL_t> senses(sameSenses.begin(), sameSenses.end());
  return Face::ReplaceSurfsWithBoundaryDataNoRetry(
             faces, surfs, senses, used, SettingsOf(how, how.acceptFaultyFaces)) == MX_ERROR_none;
}

bool ReapplyFaceSurf(MX_FACE_t face, int version, bool deleteOnFailure, bool acceptFaultyFaces,
                     bool noGroups) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  if (Face::AskOrientedSurf(face, surf, sense) != MX_ERROR_none || surf == MX_ENTITY_null)
    return false;
  // kCurrentBehaviour is tested apart from the releases and takes the looser 5e-8, as does any
  // version from 30.1.4 on; earlier ones take 1e-8.
  const double tolerance = version != kCurrentBehaviour && !ReappliesLoosely(version)
                               ? kEarlierReapplyTolerance
                               : kReapplyTolerance;
  const FaceSurfReplacement how{.deleteOnFailure = deleteOnFailure,
                                .acceptFaultyFaces = acceptFaultyFaces,
                                .noGroups = noGroups};
  const int code =
      Face::ReplaceSurfOverItsBox(face, surf, !sense, tolerance, SettingsOf(how, false));
  return code == MX_ERROR_none || code == kFaultyFaces;
}

bool ReplaceEdgeCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance,
                      const EdgeCurveReplacement& how) {
  if (!ChecksClean(curve)) return false;
  MX_CURVE_t old = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  // An edge without a curve of its own is refused here; ReplaceEdgeCurveAndRepair takes exactly
  // those.
  if (Edge::AskOrientedCurveRaw(edge, old, sense) != MX_ERROR_none || old == MX_ENTITY_null)
    return false;
  // Stays empty when the senses agree or no reversal is asked for, and the caller's curve is then
  // used directly. Otherwise it owns the copy, so the early returns below need no clean-up of
  // their own.
  ScopedSingleGeomTag reversed;
  if (!sense && how.reverseIfNeeded && Curve::MakeReversed(curve, reversed.Out()) != MX_ERROR_none)
    return false;
  const MX_CURVE_t inUse = reversed ? reversed.Get() : curve;
  // The tests run on the curve that will be attached, whose parameters differ from the caller's
  // once it is reversed.
  if (how.checkDeviation && !LiesOnFaces(edge, inUse)) return false;
  if (how.refitFirst && !RefitMergedEdgeCurve(edge, inUse, tolerance)) return false;

  // Set after the reversed copy is made, so a rollback leaves that copy in existence for its
  // scoped tag to deal with.
  ScopedMark mark;
  // Precisions are set under the same mark, so a failure at any user of the curve takes the
  // replacement back too.
  if (ReplaceEdgeCurveUnchecked(edge, inUse, tolerance, false) != MX_ERROR_none ||
      (how.setPrecisions && !SetPrecisionsOfUsers(inUse, tolerance, how.smoothFinCurves))) {
    mark.RollBack();
    return false;
  }
  // Once the copy is in use, the caller's curve is deleted if nothing else uses it, so its tag
  // must not be relied on after a success.
  if (reversed) {
    reversed.Release();
    DeleteIfUnused(curve);
  }
  mark.Release();
  // The old curve may still serve other edges, so it goes only when its last user is gone.
  if (how.deleteOld) DeleteIfUnused(old);
  return true;
}

// For an edge that has no curve itself and whose fins carry their own; only the curve of the given
// fin is replaced. `curve` is both input and output.
bool ReplaceEdgeCurveAndRepair(MX_FIN_t fin, MX_CURVE_t& curve, double tolerance,
                               bool reverseIfNeeded, bool repairVertexTolerances,
                               bool setEdgePrecision) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_CURVE_t own = MX_ENTITY_null, old = MX_ENTITY_null;
  bool sense = true;
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none || Edge::AskCurve(edge, own) != MX_ERROR_none ||
      own != MX_ENTITY_null || Fin::AskOrientedCurve(fin, old, sense) != MX_ERROR_none)
    return false;
  ScopedSingleGeomTag reversed;
  if (!sense && reverseIfNeeded && Curve::MakeReversed(curve, reversed.Out()) != MX_ERROR_none)
    return false;
  const MX_CURVE_t inUse = reversed ? reversed.Get() : curve;
  MX_INTERVAL_t interval{};
  // Also fills the interval over which the fin will use the curve, so it has to run before the
  // replacement.
  if (!VertexDistanceToEdgeCurve(fin, inUse, interval)) return false;

  ScopedMark mark;
  if (ReplaceFinCurve(fin, inUse, interval) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  if (reversed) {
    reversed.Release();
    if (IsUnused(curve)) {
      Geom::DeleteSingle(curve);
      // From release 30.1 the caller's variable moves on to the copy, since the curve it named has
      // just been deleted.
      if (HandsBackReversedCopy()) curve = inUse;
    }
  }
  // From here on the new curve stays: the precision and vertex repairs below are best efforts
  // whose results do not affect the answer.
  mark.Release();
  if (setEdgePrecision) Edge::OptimisePrecisionByVersion(edge, tolerance, false);
  if (repairVertexTolerances) {
    std::array<MX_VERTEX_t, 2> vertices{};
    Fin::AskVerticesInDirectionPair(fin, vertices);
    // An end without a vertex comes back null and is skipped.
    for (const MX_VERTEX_t vertex : vertices)
      if (vertex != MX_ENTITY_null) RepairEdgeTolerance(vertex, tolerance, false, true, false);
  }
  if (old != MX_ENTITY_null) Geom::DeleteIfUnused(old);
  return true;
}

bool ReplaceEdgeNominalCurve(MX_EDGE_t edge, MX_CURVE_t curve, double tolerance,
                             bool reverseIfNeeded) {
  MX_CURVE_t old = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (Edge::AskGeometryNominal(edge, old, interval, sense) != MX_ERROR_none ||
      old == MX_ENTITY_null)
    return false;
  ScopedSingleGeomTag reversed;
  if (!sense && reverseIfNeeded && Curve::MakeReversed(curve, reversed.Out()) != MX_ERROR_none)
    return false;
  const MX_CURVE_t inUse = reversed ? reversed.Get() : curve;

  ScopedMark mark;
  if (SetEdgePrecisionUnchecked(edge, inUse, tolerance) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  std::vector<int> edges;
  Curve::AskEdgesNominalVector(inUse, edges);
  // Other edges may share this nominal curve, so all of them are optimised, and one failure takes
  // back the whole change.
  for (const MX_EDGE_t user : edges) {
    if (Edge::OptimisePrecisionByVersion(user, tolerance, false) == MX_ERROR_none) continue;
    mark.RollBack();
    return false;
  }
  // Ownership is given up only after the last step that can fail. The caller's own curve is left
  // in place here, even when the copy was used instead.
  reversed.Release();
  mark.Release();
  DeleteIfUnused(old);
  return true;
}

// Appends loop by loop without clearing, so fins already in the list are kept.
void FaceLoopsFins(MX_FACE_t face, std::vector<int>& fins) {
  std::vector<int> loops;
  Face::AskLoopsVector(face, loops);
  for (const MX_LOOP_t loop : loops) {
    std::vector<int> loopFins;
    Loop::AskFinsVector(loop, loopFins);
    fins.insert(fins.end(), loopFins.begin(), loopFins.end());
  }
}

// Looks for a surface other than the face's own beneath the curves of its fins. Fins without a
// curve are passed over, and where several differ from the face's surface, the last one in fin
// order decides the answer.
MX_SURF_t FaceFinsOnSurface(MX_FACE_t face) {
  MX_SURF_t own = MX_ENTITY_null, answer = MX_ENTITY_null;
  Face::AskSurf(face, own);
  std::vector<int> fins;
  FaceLoopsFins(face, fins);
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    if (Fin::AskCurve(fin, curve) != MX_ERROR_none || curve == MX_ENTITY_null) continue;
    MX_SURF_t under = MX_ENTITY_null;
    Common::AskSPCurveSurf(curve, under);
    if (under != own) answer = under;
  }
  return answer;
}

}  // namespace mendrix
