// Before two opposite edges of a region are joined, their far ends must match: the edge that
// reaches farther is split opposite the other's far vertex.
#include <algorithm>
#include <cmath>

#include "api/version.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/narrow/region/narrow_region.h"
#include "kernel/curve/closest_point.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Where both edges seem to reach past each other, one must be more than a fifth longer to be
// split: 12.5 against 10 is enough, 11 against 10 is not.
constexpr double kLengthRatio = 1.2;
constexpr int kLengthSamples = 20;

// How the target of the imprint is oriented, and whether the length comparison decides.
struct ImprintRules {
  bool towardsMatchingEnd = true;  // the target runs towards its matching vertex while imprinted
  bool restoreDirection = true;
  bool compareLengths = true;
};

enum class Target { kNone, kA, kB };

bool MeasureLength(MX_EDGE_t edge, double& length) {
  // The sampled length is only a substitute for when the kernel cannot give one.
  return ToMXApi::Edge::FindLength(edge, length) == MX_ERROR_none ||
         EdgePolylineLength(edge, length, kLengthSamples);
}

// The position where the edge reaches its far vertex.
MX_VECTOR_t FarEnd(const ToMXApi::Edge::VertexPair& vertices, MX_VERTEX_t far,
                   const std::array<MX_VECTOR_t, 2>& ends, bool sense) {
  // The vertices follow the edge, while the ends follow its curve. If the far vertex is the first
  // one and the edge runs against the curve, the position is therefore ends[1].
  const bool atStart = far == vertices[0];
  return atStart == sense ? ends[0] : ends[1];
}

// a and b correspond at matchA and matchB (one vertex where they touch).
bool ImprintMatching(MX_EDGE_t a, MX_EDGE_t b, MX_VERTEX_t matchA, MX_VERTEX_t matchB,
                     double tolerance, const ImprintRules& rules, MX_EDGE_t& newEdge,
                     MX_VERTEX_t& newVertex, bool& onA) {
  ToMXApi::Edge::VertexPair verticesA{}, verticesB{};
  if (ToMXApi::Edge::AskVertices(a, verticesA) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(b, verticesB) != MX_ERROR_none) {
    return false;
  }
  const MX_VERTEX_t farA = verticesA[0] != matchA ? verticesA[0] : verticesA[1];
  const MX_VERTEX_t farB = verticesB[0] != matchB ? verticesB[0] : verticesB[1];
  // Edges that meet at their far vertex as well have nothing left to match.
  if (farA == farB) return true;

  MX_CURVE_t curveA = MX_ENTITY_null, curveB = MX_ENTITY_null;
  MX_INTERVAL_t intervalA{}, intervalB{};
  std::array<MX_VECTOR_t, 2> endsA{}, endsB{};
  bool senseA = true, senseB = true;
  if (ToMXApi::Edge::AskGeometryFull(a, curveA, intervalA, endsA, senseA) != MX_ERROR_none ||
      ToMXApi::Edge::AskGeometryFull(b, curveB, intervalB, endsB, senseB) != MX_ERROR_none) {
    return false;
  }
  const MX_VECTOR_t farEndA = FarEnd(verticesA, farA, endsA, senseA);
  const MX_VECTOR_t farEndB = FarEnd(verticesB, farB, endsB, senseB);
  MX_VECTOR_t footOnB{}, footOnA{};
  double distanceA = 0.0, distanceB = 0.0;
  if (ToMXApi::Curve::RangeToPositionParams(curveB, intervalB, farEndA, footOnB, distanceA) !=
          MX_ERROR_none ||
      ToMXApi::Curve::RangeToPositionParams(curveA, intervalA, farEndB, footOnA, distanceB) !=
          MX_ERROR_none) {
    return false;
  }
  double precisionA = 0.0, precisionB = 0.0;
  MX_VECTOR_t positionA{}, positionB{};
  if (ToMXApi::Vertex::AskPrecision(farA, precisionA) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecision(farB, precisionB) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(farA, positionA) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(farB, positionB) != MX_ERROR_none) {
    return false;
  }
  // Far vertices count as matching when their precisions and the tolerance bridge the distance:
  // 0.01 + 0.1 + 0.01 covers 0.11 but not 0.13.
  if (precisionA + tolerance + precisionB > Distance(positionA, positionB)) return true;

  // Each far vertex lies well inside the other edge when the midpoint of it and its foot there is
  // far from the other's far vertex.
  const MX_VECTOR_t middleA = 0.5 * (footOnB + positionA);
  const MX_VECTOR_t middleB = 0.5 * (footOnA + positionB);
  // Take a tolerance of 0.1, precisions of 0, b from (0, 0) to (10, 0) and a ending at (8, 0.1).
  // The foot on b is (8, 0), and the midpoint lies about 2 from b's end, so insideB holds. On a
  // the foot is its own end; the midpoint lies about 1 from it, less than the distance of about 2,
  // so insideA fails and b is split at (8, 0).
  const bool insideB =
      Distance(middleA, positionB) > std::max(tolerance, distanceA) + precisionA + precisionB;
  const bool insideA =
      Distance(middleB, positionA) > std::max(tolerance, distanceB) + precisionB + precisionA;

  Target target = Target::kNone;
  // When each end seems to lie inside the other edge, the feet cannot decide and the lengths do.
  // If the rules rule out the comparison, no target is chosen and nothing is split.
  if (insideB && insideA && rules.compareLengths) {
    double lengthA = 0.0, lengthB = 0.0;
    if (!MeasureLength(a, lengthA) || !MeasureLength(b, lengthB)) return false;
    if (std::abs(lengthA - lengthB) < 2.0 * tolerance) return true;
    if (lengthA > lengthB * kLengthRatio) {
      target = Target::kA;
    } else if (lengthB > lengthA * kLengthRatio) {
      target = Target::kB;
    }
  } else if (insideB != insideA) {
    target = insideB ? Target::kB : Target::kA;
  }
  if (target == Target::kNone) return true;

  const bool onTargetA = target == Target::kA;
  const MX_EDGE_t edge = onTargetA ? a : b;
  const MX_VERTEX_t match = onTargetA ? matchA : matchB;
  const MX_VECTOR_t point = onTargetA ? footOnA : footOnB;
  const bool endsAtMatch = (onTargetA ? verticesA : verticesB)[1] == match;
  onA = onTargetA;
  // The direction matters because it settles which part gets the new tag: PairSides takes the new
  // piece to be the part at the matching vertex and goes on with the old edge.
  const bool reverse = rules.towardsMatchingEnd ? !endsAtMatch : endsAtMatch;
  if (reverse && ToMXApi::Edge::Reverse(edge) != MX_ERROR_none) return false;

  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_EDGE_t piece = MX_ENTITY_null;
  const int code = ToMXApi::Edge::ImprintPoint(edge, point, vertex, piece);
  bool answer = true;
  if (code == MX_ERROR_none) {
    newVertex = vertex;
    newEdge = piece;
  } else if (code != MX_ERROR_point_on_vertex && code != MX_ERROR_not_on_curve) {
    answer = false;
  }
  // Without this step a turned edge stays turned after the call, which the rules allow for.
  if (reverse && rules.restoreDirection && ToMXApi::Edge::Reverse(edge) != MX_ERROR_none) {
    return false;
  }
  return answer;
}

}  // namespace

bool NarrowRegion::ImprintMatchingPoint(MX_EDGE_t a, MX_EDGE_t b, double tolerance,
                                        MX_EDGE_t& newEdge, MX_VERTEX_t& newVertex,
                                        bool& onA) const {
  newEdge = newVertex = MX_ENTITY_null;
  onA = true;
  MX_VERTEX_t shared = MX_ENTITY_null;
  if (!FindCommonVertex(a, b, shared) || shared == MX_ENTITY_null) return false;
  // The version of the region selects the rules, so regions with a lower version get the same
  // split as before: below 27.1.0, for example, lengths are not compared.
  const ImprintRules rules{.towardsMatchingEnd = IsVersionAtLeast(version, Release(16, 1, 0)),
                           .restoreDirection = IsVersionAtLeast(version, Release(26, 0, 0)),
                           .compareLengths = IsVersionAtLeast(version, Release(27, 1, 0))};
  return ImprintMatching(a, b, shared, shared, tolerance, rules, newEdge, newVertex, onA);
}

bool NarrowRegion::ImprintMatchingPointAtVertices(MX_EDGE_t a, MX_EDGE_t b, MX_VERTEX_t vertexOfA,
                                                  MX_VERTEX_t vertexOfB, double tolerance,
                                                  MX_EDGE_t& newEdge, MX_VERTEX_t& newVertex,
                                                  bool& onA) const {
  newEdge = newVertex = MX_ENTITY_null;
  onA = true;
  // Default rules apply here whatever the version: run towards the match, restore the direction,
  // compare lengths.
  return ImprintMatching(a, b, vertexOfA, vertexOfB, tolerance, {}, newEdge, newVertex, onA);
}

}  // namespace mendrix
