/*
 * Answers questions about a surface by sampling it through the kernel and folding the samples into
 * one result. Both twist tests collect directions along u and along v, from grid derivatives or
 * from chords, and hand them to the same classifier. Shrinking a box bisects from each degenerate
 * side towards the middle at several probes and keeps the most cautious limit. The remaining
 * queries compare normals at a shared place, or go through owners and faces. A kernel error ends a
 * query with false, and a box or set that was being filled may then hold a partial result.
 */
#include "core/fit/surface_queries.h"

#include <algorithm>
#include <array>
#include <vector>

#include <vormel/errors.h>

#include "kernel/common/entity.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/faces.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Directions = std::vector<MX_VECTOR_t>;

constexpr int kTwistGrid = 30;
// The angle between the two directions is folded into 0 to 90 degrees before these limits apply,
// so 90 is the most open that a surface can be.
constexpr double kOpenMeanAngle = 30.0 * kOneDegree;
constexpr double kOpenUpperAngle = 45.0 * kOneDegree;
constexpr double kWideTurning = 40.0 * kOneDegree;

constexpr int kProbeSteps = 4;
constexpr int kMaxBisections = 50;

// Accumulates a mean and a standard deviation without storing the values. At least one Add must
// come first, because both results divide by the count.
class Spread {
 public:
  void Add(double value) {
    sum_ += value;
    squares_ += value * value;
    ++count_;
  }
  double Mean() const { return sum_ / count_; }
  // This is the mean of the squares less the square of the mean. For nearly equal values rounding
  // can push it just below zero, and the clamp keeps the root from becoming NaN. The values 0 and
  // 90 give 4050 - 2025, so a deviation of 45.
  double Deviation() const { return std::sqrt(std::max(0.0, squares_ / count_ - Mean() * Mean())); }

 private:
  double sum_ = 0.0;
  double squares_ = 0.0;
  int count_ = 0;
};

double Cosine(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  // Rounding can carry the product of two unit vectors slightly past 1, where acos gives NaN.
  return std::clamp(Dot(UnitVector(a), UnitVector(b)), -1.0, 1.0);
}

// Angles are taken from the first direction, so the list must not be empty. Directions spread
// evenly from 0 to 180 degrees have a deviation of about 52 and count as wide; spread from 0 to 90
// they have 26 and do not.
bool TurnsWidely(const Directions& directions) {
  Spread turning;
  for (const MX_VECTOR_t& direction : directions) {
    turning.Add(std::acos(Cosine(direction, directions.front())));
  }
  return turning.Deviation() > kWideTurning;
}

bool IsTwisted(const Directions& alongU, const Directions& alongV) {
  Spread angle;
  for (std::size_t i = 0; i < alongU.size(); ++i) {
    // The absolute value treats opposite directions as parallel: 170 degrees counts as 10.
    angle.Add(std::acos(std::abs(Cosine(alongU[i], alongV[i]))));
  }
  // A mean of 25 degrees with a deviation of 15 passes on to the turning test, while 25 with 20
  // reaches 45 and is open.
  if (angle.Mean() >= kOpenMeanAngle || angle.Mean() + angle.Deviation() >= kOpenUpperAngle) {
    return false;
  }
  return TurnsWidely(alongU) || TurnsWidely(alongV);
}

// Brings `sound` towards `degenerate`, in u or in v, with the other parameter at `probe`.
bool BisectDegeneracy(MX_SURF_t surf, bool inU, double probe, double tolerance, double degenerate,
                      double& sound) {
  for (int step = 0; step < kMaxBisections; ++step) {
    const double middle = 0.5 * (degenerate + sound);
    std::array<MX_VECTOR_t, 3> values{};
    const MX_UV_t uv = inU ? MX_UV_t{middle, probe} : MX_UV_t{probe, middle};
    if (Surf::EvalDerivs(surf, uv, values.data(), 1) != MX_ERROR_none) return false;
    // The array holds the position, the u derivative and the v derivative, so the index picks the
    // speed across the side and the speed along it.
    const MX_VECTOR_t& inwards = values[inU ? 1 : 2];
    const MX_VECTOR_t& alongSide = values[inU ? 2 : 1];
    (LengthSquared(alongSide) < tolerance * tolerance ? degenerate : sound) = middle;
    // The parameter gap times the speed across the side estimates the distance still undecided. At
    // speed 10 a gap of 1e-7 is about 1e-6 in space.
    if (Length(inwards) * std::abs(sound - degenerate) < tolerance) break;
  }
  return true;
}

// Moves the side to the innermost limit that any probe finds.
bool ShrinkSide(MX_SURF_t surf, const MX_UVBOX_t& box, bool inU, double tolerance, double& side) {
  const MX_INTERVAL_t uRange{box.umin, box.umax}, vRange{box.vmin, box.vmax};
  const MX_INTERVAL_t& range = inU ? uRange : vRange;
  const MX_INTERVAL_t& across = inU ? vRange : uRange;
  const double centre = 0.5 * (range.low + range.high);
  // The side is overwritten while the probes run, so its first value is kept here and each
  // bisection starts from the same two ends.
  const double degenerate = side;
  double nearest = range.high - range.low;
  for (int i = 0; i <= kProbeSteps; ++i) {
    const double probe = std::lerp(across.low, across.high, static_cast<double>(i) / kProbeSteps);
    double sound = centre;
    if (!BisectDegeneracy(surf, inU, probe, tolerance, degenerate, sound)) return false;
    // With a range of 0 to 10, probes that end at 1 and at 2 lie 4 and 3 from the centre, so the
    // side becomes 2.
    if (std::abs(sound - centre) < nearest) {
      nearest = std::abs(sound - centre);
      side = sound;
    }
  }
  return true;
}

}  // namespace

bool SurfIsoAngleClass(MX_SURF_t surf, bool& twisted, const MX_UVBOX_t* box, bool byChords) {
  twisted = false;
  bool elementary = false;
  if (Surf::IsElementary(surf, elementary) != MX_ERROR_none) return false;
  if (elementary) return true;
  MX_UVBOX_t ownBox{};
  if (!box && Surf::AskUVBox(surf, ownBox) != MX_ERROR_none) return false;
  const MX_UVBOX_t& range = box ? *box : ownBox;
  if (byChords) return SurfIsoAngleClassByChords(surf, kTwistGrid, range, twisted);

  Directions alongU, alongV;
  if (Surf::EvalGridPositions(surf, kTwistGrid, kTwistGrid, range, nullptr, &alongU, &alongV) !=
      MX_ERROR_none) {
    return false;
  }
  twisted = IsTwisted(alongU, alongV);
  return true;
}

bool SurfIsoAngleClassByChords(MX_SURF_t surf, int grid, const MX_UVBOX_t& box, bool& twisted) {
  twisted = false;
  std::vector<MX_VECTOR_t> positions;
  // A grid of n by n positions has (n - 1) squared cells, 841 for 30, and below 2 there would be
  // no chord to classify.
  if (grid < 2 || Surf::EvalGrid(surf, grid, grid, box, positions) != MX_ERROR_none) return false;
  Directions alongU, alongV;
  for (int row = 0; row + 1 < grid; ++row) {
    for (int column = 0; column + 1 < grid; ++column) {
      const int corner = row * grid + column;
      alongU.push_back(positions[corner + 1] - positions[corner]);
      alongV.push_back(positions[corner + grid] - positions[corner]);
    }
  }
  twisted = IsTwisted(alongU, alongV);
  return true;
}

bool ShrinkBoxAtDegenerateBounds(MX_SURF_t surf, MX_UVBOX_t box, double tolerance,
                                 const DegenerateSides& sides, MX_UVBOX_t& shrunk) {
  constexpr bool kInU = true, kInV = false;
  // The box arrives by value, so a caller may pass one variable as both input and output. Each
  // side is searched in the original box, unaffected by sides already moved.
  shrunk = box;
  return (!sides.uLow || ShrinkSide(surf, box, kInU, tolerance, shrunk.umin)) &&
         (!sides.uHigh || ShrinkSide(surf, box, kInU, tolerance, shrunk.umax)) &&
         (!sides.vLow || ShrinkSide(surf, box, kInV, tolerance, shrunk.vmin)) &&
         (!sides.vHigh || ShrinkSide(surf, box, kInV, tolerance, shrunk.vmax));
}

bool SurfPointDeviationPair(MX_SURF_t newSurf, MX_SURF_t oldSurf, bool& sameSense,
                            const MX_VECTOR_t* point) {
  sameSense = true;
  MX_VECTOR_t middle{}, foot{}, oldNormal{}, newNormal{};
  if (!point && Surf::EvalAtBoxCentre(oldSurf, middle) != MX_ERROR_none) return false;
  MX_UV_t oldUV{}, newUV{};
  // The foot on the old surface, not the given point, is projected onto the new one, so both
  // normals belong to nearly the same place.
  if (Surf::ClosestPointParams(oldSurf, point ? *point : middle, oldUV.u, oldUV.v, foot) !=
          MX_ERROR_none ||
      Surf::RangeParam(newSurf, foot, newUV) != MX_ERROR_none ||
      Surf::EvalNormal(oldSurf, oldUV, oldNormal) != MX_ERROR_none ||
      Surf::EvalNormal(newSurf, newUV, newNormal) != MX_ERROR_none) {
    return false;
  }
  sameSense = Dot(newNormal, oldNormal) > 0.0;
  return true;
}

bool OffsetSurfOwners(MX_GEOM_t geom, std::set<MX_SURF_t>& offsets) {
  std::vector<int> owners;
  if (Geom::AskOwnersVector(geom, owners) != MX_ERROR_none) return false;
  for (const int owner : owners) {
    if (Common::AskEntityClass(owner) == MX_CLASS_offset) offsets.insert(owner);
  }
  return true;
}

bool SurfFacesBox(MX_SURF_t surf, MX_BOX_t& box) {
  std::vector<int> faces;
  if (Surf::AskFacesVector(surf, faces) != MX_ERROR_none || faces.empty()) return false;
  // The first face sets the box outright; uniting with a zeroed box would pull in the origin.
  if (Topol::FindBox(faces.front(), box) != MX_ERROR_none) return false;
  for (std::size_t i = 1; i < faces.size(); ++i) {
    MX_BOX_t faceBox{};
    if (Topol::FindBox(faces[i], faceBox) != MX_ERROR_none) return false;
    UniteBoxes(box, faceBox);
  }
  return true;
}

bool SurfFacesBoxSize(MX_SURF_t surf, MX_VECTOR_t& centre) {
  MX_BOX_t box{};
  if (!SurfFacesBox(surf, box)) return false;
  centre = BoxCentre(box);
  return true;
}

}  // namespace mendrix
