/*
 * Makes a face change up to three times under one mark. The first attempt collects the faces whose
 * surfaces are too small; if there are any, it is rolled back and WiderReplacement builds larger
 * lists of faces, surfaces, edges and vertices for the second. If that one fails too, it is rolled
 * back and the given lists are used again. The attempts share one tracking and one result, which
 * are reset each time, so the caller sees those of the last.
 */
#include "kernel/face/replace_checked.h"

#include <algorithm>
#include <numbers>
#include <set>
#include <utility>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "core/healutil/precision/precision_tightening.h"
#include "kernel/collect.h"
#include "kernel/edge/precision.h"
#include "kernel/face/boundary_lists.h"
#include "kernel/face/edits.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/edits.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

constexpr double kExtensionFraction = 0.1;
constexpr double kSmoothAngle = 5.0 * std::numbers::pi / 180.0;
constexpr PrecisionTightening kTightening{.factor = 2.0, .leastPrecision = 1e-7};

int ExtendAllRound(MX_SURF_t surf, MX_SURF_EXTENDED_t& status) {
  status = MX_SURF_EXTENDED_not_yet;
  return Surf::Extend(surf, MX_EXTENSION_SHAPE_smooth, kExtensionFraction, kExtensionFraction,
                      kExtensionFraction, kExtensionFraction, status);
}

// 0 if the surface cannot be extended.
MX_SURF_t ExtendedCopy(MX_SURF_t surf) {
  // The scoped tag owns the copy until Release, so a copy that could not be extended is not left
  // behind.
  ScopedSingleGeomTag copy;
  MX_SURF_EXTENDED_t status{};
  const bool extended = Geom::CopyInPartition(surf, copy.Out()) == MX_ERROR_none &&
                        ExtendAllRound(copy.Get(), status) == MX_ERROR_none &&
                        (status == MX_SURF_EXTENDED_fully || status == MX_SURF_EXTENDED_partly);
  return extended ? copy.Release() : MX_ENTITY_null;
}

// A replacement that has grown to take in the faces whose surfaces were too small.
class WiderReplacement {
 public:
  WiderReplacement(const NewSurfs& given, const std::vector<int>& facesTooSmall, double tolerance,
                   const MX_FACE_replace_surfs_3_o_t& options)
      : faces_(given.faces.begin(), given.faces.end()),
        surfs_(given.surfs.begin(), given.surfs.end()),
        senses_(given.senses.begin(), given.senses.end()),
        lists_{EdgeList::Of(options.edge_data), VertexList::Of(options.vertex_data)},
        options_(options) {
    // Asked before faces_ grows, so that the edges and vertices which the added neighbours bring
    // can be told from those the caller knew of.
    std::set<int> givenEdges, givenVertices, done;
    AskEdgesOfFacesSet(faces_, givenEdges);
    AskVerticesOfFacesSet(faces_, givenVertices);
    for (const MX_FACE_t face : facesTooSmall) {
      // A face reported twice is extended once. Without this, a neighbour added the first time
      // would be found in faces_ the second time and its copy extended again.
      if (done.insert(face).second) ExtendSurfOf(face);
    }
    ListEdgesBeyond(givenEdges, tolerance);
    ListVerticesBeyond(givenVertices, tolerance);
  }
  // The options point into lists_, and a copy's options would still point into the original's.
  WiderReplacement(const WiderReplacement&) = delete;
  WiderReplacement& operator=(const WiderReplacement&) = delete;

  NewSurfs Surfs() const { return {faces_, surfs_, senses_}; }
  const MX_FACE_replace_surfs_3_o_t& Options() const { return options_; }
  // Exact edges that were allowed to become tolerant.
  const std::vector<int>& LoosenedEdges() const { return loosenedEdges_; }

 private:
  void ExtendSurfOf(MX_FACE_t face) {
    const auto found = std::ranges::find(faces_, face);
    if (found == faces_.end()) {
      AddNeighbour(face);
    } else {
      ExtendNewSurf(surfs_[found - faces_.begin()]);
    }
  }

  void AddNeighbour(MX_FACE_t face) {
    MX_SURF_t surf = MX_ENTITY_null;
    bool sense = true;
    if (AskOrientedSurf(face, surf, sense) != MX_ERROR_none) return;
    const MX_SURF_t extended = ExtendedCopy(surf);
    // A neighbour whose surface cannot be extended is left out, and the wider attempt goes on
    // without it.
    if (extended == MX_ENTITY_null) return;
    faces_.push_back(face);
    surfs_.push_back(extended);
    senses_.push_back(sense);
  }

  static void ExtendNewSurf(MX_SURF_t& surf) {
    MX_SURF_EXTENDED_t status{};
    const int code = ExtendAllRound(surf, status);
    // The surface is extended in place if possible. One that is shared or in use is exchanged for
    // an extended copy, in surfs_ itself, before the old one is offered for deletion. After any
    // other code the entry keeps its tag.
    if (code != MX_ERROR_surface_shared && code != MX_ERROR_geometry_in_use) return;
    if (const MX_SURF_t extended = ExtendedCopy(surf))
      Geom::DeleteIfUnused(std::exchange(surf, extended));
  }

  void ListEdgesBeyond(const std::set<int>& givenEdges, double tolerance) {
    std::vector<int> edges;
    AskEdgesOfFacesVector(faces_, edges);
    if (edges.size() <= givenEdges.size()) return;
    for (const MX_EDGE_t edge : edges) {
      double precision = 0.0;
      if (givenEdges.contains(edge) || Edge::AskPrecision(edge, precision) != MX_ERROR_none)
        continue;
      // With a tolerance of 1e-5, an edge already tolerant at 3e-6 is listed at 3e-6, while an
      // exact edge whose faces meet within five degrees is listed at 1e-5 and remembered. Exact
      // edges at sharper angles are not listed.
      if (precision != kExactPrecision) {
        lists_.edges.Add(edge, MX_ENTITY_null, precision);
      } else if (AreEdgesSmooth({edge}, kSmoothAngle)) {
        // Surfaces that touch cannot be intersected exactly.
        lists_.edges.Add(edge, MX_ENTITY_null, tolerance);
        loosenedEdges_.push_back(edge);
      }
    }
    // Taken after the last Add, since a growing vector may move the data that the options point
    // to. The caller's use of curves is kept.
    options_.edge_data = lists_.edges.Data(options_.edge_data.use);
  }

  void ListVerticesBeyond(const std::set<int>& givenVertices, double tolerance) {
    std::vector<int> vertices;
    AskVerticesOfFacesVector(faces_, vertices);
    if (vertices.size() <= givenVertices.size()) return;
    for (const MX_VERTEX_t vertex : vertices) {
      MX_VECTOR_t position{};
      double precision = 0.0;
      if (!givenVertices.contains(vertex) &&
          Vertex::AskPrecisionAndPosition(vertex, position, precision) == MX_ERROR_none)
        lists_.vertices.AddWithPrecision(vertex, position, precision, tolerance);
    }
    options_.vertex_data = lists_.vertices.Data();
  }

  std::vector<MX_FACE_t> faces_;
  std::vector<MX_SURF_t> surfs_;
  std::vector<MX_LOGICAL_t> senses_;
  BoundaryLists lists_;
  MX_FACE_replace_surfs_3_o_t options_;
  std::vector<int> loosenedEdges_;
};

}  // namespace

int ReplaceSurfsChecked(const NewSurfs& given, double tolerance,
                        const MX_FACE_replace_surfs_3_o_t& options, int version,
                        ScopedTracking& tracking, ScopedLocalResult& result,
                        const ReplaceRules& rules) {
  int code = MX_ERROR_none;
  const auto attempt = [&](const NewSurfs& surfs, const MX_FACE_replace_surfs_3_o_t& how,
                           std::vector<int>* facesTooSmall = nullptr) {
    tracking.Reset();
    result.Reset();
    code = ChangeWithOptions(surfs, tolerance, how, version, tracking, result, facesTooSmall,
                             rules.noGroups || rules.extendSmallSurfs);
    // Stricter than the code alone: a change done with remarks gives MX_ERROR_none but counts as
    // failed here, so a first attempt like that is returned without any widening.
    return code == MX_ERROR_none && result.status == MX_LOCAL_done;
  };

  // facesTooSmall can be filled only under this same flag, and an empty list returns before the
  // first RollBack.
  ScopedMark mark(rules.extendSmallSurfs);
  std::vector<int> facesTooSmall;
  if (!attempt(given, options, rules.extendSmallSurfs ? &facesTooSmall : nullptr) ||
      facesTooSmall.empty())
    return code;

  // WiderReplacement asks the faces for their edges, surfaces and precisions, which must be those
  // from before the change.
  mark.RollBack();
  const WiderReplacement wider(given, facesTooSmall, tolerance, options);
  if (attempt(wider.Surfs(), wider.Options())) {
    for (const MX_EDGE_t edge : wider.LoosenedEdges())
      TightenEdgePrecision(edge, version, kTightening, {.alsoVertices = true});
  } else {
    // Widening may have extended given surfaces in place or deleted them, so this must come before
    // they are used again.
    mark.RollBack();
    attempt(given, options);
  }
  return code;
}

}  // namespace mendrix::ToMXApi::Face
