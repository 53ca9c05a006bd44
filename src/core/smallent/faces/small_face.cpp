// The test of a small face: no more area than a sphere of radius `size`, and inside the ball of
// that radius round its centre of gravity. The cheap tests come first.
#include <cmath>
#include <vector>

#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/intersect.h>

#include "api/trace.h"
#include "core/healutil/queries/edge_length.h"
#include "core/smallent/faces/small_face_collapse.h"
#include "core/smallent/small_entities.h"
#include "kernel/common/analytic.h"
#include "kernel/face/measures.h"
#include "kernel/face/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_array.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

constexpr double kAreaAccuracy = 0.95;
// Of the curves where the face meets the sphere.
constexpr double kSphereTestTolerance = 1e-5;

// Fails a face only on distances between vertices that are known: two vertices, or vertex 0 and
// those about halfway round, more than 2 `size` apart.
bool CouldBeSmallFace(const std::vector<int>& vertices, double size) {
  const auto apart = [&](std::size_t other) {
    double distance = 0.0;
    return VertexDistance(vertices[0], vertices[other], distance) && distance > 2.0 * size;
  };
  const std::size_t n = vertices.size();
  if (n < 2) return true;
  if (n == 2) return !apart(1);
  const std::size_t m = (n + 1) / 2;
  return !apart(m - 1) && !apart(m);
}

// The estimate for a face of one closed edge whose area the kernel cannot find: that of a disc
// bounded by the edge.
int RingAreaEstimate(MX_FACE_t face, double& value, bool& estimated) {
  std::vector<int> edges;
  const int code = ToMXApi::Face::AskEdgesVector(face, edges);
  estimated = edges.size() == 1;
  if (estimated) {
    const double length = AskEdgeLength(edges[0], false);
    value = length * length / kFourPi;
  }
  return code;
}

bool AllVerticesWithin(const std::vector<int>& vertices, const MX_VECTOR_t& centre, double size) {
  for (const MX_VERTEX_t vertex : vertices) {
    MX_VECTOR_t position{};
    if (ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) return false;
    if (Distance(position, centre) > size) return false;
  }
  return true;
}

// Whether the face stays clear of the sphere of radius `size` about its centre. The curves that
// the kernel makes for the test are deleted with the sphere.
bool InsideSphere(MX_FACE_t face, const MX_VECTOR_t& centre, double size) {
  ScopedSingleGeomTag sphere;
  const MX_SPHERE_form_t form{
      .placement = {.location = centre, .axis = {0, 0, 1}, .ref_direction = {1, 0, 0}},
      .radius = size};
  if (ToMXApi::Common::CreateSphere(form, sphere.Out()) != MX_ERROR_none) return false;
  const MX_FACE_intersect_surf_o_t options{.o_t_version = 3,
                                           .method = MX_FACE_intersect_method_usual,
                                           .tolerance = kSphereTestTolerance};
  KernelArray<MX_VECTOR_t> points;
  KernelArray<MX_CURVE_t> curves;
  KernelArray<MX_INTERVAL_t> intervals;
  KernelArray<MX_LOGICAL_t> tangent;
  int curveCount = 0;
  const int code =
      MX_FACE_intersect_surf(face, sphere.Get(), &options, points.CountOut(), points.DataOut(),
                             &curveCount, curves.DataOut(), intervals.DataOut(), tangent.DataOut());
  curves.SetCount(curveCount);
  if (!curves.empty()) ToMXApi::Geom::DeleteSinglesArray(curves.Count(), curves.data());
  return code == MX_ERROR_none && points.empty() && curveCount == 0;
}

}  // namespace

int FaceAreaAndCentre(MX_FACE_t face, double& area, MX_VECTOR_t& centre) {
  double amount = 0.0, perimeter = 0.0;
  MX_VECTOR_t found{};
  std::vector<MX_VECTOR_t> moments;
  const int code =
      ToMXApi::Face::EvalMassPropsVector(face, amount, perimeter, found, moments, kAreaAccuracy);
  area = code == MX_ERROR_none ? std::fabs(amount) : 0.0;
  centre = code == MX_ERROR_none ? found : MX_VECTOR_t{};
  return code;
}

int IsSmallFace(MX_FACE_t face, double size, bool& isSmall, double& value) {
  isSmall = false;
  value = 0.0;
  const double areaLimit = size * kFourPi * size;
  std::vector<int> vertices;
  const int vertexCode = ToMXApi::Face::AskVerticesVector(face, vertices);
  if (!CouldBeSmallFace(vertices, size)) return MX_ERROR_none;
  DebugTrace("Unfiltered face %d\n", face);

  double area = 0.0;
  MX_VECTOR_t centre{};
  if (FaceAreaAndCentre(face, area, centre) != MX_ERROR_none) {
    if (vertices.size() >= 2) return vertexCode;
    bool estimated = false;
    const int edgeCode = RingAreaEstimate(face, value, estimated);
    isSmall = estimated && value < kTinyFaceArea;
    return edgeCode;
  }
  value = area;
  if (area > areaLimit) return MX_ERROR_none;
  isSmall = area < kTinyFaceArea ||
            (AllVerticesWithin(vertices, centre, size) && InsideSphere(face, centre, size));
  return MX_ERROR_none;
}

}  // namespace mendrix
