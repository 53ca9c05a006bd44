// Finding chains of short edges: along face loops, through vertices where just two edges meet and
// the tangent turns little, the longest short edge first.
#include "core/narrow/chains/small_edge_chain_finder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/shapes/circle_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/narrow/chains/chain_joints.h"
#include "core/simplify/onsurface/curve_su_simplificator.h"
#include "core/util/geometry/circles.h"
#include "core/util/geometry/spheres.h"
#include "core/util/polyline/polyline.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/edge/category.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/fin/parameters.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/isoparams.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

// Collects a body's or a face set's short edges and joins them into chains. Find runs
// CollectShortEdges, which fills the map of short edges with their lengths, and then BuildChains,
// which takes them as seeds, longest first, and lets GrowChain walk the loop both ways from each.
// One visited set is shared by all walks, so an edge ends up in at most one chain. The getters
// read the stored records and are useful only after Find.
constexpr double kLengthSlack = 1e-8;
constexpr double kAngleSlack = 1e-11;
// Reported for an edge that is not in the short edge map.
constexpr double kUnknownLength = 1000.0;
constexpr double kBoundaryShare = 0.25;  // of the edge length, for the side of a parameter box
constexpr double kRangeSlack = 1e-8;
constexpr double kCurvatureToleranceShare = 0.1;
constexpr double kSmallestCurvatureTolerance = 5e-8;
constexpr double kChordShare = 0.1;
constexpr double kSmallestChord = 5e-8;
constexpr double kLargestChord = 1e-5;
// Marks a fit that failed; it has to exceed the curvature tolerance so that the shape counts as
// not fitting.
constexpr double kFailedFit = 1000.0;
constexpr double kFlatCurvature = 1e-8;
constexpr double kFlatTurnShare = 0.2;  // of a full turn over the sampled length
constexpr double kCurvedStopFactor = 20.0;
constexpr double kCurvatureStep = 0.1;
constexpr double kSmallestCurvature = 1e-7;
// No real curvature is negative here, so this value can mean that neither a line nor a circle
// fits.
constexpr double kNoCurvature = -1.0;

bool ExcludesBoundaryEdges(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
// Earlier versions leave the record's flag at its initial value.
bool MarksFacetedChains(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }

double ChordTolerance(double tol) {
  return std::clamp(kChordShare * tol, kSmallestChord, kLargestChord);
}

// Whether the surface is periodic in the parameter that is constant along the side.
bool RunsAcrossPeriod(MX_SURF_t surf, ToMXApi::Surf::Side side) {
  bool inU = false, inV = false;
  // If the kernel cannot tell, the side is treated as a real boundary, which leaves the edge open
  // to exclusion.
  if (ToMXApi::Surf::IsPeriodicUV(surf, inU, inV) != MX_ERROR_none) return false;
  const bool uSide = side == ToMXApi::Surf::Side::kULow || side == ToMXApi::Surf::Side::kUHigh;
  return uSide ? inU : inV;
}

}  // namespace

SmallEdgeChainFinder::SmallEdgeChainFinder(const std::vector<int>& searchFaces, double lengthBound,
                                           double secondBound, double fitTolerance,
                                           int behaviourVersion)
    : faces(searchFaces),
      length(lengthBound),
      collapseLength(secondBound),
      tolerance(fitTolerance),
      behaviourVersion(behaviourVersion) {
  // Only the first face is asked for its body, so the faces are expected to share one.
  if (faces.empty() || ToMXApi::Face::AskBody(faces.front(), body) != MX_ERROR_none) {
    body = MX_ENTITY_null;
  }
}

// The face list stays empty, and that is what makes CollectShortEdges query the whole body.
SmallEdgeChainFinder::SmallEdgeChainFinder(MX_BODY_t searchBody, double lengthBound,
                                           double secondBound, double fitTolerance,
                                           int behaviourVersion)
    : body(searchBody),
      length(lengthBound),
      collapseLength(secondBound),
      tolerance(fitTolerance),
      behaviourVersion(behaviourVersion) {}

bool SmallEdgeChainFinder::Find() { return CollectShortEdges() && BuildChains(); }

bool SmallEdgeChainFinder::CollectShortEdges() {
  shortEdges.clear();
  std::vector<int> candidates;
  int code = MX_ERROR_none;
  if (laminarOnly) {
    code = faces.empty() ? ToMXApi::Body::AskLaminarEdges(body, candidates)
                         : ToMXApi::Face::AskLaminarEdgesOfFaces(faces, candidates);
  } else {
    code = faces.empty() ? ToMXApi::Body::AskEdgesVector(body, candidates)
                         : ToMXApi::Face::AskEdgesOfFacesVector(faces, candidates);
  }
  if (code != MX_ERROR_none) return false;
  for (const int edge : candidates) {
    double edgeLength = 0.0;
    // An edge whose length cannot be found is skipped, not treated as an error. Being absent from
    // the map, it can still end a chain as a stop edge.
    if (ToMXApi::Edge::FindLength(edge, edgeLength) != MX_ERROR_none) continue;
    // The bound is inclusive with a little slack: for a bound of 0.01 a length of 0.010000005
    // passes and 0.01000002 does not.
    if (edgeLength - length >= kLengthSlack) continue;
    if (ExcludesBoundaryEdges(behaviourVersion) && IsExcludedEdge(edge, edgeLength)) continue;
    shortEdges[edge] = edgeLength;
  }
  return true;
}

// A short edge along a side of its face's parameter box would, merged into a chain, leave that
// side. A side in a direction in which the surface is periodic bounds nothing: the surface runs on
// across it, so an edge there is kept.
bool SmallEdgeChainFinder::IsExcludedEdge(MX_EDGE_t edge, double edgeLength) const {
  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  bool noVertices = true;
  ToMXApi::Edge::AskVertexPrecisionsAndPositions(edge, positions, precisions, noVertices);
  ScopedEntity centrePoint;
  double sphereRadius = 0.0;
  if (!noVertices) {
    MX_VECTOR_t centre{};
    if (EnclosingSphereOfTwo(positions[0], precisions[0], positions[1], precisions[1], centre,
                             sphereRadius)) {
      // The centre of the sphere around both end positions stands for the whole edge in the
      // distance test below. The scoped entity deletes the point on every way out.
      ToMXApi::Common::CreatePoint(centre, centrePoint.Out());
    }
  }
  bool twoVertices = true;
  if (ToMXApi::Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none) twoVertices = true;

  std::vector<int> fins;
  ToMXApi::Edge::AskFinsVector(edge, fins);
  // The side tolerance shrinks with the edge. With a tolerance of 1e-5, an edge 1e-5 long is
  // tested at 2.5e-6; at the full tolerance such an edge could count as lying along a side that it
  // merely touches.
  const double sideTolerance = std::min(tolerance, kBoundaryShare * edgeLength);
  for (const int fin : fins) {
    ToMXApi::Surf::Side side = ToMXApi::Surf::Side::kNone;
    double parameter = 0.0;
    bool spans = false;
    if (ToMXApi::Fin::FindSideOfFaceBox(fin, side, parameter, spans, sideTolerance) !=
            MX_ERROR_none ||
        side == ToMXApi::Surf::Side::kNone) {
      continue;
    }
    MX_SURF_t surf = MX_ENTITY_null;
    // This comes before the exclusion tests, so an edge on a periodic side is not excluded through
    // this fin, though another fin may still exclude it.
    if (ToMXApi::Fin::AskSurf(fin, surf) == MX_ERROR_none && RunsAcrossPeriod(surf, side)) continue;
    if (spans || !twoVertices) return true;
    if (!centrePoint) continue;
    MX_CURVE_t iso = MX_ENTITY_null;
    if (surf == MX_ENTITY_null ||
        ToMXApi::Surf::MakeBoundIsoparam(surf, side, iso) != MX_ERROR_none ||
        iso == MX_ENTITY_null) {
      continue;
    }
    double distance = 0.0;
    // The edge is close to the side when the side's curve passes through, or within the slack of,
    // the sphere around the two ends.
    const bool near = ToMXApi::Geom::Range(iso, centrePoint.Get(), distance) == MX_ERROR_none &&
                      distance < sphereRadius + kRangeSlack;
    // The temporary curve goes before the result is used, because the next line may return.
    ToMXApi::Geom::DeleteWithOwners(iso);
    if (near) return true;
  }
  return false;
}

bool SmallEdgeChainFinder::BuildChains() {
  chains.clear();
  // The cache is keyed by edge alone, without the tolerance, so values from an earlier run must
  // not survive into this one.
  curvatureCache.clear();
  std::vector<double> keys;
  std::vector<int> order;
  for (const auto& [edge, edgeLength] : shortEdges) {
    keys.push_back(edgeLength);
    order.push_back(edge);
  }
  const bool sorted = HeapSortByKey(keys, order, false);
  if (!sorted) return false;
  std::set<int> visited;
  for (const int seed : order) {
    // An edge already taken by a walk cannot start a chain of its own. That holds even when the
    // walk failed: its record is dropped, but its edges stay visited.
    if (visited.contains(seed)) continue;
    ChainRecord record;
    record.version = behaviourVersion;
    if (GrowChain(record, seed, visited) && record.state == ChainState::kValid) {
      chains.push_back(std::move(record));
    }
  }
  return sorted;
}

double SmallEdgeChainFinder::ChainEdgeLength(MX_EDGE_t edge) const {
  const auto found = shortEdges.find(edge);
  return found == shortEdges.end() ? kUnknownLength : found->second;
}

// Returns false when a kernel query or a curvature sampling fails, which discards the whole chain.
// An ordinary end of the walk, such as a sharp turn, is no failure and keeps what was gathered.
bool SmallEdgeChainFinder::GrowChain(ChainRecord& record, MX_EDGE_t seed, std::set<int>& visited) {
  visited.insert(seed);
  record.length = ChainEdgeLength(seed);
  const auto fail = [&] {
    record.state = ChainState::kFailed;
    MarkFacetedChain(record);
    return false;
  };
  if (!shortEdges.contains(seed)) return fail();

  MX_FIN_t seedFin = MX_ENTITY_null;
  bool seedPositive = true;
  std::array<MX_VECTOR_t, 2> seedTangents{};
  if (ToMXApi::Edge::AskPositiveFin(seed, seedFin, seedPositive) != MX_ERROR_none ||
      seedFin == MX_ENTITY_null || !EdgeEndTangents(seed, seedTangents)) {
    return fail();
  }

  // A tenth of the fit tolerance, but at least 5e-8: 1e-5 gives 1e-6, and 1e-7 gives 5e-8.
  const double tol = std::max(kCurvatureToleranceShare * tolerance, kSmallestCurvatureTolerance);
  std::array<std::vector<int>, 2> walks;  // backwards, forwards
  // The backward walk goes first, so on a fully closed chain it takes all the edges and the
  // forward walk stops at once.
  for (int w = 0; w < 2; ++w) {
    const bool forwards = w == 1;
    MX_FIN_t fin = seedFin;
    MX_EDGE_t edge = seed;
    bool positive = seedPositive;
    std::array<MX_VECTOR_t, 2> tangents = seedTangents;
    while (true) {
      MX_FIN_t next = MX_ENTITY_null;
      MX_EDGE_t nextEdge = MX_ENTITY_null;
      if (ToMXApi::Fin::AskNextOrPrevious(fin, forwards, next) != MX_ERROR_none ||
          ToMXApi::Fin::AskEdge(next, nextEdge) != MX_ERROR_none) {
        return fail();
      }
      // The seed is visited from the start, so a closed loop ends here when it comes round instead
      // of running for ever.
      if (visited.contains(nextEdge)) break;

      std::array<MX_VERTEX_t, 2> shared{};
      if (ToMXApi::Edge::AskSharedVertex(edge, nextEdge, shared[0], shared[1]) != MX_ERROR_none) {
        return fail();
      }
      bool joint = false;
      // Two edges can share both vertices, as in a ring of two; one suitable vertex is enough to
      // go on.
      for (const MX_VERTEX_t vertex : shared) {
        if (vertex == MX_ENTITY_null || joint) continue;
        bool twoEdges = false;
        if (ToMXApi::Vertex::TestFinsTypesAtVertex(vertex, twoEdges) != MX_ERROR_none) {
          return fail();
        }
        joint = twoEdges && !(useExcludedVertices && excludedVertices.contains(vertex));
      }
      if (!joint) break;

      bool nextPositive = true;
      std::array<MX_VECTOR_t, 2> nextTangents{};
      if (ToMXApi::Fin::IsPositiveBool(next, nextPositive) != MX_ERROR_none ||
          !EdgeEndTangents(nextEdge, nextTangents)) {
        return fail();
      }
      // Walking forwards along a positive fin leaves its edge at the end; the next fin is entered
      // at its start, which is its edge's start when it is positive.
      const bool leavesAtEnd = forwards == positive;
      // Walking backwards onto a positive fin, this is false: the edge is entered at its end and
      // is followed towards its start.
      const bool entersAtStart = forwards == nextPositive;
      if (JointTurn(tangents, leavesAtEnd, nextTangents, entersAtStart) > maxAngle + kAngleSlack) {
        break;
      }
      if (checkCurvature) {
        bool stops = false;
        if (!CurvatureBreaksChain(edge, nextEdge, tol, stops)) return fail();
        if (stops) break;
      }
      // An edge outside the map ends the walk, but only after it has passed the joint, angle and
      // curvature tests, so the chain may be collapsed onto it. It is neither marked visited nor
      // added to the length, and can therefore stop several chains.
      if (!shortEdges.contains(nextEdge)) {
        (forwards ? record.stopEnd : record.stopStart) = nextEdge;
        break;
      }
      walks[w].push_back(nextEdge);
      visited.insert(nextEdge);
      record.length += ChainEdgeLength(nextEdge);
      fin = next;
      edge = nextEdge;
      positive = nextPositive;
      tangents = nextTangents;
    }
  }

  // The backward walk lists the edges nearest the seed first; reversing it puts the record in loop
  // order, with stopStart beside the first edge and stopEnd beside the last.
  record.edges.assign(walks[0].rbegin(), walks[0].rend());
  record.edges.push_back(seed);
  record.edges.insert(record.edges.end(), walks[1].begin(), walks[1].end());
  // A lone short edge is kept if it has a stop edge on either side, since there is something to
  // merge it into.
  if (rejectLoneEdges && record.edges.size() == 1 && record.stopStart == MX_ENTITY_null &&
      record.stopEnd == MX_ENTITY_null) {
    record.state = ChainState::kNotChain;
    record.edges.clear();
  } else {
    record.state = ChainState::kValid;
  }
  MarkFacetedChain(record);
  return true;
}

void SmallEdgeChainFinder::MarkFacetedChain(ChainRecord& record) const {
  if (!MarksFacetedChains(behaviourVersion)) return;
  record.faceted =
      !record.edges.empty() && std::all_of(record.edges.begin(), record.edges.end(), [](int edge) {
        const GeomCategory category = ToMXApi::Edge::CategoriseGeom(edge);
        return category == GeomCategory::kMesh || category == GeomCategory::kMixed;
      });
}

bool SmallEdgeChainFinder::CurvatureBreaksChain(MX_EDGE_t first, MX_EDGE_t second, double tol,
                                                bool& stops) {
  stops = false;
  double k1 = 0.0, s1 = 0.0, k2 = 0.0, s2 = 0.0;
  if (!EdgeCurvature(first, tol, k1, s1) || !EdgeCurvature(second, tol, k2, s2)) return false;
  // Short edges and edges without a known curvature never stop a chain. The test must precede the
  // flatness check, where a curvature of -1 gives a negative turn and would pass as flat.
  if (s1 < collapseLength || s2 < collapseLength || k1 == kNoCurvature || k2 == kNoCurvature) {
    return true;
  }
  const auto flat = [](double k, double s) {
    // An edge is also flat if it turns through less than a fifth of a circle: length 1 at
    // curvature 1 gives 0.159 and is flat, length 2 gives 0.318 and is not.
    return std::abs(k) < kFlatCurvature || s * k / (2 * std::numbers::pi) < kFlatTurnShare;
  };
  const bool flat1 = flat(k1, s1);
  const bool flat2 = flat(k2, s2);
  if (flat1 && flat2) return true;
  if (flat1) {
    // A flat edge may run into a curved one only while the curved one is short, up to twenty times
    // the collapse length.
    stops = s2 > kCurvedStopFactor * collapseLength;
  } else if (flat2) {
    stops = s1 > kCurvedStopFactor * collapseLength;
  } else {
    // The difference is taken relative to the larger curvature: 10 and 10.5 differ by 0.5, below
    // 1.05, and go on; 10 and 12 differ by 2, above 1.2, and stop the chain.
    stops = std::abs(k1 - k2) >= kCurvatureStep * std::max({k1, k2, kSmallestCurvature});
  }
  return true;
}

// False means only that the edge could not be sampled, and that result is not cached. A sampled
// edge that fits no shape returns true with kNoCurvature.
bool SmallEdgeChainFinder::EdgeCurvature(MX_EDGE_t edge, double tol, double& curvature,
                                         double& sampledLength) {
  if (const auto cached = curvatureCache.find(edge); cached != curvatureCache.end()) {
    std::tie(curvature, sampledLength) = cached->second;
    return true;
  }
  std::vector<MX_VECTOR_t> points;
  if (!SampleEdgeChordal(edge, ChordTolerance(tol), points)) {
    curvature = kNoCurvature;
    sampledLength = 0.0;
    return false;
  }
  sampledLength = PolylineLength(points);
  LineShape line{};
  double lineDeviation = kFailedFit;
  if (!FitLine3D(points, line, &lineDeviation)) lineDeviation = kFailedFit;
  SpaceCircle circle{};
  double circleDeviation = kFailedFit;
  if (!FitCircle3DVersioned(points, behaviourVersion, circle, circleDeviation)) {
    circleDeviation = kFailedFit;
  }
  const bool lineFits = lineDeviation < tol;
  const bool circleFits = circleDeviation < tol;
  if (lineFits) {
    // A shallow arc can also pass as a line within the tolerance. With 1e-6 allowed, a line off by
    // 8e-7 and a circle off by 3e-7 give the circle's curvature; if the circle is neither closer
    // nor nearly exact, the curvature is 0.
    const bool circleBetter = circleFits && (circleDeviation < kSmallestCurvatureTolerance ||
                                             circleDeviation < lineDeviation);
    curvature = circleBetter ? 1.0 / circle.radius : 0.0;
  } else {
    curvature = circleFits ? 1.0 / circle.radius : kNoCurvature;
  }
  curvatureCache[edge] = {curvature, sampledLength};
  return true;
}

// Both lists follow the order of the stored chains, so equal indices belong together. The lengths
// leave out the stop edges, and a null pointer skips them.
bool SmallEdgeChainFinder::GetChains(std::vector<std::vector<int>>& chainEdges,
                                     std::vector<double>* lengths) const {
  chainEdges.clear();
  if (lengths) lengths->clear();
  for (const ChainRecord& record : chains) {
    chainEdges.push_back(record.edges);
    if (lengths) lengths->push_back(record.length);
  }
  return true;
}

// BuildChains stores only valid records, so the entries are all true right after Find; a false one
// reflects a later change of state.
bool SmallEdgeChainFinder::GetChainStatuses(std::vector<bool>& statuses) const {
  statuses.clear();
  for (const ChainRecord& record : chains) statuses.push_back(record.state == ChainState::kValid);
  return true;
}

bool SmallEdgeChainFinder::GetSurvivingEdges(std::vector<int>& surviving) const {
  surviving.clear();
  for (const ChainRecord& record : chains) {
    if (record.state != ChainState::kValid) continue;
    for (const int edge : record.survivingEdges) {
      bool exists = false;
      // An edge recorded as surviving may have been deleted by later work on the model, so it is
      // passed on only if the kernel still knows it. A failed query drops it as well.
      if (ToMXApi::Common::EntityExists(edge, exists) == MX_ERROR_none && exists) {
        surviving.push_back(edge);
      }
    }
  }
  return true;
}

}  // namespace mendrix
