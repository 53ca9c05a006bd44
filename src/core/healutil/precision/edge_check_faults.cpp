/*
 * Repairs an edge by resetting its precision and, where that does not settle it, by growing the
 * precision towards a tolerance. FixEdgeCheckFaults tries the plain reset first and then drives an
 * EdgeGrowth under a mark: RecordVertices, GrowEdge, GrowVertices, Verify, in that order. The
 * recorded vertex state is what later growth is measured against, so it has to be taken before the
 * edge changes. A failed growth or verification rolls back everything done since the mark. The
 * version argument selects between older and newer behaviour at many of the steps.
 */
#include "core/healutil/precision/edge_check_faults.h"

#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>
#include <vormel/faults.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/util/geometry/spheres.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/fault_record.h"
#include "kernel/fin/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

using namespace ToMXApi;

constexpr std::array kGrowthShares{1.0, 0.75, 0.5, 0.25, 0.125, 0.0625};
constexpr double kOlderGrowthFactor = 3.0;
// A vertex grown beyond this many times its old precision is optimised again.
constexpr double kVertexGrowthLimit = 3.0, kOlderVertexGrowthLimit = 9.0;
// Corners of a face where its boundary touches itself that the vertex can take in.
constexpr std::size_t kMostAcceptedFaults = 2;

bool KeepsOnlyDoneResets(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }
bool GivesUpWithoutExactCurve(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }
bool ResetsOnOneSurface(int version) { return IsVersionAtLeast(version, Release(36, 1, 5)); }
bool GrowsByShares(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool RejectsDistantCorners(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
// Unlike the switches above, this one is on for versions before its release and off from it
// onwards.
bool OptimisesCornerVertices(int version) { return !IsVersionAtLeast(version, Release(26, 0, 0)); }

// A vertex as it was before the edge grew. CoverFaceCorners later overwrites position and
// precision with the present values.
struct VertexRecord {
  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_VECTOR_t position{};
  double precision = 0.0;
};

// Holds one growth attempt on one edge. It sets no mark itself, so after a false from any step the
// caller has to roll back.
class EdgeGrowth {
 public:
  EdgeGrowth(MX_EDGE_t edge, double tolerance, int version, bool finVariant)
      : edge_(edge), tolerance_(tolerance), version_(version), finVariant_(finVariant) {}

  bool RecordVertices() {
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    if (Edge::AskVertexPair(edge_, start, end) != MX_ERROR_none) return false;
    for (const MX_VERTEX_t vertex : {start, end}) {
      if (vertex == MX_ENTITY_null || (vertex == end && end == start)) continue;
      VertexRecord& record = vertices_.emplace_back(VertexRecord{.vertex = vertex});
      if (Vertex::AskPrecisionAndPosition(vertex, record.position, record.precision) !=
          MX_ERROR_none)
        return false;
    }
    return true;
  }

  // The outcome of the earlier reset matters to the older stepwise growth alone; growth by shares
  // starts afresh.
  bool GrowEdge(double precision, MX_RESET_t outcome) {
    return GrowsByShares(version_) ? GrowByShares(precision) : GrowByThirds(precision, outcome);
  }

  // Returns nothing, because a vertex that cannot be adjusted does not end the attempt. In the
  // older behaviour a vertex recorded at 1e-5 is optimised again once it exceeds 9e-5.
  void GrowVertices() {
    if (GrowsByShares(version_)) {
      CoverCurveEnds();
      return;
    }
    for (const VertexRecord& record : vertices_) {
      double present = 0.0;
      if (Vertex::AskPrecision(record.vertex, present) == MX_ERROR_none &&
          present > kOlderVertexGrowthLimit * record.precision)
        Vertex::OptimiseAndSetPrecision(record.vertex);
    }
  }

  bool Verify() {
    int edgeFaults = 0;
    if (Edge::CountFaults(edge_, edgeFaults, /*thorough=*/false) != MX_ERROR_none || edgeFaults > 0)
      return true;
    std::vector<int> faces;
    if (Edge::AskFacesVector(edge_, faces) != MX_ERROR_none) return false;
    // Growing the edge can disturb any face beside it, so one face whose corners cannot be covered
    // fails the whole attempt.
    for (const MX_FACE_t face : faces) {
      if (!CoverFaceCorners(face)) return false;
    }
    return true;
  }

 private:
  MX_RESET_METHOD_t GrowthMethod() const {
    return finVariant_ ? MX_RESET_METHOD_recompute : MX_RESET_METHOD_nominal_first;
  }

  // True says that the call went through, not that the precision was reset; callers have to look
  // at the outcome as well.
  bool Reset(MX_RESET_METHOD_t method, MX_RESET_t& outcome) const {
    return Edge::ResetPrecision(edge_, outcome, method, /*requireReset=*/false) == MX_ERROR_none;
  }

  bool GrowByShares(double precision) {
    bool accepted = false;
    // The shares are tried on SetPrecision alone, and the first one accepted is kept. The reset
    // below then runs once, and its failure does not lead back to a smaller share.
    for (const double share : kGrowthShares) {
      if (Edge::SetPrecision(edge_, precision + (tolerance_ - precision) * share) ==
          MX_ERROR_none) {
        accepted = true;
        break;
      }
    }
    MX_RESET_t outcome = MX_RESET_not_done;
    return accepted && Reset(GrowthMethod(), outcome) && outcome == MX_RESET_done;
  }

  bool GrowByThirds(double precision, MX_RESET_t outcome) {
    const MX_RESET_METHOD_t trial =
        finVariant_ ? MX_RESET_METHOD_intersect : MX_RESET_METHOD_nominal_first;
    // Counts the whole triplings that fit under the tolerance; both values must be above zero for
    // the logarithms. From 1e-5 to 1e-3 the ratio is 100, its logarithm to base 3 is about 4.19,
    // and four steps reach 3e-5, 9e-5, 2.7e-4 and 8.1e-4.
    const int steps = static_cast<int>((std::log(tolerance_) - std::log(precision)) /
                                       std::log(kOlderGrowthFactor));
    // Stops at the first precision whose reset is done, so the edge grows no further than this
    // series requires. A tolerance below the precision gives no steps.
    for (int step = 0; step < steps && outcome != MX_RESET_done; ++step) {
      precision *= kOlderGrowthFactor;
      if (Edge::SetPrecision(edge_, precision) != MX_ERROR_none || !Reset(trial, outcome)) {
        // A failed call may leave the outcome unusable, so it is set back, and the attempt at the
        // full tolerance still follows.
        outcome = MX_RESET_not_done;
        break;
      }
    }
    if (outcome != MX_RESET_done) {
      // Covers the remainder that the truncated step count left: in the example, from 8.1e-4 up to
      // 1e-3. The precision is never lowered here.
      if (tolerance_ > precision) Edge::SetPrecision(edge_, tolerance_);
      if (!Reset(GrowthMethod(), outcome)) outcome = MX_RESET_not_done;
    }
    // The fin variant has tried the intersect and recompute methods by now, so the nominal-first
    // method is its last resort.
    if (finVariant_ && outcome != MX_RESET_done && !Reset(MX_RESET_METHOD_nominal_first, outcome))
      return false;
    return outcome == MX_RESET_done;
  }

  // Each vertex that has not shrunk takes in its end of the new curve.
  void CoverCurveEnds() {
    MX_CURVE_t curve = MX_ENTITY_null;
    std::array<MX_VECTOR_t, 2> ends{};
    bool sense = true;
    if (Edge::AskGeometryCurveSense(edge_, curve, ends, sense) != MX_ERROR_none) return;
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    if (Edge::AskVertexPair(edge_, start, end) != MX_ERROR_none) return;
    for (const VertexRecord& record : vertices_) {
      const bool isStart = record.vertex == start;
      // The ends are in curve order, so a reversed edge swaps them: the start vertex takes ends[0]
      // with sense true and ends[1] with sense false.
      const MX_VECTOR_t& curveEnd = ends[isStart == sense ? 0 : 1];
      double present = 0.0;
      if (Vertex::AskPrecision(record.vertex, present) != MX_ERROR_none ||
          present < record.precision)
        continue;
      MX_VECTOR_t centre{};
      double radius = 0.0;
      // The sphere is built around the recorded position and precision, not the present ones, so
      // whatever the kernel added to the vertex during the growth is not carried over.
      if (!EnclosingSphereOfTwo(record.position, record.precision, curveEnd, kLinearResolution,
                                centre, radius))
        return;
      // The vertex is optimised in two cases: when the kernel refuses the new sphere, and when it
      // accepts one more than three times the recorded precision, such as 4e-5 after 1e-5.
      if (Vertex::SetPrecisionAndMove(record.vertex, centre, radius) != MX_ERROR_none ||
          radius > kVertexGrowthLimit * record.precision)
        Vertex::OptimiseAndSetPrecision(record.vertex);
    }
  }

  // Looks both ways along the loop, because a fault may name the two fins in either order.
  bool AreLoopNeighbours(MX_FIN_t first, MX_FIN_t second) const {
    MX_FIN_t next = MX_ENTITY_null, previous = MX_ENTITY_null;
    return (Fin::AskNextInLoop(first, next) == MX_ERROR_none && next == second) ||
           (Fin::AskPreviousInLoop(first, previous) == MX_ERROR_none && previous == second);
  }

  // Before 16.1 no fault is accepted. From there a boundary crossing passes between any two fins,
  // and from 28.0 only between fins that follow each other in a loop.
  bool IsAcceptedCorner(const FaultRecord& fault) const {
    if (!GrowsByShares(version_) || fault.token != MX_FAULT_boundary_crosses) return false;
    return AreLoopNeighbours(fault.entity1, fault.entity2) || !RejectsDistantCorners(version_);
  }

  // The face may only touch itself at corners of neighbouring fins, which a vertex then holds.
  bool CoverFaceCorners(MX_FACE_t face) {
    std::vector<FaultRecord> faults;
    if (Face::CheckFaultsByVersion(face, faults) != MX_ERROR_none ||
        faults.size() > kMostAcceptedFaults)
      return false;
    // All faults are judged before the first vertex moves, so one unacceptable fault ends the
    // attempt without further edits.
    for (const FaultRecord& fault : faults) {
      if (!IsAcceptedCorner(fault)) return false;
    }
    if (faults.empty()) return true;
    // GrowVertices or an earlier face may have moved the vertices, so they are asked again before
    // distances to the corners are measured.
    for (VertexRecord& record : vertices_) {
      if (Vertex::AskPrecisionAndPosition(record.vertex, record.position, record.precision) !=
          MX_ERROR_none)
        return false;
    }
    for (const FaultRecord& fault : faults) {
      if (!CoverCorner(fault.point)) return false;
    }
    return true;
  }

  bool CoverCorner(const MX_VECTOR_t& corner) {
    if (vertices_.empty()) return false;
    // The end vertex on a tie.
    const VertexRecord* nearest = &vertices_.back();
    // Squared distances order the same way as distances and need no root.
    if (vertices_.size() == 2 && DistanceSquared(corner, vertices_[0].position) <
                                     DistanceSquared(corner, vertices_[1].position))
      nearest = &vertices_[0];
    MX_VECTOR_t centre{};
    double radius = 0.0;
    // The radius is held against the tolerance before the vertex is touched, so a corner that lies
    // too far out leaves it as it was. CoverCurveEnds applies no such limit.
    if (!EnclosingSphereOfTwo(nearest->position, nearest->precision, corner, kLinearResolution,
                              centre, radius) ||
        radius > tolerance_ ||
        Vertex::SetPrecisionAndMove(nearest->vertex, centre, radius) != MX_ERROR_none)
      return false;
    if (OptimisesCornerVertices(version_) && radius > kVertexGrowthLimit * nearest->precision)
      Vertex::OptimiseAndSetPrecision(nearest->vertex);
    return true;
  }

  const MX_EDGE_t edge_;
  const double tolerance_;
  const int version_;
  const bool finVariant_;
  // Filled start before end; CoverCorner relies on this order when it takes the last record as the
  // end vertex.
  std::vector<VertexRecord> vertices_;
};

// Compares surface tags, so two separate surfaces of identical shape do not count as one. A failed
// query, as for an edge without two faces, also gives false.
bool HaveOneSurface(MX_EDGE_t edge) {
  MX_FACE_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  MX_SURF_t firstSurf = MX_ENTITY_null, secondSurf = MX_ENTITY_null;
  return Edge::AskTwoFaces(edge, first, second) == MX_ERROR_none &&
         Face::AskSurf(first, firstSurf) == MX_ERROR_none &&
         Face::AskSurf(second, secondSurf) == MX_ERROR_none && firstSurf == secondSurf;
}

}  // namespace

bool FixEdgeCheckFaults(MX_EDGE_t edge, bool checkEdgeType, double tolerance, int version) {
  bool finVariant = false;
  // The fin variant is used just when the caller asks for the type check and the edge turns out
  // not to be a one-fin edge; it changes which reset methods are tried.
  if (checkEdgeType) {
    bool oneFin = false;
    if (Edge::IsType3701(edge, oneFin) != MX_ERROR_none) return false;
    finVariant = !oneFin;
  }
  MX_RESET_t outcome = MX_RESET_not_done;
  // This first reset runs before the mark is set, so the rollback at the end does not undo it.
  if (Edge::ResetPrecision(edge, outcome,
                           finVariant ? MX_RESET_METHOD_intersect : MX_RESET_METHOD_nominal_first,
                           KeepsOnlyDoneResets(version)) != MX_ERROR_none)
    return false;
  if (outcome == MX_RESET_done) return true;
  if (outcome == MX_RESET_refused) return false;
  // Older versions go on to grow the edge in this case instead of giving up.
  if (outcome == MX_RESET_no_exact_curve && GivesUpWithoutExactCurve(version)) return false;
  // A surface has no intersection curve with itself, so the nominal-first reset is tried instead,
  // and its outcome is final: such an edge is never grown.
  if (finVariant && ResetsOnOneSurface(version) && HaveOneSurface(edge)) {
    return Edge::ResetPrecision(edge, outcome, MX_RESET_METHOD_nominal_first,
                                /*requireReset=*/true) == MX_ERROR_none &&
           outcome == MX_RESET_done;
  }

  // A failed query is no success: the edge has not been touched.
  double precision = 0.0;
  if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) return false;
  if (precision >= tolerance && !finVariant) return true;
  EdgeGrowth growth(edge, tolerance, version, finVariant);
  if (!growth.RecordVertices()) return false;

  // Set after RecordVertices, which merely asks, and before the first edit of the growth.
  ScopedMark mark;
  bool succeeded = growth.GrowEdge(precision, outcome);
  if (succeeded) {
    growth.GrowVertices();
    succeeded = growth.Verify();
  }
  if (!succeeded) mark.RollBack();
  return succeeded;
}

}  // namespace mendrix
