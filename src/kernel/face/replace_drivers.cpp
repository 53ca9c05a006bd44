/*
 * Describes the present boundary of one or more faces to the kernel and has their surfaces
 * replaced. The drivers collect edges, curves, vertices and tolerances in lists, point the options
 * at them and call ReplaceSurfs, or ReplaceSurfsWithCheck for a single face. The options only
 * borrow the lists, so these must outlive the call, and PointAt must follow each change to them.
 * Some drivers try a second time after an error, with curves withdrawn or refused edges dropped.
 * Where the settings ask for it, new surfaces are deleted once the final code shows that the
 * result does not stand.
 */
#include "kernel/face/replace_drivers.h"

#include <algorithm>
#include <set>
#include <utility>

#include <vormel/errors.h>
#include <vormel/topology.h>

#include "api/function_ref.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/queries/surface_same_data.h"
#include "kernel/collect.h"
#include "kernel/common/spcurve.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_attempt.h"
#include "kernel/face/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/select.h"
#include "kernel/surf/boxes.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

using Options = MX_FACE_replace_surfs_3_o_t;

// An edge that is tolerant by no more than this is as good as exact.
constexpr double kNearlyExactPrecision = 2e-8;

bool WithholdsCurvesOfLooseEdges() { return BehaviourAtLeast(Release(33, 1, 0)); }
bool WithholdsCurvesOfNearlyExactEdges() { return BehaviourAtLeast(Release(37, 1, 0)); }
bool RecognisesCopiesOfSurfs() { return BehaviourAtLeast(Release(37, 1, 0)); }
bool StartsPermissively() { return BehaviourAtLeast(Release(38, 0, 0)); }
bool GroupsCarryCurves() { return BehaviourAtLeast(Release(38, 1, 0)); }

Options OptionsFor(const ReplaceSettings& settings) {
  Options options = MX_FACE_replace_surfs_3_o_defaults;
  if (settings.mergeFaces) options.merge = MX_FACE_MERGE_yes;
  if (settings.testClashes) options.clash_test = MX_CHECK_face_pairs_on;
  // From release 38.0 a caller that wants clash tests and a lenient retry gets the permissive
  // attempt at once. ReplaceAttempt makes no lenient retry under that behaviour, as
  // RetriesPermissively ends with release 32.0.
  if (settings.testClashes && settings.rules.retryLeniently && StartsPermissively())
    options.strictness = MX_REPLACE_permissive;
  return options;
}

ReplaceSettings WithoutLenientRetry(ReplaceSettings settings) {
  // This also prevents the permissive start in OptionsFor, which reads the same flag.
  settings.rules.retryLeniently = false;
  return settings;
}

void PointAt(const BoundaryLists& lists, MX_EDGE_CURVES_t use, Options& options) {
  options.edge_data = lists.edges.Data(use);
  options.vertex_data = lists.vertices.Data();
}

// After an error that offered curves may have caused, withdraws them and answers true.
bool WithdrawCurvesAfter(int code, BoundaryLists& lists, Options& options) {
  // A code of zero or below, an internal failure or an empty edge list is no reason to blame the
  // curves, so the first outcome then stands.
  if (code <= 0 || code == MX_ERROR_internal_failure || lists.edges.edges.empty()) return false;
  // The edges and their tolerances stay listed; just the curves go, and the list's use changes
  // from given to hints.
  std::ranges::fill(lists.edges.curves, MX_ENTITY_null);
  PointAt(lists, MX_EDGE_CURVES_hints, options);
  return true;
}

int DeleteSurfsIfFailed(int code, const std::vector<int>& surfs, const ReplaceSettings& settings) {
  if (!settings.deleteOnFailure || ResultStands(code, settings.rules)) return code;
  // Several faces may have been given the same surface. For surfaces 12, 12 and 15 the set holds
  // 12 and 15, so 12 is not deleted twice.
  const std::set<int> unique(surfs.begin(), surfs.end());
  DeleteEachHeld<ScopedEntity>(std::vector<int>(unique.begin(), unique.end()),
                               Common::DeleteEntity);
  return code;
}

// 0 if it cannot be asked.
double PrecisionOf(int (*ask)(int, double&), MX_TOPOL_t topol) {
  double precision = 0.0;
  return ask(topol, precision) == MX_ERROR_none ? precision : 0.0;
}

// The surface that the curve of an exact edge is defined on; 0 unless it is an SP-curve.
MX_SURF_t SurfUnderExactCurve(MX_CURVE_t curve, double precision) {
  MX_SURF_t surf = MX_ENTITY_null;
  // The precision is tested because a tolerant edge gets 0 here even if its curve is an SP-curve,
  // and CurveToOffer then still offers that curve.
  if (curve != MX_ENTITY_null && precision <= kExactPrecision &&
      Common::AskEntityClass(curve) == MX_CLASS_spcurve)
    Common::AskSPCurveSurf(curve, surf);
  return surf;
}

// The edge's curve, unless it would be of no use once the face has left `oldSurf`.
MX_CURVE_t CurveToOffer(MX_EDGE_t edge, double precision, MX_SURF_t oldSurf) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none) return MX_ENTITY_null;
  // An edge may have no curve of its own and yet a nominal one, which is then offered in its
  // place.
  if (curve == MX_ENTITY_null && Edge::AskCurveNominal(edge, curve) != MX_ERROR_none)
    return MX_ENTITY_null;
  // The upper bound is inclusive: from release 37.1 an edge at 2e-8 has its curve withheld, while
  // one at 3e-8 goes on to the test below.
  const bool isNearlyExact = precision > kExactPrecision && precision <= kNearlyExactPrecision;
  if (isNearlyExact && WithholdsCurvesOfNearlyExactEdges()) return MX_ENTITY_null;
  const MX_SURF_t basis = SurfUnderExactCurve(curve, precision);
  // An SP-curve is defined on its surface, so one on the old surface cannot describe an edge of
  // the new one. From release 37.1 a basis with another tag but the same data as the old surface
  // counts as that surface too.
  const bool goesWithOldSurf =
      basis != MX_ENTITY_null &&
      (basis == oldSurf || (RecognisesCopiesOfSurfs() && SurfsHaveSameData(basis, oldSurf)));
  return goesWithOldSurf ? MX_ENTITY_null : curve;
}

// What the drivers for one face share. curveOf(edge, precision) gives the curve to offer.
int ReplaceOne(MX_FACE_t face, const NewSurf& given, double tolerance,
               const ReplaceSettings& settings,
               FunctionRef<MX_CURVE_t(MX_EDGE_t, double)> curveOf) {
  BoundaryLists lists;
  std::vector<int> edges;
  // Even a query that fails before any change goes through DeleteSurfsIfFailed, so that
  // deleteOnFailure also holds for these early returns.
  if (const int code = AskEdgesVector(face, edges))
    return DeleteSurfsIfFailed(code, {given.surf}, settings);
  for (const MX_EDGE_t edge : edges) {
    const double precision = PrecisionOf(Edge::AskPrecision, edge);
    // No edge is held to less than it already needs: with a tolerance of 1e-5, an edge at 3e-5 is
    // listed at 3e-5 and one at 1e-6 at 1e-5. A precision that cannot be asked counts as 0 and
    // gives the tolerance.
    lists.edges.Add(edge, curveOf(edge, precision), std::max(tolerance, precision));
  }
  VertexList& corners = lists.vertices;
  if (const int code = AskVertexPositionsAndPrecisions(face, tolerance, corners.vertices,
                                                       corners.positions, corners.tolerances))
    return DeleteSurfsIfFailed(code, {given.surf}, settings);

  Options options = OptionsFor(settings);
  PointAt(lists, MX_EDGE_CURVES_given, options);
  int code = ReplaceSurfsWithCheck(face, given, tolerance, options, settings.rules,
                                   {.fixUp = true, .excuseCrossings = settings.excuseCrossings});
  if (settings.keepCurves && WithdrawCurvesAfter(code, lists, options)) {
    // Without acceptFaultyFaces, Judge turns faulty faces into success or kGoalNotReached. That
    // matters below, where the code is judged by the caller's own rules: a kFaultyFaces that had
    // been rolled back would pass as standing there and spare the surfaces.
    ReplaceRules rules = settings.rules;
    rules.acceptFaultyFaces = false;
    rules.smoothEdges = nullptr;
    code = ReplaceSurfsWithCheck(face, given, tolerance, options, rules, {.fixUp = true});
  }
  return DeleteSurfsIfFailed(code, {given.surf}, settings);
}

int ListVerticesOf(const std::vector<int>& faces, double tolerance, VertexList& list) {
  std::vector<int> vertices;
  if (const int code = AskVerticesOfFacesVector(faces, vertices)) return code;
  for (const MX_VERTEX_t vertex : vertices) {
    MX_VECTOR_t position{};
    if (Vertex::AskPosition(vertex, position) != MX_ERROR_none) {
      DebugTrace("No vector for vertex %d", vertex);
      return MX_ERROR_too_few_points;
    }
    list.AddWithPrecision(vertex, position, PrecisionOf(Vertex::AskPrecision, vertex), tolerance);
  }
  return MX_ERROR_none;
}

// A kept edge with one face on both sides has no neighbour to hold it, so it is listed after all,
// with its own curve.
int ListEdgesNotKept(const std::vector<int>& faces, const std::set<int>& kept, EdgeList& list) {
  std::vector<int> met, edges;
  if (const int code = CollectOfAll(MX_FACE_ask_edges, faces, met)) return code;
  // An edge between two of the faces is met once for each of them but must be listed once.
  AppendUnique(edges, met);
  for (const MX_EDGE_t edge : edges) {
    if (!kept.contains(edge)) {
      // No curve is given, so the kernel has to find a new one, within the precision that the edge
      // has now.
      list.Add(edge, MX_ENTITY_null, PrecisionOf(Edge::AskPrecision, edge));
    } else if (Passes(Edge::IsLaminar, edge)) {
      MX_CURVE_t curve = MX_ENTITY_null;
      list.Add(edge, Edge::AskOrientedCurve(edge, curve) == MX_ERROR_none ? curve : MX_ENTITY_null,
               0.0);
    }
  }
  return MX_ERROR_none;
}

int ListBoundaryNotKept(const std::vector<int>& faces, const std::vector<int>& kept,
                        BoundaryLists& lists) {
  // The edges come first, because the choice of vertices below depends on which edges were listed,
  // laminar kept ones included.
  if (const int code = ListEdgesNotKept(faces, {kept.begin(), kept.end()}, lists.edges))
    return code;
  std::vector<int> vertices;
  if (const int code = AskVerticesOfFacesVector(faces, vertices)) return code;
  std::set<int> onKeptEdges, onListedEdges;
  Edge::AskVerticesOfEdgesSet(kept, onKeptEdges);
  Edge::AskVerticesOfEdgesSet(lists.edges.edges, onListedEdges);
  for (const MX_VERTEX_t vertex : vertices) {
    // A vertex is left out only if kept edges alone meet there. With edge 1-2 kept and edge 2-3
    // listed, vertex 1 is skipped, while 2 and 3 are listed. A vertex on no edge at all is listed
    // as well.
    if (onKeptEdges.contains(vertex) && !onListedEdges.contains(vertex)) continue;
    MX_VECTOR_t position{};
    if (const int code = Vertex::AskPosition(vertex, position)) return code;
    lists.vertices.Add(vertex, position, PrecisionOf(Vertex::AskPrecision, vertex));
  }
  return MX_ERROR_none;
}

// Whether any of them was listed.
bool DropEdges(const std::set<int>& dropped, EdgeList& list) {
  // The list is emptied and built again in its old order, which keeps edges, curves and tolerances
  // matched by index.
  const EdgeList all = std::exchange(list, {});
  for (std::size_t i = 0; i < all.edges.size(); ++i) {
    if (!dropped.contains(all.edges[i])) list.Add(all.edges[i], all.curves[i], all.tolerances[i]);
  }
  return list.edges.size() < all.edges.size();
}

}  // namespace

int ReplaceSurfsWithBoundaryData(const std::vector<int>& faces, const std::vector<int>& surfs,
                                 const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                                 const ReplaceSettings& settings) {
  BoundaryLists lists;
  if (const int code = AskEdgeCurveData(faces, tolerance, settings.keepCurves, lists.edges.edges,
                                        lists.edges.curves, lists.edges.tolerances))
    return DeleteSurfsIfFailed(code, surfs, settings);
  if (const int code = ListVerticesOf(faces, tolerance, lists.vertices))
    return DeleteSurfsIfFailed(code, surfs, settings);

  Options options = OptionsFor(settings);
  PointAt(lists, MX_EDGE_CURVES_given, options);
  int code = ReplaceSurfs(faces, surfs, senses, tolerance, options, settings.rules);
  if (settings.keepCurves && WithdrawCurvesAfter(code, lists, options)) {
    // The caller's settings stay unchanged, because DeleteSurfsIfFailed judges the final code by
    // them. This is also why kFaultyFaces has to be translated below: they might accept it and so
    // keep the surfaces of a change that was taken back.
    ReplaceRules rules = settings.rules;
    rules.acceptFaultyFaces = false;
    rules.extendSmallSurfs = false;
    rules.noGroups = true;
    code = ReplaceSurfs(faces, surfs, senses, tolerance, options, rules);
    // Unlike the caller, this attempt takes faulty faces back, so none are left to accept.
    if (code == kFaultyFaces && settings.rules.acceptFaultyFaces) code = kGoalNotReached;
  }
  return DeleteSurfsIfFailed(code, surfs, settings);
}

int ReplaceSurfsKeepingEdges(const std::vector<int>& faces, const std::vector<int>& surfs,
                             const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                             const std::vector<int>& kept, bool extendSmallSurfs) {
  BoundaryLists lists;
  if (const int code = ListBoundaryNotKept(faces, kept, lists)) return code;
  Options options = MX_FACE_replace_surfs_3_o_defaults;
  options.listed = MX_FACE_LISTED_yes;
  options.n_listed_faces = CountOf(faces);
  options.listed_faces = faces.data();

  ReplaceReport report;
  // Pointing at the lists belongs to each attempt, since DropEdges rebuilds the edge vectors and
  // leaves the earlier pointers stale.
  const auto replace = [&] {
    PointAt(lists, MX_EDGE_CURVES_given, options);
    return ReplaceSurfs(faces, surfs, senses, tolerance, options,
                        {.extendSmallSurfs = extendSmallSurfs, .noGroups = true}, &report);
  };
  const int code = replace();
  // The second attempt is made only if it would differ from the first, that is, if at least one
  // blamed entity was a listed edge. Whatever it gives is final.
  const bool refusedEdges = report.status == MX_LOCAL_unusable_curve &&
                            DropEdges({report.blamed.begin(), report.blamed.end()}, lists.edges);
  return refusedEdges ? replace() : code;
}

int ReplaceSurfsCore(MX_FACE_t face, const NewSurf& given, double tolerance,
                     const ReplaceSettings& settings) {
  const bool noGroups = settings.rules.noGroups;
  ReplaceSettings own = settings;
  // With keepCurves set, ReplaceOne may also withdraw the curves after an error and try again.
  if (GroupsCarryCurves() && !noGroups) own.keepCurves = true;
  // Asked while the face still lies on it, for CurveToOffer to compare with. If it cannot be asked
  // it stays null, and no basis matches it by tag.
  MX_SURF_t oldSurf = MX_ENTITY_null;
  AskSurf(face, oldSurf);
  return ReplaceOne(face, given, tolerance, own, [&](MX_EDGE_t edge, double precision) -> int {
    const bool isTooLoose = precision > tolerance && WithholdsCurvesOfLooseEdges();
    // With a tolerance of 1e-5, an edge at 4e-5 is too loose from release 33.1 on, but its curve
    // is withheld only under noGroups. Otherwise CurveToOffer decides alone.
    if (noGroups && (!own.keepCurves || isTooLoose)) return MX_ENTITY_null;
    return CurveToOffer(edge, precision, oldSurf);
  });
}

int ReplaceSurfsOriented(MX_FACE_t face, double tolerance, const ReplaceSettings& settings) {
  NewSurf same;
  if (const int code = AskOrientedSurf(face, same.surf, same.sense)) return code;
  if (same.surf == MX_ENTITY_null) return MX_ERROR_none;
  // This is the box of the whole surface, not just of the part that the face covers.
  if (const int code = Surf::AskUVBox(same.surf, same.box)) return code;
  ReplaceSettings own = settings;
  own.testClashes = false;
  // The surface is the face's own here, not a new one made for the replacement, so a failure must
  // not delete it.
  own.deleteOnFailure = false;
  return ReplaceOne(face, same, tolerance, own, [&](MX_EDGE_t edge, double precision) -> int {
    MX_CURVE_t curve = MX_ENTITY_null;
    // An SP-curve on this same surface is not offered, as the edge is to be rebuilt there. An edge
    // without a suitable curve is still listed, with a null curve.
    if (!own.keepCurves || Edge::AskOrientedCurveNotOnFace(edge, face, curve) != MX_ERROR_none ||
        SurfUnderExactCurve(curve, precision) == same.surf)
      return MX_ENTITY_null;
    return curve;
  });
}

int ReplaceSurfsWithBoundaryDataNoRetry(const std::vector<int>& faces,
                                        const std::vector<int>& surfs,
                                        const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                                        const ReplaceSettings& settings) {
  return ReplaceSurfsWithBoundaryData(faces, surfs, senses, tolerance,
                                      WithoutLenientRetry(settings));
}

int ReplaceSurfInBox(MX_FACE_t face, const NewSurf& given, double tolerance,
                     const ReplaceSettings& settings) {
  return ReplaceSurfsCore(face, given, tolerance, WithoutLenientRetry(settings));
}

int ReplaceSurfOverItsBox(MX_FACE_t face, MX_SURF_t surf, bool sense, double tolerance,
                          const ReplaceSettings& settings) {
  NewSurf given{.surf = surf, .sense = sense};
  Surf::AskUVBox(surf, given.box);
  return ReplaceSurfInBox(face, given, tolerance, settings);
}

int ReplaceSurfsSimple(MX_FACE_t face, double tolerance, const ReplaceSettings& settings) {
  return ReplaceSurfsOriented(face, tolerance, WithoutLenientRetry(settings));
}

int ReplaceSurfsRecursive(const std::vector<int>& faces, const std::vector<int>& surfs,
                          const std::vector<bool>& senses, double tolerance,
                          const std::vector<int>* edges, bool acceptFaultyFaces) {
  EdgeList list;
  // The edges to recompute play the part of the kept ones in ListEdgesNotKept: they are left off
  // the list unless laminar. A null pointer gives an empty set, so all the faces' edges are
  // listed. Vertices are not described at all.
  const std::set<int> recomputed =
      edges ? std::set<int>(edges->begin(), edges->end()) : std::set<int>{};
  if (const int code = ListEdgesNotKept(faces, recomputed, list)) return code;
  Options options = MX_FACE_replace_surfs_3_o_defaults;
  options.edge_data = list.Data(MX_EDGE_CURVES_given);
  // A std::vector<bool> packs its values and has no array to point to, so the senses are copied
  // into the kernel's type.
  const std::vector<MX_LOGICAL_t> logical(senses.begin(), senses.end());
  return ReplaceSurfs(faces, surfs, logical, tolerance, options,
                      {.acceptFaultyFaces = acceptFaultyFaces, .noGroups = true});
}

}  // namespace mendrix::ToMXApi::Face
