// An edge's curve made again from its faces' surfaces, and SP-curves moved to another surface.
#include <algorithm>
#include <array>
#include <optional>

#include <vormel/project.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/queries/point_queries.h"
#include "core/healutil/replacement/edge_and_fin_curves.h"
#include "kernel/codes.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/intersection.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// A box beyond these coordinates is no use to an intersection.
constexpr double kUsableBoxLimit = 10000.0;
// The mean distance of a curve that could not be measured.
constexpr double kUnmeasuredMean = 1000.0;
// Mean distances closer together than this count as equal, and it is also the slack in comparisons
// with the tolerance.
constexpr double kMeanSlack = 1e-8;
// The samples for the final check of a moved or projected curve against its original.
constexpr int kDeviationSamples = 50;
// The tolerance given to the projection itself. It is separate from the caller's tolerance, which
// limits how far the result may lie from the original.
constexpr double kProjectionKernelTolerance = 1e-6;
// The modes of the intersection's position.
constexpr int kPositionFromVectors = 1;
// With a mode other than these two the surfaces are intersected without a position to steer by.
constexpr int kPositionAtStartVertex = 2;

// Before 38.0.5 a box is used whatever its size, provided it could be found.
bool LimitsBoxes(int version) { return IsVersionAtLeast(version, Release(38, 0, 5)); }
// Before 33.0.4 three or more intersection curves count as no answer, and all of them are deleted.
bool KeepsOneOfMany(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }
// Before 32.0.7 several curves are not compared with the vertices, so none is chosen and the
// replacement fails.
bool SamplesVertexTargets(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
bool OrientsIntersections(int version) { return IsVersionAtLeast(version, Release(28, 1, 0)); }
bool RetriesReversed(int version) { return IsVersionAtLeast(version, Release(30, 1, 2)); }
bool OrientsByEdgeSense(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }

// The limits are strict, so a coordinate of exactly 10000 makes a box unusable. So does a box
// without extent in one direction, such as one with zmin equal to zmax.
bool IsUsable(const MX_BOX_t& box) {
  const std::array<double, 6> coordinates{box.xmin, box.ymin, box.zmin,
                                          box.xmax, box.ymax, box.zmax};
  return std::ranges::all_of(
             coordinates, [](double c) { return -kUsableBoxLimit < c && c < kUsableBoxLimit; }) &&
         box.xmax > box.xmin && box.ymax > box.ymin && box.zmax > box.zmin;
}

// The mean distance of the points to the curve; `failed` tells whether a projection failed, which
// adds nothing to the sum.
double MeanDistance(MX_CURVE_t curve, const std::vector<MX_VECTOR_t>& points, bool& failed) {
  // The points must not be empty, as the sum is divided by their number. Distances of 0.002 and
  // 0.004 give 0.003. A point that failed still counts in the divisor, so the mean is too small
  // when `failed` is set and should not be used.
  double sum = 0.0;
  failed = false;
  for (const MX_VECTOR_t& point : points) {
    double distance = 0.0;
    if (ProjectPointOnGeom(point, curve, distance) != MX_ERROR_none) {
      failed = true;
      continue;
    }
    sum += distance;
  }
  return sum / static_cast<double>(points.size());
}

void DeleteCurves(const std::vector<MX_CURVE_t>& curves) {
  for (const MX_CURVE_t curve : curves)
    if (curve != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(curve);
}

}  // namespace

// Intersects the surfaces of the edge's first two faces, picks the curve nearest the vertices,
// turns it to the edge's direction and attaches it. Where the direction stayed unsettled, the
// reversed curve may be tried as well. `tolerance` only widens the search box; choosing and
// attaching go by the member tolerance_.
bool RemoveEdgeErrors::ReplaceCurveBySurfaceIntersection(MX_EDGE_t* edgeTag, double tolerance,
                                                         int mode, bool flag) {
  const MX_EDGE_t edge = *edgeTag;
  std::vector<int> faces;
  // An intersection needs two surfaces, so a laminar edge is refused. Faces after the second are
  // not looked at.
  if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() < 2) return false;
  MX_SURF_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(faces[0], first) != MX_ERROR_none ||
      ToMXApi::Face::AskSurf(faces[1], second) != MX_ERROR_none)
    return false;

  std::vector<MX_CURVE_t> curves;
  MX_BOX_t box{};
  const bool boxFound = ToMXApi::Topol::FindBox(edge, box) == MX_ERROR_none;
  int code = MX_ERROR_none;
  // The box keeps the intersection near the edge. Without a usable one the surfaces are
  // intersected in full, which may bring in curves far from the edge that are then weeded out
  // below.
  if (boxFound && (IsUsable(box) || !LimitsBoxes(version_))) {
    const MX_BOX_t grown = GrownBox(box, tolerance);
    MX_VECTOR_t position{};
    bool positioned = false;
    if (mode == kPositionAtStartVertex) {
      double precision = 0.0;
      bool noVertex = false;
      positioned = ToMXApi::Edge::AskEndVertexData(edge, false, position, precision, noVertex) ==
                   MX_ERROR_none;
      if (noVertex) position = {0, 0, 0};
    } else if (mode == kPositionFromVectors) {
      positioned = ToMXApi::Edge::FindVectors(edge, position) == MX_ERROR_none;
    }
    // A position that could not be found is no failure; the intersection then relies on the box
    // alone.
    code = positioned
               ? ToMXApi::Surf::IntersectSurfsWithBoxes(first, second, &grown, &position, curves)
               : ToMXApi::Surf::IntersectSurfsInBox(first, second, &grown, curves);
  } else {
    code = ToMXApi::Surf::IntersectSurfsVector(first, second, curves);
  }
  if (code != MX_ERROR_none || curves.empty()) return false;
  if (curves.size() >= 3 && !KeepsOneOfMany(version_)) {
    DeleteCurves(curves);
    return false;
  }

  // A single curve is taken without measuring it against the vertices.
  MX_CURVE_t chosen = curves.size() == 1 ? curves.front() : MX_ENTITY_null;
  if (curves.size() > 1) {
    std::vector<int> vertices;
    std::vector<MX_VECTOR_t> points;
    std::vector<double> radii;
    // The points are the target positions of the edge's vertices. If they cannot be worked out the
    // list is emptied, so that half-filled positions do not influence the choice.
    if (SamplesVertexTargets(version_) &&
        ToMXApi::Edge::AskVerticesVector(edge, vertices) == MX_ERROR_none &&
        !ComputeVertexPositions(vertices, edge, points, radii, false))
      points.clear();
    if (!points.empty()) {
      std::vector<double> means;
      std::vector<bool> failures;
      for (const MX_CURVE_t curve : curves) {
        bool failed = false;
        const double mean = MeanDistance(curve, points, failed);
        // A curve that cannot be measured never wins.
        means.push_back(failed ? kUnmeasuredMean : mean);
      }
      // The better of two curves must have a mean within the tolerance, give or take 1e-8. With
      // tolerance 0.001 and means of 0.0004 and 0.02 the first is chosen; with 0.005 and 0.02
      // neither is. Means that are equal within the slack favour the first.
      if (curves.size() == 2) {
        const double smaller = std::min(means[0], means[1]);
        if (smaller - tolerance_ <= kMeanSlack)
          chosen = means[0] < means[1] + kMeanSlack ? curves[0] : curves[1];
      } else {
        // With three or more curves the mean has to stay below the tolerance by more than the
        // slack. The smallest one wins, and the earlier curve on a tie.
        double best = kUnmeasuredMean;
        for (std::size_t i = 0; i < curves.size(); ++i) {
          if (tolerance_ - means[i] > kMeanSlack && means[i] < best) {
            best = means[i];
            chosen = curves[i];
          }
        }
      }
    }
    // When none was chosen, this loop deletes them all before the failure is returned.
    for (const MX_CURVE_t curve : curves)
      if (curve != chosen) ToMXApi::Geom::DeleteSingle(curve);
    if (chosen == MX_ENTITY_null) return false;
  }

  bool oriented = false;
  if (OrientsIntersections(version_)) {
    // The call may delete `chosen` when it makes a reversed copy, so its result must take over at
    // once. If it fails, the curve goes on with the direction it had, and `oriented` stays false
    // so that the reversed one can still be tried.
    MX_CURVE_t turned = chosen;
    if (OrientCurveLikeEdge(edge, chosen, true, turned)) {
      chosen = turned;
      oriented = true;
    }
  }
  if (ReattachEdgeAndFinCurves(edge, chosen, {}, tolerance_, true, flag) != MX_ERROR_none) {
    // The failed attempt may have left the curve in use somewhere, so it is deleted only if
    // nothing holds it.
    ToMXApi::Geom::DeleteIfUnused(chosen);
    return false;
  }
  // From here on the chosen curve is on the edge and the replacement has succeeded. What follows
  // only looks into whether the opposite direction serves better.
  if (!RetriesReversed(version_) || oriented) return true;
  // Between two vertices a curve that closes on itself runs one of two arcs, the one that the
  // faces need or the rest of the circle, so the reversed curve is tried for an open edge too.
  bool twoVertices = true, closedCurve = false;
  // Where the ends of an open edge are joined by a curve that does not close, there is just one
  // way along it and reversing would gain nothing. A query that fails also leaves the chosen curve
  // in place.
  if (ToMXApi::Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none ||
      (twoVertices &&
       (ToMXApi::Curve::IsPeriodic(chosen, closedCurve) != MX_ERROR_none || !closedCurve)))
    return true;
  // Whether the reversed curve went on in place of the chosen one; nothing when the chosen one
  // cannot be copied.
  const auto attachReversed = [&] {
    // The reversed curve is made from a copy because the chosen one is in use by the edge. The
    // copy has served its purpose once the reversal is done.
    MX_GEOM_t copy = MX_ENTITY_null;
    MX_CURVE_t reversed = MX_ENTITY_null;
    if (ToMXApi::Geom::CopyInPartition(chosen, copy) != MX_ERROR_none) return std::optional<bool>();
    const int turned = ToMXApi::Curve::MakeReversed(copy, reversed);
    ToMXApi::Geom::DeleteSingle(copy);
    if (turned != MX_ERROR_none || reversed == MX_ENTITY_null) return std::optional<bool>(false);
    if (ReattachEdgeAndFinCurves(edge, reversed, {}, tolerance_, true, flag) == MX_ERROR_none)
      return std::optional<bool>(true);
    ToMXApi::Geom::DeleteIfUnused(reversed);
    return std::optional<bool>(false);
  };
  int firstFaults = 0, secondFaults = 0;
  // With faults on both faces the curve most likely runs the wrong way, so the reversed one goes
  // on without comparing the two. If the chosen curve could not be copied it stays and counts as
  // success; otherwise the outcome of attaching the reversed one is returned.
  if (ToMXApi::Face::CountFaults(faces[0], firstFaults) == MX_ERROR_none && firstFaults > 0 &&
      ToMXApi::Face::CountFaults(faces[1], secondFaults) == MX_ERROR_none && secondFaults > 0)
    return attachReversed().value_or(true);
  // The rest of the circle can leave one face sound, as a plane whose loop it takes round the whole
  // circle, and the other's boundary wrong, in its loops or where it crosses itself. Where the
  // faces' boundaries find fault, the reversed curve is tried too, and kept only if they then find
  // fewer faults.
  const auto boundaryFaults = [&faces]() -> std::optional<std::size_t> {
    // The total over both faces, since a reversal can cure one and harm the other. If either face
    // cannot be checked there is no total, and no comparison is made.
    std::size_t count = 0;
    for (int k = 0; k < 2; ++k) {
      std::vector<FaultRecord> found;
      if (ToMXApi::Face::CheckBoundaryFaults(faces[k], found) != MX_ERROR_none) return std::nullopt;
      count += found.size();
    }
    return count;
  };
  // Without boundary faults, or without an answer, there is no reason to disturb the curve that is
  // on the edge.
  const std::optional<std::size_t> before = boundaryFaults();
  if (!before || *before == 0) return true;
  // The trial changes the edge and its fins, so it is made only if it can be undone.
  ScopedMark mark;
  if (!mark.Exists()) return true;
  if (attachReversed().value_or(false)) {
    const std::optional<std::size_t> after = boundaryFaults();
    // An equal count does not justify a change: from 2 faults to 1 the reversed curve stays, from
    // 2 to 2 the chosen one comes back.
    if (after && *after < *before) return true;
  }
  // Reached also when the reversed curve could not be attached or its faults not counted. The
  // rollback brings back the chosen curve, so the result is still true.
  mark.RollBack();
  return true;
}

// Compares the tangents of the edge's own curve and of the candidate at one common place and
// reverses the candidate if they disagree. With `deleteUnused` set, a reversal may delete the
// candidate, so after success callers must go on with `result`.
bool RemoveEdgeErrors::OrientCurveLikeEdge(MX_EDGE_t edge, MX_CURVE_t candidate, bool deleteUnused,
                                           MX_CURVE_t& result) {
  // Set first, so that `result` is a usable curve on every failure too.
  result = candidate;
  MX_CURVE_t own = MX_ENTITY_null;
  bool sense = true;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (ToMXApi::Edge::AskOrientedCurve(edge, own, &sense) != MX_ERROR_none ||
      own == MX_ENTITY_null || ToMXApi::Edge::AskVertexPair(edge, start, end) != MX_ERROR_none)
    return false;
  MX_INTERVAL_t ownRange{}, candidateRange{};
  if (ToMXApi::Curve::AskInterval(own, ownRange) != MX_ERROR_none ||
      ToMXApi::Curve::AskInterval(candidate, candidateRange) != MX_ERROR_none)
    return false;
  double ownParam = 0.0, candidateParam = 0.0;
  MX_VECTOR_t reference{}, closest{};
  // On an edge with two different vertices the tangents are compared at the start vertex. The end
  // vertex stands in if the start's position cannot be read.
  if (start != end) {
    if (ToMXApi::Vertex::AskPosition(start, reference) != MX_ERROR_none &&
        ToMXApi::Vertex::AskPosition(end, reference) != MX_ERROR_none)
      return false;
    if (ToMXApi::Curve::RangeToPosition(own, ownRange, reference, ownParam, closest) !=
            MX_ERROR_none ||
        ToMXApi::Curve::RangeToPosition(candidate, candidateRange, reference, candidateParam,
                                        closest) != MX_ERROR_none)
      return false;
  } else {
    // With the same vertex at both ends, the middle of the own curve's interval is used. It lies
    // away from the seam, where the closest parameter could fall at either end of the range.
    ownParam = (ownRange.low + ownRange.high) / 2.0;
    const bool evaluated = ToMXApi::Curve::Eval(own, ownParam, reference) == MX_ERROR_none;
    const bool ranged = ToMXApi::Curve::RangeToPosition(candidate, candidateRange, reference,
                                                        candidateParam, closest) == MX_ERROR_none;
    if (!evaluated || !ranged) return false;
  }
  // Each tangent is taken at that curve's own parameter for the common place, as the two curves
  // can be parametrised quite differently.
  MX_VECTOR_t ownTangent{}, candidateTangent{};
  if (ToMXApi::Curve::EvalTangent(own, ownParam, ownTangent) != MX_ERROR_none ||
      ToMXApi::Curve::EvalTangent(candidate, candidateParam, candidateTangent) != MX_ERROR_none)
    return false;
  // Only the sign matters, so the tangents need not be unit vectors. A product of exactly 0 is
  // treated like agreement.
  const double dot = Dot(ownTangent, candidateTangent);
  const bool positive = OrientsByEdgeSense(version_) ? sense : true;
  // For a positive edge a product of 0.9 keeps the candidate and -0.9 reverses it. For an edge
  // that runs against its curve, from 35.0.5 on, it is the other way round: 0.9 reverses and -0.9
  // keeps.
  if ((dot < 0.0) != positive) return true;
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (ToMXApi::Curve::MakeReversed(candidate, reversed) != MX_ERROR_none ||
      reversed == MX_ENTITY_null)
    return false;
  if (deleteUnused) ToMXApi::Geom::DeleteIfUnused(candidate);
  result = reversed;
  return true;
}

// Makes the edge's nominal SP-curve again on the surface of its face and attaches it to the edge's
// first fin. Moving the control points is tried first, as it keeps the parametrisation; the
// projection is the fallback.
bool RemoveEdgeErrors::AttachSPCurveToFin(MX_EDGE_t* edgeTag) {
  const MX_EDGE_t edge = *edgeTag;
  bool oneFin = false;
  MX_CURVE_t nominal = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool nominalSense = true;
  MX_CLASS_t nominalClass = 0;
  std::vector<int> faces;
  MX_SURF_t faceSurf = MX_ENTITY_null, ownSurf = MX_ENTITY_null;
  // Applies only if the nominal curve is an SP-curve and the edge has a face with a surface. The
  // nominal interval and sense read here are needed again when the fin gets its curve.
  if (ToMXApi::Edge::IsType3701(edge, oneFin) != MX_ERROR_none || !oneFin ||
      ToMXApi::Edge::AskGeometryNominalSense(edge, nominal, &interval, &nominalSense) !=
          MX_ERROR_none ||
      nominal == MX_ENTITY_null ||
      ToMXApi::Common::AskEntityClass(nominal, nominalClass) != MX_ERROR_none ||
      nominalClass != MX_CLASS_spcurve ||
      ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.empty() ||
      ToMXApi::Face::AskSurf(faces.front(), faceSurf) != MX_ERROR_none ||
      ToMXApi::Common::AskSPCurveSurf(nominal, ownSurf) != MX_ERROR_none)
    return false;
  MX_SPCURVE_t rebuilt = MX_ENTITY_null;
  if (!MoveSPCurveToSurface(nominal, faceSurf, options_->tolerance, rebuilt) &&
      !ProjectCurveToSPCurve(nominal, faceSurf, options_->tolerance, rebuilt))
    return false;
  MX_FIN_t fin = MX_ENTITY_null;
  MX_LOGICAL_t finSense = MX_LOGICAL_true;
  ToMXApi::Edge::AskFirstFin(edge, fin);
  ToMXApi::Fin::IsPositive(fin, finSense);
  // The fin needs a curve that runs its own way, so a curve with the other sense is replaced by
  // its reversal, and the first one is deleted whether or not that works.
  if (static_cast<bool>(finSense) != nominalSense) {
    MX_CURVE_t reversed = MX_ENTITY_null;
    MX_INTERVAL_t range{};
    ToMXApi::Curve::AskInterval(rebuilt, range);
    if (ToMXApi::Curve::MakeReversed(rebuilt, reversed) != MX_ERROR_none ||
        reversed == MX_ENTITY_null) {
      ToMXApi::Common::DeleteEntity(rebuilt);
      return false;
    }
    ToMXApi::Common::DeleteEntity(rebuilt);
    rebuilt = reversed;
    // Reversing maps a parameter t to low + high - t, which also swaps the ends of the interval.
    // On a range from 0 to 10, the interval 2 to 5 becomes 5 to 8.
    interval = {range.low + range.high - interval.high, range.low + range.high - interval.low};
  }
  if (ToMXApi::Fin::AttachCurves(fin, rebuilt, interval, true) == MX_ERROR_none) return true;
  // A curve that the fin did not take has no owner, so it is deleted here.
  ToMXApi::Common::DeleteEntity(rebuilt);
  return false;
}

// Takes each control point to space through the old surface, finds its nearest parameters on the
// new one and writes them back. Knots and weights stay as they are, so the interval of the old
// curve also holds for the new one.
bool RemoveEdgeErrors::MoveSPCurveToSurface(MX_SPCURVE_t spcurve, MX_SURF_t surface,
                                            double tolerance, MX_SPCURVE_t& result) {
  result = MX_ENTITY_null;
  MX_SPCURVE_form_t form{};
  ToMXApi::Common::ScopedBCurveForm bcurve;
  if (ToMXApi::Common::AskSPCurve(spcurve, form) != MX_ERROR_none ||
      ToMXApi::Common::AskBCurve(form.bcurve, bcurve) != MX_ERROR_none)
    return false;
  const int dimension = bcurve.dimension;
  std::vector<MX_VECTOR_t> points;
  for (int i = 0; i < bcurve.n_vertices; ++i) {
    const double* vertex = bcurve.vertices + static_cast<std::ptrdiff_t>(i) * dimension;
    // Rational control points hold their coordinates multiplied by the weight, which comes last.
    // The vertex (1.0, 2.0, 0.5) therefore stands for the parameters (2, 4).
    const double weight = bcurve.is_rational ? vertex[dimension - 1] : 1.0;
    MX_VECTOR_t point{};
    if (ToMXApi::Surf::EvalAt(form.surf, vertex[0] / weight, vertex[1] / weight, point) !=
        MX_ERROR_none)
      return false;
    points.push_back(point);
  }
  std::vector<double> distances;
  std::vector<MX_UV_t> uvs;
  if (ToMXApi::Geom::RangeVectorManyHinted(surface, points, {}, distances, uvs) != MX_ERROR_none ||
      uvs.size() != points.size())
    return false;
  // A control point more than twice the tolerance from the new surface shows that the surfaces
  // differ too much. This rough test saves building a curve that would fail the exact one.
  if (std::ranges::any_of(distances, [&](double d) { return d > 2.0 * tolerance; })) return false;
  // The new parameters are multiplied by the weight again to match the stored form: (3, 4) with
  // weight 0.5 is written as (1.5, 2.0).
  for (int i = 0; i < bcurve.n_vertices; ++i) {
    double* vertex = bcurve.vertices + static_cast<std::ptrdiff_t>(i) * dimension;
    const double weight = bcurve.is_rational ? vertex[dimension - 1] : 1.0;
    vertex[0] = uvs[i].u * weight;
    vertex[1] = uvs[i].v * weight;
  }
  MX_BCURVE_t moved = MX_ENTITY_null;
  if (ToMXApi::Common::CreateBCurve(bcurve, moved) != MX_ERROR_none) return false;
  MX_SPCURVE_t made = MX_ENTITY_null;
  if (ToMXApi::Common::CreateSPCurve({.surf = surface, .bcurve = moved}, made, false) !=
          MX_ERROR_none ||
      made == MX_ENTITY_null) {
    // The B-curve was made for this SP-curve alone, so it goes when that fails.
    ToMXApi::Common::DeleteEntity(moved);
    return false;
  }
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(spcurve, interval);
  // Control points near the surface do not prove that the curve between them is right, so the
  // result is measured against the original along its whole interval. Deleting `made` is left to
  // this function, and `result` stays null.
  if (MaxDeviationFromGeom(spcurve, interval, made, kDeviationSamples, false, 0) > tolerance) {
    ToMXApi::Common::DeleteEntity(made);
    return false;
  }
  result = made;
  return true;
}

// Projects the curve along the surface's normals and accepts the result only if it is an SP-curve
// within the tolerance of the original. On success the caller owns the new curve.
bool RemoveEdgeErrors::ProjectCurveToSPCurve(MX_CURVE_t curve, MX_SURF_t surface, double tolerance,
                                             MX_SPCURVE_t& result) {
  result = MX_ENTITY_null;
  // These classes are banned as results so that the projection does not answer with a line or
  // circle in space, which could not be used as a curve on the surface.
  static constexpr std::array<MX_CLASS_t, 4> kSpaceCurves{MX_CLASS_line, MX_CLASS_ellipse,
                                                          MX_CLASS_circle, MX_CLASS_bcurve};
  // The reach is limited to the tolerance, so a part of the surface further away cannot catch the
  // projection.
  const MX_CURVE_project_o_t options{.o_t_version = 6,
                                     .method = MX_PROJECT_method_normal,
                                     .have_direction = MX_LOGICAL_false,
                                     .reach = MX_PROJECT_reach_limited,
                                     .max_distance = tolerance,
                                     .tracking = MX_PROJECT_tracking_default,
                                     .banning = MX_PROJECT_banned_classes_listed,
                                     .banned_classes = kSpaceCurves.data(),
                                     .n_banned_classes = static_cast<int>(kSpaceCurves.size()),
                                     .form = MX_PROJECT_form_spcurve,
                                     .nominal = MX_PROJECT_nominal_none,
                                     .have_tolerance = MX_LOGICAL_true,
                                     .tolerance = kProjectionKernelTolerance,
                                     .action = MX_PROJECT_action_make_curves,
                                     .connection = MX_PROJECT_connection_none,
                                     .split = MX_PROJECT_split_default,
                                     .completion = MX_PROJECT_completion_none,
                                     .imprint_precision = MX_PROJECT_imprint_precision_default,
                                     .imprint_precision_value = 0.0,
                                     .hidden = MX_PROJECT_hidden_kept,
                                     .behaviour = MX_PROJECT_behaviour_current,
                                     .report = MX_PROJECT_report_none,
                                     .keep_points = MX_LOGICAL_false};
  MX_INTERVAL_t interval{};
  MX_CURVE_t projection = MX_ENTITY_null;
  if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      ToMXApi::Curve::Project(curve, interval, surface, options, projection) != MX_ERROR_none ||
      projection == MX_ENTITY_null)
    return false;
  MX_CLASS_t projectionClass = 0;
  // The options ask for an SP-curve, but the class is still checked, because AttachSPCurveToFin
  // goes on to use the result as one. The deviation is measured again since the projection may
  // cover only part of the curve.
  if (ToMXApi::Common::AskEntityClass(projection, projectionClass) != MX_ERROR_none ||
      projectionClass != MX_CLASS_spcurve ||
      MaxDeviationFromGeom(curve, interval, projection, kDeviationSamples, false, 0) > tolerance) {
    ToMXApi::Common::DeleteEntity(projection);
    return false;
  }
  result = projection;
  return true;
}

}  // namespace mendrix
