// The narrow region record: its edge lists and its classification.
#include "core/narrow/region/narrow_region.h"

#include <algorithm>
#include <cmath>

#include "core/healutil/chaining/curve_chaining.h"
#include "core/healutil/queries/point_set.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "kernel/edge/faces.h"
#include "kernel/face/queries.h"

namespace mendrix {
namespace {

// Keeps the edges of a region in two sides and two ends, answers queries over them and works out
// whether the region is narrow. Classify takes a stored answer if there is one and otherwise goes
// through the seed face. A region closed at both ends is left to the manager, while one with an
// empty end is judged by the order of the four fins at its tip.
constexpr double kZeroExtent = 1e-8;
constexpr double kNoLengthRatio = 1000.0;

}  // namespace

// An end cleared like this makes Collapse return at once with success and a null survivor.
void NarrowRegionEnd::Clear() {
  edgeA = MX_ENTITY_null;
  edgeB = MX_ENTITY_null;
  endEdges.clear();
}

// Replaces what the caller passed in and lists side A, the start, side B and the finish in that
// order.
void NarrowRegion::GetAllEdges(std::vector<int>& edges) const {
  edges = sideA;
  edges.insert(edges.end(), start.endEdges.begin(), start.endEdges.end());
  edges.insert(edges.end(), sideB.begin(), sideB.end());
  edges.insert(edges.end(), finish.endEdges.begin(), finish.endEdges.end());
}

MX_EDGE_t NarrowRegion::GetOpenEndEdgeOfSideA() const {
  if (!start.IsEmpty() && !finish.IsEmpty()) return MX_ENTITY_null;
  return sideA.empty() ? MX_ENTITY_null : sideA.front();
}

bool NarrowRegion::RefersTo(MX_EDGE_t edge) const {
  const auto holds = [edge](const std::vector<int>& list) {
    return std::find(list.begin(), list.end(), edge) != list.end();
  };
  // Also matches edgeA and edgeB of each end, which GetAllEdges does not add by themselves. A
  // cleared end holds null there, so pass a real edge.
  for (const NarrowRegionEnd* end : {&start, &finish}) {
    if (end->edgeA == edge || end->edgeB == edge || holds(end->endEdges)) return true;
  }
  return holds(sideA) || holds(sideB);
}

void NarrowRegion::GetFacesOfEdges(std::set<int>& faces) const {
  std::vector<int> edges;
  GetAllEdges(edges);
  if (ToMXApi::Edge::AskFacesOfEdgesSetFromVector(edges, faces, Existing::kClear) !=
      MX_ERROR_none) {
    // A failed query gives an empty set, which callers cannot tell from a region without faces.
    faces.clear();
  }
}

double NarrowRegion::AspectRatio(NarrowFeatureManager& manager) {
  const double regionLength = GetLength(manager);
  // Minus one marks a ratio that cannot be formed because width or length is negative.
  if (width < 0.0 || regionLength < 0.0) return -1.0;
  // Tested before the length, so a region with neither width nor length gives 0.0 and not 1000.0.
  // An ordinary case is width 0.02 over length 4, which gives 0.005.
  if (std::abs(width) < kZeroExtent) return 0.0;
  if (std::abs(regionLength) < kZeroExtent) return kNoLengthRatio;
  return width / regionLength;
}

bool NarrowRegion::Classify(NarrowFeatureManager& manager, FaceNarrowness& token) {
  token = state;
  if (state != FaceNarrowness::kUnclassified) return true;
  int face = MX_ENTITY_null;
  if (!manager.AskSeedEntity(index, face) || face == MX_ENTITY_null) return false;
  if (!ClassifyWithEntity(manager, face, token)) return false;
  // Only a successful result is stored, so a failed attempt is made again at the next call.
  state = token;
  return true;
}

bool NarrowRegion::ClassifyWithEntity(NarrowFeatureManager& manager, MX_FACE_t face,
                                      FaceNarrowness& token) {
  token = FaceNarrowness::kUnclassified;
  if (start.IsEmpty() || finish.IsEmpty()) {
    if (ClassifyOpenRegion(face, token)) return true;
    token = FaceNarrowness::kUnclassified;
    return false;
  }
  token = manager.ClassifyFace(face);
  return token != FaceNarrowness::kUnclassified;
}

// The four fins where the sides meet at the open end are chained about their meeting point; the
// order in which they follow one another round it says whether the region lies inside the face (a
// narrow wedge) or outside it (a notch between two parts of the face).
bool NarrowRegion::ClassifyOpenRegion(MX_FACE_t face, FaceNarrowness& token) {
  token = FaceNarrowness::kUnclassified;
  MX_SURF_t surf = MX_ENTITY_null;
  bool withSurf = true;
  if (ToMXApi::Face::AskOrientedSurfBool(face, surf, withSurf) != MX_ERROR_none) return false;

  std::array<int, 4> fins{};
  double splitA = 0.0, splitB = 0.0;
  std::vector<int> curves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<bool> senses;
  std::vector<double> precisions;
  std::vector<MX_VECTOR_t> points;
  // Supplies the fins and split values that SampleTipFins needs, so the order of these two calls
  // is fixed.
  if (!MeasureTipFins(face, fins, splitA, splitB)) return false;
  if (!SampleTipFins(fins, splitA, splitB, curves, intervals, senses, precisions, points)) {
    return false;
  }

  MX_VECTOR_t centre{};
  double radius = 0.0;
  if (!PointSetCentroidAxis(points, centre, radius)) return false;
  // The sphere about the meeting point must be at least as large as the largest curve precision.
  for (const double precision : precisions) radius = std::max(radius, precision);

  std::vector<int> order;
  std::vector<int> chains;
  if (ChainCurveSegments(version, curves, intervals, precisions, senses, centre, radius, surf,
                         order, &chains) == kChainUndecided ||
      order.size() != 4 || chains.size() != 4) {
    return false;
  }
  // Swapping the second and fourth entries reverses the direction round the point: 0, 1, 2, 3
  // becomes 0, 3, 2, 1, which turns narrow into not narrow when all chains differ.
  if (!withSurf) std::swap(order[1], order[3]);

  // Of the four chains only 1 and 2 may coincide; any other match leaves the region undecided.
  if (chains[0] == chains[1] || chains[0] == chains[2] || chains[0] == chains[3] ||
      chains[1] == chains[3] || chains[2] == chains[3]) {
    return false;
  }
  // Compares position by position and not cyclically; the orders tested all begin with 0, so one
  // that starts elsewhere stays undecided.
  const auto is = [&order](std::array<int, 4> expected) {
    return std::equal(order.begin(), order.end(), expected.begin());
  };
  if (chains[1] == chains[2]) {
    if (is({0, 1, 2, 3}) || is({0, 2, 1, 3})) {
      token = FaceNarrowness::kNarrow;
    } else if (is({0, 3, 2, 1}) || is({0, 2, 3, 1})) {
      token = FaceNarrowness::kNotNarrow;
    } else {
      return false;
    }
  } else if (is({0, 1, 2, 3})) {
    token = FaceNarrowness::kNarrow;
  } else if (is({0, 3, 2, 1})) {
    token = FaceNarrowness::kNotNarrow;
  } else {
    return false;
  }
  return true;
}

}  // namespace mendrix
