/*
 * Runs the kernel's faceter on one face and hands back points, their parameters, triangles or a
 * B-surface fitted to them. Each path builds its options with Control, makes a FacetTables and
 * reads the result tables, which refer to each other by index; the place of a point in the
 * positions table is the key that the marks, the topology and the corners share. The functions
 * that want interior points go through AppendInteriorPoints. Release checks choose between older
 * and newer behaviour in several places.
 */
#include "kernel/face/facets.h"

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_set>

#include <vormel/errors.h>
#include <vormel/facet.h>
#include <vormel/surface.h>

#include "api/version.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/kernel_result.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/closest_point.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Face {

namespace {

using Points = std::vector<MX_VECTOR_t>;

// Fractions of the largest extent of the surface's box: an extent of 20 limits facets to a width
// of 2 in FacetWithBoxes and of 1 in FacetWithTolerance.
constexpr double kCoarseSizeFactor = 0.1;
constexpr double kFineSizeFactor = 0.05;
// Keeps the width limit of FacetInUVBox above zero for a face with a tiny box.
constexpr double kLeastFacetWidth = 1e-7;
// With a size of 3 the facets are made to 0.3 and the surface is fitted to 0.99, so the points are
// closer to the face than the fit has to be to them.
constexpr double kFacetToleranceOfSize = 0.1;
constexpr double kFitToleranceOfSize = 0.33;

// Goes by the version that the caller passes, unlike the three checks below.
bool FitsToPointsThatFollowTheSurface(int version) {
  return IsVersionAtLeast(version, Release(26, 1, 0));
}
bool FacetsFollowTheSurface() { return BehaviourAtLeast(Release(27, 1, 0)); }
bool FacetsMeshesWithoutUVBox() { return BehaviourAtLeast(Release(37, 1, 1)); }
bool NoFacetsIsAFailure() { return BehaviourAtLeast(Release(38, 0, 5)); }

// An empty optional switches its limit off, and the 0.0 beside it is a mere filler. Three sides at
// most means triangles, on which the corner list of FacetMeshOrSurf depends.
MX_FACET_control_t Control(std::optional<double> maxWidth, double curveTolerance,
                           std::optional<double> surfTolerance) {
  return {.o_t_version = 28,
          .max_facet_sides = 3,
          .have_max_facet_width = maxWidth.has_value(),
          .max_facet_width = maxWidth.value_or(0.0),
          .have_curve_tolerance = true,
          .curve_tolerance = curveTolerance,
          .have_surface_tolerance = surfTolerance.has_value(),
          .surface_tolerance = surfTolerance.value_or(0.0)};
}

// Measures the part of the surface inside `box`: extents of 4, 10 and 2 with a factor of 0.05 give
// 0.5. When no box can be found the result is empty, which Control turns into no width limit
// instead of an error.
std::optional<double> FractionOfSurfSize(MX_SURF_t surf, const MX_UVBOX_t& box, double factor) {
  MX_VECTOR_t centre{}, axes[3] = {};
  double extents[3] = {};
  int dimension = 0;
  if (MX_SURF_find_non_aligned_box(surf, box, &centre, axes, extents, &dimension) != MX_ERROR_none)
    return std::nullopt;
  return factor * std::ranges::max(extents);
}

// Keeps one faceting result and finds its tables by kind. The spans point into that result, so
// they must not outlive this object.
class FacetTables {
 public:
  int Make(MX_FACE_t face, const MX_TOPOL_facet_2_o_t& options) {
    return MX_TOPOL_facet_2(1, &face, nullptr, &options, &result_);
  }

  std::span<const MX_VECTOR_t> Positions() const {
    return Table(MX_FACET_table_points, &MX_FACET_table_t::positions);
  }
  std::span<const int> Ints(MX_FACET_table_kind_t kind) const {
    return Table(kind, &MX_FACET_table_t::ints);
  }
  std::span<const MX_FACET_pair_t> Pairs(MX_FACET_table_kind_t kind) const {
    return Table(kind, &MX_FACET_table_t::pairs);
  }

 private:
  // `entries` has to name the array that belongs to `kind`. A table that is not in the result
  // gives an empty span, so callers test for emptiness and get no error code.
  template <class T>
  std::span<const T> Table(MX_FACET_table_kind_t kind, T* MX_FACET_table_t::*entries) const {
    for (const MX_FACET_table_t& table : std::span(result_.tables, result_.n_tables)) {
      if (table.kind == kind) return std::span(table.*entries, table.length);
    }
    return {};
  }

  KernelResult<MX_TOPOL_facet_2_r_t, MX_TOPOL_facet_2_r_f> result_;
};

int AppendInteriorPoints(MX_FACE_t face, const MX_FACET_control_t& control,
                         MX_FACET_marking_t marking, Points& points) {
  FacetTables tables;
  if (const int code = tables.Make(
          face,
          {.control = control, .marking = marking, .want_points = true, .want_point_marks = true}))
    return code;
  // The test below takes a range of marks and so depends on their order in the enumeration. When
  // all points are marked, those near the boundary are left out too.
  const MX_FACET_mark_t lastMark =
      marking == MX_FACET_marking_all ? MX_FACET_mark_near_boundary : MX_FACET_mark_on_seam;
  std::unordered_set<int> onBoundary;
  for (const auto& [mark, index] : tables.Pairs(MX_FACET_table_point_marks)) {
    if (mark >= MX_FACET_mark_on_edge && mark <= lastMark) onBoundary.insert(index);
  }
  const auto positions = tables.Positions();
  points.reserve(points.size() + positions.size());
  // The index in a mark is a place in this table: with marks on 0 and 3 among five points, 1, 2
  // and 4 are appended.
  for (int i = 0; i < CountOf(positions); ++i) {
    if (!onBoundary.contains(i)) points.push_back(positions[i]);
  }
  return MX_ERROR_none;
}

}  // namespace

int Facet(MX_FACE_t face, double tolerance, Points& points) {
  return AppendInteriorPoints(face, Control({}, tolerance, {}), MX_FACET_marking_boundary, points);
}

int FacetWithBoxes(MX_FACE_t face, double tolerance, Points& points) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  // The surface and the box are required here, whereas FacetWithTolerance goes on without a width
  // limit when either cannot be had.
  if (const int code = AskSurf(face, surf)) return code;
  if (const int code = FindUVBox(face, box)) return code;
  return AppendInteriorPoints(
      face, Control(FractionOfSurfSize(surf, box, kCoarseSizeFactor), tolerance, tolerance),
      MX_FACET_marking_all, points);
}

int FacetWithTolerance(MX_FACE_t face, double tolerance, Points& points, std::vector<double>& us,
                       std::vector<double>& vs) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  std::optional<double> maxWidth;
  if (AskSurf(face, surf) == MX_ERROR_none && FindUVBox(face, box) == MX_ERROR_none)
    maxWidth = FractionOfSurfSize(surf, box, kFineSizeFactor);
  const MX_FACET_control_t control = FacetsFollowTheSurface()
                                         ? Control(maxWidth, tolerance, tolerance)
                                         : Control({}, tolerance, {});
  Points found;
  // Nothing is found after a failure, so this one test covers both cases: a failure returns its
  // code, and a face without interior points returns success with the outputs untouched.
  if (const int code = AppendInteriorPoints(face, control, MX_FACET_marking_boundary, found);
      found.empty())
    return code;
  std::vector<MX_UV_t> parameters;
  if (const int code = Surf::ParameterisePositions(surf, found, parameters, /*unwrap=*/false))
    return code;
  // The outputs change from here on, after the last step that can fail.
  AddAll(points, found);
  us.reserve(us.size() + parameters.size());
  vs.reserve(vs.size() + parameters.size());
  for (const auto& [u, v] : parameters) {
    us.push_back(u);
    vs.push_back(v);
  }
  return MX_ERROR_none;
}

int FacetInUVBox(MX_FACE_t face, double surfTolerance, double curveTolerance, Points& points,
                 std::set<int>* boundaryIndices, double sizeFactor, Existing existing) {
  std::optional<double> maxWidth;
  if (MX_NABOX_t found{}; sizeFactor > kParamResolution &&
                          Topol::FindNonAlignedBox(face, found, /*fine=*/false) == MX_ERROR_none) {
    // A factor of 0.1 and a diagonal of 50 give 5. A factor near zero, or a face without a box,
    // leaves the width unlimited.
    maxWidth = std::max(sizeFactor * SegmentLength(found.box), kLeastFacetWidth);
  }
  // Done before faceting, so with kClear a failure leaves the outputs empty, and otherwise as they
  // were.
  if (existing == Existing::kClear) {
    points.clear();
    if (boundaryIndices) boundaryIndices->clear();
  }
  FacetTables tables;
  if (const int code =
          tables.Make(face, {.control = Control(maxWidth, curveTolerance, surfTolerance),
                             .marking = MX_FACET_marking_none,
                             .want_points = true,
                             .want_point_topol = boundaryIndices != nullptr,
                             .want_point_marks = true}))
    return code;
  // The point marks are requested for this case: they tell a face that is too small from one that
  // gave no points for another reason.
  if (tables.Positions().empty()) {
    const bool tooSmall = std::ranges::count(tables.Pairs(MX_FACET_table_point_marks),
                                             MX_FACET_mark_no_facets, &MX_FACET_pair_t::first) > 0;
    return tooSmall ? MX_ERROR_too_small_to_facet : MX_ERROR_no_unique_answer;
  }
  // Must come before the points are added, because the count is the offset: with 10 points kept,
  // index 3 becomes 13.
  if (boundaryIndices) {
    for (const auto& [index, topol] : tables.Pairs(MX_FACET_table_point_topol))
      boundaryIndices->insert(CountOf(points) + index);
  }
  AddAll(points, tables.Positions());
  return MX_ERROR_none;
}

int FacetMeshOrSurf(MX_FACE_t face, double tolerance, Points& points, std::vector<int>& corners,
                    double sizeFactor) {
  points.clear();
  corners.clear();
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (const int code = AskSurf(face, surf)) return code;
  // From the release checked here, a mesh may lack a UV box and still be faceted; for other
  // surfaces the failure ends the call.
  if (const int code = FindUVBox(face, box);
      code != MX_ERROR_none &&
      !(FacetsMeshesWithoutUVBox() && Common::AskEntityClass(surf) == MX_CLASS_mesh))
    return code;
  FacetTables tables;
  if (const int code = tables.Make(
          face,
          {.control = Control(FractionOfSurfSize(surf, box, sizeFactor), tolerance, tolerance),
           .marking = MX_FACET_marking_none,
           .want_facet_fin = true,
           .want_fin_vertex = true,
           .want_vertex_point = true,
           .want_points = true}))
    return code;
  const auto facetFins = tables.Pairs(MX_FACET_table_facet_fin);
  // Under earlier behaviour an empty result goes on and returns success.
  if ((tables.Positions().empty() || facetFins.empty()) && NoFacetsIsAFailure())
    return MX_ERROR_unsuitable_entity;
  AddAll(points, tables.Positions());
  const auto finVertices = tables.Ints(MX_FACET_table_fin_vertex);
  const auto vertexPoints = tables.Ints(MX_FACET_table_vertex_point);
  corners.reserve(facetFins.size());
  // Goes from fin to vertex to point: if fin 7 has vertex 4 and vertex 4 has point 9, the corner
  // is 9. The points were emptied above, so no offset is needed.
  for (const auto& [facet, fin] : facetFins) corners.push_back(vertexPoints[finVertices[fin]]);
  return MX_ERROR_none;
}

int FitBSurfToFacets(MX_FACE_t face, double size, MX_BSURF_t& bsurf, int version) {
  // Either function yields interior points alone, so the fit does not see the boundary points.
  const auto facet = FitsToPointsThatFollowTheSurface(version) ? FacetWithBoxes : Facet;
  Points points;
  if (const int code = facet(face, kFacetToleranceOfSize * size, points)) return code;
  return Surf::CreateConstrainedBSurf(points, kFitToleranceOfSize * size, bsurf);
}

}  // namespace mendrix::ToMXApi::Face
