// A face on a spun surface whose pole lies just off the spin axis: the profile is extended to
// reach it, and spun again.

#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/memory.h>

#include "api/recovery.h"
#include "api/trace.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/kw/curve.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/entity.h"
#include "kernel/face/checks.h"
#include "kernel/loop/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/throwing/geometry.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// The pole must lie off the axis by this much at least, and at most.
constexpr double kLeastAxisOffset = 1e-8;
// The upper bound keeps the repair to tiny gaps: a pole 5e-7 off the axis is accepted, one 2e-6
// off is refused.
constexpr double kMostAxisOffset = 1e-6;
// An end of the profile this close to the pole's foot on the axis is the one extended.
constexpr double kEndOnAxis = 1e-7;
// Below this length the vector from the foot to the profile's end is too short to give a
// direction, so a zero vector stands in for it.
constexpr double kZeroDirection = 1e-8;
// A profile that leaves the axis at a smaller cosine than this cannot be extended to it.
constexpr double kLeastExtensionCosine = 0.1;
constexpr int kJoinLayout = 1;

// Puts the trace and the false answer in one call, so that each refusal below is a single return
// statement.
bool Refuse(const char* trace) {
  DebugTrace("%s", trace);
  return false;
}

}  // namespace

// The calls through MXCall report errors by throwing, so the whole repair runs as one callable
// with a second one that answers false. The face is not changed before the surface replacement
// near the end; the steps up to there only read it or build new geometry.
bool RemoveFaceErrors::RepairIfVextexDisplacedFromSpinAxis(int face) {
  return TryOrElse(
      [&] {
        const MX_SURF_t surf = MXCall::FaceAskSurf(face);
        if (ToMXApi::Common::AskEntityClass(surf) != MX_CLASS_spun) {
          return Refuse(
              "**RepairIfVextexDisplacedFromSpinAxis failed :: works for spun surfs only\n");
        }
        MX_SPUN_form_t spun{};
        // The profile has to be a B-curve because it is joined to a linear B-curve further down by
        // a B-curve operation.
        if (MX_SPUN_ask(surf, &spun) != MX_ERROR_none ||
            ToMXApi::Common::AskEntityClass(spun.profile) != MX_CLASS_bcurve) {
          return Refuse(
              "**RepairIfVextexDisplacedFromSpinAxis failed :: works for spun surfs with basis "
              "curves as bcurves only\n");
        }
        std::vector<int> loops;
        // Only the first loop found is used, and from it only the first vertex; that vertex's
        // position is taken as the pole.
        if (!AskLoopsOfType5412(face, loops) || loops.empty() || loops.front() == MX_ENTITY_null) {
          return Refuse(
              "**RepairIfVextexDisplacedFromSpinAxis failed :: works only when there a isolated vx "
              "clsoe to axis\n");
        }
        std::vector<int> vertices;
        MX_VECTOR_t pole{};
        if (ToMXApi::Loop::AskVerticesVector(loops.front(), vertices) != MX_ERROR_none ||
            vertices.empty() || vertices.front() == MX_ENTITY_null ||
            !GetVertexPosition(vertices.front(), pole)) {
          return Refuse("**RepairIfVextexDisplacedFromSpinAxis failed :: unexpected\n");
        }

        // The axis is made into a real line so that the kernel's range query can deliver both the
        // pole's distance from it and the nearest point on it.
        const ScopedGeomTag axisLine = MXCall::LineCreate(spun.axis.direction, spun.axis.location);
        MX_RANGE_record_t nearest{};
        MXCall::GeomRangeVector(axisLine.Get(), pole, nearest);
        const double offset = nearest.distance;
        const MX_VECTOR_t foot = nearest.end.position;
        // Written as a negated range so that a distance that is not a number is refused too. Below
        // the lower bound the pole counts as lying on the axis and there is nothing to extend.
        if (!(offset >= kLeastAxisOffset && offset <= kMostAxisOffset)) {
          return Refuse("**RepairIfVextexDisplacedFromSpinAxis failed:: axis too far\n");
        }

        const MX_INTERVAL_t interval = MXCall::CurveAskInterval(spun.profile);
        const KW_Curve profile(spun.profile);
        // Index 0 belongs to the low end of the interval and index 1 to the high end. The variable
        // end uses the same numbering, so both arrays can be read with it.
        MX_VECTOR_t starts[2]{};
        MX_VECTOR_t tangents[2]{};
        if (!EvalCurveWithTangent(profile, interval.low, starts[0], tangents[0]) ||
            !EvalCurveWithTangent(profile, interval.high, starts[1], tangents[1])) {
          return false;
        }
        int end = -1;
        // The low end is tested first, so it wins when both ends of the profile lie near the foot.
        if (Distance(starts[0], foot) < kEndOnAxis) {
          end = 0;
        } else if (Distance(starts[1], foot) < kEndOnAxis) {
          end = 1;
        } else {
          return Refuse(
              "**RepairIfVextexDisplacedFromSpinAxis failed:: neither ends of spun basic cu is "
              "close enough to axis \n");
        }
        const MX_VECTOR_t endPoint = starts[end];
        const MX_VECTOR_t tangent = tangents[end];
        const MX_VECTOR_t away = endPoint - foot;
        // A zero direction makes the cosine below zero as well, so a profile end that sits
        // practically on the foot is refused by the cosine test and never reaches the division.
        const MX_VECTOR_t direction =
            Length(away) < kZeroDirection ? MX_VECTOR_t{0.0, 0.0, 0.0} : UnitVector(away);
        const double cosine = Dot(direction, tangent);
        // The lower bound also limits how far the extension can run, since the offset is divided
        // by the cosine: at 0.1 the step is ten times the offset, so at most 1e-5 for the largest
        // offset accepted.
        if (cosine < kLeastExtensionCosine) {
          return Refuse(
              "**RepairIfVextexDisplacedFromSpinAxis failed:: curve is almost tangent to axis and "
              "so cannot be extended to axis..\n.");
        }
        const double reach = end == 1 ? offset / cosine : -offset / cosine;
        const MX_VECTOR_t extended = endPoint + reach * tangent;

        // The straight piece is drawn in the profile's own direction. At the low end it runs from
        // the new point to the old start, so that its end meets the profile's beginning.
        const ScopedGeomTag piece(end == 0 ? CreateLinearBCurve(extended, endPoint)
                                           : CreateLinearBCurve(endPoint, extended));
        // The join takes the curves in order, so the piece comes first when it precedes the
        // profile and second when it follows it.
        const MX_BCURVE_t pair[2] = {end == 0 ? piece.Get() : spun.profile,
                                     end == 0 ? spun.profile : piece.Get()};
        MX_BCURVE_join_o_t join = MX_BCURVE_join_o_defaults;
        join.o_t_version = kJoinLayout;
        MX_BCURVE_t joined = MX_ENTITY_null;
        int joinCount = 0;
        double* joins = nullptr;
        const int joinCode = MX_BCURVE_join(2, pair, &join, &joined, &joinCount, &joins);
        // The array of joins is not needed here, yet it belongs to the caller. It is freed before
        // the result is examined, so that the refusal below cannot leak it.
        if (joins != nullptr) MX_MEMORY_free(joins);
        if (piece.Get() == MX_ENTITY_null || joinCode != MX_ERROR_none ||
            joined == MX_ENTITY_null) {
          return Refuse(
              "**RepairIfVextexDisplacedFromSpinAxis failed:: Could not extend curve "
              "(??bcurve_join)..\n.");
        }
        MX_SURF_t respun = MX_ENTITY_null;
        if (MX_CURVE_spin(joined, spun.axis, &respun) != MX_ERROR_none ||
            respun == MX_ENTITY_null) {
          // The joined curve has no surface to belong to when the spin fails, so it is cleaned up
          // here.
          DeleteGeomIfUnowned(joined);
          return Refuse(
              "***RepairIfVextexDisplacedFromSpinAxis failed:: Could not spin curve ...\n.");
        }
        int code = MX_ERROR_none;
        if (!ReplaceFaceSurf(face, respun, options_->tolerance, code, true,
                             RemoverSurfReplacement(*options_, !generalTopology_, false))) {
          DeleteGeomIfUnowned(respun);
          return Refuse(
              "***RepairIfVextexDisplacedFromSpinAxis failed:: Could not replace surf.\n.");
        }
        // A replacement that succeeded is not proof of a repair; the face must also pass its
        // checks. When it does not, the answer is false although the face already carries the new
        // surface, so a caller must not read false as an unchanged face.
        if (!FaceChecksClean(face)) {
          return Refuse(">>RepairIfVextexDisplacedFromSpinAxis could not correct loopError .\n.");
        }
        return true;
      },
      [] {
        DebugTrace("**RepairIfVextexDisplacedFromSpinAxis::failed::unexpected::%s", "");
        return false;
      });
}

}  // namespace mendrix
