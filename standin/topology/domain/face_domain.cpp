// Laying out a face's outlines in the parameter plane, and its boxes there.
#include "topology/domain/face_domain.h"

#include <algorithm>
#include <unordered_map>

namespace standin {
namespace {

// A value this share of a period under the start of the range still counts as in it.
constexpr double kSeamSlackShare = 1e-7;
// Two windings at levels this share of a period apart are the two sides of one edge.
constexpr double kSameLevelShare = 1e-9;

// The whole periods that take `value` into the period that begins at `start`.
double ShiftInto(double value, double start, double period) {
  return period > 0 ? -period * std::floor((value - start) / period) : 0;
}

double ShiftIntoRange(const Chart& chart, ParamDir dir, double value) {
  const double period = chart.Period(dir);
  return ShiftInto(value, chart.Base().Param(dir).range.low - kSeamSlackShare * period, period);
}

const Pole* PoleAt(const Chart& chart, ParamDir fixed, bool isHigh) {
  for (const Pole& pole : chart.Poles()) {
    if (pole.fixed == fixed && pole.isHigh == isHigh) return &pole;
  }
  return nullptr;
}

// A sphere, a torus, or another surface without a free side.
bool IsClosedAllRound(const Chart& chart) {
  return std::ranges::all_of(kParamDirs, [&](ParamDir dir) {
    return chart.Period(dir) > 0 || (PoleAt(chart, dir, false) && PoleAt(chart, dir, true));
  });
}

// Rounding must not carry a box that ends on a side of the range past it.
Interval SnappedTo(Interval interval, Interval range) {
  for (double* end : {&interval.low, &interval.high}) {
    for (const double side : {range.low, range.high}) {
      if (std::abs(*end - side) < kAngleResolution) *end = side;
    }
  }
  return interval;
}

}  // namespace

FaceDomain::FaceDomain(FaceShape shape, const FaceDomain* earlier, bool earlierGoes)
    : shape_(std::move(shape)) {
  // An outline is a value of its loop's shape, the chart and the sense alone.
  std::unordered_map<Tag, int> earlierLoops;
  if (earlier && earlier->shape_.surface == shape_.surface &&
      earlier->shape_.sense == shape_.sense) {
    chart_ = earlier->chart_;
    for (int index = 0; index < std::ssize(earlier->shape_.loops); ++index) {
      earlierLoops.emplace(earlier->shape_.loops[index].loop, index);
    }
  } else {
    chart_ = std::make_shared<Chart>(shape_.surface);
  }
  traced_.reserve(shape_.loops.size());
  // For each loop, the index of the earlier domain's outline of the loop, or -1.
  std::vector<int> taken;
  for (const LoopShape& loop : shape_.loops) {
    const auto known = earlierLoops.find(loop.loop);
    const Outline* before =
        known != earlierLoops.end() ? earlier->traced_[known->second].get() : nullptr;
    const bool isTaken = before && earlier->shape_.loops[known->second] == loop;
    taken.push_back(before ? known->second : -1);
    if (isTaken) {
      traced_.push_back(earlier->traced_[known->second]);
    } else {
      traced_.push_back(std::make_shared<const Outline>(loop, chart_, shape_.sense, before));
    }
  }
  outlines_.reserve(traced_.size());
  for (const auto& outline : traced_) outlines_.push_back(*outline);

  ChooseDirections();
  if (isBand_) {
    PlaceBand();
    CloseBand();
  } else {
    PlaceIslands();
    CoverWholeSurface();
  }
  // An outline placed in the same periods as before keeps the points that questions about the
  // earlier domain worked out along it; an outline of a loop that has changed keeps those of the
  // traces that it took over, where they lie just where they did.
  for (size_t i = 0; i < outlines_.size(); ++i) {
    if (taken[i] >= 0) outlines_[i].TakePointsFrom(earlier->outlines_[taken[i]], earlierGoes);
  }

  for (const Outline& outline : outlines_) {
    outlineBoxes_.push_back(outline.LooseBox());
    reach_.Add(outlineBoxes_.back());
  }
  for (const UvLink& closure : closures_) {
    reach_.Add(closure.from);
    reach_.Add(closure.to);
  }
  looseBox_ = BoxFrom(&Outline::LooseBox);
}

void FaceDomain::ChooseDirections() {
  const auto winding = std::ranges::find_if(outlines_, &Outline::Winds);
  isBand_ = winding != outlines_.end();
  const bool onlyVIsClosed = chart_->Period(ParamDir::kU) == 0 && chart_->Period(ParamDir::kV) > 0;
  if (isBand_ ? winding->Turns(ParamDir::kU) == 0 : onlyVIsClosed) std::swap(along_, across_);
}

// The largest outline starts in the range, and the others lie as near to it as they can.
void FaceDomain::PlaceIslands() {
  const auto size = [](const Outline& outline) {
    return outline.Traces().empty() ? -1 : std::abs(outline.SignedArea());
  };
  const auto largest = std::ranges::max_element(outlines_, {}, size);
  if (largest == outlines_.end() || largest->SampleBox().IsEmpty()) return;
  const Uv corner = largest->SampleBox().At(0, 0);
  largest->Shift({ShiftIntoRange(*chart_, ParamDir::kU, corner.u),
                  ShiftIntoRange(*chart_, ParamDir::kV, corner.v)});
  const Uv centre = largest->SampleBox().Middle();
  for (Outline& outline : outlines_) {
    if (outline.SampleBox().IsEmpty()) continue;
    outline.Shift(chart_->ShiftTowards(outline.SampleBox().Middle(), centre));
  }
}

// On a torus the band runs from a winding that has the face above it up to the next winding.
void FaceDomain::PlaceBand() {
  const double period = chart_->Period(across_);
  auto floor = std::ranges::find_if(
      outlines_, [&](const Outline& outline) { return outline.Turns(along_) * Handedness() > 0; });
  if (floor == outlines_.end()) floor = std::ranges::find_if(outlines_, &Outline::Winds);
  floor->Shift(
      UvAlong(across_, ShiftIntoRange(*chart_, across_, floor->SampleBox()[across_].low), 0));
  const double floorLevel = period > 0 ? floor->MeanLevel(along_) : 0;

  for (Outline& outline : outlines_) {
    if (outline.SampleBox().IsEmpty()) continue;
    Uv shift;
    shift[along_] = ShiftIntoRange(*chart_, along_, outline.SampleBox()[along_].low);
    if (period > 0 && &outline != &*floor) {
      shift[across_] =
          outline.Turns(along_) != 0
              ? ShiftInto(outline.MeanLevel(along_), floorLevel + kSameLevelShare * period, period)
              : ShiftInto(outline.SampleBox()[across_].Middle(), floorLevel, period);
    }
    outline.Shift(shift);
  }
}

// Windings that do not cancel leave the face running on to one end of the surface.
void FaceDomain::CloseBand() {
  int turns = 0;
  Interval levels;
  for (const Outline& outline : outlines_) {
    turns += outline.Turns(along_);
    levels.Add(outline.SampleBox()[across_]);
  }
  if (turns == 0) {
    CoverWholeSurface();
    return;
  }
  const bool runsUp = turns * Handedness() > 0;
  const ParamRange& param = chart_->Base().Param(across_);
  double level = runsUp ? param.range.high : param.range.low;
  if (const Pole* pole = PoleAt(*chart_, across_, runsUp)) {
    coveredPoles_.push_back(pole);
  } else {
    isOpenEnded_ = true;
    if (chart_->Period(across_) > 0) {
      level = levels.Middle() + (runsUp ? 1 : -1) * chart_->Period(across_);
    } else if ((runsUp ? param.high : param.low) == Bound::kInfinite) {
      const Pole* apex = PoleAt(*chart_, across_, !runsUp);
      level = apex ? apex->value : runsUp ? levels.high : levels.low;
    }
  }
  AddClosure(level, -turns);
}

// With no loop that encloses anything a face is its whole surface; on a sphere or torus it is also
// what lies outside holes, and outside a band that is turned inside out.
void FaceDomain::CoverWholeSurface() {
  const bool hasBoundary = std::ranges::any_of(outlines_, [](const Outline& outline) {
    return !outline.Traces().empty() && outline.Kind() != LoopKind::kWire;
  });
  const bool isClosed = IsClosedAllRound(*chart_);
  // The mean levels of windings cost a foot for each of their nodes: the area is found only where
  // it decides.
  const auto area = [&] {
    double sum = 0;
    for (const Outline& outline : outlines_) {
      sum += outline.SignedArea();
      if (outline.Turns(along_) != 0) {
        sum -= Handedness() * outline.Turns(along_) * chart_->Period(along_) *
               outline.MeanLevel(along_);
      }
    }
    return sum;
  };
  coversWhole_ = !hasBoundary || (isClosed && area() < 0);
  if (!coversWhole_) return;

  isOpenEnded_ = !isClosed && !chart_->IsMesh();
  for (const Pole& pole : chart_->Poles()) coveredPoles_.push_back(&pole);
  const Interval levels = chart_->Base().Param(across_).range;
  AddClosure(levels.low, Handedness());
  AddClosure(levels.high, -Handedness());
}

void FaceDomain::AddClosure(double level, int turns) {
  const Interval range = chart_->Base().Param(along_).range;
  const Uv low = UvAlong(along_, range.low, level);
  const Uv high = UvAlong(along_, range.high, level);
  closures_.insert(closures_.end(), std::abs(turns),
                   turns > 0 ? UvLink{low, high} : UvLink{high, low});
}

bool FaceDomain::Wraps(ParamDir dir) const {
  const double period = chart_->Period(dir);
  if (period == 0) return false;
  return coversWhole_ || (isBand_ && dir == along_);
}

UvBox FaceDomain::BoxFrom(UvBox (Outline::*boxOf)() const) const {
  const UvBox range = chart_->Base().Range();
  if (coversWhole_) return range;

  const bool hasOuter = std::ranges::any_of(
      outlines_, [](const Outline& outline) { return outline.Kind() == LoopKind::kOuter; });
  UvBox box;
  for (const Outline& outline : outlines_) {
    // The samples of a hole are enough, as it can reach past the rest only in a faulty face.
    const bool isHole = outline.Kind() == LoopKind::kInner && (hasOuter || isBand_);
    box.Add(isHole ? outline.SampleBox() : (outline.*boxOf)());
  }
  for (const UvLink& closure : closures_) box.Add(closure.from);
  if (isBand_) box[along_] = range[along_];
  return {SnappedTo(box.u, range.u), SnappedTo(box.v, range.v)};
}

const UvBox& FaceDomain::TightUvBox() const {
  if (!tightBox_) tightBox_ = BoxFrom(&Outline::TightBox);
  return *tightBox_;
}

bool FaceDomain::FillsUvBox() const {
  const UvBox& box = TightUvBox();
  const auto liesOnSide = [&](const Trace& trace) {
    const UvBox own = trace.TightBox();
    return std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
      const double slack = kAngleResolution * std::max(1.0, box[dir].Length());
      return !Wraps(dir) &&
             (own[dir].high <= box[dir].low + slack || own[dir].low >= box[dir].high - slack);
    });
  };
  return std::ranges::all_of(outlines_, [&](const Outline& outline) {
    return std::ranges::all_of(outline.Traces(), liesOnSide);
  });
}

}  // namespace standin
