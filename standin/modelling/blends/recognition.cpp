/*
 * Decides whether a face is the trace of a ball of constant radius, and finds the neighbours on
 * which the same ball goes on. Recognise() tries each principal curvature at a sample of the face
 * as one over the radius. BlendWithCurvature() then looks along the loops for two runs of smooth
 * neighbours, the supports, and lets a RollingBall rest on both to refine the radius and to
 * measure how far each sample is from the ball. BlendFinder keeps the verdicts, failed ones too.
 */
#include "modelling/blends/recognition.h"

#include <algorithm>
#include <utility>

#include "model/store.h"
#include "topology/distinct.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/measure/dihedral.h"

namespace standin {
namespace {

// Faces that meet at less than this angle count as tangent.
constexpr double kSmoothAngle = 0.02;
// Curvatures that differ by less than this share may be those of one ball.
constexpr double kCurvatureShare = 0.05;
constexpr double kLargestRadius = 500;
constexpr int kRefinements = 8;

bool IsCurved(Face face) {
  const SurfacePtr surface = face.Surface();
  return surface && surface->Kind() != SurfaceKind::kPlane && surface->Kind() != SurfaceKind::kMesh;
}

bool IsSmooth(Fin fin) {
  const Fin mate = fin.Mate();
  if (!mate || mate.Face() == fin.Face() || !fin.Geometry()) return false;
  const SurfacePtr surface = mate.Face().Surface();
  return surface && surface->Kind() != SurfaceKind::kMesh &&
         LargestDihedralAngle(fin.Edge()) <= kSmoothAngle;
}

// Positive where the face is convex.
double CurvatureAcross(Face face, Vec3 position, Vec3 tangent) {
  const Surface& surface = *face.Surface();
  const PrincipalCurvatures shape = surface.Curvatures(ClosestPoint(surface, position).uv);
  // Euler's formula for the direction across the tangent. The directions are swapped because the
  // share of that direction along one principal direction is, in size, the share of the tangent
  // along the other: a tangent along directions[1] yields curvatures[0].
  const double curvature = shape.curvatures[0] * Square(Dot(shape.directions[1], tangent)) +
                           shape.curvatures[1] * Square(Dot(shape.directions[0], tangent));
  return face.Sense() ? curvature : -curvature;
}

// Whether the ball leaves the face there for another on which it rests.
bool IsSide(Fin fin, double curvature) {
  if (!IsSmooth(fin)) return false;
  const CurveUse use = fin.Geometry();
  const auto bendsLikeBall = [&](Face face) {
    const double across = CurvatureAcross(face, use.PointAt(0.5), use.Tangent(use.ParamAt(0.5)));
    return std::abs(across - curvature) <= kCurvatureShare * std::abs(curvature);
  };
  // For a curvature of 0.1 the band is 0.095 to 0.105. A neighbour that bends within it too may be
  // a further piece of the same blend, so it is no support.
  return bendsLikeBall(fin.Face()) && !bendsLikeBall(fin.Mate().Face());
}

// False where the boundary turns by a right angle or more, as where the two sides of a blend meet
// in a point; they are then two runs although no fin lies between them.
bool RunsOnInto(Fin fin, Fin next) {
  const CurveUse before = fin.Geometry(), after = next.Geometry();
  return Dot(before.Tangent(before.EndParam()), after.Tangent(after.StartParam())) > 0;
}

// The neighbours along each unbroken run of side fins.
std::vector<std::vector<Face>> SupportRuns(Loop loop, double curvature) {
  std::vector<Fin> sides = loop.Fins();
  std::erase_if(sides, [&](Fin fin) { return !IsSide(fin, curvature); });
  const auto startsRun = [&](Fin fin) {
    return std::ranges::count(sides, fin.Previous()) == 0 || !RunsOnInto(fin.Previous(), fin);
  };
  // The loop may begin in the middle of a run, which would then be counted as two. If no fin
  // starts a run, the sides form one closed run and their order stays as it is.
  std::ranges::rotate(sides, std::ranges::find_if(sides, startsRun));
  std::vector<std::vector<Face>> runs;
  for (Fin fin : sides) {
    if (runs.empty() || startsRun(fin)) runs.emplace_back();
    const Face support = fin.Mate().Face();
    if (std::ranges::count(runs.back(), support) == 0) runs.back().push_back(support);
  }
  return runs;
}

// A ball between the supports. Its depth is its radius, negative for a concave blend.
class RollingBall {
 public:
  RollingBall(Face face, const std::array<std::vector<Face>, 2>& unders)
      : face_(face), unders_(unders) {}

  // By how much the ball that rests on both sides, next to a point of the face, falls short of it.
  // Infinite if no such ball is found.
  double Miss(const SurfacePoint& sample, double depth, double tolerance) const {
    Vec3 centre = sample.point - depth * face_.Normal(sample.uv);
    for (int i = 0; i < kRefinements; ++i) {
      const Contact first = ContactWith(unders_[0], centre, depth);
      const Contact second = ContactWith(unders_[1], centre, depth);
      const double cosine = Dot(first.normal, second.normal), sineSquared = 1 - Square(cosine);
      const bool parallel = sineSquared < Square(kSmoothAngle);
      // Between nearly parallel supports no move of the centre can close two gaps that disagree,
      // so there the tolerance is enough.
      if (std::max(std::abs(first.gap), std::abs(second.gap)) <=
          (parallel ? tolerance : kLengthResolution / 10))
        return Distance(centre, sample.point) - std::abs(depth);
      // The step closes both gaps at once if the supports are flat; at right angles, with cosine
      // 0, it is first.gap along one normal plus second.gap along the other. Parallel normals
      // would make the divisor vanish, so the mean of the two moves serves there.
      centre += parallel ? (first.gap * first.normal + second.gap * second.normal) / 2
                         : ((first.gap - cosine * second.gap) * first.normal +
                            (second.gap - cosine * first.gap) * second.normal) /
                               sineSquared;
    }
    return kInfinity;
  }

  // The curvature of an approximated blend is rough, so the depth is found from positions.
  double DepthThrough(const SurfacePoint& sample, double guess, double tolerance) const {
    double previous = guess, previousMiss = Miss(sample, guess, tolerance);
    if (std::abs(previousMiss) <= kLengthResolution) return guess;
    double depth = guess * (1 + kCurvatureShare / 10);
    for (int i = 0; i < kRefinements; ++i) {
      const double miss = Miss(sample, depth, tolerance);
      if (std::abs(miss) <= kLengthResolution) return depth;
      // A secant step: misses of 0.02 at depth 10 and 0.01 at 10.05 lead to 10.1. An infinite
      // miss, or one equal to the miss before, gives no finite step and ends the search with the
      // guess.
      const double next = depth - miss * (depth - previous) / (miss - previousMiss);
      if (!std::isfinite(next)) break;
      previous = std::exchange(depth, next);
      previousMiss = miss;
    }
    return guess;
  }

 private:
  struct Contact {
    Vec3 normal;
    double gap = 0;  // how far the centre has to move along the normal
  };

  static Contact ContactWith(const std::vector<Face>& side, Vec3 centre, double depth) {
    const Face face = side.size() == 1 ? side[0] : std::ranges::min(side, {}, [&](Face candidate) {
      return TrimmedSurfaceOf(candidate)->Nearest(centre).distance;
    });
    const SurfacePoint foot = ClosestPoint(*face.Surface(), centre);
    const Vec3 normal = face.Normal(foot.uv);
    // Zero when the centre lies at the given depth below the support. With the centre 3 below and
    // a depth of 5 the gap is -2: the centre has to go 2 deeper.
    return {normal, Dot(foot.point - centre, normal) - depth};
  }

  Face face_;
  // Only referred to, so the array must outlive the ball.
  const std::array<std::vector<Face>, 2>& unders_;
};

std::optional<Blend> BlendWithCurvature(Face face, const std::vector<SurfacePoint>& samples,
                                        double curvature, double tolerance) {
  // Written as a negation so that a curvature that is not a number is refused too. Zero is refused
  // as well, which keeps 1 / curvature finite below.
  if (!(std::abs(curvature) * kLargestRadius > 1)) return std::nullopt;
  std::vector<std::vector<Face>> runs;
  for (Loop loop : face.Loops()) {
    for (std::vector<Face>& run : SupportRuns(loop, curvature)) runs.push_back(std::move(run));
  }
  if (runs.size() != 2) return std::nullopt;

  Blend blend{.face = face, .convex = curvature > 0, .unders = {runs[0], runs[1]}};
  const RollingBall ball(face, blend.unders);
  // Near the sides the radius hardly shows in the position.
  const SurfacePoint middle = std::ranges::max(samples, {}, [&](const SurfacePoint& sample) {
    return TrimmedSurfaceOf(face)->NearestOnBoundary(sample.point).distance;
  });
  const double depth = ball.DepthThrough(middle, 1 / curvature, tolerance);
  for (const SurfacePoint& sample : samples) {
    if (!(std::abs(ball.Miss(sample, depth, tolerance)) <= tolerance)) return std::nullopt;
  }
  blend.radius = std::abs(depth);
  return blend;
}

double ToleranceOn(Face face, double tolerance) {
  return std::max({tolerance, TrimmedSurfaceOf(face)->Precision(), kLengthResolution});
}

std::optional<Blend> Recognise(Face face, double tolerance) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const std::vector<SurfacePoint>& samples = trimmed->InteriorSamples();
  if (samples.empty()) return std::nullopt;
  const PrincipalCurvatures shape = trimmed->Base().Curvatures(samples[samples.size() / 2].uv);
  // Either principal curvature may be the ball's; on a cylinder the other one is zero and is
  // turned down at once.
  for (const double curvature : shape.curvatures) {
    if (auto blend = BlendWithCurvature(face, samples, face.Sense() ? curvature : -curvature,
                                        ToleranceOn(face, tolerance)))
      return blend;
  }
  return std::nullopt;
}

}  // namespace

bool Blend::RestsOn(Face other) const {
  return std::ranges::count(unders[0], other) + std::ranges::count(unders[1], other) > 0;
}

const Blend* BlendFinder::Find(Face face) {
  // A map's entries stay in place as others are added, so the returned pointer holds as long as
  // the finder.
  const auto [entry, isNew] = found_.try_emplace(face);
  std::optional<Blend>& blend = entry->second;
  // A face too broken to be measured is no blend.
  if (isNew && IsCurved(face)) Try([&] { blend = Recognise(face, tolerance_); });
  return blend ? &*blend : nullptr;
}

std::vector<Face> BlendFinder::Continuations(const Blend& blend) {
  Distinct<Face> faces;
  for (Fin fin : blend.face.Fins()) {
    const Blend* const next = fin.Mate() ? Find(fin.Mate().Face()) : nullptr;
    // A blend that rests on the other one does not continue it, however alike their radii.
    if (!next || blend.RestsOn(next->face) || next->RestsOn(blend.face)) continue;
    if (next->convex == blend.convex && IsSmooth(fin) &&
        std::abs(next->radius - blend.radius) <= kCurvatureShare * blend.radius)
      faces.Add(next->face);
  }
  return faces.Take();
}

}  // namespace standin
