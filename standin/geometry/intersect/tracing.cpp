/*
 * Finds points where two surfaces cross and follows the crossing from such a point in both
 * directions. The seed search cuts one surface into cells, drops those out of reach of the other,
 * and settles sample points of the rest onto both surfaces before handing them to the caller's
 * visitor. The tracer marches from a seed in steps that adapt to how sharply the crossing and the
 * normals turn, until it comes back to the seed or can go no further. Both rely on SurfacePair to
 * move points, and neither fits a curve: the result is a list of points.
 */
#include "geometry/intersect/tracing.h"

#include <algorithm>

#include "geometry/pieces.h"

namespace standin {
namespace {

// The most that a heading may turn in one step, and a normal in one step or across a cell.
constexpr double kMaxTurn = 0.15;
constexpr double kMaxNormalTurn = 0.3;
constexpr double kShortestStep = 0.02 * kLengthResolution;
constexpr std::size_t kMaxTracePoints = 20000;
constexpr int kMaxCells = 100000;

// Halves cells of one surface until the other is nearly flat beside each, dropping those that are
// too far from it.
class SeedSearch {
 public:
  SeedSearch(const SurfacePair& pair, const Box& region,
             const std::function<void(const PairPoint&)>& visit)
      : pair_(pair), region_(region), visit_(visit), side_(SideToCut(pair)) {}

  bool Run() {
    const Surface& surface = pair_[side_];
    UvBox box = pair_.Limits(side_);
    const UvBox covering = RangeCovering(surface, region_);
    for (const ParamDir dir : kParamDirs) {
      // An unbounded direction is cut to what covers the region, since halving could not start
      // from an infinite range.
      if (!surface.Param(dir).IsBounded()) box[dir] = Common(box[dir], covering[dir]);
    }
    if (box.IsEmpty()) return true;
    const SurfacePatches cut =
        box == surface.Range() ? surface.Patches() : CutIntoPatches(surface, box);
    cut.tree.ForEachOverlap(region_, [&](int index) { Search(cut.patches[index].uvBox); });
    // The count runs across all patches. False means that cells were left unsearched, though seeds
    // already visited stand.
    return cells_ <= kMaxCells;
  }

 private:
  // Closest points are cheap on an analytic surface, and a bounded one has few cells.
  static int SideToCut(const SurfacePair& pair) {
    const auto rank = [](const Surface& surface) {
      // Any other surface scores at least 4 and an analytic one at most 2, so bounds only decide
      // between two of a kind. A tie cuts the first surface.
      return 4 * !surface.IsAnalytic() + surface.U().IsBounded() + surface.V().IsBounded();
    };
    return rank(pair[1]) > rank(pair[0]) ? 1 : 0;
  }

  PairPoint At(Uv uv) const { return pair_.On(side_, uv); }
  double Height(const PairPoint& point) const { return point.Height(1 - side_); }

  double NormalTurn(const PairPoint& from, const PairPoint& to) const {
    return AngleBetween(from.feet[1 - side_].normal, to.feet[1 - side_].normal);
  }

  void Search(const UvBox& cell) {
    if (++cells_ > kMaxCells) return;
    const PairPoint centre = At(cell.Middle());
    double radius = 0;
    for (const Uv corner : {cell.At(0, 0), cell.At(0, 1), cell.At(1, 0), cell.At(1, 1)}) {
      // The margin allows for a cell that bulges beyond its corners: with the farthest corner at
      // 4, the radius is 5.
      radius = std::max(radius, 1.25 * Distance(pair_[side_].Point(corner), centre.point));
    }
    // Written as a negation so that an infinite gap, from a surface that cannot be evaluated,
    // drops the cell too.
    if (!(centre.Gap() <= radius + kLengthResolution) || Distance(region_, centre.point) > radius) {
      return;
    }
    const std::array<PairPoint, 5> samples{At(cell.At(0, 0.5)), At(cell.At(1, 0.5)),
                                           At(cell.At(0.5, 0)), At(cell.At(0.5, 1)), centre};
    // How long the cell is in each direction in which the other surface bends.
    Uv bentLength;
    for (const ParamDir dir : kParamDirs) {
      const PairPoint& low = samples[dir == ParamDir::kU ? 0 : 2];
      const PairPoint& high = samples[dir == ParamDir::kU ? 1 : 3];
      // Summed by way of the centre, so that a bend that turns back by the far side still counts.
      if (NormalTurn(low, centre) + NormalTurn(centre, high) > kMaxNormalTurn) {
        bentLength[dir] = Distance(low.point, high.point);
      }
    }
    const ParamDir dir = bentLength.u >= bentLength.v ? ParamDir::kU : ParamDir::kV;
    // Lengths stay zero where the other surface is flat enough. Very short cells are seeded
    // however much it bends, which ends the halving.
    if (bentLength[dir] <= 10 * kLengthResolution) return SeedFrom(samples, radius);
    for (const Interval half : {Interval{cell[dir].low, cell[dir].Middle()},
                                Interval{cell[dir].Middle(), cell[dir].high}}) {
      UvBox part = cell;
      part[dir] = half;
      Search(part);
    }
  }

  void SeedFrom(const std::array<PairPoint, 5>& samples, double radius) {
    Interval heights;
    for (const PairPoint& sample : samples) heights.Add(Height(sample));
    // The corners reach about as far again as the middles of the sides.
    if (!heights.Contains(0.0, heights.Length() + kLengthResolution)) return;
    // Each sample may settle on a different branch, or several on the same one, so the visitor has
    // to cope with repeats.
    for (const PairPoint& sample : samples) {
      const PairPoint seed = pair_.Settled(sample, {}, 2 * radius);
      if (seed.Gap() <= kOnBothSurfaces) visit_(seed);
    }
  }

  const SurfacePair& pair_;
  Box region_;
  const std::function<void(const PairPoint&)>& visit_;
  int side_;
  int cells_ = 0;
};

class Tracer {
 public:
  Tracer(const SurfacePair& pair, const Box& bounds) : pair_(pair), bounds_(bounds) {}

  // From the seed on, with the heading or against it.
  TracedBranch March(const PairPoint& seed, double sense) const {
    const double longestStep = bounds_.Diagonal() / 16;
    TracedBranch trace{{seed}};
    double step = longestStep;
    bool shortened = false;
    while (step > kShortestStep && trace.points.size() < kMaxTracePoints) {
      const PairPoint current = trace.points.back();
      const std::optional<PairPoint> next = Step(current, sense * step);
      // Tested before `next` is added, so a closing trace ends exactly on the seed instead of
      // running past it.
      if (next && trace.points.size() > 2 && Passes(current, *next, seed)) {
        // Avoids a tiny last span beside long ones.
        if (Distance(current.point, seed.point) < 0.1 * step) trace.points.pop_back();
        trace.points.push_back(seed);
        trace.closed = true;
        break;
      }
      if (next) trace.points.push_back(*next);
      // After a failure the first success keeps its step, and only the one after it grows: 8
      // fails, 4 succeeds twice, then 6 is tried.
      step = !next ? 0.5 * step : shortened ? step : std::min(1.5 * step, longestStep);
      shortened = !next;
    }
    return trace;
  }

 private:
  // The point of the same branch that lies beside `predicted`, which is `distance` from `from`.
  std::optional<PairPoint> Corrected(const PairPoint& from, Vec3 predicted, Vec3 along,
                                     double distance) const {
    const double reach = kMaxTurn * distance + kOnBothSurfaces;
    const PairPoint next = pair_.Settled(pair_.MovedTo(from, predicted), along, reach);
    // Near a touch the heading can flip as the normals change sides, and a neighbouring branch may
    // run another way; the angle tests refuse both.
    const bool continues =
        next.Gap() <= 0.3 * kOnBothSurfaces && bounds_.Contains(next.point) &&
        Length(next.Heading()) > kLeastTracedSine &&
        AngleBetween(from.Heading(), next.Heading()) <= kMaxTurn &&
        AngleBetween(from.feet[0].normal, next.feet[0].normal) <= kMaxNormalTurn &&
        AngleBetween(from.feet[1].normal, next.feet[1].normal) <= kMaxNormalTurn;
    return continues ? std::optional(next) : std::nullopt;
  }

  // The middle is tried too, so that no step jumps a gap or a wave.
  std::optional<PairPoint> Step(const PairPoint& from, double step) const {
    const Vec3 along = Unit(from.Heading());
    const auto next = Corrected(from, from.point + step * along, along, std::abs(step));
    // A point pulled back by more than half the step has not really advanced, so March tries a
    // shorter one.
    if (!next || Distance(next->point, from.point) < 0.5 * std::abs(step)) return std::nullopt;
    const Vec3 middle = Lerp(from.point, next->point, 0.5);
    return Corrected(from, middle, along, 0.5 * std::abs(step)) ? next : std::nullopt;
  }

  bool Passes(const PairPoint& from, const PairPoint& to, const PairPoint& seed) const {
    const Vec3 along = Unit(seed.Heading());
    // The share of the step at which it crosses the plane through the seed: 0.75 if the seed lies
    // 3 ahead in a step of 4. Against the heading both terms are negative, so the ratio still
    // holds.
    const double fraction = Dot(seed.point - from.point, along) / Dot(to.point - from.point, along);
    if (!(fraction > 0 && fraction <= 1)) return false;
    const Vec3 beside = Lerp(from.point, to.point, fraction);
    const double step = Distance(from.point, to.point);
    if (Distance(beside, seed.point) > kMaxTurn * step) return false;
    // Being near is not enough, as another branch may pass close by: the point settled from here
    // has to land on the seed itself.
    const auto passing = Corrected(from, beside, along, step);
    return passing && Distance(passing->point, seed.point) <= 10 * kLengthResolution;
  }

  const SurfacePair& pair_;
  Box bounds_;
};

}  // namespace

bool ForEachSeed(const SurfacePair& pair, const Box& region,
                 const std::function<void(const PairPoint&)>& visit) {
  return SeedSearch(pair, region, visit).Run();
}

TracedBranch TraceBranch(const SurfacePair& pair, const PairPoint& seed, const Box& bounds) {
  const Tracer tracer(pair, bounds);
  TracedBranch ahead = tracer.March(seed, 1);
  if (ahead.closed) return ahead;
  TracedBranch whole = tracer.March(seed, -1);
  std::ranges::reverse(whole.points);
  // Reversed, the backward march ends at the seed, with which the forward one starts, so that copy
  // is skipped.
  if (!whole.closed)
    whole.points.insert(whole.points.end(), ahead.points.begin() + 1, ahead.points.end());
  return whole;
}

}  // namespace standin
