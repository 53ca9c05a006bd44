// Degenerate edge curves: control points pulled apart, SP-curves embedded again, and last the
// edges that use such a curve collapsed or their small faces removed.
#include <set>

#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/smallent/small_entities.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/face/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/closest_point.h"

namespace mendrix {

namespace {

// The number of samples for the polyline length that stands in when the kernel gives no verdict on
// a curve's degeneracy.
constexpr int kDegeneracyLengthSamples = 11;
// The least room between the vertices' precision spheres.
constexpr double kVertexSeparation = 1e-8;

// Gates the last resort in FixDegenerateCurve, which edits the edges instead of the curve.
bool RepairsEdgesOfDegenerateCurves(int version) {
  return IsVersionAtLeast(version, Release(30, 1, 2));
}
// From then on a B-curve whose control points were separated is checked again before any edge or
// fin gets it.
bool DropsStillDegenerateCurves(int version) {
  return IsVersionAtLeast(version, Release(34, 1, 7));
}
// Gates two things in FixDegenerateCurveEdges: the length measurement, and the removal of a small
// face when an edge does not collapse.
bool MeasuresUnjudgedCurves(int version) { return IsVersionAtLeast(version, Release(35, 1, 3)); }

// Releases 13.0 and 13.0.x did not embed an SP-curve again.
const VersionedFlag kReembedsSPCurves(true,
                                      {{false, Release(13, 0, 0)}, {true, Release(13, 1, 0)}});

// Restores the fault that a fix is working on when the scope ends.
class SavedFault {
 public:
  explicit SavedFault(FaultRecord& fault) : fault_(fault), saved_(fault) {}
  ~SavedFault() { fault_ = saved_; }
  SavedFault(const SavedFault&) = delete;
  SavedFault& operator=(const SavedFault&) = delete;

 private:
  // A reference to the live record, which must outlive this object; saved_ is the full copy that
  // the destructor writes back on every way out of the scope.
  FaultRecord& fault_;
  const FaultRecord saved_;
};

}  // namespace

// Repairs the curve by its class first and turns to its edges only when that fails. The fixes take
// no curve argument: they read currentFault_.entity1, so whoever redirects a fix must change the
// record and restore it.
bool RemoveEdgeErrors::FixDegenerateCurve() {
  const MX_CURVE_t curve = currentFault_.entity1;
  MX_CLASS_t curveClass = 0;
  if (ToMXApi::Common::AskEntityClass(curve, curveClass) == MX_ERROR_none) {
    bool repaired = false;
    if (curveClass == MX_CLASS_trcurve) {
      MX_CURVE_t basis = MX_ENTITY_null;
      MX_INTERVAL_t interval{};
      if (ToMXApi::Common::AskTRCurve(curve, basis, interval) == MX_ERROR_none) {
        // The recursion works on the basis through the shared record. The trimmed curve is back in
        // entity1 when this block ends, so the edge repair at the bottom looks up the edges of the
        // trimmed curve, not of the basis.
        const SavedFault saved(currentFault_);
        currentFault_.entity1 = basis;
        repaired = FixDegenerateCurve();
      }
    } else if (curveClass == MX_CLASS_bcurve) {
      repaired = FixDegenerateBCurve();
    } else if (curveClass == MX_CLASS_spcurve) {
      // Each step runs only if the one before it failed, so the vertices are merged only when
      // neither way gave a curve that could be used.
      repaired = ReembedSPCurve() || FixDegenerateSPCurve() || MergeVerticesAfterCurveRepair();
    }
    if (repaired) return true;
  }
  return RepairsEdgesOfDegenerateCurves(version_) && FixDegenerateCurveEdges();
}

bool RemoveEdgeErrors::MergeVerticesAfterCurveRepair() {
  if (ToMXApi::Edge::CheckVertexSeparation(edge_, kVertexSeparation) != MX_FAULT_vertices_touch)
    return false;
  // MergeVerticesAndEdges is passed no fault, so the record is rewritten as touching vertices on
  // edge_ for the call, and the degenerate-curve fault returns afterwards.
  const SavedFault saved(currentFault_);
  currentFault_.token = MX_FAULT_vertices_touch;
  currentFault_.entity1 = edge_;
  currentFault_.entity2 = MX_ENTITY_null;
  return MergeVerticesAndEdges(true);
}

bool RemoveEdgeErrors::FixDegenerateBCurve() {
  const MX_BCURVE_t curve = currentFault_.entity1;
  KW_BCurve wrapper(curve);
  int edges = 0;
  if (ToMXApi::Curve::CountEdges(curve, edges) == MX_ERROR_none) {
    // With no edge to repair, the curve itself is deleted, and that counts as a repair.
    if (edges == 0) {
      ToMXApi::Common::DeleteEntity(curve);
      return true;
    }
    if (wrapper.SeparateCoincidentControlPoints(currentFault_.point)) {
      const MX_GEOM_t separated = wrapper.CreateEntity();
      bool degenerate = false;
      // Only a clear verdict of degenerate drops the new curve; if the query fails, the curve is
      // still tried on the users.
      if (separated != MX_ENTITY_null && DropsStillDegenerateCurves(version_) &&
          ToMXApi::Curve::HasDegeneracy(separated, degenerate) == MX_ERROR_none && degenerate) {
        ToMXApi::Geom::DeleteIfUnused(separated);
      } else if (separated != MX_ENTITY_null) {
        // This chooses which edges ReplaceCurveOnUsers looks up: those holding the curve as their
        // nominal one, or else the ordinary ones. Fins are handled either way.
        const bool nominal = options_->clean_nmnl_geom == MND_BODY_clean_nmnl_geom_yes;
        if (CountsAsFixed(ReplaceCurveOnUsers(curve, separated, tolerance_, true, true, nominal)))
          return true;
        ToMXApi::Geom::DeleteIfUnused(separated);
      }
    }
  }
  // Reached whenever no separated curve was accepted, including when the edges could not be
  // counted.
  return MergeVerticesAfterCurveRepair();
}

bool RemoveEdgeErrors::ReembedSPCurve() {
  if (!kReembedsSPCurves.Select().value) return false;
  const MX_SPCURVE_t spcurve = currentFault_.entity1;
  MX_SPCURVE_form_t form{};
  std::vector<MX_SPCURVE_t> embedded;
  if (ToMXApi::Common::AskSPCurve(spcurve, form) != MX_ERROR_none ||
      ToMXApi::Common::EmbedCurveInSurfSimple({form.bcurve, form.surf}, embedded, true) !=
          MX_ERROR_none)
    return false;
  // One curve can replace one curve; if the embedding gave none or several pieces, whatever was
  // made is deleted again.
  if (embedded.size() != 1) {
    ToMXApi::Common::DeleteExistingEntities(embedded);
    return false;
  }
  return PutOnUsersOf(spcurve, embedded.front(), /*deleteOld=*/true);
}

// Takes over the replacement: on failure it is discarded here, so callers have nothing to clean
// up. Even with deleteOld false the old curve may go, because ReplaceCurveOnUsers drops it if
// unused once no user has failed.
bool RemoveEdgeErrors::PutOnUsersOf(MX_CURVE_t old, MX_CURVE_t replacement, bool deleteOld) {
  const bool nominal = options_->clean_nmnl_geom == MND_BODY_clean_nmnl_geom_yes;
  if (CountsAsFixed(ReplaceCurveOnUsers(old, replacement, tolerance_, true, true, nominal))) {
    if (deleteOld) ToMXApi::Geom::DeleteIfUnused(old);
    return true;
  }
  ToMXApi::Geom::DeleteIfUnused(replacement);
  return false;
}

bool RemoveEdgeErrors::FixDegenerateSPCurve() {
  const MX_SPCURVE_t spcurve = currentFault_.entity1;
  MX_SPCURVE_form_t form{};
  MX_UV_t uv{};
  // The control points of an SP-curve lie in the surface's parameter space, so the fault's point
  // is turned into a uv before it can tell where to separate them.
  if (ToMXApi::Common::AskSPCurve(spcurve, form) != MX_ERROR_none ||
      ToMXApi::Surf::ParameteriseVector(form.surf, currentFault_.point, uv) != MX_ERROR_none)
    return false;
  KW_SPCurve wrapper(spcurve);
  wrapper.LoadCache();
  if (wrapper.Cache() == nullptr || !wrapper.Cache()->SeparateCoincidentControlPoints(uv))
    return false;
  const MX_GEOM_t separated = wrapper.CreateEntity();
  if (separated == MX_ENTITY_null) return false;
  return PutOnUsersOf(spcurve, separated, /*deleteOld=*/false);
}

bool RemoveEdgeErrors::FixDegenerateCurveEdges() {
  const MX_CURVE_t curve = currentFault_.entity1;
  bool degenerate = false;
  if (ToMXApi::Curve::HasDegeneracy(curve, degenerate) != MX_ERROR_none) {
    if (!MeasuresUnjudgedCurves(version_)) return false;
    MX_INTERVAL_t interval{};
    double length = 0.0;
    if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none ||
        !CurvePolylineLength(curve, interval, length, kDegeneracyLengthSamples))
      return false;
    // With a tolerance of 1e-5, a measured length of 4e-6 is degenerate, while a length of exactly
    // 1e-5 is not.
    degenerate = tolerance_ > length;
  }
  if (!degenerate) return false;
  std::set<int> edges;
  if (ToMXApi::Curve::AskEdgesSet(curve, edges) != MX_ERROR_none || edges.empty()) return false;
  bool repaired = false;
  for (const MX_EDGE_t edge : edges) {
    // The small face is tried only after the collapse has failed. One repaired edge is enough for
    // success, even if others stay as they were.
    if (CollapseSingleFinEdge(edge) ||
        (MeasuresUnjudgedCurves(version_) && RemoveSmallFaceOfEdge(edge)))
      repaired = true;
  }
  return repaired;
}

bool RemoveEdgeErrors::RemoveSmallFaceOfEdge(MX_EDGE_t edge) {
  bool oneVertex = false;
  std::vector<int> faces;
  if (ToMXApi::Edge::IsFinsType3651(edge, oneVertex) != MX_ERROR_none || !oneVertex ||
      ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none)
    return false;
  // The face that this edge alone bounds; nothing is removed unless there is exactly one.
  MX_FACE_t single = MX_ENTITY_null;
  for (const MX_FACE_t face : faces) {
    int count = 0;
    // A face whose edges cannot be counted ends the search, since it might be a second candidate.
    if (ToMXApi::Face::CountEdges(face, count) != MX_ERROR_none) return false;
    if (count != 1) continue;
    // Edge counts of 1 and 4 select the first face; counts of 1 and 1 leave the choice open, so
    // neither is removed.
    if (single != MX_ENTITY_null) return false;
    single = face;
  }
  if (single == MX_ENTITY_null) return false;
  bool small = false;
  double size = 0.0;
  if (IsSmallFace(single, tolerance_, small, size) != MX_ERROR_none || !small) return false;
  return RemoveSmallFace(single, version_, tolerance_, false, nullptr) == MX_ERROR_none;
}

}  // namespace mendrix
