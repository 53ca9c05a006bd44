#include "core/smallent/faces/small_face_finder.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <set>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/face_set_sphere.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/regions/face_grouping.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/simplify/onsurface/curve_su_simplificator.h"
#include "core/smallent/faces/small_face_collapse.h"
#include "core/smallent/small_entities.h"
#include "kernel/body/topology.h"
#include "kernel/face/checks.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/vertex/faces.h"

namespace mendrix {
namespace {

// Before this release the faces were removed in list order, without the sliver pass.
constexpr bool RemovesSliversAndSmallestFirst(int version) {
  return IsVersionAtLeast(version, Release(16, 1, 0));
}
constexpr bool RemovesGroups(int version) { return IsVersionAtLeast(version, Release(31, 0, 4)); }

// The sliver pass looks for slivers half as wide as a small face, a quarter as wide as long.
constexpr double kSliverToleranceFactor = 0.5;
constexpr double kSliverAspectBound = 0.25;
// The edges that meet a group must be longer than the group's sphere by this factor.
constexpr double kGroupMargin = 1.1;
constexpr int kSpokeLengthPoints = 15;

// Whether every edge that meets the group from outside is at least `length` long.
bool SpokeEdgesAtLeast(const std::vector<int>& group, double length) {
  std::set<int> spokes;
  if (ToMXApi::Face::AskOuterEdgesAtVertices(group, spokes) != MX_ERROR_none) return false;
  for (const MX_EDGE_t spoke : spokes) {
    double spokeLength = 0.0;
    if (!EdgePolylineLength(spoke, spokeLength, kSpokeLengthPoints) || spokeLength < length)
      return false;
  }
  return true;
}

// Collapses the face by face when the group lies inside a sphere of radius `size` whose edges
// all reach well beyond it; all of it or nothing.
void RemoveGroup(const std::vector<int>& group, int version, double size) {
  MX_VECTOR_t centre{};
  double radius = 0.0;
  if (!FacesEnclosingSphere(group, centre, radius) || radius > size ||
      !SpokeEdgesAtLeast(group, kGroupMargin * radius))
    return;
  ScopedMark mark;
  if (!mark.Exists()) return;
  for (const MX_FACE_t face : group) {
    if (RemoveSmallFace(face, version, size, false) != MX_ERROR_none) {
      mark.RollBack();
      return;
    }
  }
}

// The faces at the face's vertices, which its collapse into one vertex changes; false when they
// cannot be asked.
bool FacesRound(MX_FACE_t face, std::vector<int>& round) {
  std::vector<int> vertices;
  std::set<int> faces;
  if (ToMXApi::Face::AskVerticesVector(face, vertices) != MX_ERROR_none ||
      ToMXApi::Vertex::AskFacesOfVertexVector(vertices, faces) != MX_ERROR_none) {
    return false;
  }
  faces.erase(face);
  round.assign(faces.begin(), faces.end());
  return true;
}

// Removes one face of the stage. The collapsed vertex grows to the face's size, and where that
// is a large part of the faces round it, as on a very small solid, their boundaries can then
// cross; such a removal is undone and the face counts as kept.
bool RemoveUnlessWorse(MX_FACE_t face, int version, double size) {
  std::vector<int> round;
  int before = 0;
  if (!FacesRound(face, round) ||
      ToMXApi::Face::CountFaultsOfFaces(round, before, true) != MX_ERROR_none) {
    return RemoveSmallFace(face, version, size, true) == MX_ERROR_none;
  }
  ScopedMark mark;
  if (RemoveSmallFace(face, version, size, true) != MX_ERROR_none) return false;
  std::erase_if(round, [](MX_FACE_t other) { return !IsEntity(other); });
  int after = 0;
  if (!mark.Exists() ||
      (ToMXApi::Face::CountFaultsOfFaces(round, after, true) == MX_ERROR_none && after <= before)) {
    return true;
  }
  mark.RollBack();
  return false;
}

}  // namespace

SmallFaceFinder::SmallFaceFinder(const std::vector<int>& faceList, double faceSize,
                                 int behaviourVersion)
    : faces(faceList),
      areaLimit(faceSize * kFourPi * faceSize),
      size(faceSize),
      version(behaviourVersion) {
  if (!faces.empty() && ToMXApi::Face::AskBody(faces[0], body) != MX_ERROR_none)
    body = MX_ENTITY_null;
}

SmallFaceFinder::SmallFaceFinder(MX_BODY_t inputBody, double faceSize, int behaviourVersion)
    : body(inputBody),
      areaLimit(faceSize * kFourPi * faceSize),
      size(faceSize),
      version(behaviourVersion) {
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none) faces.clear();
}

int SmallFaceFinder::Identify(std::vector<int>& found, std::vector<double>& values,
                              std::map<int, int>* positions) {
  if (positions) positions->clear();
  int code = MX_ERROR_none;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const MX_FACE_t face = faces[i];
    bool isSmall = false;
    double value = 0.0;
    code = IsSmallFace(face, size, isSmall, value);
    if (!isSmall) continue;
    DebugTrace("Small face %d\n", face);
    if (positions) (*positions)[static_cast<int>(i)] = static_cast<int>(found.size());
    found.push_back(face);
    values.push_back(value);
    std::vector<int> edges;
    code = ToMXApi::Face::AskEdgesVector(face, edges);
    for (const MX_EDGE_t edge : edges) code = TinyFeatureEdgeAttrib(edge).AddSmallFace(face);
    code = TinyFeatureFaceAttrib(face).SetSmallFace(value);
  }
  return code;
}

std::vector<int> SmallFaceFinder::OrderBySize(const std::vector<double>& values) {
  std::vector<int> order(values.size());
  std::iota(order.begin(), order.end(), 0);
  if (order.size() < 2) return order;
  std::vector<double> keys = values;
  if (!HeapSortByKey(keys, order, true)) std::iota(order.begin(), order.end(), 0);
  return order;
}

int SmallFaceFinder::RemoveFaces(const std::vector<int>& found, const std::vector<double>& values,
                                 std::vector<bool>& removed, bool healWound) {
  const bool modern = RemovesSliversAndSmallestFirst(version);
  if (modern && !found.empty()) {
    FaceNarrowFeatureManager slivers(body, kSliverToleranceFactor * size, kSliverAspectBound,
                                     version);
    slivers.findSpikes = false;
    slivers.findSlivers = true;
    slivers.healWound = healWound;
    if (slivers.FindForFaces(found)) slivers.RemoveRegions();
  }

  if (RemovesGroups(version)) {
    std::vector<int> living;
    for (const MX_FACE_t face : found) {
      if (IsEntity(face)) living.push_back(face);
    }
    FaceGroups groups;
    if (GroupFacesByAdjacency(living, version, groups, false, false)) {
      for (const std::vector<int>& group : groups) RemoveGroup(group, version, size);
    }
  }

  std::vector<int> order(found.size());
  std::iota(order.begin(), order.end(), 0);
  // Values beyond the faces are not read; a face without one comes last.
  if (modern) {
    std::vector<double> keys(found.size(), std::numeric_limits<double>::max());
    std::copy_n(values.begin(), std::min(values.size(), found.size()), keys.begin());
    order = OrderBySize(keys);
  }
  removed.assign(found.size(), false);
  for (const int i : order) {
    if (modern && !IsEntity(found[i])) {
      removed[i] = true;
      continue;
    }
    removed[i] = RemoveUnlessWorse(found[i], version, size);
  }
  return MX_ERROR_none;
}

}  // namespace mendrix
