/*
 * Fits a new surface to points sampled from a face or an old surface, then finds out whether its
 * normal runs with the old one. The refit functions gather a dense and a sparse sample of one
 * region and pass both to FitSurfaceToPoints, which does the fitting. The sense then comes from a
 * single probe position or from a vote over many points. A new surface whose sense was wanted but
 * stays unknown is deleted and the output zeroed, so callers have nothing to clear up after false.
 */
#include "core/fit/surface_refit.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/sampling/face_points.h"
#include "core/fit/surface_fit.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

constexpr int kFineBudget = 250000;
constexpr int kCoarseBudget = 22500;
constexpr int kFineGrid = 60;
constexpr int kCoarseGrid = 15;
// A dot product of normals from -0.05 to 0.05 casts no vote, since noise could tip it either way.
constexpr double kUndecidedCosine = 0.05;
constexpr double kProbeFraction = 0.439;  // off the middle, where symmetric shapes are singular

// The points along the longer direction of a face, and the fewest along the shorter.
struct GridSize {
  int longer;
  int fewest;
};
constexpr GridSize kFineFaceGrid{20, 5};
constexpr GridSize kCoarseFaceGrid{5, 4};

bool BudgetsSamples(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 1, 0)); }

// For a tolerance of 1e-6 the fine spacing is 5e-7 and the coarse spacing 5e-5. The lower bound of
// 5e-8 stops a tiny tolerance from asking for ever denser points.
FaceSampling FineSampling(double tolerance) {
  return {.spacing = std::max(5e-8, 0.5 * tolerance), .fraction = 0.02};
}
FaceSampling CoarseSampling(double tolerance) {
  return {.spacing = std::min(50.0 * tolerance, 1e-4), .fraction = 0.1};
}

bool RefitFaceSurfaceFromBoundary(MX_FACE_t face, double tolerance, int behaviour,
                                  MX_SURF_t& surf) {
  Points fine, coarse;
  return SampleFaceBoundaryForFit(face, FineSampling(tolerance), fine, behaviour) &&
         SampleFaceBoundaryForFit(face, CoarseSampling(tolerance), coarse, behaviour) &&
         FitSurfaceToPoints(fine, coarse, tolerance, 0.0, surf, behaviour);
}

// Takes a position on the old surface 0.439 of the way along each range, 4.39 for a range of 0 to
// 10, and projects it onto the new surface. The flag is written only on success, and perpendicular
// normals count as disagreeing.
bool CompareNormals(MX_SURF_t old, const MX_UVBOX_t& box, MX_SURF_t surf, bool& agree) {
  MX_VECTOR_t position{}, oldNormal{}, normal{};
  MX_UV_t uv{};
  if (Surf::EvalWithNormal(old, std::lerp(box.umin, box.umax, kProbeFraction),
                           std::lerp(box.vmin, box.vmax, kProbeFraction), position,
                           oldNormal) != MX_ERROR_none ||
      Surf::RangeParam(surf, position, uv) != MX_ERROR_none ||
      Surf::EvalNormal(surf, uv, normal) != MX_ERROR_none) {
    return false;
  }
  agree = Dot(oldNormal, normal) > 0.0;
  return true;
}

// Adds to both lists without clearing them, so calls for several faces build one shared cloud.
bool AppendFaceGrids(MX_FACE_t face, Points& fine, Points& coarse) {
  MX_UVBOX_t box{};
  MX_SURF_t surf = MX_ENTITY_null;
  MX_INTERVAL_t uSpeed{}, vSpeed{};
  if (Face::FindUVBox(face, box) != MX_ERROR_none || Face::AskSurf(face, surf) != MX_ERROR_none ||
      Surf::AskDerivativeScales(surf, box, uSpeed, vSpeed) != MX_ERROR_none) {
    return false;
  }
  // Estimates a length in space as the mean speed times the parameter range. The lower bound keeps
  // the ratio below from dividing by zero on a collapsed face.
  const auto length = [](const MX_INTERVAL_t& speed, double range) {
    return std::max(kLinearResolution, 0.5 * (speed.low + speed.high) * range);
  };
  const double uLength = length(uSpeed, box.umax - box.umin);
  const double vLength = length(vSpeed, box.vmax - box.vmin);
  const auto append = [&](const GridSize& size, Points& points) {
    // The shorter direction gets points in proportion to its length. A face of 1 by 0.5 gets 20 by
    // 10 fine points; for the coarse grid the share of 2.5 is cut to 2 and raised to the minimum,
    // giving 5 by 4.
    const double share = size.longer * std::min(uLength, vLength) / std::max(uLength, vLength);
    const int shorter = std::max(size.fewest, static_cast<int>(share));
    const bool longerInU = uLength > vLength;
    return Surf::EvalGrid(surf, longerInU ? size.longer : shorter,
                          longerInU ? shorter : size.longer, box, points,
                          Existing::kKeep) == MX_ERROR_none;
  };
  return append(kCoarseFaceGrid, coarse) && append(kFineFaceGrid, fine);
}

// Every caller takes a false answer for no surface, so a fit whose sense cannot be told is deleted
// rather than left behind unowned.
bool KeepIfSensed(bool sensed, MX_SURF_t& surf) {
  if (!sensed) {
    Geom::DeleteSingle(surf);
    surf = MX_ENTITY_null;
  }
  return sensed;
}

}  // namespace

bool RefitFaceSurface(MX_FACE_t face, double tolerance, int behaviour, MX_SURF_t& surf, bool& sense,
                      double secondTolerance) {
  sense = true;
  surf = MX_ENTITY_null;
  if (!BudgetsSamples(behaviour)) {
    return RefitFaceSurfaceFromBoundary(face, tolerance, behaviour, surf);
  }
  Points fine, coarse;
  if (!SampleFaceForFit(face, FineSampling(tolerance), fine, kFineBudget, behaviour) ||
      !SampleFaceForFit(face, CoarseSampling(tolerance), coarse, kCoarseBudget, behaviour) ||
      !FitSurfaceToPoints(fine, coarse, tolerance, secondTolerance, surf, behaviour)) {
    return false;
  }
  // The sparse points vote first because they are fewer. The dense ones are tried only when that
  // vote cannot be taken or is too close, and the surface goes if both fail.
  return KeepIfSensed(CheckFitAgainstFace(face, coarse, surf, sense) ||
                          CheckFitAgainstFace(face, fine, surf, sense),
                      surf);
}

bool RefitSurfaceByGrid(MX_SURF_t old, const MX_UVBOX_t& box, double tolerance, int behaviour,
                        MX_SURF_t& surf, bool* sense) {
  surf = MX_ENTITY_null;
  Points fine, coarse;
  if (Surf::EvalGrid(old, kFineGrid, kFineGrid, box, fine) != MX_ERROR_none ||
      Surf::EvalGrid(old, kCoarseGrid, kCoarseGrid, box, coarse) != MX_ERROR_none ||
      !FitSurfaceToPoints(fine, coarse, tolerance, 0.0, surf, behaviour)) {
    return false;
  }
  // Without a sense pointer no normals are compared and the fit is kept as it is.
  return KeepIfSensed(!sense || CompareNormals(old, box, surf, *sense), surf);
}

bool RefitFaceSurfaceOnGrid(const std::vector<MX_FACE_t>& faces, double tolerance, int behaviour,
                            MX_SURF_t& surf, std::vector<bool>* senses) {
  surf = MX_ENTITY_null;
  Points fine, coarse;
  for (const MX_FACE_t face : faces) {
    if (!AppendFaceGrids(face, fine, coarse)) return false;
  }
  if (!FitSurfaceToPoints(fine, coarse, tolerance, 0.0, surf, behaviour)) return false;
  if (!senses) return true;
  senses->clear();
  // The sampling loop cannot do this work, because the new surface exists only once all faces have
  // been sampled. Entry i of the senses belongs to face i.
  for (const MX_FACE_t face : faces) {
    MX_SURF_t old = MX_ENTITY_null;
    MX_UVBOX_t box{};
    bool orientation = true, agree = true;
    if (Face::AskOrientedSurfBool(face, old, orientation) != MX_ERROR_none ||
        Face::FindUVBox(face, box) != MX_ERROR_none || !CompareNormals(old, box, surf, agree)) {
      senses->clear();
      return KeepIfSensed(false, surf);
    }
    // A reversed face on a surface that the new one opposes keeps its normal with a true flag,
    // hence equality rather than agreement alone.
    senses->push_back(agree == orientation);
  }
  return true;
}

bool CheckFitAgainstFace(MX_FACE_t face, const Points& points, MX_SURF_t surf, bool& sense) {
  MX_SURF_t old = MX_ENTITY_null;
  bool orientation = true;
  std::vector<MX_UV_t> oldUVs, uvs;
  if (Face::AskOrientedSurfBool(face, old, orientation) != MX_ERROR_none ||
      Geom::RangeVectorManyWithin(old, points, oldUVs, 0.0) != MX_ERROR_none ||
      Geom::RangeVectorManyWithin(surf, points, uvs, 0.0) != MX_ERROR_none ||
      uvs.size() != oldUVs.size()) {
    return false;
  }
  std::size_t agreeing = 0, opposite = 0;
  for (std::size_t i = 0; i < uvs.size(); ++i) {
    MX_VECTOR_t oldNormal{}, normal{};
    // A point without a normal is passed over, yet it still counts in the total below and so
    // weighs against a decision.
    if (Surf::EvalNormal(old, oldUVs[i], oldNormal) != MX_ERROR_none) continue;
    if (Surf::EvalNormal(surf, uvs[i], normal) != MX_ERROR_none) continue;
    const double cosine = Dot(oldNormal, normal);
    if (cosine > kUndecidedCosine) ++agreeing;
    if (cosine < -kUndecidedCosine) ++opposite;
  }
  // Of 90 points at least 60 must vote.
  if (3 * (agreeing + opposite) < 2 * points.size()) return false;
  // A vote of 60 to 40 is refused, as 120 is not above 120, while 61 to 39 passes with 122 against
  // 117. An empty list also ends here, with zero on both sides.
  if (2 * std::max(agreeing, opposite) <= 3 * std::min(agreeing, opposite)) return false;
  sense = (agreeing > opposite) == orientation;
  return true;
}

}  // namespace mendrix
