// The choice of an action for the two fins of a crossing: from how the four fins at the fault lie,
// and, where the fins run along each other, from how far they do so.
#include <algorithm>
#include <cmath>

#include "api/version.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/healutil/loops/loop_classification.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/util/geometry/spheres.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using Code = FinRepairAction::Code;

// Number of points EdgePolylineLength is given when RepairCrossingFins measures a candidate short
// fin.
constexpr int kShortFinPoints = 17;
constexpr int kParallelSamples = 20;
// Two fins count as running along each other only if the larger vertex precision plus the radius
// of the sphere round both edges stays below this share of the tolerance.
constexpr double kParallelShare = 0.5;  // of the tolerance, for fins along each other
// Upper bound on that same radius as a multiple of the larger vertex precision, so a wide pair of
// fins at precise vertices is not taken for a parallel one.
constexpr double kParallelSpread = 5.0;
constexpr double kNearVertexReach = 4.0;  // times the vertex's precision
constexpr int kDeviationSamples = 100;

// Each of these predicates switches one behaviour on from the release it names. They are asked
// with the version the repair runs at, so changing a release number changes the results for
// callers that run at versions in between.
bool MeasuresShortFins(int version) { return IsVersionAtLeast(version, Release(26, 1, 0)); }
bool SplitsByWinding(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
bool FindsParallelFins(int version) { return IsVersionAtLeast(version, Release(30, 1, 4)); }
bool CutsCrossingChains(int version) { return IsVersionAtLeast(version, Release(31, 1, 3)); }
bool SplitsChainsByWinding(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
bool RefusesUnmeasuredTurn(int version) { return IsVersionAtLeast(version, Release(32, 1, 1)); }
bool BalancesWindings(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
bool SplitsCrossingAtFins(int version) { return IsVersionAtLeast(version, Release(35, 0, 0)); }
bool CapsWinding(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

// The status of the query is not looked at: the result starts as null, and callers that can run
// off a loop have to test for null themselves.
MX_FIN_t Neighbour(MX_FIN_t fin, bool forwards) {
  MX_FIN_t neighbour = MX_ENTITY_null;
  ToMXApi::Fin::AskNextOrPrevious(fin, forwards, neighbour);
  return neighbour;
}

// The fins from `first` along the loop up to and including `last`; false when the walk does not
// reach it.
bool Arc(MX_FIN_t first, MX_FIN_t last, std::vector<int>& fins) {
  fins.clear();
  MX_FIN_t fin = first;
  while (fin != MX_ENTITY_null) {
    fins.push_back(fin);
    // The end is tested before the step, so an arc whose first and last fin are the same holds
    // exactly one fin.
    if (fin == last) return true;
    fin = Neighbour(fin, true);
    // Back at the start without having met `last`: the two fins are not in one loop. `fins` then
    // holds the whole loop, so the list alone does not tell success from failure.
    if (fin == first) return false;
  }
  return false;
}

// The code of a chain that did not close.
int ChainCode(KW_RepairBody::Producer producer, int kind, int version) {
  // Kind 1 stands for a cut or join and kind 0 for a merge with each producer; other kinds give
  // one of the "no choice" codes, which still count as an answer.
  const bool crossingCuts = CutsCrossingChains(version);
  switch (producer) {
    case KW_RepairBody::Producer::kChainSplit:
      return kind == 1   ? Code::kCutStripTwice
             : kind == 0 ? Code::kMergeChains
                         : Code::kNoChainSplit;
    case KW_RepairBody::Producer::kChain:
      // A plain chain tells the split orders 2 and 3 from the rest. Kind 4, which ChooseByTraces
      // sets when the two ends of a trace disagree, therefore ends as kNoChainChoice and not as
      // kNoChainMerge.
      return kind == 1                ? Code::kJoinAndCutStrip
             : kind == 0              ? Code::kMergeChainsDoublyPeriodic
             : kind == 2 || kind == 3 ? Code::kNoChainMerge
                                      : Code::kNoChainChoice;
    case KW_RepairBody::Producer::kCrossing:
      // From the release of CutsCrossingChains a crossing shares the codes of a chain split;
      // before it, a crossing whose fins stay together for a while is treated like one that parts
      // at once.
      if (crossingCuts) {
        return kind == 1   ? Code::kCutStripTwice
               : kind == 0 ? Code::kMergeChains
                           : Code::kNoChainSplit;
      }
      return kind == 1   ? Code::kSplitFromPrevious
             : kind == 0 ? Code::kMergeCrossingVertices
                         : Code::kNoCrossingChoice;
  }
  return Code::kNone;
}

// The code of a chain that closed on one side.
int ClosedChainCode(int kind) {
  return kind == 1   ? Code::kCutStripOnce
         : kind == 0 ? Code::kMergeChainsTightly
                     : Code::kNoOpenChainChoice;
}

}  // namespace

bool KW_RepairBody::FinalChoice(Producer producer, MX_FIN_t fin1, MX_FIN_t fin2,
                                MX_VERTEX_t vertex1, MX_VERTEX_t vertex2, int kind, bool loopFlag,
                                FinRepairAction& action) {
  // The fins and vertices are written first, so they are in the action whichever code follows,
  // including the codes that say nothing is to be done.
  action.fin1 = fin1;
  action.fin2 = fin2;
  action.vertex1 = vertex1;
  action.vertex2 = vertex2;
  // Kinds 2 and 3 are the two orders in which a loop can be split; FinalChoice treats them alike
  // but for the orientation flag.
  const bool splitOrder = kind == 2 || kind == 3;
  // A chain leaves here: neither the loop flag nor the windings have a say in its code, and the
  // orientation flag stays as the caller had it.
  if (producer == Producer::kChain) {
    action.code = kind == 1    ? Code::kJoinLoops
                  : kind == 0  ? Code::kNoJoin
                  : splitOrder ? Code::kNoChainMerge
                               : Code::kNoLoopChoice;
    return true;
  }
  // The split of two fins of one loop and that of adjacent fins differ only in their codes, and in
  // the release from which the split orders go by winding.
  struct Codes {
    // One code per outcome: kind 1, kind 0, a split order without and with the loop flag, and any
    // other kind such as 4.
    int crossing, touching, split, splitWithLoopFlag, other;
    bool byWinding;
  };
  const bool adjacent = producer == Producer::kCrossing;
  const Codes codes = adjacent ? Codes{Code::kSplitFromPrevious, Code::kMergeCrossingVertices,
                                       Code::kSplitAtPrevious,   Code::kSplitAtPreviousReversed,
                                       Code::kNoCrossingChoice,  SplitsByWinding(version)}
                               : Codes{Code::kSplitBetweenFins, Code::kMergeFaultVertices,
                                       Code::kSplitWithCleanUp, Code::kSplitReversedSeparate,
                                       Code::kNoSplit,          SplitsChainsByWinding(version)};
  // From here on the kind matters only where the windings do not settle the orientation, and the
  // result can be false if a winding could not be found.
  if (splitOrder && codes.byWinding) {
    return ChooseSplitAction(fin1, fin2, adjacent, kind, loopFlag, action);
  }
  // Written for split orders only. For example, a crossing of kind 3 with the loop flag set, at a
  // version before 27.1.0, gets orientationFlag false and kSplitAtPreviousReversed.
  if (splitOrder) action.orientationFlag = kind == 2;
  action.code = kind == 1    ? codes.crossing
                : kind == 0  ? codes.touching
                : splitOrder ? (loopFlag ? codes.splitWithLoopFlag : codes.split)
                             : codes.other;
  return true;
}

// Repeats the crossing analysis where a trace stopped, with the end vertex of the forward fin and
// the opposite one of the backward fin. Only statuses 0 and 1 are accepted, and `kind` is left as
// it was on failure, so callers must test the result.
bool KW_RepairBody::TraceEndKind(const CloseFinTrace& trace, int& kind) {
  MX_VERTEX_t forwardVertex = MX_ENTITY_null, backwardVertex = MX_ENTITY_null;
  FinCrossing ends;
  if (ToMXApi::Fin::AskEndVertex(trace.forwardEnd, true, forwardVertex) != MX_ERROR_none ||
      ToMXApi::Fin::AskEndVertex(trace.backwardEnd, false, backwardVertex) != MX_ERROR_none ||
      !AnalyseFinCrossing(trace.forwardEnd, trace.backwardEnd, forwardVertex, backwardVertex, ends,
                          false) ||
      (ends.status != 0 && ends.status != 1))
    return false;
  kind = ends.kind;
  return true;
}

bool KW_RepairBody::FillChain(FinRepairAction& action, bool second, MX_FIN_t from, MX_FIN_t to) {
  int count = 0, count3701 = 0;
  double precision = 0.0;
  // The chain is collected into locals first, so a chain that cannot be followed leaves its slot
  // in the action as it was. The order of `from` and `to` is the order in which the fins are
  // collected.
  if (!CollectFinChain(from, to, count, count3701, precision)) return false;
  if (second) {
    action.chainStart2 = from;
    action.chainEnd2 = to;
    action.chainCount2 = count;
    action.chain3701Count2 = count3701;
    action.chainPrecision2 = precision;
  } else {
    action.chainStart1 = from;
    action.chainEnd1 = to;
    action.chainCount1 = count;
    action.chain3701Count1 = count3701;
    action.chainPrecision1 = precision;
  }
  return true;
}

bool KW_RepairBody::FillClosedChoice(MX_FIN_t fin1, FinRepairAction& action) {
  // Starts at 4 so that it matches neither class with a code of its own; whatever is neither 0 nor
  // 1 leads to kOptimiseLoopEdges.
  int loopClass = 4;
  if (!ClassifyFaceLoops(fin1, loopClass)) return false;
  action.code = loopClass == 1   ? Code::kRemoveChainFace
                : loopClass == 0 ? Code::kMergeChainPair
                                 : Code::kOptimiseLoopEdges;
  return true;
}

// The walkers come in pairs of a forward and a backward start. A null third entry means that there
// is one pair only, and the fourth is then not used.
bool KW_RepairBody::ChooseByTraces(Producer producer, MX_FIN_t fin1, MX_FIN_t fin2,
                                   MX_VERTEX_t vertex1, MX_VERTEX_t vertex2, int firstKind,
                                   const std::array<MX_FIN_t, 4>& walkers,
                                   FinRepairAction& action) {
  action.fin1 = fin1;
  action.fin2 = fin2;
  action.vertex1 = vertex1;
  action.vertex2 = vertex2;
  const bool twoTraces = walkers[2] != MX_ENTITY_null;
  MX_FIN_t forward1 = walkers[0], backward1 = walkers[1];
  MX_FIN_t forward2 = walkers[2], backward2 = walkers[3];
  CloseFinTrace trace1, trace2;
  if (!TraceCloseFins(forward1, backward1, trace1)) return false;

  if (!twoTraces) {
    action.gap = trace1.gap;
    if (trace1.closed) {
      // A chain cannot end in a closed trace, with one pair or with two; the caller gets false and
      // no code.
      if (producer == Producer::kChain) return false;
      action.code = ClosedChainCode(firstKind);
    } else {
      int endKind = 4;
      if (!TraceEndKind(trace1, endKind)) return false;
      int kind = firstKind;
      // A chain split needs the same kind at both ends of the trace. A plain chain tolerates a
      // difference but turns it into kind 4, and so into kNoChainChoice.
      if (producer == Producer::kChainSplit && endKind != firstKind) return false;
      if (producer == Producer::kChain) kind = endKind == firstKind ? endKind : 4;
      action.code = ChainCode(producer, kind, version);
    }
    // The second run is given from the end of the backward walk to its start, against the
    // direction in which it was traced.
    return FillChain(action, false, forward1, trace1.forwardEnd) &&
           FillChain(action, true, trace1.backwardEnd, backward1);
  }

  if (!TraceCloseFins(forward2, backward2, trace2)) return false;
  const bool closed1 = trace1.closed, closed2 = trace2.closed;
  if (producer == Producer::kChain && (closed1 || closed2)) return false;
  // The wider of the two gaps, since one action has to cover both traces.
  action.gap = std::max(trace1.gap, trace2.gap);
  if (closed1 && closed2) {
    // With both traces closed, a chain split reports no gap, whatever the traces measured.
    if (producer == Producer::kChainSplit) action.gap = 0.0;
    if (!FillClosedChoice(fin1, action)) return false;
  } else if (closed1 || closed2) {
    int endKind = 4;
    // The open trace alone decides the code, as the closed one has no end at which fins part. With
    // two traces `firstKind` is not used at all.
    if (!TraceEndKind(closed1 ? trace2 : trace1, endKind)) return false;
    action.code = ClosedChainCode(endKind);
  } else {
    int endKind1 = 4, endKind2 = 4;
    if (!TraceEndKind(trace1, endKind1) || !TraceEndKind(trace2, endKind2)) return false;
    int kind = endKind1;
    if (endKind1 != endKind2) {
      // Two open ends of different kinds are an error except for a plain chain, where kind 4
      // selects kNoChainChoice.
      if (producer != Producer::kChain) return false;
      kind = 4;
    }
    action.code = ChainCode(producer, kind, version);
  }
  // Layout A pairs the first trace's backward end with the second's forward end.
  bool layoutA = false;
  // Both layouts describe the same two runs and differ only in which of them goes into the first
  // slot. Two open traces of a chain split or a crossing, and a first trace that closed alone,
  // keep the other layout; a plain chain always takes A.
  if (producer == Producer::kChain) {
    layoutA = true;
  } else if (!closed1 && closed2) {
    layoutA = true;
  } else if (closed1 && closed2) {
    layoutA = producer == Producer::kChainSplit;
  }
  if (layoutA) {
    return FillChain(action, false, trace1.backwardEnd, trace2.forwardEnd) &&
           FillChain(action, true, trace2.backwardEnd, trace1.forwardEnd);
  }
  return FillChain(action, false, trace2.backwardEnd, trace1.forwardEnd) &&
         FillChain(action, true, trace1.backwardEnd, trace2.forwardEnd);
}

bool KW_RepairBody::ChooseByAnalysis(Producer producer, MX_FIN_t fin1, MX_FIN_t fin2,
                                     MX_VERTEX_t vertex1, MX_VERTEX_t vertex2,
                                     const FinCrossing& crossing, bool loopFlag,
                                     FinRepairAction& action) {
  // Statuses 0 and 2 are settled by the kind alone, 5 is settled as "no choice" through kind 4,
  // and 1 and 4 need one or two traces before a code can be given.
  switch (crossing.status) {
    case 0:
    case 2:
      return FinalChoice(producer, fin1, fin2, vertex1, vertex2, crossing.kind, loopFlag, action);
    case 5: return FinalChoice(producer, fin1, fin2, vertex1, vertex2, 4, loopFlag, action);
    case 1: {
      const bool firstPaired = crossing.pairedFin1 != MX_ENTITY_null;
      // Exactly one of the two fins must have a partner; both or neither contradicts status 1. The
      // partner starts the forward walk and the fin itself the backward one.
      if (firstPaired == (crossing.pairedFin2 != MX_ENTITY_null)) return false;
      const std::array<MX_FIN_t, 4> walkers{firstPaired ? crossing.pairedFin1 : crossing.pairedFin2,
                                            firstPaired ? fin1 : fin2, MX_ENTITY_null,
                                            MX_ENTITY_null};
      return ChooseByTraces(producer, fin1, fin2, vertex1, vertex2, crossing.kind, walkers, action);
    }
    case 4:
      // Status 4 needs a partner on both sides, each of which is traced together with its own fin.
      if (crossing.pairedFin1 == MX_ENTITY_null || crossing.pairedFin2 == MX_ENTITY_null) {
        return false;
      }
      return ChooseByTraces(producer, fin1, fin2, vertex1, vertex2, crossing.kind,
                            {crossing.pairedFin1, fin1, crossing.pairedFin2, fin2}, action);
    default: return false;
  }
}

bool KW_RepairBody::RepairFinChainSplit(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                                        MX_VERTEX_t vertex2, MX_VECTOR_t& point,
                                        FinRepairAction& action) {
  bool loopFlag = false;
  // Loops that do not allow a split still give a result: kind 4 records kNoSplit and returns true,
  // before the fault fins are adjusted.
  if (!CheckOtherLoopTypes(fin1, loopFlag)) {
    return FinalChoice(Producer::kChainSplit, fin1, fin2, vertex1, vertex2, 4, loopFlag, action);
  }
  FinCrossing crossing;
  // The adjustment must come first, because the analysis is given the same fin and vertex
  // variables and has to work on what the adjustment leaves in them.
  if (!AdjustFaultFins(point, fin1, fin2, vertex1, vertex2, false) ||
      !AnalyseFinCrossing(fin1, fin2, vertex1, vertex2, crossing, true))
    return false;
  return ChooseByAnalysis(Producer::kChainSplit, fin1, fin2, vertex1, vertex2, crossing, loopFlag,
                          action);
}

bool KW_RepairBody::RepairFinChain(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                                   MX_VERTEX_t vertex2, MX_VECTOR_t& point,
                                   FinRepairAction& action) {
  FinCrossing crossing;
  if (!AdjustFaultFins(point, fin1, fin2, vertex1, vertex2, false) ||
      !AnalyseFinCrossing(fin1, fin2, vertex1, vertex2, crossing, true))
    return false;
  // The loop flag is passed as false because FinalChoice does not read it for a plain chain.
  return ChooseByAnalysis(Producer::kChain, fin1, fin2, vertex1, vertex2, crossing, false, action);
}

// The tests run from the most special case to the general one, and the first that fits decides:
// short fins, a vertex near the point, close edges, parallel fins, then the analysis of the
// crossing. Moving one of them changes the action for faults that fit several.
bool KW_RepairBody::RepairCrossingFins(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                                       MX_VERTEX_t vertex2, MX_VECTOR_t& point,
                                       FinRepairAction& action) {
  // How many of the two vertices are given, from 0 to 2; the short fin and close edge tests need
  // both.
  const int known = (vertex1 != MX_ENTITY_null) + (vertex2 != MX_ENTITY_null);
  MX_EDGE_t edge1 = MX_ENTITY_null, edge2 = MX_ENTITY_null;
  MX_VERTEX_t common1 = MX_ENTITY_null, common2 = MX_ENTITY_null;
  bool vertexless1 = false, vertexless2 = false;
  if (ToMXApi::Fin::AskEdge(fin1, edge1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(fin2, edge2) != MX_ERROR_none ||
      ToMXApi::Fin::AskCommonVertices(fin1, fin2, common1, common2) != MX_ERROR_none ||
      ToMXApi::Edge::IsFinsType3652(edge1, vertexless1) != MX_ERROR_none ||
      ToMXApi::Edge::IsFinsType3652(edge2, vertexless2) != MX_ERROR_none)
    return false;

  if (known == 2) {
    // Fins that are no longer than their precision.
    const auto isShort = [&](MX_FIN_t fin, MX_EDGE_t edge, bool vertexless) {
      double precision = 0.0;
      bool same = false, within = false;
      // An edge without vertices has no ends to compare, and a precision or distance that cannot
      // be had counts as not short.
      if (vertexless || ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
          ToMXApi::Fin::AreEndVerticesWithin(fin, same, within, precision) != MX_ERROR_none ||
          !within)
        return false;
      // Ends that lie close together do not make a short fin if the edge makes a wide turn between
      // them, so from 26.1.0 its measured length must be below the repair tolerance as well.
      if (!MeasuresShortFins(version)) return true;
      double length = 0.0;
      return EdgePolylineLength(edge, length, kShortFinPoints) && length < repair_tolerance;
    };
    const bool short1 = isShort(fin1, edge1, vertexless1);
    const bool short2 = isShort(fin2, edge2, vertexless2);
    if (short1 || short2) {
      action.code = Code::kRemoveShortFins;
      // A null entry tells which of the two fins is not short and has to stay.
      action.fin1 = short1 ? fin1 : MX_ENTITY_null;
      action.fin2 = short2 ? fin2 : MX_ENTITY_null;
      return true;
    }
  }

  // Also entered when both given vertices are one and the same. With one vertex known and one null
  // it is skipped, as the two then differ.
  if (known == 0 || vertex1 == vertex2) {
    if (common1 == MX_ENTITY_null) return false;
    MX_VERTEX_t candidate = MX_ENTITY_null;
    bool firstAsked = false;
    for (const MX_VERTEX_t common : {common1, common2}) {
      if (common == MX_ENTITY_null) continue;
      MX_VECTOR_t position{};
      double precision = 0.0;
      if (ToMXApi::Vertex::AskPrecisionAndPosition(common, position, precision) != MX_ERROR_none) {
        continue;
      }
      if (common == common1) firstAsked = true;
      const double d = Distance(position, point);
      // The point must lie outside the vertex's precision but not far outside. With a precision of
      // 0.01, a distance of 0.03 qualifies if the tolerance is at least 0.02, while 0.005 is
      // already covered and 0.05 is beyond four times the precision. If both common vertices
      // qualify, the second one wins.
      if (precision < d && d <= kNearVertexReach * precision && d - precision <= tolerance) {
        candidate = common;
      }
    }
    if (candidate != MX_ENTITY_null) {
      action.code = Code::kMoveVertexToPoint;
      action.fin1 = fin1;
      action.fin2 = fin2;
      action.vertex1 = candidate;
      action.position = point;
      return true;
    }
    // Without a candidate the other tests go on only if the position of the first common vertex
    // could be read.
    if (!firstAsked) return false;
  }

  if (known == 2) {
    bool close = false;
    if (!AreFinEdgesClose(fin1, fin2, close, 0.0)) return false;
    if (close) {
      // The walks start from the crossing itself and move apart, forwards from fin2 and backwards
      // from fin1; the later trace for status 1 starts the other way round.
      MX_FIN_t forward = fin2, backward = fin1;
      CloseFinTrace trace;
      if (!TraceCloseFins(forward, backward, trace)) return false;
      action.fin1 = fin1;
      action.fin2 = fin2;
      action.vertex1 = vertex1;
      action.vertex2 = vertex2;
      action.gap = trace.gap;
      bool chosen = true;
      if (trace.closed) {
        if (!FillClosedChoice(fin1, action)) return false;
      } else {
        int endKind = 4;
        if (!TraceEndKind(trace, endKind)) return false;
        // Kind 4 is no failure here: the code stays unset and control falls through to the later
        // tests.
        chosen = endKind != 4;
        if (chosen) action.code = ClosedChainCode(endKind);
      }
      if (chosen) {
        // The backward run goes into the first slot here, unlike at the end of this method, where
        // the forward run does.
        return FillChain(action, false, trace.backwardEnd, backward) &&
               FillChain(action, true, forward, trace.forwardEnd);
      }
    }
  }

  if (FindsParallelFins(version)) {
    int loopClass = 4;
    if (!ClassifyFaceLoops(fin2, loopClass)) return false;
    if (loopClass == 1) {
      MX_VECTOR_t centre1{}, centre2{}, centre{};
      double radius1 = 0.0, radius2 = 0.0, radius = 0.0;
      // Stays 0 if no vertex is given or no precision can be read. The radius can then not be
      // below five times it, so the fins are not taken as parallel.
      double largest = 0.0;
      for (const MX_VERTEX_t vertex : {vertex1, vertex2}) {
        double precision = 0.0;
        if (vertex != MX_ENTITY_null &&
            ToMXApi::Vertex::AskPrecision(vertex, precision) == MX_ERROR_none)
          largest = std::max(largest, precision);
      }
      // Both edges must yield a sphere, and one sphere must enclose the two. With a tolerance of
      // 1, a largest precision of 0.2 and a radius of 0.2, the sum 0.4 is below 0.5 and the radius
      // below 1.0, so the slit is closed along the fin.
      if (EdgeSampleCentreAndRadius(edge1, centre1, radius1, kParallelSamples) == 1 &&
          EdgeSampleCentreAndRadius(edge2, centre2, radius2, kParallelSamples) == 1 &&
          EnclosingSphereOfTwo(centre1, radius1, centre2, radius2, centre, radius) &&
          largest + radius < kParallelShare * tolerance && radius < kParallelSpread * largest) {
        action.code = Code::kUnslitAlongFin;
        action.fin1 = fin1;
        action.fin2 = fin2;
        return true;
      }
    }
  }

  bool loopFlag = false;
  if (!CheckOtherLoopTypes(fin1, loopFlag)) {
    // Kind 4 records kNoCrossingChoice, which counts as a decision and not as a failure.
    FinalChoice(Producer::kCrossing, fin1, fin2, vertex1, vertex2, 4, loopFlag, action);
    return true;
  }
  if (!AdjustFaultFins(point, fin1, fin2, vertex1, vertex2, true)) return false;
  FinCrossing crossing;
  if (!AnalyseFinCrossing(fin1, fin2, vertex1, vertex2, crossing, true)) {
    // Validity 0 is the one failed analysis that is followed up, by looking for vertices of large
    // precision on fin1; if none is found the repair gives up.
    if (crossing.validity != 0) return false;
    action.vertex1 = vertex1;
    action.vertex2 = vertex2;
    bool found = false;
    if (!FindLargePrecisionVertices(fin1, tolerance, version, action.vertex1, action.vertex2,
                                    found) ||
        !found)
      return false;
    action.code = Code::kRepairWideVertices;
    return true;
  }
  if (crossing.status == 0 || crossing.status == 2) {
    return FinalChoice(Producer::kCrossing, fin1, fin2, vertex1, vertex2, crossing.kind, loopFlag,
                       action);
  }
  const bool pairedBack = crossing.pairedFin1 == fin2 && crossing.pairedFin2 == fin1;
  const bool unpaired =
      crossing.pairedFin1 == MX_ENTITY_null && crossing.pairedFin2 == MX_ENTITY_null;
  const MX_FIN_t before = Neighbour(fin1, false), after = Neighbour(fin2, true);
  // Either each fin is the other's partner or neither has one. A partner elsewhere in the loop is
  // refused for the remaining statuses, and both outer neighbours must exist because the traces
  // may start at them.
  if ((!pairedBack && !unpaired) || before == MX_ENTITY_null || after == MX_ENTITY_null) {
    return false;
  }
  if (crossing.status == 4) {
    // Two traces: one starts between the two fins themselves, the other at the fins outside them.
    return ChooseByTraces(Producer::kCrossing, fin1, fin2, vertex1, vertex2, crossing.kind,
                          {fin1, fin2, after, before}, action);
  }
  if (crossing.status == 5) {
    return FinalChoice(Producer::kCrossing, fin1, fin2, vertex1, vertex2, 4, loopFlag, action);
  }
  if (crossing.status != 1) return false;

  // Since the partners are mutual or both null here, the walk starts either at fin1 and fin2 or at
  // their outer neighbours, never at a mixture.
  MX_FIN_t forward = crossing.pairedFin2 == MX_ENTITY_null ? after : fin1;
  MX_FIN_t backward = crossing.pairedFin1 == MX_ENTITY_null ? before : fin2;
  // Kept apart from the variables handed to the trace, because the measurement below has to begin
  // beside the original start.
  const MX_FIN_t forwardStart = forward, backwardStart = backward;
  CloseFinTrace trace;
  if (!TraceCloseFins(forward, backward, trace)) return false;
  action.fin1 = fin1;
  action.fin2 = fin2;
  action.vertex1 = vertex1;
  action.vertex2 = vertex2;
  action.gap = trace.gap;
  if (trace.closed) {
    action.code = ClosedChainCode(crossing.kind);
  } else {
    int endKind = 4;
    if (!TraceEndKind(trace, endKind)) return false;
    if (endKind != crossing.kind) {
      // The fins beside the walk's start must part only beyond the middle of their run.
      MX_EDGE_t nextEdge = MX_ENTITY_null, previousEdge = MX_ENTITY_null;
      double nextPrecision = 0.0, previousPrecision = 0.0;
      std::vector<double> deviations;
      std::vector<MX_VECTOR_t> positions, otherPositions;
      const bool measured =
          ToMXApi::Fin::AskEdge(Neighbour(forwardStart, true), nextEdge) == MX_ERROR_none &&
          ToMXApi::Fin::AskEdge(Neighbour(backwardStart, false), previousEdge) == MX_ERROR_none &&
          ToMXApi::Edge::AskPrecision(nextEdge, nextPrecision) == MX_ERROR_none &&
          ToMXApi::Edge::AskPrecision(previousEdge, previousPrecision) == MX_ERROR_none &&
          ToMXApi::Edge::FindDeviation(nextEdge, previousEdge, kDeviationSamples, deviations,
                                       positions, otherPositions) == MX_ERROR_none;
      // Older versions go on without a measurement: with no samples the loop below does nothing
      // and the kind of the crossing stands.
      if (!measured && RefusesUnmeasuredTurn(version)) return false;
      const std::size_t samples = std::min(deviations.size(), positions.size());
      // Two edges still count as together while they are no further apart than both precisions and
      // the linear resolution allow.
      const double limit = nextPrecision + previousPrecision + kLinearResolution;
      for (std::size_t i = 0; i < samples; ++i) {
        if (deviations[i] <= limit) continue;
        const double run = Distance(positions.front(), positions[samples - 1]);
        // Only the first sample beyond the limit counts. With 10 between the first and the last
        // sample, parting at 4 refuses the repair and parting at 6 accepts it; edges that do not
        // part are accepted too.
        if (Distance(positions.front(), positions[i]) <= 0.5 * run) return false;
        break;
      }
    }
    // The kind found at the start decides, even where the end of the trace showed another one that
    // passed the measurement.
    action.code = ChainCode(Producer::kCrossing, crossing.kind, version);
  }
  return FillChain(action, false, forward, trace.forwardEnd) &&
         FillChain(action, true, trace.backwardEnd, backward);
}

// Lists the fins of the two loops that a split would give and compares their windings. The code
// depends on the pair of windings, with the loop flag and, where these leave it open, the kind
// settling the rest.
bool KW_RepairBody::ChooseSplitAction(MX_FIN_t fin1, MX_FIN_t fin2, bool crossing, int kind,
                                      bool loopFlag, FinRepairAction& action) {
  std::vector<int> first, second;
  if (crossing && SplitsCrossingAtFins(version)) {
    // Here the two fins form a loop of their own and the rest of the loop forms the other. In a
    // loop of exactly these two fins nothing is left over, and the second list stays empty.
    first = {fin1, fin2};
    const MX_FIN_t after = Neighbour(fin2, true);
    if (after != fin1) {
      Arc(after, Neighbour(fin1, false), second);
    }
  } else {
    // In a loop of fins 1 to 6 with fin1 = 2 and fin2 = 5, the first list is 6, 1, 2 and the
    // second 3, 4, 5; each fin of the loop is in exactly one of them.
    Arc(Neighbour(fin2, true), fin1, first);
    Arc(Neighbour(fin1, true), fin2, second);
  }
  LoopWinding firstWinding = LoopWinding::kUndecided, secondWinding = LoopWinding::kUndecided;
  // The second winding is not asked for once the first has failed. A code is still chosen from
  // what is known, but the method then returns false.
  const bool wound = AskLoopWinding(first, version, firstWinding) &&
                     AskLoopWinding(second, version, secondWinding);
  int a = static_cast<int>(firstWinding), b = static_cast<int>(secondWinding);
  if (CapsWinding(version)) {
    // The tests below work on products and sums of -1, 0 and 1; a value outside that range is read
    // as 1, even a negative one.
    if (a < -1 || a > 1) a = 1;
    if (b < -1 || b > 1) b = 1;
  }
  int code = Code::kNone;
  const int separateOrCleanUp = loopFlag ? Code::kSplitReversedSeparate : Code::kSplitWithCleanUp;
  // Opposite windings: the flag says whether the first list is the one with winding 1.
  if (a * b == -1) {
    action.orientationFlag = a == 1;
    code = separateOrCleanUp;
  } else if (a * b == 1) {
    if (b == -1) {
      action.orientationFlag = kind != 2;
      code = Code::kSplitReversedWithCleanUp;
    } else {
      // Both windings are 1, so they cannot tell the loops apart; the list with more fins decides,
      // and a tie goes to the first.
      action.orientationFlag = first.size() >= second.size();
      code = Code::kSplitSeparate;
    }
    // Two windings of 1 need the loop flag set, and two of -1 need it clear; otherwise no split is
    // chosen.
    if ((b == 1) != loopFlag) code = Code::kNoSplit;
  } else if (BalancesWindings(version) && a + b == 1) {
    action.orientationFlag = a == 1;
    code = Code::kSplitSeparate;
  } else {
    // With windings 0 and -1 the flag is true, with -1 and 0 it is false. In the other cases, and
    // before 34.1.0, the kind decides as it does in FinalChoice.
    action.orientationFlag = BalancesWindings(version) && a + b == -1 ? a != -1 : kind == 2;
    code = separateOrCleanUp;
  }
  if (crossing) {
    // The choice above is made in the codes for two separate fins and translated here for adjacent
    // ones; kNoSplit has no entry and becomes kNoCrossingChoice through the default.
    switch (code) {
      case Code::kSplitReversedSeparate: code = Code::kSplitAtPreviousReversed; break;
      case Code::kSplitWithCleanUp: code = Code::kSplitAtPrevious; break;
      case Code::kSplitSeparate: code = Code::kSplitAtPreviousSeparate; break;
      case Code::kSplitReversedWithCleanUp: code = Code::kSplitPreviousReversedWithCleanUp; break;
      default: code = Code::kNoCrossingChoice; break;
    }
  }
  action.code = code;
  return wound;
}

}  // namespace mendrix
