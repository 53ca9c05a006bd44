/*
 * Converts the surfaces of all records that need it in one call and offers the results to their
 * faces. A sphere whose faces lie near a pole goes in as a turned copy, whose parameters behave
 * well where the faces are; a map from original to copy lets the result find its record again.
 * Each result becomes the record's new surface, still owned by the record, and the candidates only
 * name it. The turned copies live no longer than the call, whether it succeeds or fails.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include <vormel/analytic.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/surface.h>

#include "api/version.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/preprocess/faces/face_prep_pass.h"
#include "core/preprocess/split/periodic_face_splitter.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/params/periodic.h"
#include "core/util/vector/angles.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/entity.h"
#include "kernel/face/facets.h"
#include "kernel/face/queries.h"
#include "kernel/surf/closest_point.h"
#include "kernel/values/vector.h"

namespace mendrix {

namespace {

constexpr double kPi = std::numbers::pi;
// A working box this near a pole takes the sphere turned away from the faces.
constexpr double kNearPole = kPi / 20;

}  // namespace

// The box of the face on a sphere, from the parameters of its facet points.
bool SphereFaceBox(MX_SURF_t sphere, MX_FACE_t face, MX_UVBOX_t& box) {
  MX_VECTOR_t centre{};
  double radius = 0.0;
  if (ToMXApi::Common::AskSphereValues(sphere, centre, radius) != MX_ERROR_none) return false;
  std::vector<MX_VECTOR_t> points;
  // The tolerances scale with the radius, so a large sphere is not sampled more densely than a
  // small one: radius 100 gives 0.1 and 0.02.
  if (ToMXApi::Face::FacetInUVBox(face, radius * 0.001, radius * 0.0002, points, nullptr, 0.02) !=
      MX_ERROR_none) {
    return false;
  }
  std::vector<MX_UV_t> uvs;
  if (ToMXApi::Surf::ParameterisePositions(sphere, points, uvs, false) != MX_ERROR_none ||
      uvs.empty()) {
    return false;
  }
  std::vector<double> us;
  double vLow = uvs.front().v, vHigh = uvs.front().v;
  for (const MX_UV_t& uv : uvs) {
    us.push_back(uv.u);
    vLow = std::min(vLow, uv.v);
    vHigh = std::max(vHigh, uv.v);
  }
  double uLow = 0.0, uHigh = 0.0;
  // The u parameters wrap round, so a plain minimum and maximum would fail for a face across the
  // seam: 0.1 and 6.2 lie close together there. v does not wrap, and its extremes are taken
  // directly above.
  if (!UnwrapPeriodicParams(us, 0.0, 2 * kPi, uLow, uHigh, false)) return false;
  // The points are only samples and can miss the true extent, so each side gets a margin of 5
  // percent: 1.0 to 2.0 becomes 0.95 to 2.05.
  const double du = (uHigh - uLow) * 0.05, dv = (vHigh - vLow) * 0.05;
  uLow -= du;
  uHigh += du;
  vLow -= dv;
  vHigh += dv;
  // A box that starts below 0 is moved up by one period, after its start is pushed to at least 5
  // degrees before the seam. A range from -0.01 to 1 first starts at -0.0873 and then becomes
  // about 6.196 to 7.283.
  if (uLow < 0.0) {
    uLow = std::min(uLow, -0.08726646259971647);
    uLow += 2 * kPi;
    uHigh += 2 * kPi;
  }
  // Wider than three quarters of a turn, the box takes the whole turn: 0.5 to 5.5 becomes 0 to 2
  // pi.
  if (uHigh - uLow > 4.71238898038469) {
    uLow = 0.0;
    uHigh = 2 * kPi;
  }
  // Within 10 degrees of a pole the box is taken right up to it. This also brings back a margin
  // that ran past the pole, where v has no values.
  if (vHigh > 1.3962634015954636) vHigh = kPi / 2;
  if (vLow < -1.3962634015954636) vLow = -kPi / 2;
  box = {uLow, vLow, uHigh, vHigh};
  return true;
}

// Turns a sphere whose faces come near a pole so that its axis points away from them.
void ReorientSphereSurface(MX_SURF_t& surf, MX_UVBOX_t& box, const std::vector<int>& faces,
                           std::map<int, int>& turned) {
  // The limit is 9 degrees: a box that reaches up to 85 degrees is dealt with, one that stops at
  // 80 is not. On each early return below, `surf` and `box` are as they came in.
  if (!(std::fabs(box.vmax - kPi / 2) < kNearPole || std::fabs(box.vmin + kPi / 2) < kNearPole)) {
    return;
  }
  MX_SPHERE_form_t form{};
  if (MX_SPHERE_ask(surf, &form) != MX_ERROR_none) return;
  const double radius = form.radius;
  std::vector<MX_VECTOR_t> points;
  for (const int face : faces) {
    // The points of all the faces gather in one list. One face without points ends the attempt,
    // since an axis chosen without it might run straight through it.
    if (ToMXApi::Face::FacetInUVBox(face, radius * 0.001, radius * 0.0002, points, nullptr, 0.075,
                                    Existing::kKeep) != MX_ERROR_none) {
      return;
    }
  }
  MX_VECTOR_t axis{};
  if (!FindAxisAroundCentre(points, form.placement.location, axis, 0.7)) return;
  // The cross product is perpendicular to both axes, so a turn about it by the angle between them
  // carries the old axis onto the new one.
  const MX_VECTOR_t about = UnitVector(Cross(form.placement.axis, axis));
  const double angle = AngleBetweenStable(form.placement.axis, axis);
  MX_SURF_t copy = MX_ENTITY_null;
  if (!RotateSphereAboutAxis(surf, about, angle, copy)) return;
  // Must come before `surf` is overwritten, because the original tag is the key.
  turned[surf] = copy;
  surf = copy;
  MX_UVBOX_t faceBox{};
  // The old box is in the parameters of the old axis and means nothing on the copy. A single face
  // is measured anew; for several faces, or when that fails, the whole sphere is used.
  if (faces.size() == 1 && SphereFaceBox(copy, faces.front(), faceBox)) {
    box = faceBox;
  } else {
    box = {0.0, -kPi / 2, 2 * kPi, kPi / 2};
  }
}

// Returns false only when the conversion itself fails. No record with work is a success with no
// candidates.
bool FacePrepPass::CollectJointConversion(double tolerance,
                                          std::vector<FaceCandidate>& candidates) {
  candidates.clear();
  const bool perSurface = ensureContinuity_ != nullptr &&
                          ensureContinuity_->level == MND_GEOM_continuity_level_spcurves;
  std::vector<int> surfs;
  std::vector<MX_UVBOX_t> boxes;
  std::vector<RepConstraintRecord> perSurfaceConstraints;
  const RepConstraintRecord* shared = nullptr;
  std::map<int, int> turned;
  for (FacePrepSurface* record : records_) {
    if (!record->convert && !record->hasDiscontinuities) continue;
    MX_SURF_t surf = MX_ENTITY_null;
    MX_UVBOX_t box{};
    record->AskSurfaceAndBox(surf, box);
    if (IsVersionAtLeast(version_, Release(38, 0, 0)) && record->surfClass == MX_CLASS_sphere) {
      ReorientSphereSurface(surf, box, record->faces, turned);
    }
    // The vectors run in step: entry i of surfaces, boxes and, where kept, constraints belongs to
    // the same record, and the results are read by the same index.
    surfs.push_back(surf);
    boxes.push_back(box);
    if (perSurface) perSurfaceConstraints.push_back(record->constraints);
    if (shared == nullptr) shared = &record->constraints;
  }
  if (surfs.empty()) return true;

  auto deleteTurned = [&] {
    for (const auto& [sphere, copy] : turned) MX_GEOM_delete_single(copy);
  };
  std::vector<int> results;
  const ConversionLeeway leeway{.secondTolerance = fallbackTolerance_, .snapFraction = 0.15};
  const bool converted =
      perSurface ? SplineConvertBodySurfaces(surfs, boxes, tolerance, perSurfaceConstraints,
                                             results, leeway)
                 : SplineConvertFaceSurfaces(surfs, boxes, tolerance, *shared, results, leeway);
  if (!converted) {
    // A failed conversion can leave some surfaces behind; no record has taken them yet, so they
    // are deleted here.
    for (const int made : results) {
      if (made != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(made);
    }
    deleteTurned();
    return false;
  }
  std::map<int, int> made;
  for (std::size_t i = 0; i < surfs.size() && i < results.size(); ++i) made[surfs[i]] = results[i];

  for (FacePrepSurface* record : records_) {
    // The result for a turned sphere is filed under its copy. If sphere 40 was turned into 55, the
    // search for 40 fails and `turned` leads on to 55.
    auto entry = made.find(record->surf);
    if (entry == made.end()) {
      const auto copy = turned.find(record->surf);
      if (copy != turned.end()) entry = made.find(copy->second);
    }
    if (entry == made.end() || entry->second == MX_ENTITY_null) continue;
    MX_SURF_t newSurf = entry->second;
    if (shared != nullptr) {
      const MX_GEOM_t constrained = ApplyRepresentationConstraints(*shared, newSurf);
      if (constrained != MX_ENTITY_null && constrained != newSurf) {
        ToMXApi::Common::DeleteEntity(newSurf);
        newSurf = constrained;
      }
    }
    // The record is about to lose the tag of its earlier surface, so one that no face took has to
    // go first.
    if (record->newSurf != MX_ENTITY_null && !record->newSurfInUse) {
      ToMXApi::Common::DeleteEntity(record->newSurf);
    }
    record->newSurf = newSurf;
    record->newSurfInUse = false;
    // Read before the sides are extended, so the candidates carry the box of the surface as it was
    // converted.
    MX_SURF_ask_uvbox(newSurf, &record->newSurfBox);
    if (record->continuityWanted) ExtendSurfaceSides(newSurf);
    for (const int face : record->faces) {
      bool orientation = true;
      if (ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) continue;
      candidates.push_back({face, newSurf, orientation, record->newSurfBox});
    }
  }
  deleteTurned();
  return true;
}

}  // namespace mendrix
