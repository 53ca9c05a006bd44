// How one sliver face is taken apart: its loop is cut into runs at the corners, the runs are sorted
// into long sides and short ends, the ends are merged into the corners and the two sides joined.
#include "core/smallent/slivers/sliver_face_record.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <set>

#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/faces/single_loop_removal.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/small_entities.h"
#include "core/util/geometry/spheres.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// A fin as long as this or longer adds nothing to its chain's length in ClassifyChains, so one
// absurd measurement cannot make its chain the longest.
constexpr double kLongFinLength = 1e6;
constexpr double kSideMatch = 1.5;      // of the tolerance: another chain as long as the longest
constexpr double kRevisedMatch = 0.05;  // of the one side: an end as long as it
constexpr double kChordShare = 0.3333;
constexpr double kSphereChordShare = 0.333;
constexpr double kWithin = 1e-8;

// The angle by which the loop must turn at a joint to make a corner.
double& ThreadSliverCornerAngle() {
  // A tenth of pi is 18 degrees. The value is held per thread and handed out by reference, so a
  // change made through it reaches the corner tests of that thread alone.
  thread_local double angle = std::numbers::pi / 10.0;
  return angle;
}

// Separates two whole courses through Remove: the modern one samples edges to find corners and may
// finish by collapsing the edges to repair, the early one first tries to treat a tiny sliver as a
// small face.
bool IsModern(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
bool MergesWithPrecisionFix(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }

// The points run in the direction of the edge, not of the fin; `positive` tells whether the two
// agree, and so which end of the list is the end of the fin.
struct FinSamples {
  bool positive = true;
  std::vector<MX_VECTOR_t> points;
};

// Success guarantees at least two points, which BuildChains relies on when it takes the first two
// or last two as an end direction. A fin without an edge fails.
bool SampleFin(MX_FIN_t fin, double chord, FinSamples& samples) {
  const MX_EDGE_t edge = MXCall::FinAskEdgeOrZero(fin);
  if (edge == MX_ENTITY_null) return false;
  if (ToMXApi::Fin::IsPositiveBool(fin, samples.positive) != MX_ERROR_none) return false;
  samples.points.clear();
  return SampleEdgeChordal(edge, chord, samples.points) && samples.points.size() >= 2;
}

}  // namespace

SliverFaceRecord::SliverFaceRecord(MX_FACE_t sliver, double width, int behaviourVersion,
                                   bool guardShort, bool repairSeam, bool tryLoop)
    : face(sliver),
      tolerance(width),
      guardShortEdges(guardShort),
      repairSeamEdge(repairSeam),
      version(behaviourVersion),
      tryLoopRemoval(tryLoop) {}

int ChainEndVertices(const SliverChain& chain, MX_VERTEX_t& start, MX_VERTEX_t& end) {
  if (chain.fins.empty()) return -1;
  std::array<MX_VERTEX_t, 2> first{}, last{};
  GetFinVertices(chain.fins.front(), first);
  GetFinVertices(chain.fins.back(), last);
  // Element 0 is where a fin starts and element 1 where it ends in loop order, so a chain of one
  // fin gives that fin's own two vertices. On -1 neither output is written.
  start = first[0];
  end = last[1];
  return 0;
}

int SliverFaceRecord::Remove(std::vector<int>& edgesToRepair) {
  if (tryLoopRemoval && IsModern(version) &&
      CollectFaceLoopFins(face, tolerance, &edgesToRepair) == LoopChainWalker::Outcome::kMerged) {
    return 0;
  }
  // The loop removal above may have run without reporting a merge, so the face is looked up again
  // before it is used; a face that no longer exists counts as removed.
  MX_LOGICAL_t exists = MX_LOGICAL_true;
  if (const int code = ToMXApi::Common::EntityExistsLogical(face, exists); code != MX_ERROR_none)
    return code;
  if (!exists) return 0;

  if (!IsModern(version)) {
    double perimeter = 0.0;
    // With a tolerance of 0.01 a perimeter of 0.03 is under 0.04 and the face is tried as a small
    // face. If the perimeter cannot be had, or the face is not judged small, the work goes on with
    // the chains below.
    if (FacePerimeter(face, perimeter) == MX_ERROR_none && 4.0 * tolerance > perimeter) {
      DebugTrace(2, "Tiny sliver face\n");
      bool isSmall = false;
      double value = 0.0;
      IsSmallFace(face, tolerance, isSmall, value);
      if (isSmall) {
        DebugTrace(3, "Sliver face %d is small\n", face);
        const int r = RemoveSmallFace(face, version, tolerance, guardShortEdges, nullptr);
        if (r == 0) {
          DebugTrace(3, "Sliver face removed as small face\n");
          return 0;
        }
        DebugTrace(3, "error %d in removing small sliver face\n", r);
        return r;
      }
    }
  }

  if (IsModern(version)) {
    BuildChains();
  } else {
    BuildChainsLegacy();
  }
  // The order matters: joining erases the first chain and shifts the others down by one, while
  // ClassifyChains stores indices into `chains`. These steps append to the record's vectors
  // without emptying them, so a record is good for one run.
  JoinWrapAroundChain();
  ClassifyChains();

  if (lengthwise.size() != 2) {
    DebugTrace(2, "%d lengthwise chains\n", static_cast<int>(lengthwise.size()));
    // No long side at all, as when the face has several loops and no chain was built, ends here,
    // and so do three or more.
    if (lengthwise.size() != 1) return 2;
    const double longest = chains[lengthwise[0]].length;
    int matches = 0;
    std::size_t match = 0;
    for (std::size_t i = 0; i < widthwise.size(); ++i) {
      // A second chance for a side that missed the absolute test in ClassifyChains, now measured
      // against the length of the side. With a longest chain of 10 and another of 9.6, 0.5 exceeds
      // 0.4 and the other counts as a side. Two such candidates would be ambiguous, hence exactly
      // one is demanded.
      if (kRevisedMatch * longest > longest - chains[widthwise[i]].length) {
        ++matches;
        match = i;
      }
    }
    if (matches != 1) return 2;
    // Appending keeps the longest chain at index 0, which CollapseWidthwiseChains takes as the
    // side whose corners stay.
    lengthwise.push_back(widthwise[match]);
    widthwise.erase(widthwise.begin() + static_cast<std::ptrdiff_t>(match));
    DebugTrace(2, "Chain Classification revised successfully\n");
  }

  // Ends up to twice the tolerance are accepted: at 0.01 a width of 0.015 passes with a trace and
  // 0.025 gives up. The test stands before the collapse because a merged corner is not restored
  // later.
  for (const int index : widthwise) {
    const double width = chains[index].length;
    if (width <= tolerance) continue;
    if (width > 2.0 * tolerance) {
      DebugTrace(2, "Long widthwise chain - skipping\n");
      return 2;
    }
    DebugTrace(2, "WidthWise Chain Longer than tol but within twice tol\n");
  }

  if (guardShortEdges) {
    bool noShortEdges = true;
    // Runs before the collapse, while the chain ends are still the original corners. The links it
    // adds to the attribute stay even when the sliver is then skipped.
    LinkSliverNeighbours(noShortEdges);
    if (!noShortEdges) {
      DebugTrace(2, "Short edges around sliver - skipping\n");
      return 2;
    }
  }

  if (const int r = CollapseWidthwiseChains(); r != 0) return r;

  int r = 0;
  const SliverChain& first = chains[lengthwise[0]];
  const SliverChain& second = chains[lengthwise[1]];
  // With the ends collapsed, one fin on each side means that two edges bound the face, which
  // unslitting can join. A side of several edges has no single partner for each edge and has to be
  // split first.
  if (first.fins.size() == 1 && second.fins.size() == 1) {
    r = CollapseByUnslit(MXCall::FinAskEdgeOrZero(first.fins.front()), edgesToRepair);
  } else {
    r = Split(edgesToRepair);
  }
  if (r == 0 && IsModern(version) && guardShortEdges &&
      !CollapseEdgesWithinTolerance(edgesToRepair)) {
    return -1;
  }
  return r;
}

void SliverFaceRecord::BuildChains() {
  if (!IsModern(version)) {
    BuildChainsLegacy();
    return;
  }
  std::vector<int> loops;
  // Without exactly one loop `chains` stays empty, which Remove later turns into 2.
  if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none || loops.size() != 1) return;
  MX_FIN_t firstFin = MX_ENTITY_null;
  if (ToMXApi::Loop::AskFirstFin(loops[0], firstFin) != MX_ERROR_none ||
      firstFin == MX_ENTITY_null) {
    return;
  }
  chains.push_back(SliverChain{{firstFin}});
  std::size_t current = chains.size() - 1;

  const double chord = tolerance * kChordShare;
  // The two buffers serve in turn, so every edge of the loop is sampled once.
  std::array<FinSamples, 2> buffers;
  int previousBuffer = 0;
  if (!SampleFin(firstFin, chord, buffers[previousBuffer])) return;
  const double cornerAngle = ThreadSliverCornerAngle();

  MX_FIN_t previous = firstFin;
  MX_FIN_t next = MX_ENTITY_null;
  while (ToMXApi::Fin::AskNextInLoop(previous, next) == MX_ERROR_none && next != firstFin) {
    FinSamples& p = buffers[previousBuffer];
    FinSamples& q = buffers[1 - previousBuffer];
    if (!SampleFin(next, chord, q)) return;
    const std::size_t n = p.points.size();
    const std::size_t m = q.points.size();
    // Both vectors point away from the joint, `back` into the previous edge and `forward` into the
    // next. A positive fin ends at its edge's last point, a reversed one at the first, so the pair
    // of points is picked by sense.
    const MX_VECTOR_t back =
        p.positive ? p.points[n - 2] - p.points[n - 1] : p.points[1] - p.points[0];
    const MX_VECTOR_t forward =
        q.positive ? q.points[1] - q.points[0] : q.points[m - 2] - q.points[m - 1];
    const double angle = AngleBetween(UnitVector(back), UnitVector(forward));
    // A straight run gives an angle of pi between the two vectors, so the turn is pi minus the
    // angle. At 170 degrees the turn is 10 and the chain goes on; at 90 degrees the turn is 90 and
    // a new chain starts.
    if (std::numbers::pi - angle >= cornerAngle) {
      chains.push_back(SliverChain{{next}});
      current = chains.size() - 1;
    } else {
      chains[current].fins.push_back(next);
    }
    previous = next;
    // The samples of `next` become those of `previous`; the other buffer is overwritten in the
    // next round.
    previousBuffer = 1 - previousBuffer;
  }
}

int SliverFaceRecord::BuildChainsLegacy() {
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none || loops.size() != 1) return -1;
  MX_FIN_t firstFin = MX_ENTITY_null;
  if (ToMXApi::Loop::AskFirstFin(loops[0], firstFin) != MX_ERROR_none ||
      firstFin == MX_ENTITY_null) {
    return -1;
  }
  chains.push_back(SliverChain{{firstFin}});
  std::size_t current = chains.size() - 1;
  const double cornerAngle = ThreadSliverCornerAngle();

  MX_FIN_t previous = firstFin;
  MX_FIN_t next = MX_ENTITY_null;
  int code = MX_ERROR_none;
  while ((code = ToMXApi::Fin::AskNextInLoop(previous, next)) == MX_ERROR_none &&
         next != firstFin) {
    // Zero reads as a full turn of pi, so if the angle is left unset the joint becomes a corner.
    double angle = 0.0;
    EdgeAngleAtVertex(MXCall::FinAskEdgeOrZero(previous), MXCall::FinAskEdgeOrZero(next), angle);
    if (cornerAngle <= std::numbers::pi - angle) {
      chains.push_back(SliverChain{{next}});
      current = chains.size() - 1;
    } else {
      chains[current].fins.push_back(next);
    }
    previous = next;
  }
  // No error means that the walk came back to the first fin; otherwise this is the code that
  // stopped it.
  return code;
}

int SliverFaceRecord::JoinWrapAroundChain() {
  if (chains.size() < 2 || chains.front().fins.empty() || chains.back().fins.empty()) return 0;
  double angle = 0.0;
  const int r = EdgeAngleAtVertex(MXCall::FinAskEdgeOrZero(chains.front().fins.front()),
                                  MXCall::FinAskEdgeOrZero(chains.back().fins.back()), angle);
  // The walks never test the joint between the last fin and the first. If the loop starts midway
  // along a side, chains {a}, {b}, {c}, {d} with d running straight into a become {b}, {c}, {d,
  // a}.
  if (std::numbers::pi - angle > ThreadSliverCornerAngle()) return 0;
  std::vector<int>& last = chains.back().fins;
  // The first chain's fins go behind the last one's, which keeps loop order and so keeps
  // ChainEndVertices right.
  last.insert(last.end(), chains.front().fins.begin(), chains.front().fins.end());
  chains.erase(chains.begin());
  return r;
}

int SliverFaceRecord::ClassifyChains() {
  for (SliverChain& chain : chains) {
    if (chain.fins.size() == 1) GetFinCurve(chain.fins.front(), chain.curve);
    chain.length = 0.0;
    for (const int fin : chain.fins) {
      double length = 0.0;
      AskFinLength(fin, length);
      if (length < kLongFinLength) chain.length += length;
    }
  }
  if (chains.empty()) return 0;
  std::size_t longest = 0;
  double longestLength = 0.0;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    // The strict comparison lets the earliest of equal chains win, and index 0 stands if every
    // length is zero.
    if (chains[i].length > longestLength) {
      longestLength = chains[i].length;
      longest = i;
    }
  }
  lengthwise.push_back(static_cast<int>(longest));
  for (std::size_t i = 0; i < chains.size(); ++i) {
    if (i == longest) continue;
    // The allowance is absolute. At a tolerance of 0.01 it is 0.015, so beside a longest chain of
    // 5 one of 4.99 is a side and one of 4.98 an end.
    if (kSideMatch * tolerance > longestLength - chains[i].length) {
      lengthwise.push_back(static_cast<int>(i));
    } else {
      widthwise.push_back(static_cast<int>(i));
    }
  }
  return 0;
}

int SliverFaceRecord::CollapseWidthwiseChains() {
  ToMXApi::Edge::MergeSettings settings;
  settings.fixPrecisions = MergesWithPrecisionFix(version);
  MX_VERTEX_t a = MX_ENTITY_null, b = MX_ENTITY_null;
  const bool sideHasFins = !lengthwise.empty() && !chains[lengthwise[0]].fins.empty();
  if (sideHasFins) ChainEndVertices(chains[lengthwise[0]], a, b);
  // No ends to collapse is a success, provided there is a long side with fins to go on with.
  if (widthwise.empty()) return sideHasFins ? 0 : -1;

  for (const int index : widthwise) {
    const std::vector<int> fins = chains[index].fins;
    MX_VERTEX_t s = MX_ENTITY_null, e = MX_ENTITY_null;
    ChainEndVertices(chains[index], s, e);
    MX_VERTEX_t kept = MX_ENTITY_null;
    // The corner of the long side is the one to keep, so that the side holds its ends. The start
    // is tried first and wins when the end chain touches both.
    if (a != MX_ENTITY_null && (a == s || a == e)) {
      kept = a;
    } else if (b != MX_ENTITY_null && (b == s || b == e)) {
      kept = b;
    } else {
      DebugTrace(2, "Complex widthwise chain\n");
    }
    for (const int fin : fins) {
      std::array<MX_VERTEX_t, 2> ends{};
      // Asked anew for each fin, since the merge before it has changed the vertices of the next
      // edge in the chain.
      GetFinVertices(fin, ends);
      MX_VERTEX_t goes = ends[1];
      if (ends[0] == kept) {
        goes = ends[1];
      } else if (ends[1] == kept) {
        goes = ends[0];
      } else {
        DebugTrace(2, "Complex widthwise chain\n");
      }
      if (const int code =
              ToMXApi::Edge::MergeVertices(MXCall::FinAskEdgeOrZero(fin), goes, settings);
          code != MX_ERROR_none) {
        DebugTrace(2, "Error %d in collapsing edge", code);
        // Stops at the first failure; merges already made remain.
        return -1;
      }
    }
  }
  return 0;
}

int SliverFaceRecord::LinkSliverNeighbours(bool& noShortEdges) {
  noShortEdges = true;
  std::vector<MX_VERTEX_t> corners;
  for (std::size_t i = 0; i < 2 && i < lengthwise.size(); ++i) {
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    ChainEndVertices(chains[lengthwise[i]], start, end);
    corners.push_back(start);
    corners.push_back(end);
  }
  std::vector<int> faceEdges;
  int code = ToMXApi::Face::AskEdgesVector(face, faceEdges);
  const std::set<int> ownEdges(faceEdges.begin(), faceEdges.end());

  std::vector<int> spokes;
  std::set<int> seen;
  for (const MX_VERTEX_t corner : corners) {
    std::vector<int> edges;
    if (ToMXApi::Vertex::AskOrientedEdgesVector(corner, edges) != MX_ERROR_none) edges.clear();
    for (const int edge : edges) {
      // The sliver's own edges are left out, and an edge that runs between two corners is taken
      // once.
      if (ownEdges.contains(edge) || !seen.insert(edge).second) continue;
      spokes.push_back(edge);
    }
  }

  TinyFeatureFaceAttrib sliverAttrib(face);
  for (const int spoke : spokes) {
    // At a tolerance of 0.01 an edge shorter than 0.02 counts as short. One such edge is enough to
    // clear the flag and make Remove skip the face.
    if (!(2.0 * tolerance > AskEdgeLength(spoke, false))) continue;
    noShortEdges = false;
    TinyFeatureEdgeAttrib edgeAttrib(spoke);
    bool found = false;
    std::vector<int> faces;
    code = edgeAttrib.AskSmallFaces(found, faces);
    // A short edge that already belongs to a small or sliver face is represented by that face; the
    // edge itself is linked only when neither is recorded.
    if (found) {
      for (const int small : faces) code = sliverAttrib.AddLinkedSmallFace(small);
      continue;
    }
    code = edgeAttrib.AskSliverFaces(found, faces);
    if (found) {
      for (const int sliver : faces) code = sliverAttrib.AddLinkedSliverFace(sliver);
      continue;
    }
    code = sliverAttrib.AddLinkedSmallEdge(spoke);
  }

  // Neighbours across the face's own edges are linked too, but they leave `noShortEdges` alone. A
  // neighbour marked both ways is linked as small.
  for (const int edge : faceEdges) {
    MX_FACE_t neighbour = MX_ENTITY_null;
    if (OtherFaceOfEdge(face, edge, neighbour) != MX_ERROR_none) continue;
    const TinyFeatureFaceAttrib neighbourAttrib(neighbour);
    bool isSmall = false, isSliver = false;
    double value = 0.0;
    code = neighbourAttrib.AskSmallFace(isSmall, value);
    code = neighbourAttrib.AskSliver(isSliver, value);
    if (isSmall) {
      if (isSliver) DebugTrace(2, "face sliver as well as small\n");
      code = sliverAttrib.AddLinkedSmallFace(neighbour);
    } else if (isSliver) {
      code = sliverAttrib.AddLinkedSliverFace(neighbour);
    }
  }
  return code;
}

bool SliverFaceRecord::CollapseEdgesWithinTolerance(std::vector<int>& edgesToRepair) {
  bool ok = true;
  bool collapsed = false;
  for (std::size_t i = 0; i < edgesToRepair.size() && ok; ++i) {
    const MX_EDGE_t edge = edgesToRepair[i];
    ToMXApi::Edge::VertexPair ends{};
    if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none) {
      ok = false;
      break;
    }
    MX_VECTOR_t pA{}, pB{};
    double tA = 0.0, tB = 0.0;
    if (ToMXApi::Vertex::AskPrecisionAndPosition(ends[0], pA, tA) != MX_ERROR_none ||
        ToMXApi::Vertex::AskPrecisionAndPosition(ends[1], pB, tB) != MX_ERROR_none) {
      continue;
    }
    // The vertices' tolerance spheres must touch: with 0.01 and 0.02 a distance of 0.025
    // qualifies, one of 0.04 does not.
    if (!(Distance(pA, pB) - (tA + tB) < kWithin)) continue;
    MX_VECTOR_t centre{};
    double radius = 0.0;
    if (!EnclosingSphereOfTwo(pA, tA, pB, tB, centre, radius)) continue;
    std::vector<MX_VECTOR_t> points;
    if (!SampleEdgeChordal(edge, radius * kSphereChordShare, points)) continue;
    // Near vertices are not enough, because an edge can swing far out between them. Each sampled
    // point must lie strictly within the sphere around both vertices, or the edge is left as it
    // is.
    const bool inside = std::all_of(points.begin(), points.end(), [&](const MX_VECTOR_t& point) {
      return DistanceSquared(point, centre) < radius * radius;
    });
    if (!inside) continue;
    ToMXApi::Edge::MergeSettings settings;
    settings.fixPrecisions = true;
    if (ToMXApi::Edge::MergeVerticesOf(edge, true, settings) != MX_ERROR_none) {
      ok = false;
      break;
    }
    double precision = 0.0;
    if (ToMXApi::Vertex::AskPrecision(ends[0], precision) != MX_ERROR_none) {
      ok = false;
      break;
    }
    // The merged vertex may not be looser than the loosest of its two sources and the tolerance.
    // With 0.01, 0.02 and a tolerance of 0.05, a result of 0.03 passes and 0.06 ends the run with
    // false, the merge itself staying done.
    if (precision - std::max({tA, tB, tolerance}) < kWithin) {
      // Marked rather than erased, so that the index of the running loop stays valid; the zeros
      // are swept out at the end.
      edgesToRepair[i] = 0;
      collapsed = true;
    } else {
      ok = false;
    }
  }
  if (ok && collapsed) std::erase(edgesToRepair, 0);
  return ok;
}

}  // namespace mendrix
