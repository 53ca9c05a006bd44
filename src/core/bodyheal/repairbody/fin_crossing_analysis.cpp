// How the four fins at the two fault vertices lie around them, how far two close fins run along
// each other, and the small tests on the face's loops that the fin repairs make first.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include <vormel/face_geometry.h>

#include "api/version.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/healutil/chaining/curve_chaining.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/spheres.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/split.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

constexpr int kLengthPoints = 10;
constexpr double kVertexSearchReach = 2.0;  // times the tolerance, for a vertex near the point
// Taken of the full diagonal of the box around a loop. With half extents 3, 4 and 0 the half
// diagonal is 5, the full one 10 and the limit 3.3, so a vertex of precision 4 counts as large and
// one of precision 3 does not.
constexpr double kLargePrecisionShare = 0.33;
constexpr int kLargePrecisionSamples = 5000;
constexpr double kLoopSampleTolerance = 1e-6;
constexpr int kLoopClassSamples = 500;
constexpr double kLoopBoxEnlargement = 0.5;

// Each of these gates turns a branch on from one release upwards. Moving a release number changes
// the result for callers that run under an older version.
bool PairsRingFins(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }
bool JudgesShortFins(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }
bool WidensTrace(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }
bool SharesNextFin(int version) { return IsVersionAtLeast(version, Release(31, 1, 3)); }
bool KeepsUnsplitFin(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
bool RetriesSplitWider(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }
bool NestsLoopsByBox(int version) { return IsVersionAtLeast(version, Release(37, 1, 8)); }

bool IsPositive(MX_FIN_t fin) {
  bool positive = false;
  ToMXApi::Fin::IsPositiveBool(fin, positive);
  return positive;
}

// Distance from the centre of the box to a corner. A caller that wants the full diagonal must
// double it.
double HalfDiagonal(const VHL_NonAlignedBox& box) {
  const auto& h = box.halfExtents;
  return std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
}

// The two fins at the fault vertex, the one arriving first. False when the vertex is no end of the
// fin.
bool FinsAtVertex(MX_FIN_t fin, MX_VERTEX_t vertex, MX_FIN_t partner, int version, MX_FIN_t& first,
                  MX_FIN_t& second) {
  if (vertex == MX_ENTITY_null) return false;
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  if (ToMXApi::Fin::AskVerticesInDirection(fin, start, end) != MX_ERROR_none) return false;
  MX_FIN_t previous = MX_ENTITY_null, next = MX_ENTITY_null;
  if (ToMXApi::Fin::AskPreviousInLoop(fin, previous) != MX_ERROR_none ||
      ToMXApi::Fin::AskNextInLoop(fin, next) != MX_ERROR_none)
    return false;
  // A ring fin both arrives at and leaves its single vertex, so the vertex alone can't tell which
  // neighbour belongs to the pair. The partner decides: in a loop p, r, q with ring r, partner q
  // gives (p, r) and any other partner gives (r, q).
  if (start == end && PairsRingFins(version)) {
    first = next == partner ? previous : fin;
    second = next == partner ? fin : next;
  } else if (vertex == end) {
    // Under versions without the ring rule a ring fin lands here too, because its end matches
    // before its start is looked at, and so it is paired with the next fin.
    first = fin;
    second = next;
  } else if (vertex == start) {
    first = previous;
    second = fin;
  } else {
    return false;
  }
  return true;
}

// A nearest point that falls on a vertex names that vertex as its sub-entity, while one inside the
// edge does not.
bool IsVertexAt(const MX_RANGE_end_t& end) {
  return end.sub_entity != MX_ENTITY_null &&
         ToMXApi::Common::AskEntityClass(end.sub_entity) == MX_CLASS_vertex;
}

bool SampleLoopOfFin(MX_FIN_t fin, double tolerance, int version, bool trim, int budget,
                     std::vector<MX_VECTOR_t>& points) {
  MX_LOOP_t loop = MX_ENTITY_null;
  return ToMXApi::Fin::AskLoop(fin, loop) == MX_ERROR_none &&
         SampleLoopPoints(loop, tolerance, points, version,
                          {.trimAtVertices = trim, .budget = budget});
}

}  // namespace

// Slots 0 and 1 hold the fins at vertex1, slots 2 and 3 those at vertex2, the arriving fin in the
// even slot. The four are ordered around a sphere about both vertices. The status then comes from
// which fins run together, and the kind from their order. The result is reset first, so nothing
// from an earlier call survives a failure.
bool KW_RepairBody::AnalyseFinCrossing(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                                       MX_VERTEX_t vertex2, FinCrossing& crossing, bool wantPairs) {
  crossing = {};
  std::array<MX_FIN_t, 4> f{};
  if (!FinsAtVertex(fin1, vertex1, fin2, version, f[0], f[1]) ||
      !FinsAtVertex(fin2, vertex2, fin1, version, f[2], f[3]))
    return false;
  // FinsAtVertex puts the fin it was asked about in one of its two slots, so when the first slot
  // holds another fin, the second one must hold this one.
  const int index1 = f[0] == fin1 ? 0 : 1;
  const int index2 = f[2] == fin2 ? 2 : 3;

  std::array<double, 4> lengths{};
  for (int i = 0; i < 4; ++i) {
    // A length that can't be measured becomes zero, so under the short fin rule such a fin counts
    // as too short for any positive radius.
    if (!FinPolylineLength(f[i], lengths[i], kLengthPoints)) lengths[i] = 0.0;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  MX_VECTOR_t position1{}, position2{}, centre{};
  double precision1 = 0.0, precision2 = 0.0, radius = 0.0;
  if (ToMXApi::Fin::AskOrientedSurf(fin1, surf, sense) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecisionAndPosition(vertex1, position1, precision1) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecisionAndPosition(vertex2, position2, precision2) != MX_ERROR_none ||
      !EnclosingSphereOfTwo(position1, precision1, position2, precision2, centre, radius))
    return false;
  // A fin shorter than the radius may not get out of the sphere, and then has no place in an order
  // around it. This is the one failure that writes the validity, which lets a caller tell it from
  // the others.
  if (JudgesShortFins(version) &&
      std::any_of(lengths.begin(), lengths.end(), [&](double l) { return l < radius; })) {
    crossing.validity = 0;
    return false;
  }

  std::array<int, 4> order{0, 1, 2, 3}, groups{0, 1, 2, 3};
  // The flags follow the slots: arriving fins are true and leaving fins false, so that each curve
  // is read relative to the fault whichever way its fin runs.
  if (!OrderFinCurves(f, {true, false, true, false}, surf, centre, radius, order, groups)) {
    return false;
  }
  // Swapping the second and fourth entries reverses the turn and keeps the first fin in front: 0,
  // 1, 2, 3 becomes 0, 3, 2, 1. Without it, a face whose sense is against its surface would get
  // the mirrored kind.
  if (!sense) std::swap(order[1], order[3]);

  // Fins that run together share a representative, so the number of distinct values is the number
  // of separate directions. Two directions can be split three to one, which gives status 3, or two
  // to two, which gives status 4.
  std::map<int, int> members;
  for (const int g : groups) ++members[g];
  int status = 0;
  switch (members.size()) {
    case 4: status = 0; break;
    case 3: status = 1; break;
    case 1: status = 6; break;
    default:
      status =
          std::any_of(members.begin(), members.end(), [](auto m) { return m.second == 3; }) ? 3 : 4;
      break;
  }
  // Statuses 2 and 5 single out fins that run together with the other fin of their own vertex.
  // Groups 0, 0, 2, 3 turn status 1 into 2, and groups 0, 0, 2, 2 turn 4 into 5, while 0, 1, 1, 0
  // stays at 4.
  const bool joined01 = groups[0] == groups[1], joined23 = groups[2] == groups[3];
  if (status == 1 && (joined01 || joined23)) status = 2;
  if (status == 4 && joined01 && joined23) status = 5;
  crossing.status = status;

  const std::array<int, 3> rest{order[1], order[2], order[3]};
  const auto is = [&](int a, int b, int c) { return rest == std::array<int, 3>{a, b, c}; };
  // In kinds 0 and 1 the two fins of each vertex are neighbours around the sphere. In kinds 2 and
  // 3 they alternate with those of the other vertex, so the two paths cross. The orders 1, 3, 2
  // and 2, 3, 1 leave the kind at its reset value.
  if (status == 0 && order[0] == 0) {
    if (is(1, 2, 3)) crossing.kind = 1;
    if (is(3, 2, 1)) crossing.kind = 0;
    if (is(2, 1, 3)) crossing.kind = 2;
    if (is(3, 1, 2)) crossing.kind = 3;
  } else if ((status == 1 || status == 2) && order[0] == 0) {
    // Two fins that run together have no reliable order between them, so each test accepts both.
    // With 0 and 3 together, 0, 1, 2, 3 may as well be 3, 1, 2, 0, which read from fin 0 is 0, 3,
    // 1, 2; both give kind 1. If the joined pair is 0 and 2 or 1 and 3, no test applies and the
    // kind is left as reset.
    bool a = false, b = false;
    if (groups[0] == groups[3]) {
      a = is(1, 2, 3) || is(3, 1, 2);
      b = is(3, 2, 1) || is(2, 1, 3);
    } else if (groups[1] == groups[2]) {
      a = is(1, 2, 3) || is(2, 1, 3);
      b = is(3, 2, 1) || is(3, 1, 2);
    } else if (joined23) {
      a = is(1, 2, 3) || is(1, 3, 2);
      b = is(3, 2, 1) || is(2, 3, 1);
    } else if (joined01) {
      a = is(1, 2, 3) || is(2, 3, 1);
      b = is(3, 2, 1) || is(1, 3, 2);
    }
    if (a != b) crossing.kind = a ? 1 : 0;
  }

  if (wantPairs) {
    // When the two faulty fins run together they are each other's partner. Otherwise each gets the
    // first other fin of its own group, or null if it runs alone. Groups 0, 1, 1, 0 with the
    // faulty fins in slots 0 and 2 give slot 3 as partner to the first and slot 1 to the second.
    if (groups[index1] == groups[index2]) {
      crossing.pairedFin1 = fin2;
      crossing.pairedFin2 = fin1;
    } else {
      const auto partnerOf = [&](int index) {
        for (int i = 0; i < 4; ++i) {
          if (i != index && groups[i] == groups[index]) return f[i];
        }
        return MX_FIN_t{MX_ENTITY_null};
      };
      crossing.pairedFin1 = partnerOf(index1);
      crossing.pairedFin2 = partnerOf(index2);
    }
  }
  return true;
}

// On success, order lists the slots in sequence around the sphere and groups gives each slot the
// representative of the fins it runs with. On failure both arrays are left untouched.
bool KW_RepairBody::OrderFinCurves(const std::array<MX_FIN_t, 4>& fins,
                                   const std::array<bool, 4>& forwards, MX_SURF_t surf,
                                   const MX_VECTOR_t& centre, double radius,
                                   std::array<int, 4>& order, std::array<int, 4>& groups) {
  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<double> precisions;
  std::vector<bool> reversed;
  for (int i = 0; i < 4; ++i) {
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    double precision = 0.0;
    if (ToMXApi::Fin::AskOrientedGeometry(fins[i], curve, interval, sense) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdgePrecision(fins[i], precision) != MX_ERROR_none)
      continue;
    curves.push_back(curve);
    intervals.push_back(interval);
    precisions.push_back(precision);
    // A curve that runs away from the fault at its start.
    reversed.push_back(sense != forwards[i]);
  }
  // A fin whose geometry can't be read was skipped above, which shifts the later ones down.
  // Positions in the vectors equal slot numbers only when all four are present, so anything less
  // has to stop here.
  if (curves.size() < 4) return false;
  std::vector<int> found, representatives;
  if (ChainCurveSegments(version, curves, intervals, precisions, reversed, centre, radius, surf,
                         found, &representatives) == kChainUndecided ||
      found.size() != 4 || representatives.size() != 4)
    return false;
  std::copy(found.begin(), found.end(), order.begin());
  std::copy(representatives.begin(), representatives.end(), groups.begin());
  return true;
}

// One side walks back through the loop from the backward fin, the other forwards from the forward
// fin, for as long as the two stay close. The trace receives the last fin on each side, the
// largest gap met on the steps that record one, and whether the two sides met. The caller's fins
// change only when the final split replaces a starting fin.
bool KW_RepairBody::TraceCloseFins(MX_FIN_t& forwardFin, MX_FIN_t& backwardFin,
                                   CloseFinTrace& trace) {
  trace = {};
  MX_FIN_t a = backwardFin, b = forwardFin;
  double precisionA = 0.0, precisionB = 0.0;
  if (ToMXApi::Fin::AskEdgePrecision(a, precisionA) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdgePrecision(b, precisionB) != MX_ERROR_none)
    return false;
  const double startTolerance = WidensTrace(version) ? precisionA + precisionB + tolerance : 0.0;
  bool close = false;
  double distance = 0.0;
  if (!AreFinEdgesClose(a, b, close, startTolerance, nullptr, &distance) || !close) return false;
  trace.gap = distance;
  const MX_FIN_t startA = a, startB = b;

  while (true) {
    MX_FIN_t previousA = MX_ENTITY_null, nextB = MX_ENTITY_null;
    if (ToMXApi::Fin::AskPreviousInLoop(a, previousA) != MX_ERROR_none ||
        ToMXApi::Fin::AskNextInLoop(b, nextB) != MX_ERROR_none)
      return false;
    // Coming back to its own starting fin means that a side has gone right round the loop, which
    // ends the walk without marking it closed.
    if (previousA == startA || nextB == startB) break;
    // The two sides have met, so the whole stretch between them is close. In a loop 0, 1, 2, 3
    // with back at 0 and forward at 1, one double step leads to 3 and 2, which are neighbours, and
    // the trace is closed.
    if (previousA == b || nextB == a || a == b) {
      trace.closed = true;
      break;
    }
    bool closeAB = false, closeANext = false, closeBPrevious = false, closeBoth = false;
    double dAB = 0.0, dANext = 0.0, dBPrevious = 0.0, dBoth = 0.0;
    MX_FIN_t nearer = MX_ENTITY_null;
    if (!AreFinEdgesClose(a, b, closeAB, 0.0, &nearer, &dAB) ||
        !AreFinEdgesClose(a, nextB, closeANext, 0.0, nullptr, &dANext) ||
        !AreFinEdgesClose(b, previousA, closeBPrevious, 0.0, nullptr, &dBPrevious))
      return false;
    // When one single fin lies ahead of both sides, there is no outer pair to compare. Skipping
    // the test leaves closeBoth false, so at most one side can take that fin.
    if (!(previousA == nextB && SharesNextFin(version)) &&
        !AreFinEdgesClose(previousA, nextB, closeBoth, 0.0, nullptr, &dBoth))
      return false;
    if (!closeAB) return false;
    // If the test names one fin of the current pair, only that side moves on, and the new pair is
    // judged afresh in the next round.
    if (nearer != MX_ENTITY_null) {
      if (nearer == a) {
        a = previousA;
      } else {
        b = nextB;
      }
      continue;
    }
    // A double step is preferred. Failing that, a single side moves when just its own next fin
    // lies close to the fin opposite.
    if (closeBoth) {
      a = previousA;
      b = nextB;
      trace.gap = std::max(trace.gap, dBoth);
    } else if (!closeANext) {
      if (!closeBPrevious) break;
      a = previousA;
      trace.gap = std::max(trace.gap, dBPrevious);
    } else {
      // Both single steps are possible but the outer pair is apart, so nothing says which side
      // should go first, and the walk ends here.
      if (closeBPrevious) break;
      b = nextB;
      trace.gap = std::max(trace.gap, dANext);
    }
  }
  // The step below may split a fin and put the other part in its place. Remembering where the walk
  // stopped shows whether that fin was one the caller passed in, in which case the caller's
  // reference has to follow.
  const MX_FIN_t walkedA = a, walkedB = b;
  if (!StepCloseFin(a, b, -1, 1)) return false;
  if (walkedA == startA) backwardFin = a;
  if (walkedB == startB) forwardFin = b;
  trace.backwardEnd = a;
  trace.forwardEnd = b;
  return true;
}

// Makes two close fins stop level with each other. The outer end of each is projected onto the
// other fin, and where just one of them falls inside an edge, that edge is split there. A fin
// reference may therefore name a different fin afterwards.
bool KW_RepairBody::StepCloseFin(MX_FIN_t& finA, MX_FIN_t& finB, int directionA, int directionB) {
  // The outer end of each fin: its start when it walked backwards, its end when forwards.
  const auto outerEnd = [](MX_FIN_t fin, int direction, MX_VERTEX_t& vertex) {
    return ToMXApi::Fin::AskEndVertex(fin, direction > 0, vertex) == MX_ERROR_none;
  };
  MX_VERTEX_t endA = MX_ENTITY_null, endB = MX_ENTITY_null;
  if (!outerEnd(finA, directionA, endA) || !outerEnd(finB, directionB, endB)) return false;
  bool joined = false;
  if (endA != MX_ENTITY_null && endB != MX_ENTITY_null &&
      ToMXApi::Vertex::AreWithinPrecisions(endA, endB, joined, 0.0) != MX_ERROR_none)
    return false;
  // Equal ends include the case where both are null, so two fins without end vertices need no cut.
  if (joined || endA == endB) return true;

  struct Projection {
    MX_FIN_t* onto;
    bool fromStart;
    MX_VECTOR_t position;
  };
  std::vector<Projection> remaining;
  for (const auto& [vertex, direction, other] :
       {std::tuple{endA, directionA, &finB}, std::tuple{endB, directionB, &finA}}) {
    if (vertex == MX_ENTITY_null) continue;
    MX_VECTOR_t position{};
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_RANGE_record_t nearest{};
    if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdge(*other, edge) != MX_ERROR_none ||
        ToMXApi::Topol::RangeVector(edge, position, nearest) != MX_ERROR_none)
      return false;
    if (IsVertexAt(nearest.end)) continue;
    remaining.push_back({other, direction < 0, nearest.end.position});
  }
  if (remaining.empty()) return true;
  // Each end falls inside the other fin, so no single cut would bring the ends level.
  if (remaining.size() > 1) return false;
  const Projection& cut = remaining.front();
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_FIN_t newFin = MX_ENTITY_null;
  const int code =
      ToMXApi::Fin::SplitAtNeighbour(*cut.onto, cut.position, tolerance, newVertex, newFin);
  // The position already coincides with a vertex, so there is nothing to split and the fins count
  // as level.
  if (code == MX_ERROR_point_on_vertex) return true;
  if (code != MX_ERROR_none) return false;
  // The part to keep is the one that ran along the other fin. With the first fin walking back and
  // the second forwards, a cut in the second sets fromStart: a positive fin stays and a negative
  // one is replaced by the new fin. A cut in the first fin works the other way round.
  if (IsPositive(*cut.onto) != cut.fromStart && newFin != MX_ENTITY_null) *cut.onto = newFin;
  return true;
}

// Gives each fin a vertex at the point. A vertex that was passed in is kept and at most the fin is
// moved; a missing one is found or made by splitting the fin. The body may already have been
// changed when this returns false.
bool KW_RepairBody::AdjustFaultFins(const MX_VECTOR_t& point, MX_FIN_t& fin1, MX_FIN_t& fin2,
                                    MX_VERTEX_t& vertex1, MX_VERTEX_t& vertex2, bool keepFins) {
  double precision1 = 0.0, precision2 = 0.0;
  if (ToMXApi::Fin::AskEdgePrecisionValue(fin1, point, precision1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdgePrecisionValue(fin2, point, precision2) != MX_ERROR_none)
    return false;
  const double distance = precision1 + precision2;
  bool result = true;
  const auto adjust = [&](MX_FIN_t& fin, MX_VERTEX_t& vertex, bool second) {
    if (vertex != MX_ENTITY_null) {
      MX_VERTEX_t end = MX_ENTITY_null;
      if (ToMXApi::Fin::AskEndVertex(fin, true, end) != MX_ERROR_none) {
        result = false;
        return;
      }
      // A vertex that is not at the end of the fin is taken to be at its start, so the previous
      // fin is the one that arrives there. With keepFins the fin stays as passed.
      if (keepFins || vertex == end) return;
      MX_FIN_t previous = MX_ENTITY_null;
      if (ToMXApi::Fin::AskPreviousInLoop(fin, previous) != MX_ERROR_none) {
        result = false;
        return;
      }
      fin = previous;
      return;
    }
    const bool positive = IsPositive(fin);
    MX_VERTEX_t found = MX_ENTITY_null;
    MX_FIN_t newFin = MX_ENTITY_null;
    const int code = FindFinVertexNearPoint(fin, point, distance, version, found, newFin);
    if (code == MX_ERROR_none) {
      vertex = found;
      // Picks the part of the split edge to go on with. The second fin changes when it is
      // negative, and so does the first when keepFins is false. With keepFins the first changes
      // when it is positive, and so ends up on the opposite part.
      const bool replaces = second ? !positive : positive == keepFins;
      if (replaces) {
        if (newFin != MX_ENTITY_null) {
          fin = newFin;
        } else if (!KeepsUnsplitFin(version)) {
          // Under older versions a split that gives no new fin hands back a null fin although the
          // result is still true, so a caller there has to check the fin as well.
          fin = MX_ENTITY_null;
        }
      }
      return;
    }
    if (code != MX_ERROR_point_on_vertex) {
      result = false;
      return;
    }
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    double toStart = 0.0, toEnd = 0.0;
    if (ToMXApi::Fin::AskVerticesInDirection(fin, start, end) != MX_ERROR_none ||
        !VertexPointDistance(start, point, toStart) || !VertexPointDistance(end, point, toEnd)) {
      result = false;
      return;
    }
    const double reach = kVertexSearchReach * tolerance;
    // The nearer end wins if it is within reach, and a tie goes to the end vertex. With a
    // tolerance of 0.01 the reach is 0.02, so a start 0.005 away beats an end 0.015 away.
    if (toEnd > toStart && toStart <= reach) {
      vertex = start;
    } else if (toEnd <= reach) {
      vertex = end;
    } else {
      result = false;
    }
  };
  adjust(fin1, vertex1, false);
  // The second fin is handled even if the first one failed; the shared result keeps the failure.
  adjust(fin2, vertex2, true);
  return result;
}

// Returns a kernel code, not a flag. A point that lies on a vertex is a final answer and is not
// tried again, because a wider tolerance is meant just for splits that failed.
int KW_RepairBody::FindFinVertexNearPoint(MX_FIN_t fin, const MX_VECTOR_t& point, double distance,
                                          int behaviour, MX_VERTEX_t& vertex, MX_FIN_t& newFin) {
  const int first = ToMXApi::Fin::SplitAtNeighbour(fin, point, distance, vertex, newFin);
  if (first == MX_ERROR_none || first == MX_ERROR_point_on_vertex || !RetriesSplitWider(behaviour))
    return first;
  // The fins about the edge may lie farther off than the edge itself.
  double largest = 0.0;
  MX_FIN_t around = fin;
  // Goes round the fins of the edge until it is back at the start or the ring breaks off. If a
  // query fails on the way, the code of the first split is returned.
  do {
    double away = 0.0;
    if (ToMXApi::Topol::RangeVectorDistance(around, point, away) != MX_ERROR_none) return first;
    largest = std::max(largest, away);
    if (ToMXApi::Fin::AskNextOfEdge(around, around) != MX_ERROR_none) return first;
  } while (around != fin && around != MX_ENTITY_null);
  // With fins 0.002 and 0.005 from the point, the retry uses 0.005 plus the linear resolution,
  // which covers the farthest of them.
  return ToMXApi::Fin::SplitAtNeighbour(fin, point, largest + kLinearResolution, vertex, newFin);
}

// The flag comes out true when no other loop is an outer one and the number of other winding loops
// is not exactly two. A face with a single loop passes at once. The return value says only whether
// the queries worked.
bool KW_RepairBody::CheckOtherLoopTypes(MX_FIN_t fin, bool& loopFlag) {
  loopFlag = false;
  MX_FACE_t finFace = MX_ENTITY_null;
  MX_LOOP_t ownLoop = MX_ENTITY_null;
  int loopCount = 0;
  if (ToMXApi::Fin::AskFace(fin, finFace) != MX_ERROR_none ||
      ToMXApi::Fin::AskLoop(fin, ownLoop) != MX_ERROR_none ||
      ToMXApi::Face::CountLoops(finFace, loopCount) != MX_ERROR_none)
    return false;
  if (loopCount < 2) {
    loopFlag = true;
    return true;
  }
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(finFace, loops) != MX_ERROR_none) return false;
  int winding = 0;
  for (const int loop : loops) {
    if (loop == ownLoop) continue;
    int type = MX_LOOP_type_unknown;
    if (ToMXApi::Loop::AskType(loop, type) != MX_ERROR_none) return false;
    if (type == MX_LOOP_type_outer || type == MX_LOOP_type_outer_2) return true;
    if (type == MX_LOOP_type_winding) ++winding;
  }
  // The fin's own loop is not counted: two other winding loops clear the flag, while none, one or
  // three leave it set.
  loopFlag = winding != 2;
  return true;
}

// Keeps the vertices whose precision is large against the size of the fin's loop and sets the
// others to null in the caller's variables. At least one vertex must be given. Finding no large
// one still returns true, with found false.
bool KW_RepairBody::FindLargePrecisionVertices(MX_FIN_t fin, double largeTolerance, int behaviour,
                                               MX_VERTEX_t& vertex1, MX_VERTEX_t& vertex2,
                                               bool& found) {
  found = false;
  if (vertex1 == MX_ENTITY_null && vertex2 == MX_ENTITY_null) return false;
  std::vector<MX_VECTOR_t> points;
  VHL_NonAlignedBox box;
  if (!SampleLoopOfFin(fin, largeTolerance, behaviour, false, kLargePrecisionSamples, points) ||
      !box.FitWithOption(points, true))
    return false;
  const double size = kLargePrecisionShare * 2.0 * HalfDiagonal(box);
  for (MX_VERTEX_t* vertex : {&vertex1, &vertex2}) {
    if (*vertex == MX_ENTITY_null) continue;
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(*vertex, precision) != MX_ERROR_none) return false;
    if (precision < size) *vertex = MX_ENTITY_null;
  }
  // A lone survivor is moved to the first place, so testing vertex1 is enough to know whether
  // anything was found.
  if (vertex1 == MX_ENTITY_null) std::swap(vertex1, vertex2);
  found = vertex1 != MX_ENTITY_null;
  return true;
}

// Class 1 is a single loop on a surface that is neither periodic nor closed. Class 0 is a face
// with several loops where none of the others passes the box test. Everything else is class 4,
// including several loops under versions without that test. Read the class only when the call
// returns true, since a failure can leave 4 or 0 behind.
bool KW_RepairBody::ClassifyFaceLoops(MX_FIN_t fin, int& loopClass) {
  loopClass = 4;
  MX_FACE_t finFace = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  int loopCount = 0;
  if (ToMXApi::Fin::AskFace(fin, finFace) != MX_ERROR_none ||
      ToMXApi::Face::CountLoops(finFace, loopCount) != MX_ERROR_none)
    return false;
  if (loopCount == 1) {
    bool closed = false;
    if (ToMXApi::Face::AskSurf(finFace, surf) != MX_ERROR_none ||
        ToMXApi::Surf::IsPeriodicOrClosed(surf, closed) != MX_ERROR_none)
      return false;
    if (!closed) loopClass = 1;
    return true;
  }
  if (!NestsLoopsByBox(version)) return true;
  std::vector<MX_VECTOR_t> points;
  VHL_NonAlignedBox box;
  if (!SampleLoopOfFin(fin, kLoopSampleTolerance, version, true, kLoopClassSamples, points) ||
      !box.Fit(points))
    return false;
  box.Grow(kLoopSampleTolerance);
  box.Scale(kLoopBoxEnlargement);
  MX_LOOP_t ownLoop = MX_ENTITY_null;
  std::vector<int> loops;
  if (ToMXApi::Fin::AskLoop(fin, ownLoop) != MX_ERROR_none ||
      ToMXApi::Face::AskLoopsVector(finFace, loops) != MX_ERROR_none)
    return false;
  loopClass = 0;
  for (const int loop : loops) {
    if (loop == ownLoop) continue;
    std::vector<MX_VECTOR_t> others;
    if (!SampleLoopPoints(loop, kLoopSampleTolerance, others, version,
                          {.trimAtVertices = true, .budget = kLoopClassSamples}))
      return false;
    // One loop that passes the test settles the class, so the remaining loops are not sampled.
    if (box.ContainsPoints(version, others, kLoopSampleTolerance)) {
      loopClass = 4;
      break;
    }
  }
  return true;
}

}  // namespace mendrix
