// Edge curves that fall short of, or run past, the positions that their vertices should have:
// finding them, and rebuilding them from a sibling's curve, a surface boundary, a straight
// parameter-space segment, an extension to the far vertex or a refit with lead-ins.

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/errors.h>
#include <vormel/imprinting.h>
#include <vormel/precision.h>
#include <vormel/spline_fit.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/fit/curve_approximation.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/queries/carrier_length.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/replacement/edge_and_fin_curves.h"
#include "core/healutil/replacement/fin_spcurve_repair.h"
#include "core/util/spline/bezier.h"
#include "kernel/codes.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/common/vectors.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/kernel_array.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/isoparams.h"
#include "kernel/surf/sheets.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// The margin of every comparison of lengths here.
constexpr double kMargin = 1e-8;
// A deviation that no curve reaches.
constexpr double kNoDeviation = kModelSize;
// The precision that a refitted laminar edge gets.
constexpr double kRefittedLaminarPrecision = 5e-8;
// A shortfall beyond this part of the curve's length is no shortfall but another curve.
constexpr double kMostShortfallOfLength = 0.2;
// The least cosine of the angle between the tangents of an extension and the reference.
constexpr double kExtensionCosine = 0.70710678118654;
// The number of points that a lead-in's Bezier curve adds to a refit. They are handed to the fit
// as extra points, so a change here alters the shape of refitted ends.
constexpr int kLeadInSamples = 10;
// The cosine limit handed to the Bezier construction of a lead-in. Where the construction refuses,
// the lead-in adds no points.
constexpr double kLeadInMinCosine = 0.2;
// How densely RebuildSmoothEdgeCurve compares the old curve with the straight one before it lets
// the straight one take over.
constexpr int kSmoothDeviationSamples = 50;

// From 33.1.0 on, half the tolerance is never taken below kMargin, since a smaller distance could
// not be told apart by the comparisons here.
bool RaisesHalfTolerance(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }
bool KeepsBoundaryPrecisionAboveResolution(int version) {
  return IsVersionAtLeast(version, Release(31, 0, 10));
}
// Before 37.1.8 a laminar edge without a usable curve goes straight on to
// RefitEdgeCurveToVertices, if the version has that.
bool RefitsLaminarEdges(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }
bool RefitsToVertices(int version) { return IsVersionAtLeast(version, Release(31, 1, 0)); }
// From then on a far vertex is reached by a tangent lead-in rather than by its position alone.
bool LeadsInToVertices(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }

// How a curve of length `length` answers for the vertex target positions: whether it passes, and
// its shortfall or gap.
struct ReachTest {
  // False by default, so that an answer that was never worked out does not count as a pass.
  bool passes = false;
  // With two targets, the distance between them less the curve's length, which is negative for a
  // curve longer than that distance. Otherwise it is the gap between the curve's own ends. The
  // smaller value is the better one.
  double value = 0.0;
};

// No curve between two points is shorter than the straight line between them, so length alone
// shows that a curve cannot reach both targets. With fewer than two targets the curve should close
// on itself, and the gap between its ends is measured instead.
ReachTest TestReach(const std::vector<MX_VECTOR_t>& targets, MX_CURVE_t curve,
                    const MX_INTERVAL_t& interval, bool periodic, double length, double tolerance,
                    bool& queryFailed) {
  // The caller must look at queryFailed before the result, because a failed evaluation also
  // returns a result that does not pass, with value 0.
  queryFailed = false;
  if (targets.size() >= 2) {
    const double shortfall = Distance(targets[0], targets[1]) - length;
    if (shortfall < kMargin) return {true, shortfall};
    // A shortfall passes up to twice the tolerance, one tolerance for each end, as long as it
    // stays below a fifth of the length. With tolerance 0.01 and targets 10 apart, a length of
    // 9.985 falls short by 0.015 and passes, while 9.97 falls short by 0.03 and fails.
    const bool fails =
        shortfall > 2 * tolerance || kMostShortfallOfLength * length - shortfall < kMargin;
    return {!fails, shortfall};
  }
  // A periodic curve has no ends that could miss each other, so there is no gap to measure.
  if (targets.empty() && periodic) return {true, 0.0};
  MX_VECTOR_t start{}, end{};
  if (Curve::Eval(curve, interval.low, start) != MX_ERROR_none ||
      Curve::Eval(curve, interval.high, end) != MX_ERROR_none) {
    queryFailed = true;
    return {};
  }
  // The gap must be under twice the tolerance and under a fifth of the length, both by at least
  // kMargin. A closed curve of length 4e-8 fails even with no gap, since a fifth of it, 8e-9, is
  // below the margin.
  const double gap = Distance(start, end);
  const bool fails =
      2 * tolerance - gap < kMargin || kMostShortfallOfLength * length - gap < kMargin;
  return {!fails, gap};
}

// A reversed copy in place of the curve, which is deleted; false, with the curve deleted too, when
// none can be made.
bool ReverseInPlace(MX_CURVE_t& curve) {
  // Callers can return at once on failure, since the curve they passed in is gone by then and
  // there is nothing left for them to delete.
  MX_CURVE_t reversed = MX_ENTITY_null;
  const bool made =
      Curve::MakeReversed(curve, reversed) == MX_ERROR_none && reversed != MX_ENTITY_null;
  Geom::DeleteSingle(curve);
  curve = reversed;
  return made;
}

// Whether no face of the edge has a boundary that touches itself.
bool NoFaceTouchesItself(MX_EDGE_t edge) {
  // Starts as true and the query must succeed, so an edge whose faces cannot be checked is treated
  // as if a face touched itself, and the callers undo their work.
  bool found = true;
  return Edge::HasFaceWithFault13804(edge, found) == MX_ERROR_none && !found;
}

// The lead-in of `count` points from `from` to `to`, leaving or arriving along the tangent.
void AppendLeadIn(const MX_VECTOR_t& from, const MX_VECTOR_t& to, const MX_VECTOR_t& tangent,
                  bool tangentAtStart, std::vector<MX_VECTOR_t>& points) {
  // A tangent that cannot be normalised, such as a zero vector, gives no direction to follow, and
  // the points stay as they were.
  MX_VECTOR_t unit{};
  if (Common::NormaliseVector(tangent, unit) != MX_ERROR_none) return;
  // The tangent is given at one end only, the end that meets the existing curve. The end at the
  // vertex is left free, as nothing prescribes a direction there.
  CubicBezier bezier{};
  if (!TwoPointTangentConstruction(bezier, from, to, tangentAtStart ? &unit : nullptr,
                                   tangentAtStart ? nullptr : &unit, kLeadInMinCosine))
    return;
  // Appending matters because the caller collects the lead-ins of both ends in one list.
  SampleCubicBezier(bezier, kLeadInSamples, points, /*append=*/true);
}

// Turns the side number of FindEdgeFinOnUVBoxSide into the side of the surface's parameter box: 1
// and 2 are low and high u, 3 and 4 are low and high v.
Surf::Side SideOf(int side) {
  switch (side) {
    case 1: return Surf::Side::kULow;
    case 2: return Surf::Side::kUHigh;
    case 3: return Surf::Side::kVLow;
    case 4: return Surf::Side::kVHigh;
    default: return Surf::Side::kNone;
  }
}

}  // namespace

// Tries the cheapest source of a good curve first. If the edge or one of its fins already reaches
// the vertices, its shape is handed to the failing ones. If none does, a new curve is made from a
// surface boundary, then from the faces or by a laminar refit, then by a refit to the vertices,
// and the first success ends the search. The result is true only if a repair was made good;
// nothingFound tells "no work" apart from "work that failed".
bool RemoveEdgeErrors::RepairEdgeCurveEnds(MX_EDGE_t edge, bool& nothingFound) {
  nothingFound = false;
  const double plainTolerance = options_->tolerance;
  // Half the tolerance is what the refits and fin repairs may use. For a tolerance of 1e-8 that is
  // 5e-9, which the newer versions raise to 1e-8.
  double h = 0.5 * plainTolerance;
  if (RaisesHalfTolerance(version_)) h = std::max(h, kMargin);

  bool found = false;
  MX_ENTITY_t best = MX_ENTITY_null;
  double shortfall = 0.0;
  std::vector<MX_ENTITY_t> failing;
  // A search that could not measure everything also ends here, even if it did find failing curves,
  // because the choice of the best curve would rest on incomplete answers.
  if (!FindCurvesShortOfVertices(edge, found, best, shortfall, failing) || failing.empty()) {
    nothingFound = true;
    return false;
  }

  if (best == MX_ENTITY_null) {
    // No curve reaches the vertices: rebuild one.
    int side = 0;
    double parameter = 0.0;
    MX_FIN_t fin = MX_ENTITY_null;
    // An edge that lies on a side of its face's parameter box has an exact replacement, the
    // boundary isoparametric curve of the surface, so this is tried before any fitting.
    if (FindEdgeFinOnUVBoxSide(edge, 0.5 * plainTolerance, side, parameter, fin) && side != 0) {
      MX_SURF_t surf = MX_ENTITY_null;
      bool orientation = true;
      MX_LOGICAL_t positive = MX_LOGICAL_true;
      ScopedGeomTag boundary;
      MX_INTERVAL_t interval{};
      if (Fin::AskOrientedSurf(fin, surf, orientation) == MX_ERROR_none && surf != MX_ENTITY_null &&
          Fin::IsPositive(fin, positive) == MX_ERROR_none &&
          Surf::MakeBoundIsoparam(surf, SideOf(side), boundary.Out()) == MX_ERROR_none &&
          boundary && AskFinInterval(fin, boundary.Get(), interval) == MX_ERROR_none) {
        // Whether the fin's direction and the surface's orientation match; together with the side
        // this decides which way the boundary curve must run.
        const bool agree = orientation == static_cast<bool>(positive);
        // A counter-clockwise walk round the parameter box goes up along high u (2) and low v (3)
        // and down along low u (1) and high v (4), hence the two opposite cases. On side 1 with
        // orientation and fin both positive, agree is true and the sense becomes false; on side 2
        // it becomes true.
        const bool sense = (side == 1 || side == 4)   ? !agree
                           : (side == 2 || side == 3) ? agree
                                                      : true;
        // With a tolerance of 1e-8 the half would be 5e-9; from 31.0.10 on the precision is then
        // 1e-8 instead.
        const double precision = KeepsBoundaryPrecisionAboveResolution(version_)
                                     ? std::max(kMargin, 0.5 * plainTolerance)
                                     : 0.5 * plainTolerance;
        // A failure here is not final; control goes on to the rebuilding below.
        if (RepairEdgeFinCurves(edge, boundary.Get(), interval, sense, precision, false))
          return true;
      }
    }

    bool smooth = true;
    // When smoothness cannot be asked, both rebuilding methods are skipped and only the refit to
    // the vertices remains.
    if (Edge::IsSmoothWithin05Deg(edge, smooth) == MX_ERROR_none) {
      bool laminar = false;
      const bool typeKnown = Edge::IsType3701(edge, laminar) == MX_ERROR_none;
      // Only an edge known not to be laminar is rebuilt from its neighbouring faces. Where they
      // meet smoothly their surfaces give no well-defined intersection, so RebuildSmoothEdgeCurve
      // works from the old curve and a straight parameter-space segment instead.
      if (typeKnown && !laminar) {
        MX_EDGE_t rebuilt = edge;
        if (smooth ? RebuildSmoothEdgeCurve(&rebuilt)
                   : RebuildEdgeOrResetPrecision(&rebuilt, -1, MX_RESET_METHOD_nominal_first))
          return true;
      } else if (RefitsLaminarEdges(version_) && RefitLaminarEdgeCurve(edge, h)) {
        return true;
      }
    }
    // The last resort, reached also when an earlier attempt was made and failed.
    return RefitsToVertices(version_) && RefitEdgeCurveToVertices(edge, h);
  }

  // A curve that reaches the vertices gives its shape to those that do not.
  MX_CLASS_t bestClass = 0;
  if (Common::AskEntityClass(best, bestClass) != MX_ERROR_none) return false;
  bool allRepaired = true;
  // The edge's own curve passed, so the failing entries are fins, and each is made again from the
  // edge.
  if (bestClass == MX_CLASS_edge) {
    // The call stands before the && so that every failing fin gets its attempt, even after another
    // one could not be repaired.
    for (const MX_ENTITY_t entity : failing)
      allRepaired = RemakeFinSPCurveIfNeeded(entity, h, false) && allRepaired;
  } else if (bestClass == MX_CLASS_fin) {
    for (const MX_ENTITY_t entity : failing) {
      // The list can hold the edge itself as well as fins. The shape of the best fin is passed on
      // to fins only.
      if (entity == best || entity == edge) continue;
      allRepaired = RemakeFinCurve(entity, best, h, false) && allRepaired;
    }
  } else {
    return false;
  }
  return allRepaired;
}

// Measures the edge's nominal curve and, on a tolerant edge, the curve of each fin against the
// vertex target positions. Curves that do not pass go into `failing`; of those that pass, the one
// with the smallest value becomes `bestEntity`. It returns false if something could not be
// measured, although the outputs may then be partly filled.
bool RemoveEdgeErrors::FindCurvesShortOfVertices(MX_EDGE_t edge, bool& found,
                                                 MX_ENTITY_t& bestEntity, double& shortfall,
                                                 std::vector<MX_ENTITY_t>& failing) {
  found = false;
  bestEntity = MX_ENTITY_null;
  shortfall = 0.0;
  failing.clear();
  // Larger than any real deviation, so the first curve that passes becomes the best one.
  double bestDeviation = kNoDeviation;

  bool noVertex = true;
  std::vector<int> vertices;
  std::vector<MX_VECTOR_t> targets;
  std::vector<double> radii;
  MX_CURVE_t nominal = MX_ENTITY_null;
  // An edge without vertices has no target to miss and is not examined. The flag starts as true,
  // so it must be cleared by a successful query.
  if (Edge::IsFinsType3652(edge, noVertex) != MX_ERROR_none || noVertex ||
      Edge::AskVerticesVector(edge, vertices) != MX_ERROR_none ||
      !ComputeVertexPositions(vertices, MX_ENTITY_null, targets, radii, false) ||
      Edge::AskCurveNominalRaw(edge, nominal) != MX_ERROR_none)
    return false;

  // Runs one length query and hands its curve to TestReach. `asked` comes back false both when the
  // query fails and when the curve cannot be evaluated, so callers need only test that one flag
  // before they use the result.
  const auto test = [&](CarrierQuery query, MX_TOPOL_t carrier, bool& asked, bool& failed) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true, periodic = false;
    double length = 0.0;
    asked = query(carrier, curve, interval, sense, periodic, length);
    if (!asked) return ReachTest{};
    const ReachTest result =
        TestReach(targets, curve, interval, periodic, length, tolerance_, failed);
    if (failed) asked = false;
    return result;
  };

  // The nominal curve is measured twice, as a whole and between the vertices. If the whole is
  // already too short, no piece of it can do better and the second measurement is not needed.
  if (nominal != MX_ENTITY_null) {
    bool askedWhole = false, failed = false;
    const ReachTest whole = test(AskEdgeCurveLength, edge, askedWhole, failed);
    if (askedWhole && !whole.passes) {
      failing.push_back(edge);
      shortfall = whole.value;
    } else {
      // A curve long enough as a whole can still have too short a piece between its vertices, so
      // this second answer decides when there is one. Otherwise the pass of the whole curve
      // stands; if neither could be measured, there is no answer at all.
      bool askedBetween = false;
      const ReachTest between = test(EdgeVertexIntervalLength, edge, askedBetween, failed);
      if (!askedWhole && !askedBetween) return false;
      if (askedBetween) {
        if (!between.passes) {
          failing.push_back(edge);
          shortfall = between.value;
        } else {
          bestEntity = edge;
          bestDeviation = between.value;
        }
      } else {
        bestEntity = edge;
        bestDeviation = whole.value;
      }
    }
  }

  bool tolerant = false;
  if (Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
  bool answered = true;
  // Fins are measured only on a tolerant edge, where they carry curves of their own.
  if (tolerant) {
    std::vector<int> fins;
    if (Edge::AskFinsVector(edge, fins) != MX_ERROR_none) return false;
    for (const MX_FIN_t fin : fins) {
      bool asked = false, failed = false;
      const ReachTest result = test(AskFinCurveLength, fin, asked, failed);
      if (!asked) {
        // One unmeasured fin makes the whole search unanswered, but the remaining fins are still
        // examined so that the lists are filled as far as possible.
        answered = false;
        continue;
      }
      if (!result.passes) {
        failing.push_back(fin);
        // `shortfall` keeps the worst failing value, and a new one must exceed it by more than the
        // margin.
        if (result.value - shortfall > kMargin) shortfall = result.value;
      } else if (bestDeviation - result.value > kMargin) {
        // A fin replaces the present best only if it is better by more than 1e-8, so on a tie the
        // edge, or else the earlier fin, is kept. An edge with 0.004 gives way to a fin with
        // 0.001.
        bestEntity = fin;
        bestDeviation = result.value;
      }
    }
  }
  found = !failing.empty();
  return answered;
}

// Fits a B-curve to the present curve together with points that lead to each vertex it misses by
// more than h, and attaches it under a mark, so that a result that cannot be used leaves the edge
// as it was.
bool RemoveEdgeErrors::RefitEdgeCurveToVertices(MX_EDGE_t edge, double h) {
  std::array<MX_VECTOR_t, 2> vertexPositions{};
  bool noVertices = false;
  if (Edge::AskVertexPositions(edge, vertexPositions, noVertices) != MX_ERROR_none || noVertices)
    return false;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  std::array<MX_VECTOR_t, 2> ends{};
  bool sense = true;
  if (Edge::AskGeometryFull(edge, curve, interval, ends, sense) != MX_ERROR_none) return false;

  // The ends follow the curve's direction and the vertex positions follow the edge's. On an edge
  // that runs against its curve, the curve's start therefore belongs to the second vertex.
  const MX_VECTOR_t& startVertex = vertexPositions[sense ? 0 : 1];
  const MX_VECTOR_t& endVertex = vertexPositions[sense ? 1 : 0];
  const bool farStart = DistanceSquared(ends[0], startVertex) > h * h;
  const bool farEnd = DistanceSquared(ends[1], endVertex) > h * h;

  std::vector<MX_VECTOR_t> extra;
  // Without lead-ins a far vertex adds just its position. With them, the points run from the
  // vertex into the curve's start along its tangent, or out of the curve's end towards the vertex,
  // which avoids a sharp bend at the join.
  const bool leadsIn = LeadsInToVertices(version_);
  MX_VECTOR_t position{}, tangent{};
  if (farStart) {
    if (!leadsIn)
      extra.push_back(startVertex);
    else if (Curve::EvalWithTangent(curve, interval.low, position, tangent) == MX_ERROR_none)
      AppendLeadIn(startVertex, position, tangent, /*tangentAtStart=*/false, extra);
  }
  if (farEnd) {
    if (!leadsIn)
      extra.push_back(endVertex);
    else if (Curve::EvalWithTangent(curve, interval.high, position, tangent) == MX_ERROR_none)
      AppendLeadIn(position, endVertex, tangent, /*tangentAtStart=*/true, extra);
  }
  // Either both ends are near enough already or no lead-in could be built; in both cases a refit
  // would bring nothing.
  if (extra.empty()) return false;

  // The fit may use a tenth of h but is not asked for better than 5e-8. With h = 5e-6 that is
  // 5e-7, and with h = 1e-7 the floor of 5e-8 applies.
  MX_CURVE_t refit = MX_ENTITY_null;
  if (!ApproximateCurveByBCurve(curve, interval, std::max(5e-8, 0.1 * h), refit, version_, extra))
    return false;
  // The refit runs the way the old curve did. It is turned to the edge's direction, because both
  // ways of attaching it below take it as running forwards.
  if (!sense && !ReverseInPlace(refit)) return false;

  // The mark is set after the refit was made, so a rollback restores the edge but does not remove
  // the refit.
  ScopedMark mark;
  double precision = 0.0;
  bool attached = mark.Exists() && Edge::AskPrecision(edge, precision) == MX_ERROR_none;
  // On a tolerant edge the refit becomes the nominal curve, and the old curves of the fins are
  // deleted, since they still end short of the vertices. On an exact edge the old curve must be
  // taken off before the new one can go on.
  if (attached && precision > kExactPrecision) {
    std::vector<int> fins;
    attached = Edge::AttachCurveNominal(edge, refit, true) == MX_ERROR_none &&
               Edge::AskFinsVector(edge, fins) == MX_ERROR_none &&
               std::ranges::all_of(fins, [](MX_FIN_t fin) {
                 return Topol::DetachGeom(fin, /*deleteDetached=*/true) == MX_ERROR_none;
               });
  } else if (attached) {
    attached = Topol::DetachGeom(edge, /*deleteDetached=*/true) == MX_ERROR_none &&
               Edge::ReverseAndReattach(edge, refit, /*keepDirection=*/true) == MX_ERROR_none;
  }
  if (attached) {
    // h is only the starting value; the call after it sets the precision from the measured
    // deviation. A curve that makes a face's boundary touch itself is not kept, however well it
    // fits.
    attached = Edge::SetPrecision(edge, h) == MX_ERROR_none;
    if (attached) SetEdgePrecisionByDeviation(edge, version_);
    attached = attached && NoFaceTouchesItself(edge);
  }
  if (!attached) {
    // The rollback comes first, as the refit may be attached to the edge until then. Afterwards it
    // is deleted separately because it is older than the mark.
    mark.RollBack();
    Common::DeleteEntity(refit);
  }
  return attached;
}

// The counterpart of RefitEdgeCurveToVertices for an edge with one face: the curve is sampled on
// that face's surface, so the refit stays tied to the surface.
bool RemoveEdgeErrors::RefitLaminarEdgeCurve(MX_EDGE_t edge, double h) {
  MX_SURF_t surf = MX_ENTITY_null;
  std::array<MX_VECTOR_t, 2> vertexPositions{};
  std::array<double, 2> precisions{};
  bool noVertices = true;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  std::array<MX_VECTOR_t, 2> ends{};
  bool sense = true;
  if (Edge::AskOnlyFaceSurf(edge, surf) != MX_ERROR_none ||
      Edge::AskVertexPrecisionsAndPositions(edge, vertexPositions, precisions, noVertices) !=
          MX_ERROR_none ||
      noVertices || Edge::AskGeometryFull(edge, curve, interval, ends, sense) != MX_ERROR_none)
    return false;

  const int startIndex = sense ? 0 : 1;
  const int endIndex = 1 - startIndex;
  // An end counts as far when it lies outside its own vertex's precision, not by a comparison with
  // h. Two vertices with different precisions can therefore judge the same distance differently.
  const bool farStart = Distance(ends[0], vertexPositions[startIndex]) > precisions[startIndex];
  const bool farEnd = Distance(ends[1], vertexPositions[endIndex]) > precisions[endIndex];
  if (!farStart && !farEnd) return false;

  MX_CURVE_t refit = MX_ENTITY_null;
  // A null pointer stands for an end that needs no correction; only a far end passes its vertex
  // position to the fit.
  if (!SampleSPCurveForFit(curve, surf, h, version_, &interval,
                           farStart ? &vertexPositions[startIndex] : nullptr,
                           farEnd ? &vertexPositions[endIndex] : nullptr, refit))
    return false;
  if (!sense && !ReverseInPlace(refit)) return false;

  ScopedMark mark;
  double precision = 0.0;
  bool attached = mark.Exists() && Edge::AskPrecision(edge, precision) == MX_ERROR_none;
  // On a tolerant edge the fin's curve is deleted and the precision is reset, so that in both
  // branches the edge is at exact precision by the time the refit is attached.
  if (attached && precision > kExactPrecision) {
    MX_FIN_t fin = MX_ENTITY_null;
    bool positive = true;
    attached = Edge::AskOnlyFinSense(edge, fin, positive) == MX_ERROR_none &&
               Topol::DetachGeom(fin, /*deleteDetached=*/true) == MX_ERROR_none &&
               Edge::SetPrecision(edge, kExactPrecision) == MX_ERROR_none;
  } else if (attached) {
    attached = Topol::DetachGeom(edge, /*deleteDetached=*/true) == MX_ERROR_none;
  }
  // The order matters: the curve goes on first, then the edge gets its small tolerance, and the
  // check of the face's boundary comes last because it has to see the finished edge.
  attached = attached &&
             Edge::ReverseAndReattach(edge, refit, /*keepDirection=*/true) == MX_ERROR_none &&
             Edge::SetPrecision(edge, kRefittedLaminarPrecision) == MX_ERROR_none &&
             NoFaceTouchesItself(edge);
  if (!attached) {
    mark.RollBack();
    Common::DeleteEntity(refit);
  }
  return attached;
}

// Works in two steps. If the old curve stays close to a straight parameter-space segment between
// the vertices, that segment replaces it; otherwise the old curve is extended to the vertices it
// misses. The result then goes to the fins of a tolerant edge or to the edge itself.
bool RemoveEdgeErrors::RebuildSmoothEdgeCurve(MX_EDGE_t* edge) {
  std::vector<int> vertices;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Edge::AskVerticesVector(*edge, vertices) != MX_ERROR_none ||
      Edge::AskOrientedCurve(*edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
      Curve::AskInterval(curve, interval) != MX_ERROR_none)
    return false;

  MX_CURVE_t straight = MX_ENTITY_null;
  if (MakeStraightSPCurveOnFace(*edge, straight) != MX_ERROR_none || straight == MX_ENTITY_null)
    return false;

  // The straight segment starts and ends at the vertices' own surface parameters, so where the old
  // curve agrees with it within the tolerance, it cures both ends at once.
  MX_CURVE_t rebuilt = MX_ENTITY_null;
  if (MaxDeviationFromGeom(curve, interval, straight, kSmoothDeviationSamples, false, 0) <=
      tolerance_) {
    rebuilt = straight;
  } else {
    // Extend the curve, at the end that is nearer, towards each vertex that it misses.
    int lastCode = MX_ERROR_none;
    bool extendHigh = true, first = true;
    for (const MX_VERTEX_t vertex : vertices) {
      // Reset for every vertex, so an error at one vertex does not by itself stop the work on the
      // next.
      lastCode = MX_ERROR_none;
      MX_VECTOR_t position{}, closest{};
      double param = 0.0;
      if ((lastCode = Vertex::AskPosition(vertex, position)) != MX_ERROR_none ||
          (lastCode = Curve::RangeVector(curve, position, param, closest)) != MX_ERROR_none)
        continue;
      // A vertex that the curve already reaches within the tolerance needs no extension.
      if (Distance(position, closest) - tolerance_ <= kMargin) continue;
      // The first missed vertex picks the nearer end, with a tie going to the high end; the second
      // takes the opposite end. On the interval 0 to 10, a closest parameter of 2 gives 2 - 8 = -6
      // and extends the low end, and 9 gives 9 - 1 = 8 and extends the high end.
      if (first)
        extendHigh = !((param - interval.low) - (interval.high - param) < -kMargin);
      else
        extendHigh = !extendHigh;
      first = false;
      // The second extension builds on the first, so that one curve ends up reaching both
      // vertices. The intermediate curve is deleted once its successor exists.
      const MX_CURVE_t base = rebuilt != MX_ENTITY_null ? rebuilt : curve;
      MX_CURVE_t extended = MX_ENTITY_null;
      lastCode = ExtendSPCurveToPoint(*edge, base, extendHigh ? 1 : 0,
                                      extendHigh ? interval.high : interval.low, position, straight,
                                      extended);
      if (lastCode == MX_ERROR_none && extended != MX_ENTITY_null) {
        if (rebuilt != MX_ENTITY_null) Common::DeleteEntity(rebuilt);
        rebuilt = extended;
      }
    }
    // This looks at how the last vertex ended. An error there drops the curve that earlier
    // vertices may have given.
    if (lastCode != MX_ERROR_none && rebuilt != MX_ENTITY_null) {
      Common::DeleteEntity(rebuilt);
      rebuilt = MX_ENTITY_null;
    }
    // Deleted in this branch only; in the other one the straight curve is itself the result.
    Common::DeleteEntity(straight);
  }
  if (rebuilt == MX_ENTITY_null) return false;

  bool tolerant = false;
  // A tolerant edge is repaired through its fins: each gets a new curve made from the rebuilt one,
  // which serves as a pattern and is deleted afterwards. The vertex precisions are then worked out
  // again, because the fins' ends have moved.
  if (Edge::IsTolerant(*edge, tolerant) == MX_ERROR_none && tolerant) {
    std::set<int> fins;
    Edge::AskFinsSet(*edge, fins);
    MX_INTERVAL_t rebuiltInterval{};
    Curve::AskInterval(rebuilt, rebuiltInterval);
    bool allRemade = true;
    for (const MX_FIN_t fin : fins) {
      bool positive = true;
      Fin::IsPositiveBool(fin, positive);
      allRemade =
          RemakeFinSPCurve(fin, rebuilt, rebuiltInterval, positive, tolerance_, true, false) &&
          allRemade;
    }
    Edge::VertexPair ends{};
    if (Edge::AskVertices(*edge, ends) == MX_ERROR_none) {
      Vertex::OptimiseAndSetPrecision(ends[0], {.checkIntervals = true});
      Vertex::OptimiseAndSetPrecision(ends[1], {.checkIntervals = true});
    }
    Common::DeleteEntity(rebuilt);
    return allRemade;
  }
  // On success the edge takes over the rebuilt curve, so it is deleted only after a failure.
  if (ReattachEdgeAndFinCurves(*edge, rebuilt, FinCurves{}, tolerance_, true, false) ==
      MX_ERROR_none)
    return true;
  Common::DeleteEntity(rebuilt);
  return false;
}

// An edge without exactly two vertices, or without faces, is not an error: the code is
// MX_ERROR_none and the curve stays null. Callers must check both. With several faces, the first
// one's surface is used.
int RemoveEdgeErrors::MakeStraightSPCurveOnFace(MX_EDGE_t edge, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  std::vector<int> vertices;
  if (const int code = Edge::AskVerticesVector(edge, vertices)) return code;
  if (vertices.size() != 2) return MX_ERROR_none;
  std::array<MX_VECTOR_t, 2> positions{};
  for (std::size_t i = 0; i < 2; ++i)
    if (const int code = Vertex::AskPosition(vertices[i], positions[i])) return code;
  std::vector<int> faces;
  if (const int code = Edge::AskFacesVector(edge, faces)) return code;
  if (faces.empty()) return MX_ERROR_none;
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = Face::AskSurf(faces.front(), surf)) return code;
  return MakeStraightSPCurve(positions[0], positions[1], surf, curve);
}

// Straight in the surface's parameters, not in space: on a curved surface the result bends with
// it. Both points are first taken to their parameters on the surface, so the curve begins and ends
// there even if the points lie slightly off it.
int RemoveEdgeErrors::MakeStraightSPCurve(const MX_VECTOR_t& start, const MX_VECTOR_t& end,
                                          MX_SURF_t surface, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  std::array<double, 4> uvs{};
  if (const int code = Surf::ParameteriseVectorUV(surface, start, uvs[0], uvs[1])) return code;
  if (const int code = Surf::ParameteriseVectorUV(surface, end, uvs[2], uvs[3])) return code;
  // Each knot counts twice, which clamps a curve of degree 1 to its two control points. From (0.2,
  // 0.5) at parameter 0 to (0.8, 0.5) at parameter 1, the middle of the range lies at (0.5, 0.5).
  std::array<double, 2> knots{0.0, 1.0};
  std::array<int, 2> multiplicities{2, 2};
  const MX_BCURVE_form_t form{.degree = 1,
                              .n_vertices = 2,
                              .dimension = 2,
                              .is_rational = MX_LOGICAL_false,
                              .vertices = uvs.data(),
                              .shape = MX_SPLINE_CLAIM_curve_shape_unset,
                              .n_knots = 2,
                              .multiplicities = multiplicities.data(),
                              .knots = knots.data(),
                              .knot_kind = MX_SPLINE_CLAIM_knots_clamped,
                              .is_periodic = MX_LOGICAL_false,
                              .is_closed = MX_LOGICAL_false,
                              .self_int = MX_SPLINE_CLAIM_no_self_int};
  MX_BCURVE_t line = MX_ENTITY_null;
  if (const int code = Common::CreateBCurve(form, line)) return code;
  const int code = Common::CreateSPCurve({.surf = surface, .bcurve = line}, curve, true);
  // If the SP-curve could not be made, nothing else holds the line, so it is removed here.
  if (code != MX_ERROR_none) Geom::DeleteIfUnused(line);
  return code;
}

// Makes a longer SP-curve by passing a spline through points of the old curve and the target,
// imprinting it on a temporary sheet of the same surface and taking the curve of the new edge. A
// null input curve, or an imprint without new edges, gives no error but a null curve.
int RemoveEdgeErrors::ExtendSPCurveToPoint(MX_EDGE_t /*edge*/, MX_SPCURVE_t spcurve, int endIndex,
                                           double parameter, const MX_VECTOR_t& target,
                                           MX_CURVE_t reference, MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  if (spcurve == MX_ENTITY_null) return MX_ERROR_none;
  if (Common::AskEntityClass(spcurve) != MX_CLASS_spcurve) return kGoalNotReached;
  MX_SPCURVE_form_t form{};
  MX_INTERVAL_t interval{};
  if (const int code = Common::AskSPCurve(spcurve, form)) return code;
  if (const int code = Curve::AskInterval(spcurve, interval)) return code;

  // The points must be in order along the curve, so the target goes before them when the low end
  // is extended (0) and after them for the high end (1).
  std::vector<MX_VECTOR_t> points;
  if (endIndex == 0) points.push_back(target);
  std::vector<MX_VECTOR_t> along;
  if (const int code = Curve::OutputVectors(spcurve, interval, along)) return code;
  points.insert(points.end(), along.begin(), along.end());
  if (endIndex == 1) points.push_back(target);

  const MX_BCURVE_create_spline_2_o_t splineOptions{.o_t_version = 2,
                                                    .first_param = 0.0,
                                                    .last_param = 1.0,
                                                    .method = MX_SPLINE_method_default,
                                                    .have_fit_tolerance = MX_LOGICAL_true,
                                                    .fit_tolerance = tolerance_,
                                                    .smoothing = MX_SPLINE_smoothing_default,
                                                    .splitting = MX_SPLINE_splitting_none,
                                                    .behaviour = MX_SPLINE_behaviour_current};
  KernelResult<MX_BCURVE_spline_r_t, MX_BCURVE_spline_r_f> splines;
  if (const int code = MX_BCURVE_create_spline_2(static_cast<int>(points.size()), points.data(),
                                                 &splineOptions, &splines))
    return code;
  std::vector<ScopedSingleGeomTag> splineCurves;
  for (int i = 0; i < splines.n_splines; ++i) splineCurves.emplace_back(splines.splines[i].bcurve);

  // The spline only passes near the surface. Imprinting it along the normals gives a curve that
  // lies on the surface.
  ScopedEntity sheet;
  if (const int code = Surf::MakeSheetBody(form.surf, sheet.Out())) return code;
  std::vector<MX_CURVE_t> toImprint;
  if (!splineCurves.empty()) toImprint.push_back(splineCurves.front().Get());
  KernelIntArray newEdges;
  KernelIntArray newFaces;
  if (const int code = MX_BODY_imprint_curves_normal(
          sheet.Get(), static_cast<int>(toImprint.size()), toImprint.data(), nullptr, tolerance_,
          newEdges.CountOut(), newEdges.DataOut(), newFaces.CountOut(), newFaces.DataOut()))
    return code;
  if (newEdges.size() == 0) return MX_ERROR_none;
  MX_CURVE_t candidate = MX_ENTITY_null;
  if (const int code = Edge::AskOrientedCurve(newEdges[0], candidate)) return code;

  // The imprint may have strayed or stopped early, so each point, the target among them, must lie
  // closer to the new curve than the tolerance.
  bool passes = std::ranges::all_of(points, [&](const MX_VECTOR_t& point) {
    double distance = 0.0;
    return Geom::DistanceToPosition(candidate, point, distance) == MX_ERROR_none &&
           distance < tolerance_;
  });
  if (passes) {
    MX_INTERVAL_t candidateInterval{};
    MX_VECTOR_t candidateTangent{}, referenceTangent{}, candidateUnit{}, referenceUnit{};
    // The direction at the extended end must be within 45 degrees of the reference's, which
    // rejects an extension that hooks back. An angle of 30 degrees has cosine 0.866 and passes, 60
    // degrees has 0.5 and fails.
    passes = Curve::AskInterval(candidate, candidateInterval) == MX_ERROR_none &&
             Curve::EvalTangent(candidate,
                                endIndex == 0 ? candidateInterval.low : candidateInterval.high,
                                candidateTangent) == MX_ERROR_none &&
             Curve::EvalTangent(reference, parameter, referenceTangent) == MX_ERROR_none &&
             Common::NormaliseVector(candidateTangent, candidateUnit) == MX_ERROR_none &&
             Common::NormaliseVector(referenceTangent, referenceUnit) == MX_ERROR_none &&
             Dot(candidateUnit, referenceUnit) > kExtensionCosine;
  }
  if (!passes) return kGoalNotReached;
  // The candidate comes from an edge of the temporary sheet, so the caller is given a copy that
  // does not depend on it.
  return Common::CopyEntity(candidate, curve);
}

}  // namespace mendrix
