// A face removed as a sliver, a face's surface rebuilt over the face from its defining data, and
// the fin curves of a tolerant edge remade on the face's own surface.

#include <algorithm>
#include <vector>

#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/fit/sampling/vertex_params.h"
#include "core/healutil/precision/edge_vertex_repair.h"
#include "core/healutil/replacement/fin_spcurve_repair.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/edits.h"

namespace mendrix {

namespace {

// Floor for the fin curve tolerance. With an effective repair tolerance of 1e-8, half of it would
// be 5e-9, and this value takes over.
constexpr double kLeastFinTolerance = 1e-7;
constexpr double kUnaskedEdgePrecision = 5e-9;

bool OneAttemptOnAxisData(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
// From this version on, the interval for the remade SP-curve is asked of the fin; before it, the
// underlying curve's own interval is used, which need not end where the fin ends.
bool UsesFinInterval(int version) { return IsVersionAtLeast(version, Release(36, 1, 5)); }

}  // namespace

// The setup outlives the call, so several slivers of one body share one face list. True means that
// the guarded removal reported no error.
bool RemoveFaceErrors::RemoveSliverFace(int face, double width) {
  // A setup made for another body holds that body's faces, so it is thrown away and made anew when
  // the body differs. For the same body it is kept, and the width it was made with may be stale,
  // hence the assignment that follows.
  if (!sliverSetup_ || sliverSetup_->body != body_) sliverSetup_.emplace(body_, width, version_);
  sliverSetup_->tolerance = width;
  // Only the faces are kept from one removal to the next; the edges that a removal leaves for
  // repair are its own, and some of them may be gone by the next one.
  sliverSetup_->edgesToRepair.clear();
  // The face leaves the shared list only after a successful removal. A face that could not be
  // removed is still in the body, so its entry stays valid for the next call.
  const bool removed = RemoveSliverFaceGuarded(*sliverSetup_, face, width) == MX_ERROR_none;
  if (removed) std::erase(sliverSetup_->faces, face);
  return removed;
}

// Works in three stages: a spline-based copy of the face's surface is made over the face's
// parameter box, the copy is checked, and only a copy without faults is put on the face. On any
// failure the face is left to the caller with a false answer.
bool RemoveFaceErrors::RebuildSurfFromAxisData() {
  bool found = false;
  MX_GEOM_t basis = MX_ENTITY_null;
  MX_CLASS_t geomClass = 0;
  if (ToMXApi::Common::AskEntityClass(currentFault_.entity1, geomClass) != MX_ERROR_none ||
      ToMXApi::Surf::FindBSplineBasis(currentFault_.entity1, found, basis) != MX_ERROR_none) {
    return false;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  bool whole = true;
  MX_UVBOX_t box{};
  MX_SURF_t rebuilt = MX_ENTITY_null;
  // The chain stops at the first step that fails, and its order matters: the box must be known
  // before the copy can be made over it. A face for which IsUVBox answers true is refused before
  // any geometry is created, so this return has nothing to delete.
  if (ToMXApi::Face::AskOrientedSurfBool(face_, surf, orientation) != MX_ERROR_none ||
      ToMXApi::Face::IsUVBox(face_, whole) != MX_ERROR_none || whole ||
      ToMXApi::Face::FindUVBox(face_, box) != MX_ERROR_none ||
      ToMXApi::Surf::MakeSplineBasedCopy(surf, box, rebuilt) != MX_ERROR_none ||
      rebuilt == MX_ENTITY_null) {
    return false;
  }
  int faults = 0;
  // The check is limited to one fault, since a single one is enough to turn the copy down.
  if (ToMXApi::Geom::Check(rebuilt, faults, 1) == MX_ERROR_none && faults == 0) {
    // The copy comes from the face's present surface, so the orientation read with that surface is
    // handed on as it is.
    FaceSurfReplacement how = RemoverSurfReplacement(*options_, !generalTopology_, true);
    how.noSecondAttempt = OneAttemptOnAxisData(version_);
    int code = MX_ERROR_none;
    if (ReplaceFaceSurf(face_, rebuilt, options_->tolerance, code, orientation, how)) return true;
  }
  // Reached both when the copy has faults and when the replacement failed. A failed replacement
  // may already have deleted the surface, so its existence is asked first; deleting a dead tag
  // would raise an error.
  if (ToMXApi::Common::EntityExists(rebuilt)) ToMXApi::Common::DeleteEntity(rebuilt);
  return false;
}

// Tries up to three ways on a fin, from the most direct to the last resort: a new SP-curve fitted
// on the face's surface, then the fin's SP-curve remade from its present curve, then a curve taken
// over from another fin of the edge.
bool RemoveFaceErrors::RemakeTolerantEdgeFinCurves(int face, int edge) {
  const double eff = RepairTolerance();
  const double half = std::max(0.5 * eff, kLeastFinTolerance);
  std::vector<int> fins;
  if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none) return false;
  // An edge without fins on this face has no curve to remake here, so the edge and its vertices
  // only get their precision repaired.
  if (fins.empty()) return RepairEdgeAndVertexPrecision(edge, true, eff) == MX_ERROR_none;
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) return false;

  bool answer = true;
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    bool sense = true;
    MX_SURF_t finSurf = MX_ENTITY_null;
    double precision = kUnaskedEdgePrecision;
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
        curve == MX_ENTITY_null ||
        ToMXApi::Common::AskSPCurveSurf(curve, finSurf) != MX_ERROR_none ||
        ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none || finSurf == surf) {
      answer = false;
      continue;
    }
    // The fit may be as loose as half the edge's precision but is never tighter than half the
    // repair tolerance. With precision 1e-5 and a repair tolerance of 2e-6, the candidates are
    // 5e-6 and 1e-6, and the limit is 5e-6.
    const double limit = std::max(0.5 * precision, half);
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) == MX_ERROR_none) {
      int remade = MX_ENTITY_null;
      if (MakeSPCurveOnSurf(curve, sense, surf, limit, remade) && remade != MX_ENTITY_null) {
        MX_INTERVAL_t interval{};
        // The interval is found on the new curve itself, because the parameters of the old curve
        // mean nothing on it. The fin is touched only once that has worked.
        if (EdgeVertexParamsOnCurve(fin, remade, true, interval) == MX_ERROR_none &&
            ReplaceFinCurve(fin, remade, interval) == MX_ERROR_none) {
          answer = true;
          continue;
        }
        // The new curve was not attached to the fin, so it is deleted here; otherwise it would
        // stay behind as an orphan while the next way is tried.
        ToMXApi::Geom::DeleteSingle(remade);
      }
    }
    MX_INTERVAL_t interval{};
    const int asked = UsesFinInterval(version_) ? ToMXApi::Fin::FindInterval(fin, interval)
                                                : ToMXApi::Curve::AskInterval(curve, interval);
    if (asked == MX_ERROR_none &&
        RemakeFinSPCurve(fin, curve, interval, sense, eff, false, false)) {
      answer = true;
      continue;
    }
    std::vector<int> onFace;
    MX_FIN_t source = MX_ENTITY_null;
    if (ToMXApi::Edge::AskFinsOnFace(edge, face, onFace) == MX_ERROR_none && !onFace.empty()) {
      source = onFace.front();
    } else if (ToMXApi::Fin::AskNextOfEdge(fin, source) != MX_ERROR_none ||
               source == MX_ENTITY_null || source == fin) {
      // When the next fin round the edge is this fin again, the edge has no other fin whose curve
      // could serve as a source.
      continue;
    }
    answer = RemakeFinCurve(fin, source, eff, false);
  }
  return answer;
}

}  // namespace mendrix
