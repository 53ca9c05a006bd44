#include "core/smallent/slivers/sliver_face_setup.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <mendrix/base.h>
#include <vormel/errors.h>

#include "api/exceptions.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/precision/edge_check_faults.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/kw/face.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/protected_call.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Before this release the sliver was removed at the setup's tolerance, whatever its width.
constexpr bool MeasuresSliverWidth(int version) {
  return IsVersionAtLeast(version, Release(16, 0, 0));
}
// From this release the width is estimated from the face's oriented box, not its box.
constexpr bool EstimatesByOrientedBox(int version) {
  return IsVersionAtLeast(version, Release(16, 1, 0));
}
constexpr bool AsksFineOrientedBox(int version) {
  return IsVersionAtLeast(version, Release(31, 1, 0));
}
// Before this release an edge's raised precision was reset rather than checked and mended.
constexpr bool ChecksRepairedEdgeFaults(int version) {
  return IsVersionAtLeast(version, Release(16, 0, 0));
}

// A width below this counts as none given; the sliver test runs a little wider than the estimate.
constexpr double kNoWidth = 1e-8;
constexpr double kWidthMargin = 1e-15;
constexpr double kEstimateFactor = 1.2;
// Edge repair: an edge precision above this is looked at again, and vertex precisions that grow by
// more than this send their neighbourhood to be repaired.
constexpr double kRepairedPrecision = 5e-9;
constexpr double kVertexGrowth = 1e-8;
constexpr double kNoPrecision = -1.0;
// A step of a removal failed, or an edge could not be repaired.
constexpr int kSliverStepFailed = -1;

double MiddleExtent(const MX_BOX_t& box) {
  std::array<double, 3> extents{box.xmax - box.xmin, box.ymax - box.ymin, box.zmax - box.zmin};
  std::ranges::sort(extents);
  return extents[1];
}

// The width at which the face is a sliver, measured about its estimated width; false with
// MX_ERROR_no_unique_answer when it cannot be estimated or is no sliver there.
bool MeasureSliverWidth(const SliverFaceSetup& setup, MX_FACE_t face, double& width) {
  double estimate = 0.0;
  if (EstimatesByOrientedBox(setup.version)) {
    MX_NABOX_t oriented{};
    if (ToMXApi::Topol::FindNonAlignedBox(face, oriented, AsksFineOrientedBox(setup.version)) !=
        MX_ERROR_none)
      return false;
    estimate = MiddleExtent(oriented.box);
  } else if (!EstimateSliverWidth(setup, face, estimate)) {
    return false;
  }
  double measured = 0.0;
  if (!KW_Face(face).IsSliverMeasured(kEstimateFactor * estimate, measured)) return false;
  width = measured;
  return true;
}

double PrecisionOrNone(MX_VERTEX_t vertex) {
  double precision = kNoPrecision;
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) return kNoPrecision;
  return precision;
}

// The edges at the vertex whose two vertices have come within their precisions of each other get
// both vertices repaired.
void RepairCrowdedEdgesAt(MX_VERTEX_t vertex, double tolerance) {
  std::vector<int> edges;
  ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
  for (const MX_EDGE_t edge : edges) {
    ToMXApi::Edge::VertexPair ends{};
    if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none || ends[0] == ends[1] ||
        ends[0] == MX_ENTITY_null || ends[1] == MX_ENTITY_null)
      continue;
    double distance = 0.0;
    if (!VertexDistance(ends[0], ends[1], distance) ||
        distance > PrecisionOrNone(ends[0]) + PrecisionOrNone(ends[1]))
      continue;
    RepairEdgeTolerance(ends[0], tolerance, false, true, false);
    RepairEdgeTolerance(ends[1], tolerance, false, true, false);
  }
}

}  // namespace

SliverFaceSetup::SliverFaceSetup(const std::vector<int>& faceList, double sliverTolerance,
                                 int behaviourVersion)
    : faces(faceList), tolerance(sliverTolerance), version(behaviourVersion) {
  if (!faces.empty() && ToMXApi::Face::AskBody(faces[0], body) != MX_ERROR_none)
    body = MX_ENTITY_null;
}

SliverFaceSetup::SliverFaceSetup(MX_BODY_t inputBody, double sliverTolerance, int behaviourVersion)
    : body(inputBody), tolerance(sliverTolerance), version(behaviourVersion) {
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none) faces.clear();
}

int SliverFaceSetup::IdentifySlivers(std::vector<int>& slivers, std::vector<double>& widths) {
  int code = MX_ERROR_none;
  for (const MX_FACE_t face : faces) {
    bool isSmall = false;
    double value = 0.0;
    code = TinyFeatureFaceAttrib(face).AskSmallFace(isSmall, value);
    if (code != MX_ERROR_none || isSmall || !KW_Face(face).IsSliver(tolerance)) continue;
    DebugTrace("Sliver face %d\n", face);
    std::vector<int> edges;
    code = ToMXApi::Face::AskEdgesVector(face, edges);
    for (const MX_EDGE_t edge : edges) {
      code = TinyFeatureEdgeAttrib(edge).AddMembership(face);
      MX_FACE_t neighbour = MX_ENTITY_null;
      code = OtherFaceOfEdge(face, edge, neighbour);
      if (neighbour != MX_ENTITY_null)
        code = TinyFeatureFaceAttrib(neighbour).AddLinkedSliverFace(face);
    }
    code = TinyFeatureFaceAttrib(face).SetSliver(0.0);
    slivers.push_back(face);
    widths.push_back(0.0);
  }
  return code;
}

int RemoveSliverFaceGuarded(SliverFaceSetup& setup, MX_FACE_t face, double width) {
  int loops = 0;
  ToMXApi::Face::CountLoops(face, loops);
  if (loops != 1) {
    DebugTrace("%d looped sliver, skipping removal\n", loops);
    return kSliverNotOneLoop;
  }
  if (!MeasuresSliverWidth(setup.version)) {
    width = setup.tolerance;
  } else if (width - kWidthMargin < kNoWidth && !MeasureSliverWidth(setup, face, width)) {
    return MX_ERROR_no_unique_answer;
  }

  SliverFaceRecord record(face, width, setup.version, /*guardShort=*/true, /*repairSeam=*/true,
                          /*tryLoop=*/true);
  // Under a mark and a recovery point: a failure or an exception inside is rolled back, and
  // the application's own exception is passed on after that, with the mark released.
  return ProtectedCall([&] {
    const int result = record.Remove(setup.edgesToRepair);
    if (result == kSliverStepFailed) throw CKWSeriousErrorException(kSliverStepFailed);
    return result;
  });
}

int SliverFaceSetup::RemoveSlivers(const std::vector<int>& slivers,
                                   const std::vector<double>& widths, std::vector<bool>& removed) {
  int result = MX_ERROR_none;
  for (std::size_t i = 0; i < slivers.size(); ++i) {
    // A face without a width is measured.
    result = RemoveSliverFaceGuarded(*this, slivers[i], i < widths.size() ? widths[i] : 0.0);
    removed.push_back(result == MX_ERROR_none);
  }
  for (const MX_EDGE_t edge : edgesToRepair) {
    MX_LOGICAL_t exists = false;
    if (ToMXApi::Common::EntityExistsLogical(edge, exists) == MX_ERROR_none && exists)
      RepairAffectedEdge(version, edge, tolerance);
  }
  return result;
}

int RepairAffectedEdge(int version, MX_EDGE_t edge, double tolerance) {
  ToMXApi::Edge::VertexPair ends{};
  ToMXApi::Edge::AskVertices(edge, ends);
  const std::array<double, 2> before{PrecisionOrNone(ends[0]), PrecisionOrNone(ends[1])};
  if (ToMXApi::Edge::RepairOne(
          edge, {.thorough = false, .haveTolerance = true, .tolerance = tolerance}) !=
      MX_ERROR_none) {
    DebugTrace("Could not repair edge %d\n", edge);
    return kSliverStepFailed;
  }
  double precision = kRepairedPrecision;
  ToMXApi::Edge::AskPrecision(edge, precision);
  if (precision > kRepairedPrecision) {
    if (ChecksRepairedEdgeFaults(version)) {
      FixEdgeCheckFaults(edge, false, tolerance, version);
    } else {
      ToMXApi::Edge::ResetPrecisionGuarded(edge, false);
    }
  }
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (ends[i] == MX_ENTITY_null) continue;
    if (std::fabs(PrecisionOrNone(ends[i]) - before[i]) > kVertexGrowth)
      RepairCrowdedEdgesAt(ends[i], tolerance);
  }
  return MX_ERROR_none;
}

bool EstimateSliverWidth(const SliverFaceSetup&, MX_FACE_t face, double& width) {
  MX_BOX_t box{};
  bool found = ToMXApi::Topol::FindBox(face, box) == MX_ERROR_none;
  if (!found) {
    std::vector<int> edges;
    ToMXApi::Face::AskEdgesVector(face, edges);
    for (const MX_EDGE_t edge : edges) {
      MX_BOX_t own{};
      if (ToMXApi::Topol::FindBox(edge, own) != MX_ERROR_none) continue;
      if (found) {
        UniteBoxes(box, own);
      } else {
        box = own;
      }
      found = true;
    }
  }
  if (found) width = MiddleExtent(box);
  return found;
}

}  // namespace mendrix
