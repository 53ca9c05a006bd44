/*
 * Puts curves and points onto a face as new edges and vertices, splits its edges at a position,
 * and finds what a curve meets on it. ImprintCurveVectors gets the new topology from the kernel as
 * arrays. ImprintNormalCurves instead has to read it from tracking records, which Products sorts
 * into edges and faces with the help of the neighbours noted before the imprint.
 */
#include "kernel/face/imprint.h"

#include <span>

#include <vormel/curve.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>
#include <vormel/imprinting.h>
#include <vormel/project.h>

#include "api/scoped_mark.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/imprint.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/topology.h"
#include "kernel/kernel_result.h"

namespace mendrix::ToMXApi::Face {

namespace {

// The fixed options of ProjectCurveGuarded: project along the normal, extend the result to the
// face's edges and imprint it. The tolerance is set here, whereas ImprintNormalCurves takes its
// caller's.
constexpr MX_CURVE_project_o_t kImprintProjection{
    .o_t_version = 6,
    .method = MX_PROJECT_method_normal,
    .reach = MX_PROJECT_reach_unlimited,
    .tracking = MX_PROJECT_tracking_default,
    .banning = MX_PROJECT_banned_classes_listed,
    .form = MX_PROJECT_form_spcurve,
    .nominal = MX_PROJECT_nominal_none,
    .have_tolerance = true,
    .tolerance = 1e-6,
    .action = MX_PROJECT_action_imprint,
    .connection = MX_PROJECT_connection_none,
    .split = MX_PROJECT_split_default,
    .completion = MX_PROJECT_completion_to_edges,
    .imprint_precision = MX_PROJECT_imprint_precision_default,
    .hidden = MX_PROJECT_hidden_kept,
    .behaviour = MX_PROJECT_behaviour_current,
    .report = MX_PROJECT_report_none};

// The products of an imprint. Faces that were there before do not count for lying on a new edge.
struct Products {
  // Has to be filled before the first Add, which compares the sides of new edges with it.
  std::set<int> oldFaces;
  std::set<int> edges;
  std::set<int> faces;

  // A face goes in as it is, even an old one. An edge goes in and brings the faces on its sides,
  // except the old ones. Products of other classes are passed over with success.
  int Add(MX_TOPOL_t product) {
    MX_CLASS_t productClass = MX_CLASS_none;
    if (const int code = Common::AskEntityClass(product, productClass)) return code;
    if (productClass == MX_CLASS_face) faces.insert(product);
    if (productClass != MX_CLASS_edge) return MX_ERROR_none;
    edges.insert(product);
    std::vector<int> sides;
    const int code = Edge::AskFacesVector(product, sides);
    std::erase_if(sides, [&](MX_FACE_t side) { return oldFaces.contains(side); });
    AddAll(faces, sides);
    return code;
  }
};

}  // namespace

int ImprintCurve(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  std::vector<int> newEdges, newFaces;
  return ImprintCurveVectors(face, curve, interval, newEdges, newFaces);
}

int ImprintCurveVectors(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        std::vector<int>& newEdges, std::vector<int>& newFaces) {
  KernelIntArray edges, faces;
  const int code = MX_FACE_imprint_curve(face, curve, interval, edges.CountOut(), edges.DataOut(),
                                         faces.CountOut(), faces.DataOut());
  // Both vectors are overwritten whatever the code is, so a failure does not preserve their
  // earlier contents.
  newEdges.assign(edges.begin(), edges.end());
  newFaces.assign(faces.begin(), faces.end());
  return code;
}

int ImprintPoint(MX_FACE_t face, MX_POINT_t point) {
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  return ImprintPointRaw(face, point, newVertex);
}

int ImprintPointRaw(MX_FACE_t face, MX_POINT_t point, MX_VERTEX_t& newVertex) {
  return MX_FACE_imprint_point(face, point, &newVertex);
}

int ProjectCurveGuarded(MX_FACE_t face, const std::vector<int>& curves,
                        const std::vector<MX_INTERVAL_t>& intervals, bool rollBack) {
  // Set before the projection, so that a failure can be rolled back to this state. The kernel gets
  // the number of curves alone, so `intervals` needs an entry for each curve.
  ScopedMark mark(rollBack);
  KernelResult<MX_CURVE_project_r_t, MX_CURVE_project_r_f> result;
  ScopedEntityTracking tracking;
  return mark.RollBackOnError(MX_CURVE_project(CountOf(curves), curves.data(), intervals.data(), 1,
                                               &face, &kImprintProjection, &result, &tracking));
}

int ImprintNormalCurves(MX_FACE_t face, const std::vector<int>& curves, double tolerance,
                        std::vector<int>& newEdges, std::vector<int>& newFaces) {
  std::vector<MX_INTERVAL_t> intervals;
  if (const int code = AskValueOfAll(MX_CURVE_ask_interval, curves, intervals)) return code;
  Products products;
  // Asked before the imprint, because afterwards the neighbours could include faces that it made.
  if (const int code = AskEdgeNeighbourFaces(face, products.oldFaces)) return code;
  // Read before the face itself joins the set, after which it is never empty.
  const bool standsAlone = products.oldFaces.empty();
  products.oldFaces.insert(face);

  const MX_FACE_imprint_cus_normal_o_t options = MX_FACE_imprint_cus_normal_o_defaults;
  ScopedTracking tracking;
  if (!curves.empty()) {
    if (const int code =
            MX_FACE_imprint_cus_normal(1, &face, CountOf(curves), curves.data(), intervals.data(),
                                       tolerance, &options, &tracking))
      return code;
  }
  for (const auto& record : std::span(tracking.track_records, tracking.n_track_records)) {
    for (const MX_TOPOL_t product : std::span(record.product_topols, record.n_product_topols)) {
      if (const int code = products.Add(product)) return code;
      // For a face without neighbours, a new edge takes the face itself out again if an earlier
      // record listed it as a product.
      if (standsAlone && products.edges.contains(product)) products.faces.erase(face);
    }
  }
  // Written after the last step that can fail; the sets supply the ascending order.
  newEdges.assign(products.edges.begin(), products.edges.end());
  newFaces.assign(products.faces.begin(), products.faces.end());
  return MX_ERROR_none;
}

int SplitEdgesAt(MX_FACE_t face, const MX_VECTOR_t& position, double tolerance) {
  std::vector<int> edges;
  const int code = AskEdgesVector(face, edges);
  // The list was made before the first split, so the pieces that a split makes are not visited.
  // The code returned is that of the listing.
  for (const MX_EDGE_t edge : edges) Edge::SplitAtPosition(edge, position, tolerance);
  return code;
}

int IntersectCurve(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                   std::vector<int>& topols) {
  // Fits the kernel call to the shape that Collect expects, with null for the results that are not
  // wanted.
  const auto intersect = [&](MX_FACE_t met, int* count, MX_TOPOL_t** found) {
    return MX_FACE_intersect_curve(met, curve, interval, count, nullptr, nullptr, nullptr, found,
                                   nullptr);
  };
  return Collect(intersect, face, topols);
}

}  // namespace mendrix::ToMXApi::Face
