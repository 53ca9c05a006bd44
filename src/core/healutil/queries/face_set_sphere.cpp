/*
 * Builds one cloud of points from edge samples and vertex spheres, takes the centre of its
 * principal frame, then measures how far the edges and vertices reach from there. The cloud serves
 * to place the centre; the radius comes from the samples widened by precision and from the vertex
 * balls. Any failed query ends the work with false.
 */
#include "core/healutil/queries/face_set_sphere.h"

#include <algorithm>
#include <array>
#include <numbers>
#include <set>

#include <vormel/errors.h>

#include "core/fit/principal_frame.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "kernel/edge/precision.h"
#include "kernel/face/face_lists.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kStepsPerEdge = 15;
// AddSpherePoints adds 1 centre, 6 points on the axes and 12 on the diagonals, 19 in all; keep
// this in step with it, as it sizes the reserve.
constexpr int kPointsPerVertex = 19;

struct Ball {
  MX_VECTOR_t centre;
  double radius;
};

// The centre, and points on the sphere along the axes and the diagonals between each two of them.
void AddSpherePoints(const Ball& ball, std::vector<MX_VECTOR_t>& points) {
  constexpr std::array<MX_VECTOR_t, 3> kAxes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  // Two perpendicular parts of this size add up to one radius: for radius 2 each is about 1.414,
  // and the point lies 2 from the centre.
  const double diagonal = ball.radius * std::numbers::sqrt2 / 2;
  points.push_back(ball.centre);
  for (int k = 0; k < 3; ++k) {
    const MX_VECTOR_t& axis = kAxes[k];
    const MX_VECTOR_t& a = kAxes[(k + 1) % 3];
    const MX_VECTOR_t& b = kAxes[(k + 2) % 3];
    points.push_back(ball.centre + ball.radius * axis);
    points.push_back(ball.centre - ball.radius * axis);
    for (const double sa : {1.0, -1.0})
      for (const double sb : {1.0, -1.0})
        points.push_back(ball.centre + sa * diagonal * a + sb * diagonal * b);
  }
}

}  // namespace

bool FacesEnclosingSphere(const std::vector<int>& faces, MX_VECTOR_t& centre, double& radius) {
  std::set<int> edges, vertices;
  if (Face::AskEdgesOfFacesSet(faces, edges) != MX_ERROR_none ||
      Face::AskVerticesOfFacesSet(faces, vertices) != MX_ERROR_none || edges.empty())
    return false;

  std::vector<MX_VECTOR_t> points;
  points.reserve(kStepsPerEdge * edges.size() + kPointsPerVertex * vertices.size());
  // Edge k owns the points from edgeEnds[k - 1] up to edgeEnds[k]. The leading 0 starts the first
  // range, and the leading precision is a filler that keeps both lists on the same index. Two
  // edges of 15 samples each give ends 0, 15 and 30.
  std::vector<std::size_t> edgeEnds{0};
  std::vector<double> edgePrecisions{0.0};
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_VECTOR_t> samples;
    double precision = 0.0;
    if (!SampleEdgeCurve(edge, kStepsPerEdge, samples) ||
        Edge::AskPrecision(edge, precision) != MX_ERROR_none)
      return false;
    points.insert(points.end(), samples.begin(), samples.end());
    edgeEnds.push_back(points.size());
    edgePrecisions.push_back(precision);
  }
  std::vector<Ball> balls;
  for (const MX_VERTEX_t vertex : vertices) {
    Ball ball{};
    if (Vertex::AskPrecisionAndPosition(vertex, ball.centre, ball.radius) != MX_ERROR_none)
      return false;
    AddSpherePoints(ball, points);
    balls.push_back(ball);
  }

  std::array<MX_VECTOR_t, 3> axes{};
  std::array<double, 3> halfExtents{};
  if (!PrincipalFrame(points, centre, axes, halfExtents)) return false;

  // The vertex points follow the last edge end, so this loop does not visit them; the balls cover
  // them by centre distance plus radius.
  double reach = 0.0;
  for (std::size_t k = 1; k < edgeEnds.size(); ++k)
    for (std::size_t i = edgeEnds[k - 1]; i < edgeEnds[k]; ++i)
      reach = std::max(reach, Distance(centre, points[i]) + edgePrecisions[k]);
  for (const Ball& ball : balls)
    reach = std::max(reach, Distance(centre, ball.centre) + ball.radius);
  radius = reach;
  return true;
}

}  // namespace mendrix
