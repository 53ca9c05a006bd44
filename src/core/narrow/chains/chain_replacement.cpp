// One chain of short edges collapsed onto a kept edge: a longer neighbour that is stretched over
// the chain, or the chain's own longest edge. The kept edge gets a curve over the whole run, its
// own where that already passes near every edge of the run, and precisions that cover the rest.
#include "core/narrow/chains/chain_replacement.h"

#include <algorithm>
#include <array>
#include <set>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/edge_check_faults.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/util/geometry/spheres.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/chain_curve.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/surf/classes.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

constexpr double kKeptLimitFactor = 1.2;  // of the length bound
// A length recorded at or above this is not believed; EdgeLengthForChoice then measures the edge
// itself.
constexpr double kUnknownLength = 1000.0;
constexpr int kPolylinePoints = 15;
constexpr double kAbsorbingFactor = 10.0;  // how much longer than the chain a line must be
// The largest accepted deviation is the tolerance divided by this: with a tolerance of 1e-5, 9e-6
// passes (9.45e-6) and 9.6e-6 fails (1.008e-5).
constexpr double kAbsorbingMargin = 1.05;
constexpr int kDeviationSamples = 20;
constexpr double kTolerantEdgeStart = 5e-9;
constexpr int kPrecisionSteps = 32;
// Tied to kPrecisionSteps: a step of 1/32 that doubles between six tries ends at 32/32. Change one
// without the other and the last try in AttachOneCurve no longer lands on the tolerance.
constexpr int kPrecisionRetries = 6;
// A tolerance below this floor rejects every new curve, because the deviation is raised to it
// before it is compared with the tolerance.
constexpr double kLeastDeviation = 5e-8;
// Far above a working tolerance, so a failed measurement is turned down by the same comparison as
// a bad fit.
constexpr double kFailedDeviation = 1000.0;
constexpr double kDeviationFactor = 1.1;
constexpr double kEarlyDeviationFactor = 1.2;

// These gates read the version stored in the chain record, so moving a threshold changes the
// outcome for records that carry the versions in between.
bool RefreshesReplacedStops(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
bool KeepsLongestOwnEdge(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
bool TriesFinCurves(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
bool ResetsBothVertexSpheres(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
bool WidensDeviationLess(int version) { return IsVersionAtLeast(version, Release(30, 1, 4)); }
bool FloorsPrecisionAtTolerance(int version) {
  return IsVersionAtLeast(version, Release(31, 1, 3));
}
bool DetachesNominalCurve(int version) { return IsVersionAtLeast(version, Release(33, 1, 8)); }

double DeviationFactor(int version) {
  return WidensDeviationLess(version) ? kDeviationFactor : kEarlyDeviationFactor;
}

// What replaces the kept edge's curve: nothing (its own stays), one curve, or one per fin.
struct Replacement {
  // At most one of the two members is filled, since the single curve is made only when no fin
  // curves came back.
  MX_CURVE_t curve = MX_ENTITY_null;
  // Fin tag to curve tag. A null curve is treated like a missing entry: that fin gets no curve and
  // is measured by its surface.
  std::map<int, int> finCurves;
  bool Empty() const { return curve == MX_ENTITY_null && finCurves.empty(); }
};

// State of one RemoveChain call. It holds references, so record and finder must outlive it.
// ChooseKeptEdge fills kept, run and curveClass, the curve builders fill replacement, and the
// precision calls fill reported.
struct ChainWork {
  ChainRecord& record;
  SmallEdgeChainFinder& finder;
  double tol;
  double tolMax;
  int version;
  MX_EDGE_t kept = MX_ENTITY_null;
  int curveClass = MX_CLASS_none;
  // Edges in path order, the kept one included, so that entries next to each other share a vertex.
  // CollapseChainEdges depends on this order.
  std::vector<int> run;
  Replacement replacement;
  std::set<int> reported;
};

// The return value tells only whether the query worked; the answer is in `shares`, which stays
// untouched on failure.
bool SharesVertex(MX_EDGE_t a, MX_EDGE_t b, bool& shares) {
  MX_VERTEX_t first = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Edge::AskSharedVertex(a, b, first, second) != MX_ERROR_none) return false;
  shares = first != MX_ENTITY_null;
  return true;
}

// The existing edges that stand where the edge stood, through earlier replacements, by tag.
std::vector<int> ExpandReplacedEdge(const SmallEdgeChainFinder& finder, MX_EDGE_t edge) {
  // Guards against cycles, which do occur: ReplaceChain lists a kept edge among its own
  // replacements. With 7 -> {7, 9} and 9 -> {12}, the walk reaches 7, 9 and 12 and stops.
  std::set<int> reached{edge};
  std::vector<int> pending{edge};
  while (!pending.empty()) {
    const int next = pending.back();
    pending.pop_back();
    const auto found = finder.replacementEdges.find(next);
    if (found == finder.replacementEdges.end()) continue;
    for (const int other : found->second) {
      if (reached.insert(other).second) pending.push_back(other);
    }
  }
  std::vector<int> existing;
  for (const int e : reached) {
    // Dead edges are dropped only here, after the walk, because a dead edge in the middle can
    // still lead to living ones.
    if (IsEntity(e)) existing.push_back(e);
  }
  return existing;
}

// The first listed edge that meets the end edge; 0 for none. False when a query fails.
bool FindEdgeSharingVertex(MX_EDGE_t endEdge, const std::vector<int>& edges, MX_EDGE_t& found) {
  found = MX_ENTITY_null;
  for (const int edge : edges) {
    bool shares = false;
    if (!SharesVertex(endEdge, edge, shares)) return false;
    if (shares) {
      found = edge;
      return true;
    }
  }
  return true;
}

// A stop that was never replaced is left alone. Otherwise it becomes the lowest-tagged living
// successor that touches the chain's end edge, or null when none does or a query fails, and the
// choice then falls to the other stop or to the chain itself.
void RefreshStop(const SmallEdgeChainFinder& finder, MX_EDGE_t endEdge, MX_EDGE_t& stop) {
  if (stop == MX_ENTITY_null || !finder.replacementEdges.contains(stop)) return;
  MX_EDGE_t found = MX_ENTITY_null;
  stop = FindEdgeSharingVertex(endEdge, ExpandReplacedEdge(finder, stop), found) ? found
                                                                                 : MX_ENTITY_null;
}

// MX_CLASS_none with a true return means that no special treatment applies, as for an edge without
// a curve of its own. False means only that a query failed.
bool KeptEdgeCurveClass(MX_EDGE_t edge, int& curveClass) {
  curveClass = MX_CLASS_none;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none) return false;
  if (curve == MX_ENTITY_null) return true;
  MX_CLASS_t own = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(curve, own) != MX_ERROR_none) return false;
  if (own != MX_CLASS_line && own != MX_CLASS_circle && own != MX_CLASS_icurve) return true;
  std::set<int> surfs;
  if (ToMXApi::Edge::AskFaceSurfsSet(edge, surfs) != MX_ERROR_none) return false;
  if (own == MX_CLASS_icurve) {
    curveClass = surfs.size() == 2 ? MX_CLASS_icurve : MX_CLASS_none;
    return true;
  }
  // The set counts a surface once even if both faces lie on it. A line between two planes
  // therefore becomes MX_CLASS_icurve, while a line with a single elementary surface stays a line
  // and may later be kept as it is.
  if (surfs.size() > 2 || surfs.empty()) return true;
  for (const int surf : surfs) {
    bool elementary = false;
    if (ToMXApi::Surf::IsElementary(surf, elementary) != MX_ERROR_none) return false;
    if (!elementary) return true;
  }
  curveClass = surfs.size() == 1 ? static_cast<int>(own) : MX_CLASS_icurve;
  return true;
}

// Prefers the length the finder recorded and falls back on a 15-point polyline. When `measured`
// comes back false the returned length must not be used.
double EdgeLengthForChoice(const SmallEdgeChainFinder& finder, MX_EDGE_t edge, bool& measured) {
  measured = true;
  const auto found = finder.shortEdges.find(edge);
  if (found != finder.shortEdges.end() && found->second < kUnknownLength) return found->second;
  double length = 0.0;
  measured = EdgePolylineLength(edge, length, kPolylinePoints);
  return length;
}

// A neighbour is preferred, and the chain's own edge is taken when the chain is too long or no
// usable stop is left. A neighbour joins the run, so the run then has at least two edges.
bool ChooseKeptEdge(ChainWork& work) {
  const ChainRecord& record = work.record;
  const double limit = kKeptLimitFactor * work.finder.length;
  MX_EDGE_t stopStart = record.stopStart;
  MX_EDGE_t stopEnd = record.stopEnd;
  // With a length bound of 0.01 the limit is 0.012, so a chain of 0.013 is collapsed onto one of
  // its own edges even if it has neighbours.
  const bool useStops =
      record.length < limit && (stopStart != MX_ENTITY_null || stopEnd != MX_ENTITY_null);
  if (useStops) {
    // Works on local copies; the stops in the record keep their old tags.
    if (RefreshesReplacedStops(work.version)) {
      RefreshStop(work.finder, record.edges.front(), stopStart);
      RefreshStop(work.finder, record.edges.back(), stopEnd);
    }
    // Stays true if both stops were lost in the refresh; the kept edge is then null and the code
    // falls through to the chain's own edges.
    bool atStart = true;
    if (stopStart != MX_ENTITY_null && (stopEnd == MX_ENTITY_null || stopStart == stopEnd)) {
      atStart = true;
    } else if (stopStart == MX_ENTITY_null && stopEnd != MX_ENTITY_null) {
      atStart = false;
    } else if (stopStart != MX_ENTITY_null) {
      // If either length cannot be found, the start neighbour is kept.
      double lenS = 0.0, lenE = 0.0;
      if (ToMXApi::Edge::FindLength(stopStart, lenS) == MX_ERROR_none &&
          ToMXApi::Edge::FindLength(stopEnd, lenE) == MX_ERROR_none) {
        // To the shorter neighbour, unless the chain and that neighbour stay within the limit.
        atStart = lenS < lenE ? record.length + lenS > limit : record.length + lenE <= limit;
      }
    }
    const MX_EDGE_t kept = atStart ? stopStart : stopEnd;
    if (kept != MX_ENTITY_null) {
      if (!KeptEdgeCurveClass(kept, work.curveClass)) return false;
      work.kept = kept;
      work.run = record.edges;
      if (atStart) {
        work.run.insert(work.run.begin(), kept);
      } else {
        work.run.push_back(kept);
      }
      return true;
    }
  }
  work.run = record.edges;
  work.kept = record.edges.front();
  if (KeepsLongestOwnEdge(work.version) && record.edges.size() > 1) {
    // Starting from zero with a strict comparison means that unmeasured and zero-length edges
    // never win, and that the earlier of two equal edges stays. If nothing can be measured, the
    // first edge remains the kept one.
    double best = 0.0;
    for (const int edge : record.edges) {
      bool measured = false;
      const double length = EdgeLengthForChoice(work.finder, edge, measured);
      if (measured && length > best) {
        best = length;
        work.kept = edge;
      }
    }
  }
  return true;
}

// Whether the kept line or circle passes near enough to every other edge of the run to keep.
bool KeptCurveAbsorbsRun(const ChainWork& work, bool& absorbs) {
  // A true return with `absorbs` false is the ordinary "build a new curve" answer; false is kept
  // for failed queries and a missing curve.
  absorbs = false;
  double keptLength = 0.0;
  if (ToMXApi::Edge::FindLength(work.kept, keptLength) != MX_ERROR_none) return false;
  // A chain of 0.004 needs a kept edge of at least 0.04.
  if (keptLength < kAbsorbingFactor * work.record.length) return true;
  MX_CURVE_t keptCurve = MX_ENTITY_null;
  if (ToMXApi::Edge::AskCurve(work.kept, keptCurve) != MX_ERROR_none ||
      keptCurve == MX_ENTITY_null) {
    return false;
  }
  for (const int edge : work.run) {
    if (edge == work.kept) continue;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    if (ToMXApi::Edge::AskGeometryAndSense(edge, curve, interval, sense) != MX_ERROR_none ||
        curve == MX_ENTITY_null) {
      return false;
    }
    // The kept curve is passed without the kept edge's interval, because the chain lies beyond the
    // edge's present end.
    const double deviation =
        MaxDeviationFromGeom(curve, interval, keptCurve, kDeviationSamples, false, 0);
    // Written as a negation so that a deviation that is not a number also counts as too far.
    if (!(work.tol > kAbsorbingMargin * deviation)) return true;
  }
  absorbs = true;
  return true;
}

// Must run before the collapse, since it reads the geometry of the edges about to be merged.
// Success with an empty replacement means that the kept edge stays on its own curve.
bool BuildReplacementCurve(ChainWork& work) {
  if (work.curveClass == MX_CLASS_line || work.curveClass == MX_CLASS_circle) {
    bool absorbs = false;
    if (!KeptCurveAbsorbsRun(work, absorbs)) return false;
    if (absorbs) return true;
  }
  // The class described the old curve, so it must not reach FinishSurvivingEdges once a new one is
  // built.
  work.curveClass = MX_CLASS_none;
  if (TriesFinCurves(work.version) &&
      !BuildFinCurves(work.record, work.run, work.kept, work.tol, work.replacement.finCurves)) {
    // A partly filled map would pass the test below and be attached, so it is emptied and the
    // single curve is tried instead.
    work.replacement.finCurves.clear();
  }
  if (!work.replacement.finCurves.empty()) return true;
  return ToMXApi::Edge::MakeCurve(work.run, work.tol, work.kept, work.replacement.curve) ==
             MX_ERROR_none &&
         work.replacement.curve != MX_ENTITY_null;
}

// Whether the start (`atEnd` false) or the end of the edge is the vertex that it shares with its
// neighbour in the run.
bool SharedEndOf(MX_EDGE_t edge, MX_EDGE_t neighbour, bool& atEnd) {
  MX_VERTEX_t shared = MX_ENTITY_null, second = MX_ENTITY_null;
  if (ToMXApi::Edge::AskSharedVertex(edge, neighbour, shared, second) != MX_ERROR_none ||
      shared == MX_ENTITY_null) {
    return false;
  }
  // Two shared vertices mean that the pair forms a closed loop; the end is then chosen by
  // convention.
  if (second != MX_ENTITY_null) {
    atEnd = true;
    return true;
  }
  MX_VERTEX_t end = MX_ENTITY_null;
  if (ToMXApi::Edge::AskEndVertex(edge, true, end) != MX_ERROR_none) return false;
  atEnd = end == shared;
  return true;
}

// Changes only the caller's centre and radius, not the model. The curve may lie up to `tolMax`
// outside the sphere: with 0.01 and a radius of 0.001, a distance of 0.011 is still accepted.
bool GrowVertexSphereToCurve(MX_CURVE_t curve, MX_VECTOR_t& centre, double& radius, double tolMax) {
  MX_VECTOR_t closest{};
  double distance = 0.0;
  if (ToMXApi::Geom::ClosestPoint(curve, centre, closest, distance) != MX_ERROR_none ||
      distance > tolMax + radius) {
    return false;
  }
  GrowSphereToPoint(centre, radius, closest);
  return true;
}

// Used when the kept edge keeps its curve. The collapse has given it an outer vertex of the chain,
// so each vertex sphere must be made to reach the curve again, within the tolerance.
bool FitVertexSpheresToCurve(ChainWork& work) {
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Edge::AskOrientedCurve(work.kept, curve) != MX_ERROR_none ||
      curve == MX_ENTITY_null) {
    return false;
  }
  ToMXApi::Edge::VertexPair vertices{};
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = false;
  if (ToMXApi::Edge::AskVertices(work.kept, vertices) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertexPrecisionsAndPositions(work.kept, positions, precisions,
                                                     noVertices) != MX_ERROR_none) {
    return false;
  }
  if (noVertices) return true;
  const bool always = ResetsBothVertexSpheres(work.version);
  for (int i = 0; i < 2; ++i) {
    MX_VECTOR_t closest{};
    double distance = 0.0;
    if (ToMXApi::Geom::ClosestPoint(curve, positions[i], closest, distance) != MX_ERROR_none ||
        distance > work.tol + precisions[i]) {
      return false;
    }
    const bool grew = GrowSphereToPoint(positions[i], precisions[i], closest);
    // Before 28.0.0 a vertex whose sphere already reaches the curve is not written at all.
    if (!always && !grew) continue;
    if (ToMXApi::Edge::ResetEndVertexPrecision(work.kept, i == 1, positions[i], precisions[i]) !=
        MX_ERROR_none) {
      return false;
    }
    if (always && ToMXApi::Vertex::OptimisePrecision(vertices[i], work.tol + precisions[i]) !=
                      MX_ERROR_none) {
      return false;
    }
  }
  return true;
}

// Reads the curve back from the kept edge, so it has to be attached first.
double NewCurveDeviation(const ChainWork& work) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  std::set<int> surfs;
  if (ToMXApi::Edge::AskGeometryAndSense(work.kept, curve, interval, sense) != MX_ERROR_none ||
      ToMXApi::Edge::AskFaceSurfsSet(work.kept, surfs) != MX_ERROR_none) {
    return kFailedDeviation;
  }
  const double deviation = MaxDeviationFromGeoms(curve, interval, {surfs.begin(), surfs.end()},
                                                 kDeviationSamples, false);
  // The sampled maximum is widened because the peak can fall between samples. With factor 1.1 and
  // tolerance 1e-5, a sampled 9e-6 gives 9.9e-6 and passes, while 9.5e-6 gives 1.045e-5 and fails.
  return std::max(DeviationFactor(work.version) * deviation, kLeastDeviation);
}

bool FinCurvesDeviation(const ChainWork& work, double& deviation) {
  deviation = kFailedDeviation;
  const auto& finCurves = work.replacement.finCurves;
  if (finCurves.empty()) return false;
  // With one fin curve there is no second curve to compare, so the floor value is returned without
  // sampling.
  if (finCurves.size() == 1) {
    deviation = kLeastDeviation;
    return true;
  }
  std::vector<int> fins;
  if (ToMXApi::Edge::AskFinsVector(work.kept, fins) != MX_ERROR_none || fins.size() < 2) {
    return false;
  }
  MX_CURVE_t reference = MX_ENTITY_null;
  std::vector<MX_GEOM_t> otherCurves;
  std::vector<MX_GEOM_t> surfs;
  for (const int fin : fins) {
    const auto found = finCurves.find(fin);
    const MX_CURVE_t curve = found == finCurves.end() ? MX_ENTITY_null : found->second;
    // The first fin that has a curve becomes the reference. Curves of later fins, and surfaces of
    // fins without one, are measured against it.
    if (curve != MX_ENTITY_null && reference == MX_ENTITY_null) {
      reference = curve;
    } else if (curve != MX_ENTITY_null) {
      otherCurves.push_back(curve);
    } else {
      MX_SURF_t surf = MX_ENTITY_null;
      if (ToMXApi::Fin::AskSurf(fin, surf) != MX_ERROR_none) return false;
      surfs.push_back(surf);
    }
  }
  MX_INTERVAL_t interval{};
  if (reference == MX_ENTITY_null ||
      ToMXApi::Curve::AskInterval(reference, interval) != MX_ERROR_none) {
    return false;
  }
  const double largest = std::max(
      MaxDeviationFromOtherGeoms(reference, interval, otherCurves, kDeviationSamples, false),
      MaxDeviationFromGeoms(reference, interval, surfs, kDeviationSamples, false));
  deviation = std::max(DeviationFactor(work.version) * largest, kLeastDeviation);
  return true;
}

bool AttachOneCurve(ChainWork& work) {
  if (ToMXApi::Edge::AttachCurves(work.kept, work.replacement.curve) != MX_ERROR_none) return false;
  const double deviation = NewCurveDeviation(work);
  if (deviation > work.tol) return false;
  const double floor = FloorsPrecisionAtTolerance(work.version) ? work.tol : 0.0;
  if (ToMXApi::Edge::SetPrecisionChecked(work.kept, deviation, floor, &work.reported, nullptr,
                                         false, kPrecisionSteps) == MX_ERROR_none) {
    return true;
  }
  // The step doubles, so that the last try asks for the tolerance itself.
  double step = (work.tol - deviation) / kPrecisionSteps;
  for (int attempt = 0; attempt < kPrecisionRetries; ++attempt) {
    // With deviation 4e-6 and tolerance 3.6e-5 the first step is 1e-6, and the tries ask for 5e-6,
    // 6e-6, 8e-6, 1.2e-5, 2e-5 and 3.6e-5.
    const double precision = deviation + step;
    if (ToMXApi::Edge::SetPrecisionsCollect(work.kept, precision, &work.reported, nullptr, false) ==
        MX_ERROR_none) {
      return true;
    }
    step *= 2.0;
  }
  return false;
}

bool AttachFinCurves(ChainWork& work) {
  ToMXApi::Edge::VertexPair vertices{};
  if (ToMXApi::Edge::AskVertices(work.kept, vertices) != MX_ERROR_none) return false;
  double deviation = 0.0;
  if (!FinCurvesDeviation(work, deviation) || deviation > work.tol) return false;
  // The deviation is set once here, ahead of the fin curves, and again through the checked call
  // when they are in place.
  if (ToMXApi::Edge::SetPrecisionsCollect(work.kept, deviation, &work.reported, nullptr, false) !=
      MX_ERROR_none) {
    return false;
  }
  std::array<MX_VECTOR_t, 2> centres{};
  std::array<double, 2> radii{};
  bool noVertices = false;
  if (ToMXApi::Edge::AskVertexPrecisionsAndPositions(work.kept, centres, radii, noVertices) !=
      MX_ERROR_none) {
    return false;
  }
  for (const auto& [fin, curve] : work.replacement.finCurves) {
    if (curve == MX_ENTITY_null) continue;
    if (!noVertices) {
      // The spheres carry over from one fin curve to the next, so in the end each reaches all the
      // attached curves. They are written to the vertices only after the loop.
      for (int i = 0; i < 2; ++i) {
        if (!GrowVertexSphereToCurve(curve, centres[i], radii[i], work.tolMax)) return false;
      }
    }
    MX_INTERVAL_t interval{};
    if (AskFinInterval(fin, curve, interval) != MX_ERROR_none ||
        ReplaceFinCurve(fin, curve, interval) != MX_ERROR_none) {
      return false;
    }
  }
  if (!noVertices) {
    for (int i = 0; i < 2; ++i) {
      if (ToMXApi::Edge::ResetEndVertexPrecision(work.kept, i == 1, centres[i], radii[i]) !=
          MX_ERROR_none) {
        return false;
      }
    }
  }
  const double floor = FloorsPrecisionAtTolerance(work.version) ? work.tol : 0.0;
  if (ToMXApi::Edge::SetPrecisionChecked(work.kept, deviation, floor, &work.reported, nullptr,
                                         false, kPrecisionSteps) != MX_ERROR_none) {
    return false;
  }
  if (noVertices) return true;
  for (int i = 0; i < 2; ++i) {
    if (ToMXApi::Vertex::OptimisePrecision(vertices[i], radii[i] + work.tol) != MX_ERROR_none) {
      return false;
    }
  }
  return true;
}

bool AttachReplacementCurves(ChainWork& work) {
  return work.replacement.curve != MX_ENTITY_null ? AttachOneCurve(work) : AttachFinCurves(work);
}

bool ReattachKeptEdge(ChainWork& work) {
  // Nothing is detached here, so the edge's own geometry survives and only its vertices need
  // adjusting.
  if (work.replacement.Empty()) return FitVertexSpheresToCurve(work);
  bool tolerant = false;
  if (ToMXApi::Edge::IsTolerant(work.kept, tolerant) != MX_ERROR_none) return false;
  if (tolerant) {
    if (DetachesNominalCurve(work.version) &&
        ToMXApi::Edge::DetachNominalCurve(work.kept, true) != MX_ERROR_none) {
      return false;
    }
    std::vector<int> fins;
    if (ToMXApi::Edge::AskFinsVector(work.kept, fins) != MX_ERROR_none) return false;
    // Curves left on the fins would still describe the edge as it was before the collapse.
    for (const int fin : fins) {
      if (ToMXApi::Topol::DetachGeom(fin, true) != MX_ERROR_none) return false;
    }
    // Takes the edge back to a tiny precision, so that the value measured for the new curves
    // decides and not the old one.
    if (ToMXApi::Edge::SetPrecision(work.kept, kTolerantEdgeStart) != MX_ERROR_none) return false;
    return AttachReplacementCurves(work);
  }
  if (ToMXApi::Topol::DetachGeom(work.kept, true) != MX_ERROR_none) return false;
  // Reached only by an edge that is not tolerant. A tolerant one in a faceted chain goes through
  // AttachOneCurve and its deviation test.
  if (work.record.faceted) {
    return ToMXApi::Edge::ReverseAndReattach(work.kept, work.replacement.curve, true) ==
           MX_ERROR_none;
  }
  return AttachReplacementCurves(work);
}

// The repairs are best effort and their results are ignored; only a failed vertex query gives
// false. Vertices come last because their precision has to suit the edges as finally set.
bool FinishSurvivingEdges(ChainWork& work) {
  for (const int edge : work.record.survivingEdges) {
    // BuildReplacementCurve leaves only line, circle or none, so this class arrives here from
    // faceted chains, which skip that step.
    if (work.curveClass == MX_CLASS_icurve) {
      FixEdgeCheckFaults(edge, false, work.tol, work.record.version);
    } else {
      ToMXApi::Edge::OptimisePrecisionByVersion(edge, 0.0, false);
    }
  }
  std::vector<int> vertices;
  if (ToMXApi::Edge::AskVerticesOfEdgesVector(work.record.survivingEdges, vertices) !=
      MX_ERROR_none) {
    return false;
  }
  for (const int vertex : vertices) ToMXApi::Vertex::OptimiseAndSetPrecision(vertex);
  return true;
}

bool ReplaceChain(ChainWork& work) {
  ChainRecord& record = work.record;
  if (record.state != ChainState::kValid || record.edges.empty()) return false;
  // A record that already lists survivors has been collapsed before, so it is only finished again.
  if (!record.survivingEdges.empty()) return FinishSurvivingEdges(work);
  if (!ChooseKeptEdge(work)) return false;
  // Only a one-edge chain without a usable neighbour gets here; its edge stays, with no collapse
  // and no new curve.
  if (work.run.size() == 1) {
    record.survivingEdges = {work.kept};
    return FinishSurvivingEdges(work);
  }
  if (record.faceted) {
    if (ToMXApi::Edge::JoinPolylineCurves(work.run, work.tol, work.kept, work.replacement.curve) !=
            MX_ERROR_none ||
        work.replacement.curve == MX_ENTITY_null) {
      return false;
    }
  } else if (!BuildReplacementCurve(work)) {
    return false;
  }
  if (!CollapseChainEdges(work.run, work.kept) || !ReattachKeptEdge(work)) return false;
  if (!work.reported.empty()) {
    record.survivingEdges.assign(work.reported.begin(), work.reported.end());
    // Lets RefreshStop find the right piece when a later chain has this kept edge as its stop.
    auto& replaced = work.finder.replacementEdges[work.kept];
    replaced.insert(work.kept);
    replaced.insert(work.reported.begin(), work.reported.end());
  }
  record.survivingEdges.push_back(work.kept);
  return FinishSurvivingEdges(work);
}

}  // namespace

// Neighbours in `run` must share a vertex, and `keep` may stand anywhere in it. Afterwards the
// kept edge spans the run's two outer vertices, still with its old geometry.
bool CollapseChainEdges(const std::vector<int>& run, MX_EDGE_t keep) {
  const std::size_t n = run.size();
  if (n < 2) return true;
  bool firstSharedAtEnd = true, lastSharedAtEnd = true;
  // Asked before any merge, because merging the middle edges changes which vertices the end edges
  // share.
  if (!SharedEndOf(run[0], run[1], firstSharedAtEnd) ||
      !SharedEndOf(run[n - 1], run[n - 2], lastSharedAtEnd)) {
    return false;
  }
  // For a run A, B, C, D that keeps C, B is merged first, then A and D into their outer vertices.
  // The middle edges have no outer vertex, so either end may survive.
  for (std::size_t i = 1; i + 1 < n; ++i) {
    if (run[i] == keep) continue;
    if (ToMXApi::Edge::MergeVerticesOf(run[i], true) != MX_ERROR_none) return false;
  }
  // The shared vertex goes into the outer one.
  if (run[0] != keep && ToMXApi::Edge::MergeVerticesOf(run[0], firstSharedAtEnd) != MX_ERROR_none) {
    return false;
  }
  return run[n - 1] == keep ||
         ToMXApi::Edge::MergeVerticesOf(run[n - 1], lastSharedAtEnd) == MX_ERROR_none;
}

// False can come after edges were already merged, so callers must not read it as an unchanged
// body.
bool RemoveChain(ChainRecord& record, SmallEdgeChainFinder& finder) {
  ChainWork work{.record = record,
                 .finder = finder,
                 .tol = finder.tolerance,
                 .tolMax = std::max(finder.tolerance, finder.collapseLength),
                 .version = record.version};
  const bool removed = ReplaceChain(work);
  // A leftover list would make a later call take the chain for one already collapsed.
  if (!removed) record.survivingEdges.clear();
  return removed;
}

}  // namespace mendrix
