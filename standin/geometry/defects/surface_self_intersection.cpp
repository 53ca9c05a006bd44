#include "geometry/defects/surface_self_intersection.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "geometry/box_tree.h"
#include "geometry/derived_surfaces.h"
#include "geometry/intersect/surface_pair.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr int kLeastGridSteps = 16;
constexpr int kMostGridSteps = 160;
// Normals that are opposite to this cosine, this near to each other, make a fold.
constexpr double kFoldCosine = -0.9;
constexpr double kFoldWidth = 10 * kLengthResolution;
// Derivatives at a smaller angle, as in the corner of a rounded patch, give no reliable normal.
constexpr double kLeastDerivativeSine = 1e-3;
constexpr int kMaxConfirmations = 2000;

using Findings = std::vector<SurfaceSelfIntersection>;

// Seen along some direction, every leg in v of the part of the net that acts on `box` lies to the
// left of every leg in u. Then no two parameter pairs of the box have the same image.
bool IsPlainlyOneToOne(const BSurface& surface, const UvBox& box) {
  const SurfaceJet middle = surface.Eval(box.Middle(), 1);
  const Vec3 normal = Unit(Cross(middle.du, middle.dv));
  const Vec3 x = Unit(Unit(middle.du) + Unit(middle.dv)), y = Cross(normal, x);
  const BSurfaceForm& form = surface.form;
  const auto acting = [&](ParamDir dir) {
    const SplineBasis& basis = form[dir].basis;
    return std::pair{basis.FindSpan(box[dir].low) - basis.degree,
                     basis.FindSpan(box[dir].high, Side::kBelow)};
  };
  const auto [firstRow, lastRow] = acting(ParamDir::kU);
  const auto [firstColumn, lastColumn] = acting(ParamDir::kV);
  Interval uAngles, vAngles;
  const auto add = [&](Interval& angles, Vec3 leg) {
    if (Length(leg) > kLengthResolution) angles.Add(std::atan2(Dot(leg, y), Dot(leg, x)));
  };
  for (int i = firstRow; i <= lastRow; ++i) {
    for (int j = firstColumn; j <= lastColumn; ++j) {
      if (i > firstRow) add(uAngles, form.Vertex(i, j) - form.Vertex(i - 1, j));
      if (j > firstColumn) add(vAngles, form.Vertex(i, j) - form.Vertex(i, j - 1));
    }
  }
  return normal != Vec3{} && uAngles.high < vAngles.low && vAngles.high - uAngles.low < kPi;
}

// Opposite sides that coincide although the surface does not claim to be closed.
void AddUnclaimedSeams(const BSurface& surface, Findings& found) {
  for (const ParamDir dir : kParamDirs) {
    if (!surface.Param(dir).IsClosed() || surface.form[dir].closed) continue;
    UvBox low = surface.Range(), high = low;
    low[dir].high = low[dir].low;
    high[dir].low = high[dir].high;
    found.push_back({surface.Point(low.Middle()), {low, high}});
  }
}

// An unbounded parameter is examined over about the size of the surface in the other.
UvBox BoxToExamine(const Surface& surface) {
  UvBox box = surface.Range();
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = surface.Param(dir);
    if (param.IsBounded()) continue;
    const double start = param.range.Clamp(0);
    Box across;
    for (const double t : EvenParams(box[Other(dir)], 7)) {
      across.Add(surface.Point(UvAlong(dir, start, t)));
    }
    box[dir] = Common(param.range, Interval{start, start}.Grown(across.Diagonal()));
  }
  return box;
}

// The span between the breaks that holds t, the one above it where t is a break below the last.
Interval SpanAt(const std::vector<double>& breaks, double t) {
  const auto above = std::ranges::upper_bound(breaks, t) - breaks.begin();
  const auto high = std::clamp<std::ptrdiff_t>(above, 1, std::ssize(breaks) - 1);
  return {breaks[high - 1], breaks[high]};
}

using Breaks = std::array<std::vector<double>, 2>;

// The breaks along u and along v, and for each cell between them whether the net that acts on it
// leaves room for a fold.
struct SpanCells {
  Breaks breaks;
  std::vector<bool> mayFold;  // row by row along u

  int Spans(int dir) const { return static_cast<int>(breaks[dir].size()) - 1; }
  bool MayFold(int i, int j) const { return mayFold[i * Spans(1) + j]; }
};

SpanCells CellsThatMayFold(const BSurface& surface, const Breaks& breaks) {
  SpanCells cells{breaks, {}};
  const auto& [u, v] = breaks;
  for (std::size_t i = 1; i < u.size(); ++i) {
    for (std::size_t j = 1; j < v.size(); ++j) {
      cells.mayFold.push_back(!IsPlainlyOneToOne(surface, {{u[i - 1], u[i]}, {v[j - 1], v[j]}}));
    }
  }
  return cells;
}

struct GridLine {
  std::vector<double> params;
  std::vector<int> coarse;  // for each parameter, the last of the coarse grid at or before it
  std::vector<int> spans;   // for each step between them, the span that holds it
};

// The sample parameters along one direction: so many a span that there are at least
// kLeastGridSteps across the box, and four a span up to kMostGridSteps across it. Each span marked
// `finer` is cut as often again as it takes to give it at least as many as a piece of that span
// alone would get, so that the coarse parameters are among the finer ones.
GridLine GridParams(const std::vector<double>& breaks, const std::vector<bool>& finer) {
  const int spans = static_cast<int>(breaks.size()) - 1;
  const int steps =
      std::max(std::min(4, kMostGridSteps / spans), (kLeastGridSteps + spans - 1) / spans);
  const int split = (kLeastGridSteps + steps - 1) / steps;
  GridLine line{{breaks.front()}, {0}, {}};
  for (int k = 0; k < spans; ++k) {
    const Interval gap{breaks[k], breaks[k + 1]};
    const int cuts = finer[k] ? split : 1;
    for (int step = 0; step < steps; ++step) {
      for (int cut = 1; cut <= cuts; ++cut) {
        line.params.push_back(gap.At(1.0 * (step * cuts + cut) / (steps * cuts)));
        line.coarse.push_back(k * steps + step + (cut == cuts ? 1 : 0));
        line.spans.push_back(k);
      }
    }
  }
  return line;
}

struct GridLines {
  GridLine u, v;
};

GridLines CoarseGrid(const Breaks& breaks) {
  return {GridParams(breaks[0], std::vector<bool>(breaks[0].size() - 1)),
          GridParams(breaks[1], std::vector<bool>(breaks[1].size() - 1))};
}

// The coarse grid with the spans of the cells that may fold sampled at least as finely as a piece
// of one span; none where that adds no sample, as along a direction of one span.
std::optional<GridLines> FinerGrid(const SpanCells& cells) {
  std::array<std::vector<bool>, 2> finer{std::vector<bool>(cells.Spans(0)),
                                         std::vector<bool>(cells.Spans(1))};
  for (int i = 0; i < cells.Spans(0); ++i) {
    for (int j = 0; j < cells.Spans(1); ++j) {
      if (cells.MayFold(i, j)) finer[0][i] = finer[1][j] = true;
    }
  }
  const auto gainsSamples = [&](int dir) {
    return cells.Spans(dir) > 1 && std::ranges::find(finer[dir], true) != finer[dir].end();
  };
  if (!gainsSamples(0) && !gainsSamples(1)) return std::nullopt;
  return GridLines{GridParams(cells.breaks[0], finer[0]), GridParams(cells.breaks[1], finer[1])};
}

// The barycentric test, with the triangle's sides and the segment's ends counting as inside.
bool Pierces(Vec3 from, Vec3 to, Vec3 a, Vec3 b, Vec3 c) {
  constexpr double kSlack = 1e-9;
  const Vec3 normal = Cross(b - a, c - a);
  const double fraction = Dot(a - from, normal) / Dot(to - from, normal);
  if (!(fraction >= -kSlack && fraction <= 1 + kSlack)) return false;
  const Vec3 point = Lerp(from, to, fraction);
  const double least = -kSlack * SquaredLength(normal);
  return Dot(Cross(b - a, point - a), normal) >= least &&
         Dot(Cross(c - b, point - b), normal) >= least &&
         Dot(Cross(a - c, point - c), normal) >= least;
}

// Samples of the surface, between which folds and crossings are looked for.
class SampleGrid {
 public:
  // Over `box`, whose breaks along u and along v are `breaks`.
  SampleGrid(const Surface& surface, const UvBox& box, const Breaks& breaks, const GridLines& lines)
      : surface_(surface),
        box_(box),
        breaks_(breaks),
        us_(lines.u.params),
        vs_(lines.v.params),
        rows_(static_cast<int>(us_.size())),
        columns_(static_cast<int>(vs_.size())) {
    for (const double u : us_) {
      for (const double v : vs_) samples_.push_back(GridSampleAt({u, v}));
    }
    made_.assign(samples_.size(), true);
  }

  // A finer grid over `coarse`, which takes the samples that the two share from it and makes the
  // others when they are first needed. Only the cells that lie in cells of `cells` that may fold
  // are searched for folds.
  SampleGrid(const SampleGrid& coarse, const GridLines& lines, const SpanCells& cells)
      : surface_(coarse.surface_),
        box_(coarse.box_),
        breaks_(coarse.breaks_),
        us_(lines.u.params),
        vs_(lines.v.params),
        rows_(static_cast<int>(us_.size())),
        columns_(static_cast<int>(vs_.size())),
        samples_(us_.size() * vs_.size()),
        made_(samples_.size()) {
    for (const int i : lines.u.spans) {
      for (const int j : lines.v.spans) searched_.push_back(cells.MayFold(i, j));
    }
    for (int i = 0; i < rows_; ++i) {
      const int row = lines.u.coarse[i];
      if (coarse.us_[row] != us_[i]) continue;
      for (int j = 0; j < columns_; ++j) {
        const int column = lines.v.coarse[j];
        if (coarse.vs_[column] != vs_[j]) continue;
        samples_[i * columns_ + j] = coarse.At(row, column);
        made_[i * columns_ + j] = true;
      }
    }
  }

  void AddFolds(Findings& found) const {
    std::vector<UvBox> reaches;  // of each fold so far: how near a point has to be to belong to it
    for (const ParamDir dir : kParamDirs) {
      for (int line = 0; line < Count(Other(dir)); ++line) {
        const Sample* last = nullptr;
        for (int step = 0; step < Count(dir); ++step) {
          if (step > 0 && !Searched(dir, line, step - 1)) {
            last = nullptr;
            continue;
          }
          const Sample& next = On(dir, line, step);
          if (next.normal == Vec3{}) continue;
          if (const auto fold = last ? FoldBetween(*last, next) : std::nullopt) {
            AddFold(*fold, reaches, found);
          }
          last = &next;
        }
      }
    }
  }

  // Answers the pairs of cells whose triangles meet where no crossing was confirmed.
  std::vector<std::pair<int, int>> AddCrossings(Findings& found) const {
    std::vector<Box> boxes((rows_ - 1) * (columns_ - 1));
    for (int cell = 0; cell < std::ssize(boxes); ++cell) boxes[cell] = CornerBox(cell);
    std::vector<std::pair<int, int>> pairs;
    const BoxTree tree(boxes);
    tree.ForEachOverlappingPair(tree, 0, [&](int first, int second) {
      if (first < second && !AreNeighbours(first, second) && Meet(first, second)) {
        pairs.emplace_back(first, second);
      }
    });
    std::ranges::sort(pairs);
    return ConfirmCrossings(pairs, found);
  }

  // On a grid finer than `coarse`, made from `lines`: for each pair of cells of `coarse` whose
  // triangles met where no crossing was confirmed, tries once more from the nearest two cells of
  // this grid within them whose triangles meet. A start from a coarse cell can miss a crossing
  // that a smaller cell leads to.
  void AddCrossingsWithin(const SampleGrid& coarse, const GridLines& lines,
                          const std::vector<std::pair<int, int>>& unconfirmed,
                          Findings& found) const {
    // For each parameter of the coarse grid, the same one here.
    const auto shared = [](const GridLine& line) {
      std::vector<int> same;
      for (int k = 0; k < std::ssize(line.coarse); ++k) {
        if (k == 0 || line.coarse[k] != line.coarse[k - 1]) same.push_back(k);
      }
      return same;
    };
    const std::vector<int> rows = shared(lines.u), columns = shared(lines.v);
    // The cells here that make up a cell of the coarse grid, with their boxes.
    const auto within = [&](int coarseCell) {
      const int i = coarse.RowOf(coarseCell), j = coarse.ColumnOf(coarseCell);
      std::vector<std::pair<int, Box>> cells;
      for (int row = rows[i]; row < rows[i + 1]; ++row) {
        for (int column = columns[j]; column < columns[j + 1]; ++column) {
          const int cell = row * (columns_ - 1) + column;
          cells.emplace_back(cell, CornerBox(cell));
        }
      }
      return cells;
    };
    std::vector<std::pair<int, int>> pairs;
    for (const auto& [coarseFirst, coarseSecond] : unconfirmed) {
      const auto firsts = within(coarseFirst), seconds = within(coarseSecond);
      if (firsts.size() == 1 && seconds.size() == 1) continue;
      std::optional<std::pair<int, int>> nearest;
      double least = kInfinity;
      for (const auto& [first, firstBox] : firsts) {
        for (const auto& [second, secondBox] : seconds) {
          if (!firstBox.Overlaps(secondBox) || AreNeighbours(first, second)) continue;
          const double apart = Distance(firstBox.Middle(), secondBox.Middle());
          if (apart < least && Meet(first, second)) {
            least = apart;
            nearest = {std::min(first, second), std::max(first, second)};
          }
        }
      }
      if (nearest) pairs.push_back(*nearest);
    }
    std::ranges::sort(pairs);
    pairs.erase(std::ranges::unique(pairs).begin(), pairs.end());
    ConfirmCrossings(pairs, found);
  }

 private:
  struct Sample {
    Uv uv;
    Vec3 point;
    Vec3 normal;  // zero where it is not reliable
  };

  int Count(ParamDir dir) const { return dir == ParamDir::kU ? rows_ : columns_; }
  const Sample& At(int row, int column) const {
    const int index = row * columns_ + column;
    if (!made_[index]) [[unlikely]] {
      Make(index);
    }
    return samples_[index];
  }
  const Sample& On(ParamDir dir, int line, int step) const {
    return dir == ParamDir::kU ? At(step, line) : At(line, step);
  }
  void Make(int index) const {
    samples_[index] = GridSampleAt({us_[index / columns_], vs_[index % columns_]});
    made_[index] = true;
  }

  // Whether the step `step` along `dir` on line `line` borders a cell that is searched.
  bool Searched(ParamDir dir, int line, int step) const {
    if (searched_.empty()) return true;
    for (const int side : {line - 1, line}) {
      if (side < 0 || side >= Count(Other(dir)) - 1) continue;
      const int cell =
          dir == ParamDir::kU ? step * (columns_ - 1) + side : side * (columns_ - 1) + step;
      if (searched_[cell]) return true;
    }
    return false;
  }

  SurfaceJet JetAt(Uv uv) const { return surface_.Eval(uv, 1, Sides::Towards(box_, uv)); }

  // Whether the span in `dir` through the point is narrower than a fold: what the surface does
  // there is then no fold of it, and its normals only follow the rounding of vertices that all but
  // coincide. Slow points are measured to the ends of their span, since a surface that stands still
  // at one place of a span may still go far over the rest of it.
  bool IsInNarrowSpan(Uv uv, const SurfaceJet& jet, Vec3 derivative, Interval span,
                      ParamDir dir) const {
    if (Length(derivative) * span.Length() > kFoldWidth) return false;
    return std::ranges::all_of(std::array{span.low, span.high}, [&](double end) {
      Uv there = uv;
      there[dir] = end;
      return Distance(surface_.Point(there), jet.point) <= kFoldWidth;
    });
  }
  Sample SampleAt(Uv uv) const { return SampleOf(uv, JetAt(uv), true); }
  // A sample of the grid, with no normal inside a span narrower than a fold either way.
  Sample GridSampleAt(Uv uv) const {
    const SurfaceJet jet = JetAt(uv);
    const bool wide = !IsInNarrowSpan(uv, jet, jet.du, SpanAt(breaks_[0], uv.u), ParamDir::kU) &&
                      !IsInNarrowSpan(uv, jet, jet.dv, SpanAt(breaks_[1], uv.v), ParamDir::kV);
    return SampleOf(uv, jet, wide);
  }
  // With no normal unless `wide`.
  Sample SampleOf(Uv uv, const SurfaceJet& jet, bool wide) const {
    const bool reliable = wide && Length(jet.du) * box_.u.Length() > kFoldWidth &&
                          Length(jet.dv) * box_.v.Length() > kFoldWidth &&
                          !AreParallel(jet.du, jet.dv, kLeastDerivativeSine);
    return {uv, jet.point, reliable ? Unit(Cross(jet.du, jet.dv)) : Vec3{}};
  }

  // Closes in on where the normal turns over; a mere tight bend comes apart on the way.
  std::optional<Sample> FoldBetween(Sample from, Sample to) const {
    constexpr int kHalvings = 40;
    for (int i = 0; i < kHalvings && Dot(from.normal, to.normal) < 0; ++i) {
      const Sample middle = SampleAt(Lerp(from.uv, to.uv, 0.5));
      const bool narrow =
          Distance(from.point, middle.point) + Distance(middle.point, to.point) <= kFoldWidth;
      if (narrow || middle.normal == Vec3{}) {
        if (Dot(from.normal, to.normal) < kFoldCosine) return middle;
        if (middle.normal == Vec3{}) break;
      }
      (Dot(middle.normal, from.normal) > Dot(middle.normal, to.normal) ? from : to) = middle;
    }
    return std::nullopt;
  }

  // The cells next to a point.
  UvBox CellsAround(Uv uv) const {
    const auto around = [](const std::vector<double>& params, double t) {
      const auto above = std::ranges::lower_bound(params, t) - params.begin();
      return Interval{params[std::max<std::ptrdiff_t>(above - 2, 0)],
                      params[std::min(above + 1, std::ssize(params) - 1)]};
    };
    return {around(us_, uv.u), around(vs_, uv.v)};
  }

  void AddFold(const Sample& fold, std::vector<UvBox>& reaches, Findings& found) const {
    const auto reach =
        std::ranges::find_if(reaches, [&](const UvBox& box) { return box.Contains(fold.uv); });
    const auto index = reach - reaches.begin();
    if (reach == reaches.end()) {
      reaches.emplace_back();
      found.push_back({fold.point, {UvBox{}}});
    }
    reaches[index].Add(CellsAround(fold.uv));
    found[index].boxes[0].Add(fold.uv);
  }

  // Confirms the crossings near pairs of cells, in order, and answers the pairs that it tried in
  // vain. Pairs that overlap a crossing already found widen it.
  std::vector<std::pair<int, int>> ConfirmCrossings(const std::vector<std::pair<int, int>>& pairs,
                                                    Findings& found) const {
    std::vector<std::pair<int, int>> unconfirmed;
    int confirmations = 0;
    for (const auto& [first, second] : pairs) {
      const UvBox firstBox = CellBox(first), secondBox = CellBox(second);
      const auto known = std::ranges::find_if(found, [&](const SurfaceSelfIntersection& crossing) {
        return crossing.boxes.size() == 2 && crossing.boxes[0].Overlaps(firstBox) &&
               crossing.boxes[1].Overlaps(secondBox);
      });
      if (known != found.end()) {
        known->boxes[0].Add(firstBox);
        known->boxes[1].Add(secondBox);
      } else if (++confirmations > kMaxConfirmations) {
        break;
      } else if (const auto point = Confirm(firstBox, secondBox, CornerBox(first).Diagonal())) {
        found.push_back({*point, {firstBox, secondBox}});
      } else {
        unconfirmed.emplace_back(first, second);
      }
    }
    return unconfirmed;
  }

  Box CornerBox(int cell) const {
    Box box;
    for (const Vec3 corner : Corners(cell)) box.Add(corner);
    return box;
  }

  // Whether the triangles of two cells meet.
  bool Meet(int first, int second) const {
    return CellPierces(first, second) || CellPierces(second, first);
  }

  int RowOf(int cell) const { return cell / (columns_ - 1); }
  int ColumnOf(int cell) const { return cell % (columns_ - 1); }

  std::array<Vec3, 4> Corners(int cell) const {
    const int i = RowOf(cell), j = ColumnOf(cell);
    return {At(i, j).point, At(i + 1, j).point, At(i + 1, j + 1).point, At(i, j + 1).point};
  }

  UvBox CellBox(int cell) const {
    const int i = RowOf(cell), j = ColumnOf(cell);
    return {{us_[i], us_[i + 1]}, {vs_[j], vs_[j + 1]}};
  }

  // Side by side, also across a seam, or on the same pole.
  bool AreNeighbours(int first, int second) const {
    bool adjacent = true;
    for (const ParamDir dir : kParamDirs) {
      const int a = dir == ParamDir::kU ? RowOf(first) : ColumnOf(first);
      const int b = dir == ParamDir::kU ? RowOf(second) : ColumnOf(second);
      const int last = Count(dir) - 2;
      const ParamRange& param = surface_.Param(dir);
      if (a == b && ((a == 0 && param.low == Bound::kCollapsed) ||
                     (a == last && param.high == Bound::kCollapsed))) {
        return true;
      }
      adjacent =
          adjacent && (std::abs(a - b) <= 1 || (param.IsClosed() && std::abs(a - b) == last));
    }
    return adjacent;
  }

  bool CellPierces(int cell, int other) const {
    const std::array<Vec3, 4> mine = Corners(cell), theirs = Corners(other);
    for (int i = 0; i < 4; ++i) {
      const Vec3 from = mine[i], to = mine[(i + 1) % 4];
      if (Pierces(from, to, theirs[0], theirs[1], theirs[2]) ||
          Pierces(from, to, theirs[0], theirs[2], theirs[3])) {
        return true;
      }
    }
    return false;
  }

  // A point that the surface really has twice, near two cells whose triangles meet.
  std::optional<Vec3> Confirm(const UvBox& first, const UvBox& second, double cellSize) const {
    const auto around = [&](const UvBox& cell) {
      return Common(box_, {cell.u.Grown(cell.u.Length()), cell.v.Grown(cell.v.Length())});
    };
    const SurfacePtr self = surface_.shared_from_this();
    const SurfacePair pair(self, self, {.first = around(first), .second = around(second)});
    PairPoint start;
    start.feet[0].uv = first.Middle();
    start.feet[1].uv = second.Middle();
    const Vec3 between = Lerp(surface_.Point(first.Middle()), surface_.Point(second.Middle()), 0.5);
    const PairPoint met = pair.Settled(pair.MovedTo(start, between), {}, 4 * cellSize);
    if (met.Gap() > 0.5 * kLengthResolution) return std::nullopt;

    Uv other = met.feet[1].uv;
    for (const ParamDir dir : kParamDirs) {
      const ParamRange& param = surface_.Param(dir);
      if (!param.IsClosed()) continue;
      other[dir] = ParamRange::Periodic(param.range).Nearest(other[dir], met.feet[0].uv[dir]);
    }
    const bool onePlace =
        Distance(surface_.Point(Lerp(met.feet[0].uv, other, 0.5)), met.point) <= kFoldWidth;
    return onePlace ? std::nullopt : std::optional(met.feet[0].point);
  }

  const Surface& surface_;
  UvBox box_;
  const Breaks& breaks_;
  std::vector<double> us_, vs_;
  int rows_, columns_;
  mutable std::vector<Sample> samples_;
  mutable std::vector<char> made_;
  // On a finer grid, for each cell whether it lies in a cell of the spans that may fold; on the
  // coarse grid empty, since all are searched.
  std::vector<char> searched_;
};

}  // namespace

Findings FindSelfIntersections(const Surface& surface) {
  const auto* bsurface = surface.As<BSurface>();
  const bool derived =
      surface.As<OffsetSurface>() || surface.As<SweptSurface>() || surface.As<SpunSurface>();
  if (bsurface ? IsPlainlyOneToOne(*bsurface, bsurface->Range()) : !derived) return {};

  const UvBox box = BoxToExamine(surface);
  const Breaks breaks{surface.Breaks(ParamDir::kU, box.u), surface.Breaks(ParamDir::kV, box.v)};
  const SampleGrid coarse(surface, box, breaks, CoarseGrid(breaks));
  Findings found;
  coarse.AddFolds(found);
  // The coarse grid has fewer samples a span the more spans the surface has, so a fold that a piece
  // cut at the knots shows can lie between its lines. Where it finds none, the spans of the cells
  // whose net leaves room for one are sampled at least as finely as such a piece would be, and
  // those cells are searched again. Where the coarse cells' triangles meet without a crossing that
  // a start from them confirms, the nearest finer cells that meet within them give one more start.
  std::optional<SpanCells> cells;
  std::optional<GridLines> lines;
  std::optional<SampleGrid> finer;
  if (found.empty() && bsurface) {
    cells = CellsThatMayFold(*bsurface, breaks);
    lines = FinerGrid(*cells);
    if (lines) {
      finer.emplace(coarse, *lines, *cells);
      finer->AddFolds(found);
    }
  }
  if (bsurface) AddUnclaimedSeams(*bsurface, found);
  if (found.empty()) {
    const std::vector<std::pair<int, int>> unconfirmed = coarse.AddCrossings(found);
    if (found.empty() && finer) finer->AddCrossingsWithin(coarse, *lines, unconfirmed, found);
  }
  return found;
}

}  // namespace standin
