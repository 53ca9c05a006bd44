// Finding the spikes of early releases loop by loop: consecutive fins whose edges run within the
// tolerance of each other up to a sharp tip.
#include "core/smallent/spikes/legacy_spike_finder.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "api/trace.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/point_queries.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/topology.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/interval.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/vector.h"
#include "vormel/derived_geom.h"

namespace mendrix {
namespace {

// Searches each loop for two neighbouring fins whose edges lie within the tolerance, then grows
// that pair forwards and backwards into a record of the spike. Identify takes the loops in turn,
// IdentifyInLoop seeds and grows the records, and FilterSpikes drops those whose angles do not fit
// a spike. The pair test starts in ClassifySpikeAtFin with the deviation of the two edges and ends
// in MeasureSpikeWidth with samples along the shorter one. Accepted records go to a list of the
// caller's, and their place in it is written to the edge and tip attributes, so the order of that
// list matters.
constexpr int kLeastLoopFins = 4;
// FindPartner passes over record fins shorter than this: at a tolerance of 0.01 a fin of 0.02 is
// not measured against, since an edge that short stays close to its neighbour at almost any angle.
constexpr double kPartnerLength = 3.0;  // of the tolerance
// The three angle limits are in radians: 144, 162 and 216 degrees. One full fold back turns by pi,
// which lies between the low and the high limit.
constexpr double kLowTurning = 0.8 * std::numbers::pi;
constexpr double kCrisscross = 0.9 * std::numbers::pi;
constexpr double kHighTurning = 1.2 * std::numbers::pi;
constexpr double kLongStartFin = 5.0;  // of the tolerance

// Returned by reference, so the count can be changed for the calling thread alone. It must stay
// above zero because MeasureSpikeWidth divides by it.
int& ThreadSpikeWidthSamples() {
  thread_local int samples = 5;
  return samples;
}

double FinLength(MX_FIN_t fin) {
  double length = 0.0;
  AskFinLength(fin, length);
  return length;
}

// The first fin of the record that makes a spike with `fin`, raising the record's width. The
// partner is asked first in both directions of growth, so that on fins of equal length the
// record's own fin is the one measured against.
bool FindPartner(LegacySpikeRecord& record, MX_FIN_t fin, double tolerance) {
  // Fins are tried from front to back and the first match ends the search, so the width takes in
  // that match and not the largest over all possible partners.
  for (const int partner : record.fins) {
    if (FinLength(partner) < kPartnerLength * tolerance) continue;
    bool isSpike = false;
    double width = 0.0;
    ClassifySpikeAtFin(partner, fin, tolerance, isSpike, width);
    if (!isSpike) continue;
    record.width = std::max(record.width, width);
    return true;
  }
  return false;
}

}  // namespace

// Both lists grow together, so one index names a fin and its edge; an edge that cannot be asked
// still takes its place.
void LegacySpikeRecord::AppendFin(MX_FIN_t fin) {
  fins.push_back(fin);
  edges.push_back(MXCall::FinAskEdgeOrZero(fin));
}

void LegacySpikeRecord::PrependFin(MX_FIN_t fin) {
  fins.insert(fins.begin(), fin);
  edges.insert(edges.begin(), MXCall::FinAskEdgeOrZero(fin));
}

LegacySpikeFinder::LegacySpikeFinder(const std::vector<int>& faces, double spikeTolerance,
                                     std::vector<LegacySpikeRecord>& spikeList,
                                     std::vector<double>& widthList, std::vector<bool>& removedList,
                                     int behaviourVersion)
    : tolerance(spikeTolerance),
      version(behaviourVersion),
      spikes(spikeList),
      widths(widthList),
      removed(removedList) {
  // A failed query leaves no loops at all, and Identify then finds nothing instead of working on a
  // partial list.
  if (ToMXApi::Face::AskLoopsOfFacesVector(faces, loops) != MX_ERROR_none) loops.clear();
  if (faces.empty() || ToMXApi::Face::AskBody(faces.front(), body) != MX_ERROR_none)
    body = MX_ENTITY_null;
}

LegacySpikeFinder::LegacySpikeFinder(MX_BODY_t inputBody, double spikeTolerance,
                                     std::vector<LegacySpikeRecord>& spikeList,
                                     std::vector<double>& widthList, std::vector<bool>& removedList,
                                     int behaviourVersion)
    : body(inputBody),
      tolerance(spikeTolerance),
      version(behaviourVersion),
      spikes(spikeList),
      widths(widthList),
      removed(removedList) {
  if (ToMXApi::Body::AskLoopsVector(body, loops) != MX_ERROR_none) loops.clear();
}

int LegacySpikeFinder::Identify() {
  int answer = MX_ERROR_none;
  for (const int loop : loops) {
    std::vector<LegacySpikeRecord> found;
    answer = IdentifyInLoop(loop, found);
    // A loop that yielded a spike counts as a success, whatever the last angle query on a dropped
    // record returned.
    if (!found.empty()) answer = MX_ERROR_none;
    for (LegacySpikeRecord& record : found) {
      // Taken before the record is appended, so it equals the record's place in the list: with
      // three spikes there already, the next gets 3. The attributes are written first because the
      // record is moved from afterwards.
      const int index = static_cast<int>(spikes.size());
      for (const int edge : record.edges) TinyFeatureEdgeAttrib(edge).AddSpike(index);
      TinyFeatureVertexAttrib(record.tipVertex).AddMembership(index);
      spikes.push_back(std::move(record));
      widths.push_back(0.0);
    }
  }
  return answer;
}

// Walks the joints round the loop, testing each fin with the one after it. A hit becomes a record
// that grows at both ends until no fin of it pairs with the next one outside, and the walk then
// goes on behind it.
int LegacySpikeFinder::IdentifyInLoop(MX_LOOP_t loop, std::vector<LegacySpikeRecord>& records) {
  records.clear();
  int count = 0;
  if (ToMXApi::Loop::CountFins(loop, count) != MX_ERROR_none || count < kLeastLoopFins) return 0;
  MX_FIN_t first = MX_ENTITY_null, beforeFirst = MX_ENTITY_null;
  if (ToMXApi::Loop::AskFirstFin(loop, first) != MX_ERROR_none ||
      ToMXApi::Fin::AskPreviousInLoop(first, beforeFirst) != MX_ERROR_none) {
    return FilterSpikes(records);
  }
  const double t = tolerance;
  MX_FIN_t f = first;
  // Each fin is visited at most once as the start of a step, which bounds the scan.
  for (int steps = 0; steps <= count; ++steps) {
    MX_FIN_t g = MX_ENTITY_null;
    if (ToMXApi::Fin::AskNextInLoop(f, g) != MX_ERROR_none) break;
    bool isSpike = false;
    double width = 0.0;
    ClassifySpikeAtFin(f, g, t, isSpike, width);
    MX_VERTEX_t tip = MX_ENTITY_null;
    // The tip must be a vertex that both edges share, because the record and its attributes hang
    // on it. Edges that run close together without such a vertex are turned down.
    if (isSpike &&
        (AskCommonVertex(MXCall::FinAskEdgeOrZero(f), MXCall::FinAskEdgeOrZero(g), tip) != 0 ||
         tip == MX_ENTITY_null)) {
      DebugTrace(2, "Strange spike - not categorizing as spike\n");
      isSpike = false;
    }
    if (!isSpike) {
      // The joint just tested was the one from the last fin back to the first, so the round is
      // complete.
      if (g == first) break;
      f = g;
      continue;
    }
    LegacySpikeRecord record(version);
    record.tipVertex = tip;
    record.width = width;
    record.tolerance = t;
    record.AppendFin(f);
    record.AppendFin(g);
    bool endScan = g == first;

    // Forward growth.
    while (true) {
      MX_FIN_t h = MX_ENTITY_null;
      if (ToMXApi::Fin::AskNextInLoop(record.fins.back(), h) != MX_ERROR_none) break;
      if (h == first) endScan = true;
      if (!FindPartner(record, h, t)) break;
      record.AppendFin(h);
      // Taking in the front fin a second time shows that the spike fills the loop; the size test
      // ends the growth in any other case.
      if (h == record.fins.front() || static_cast<int>(record.fins.size()) > count) break;
    }
    // In a loop of four fins such a record reads a, b, c, d, a. Its five fins exceed the loop's
    // four, which is how FilterSpikes recognises and drops it.
    if (record.fins.front() == record.fins.back()) {
      records.push_back(std::move(record));
      break;
    }
    // Backward growth.
    while (true) {
      MX_FIN_t p = MX_ENTITY_null;
      if (ToMXApi::Fin::AskPreviousInLoop(record.fins.front(), p) != MX_ERROR_none) break;
      if (p == beforeFirst) endScan = true;
      if (!FindPartner(record, p, t)) break;
      record.PrependFin(p);
      if (p == record.fins.back() || static_cast<int>(record.fins.size()) > count) break;
    }
    const bool wholeLoop = record.fins.front() == record.fins.back();
    const MX_FIN_t last = record.fins.back();
    records.push_back(std::move(record));
    if (wholeLoop || endScan) break;
    // The walk resumes at the last fin itself, not the one after it. If that fin was too short for
    // FindPartner, its joint with the next fin can still seed another spike.
    f = last;
  }
  return FilterSpikes(records);
}

int LegacySpikeFinder::FilterSpikes(std::vector<LegacySpikeRecord>& records) {
  int answer = MX_ERROR_none;
  // The index moves on only for a record that is kept, since an erase shifts the next record into
  // place i. After a drop the reference no longer names the dropped record, so the loop continues
  // at once.
  for (std::size_t i = 0; i < records.size();) {
    LegacySpikeRecord& record = records[i];
    MX_LOOP_t loop = MX_ENTITY_null;
    int loopFins = 0;
    ToMXApi::Fin::AskLoop(record.fins.front(), loop);
    ToMXApi::Loop::CountFins(loop, loopFins);
    const auto drop = [&] { records.erase(records.begin() + static_cast<std::ptrdiff_t>(i)); };
    if (static_cast<int>(record.fins.size()) >= loopFins) {
      DebugTrace(2, "Spike filtered as whole loop is spiky\n");
      drop();
      continue;
    }
    double turning = 0.0;
    answer = SpikeTurningAngle(record, turning);
    // Two edges that meet at 0.3 pi turn by 0.7 pi, so a spike with that single joint is dropped.
    if (turning < kLowTurning) {
      DebugTrace(2, "Spike filtered due to low turning\n");
      drop();
      continue;
    }
    double cross = 0.0;
    answer = SpikeCrisscrossAngle(record, cross);
    // Sides that run back against each other give an angle near pi, and such a record is kept
    // without further tests.
    if (cross >= kCrisscross) {
      ++i;
      continue;
    }
    // Excess turning may come from a long fin of the base joined to the spike by a tiny one. At a
    // tolerance of 0.01 this asks for a first fin over 0.05 and a second under 0.01. More than two
    // fins are required so that a pair remains after the strip.
    if (turning > kHighTurning && record.fins.size() > 2 &&
        FinLength(record.fins[0]) > kLongStartFin * record.tolerance &&
        FinLength(record.fins[1]) < record.tolerance) {
      DebugTrace(2, "Stripping spike of start fin,revising validation angles\n");
      record.fins.erase(record.fins.begin());
      record.edges.erase(record.edges.begin());
      answer = SpikeTurningAngle(record, turning);
      if (turning < kLowTurning) {
        DebugTrace(2, "Spike filtered due to low turning\n");
        drop();
        continue;
      }
      // The revised record is judged by the same crisscross measure as every other.
      answer = SpikeCrisscrossAngle(record, cross);
    }
    if (cross < kCrisscross) {
      DebugTrace(2, "Seemingly crisscross spike - skipping\n");
      drop();
      continue;
    }
    ++i;
  }
  return answer;
}

int ClassifySpikeAtFin(MX_FIN_t first, MX_FIN_t second, double tolerance, bool& isSpike,
                       double& width) {
  isSpike = false;
  width = 0.0;
  const MX_EDGE_t e1 = MXCall::FinAskEdgeOrZero(first), e2 = MXCall::FinAskEdgeOrZero(second);
  // Two edges that cannot be asked are both 0 and so leave here as well.
  if (e1 == e2) {
    DebugTrace(2, "Fins of same edge - not categorizing as spike\n");
    return MX_ERROR_none;
  }
  double distance = 0.0;
  int code = ToMXApi::Edge::FindEdgeDeviation(e1, e2, distance, true, 1.0);
  // Asked the other way round only when the first query failed; the distance of whichever succeeds
  // is judged.
  if (code != MX_ERROR_none) code = ToMXApi::Edge::FindEdgeDeviation(e2, e1, distance, true, 1.0);
  if (code != MX_ERROR_none) return code;
  if (distance > tolerance) return MX_ERROR_none;
  const double l1 = FinLength(first), l2 = FinLength(second);
  // The longer edge is the reference. With lengths 10 and 4 the edge of 4 is sampled, so the
  // stretch of the long side beyond the short one does not count against the spike.
  if (l2 > l1) {
    MeasureSpikeWidth(e2, e1, tolerance, isSpike, width);
  } else {
    MeasureSpikeWidth(e1, e2, tolerance, isSpike, width);
  }
  return MX_ERROR_none;
}

void MeasureSpikeWidth(MX_EDGE_t reference, MX_EDGE_t sampled, double tolerance, bool& isSpike,
                       double& width) {
  isSpike = false;
  MX_CURVE_t referenceCurve = MX_ENTITY_null, sampledCurve = MX_ENTITY_null;
  MX_INTERVAL_t referenceInterval{}, sampledInterval{};
  if (!GetEdgeCurve(reference, referenceCurve) || !GetEdgeCurve(sampled, sampledCurve) ||
      referenceCurve == MX_ENTITY_null || sampledCurve == MX_ENTITY_null ||
      ToMXApi::Edge::FindInterval(reference, referenceInterval) != MX_ERROR_none ||
      ToMXApi::Edge::FindInterval(sampled, sampledInterval) != MX_ERROR_none) {
    return;
  }
  // The copy is trimmed in place of the edge's own curve, and from here on each way out has to
  // delete it.
  MX_ENTITY_t copy = MX_ENTITY_null;
  if (ToMXApi::Common::CopyEntity(referenceCurve, copy) != MX_ERROR_none) return;
  double low = 0.0, high = 0.0;
  if (MX_CURVE_convert_parm_to_internal(copy, referenceInterval.low, &low) != MX_ERROR_none ||
      MX_CURVE_convert_parm_to_internal(copy, referenceInterval.high, &high) != MX_ERROR_none) {
    ToMXApi::Common::DeleteEntity(copy);
    return;
  }
  // The bounds are put in ascending order because the conversion may hand them back reversed.
  if (low > high) std::swap(low, high);
  MX_TRCURVE_t trimmed = MX_ENTITY_null;
  MX_ERROR_t failure = MX_ERROR_none;
  if (MX_CURVE_make_trimmed(copy, low, high, &trimmed, &failure) != MX_ERROR_none) {
    ToMXApi::Common::DeleteEntity(copy);
    return;
  }
  isSpike = true;
  const int n = ThreadSpikeWidthSamples();
  const double a = sampledInterval.low, b = sampledInterval.high;
  // Both ends are sampled: five steps over an interval from 0 to 10 give points at 0, 2, 4, 6, 8
  // and 10. A failed evaluation or projection counts like a point that lies too far away.
  for (int k = 0; k <= n; ++k) {
    MX_VECTOR_t point{};
    double distance = 0.0;
    if (ToMXApi::Curve::Eval(sampledCurve, a + (static_cast<double>(k) / n) * (b - a), point) !=
            MX_ERROR_none ||
        ProjectPointOnGeom(point, trimmed, distance) != MX_ERROR_none || distance > tolerance) {
      isSpike = false;
      break;
    }
    width = std::max(width, distance);
  }
  ToMXApi::Common::DeleteEntity(trimmed);
  // Deleted only if it is a separate entity that is still alive, so nothing is deleted twice.
  if (copy != trimmed && IsEntity(copy)) ToMXApi::Common::DeleteEntity(copy);
}

int SpikeTurningAngle(const LegacySpikeRecord& record, double& angle) {
  angle = 0.0;
  int code = MX_ERROR_none;
  // A straight joint adds nothing, and two right-angled corners across a blunt tip add pi / 2
  // each, pi in all. With fewer than two fins there is no joint and the sum stays 0.0.
  for (std::size_t i = 0; i + 1 < record.fins.size(); ++i) {
    double between = 0.0;
    code = EdgeAngleAtVertex(MXCall::FinAskEdgeOrZero(record.fins[i]),
                             MXCall::FinAskEdgeOrZero(record.fins[i + 1]), between);
    angle += std::numbers::pi - between;
  }
  return code;
}

// Compares the first fin's direction at its start with the last fin's direction at its end, both
// taken along the fins. When a curve is missing the angle stays 0.0, which is below the limit that
// FilterSpikes asks for.
int SpikeCrisscrossAngle(const LegacySpikeRecord& record, double& angle) {
  angle = 0.0;
  if (record.fins.empty()) return -1;
  const MX_FIN_t firstFin = record.fins.front(), lastFin = record.fins.back();
  std::array<MX_VERTEX_t, 2> firstEnds{}, lastEnds{};
  GetFinVertices(firstFin, firstEnds);
  GetFinVertices(lastFin, lastEnds);

  struct Oriented {
    MX_CURVE_t curve = MX_ENTITY_null;
    bool against = false;
  };
  const auto orient = [](MX_FIN_t fin) {
    Oriented result;
    bool sense = true;
    if (ToMXApi::Fin::AskOrientedCurve(fin, result.curve, sense) == MX_ERROR_none &&
        result.curve != MX_ENTITY_null) {
      result.against = !sense;
      return result;
    }
    result.curve = MX_ENTITY_null;
    MX_LOGICAL_t edgeSense = MX_LOGICAL_true;
    ToMXApi::Edge::AskOrientedCurveRaw(MXCall::FinAskEdgeOrZero(fin), result.curve, edgeSense);
    MX_LOGICAL_t positive = MX_LOGICAL_true;
    ToMXApi::Fin::IsPositive(fin, positive);
    // Two reversals cancel: a fin that runs against its edge, on an edge that runs against its
    // curve, follows the curve.
    result.against = (positive != MX_LOGICAL_false) != (edgeSense != MX_LOGICAL_false);
    return result;
  };
  const Oriented first = orient(firstFin), last = orient(lastFin);
  if (first.curve == MX_ENTITY_null || last.curve == MX_ENTITY_null) {
    DebugTrace(2, "Missing geom\n");
    return -1;
  }
  MX_VECTOR_t leaving{}, returning{};
  // The flag is true where the vertex lies at the low end of the fin's stretch of curve. That is
  // the start of a fin that follows its curve, but the end of one that runs against it, hence the
  // opposite conditions in the two calls.
  EvalCurveTangentAtPoint(first.curve, VertexPosition(firstEnds[0]), !first.against, leaving);
  EvalCurveTangentAtPoint(last.curve, VertexPosition(lastEnds[1]), last.against, returning);
  // Curve tangents are turned into fin directions; without this a reversed curve would make a true
  // spike look like one that crosses over.
  if (first.against) leaving = -1.0 * leaving;
  if (last.against) returning = -1.0 * returning;
  return AngleBetweenVectors(leaving, returning, angle);
}

}  // namespace mendrix
