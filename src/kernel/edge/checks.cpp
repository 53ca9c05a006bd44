/*
 * Runs the kernel's check on an edge and answers narrower questions about its faces and vertices.
 * The fault calls differ in the limit and geometry level they give to CheckOptions, and all of
 * them end in CheckFaults; the counting ones collect the records and return their number. The face
 * tests gather the edge's faces and leave the checking to the Face functions.
 * CheckVertexSeparation does its own arithmetic on positions and precisions.
 */
#include "kernel/edge/checks.h"

#include <array>

#include "api/kernel_option_defaults.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Edge {
namespace {

constexpr int kDefaultFaultLimit = 5;

bool ExemptsClosedEdges() { return BehaviourAtLeast(Release(26, 0, 0)); }

MX_EDGE_check_o_t CheckOptions(int maxFaults, MX_CHECK_geometry_t geometry) {
  MX_EDGE_check_o_t options{.o_t_version = 4,
                            .max_faults = maxFaults,
                            .geometry = geometry,
                            .continuity = MX_CHECK_continuity_on,
                            .fit = MX_CHECK_fit_edges,
                            .extra = MX_CHECK_extra_on,
                            .variant = MX_CHECK_variant_usual,
                            .behaviour = MX_CHECK_behaviour_default,
                            .scope = MX_CHECK_scope_default,
                            .reporting = MX_CHECK_reporting_default};
  // Runs after the fields are set, so what it fills in has the last word.
  KernelOptionDefaults::FillEdgeCheckOptions(options);
  return options;
}

}  // namespace

MX_EDGE_check_o_t DefaultCheckOptions() {
  return CheckOptions(kDefaultFaultLimit, MX_CHECK_geometry_thorough);
}

int CheckFaults(MX_EDGE_t edge, const MX_EDGE_check_o_t& options,
                std::vector<FaultRecord>& faults) {
  return CollectFaults(MX_EDGE_check, edge, options, faults);
}

int CheckFaultsByVersion(MX_EDGE_t edge, std::vector<FaultRecord>& faults) {
  return CheckFaults(edge, CheckOptions(kNoFaultLimit, MX_CHECK_geometry_normal), faults);
}

int CheckFaultsByVersion2(MX_EDGE_t edge, std::vector<FaultRecord>& faults) {
  return CheckFaults(edge, CheckOptions(kDefaultFaultLimit, MX_CHECK_geometry_off), faults);
}

// The count is bounded by `max_faults` in the given options: with DefaultCheckOptions it cannot
// show more than five.
int CountCheckFaults(MX_EDGE_t edge, const MX_EDGE_check_o_t& options, int& count) {
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(edge, options, faults);
  count = CountOf(faults);
  return code;
}

int CountFaults(MX_EDGE_t edge, int& count, bool thorough) {
  const MX_CHECK_geometry_t level =
      thorough ? MX_CHECK_geometry_thorough : MX_CHECK_geometry_normal;
  // No limit here, so that the number is not cut off at the default five.
  return CountCheckFaults(edge, CheckOptions(kNoFaultLimit, level), count);
}

int HasClashingFaces(MX_EDGE_t edge, bool& clashing) {
  clashing = false;
  std::vector<int> faces;
  if (const int code = AskFacesVector(edge, faces)) return code;
  if (faces.size() > 2) return MX_ERROR_too_many_faces_at_edge;
  int clashes = 0;
  // The size test comes first because an edge with fewer than two faces has no pair to index; it
  // simply does not clash. `clashes` is read only after CheckPair has succeeded, and a pair that
  // cannot be checked counts as not clashing.
  clashing = faces.size() == 2 &&
             Face::CheckPair(faces[0], faces[1], clashes, /*bothWays=*/false) == MX_ERROR_none &&
             clashes > 0;
  return MX_ERROR_none;
}

int HasFaceWithFault13804(MX_EDGE_t edge, bool& found) {
  found = false;
  std::vector<int> faces;
  int code = AskFacesVector(edge, faces);
  for (const MX_FACE_t face : faces) {
    code = Face::FindFault13804(face, found);
    // Stops at the first face with the fault, as further calls would write `found` again.
    if (code != MX_ERROR_none || found) break;
  }
  return code;
}

int CheckVertexSeparation(MX_EDGE_t edge, double minGap) {
  VertexPair vertices;
  if (const int code = AskVertices(edge, vertices)) return code;
  // An edge whose two ends are the same vertex has a distance of 0, so its gap below would be
  // minus twice the precision and fail for a `minGap` of 0. Earlier releases keep that outcome.
  if (vertices[0] == vertices[1] && ExemptsClosedEdges()) return MX_ERROR_none;

  std::array<MX_VECTOR_t, 2> positions{};
  std::array<double, 2> precisions{};
  for (const int end : {0, 1}) {
    if (const int code =
            Vertex::AskPrecisionAndPosition(vertices[end], positions[end], precisions[end]))
      return code;
  }
  // Vertices 0.5 apart with precisions of 0.1 and 0.2 leave a gap of about 0.2: a `minGap` of 0.3
  // is a fault, 0.1 is not. The gap is negative when the spheres overlap.
  const double gap = Distance(positions[0], positions[1]) - (precisions[0] + precisions[1]);
  if (minGap > gap) return MX_FAULT_vertices_touch;
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
