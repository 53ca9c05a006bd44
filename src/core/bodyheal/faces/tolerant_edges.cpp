// An edge of a face in error (fault 13823): the edge repaired, its curve rebuilt from its faces,
// or its fins given curves on the face.

#include <algorithm>

#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/edge_vertex_repair.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/point_queries.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/intersection.h"
#include "kernel/topol/boxes.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

namespace {

constexpr int kDeviationSamples = 11;
constexpr double kDeviationSlack = 1e-8;
// The box searched for a new edge curve when the edge's own cannot be had.
constexpr double kModelHalfWidth = 500.0;
// An edge's ends are repaired at this many times the tolerance.
constexpr double kEndToleranceFactor = 3.0;
// A copied fin curve may lie this fraction of the edge's precision off the fin, or kLeastFinSlack.
constexpr double kFinCurvePrecisionShare = 0.2;
// A precision of 1e-5 allows 2e-6 by the share; one of 1e-7 would allow 2e-8, so this least value
// of 1e-7 is used instead.
constexpr double kLeastFinSlack = 1e-7;
// The edge's precision is raised by this factor when its fin loses its curve.
constexpr double kDetachedPrecisionFactor = 1.1;

bool SetsLaminarPrecision(int version) { return IsVersionAtLeast(version, Release(34, 0, 0)); }
// Holds from release 35.1.3 up to, but not including, 38.0.0. kCurrentBehaviour is ruled out by
// name, so that the answer does not hang on how its value compares with a release number.
bool UsesEndData(int version) {
  return version != kCurrentBehaviour && version >= Release(35, 1, 3) &&
         version < Release(38, 0, 0);
}
bool MarksSPCurveRemake(int version) { return IsVersionAtLeast(version, Release(31, 0, 4)); }

// A repair can merge an edge away and leave its tag dead. A query that fails counts as an edge
// that is gone.
bool Exists(MX_EDGE_t edge) {
  bool isEdge = false;
  return ToMXApi::Edge::IsEdge(edge, isEdge) == MX_ERROR_none && isEdge;
}

// The kernel's edge repair, with the end tolerances repaired and a second try when the first
// refuses the tolerance. 0 when the edge is repaired, or merged away.
int RepairEdgeByKernel(MX_EDGE_t edge, double tolerance) {
  const int first = ToMXApi::Edge::RepairTracked(edge, {.thorough = true, .tolerance = tolerance});
  if (first == MX_ERROR_none) return first;
  // These two codes blame the tolerance, which repairing the ends may cure. Another error is
  // returned as it is, without a second try.
  if (first != MX_ERROR_bad_tolerance && first != MX_ERROR_tolerance_too_large) return first;
  if (!RepairEdgeEndTolerances(edge, kEndToleranceFactor * tolerance, true, true)) return first;
  // Repairing the ends can merge the edge away. This has to be asked before the second try, which
  // would otherwise be given a dead tag, and it counts as success.
  if (!Exists(edge)) return MX_ERROR_none;
  return ToMXApi::Edge::RepairTracked(edge, {.thorough = false, .tolerance = tolerance});
}

// The flag is set on a failed projection but not cleared here, so one flag can serve several
// calls. Without positions the mean is 0: for an edge with no vertices both curves tie, and
// RebuildEdgeCurveFromFaces keeps the first.
double MeanVertexDistance(const std::vector<MX_VECTOR_t>& positions, MX_CURVE_t curve,
                          bool& failed) {
  double sum = 0.0;
  for (const MX_VECTOR_t& position : positions) {
    double distance = 0.0;
    if (ProjectPointOnGeom(position, curve, distance) != MX_ERROR_none) failed = true;
    sum += distance;
  }
  return positions.empty() ? 0.0 : sum / static_cast<double>(positions.size());
}

}  // namespace

// Takes a faulty edge on once. An edge that is not tolerant is repaired itself; for a tolerant one
// the face's surface or the fin curves are changed instead. If that brings nothing, rebuilding the
// whole face is the last resort.
bool RemoveFaceErrors::FixTolerantEdges() {
  const MX_FACE_t face = currentFault_.entity1;
  const MX_EDGE_t edge = currentFault_.entity2;
  // An edge in the tracked sets is turned away before the insert, so it is not marked as tried.
  // For the others insert reports false when the edge is already in the set, which keeps a
  // repeated fault from starting the same repair again.
  if ((trackedSets_ != nullptr && trackedSets_->Edges().contains(edge)) ||
      !tolerantEdgesTried_.insert(edge).second) {
    return false;
  }
  bool tolerant = false;
  if (ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
  if (!tolerant) {
    if (RepairFaultEdge(face, edge)) return true;
  } else if (AdoptSurfOfMostFins(face, edge) || RemakeTolerantEdgeFinCurves(face, edge)) {
    return true;
  }
  return RebuildRotationalFace(face);
}

// Goes from the mildest repair to the strongest: the precision of the edge and its vertices, the
// kernel's repair, a new curve from the faces, and last a precision set on a laminar edge. Under
// preserve_nominal_geom it stops after the first, since the later ones can alter the edge's
// geometry.
bool RemoveFaceErrors::RepairFaultEdge(int, int edge) {
  const double tolerance = RepairTolerance();
  if (RepairEdgeAndVertexPrecision(edge, true, tolerance) == MX_ERROR_none) return true;
  if (options_->preserve_nominal_geom) return false;
  if (RepairEdgeByKernel(edge, tolerance) == MX_ERROR_none) return true;
  if (RebuildEdgeCurveFromFaces(edge)) return true;
  bool laminar = false;
  // A laminar edge has a single face, so there was no second surface from which a new curve could
  // be made. Setting its precision to the tolerance is what remains.
  if (!SetsLaminarPrecision(version_) ||
      ToMXApi::Edge::IsType3701(edge, laminar) != MX_ERROR_none || !laminar) {
    return false;
  }
  {
    // The mark covers the setting of the precision alone. The reset below runs after its scope has
    // ended, and neither its code nor its outcome changes the result.
    ScopedMark mark;
    if (ToMXApi::Edge::SetPrecision(edge, tolerance) != MX_ERROR_none) {
      mark.RollBack();
      return false;
    }
  }
  MX_RESET_t outcome = MX_RESET_not_done;
  ToMXApi::Edge::ResetPrecision(edge, outcome, MX_RESET_METHOD_nominal_first, true);
  return true;
}

// Intersects the surfaces of the edge's first two faces near the edge and gives the resulting
// curve to the edge. The curves found are loose geometry that this method must dispose of, so
// those that do not end up on the edge are deleted on each way out.
bool RemoveFaceErrors::RebuildEdgeCurveFromFaces(int& edge) {
  MX_VECTOR_t start{};
  double startPrecision = 0.0;
  bool noVertex = false;
  const bool useEnd =
      UsesEndData(version_) && ToMXApi::Edge::AskEndVertexData(edge, false, start, startPrecision,
                                                               noVertex) == MX_ERROR_none;
  MX_CURVE_t old = MX_ENTITY_null;
  ToMXApi::Edge::AskCurve(edge, old);
  double precision = 0.0;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
    return false;
  }
  // An edge above the exact precision is already tolerant. It has its precision reset and gets no
  // new curve, and the outcome of the reset is the result.
  if (precision > kExactPrecision) {
    return ToMXApi::Edge::ResetPrecisionGuarded(edge, false) == MX_ERROR_none;
  }
  std::vector<int> faces;
  if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() < 2) {
    return false;
  }
  MX_SURF_t first = MX_ENTITY_null;
  MX_SURF_t second = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(faces[0], first) != MX_ERROR_none ||
      ToMXApi::Face::AskSurf(faces[1], second) != MX_ERROR_none) {
    return false;
  }
  // One value grows the box, judges the edge's ends and bounds the curve replacement, so a curve
  // accepted at one step is not held to a tighter measure at the next.
  const double boxTolerance = std::max(RepairTolerance(), precision);
  MX_BOX_t box{};
  if (ToMXApi::Topol::FindBoxExtended(edge, boxTolerance, box) != MX_ERROR_none) {
    box = {-kModelHalfWidth, -kModelHalfWidth, -kModelHalfWidth,
           kModelHalfWidth,  kModelHalfWidth,  kModelHalfWidth};
  }
  std::vector<MX_CURVE_t> curves;
  // The start point goes into the search when the version uses it and it could be read; otherwise
  // the box alone limits where the surfaces are intersected.
  const int found =
      useEnd ? ToMXApi::Surf::IntersectSurfsWithBoxes(first, second, &box, &start, curves)
             : ToMXApi::Surf::IntersectSurfsInBox(first, second, &box, curves);
  if (found != MX_ERROR_none || curves.empty()) return false;
  const auto deleteAll = [&curves] {
    for (const MX_CURVE_t curve : curves) ToMXApi::Geom::DeleteSingle(curve);
    return false;
  };
  // Two curves are common, as where a plane parallel to the axis cuts a cylinder in two lines, and
  // the edge's ends can tell them apart. More than two are given up.
  if (curves.size() > 2) return deleteAll();
  MX_CURVE_t taken = curves[0];
  if (curves.size() == 2) {
    ToMXApi::Edge::VertexPair vertices{};
    std::array<MX_VECTOR_t, 2> ends{};
    bool noVertices = false;
    if (ToMXApi::Edge::AskVertices(edge, vertices) != MX_ERROR_none ||
        ToMXApi::Edge::AskVertexPositions(edge, ends, noVertices) != MX_ERROR_none) {
      return deleteAll();
    }
    const std::vector<MX_VECTOR_t> positions =
        noVertices ? std::vector<MX_VECTOR_t>{} : std::vector<MX_VECTOR_t>{ends[0], ends[1]};
    bool failed = false;
    const double d0 = MeanVertexDistance(positions, curves[0], failed);
    const double d1 = MeanVertexDistance(positions, curves[1], failed);
    if (failed) return deleteAll();
    // With a box tolerance of 0.01, mean distances of 0.5 and 0.002 take the second curve, and
    // 0.002 and 0.5 keep the first. With 0.5 and 0.3 neither lies near the ends, so both are
    // deleted.
    if (d0 > d1 && d1 < boxTolerance) {
      taken = curves[1];
    } else if (!(d0 < boxTolerance)) {
      return deleteAll();
    }
    // From here on the list holds a deleted tag, so the failures below delete the taken curve by
    // itself and must not call deleteAll.
    ToMXApi::Geom::DeleteSingle(taken == curves[0] ? curves[1] : curves[0]);
  }
  // The surfaces meet in a curve that runs whichever way they make it, and the edge will run with
  // it: one that meets the edge's end first is turned round, or the edge would run backwards.
  if (RunsAgainstEdge(edge, taken)) {
    MX_CURVE_t turned = MX_ENTITY_null;
    if (ToMXApi::Curve::MakeReversed(taken, turned) != MX_ERROR_none || turned == MX_ENTITY_null) {
      ToMXApi::Geom::DeleteSingle(taken);
      return false;
    }
    ToMXApi::Geom::DeleteSingle(taken);
    taken = turned;
  }
  // An edge without a curve has nothing to replace, so the new curve is attached to it directly.
  const int code = old != MX_ENTITY_null
                       ? ReplaceEdgeCurveUnchecked(edge, taken, boxTolerance, true)
                       : ToMXApi::Edge::ReverseAndReattach(edge, taken, true);
  if (code != MX_ERROR_none) ToMXApi::Geom::DeleteSingle(taken);
  return code == MX_ERROR_none;
}

// Once it takes an edge on it returns true whatever the repairs came to, so true means handled and
// not repaired. An edge with a curve is repaired through that curve; one without has its fin on
// the face seen to first.
bool RemoveFaceErrors::FixTolerantEdgesLegacy() {
  const MX_FACE_t face = currentFault_.entity1;
  const MX_EDGE_t edge = currentFault_.entity2;
  if (!tolerantEdgesTried_.insert(edge).second) return false;
  const double tolerance = RepairTolerance();
  MX_CURVE_t curve = MX_ENTITY_null;
  ToMXApi::Edge::AskCurve(edge, curve);
  if (curve != MX_ENTITY_null) {
    // The option is tested after the precision repair, so that repair is still tried under it,
    // while the ones that can change the curve are not.
    if (RepairEdgeAndVertexPrecision(edge, true, tolerance) == MX_ERROR_none ||
        options_->preserve_nominal_geom) {
      return true;
    }
    if (RepairEdgeByKernel(edge, tolerance) != MX_ERROR_none) {
      int rebuilt = edge;
      RebuildEdgeCurveFromFaces(rebuilt);
    }
    return true;
  }
  RecurveFinOnFace(face, edge);
  // Comes after the fin's repair, which may have raised the edge's precision or given the edge a
  // nominal curve.
  RepairEdgeAndVertexPrecision(edge, true, tolerance);
  return true;
}

// The first fin of the edge on the face gets an SP-curve on the face's own surface, or else gives
// its curve to the edge.
void RemoveFaceErrors::RecurveFinOnFace(MX_FACE_t face, MX_EDGE_t edge) {
  std::vector<int> fins;
  std::vector<int> loops;
  if (ToMXApi::Edge::AskFinsVector(edge, fins) != MX_ERROR_none ||
      ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none) {
    return;
  }
  MX_FIN_t fin = MX_ENTITY_null;
  // A fin lies on the face when its loop is one of the face's loops. An edge that the face meets
  // twice, as along a seam, has two such fins, and the first one found is taken.
  for (const MX_FIN_t candidate : fins) {
    MX_LOOP_t loop = MX_ENTITY_null;
    if (ToMXApi::Fin::AskLoop(candidate, loop) == MX_ERROR_none &&
        std::ranges::find(loops, loop) != loops.end()) {
      fin = candidate;
      break;
    }
  }
  if (fin == MX_ENTITY_null) return;
  MX_SURF_t surface = MX_ENTITY_null;
  MX_CURVE_t finCurve = MX_ENTITY_null;
  bool finSense = true;
  double precision = 0.0;
  if (ToMXApi::Face::AskSurf(face, surface) != MX_ERROR_none ||
      ToMXApi::Fin::AskOrientedCurve(fin, finCurve, finSense) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none || finCurve == MX_ENTITY_null) {
    return;
  }
  MX_SURF_t finSurface = MX_ENTITY_null;
  const bool isSPCurve = ToMXApi::Common::AskEntityClass(finCurve) == MX_CLASS_spcurve &&
                         ToMXApi::Common::AskSPCurveSurf(finCurve, finSurface) == MX_ERROR_none;
  if (isSPCurve && finSurface == surface) return;
  // A curve in parameter space can be carried over only between surfaces that are parametrised
  // alike, so the classes must match. MakeSPCurveOnSurf then measures whether the result really
  // follows the old curve.
  if (isSPCurve &&
      ToMXApi::Common::AskEntityClass(finSurface) == ToMXApi::Common::AskEntityClass(surface)) {
    MX_SPCURVE_t remade = MX_ENTITY_null;
    const double limit = std::max(kFinCurvePrecisionShare * precision, kLeastFinSlack);
    if (MakeSPCurveOnSurf(finCurve, finSense, surface, limit, remade) && remade != MX_ENTITY_null) {
      MX_INTERVAL_t interval{};
      ToMXApi::Curve::AskInterval(remade, interval);
      if (ReplaceFinCurve(fin, remade, interval) == MX_ERROR_none) return;
      ToMXApi::Geom::DeleteSingle(remade);
    }
  }
  // The steps below take geometry from the fin and loosen the edge. They share one mark, so that a
  // failure halfway does not leave the fin without its curve and the edge without a substitute.
  ScopedMark mark;
  bool laminar = false;
  bool failed = ToMXApi::Edge::IsType3701(edge, laminar) != MX_ERROR_none;
  if (!failed && laminar) {
    MX_CURVE_t nominal = MX_ENTITY_null;
    ToMXApi::Edge::AskCurveNominal(edge, nominal);
    // A laminar edge has no second fin to hold a curve, so a copy is put on the edge as its
    // nominal curve before the fin lets go of its own.
    if (nominal == MX_ENTITY_null) {
      bool positive = true;
      MX_CURVE_t copy = MX_ENTITY_null;
      // The edge runs with its positive fin, so the copy is reversed when the fin's direction and
      // the sense of its curve disagree. A positive fin with sense false needs the reversal; a
      // negative fin with sense false does not.
      failed = ToMXApi::Fin::IsPositiveBool(fin, positive) != MX_ERROR_none ||
               (positive != finSense
                    ? ToMXApi::Curve::MakeReversed(finCurve, copy)
                    : ToMXApi::Geom::CopyInPartition(finCurve, copy)) != MX_ERROR_none ||
               ToMXApi::Edge::AttachCurveNominal(edge, copy, false) != MX_ERROR_none ||
               ToMXApi::Topol::DetachGeom(fin, false) != MX_ERROR_none;
    }
  } else if (!failed) {
    failed = ToMXApi::Topol::DetachGeom(fin, false) != MX_ERROR_none;
  }
  if (!failed) {
    // A precision of 1e-5 becomes 1.1e-5.
    failed =
        ToMXApi::Edge::SetPrecision(edge, kDetachedPrecisionFactor * precision) != MX_ERROR_none;
  }
  if (failed) mark.RollBack();
}

// Copies the parameter curve of the SP-curve, turns it round if the senses differ, and lays it on
// the other surface. The result is kept if it stays within the limit of the old curve; otherwise
// newSPCurve is null and the call returns false.
bool RemoveFaceErrors::MakeSPCurveOnSurf(int spcurve, bool sameSense, int surface, double limit,
                                         int& newSPCurve) {
  newSPCurve = MX_ENTITY_null;
  MX_BCURVE_t basis = MX_ENTITY_null;
  MX_SURF_t own = MX_ENTITY_null;
  if (ToMXApi::Common::AskSPCurveValues(spcurve, basis, own) != MX_ERROR_none ||
      ToMXApi::Common::AskEntityClass(own) != ToMXApi::Common::AskEntityClass(surface)) {
    return false;
  }
  MX_CURVE_t copy = MX_ENTITY_null;
  if (ToMXApi::Geom::CopyInPartition(basis, copy) != MX_ERROR_none) return false;
  MX_CURVE_t reversed = MX_ENTITY_null;
  if (!sameSense) {
    if (ToMXApi::Curve::MakeReversed(copy, reversed) != MX_ERROR_none) {
      ToMXApi::Geom::DeleteSingle(copy);
      return false;
    }
  }
  const MX_CURVE_t parameterCurve = sameSense ? copy : reversed;
  ScopedMark mark(MarksSPCurveRemake(version_));
  if (MarksSPCurveRemake(version_) && !mark.Exists()) {
    ToMXApi::Geom::DeleteSingle(copy);
    if (reversed != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(reversed);
    return false;
  }
  if (ToMXApi::Common::CreateSPCurveOn(surface, parameterCurve, newSPCurve, false) !=
      MX_ERROR_none) {
    newSPCurve = MX_ENTITY_null;
    // The copies were made before the mark, so rolling back does not remove them and they are
    // deleted by hand.
    ToMXApi::Geom::DeleteSingle(copy);
    if (reversed != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(reversed);
    mark.RollBack();
    return false;
  }
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(spcurve, interval);
  const double deviation =
      MaxDeviationFromGeom(spcurve, interval, newSPCurve, kDeviationSamples, false, 0);
  // With a limit of 2e-6 the slack of 1e-8 lets a deviation of 2.005e-6 pass, while 2.02e-6 is
  // refused.
  const bool kept = deviation < limit + kDeviationSlack;
  if (!kept) {
    ToMXApi::Geom::DeleteSingle(newSPCurve);
    newSPCurve = MX_ENTITY_null;
    mark.RollBack();
  }
  // After a reversal the first copy is left over, since the new SP-curve was made from the
  // reversed one. Without a reversal the copy is itself the parameter curve that was handed over.
  if (reversed != MX_ENTITY_null) ToMXApi::Geom::DeleteSingle(copy);
  return kept;
}

// The total counts the fins whose curve is an SP-curve, and the result counts those of them that
// lie on the given surface. Of five fins, four with SP-curves and three of these on the surface,
// it returns 3 and a total of 4.
int RemoveFaceErrors::CountFinsOnSurf(std::vector<int> fins, int surface, int& total) {
  total = 0;
  int onSurface = 0;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Fin::AskCurve(fin, curve) != MX_ERROR_none || curve == MX_ENTITY_null ||
        ToMXApi::Common::AskEntityClass(curve) != MX_CLASS_spcurve ||
        ToMXApi::Common::AskSPCurveSurf(curve, surf) != MX_ERROR_none) {
      continue;
    }
    ++total;
    // Surfaces are compared by tag, so an identical surface under another tag is not counted.
    if (surf == surface) ++onSurface;
  }
  return onSurface;
}

int RemoveFaceErrors::CountFaceFinsOnSurf(int face, int surface, int& total) {
  std::vector<int> fins;
  ToMXApi::Face::AskFinsVector(face, fins);
  // An empty list gives 0 with a total of 0, so a caller that wants a share must test the total
  // before dividing by it.
  return CountFinsOnSurf(std::move(fins), surface, total);
}

}  // namespace mendrix
