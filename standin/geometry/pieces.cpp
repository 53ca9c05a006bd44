#include "geometry/pieces.h"

#include <array>
#include <limits>
#include <optional>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/derived_surfaces.h"
#include "geometry/extent.h"

namespace standin {
namespace {

constexpr double kMaxTurn = 0.25;
constexpr int kMaxCurveHalvings = 14;
constexpr int kMaxPatchHalvings = 13;
constexpr double kPatchBudget = 2e5;
// Smaller things have no direction worth following.
constexpr double kNegligibleLength = 1e-10;
// The hull of cubic arcs through the samples holds a cubic exactly, and anything else with this
// allowance on its bulge.
constexpr double kBulgeAllowance = 0.25;

// The widest angle between some vectors, negligible ones apart; quicker than comparing all pairs
// and at most twice too small.
class Fan {
 public:
  void Add(Vec3 vector) {
    const double length = Length(vector);
    if (!(length > kNegligibleLength)) return;
    const Vec3 unit = vector / length;
    if (first_ == Vec3{}) first_ = unit;
    widest_ = std::max(widest_, SquaredDistance(unit, first_));
  }
  double Angle() const { return std::sqrt(widest_); }  // as a chord, which is enough

 private:
  Vec3 first_;
  double widest_ = 0;
};

// The jets that a piece shares with its halves: the lower half starts and the upper half ends where
// the piece does, on the same side. A parameter that is not a number is no jet.
struct EndJets {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

  double lowT = kNone, highT = kNone;
  CurveJet low, high;
};

void AddPieces(const Curve& curve, Interval interval, int halvingsLeft,
               std::vector<CurvePiece>& pieces, const EndJets& known = {}) {
  constexpr int kSteps = 4;
  const double step = interval.Length() / kSteps;
  std::array<CurveJet, kSteps + 1> jets;
  Fan directions;
  for (int k = 0; k <= kSteps; ++k) {
    const double t = interval.At(1.0 * k / kSteps);
    if (k == 0 && t == known.lowT) {
      jets[k] = known.low;
    } else if (k == kSteps && t == known.highT) {
      jets[k] = known.high;
    } else {
      jets[k] = curve.Eval(t, 1, k == kSteps ? Side::kBelow : Side::kAbove);
    }
    directions.Add(step * jets[k].d1);
    if (k > 0) directions.Add(jets[k].point - jets[k - 1].point);
  }
  if (directions.Angle() > kMaxTurn && halvingsLeft > 0) {
    AddPieces(curve, {interval.low, interval.Middle()}, halvingsLeft - 1, pieces,
              {.lowT = interval.At(0), .low = jets.front()});
    AddPieces(curve, {interval.Middle(), interval.high}, halvingsLeft - 1, pieces,
              {.highT = interval.At(1), .high = jets.back()});
    return;
  }

  CurvePiece piece{interval, jets.front().point, jets.back().point, 0, {}};
  const auto enclose = [&](Vec3 point) {
    if (!IsFinite(point)) return;
    piece.box.Add(point);
    piece.sag = std::max(piece.sag, DistanceToSegment(point, piece.start, piece.end));
  };
  for (int k = 0; k <= kSteps; ++k) {
    enclose(jets[k].point);
    if (k > 0) enclose(jets[k].point - (step / 3) * jets[k].d1);
    if (k < kSteps) enclose(jets[k].point + (step / 3) * jets[k].d1);
  }
  piece.box = piece.box.Grown(kBulgeAllowance * piece.sag);
  piece.sag *= 1 + kBulgeAllowance;
  pieces.push_back(piece);
}

// Positions and first derivatives at the corners, the middles of the sides and the centre. The
// derivatives are scaled to the step from one sample to the next.
class PatchSamples {
 public:
  // What `known`, the samples of the patch that this one halves, holds at the same parameters and
  // from the same sides is not evaluated again: a side of the patch and its half share three.
  PatchSamples(const Surface& surface, const UvBox& box, const PatchSamples* known = nullptr)
      : box_(box) {
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        const Uv uv = box.At(0.5 * i, 0.5 * j);
        const Sides sides = Sides::Towards(box, uv);
        const Jet* found = known ? known->Find(uv, sides) : nullptr;
        Jet& jet = jets_[i][j];
        if (found) {
          jet = *found;
        } else {
          const SurfaceJet evaluated = surface.Eval(uv, 1, sides);
          jet = {uv, sides, evaluated.point, evaluated.du, evaluated.dv};
        }
        samples_[i][j] = {jet.point, 0.5 * box.u.Length() * jet.du, 0.5 * box.v.Length() * jet.dv};
      }
    }
  }

  // How far the two derivatives turn along the lines on which `dir` varies.
  double TurnAlong(ParamDir dir) const {
    const bool inU = dir == ParamDir::kU;
    double turn = 0;
    for (int line = 0; line < 3; ++line) {
      const auto at = [&](int k) -> const Sample& {
        return inU ? samples_[k][line] : samples_[line][k];
      };
      Fan along, across;
      for (int k = 0; k < 3; ++k) {
        along.Add(inU ? at(k).du : at(k).dv);
        across.Add(inU ? at(k).dv : at(k).du);
        if (k > 0) along.Add(at(k).point - at(k - 1).point);
      }
      turn = std::max({turn, along.Angle(), across.Angle()});
    }
    return turn;
  }

  SurfacePatch Patch() const {
    const Sample& middle = samples_[1][1];
    SurfacePatch patch{box_, middle.point, Unit(Cross(middle.du, middle.dv)), 0, {}};
    // Four points of the hull along each parameter and each half: which sample, and how far on.
    constexpr std::pair<int, double> kHull[] = {{0, 0},       {0, 1.0 / 3},  {1, -1.0 / 3},
                                                {1, 1.0 / 3}, {2, -1.0 / 3}, {2, 0}};
    for (const auto& [i, uShare] : kHull) {
      for (const auto& [j, vShare] : kHull) {
        const Sample& sample = samples_[i][j];
        const Vec3 point = sample.point + uShare * sample.du + vShare * sample.dv;
        if (!IsFinite(point)) continue;
        patch.box.Add(point);
        patch.thickness =
            std::max(patch.thickness, std::abs(Dot(point - patch.centre, patch.normal)));
      }
    }
    patch.box = patch.box.Grown(kBulgeAllowance * patch.thickness);
    patch.thickness *= 1 + kBulgeAllowance;
    return patch;
  }

  // Whether, at a sample, the surface all but stands still in a parameter in which it moves at
  // another: a derivative less than a thousandth of the largest of the same parameter, where that
  // moves it more than a negligible length over the patch. Along a collapsed side the surface is
  // meant to stand still.
  bool IsUneven(const Surface& surface) const {
    constexpr double kStill = 1e-3;
    // An unbounded parameter runs so far that its derivatives differ widely on any sound surface.
    if (!surface.U().IsBounded() || !surface.V().IsBounded()) return false;
    for (ParamDir dir : kParamDirs) {
      double squares[3][3], largest = 0;
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          const Sample& sample = samples_[i][j];
          squares[i][j] = SquaredLength(dir == ParamDir::kU ? sample.du : sample.dv);
          largest = std::max(largest, squares[i][j]);
        }
      }
      if (!(largest > kNegligibleLength * kNegligibleLength)) continue;
      const ParamRange& across = surface.Param(Other(dir));
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          if (squares[i][j] < kStill * kStill * largest &&
              !across.IsCollapsedAt(jets_[i][j].uv[Other(dir)]))
            return true;
        }
      }
    }
    return false;
  }

  // The parameter along which a derivative grows or shrinks most, when by more than half: halving
  // the patch along it evens out the steps that a descent takes.
  std::optional<ParamDir> SkewAlong() const {
    constexpr double kEven = 0.5;
    const auto evenness = [](double a, double b, double c) {
      const double most = std::max({a, b, c});
      return most > 0 ? std::min({a, b, c}) / most : 1;
    };
    Uv least{1, 1};
    for (ParamDir dir : kParamDirs) {
      const auto size = [&](int i, int j) { return Length(jets_[i][j].Along(dir)); };
      for (int line = 0; line < 3; ++line) {
        least.u = std::min(least.u, evenness(size(0, line), size(1, line), size(2, line)));
        least.v = std::min(least.v, evenness(size(line, 0), size(line, 1), size(line, 2)));
      }
    }
    if (std::min(least.u, least.v) >= kEven) return std::nullopt;
    return least.u <= least.v ? ParamDir::kU : ParamDir::kV;
  }

 private:
  struct Sample {
    Vec3 point, du, dv;
  };

  // As evaluated.
  struct Jet {
    Uv uv;
    Sides sides;
    Vec3 point, du, dv;

    Vec3 Along(ParamDir dir) const { return dir == ParamDir::kU ? du : dv; }
  };

  const Jet* Find(Uv uv, Sides sides) const {
    for (const auto& row : jets_) {
      for (const Jet& jet : row) {
        if (jet.uv == uv && jet.sides.u == sides.u && jet.sides.v == sides.v) return &jet;
      }
    }
    return nullptr;
  }

  UvBox box_;
  Sample samples_[3][3];
  Jet jets_[3][3];
};

// A patch is uneven where the span that it is cut from is, as the samples of the whole span show: a
// side shrunk nearly to a point skews all of it. Uneven patches are halved until they are even
// enough, or the halvings run out.
void AddPatches(const Surface& surface, const UvBox& box, int halvingsLeft,
                std::vector<SurfacePatch>& patches, const PatchSamples* halved = nullptr,
                bool isUneven = false) {
  const PatchSamples samples(surface, box, halved);
  isUneven = halved ? isUneven : samples.IsUneven(surface);
  const Uv turn{samples.TurnAlong(ParamDir::kU), samples.TurnAlong(ParamDir::kV)};
  const bool isFlat = std::max(turn.u, turn.v) <= kMaxTurn;
  const std::optional<ParamDir> skew =
      isFlat && isUneven && halvingsLeft > 0 ? samples.SkewAlong() : std::nullopt;
  if ((isFlat && !skew) || halvingsLeft == 0) {
    patches.push_back(samples.Patch());
    patches.back().isUneven = isUneven;
    return;
  }
  // Taking turns keeps a fold, which no halving flattens, from starving the other parameter.
  const ParamDir due = halvingsLeft % 2 == 0 ? ParamDir::kU : ParamDir::kV;
  const ParamDir dir = skew ? *skew : turn[due] > kMaxTurn ? due : Other(due);
  UvBox lower = box, upper = box;
  lower[dir].high = upper[dir].low = box[dir].Middle();
  AddPatches(surface, lower, halvingsLeft - 1, patches, &samples, isUneven);
  AddPatches(surface, upper, halvingsLeft - 1, patches, &samples, isUneven);
}

template <class Item>
BoxTree TreeOf(const std::vector<Item>& items) {
  std::vector<Box> boxes;
  boxes.reserve(items.size());
  for (const Item& item : items) boxes.push_back(item.box);
  return BoxTree(boxes);
}

// The values of Dot(position - origin, direction) in the region.
Interval Shadow(const Box& region, Vec3 origin, Vec3 direction) {
  Interval shadow;
  for (int corner = 0; corner < 8; ++corner) {
    shadow.Add(Dot(region.Corner(corner) - origin, direction));
  }
  return shadow;
}

Interval Within(Interval interval, Interval range) {
  return {range.Clamp(interval.low), range.Clamp(interval.high)};
}

// For a profile that is a line: its parameters that can matter, given the reach of the region.
Interval LineProfileRange(const Curve& profile, Interval range, Vec3 seenAlong, Vec3 centre,
                          double reach) {
  const auto* line = profile.As<Line>();
  if (!line) return range;
  const Vec3 rate = Across(line->axis.direction, seenAlong);
  if (!(Length(rate) > kAngleResolution)) return range;
  const double middle = Dot(centre - line->axis.location, rate) / SquaredLength(rate);
  return Within(Interval{middle, middle}.Grown(reach / Length(rate)), range);
}

}  // namespace

CurvePieces CutIntoPieces(const Curve& curve, Interval interval) {
  // A cut keeps the ends of its interval as they are, a negative zero too.
  if (IsIdentical(interval, curve.Range())) return curve.Pieces();
  const std::shared_ptr<const CurvePieces> kept = curve.PiecesOver(interval);
  const std::vector<CurvePiece>& pieces = kept->pieces;
  if (!pieces.empty() &&
      IsIdentical({pieces.front().interval.low, pieces.back().interval.high}, interval)) {
    return *kept;
  }
  return CutIntoPiecesAnew(curve, interval);
}

CurvePieces CutIntoPiecesAnew(const Curve& curve, Interval interval) {
  CurvePieces result;
  const std::vector<double> breaks = curve.Breaks(interval);
  for (std::size_t k = 1; k < breaks.size(); ++k) {
    AddPieces(curve, {breaks[k - 1], breaks[k]}, kMaxCurveHalvings, result.pieces);
  }
  result.tree = TreeOf(result.pieces);
  return result;
}

SurfacePatches CutIntoPatches(const Surface& surface, const UvBox& box) {
  SurfacePatches result;
  const std::vector<double> us = surface.Breaks(ParamDir::kU, box.u);
  const std::vector<double> vs = surface.Breaks(ParamDir::kV, box.v);
  const double spans = (us.size() - 1.0) * (vs.size() - 1.0);
  const int halvings = std::clamp(std::ilogb(kPatchBudget / spans), 2, kMaxPatchHalvings);
  for (std::size_t i = 1; i < us.size(); ++i) {
    for (std::size_t j = 1; j < vs.size(); ++j) {
      AddPatches(surface, {{us[i - 1], us[i]}, {vs[j - 1], vs[j]}}, halvings, result.patches);
    }
  }
  result.tree = TreeOf(result.patches);
  return result;
}

Interval RangeCovering(const Curve& curve, const Box& region) {
  const auto* line = curve.As<Line>();
  if (!line) return curve.Range();
  return Within(Shadow(region, line->axis.location, line->axis.direction), curve.Range());
}

UvBox RangeCovering(const Surface& surface, const Box& region) {
  UvBox range = surface.Range();
  if (surface.U().IsBounded() && surface.V().IsBounded()) return range;
  const double radius = 0.5 * region.Diagonal();
  if (const auto* plane = surface.As<Plane>()) {
    range.u = Within(Shadow(region, plane->frame.location, plane->frame.reference), range.u);
    range.v = Within(Shadow(region, plane->frame.location, plane->frame.Second()), range.v);
  } else if (surface.IsAnalytic()) {
    const Frame& frame = static_cast<const AnalyticSurface&>(surface).frame;
    range.v = Within(Shadow(region, frame.location, frame.axis), range.v);
  } else if (const auto* offset = surface.As<OffsetSurface>()) {
    return RangeCovering(*offset->base, region.Grown(std::abs(offset->distance)));
  } else if (const auto* swept = surface.As<SweptSurface>()) {
    range.u = LineProfileRange(*swept->profile, range.u, swept->direction, region.Middle(), radius);
    const Interval heights = Shadow(region, {}, swept->direction);
    const Interval starts = ExtentAlong(*swept->profile, range.u, swept->direction);
    range.v = Within({heights.low - starts.high, heights.high - starts.low}, range.v);
  } else if (const auto* spun = surface.As<SpunSurface>()) {
    // Turning keeps the distance from any point of the axis.
    const Vec3 radial = spun->axis.RadialTo(region.Middle());
    range.u = LineProfileRange(*spun->profile, range.u, {}, region.Middle() - radial,
                               radius + Length(radial));
  }
  return range;
}

}  // namespace standin
