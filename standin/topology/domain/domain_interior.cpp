// What lies in a face's domain: points, stretches of parameter lines, and quadrature nodes.
#include <algorithm>
#include <cmath>

#include "geometry/quadrature.h"
#include "geometry/scalar_search.h"
#include "mesh/mesh.h"
#include "topology/domain/face_domain.h"

namespace standin {
namespace {

// Points are moved by this odd share of the face's box, so that no ray passes exactly where an
// outline meets its own next period.
constexpr double kNudgeShare = 1.37e-12;
constexpr double kLeastNudge = 4e-15;
constexpr int kDeepestBisection = 24;
// A face with fewer outlines has them searched one by one.
constexpr std::size_t kFewestOutlinesInStretches = 16;

double NudgeFor(Interval extent, double value) {
  return kNudgeShare * extent.Length() + kLeastNudge * std::max(1.0, std::abs(value));
}

// Calls visit(value) for each period of the value that lies in `extent`.
template <class Visit>
void ForEachPeriodIn(Interval extent, double value, double period, Visit&& visit) {
  if (period == 0) {
    if (extent.Contains(value)) visit(value);
    return;
  }
  const double first = std::ceil((extent.low - value) / period);
  for (int i = 0; i < kMostPeriods && value + (first + i) * period <= extent.high; ++i) {
    visit(value + (first + i) * period);
  }
}

// Counts the crossings of the ray that runs from a point towards lower levels: 1 for each part of
// an outline that passes towards higher `along`, -1 for each that passes the other way.
struct Ray {
  Uv origin;
  ParamDir along;

  bool CanMeet(const UvBox& box) const {
    return box[along].Contains(origin[along]) && box[Other(along)].low <= origin[Other(along)];
  }

  // Whether the chord passes the ray's line.
  bool Straddles(Uv from, Uv to) const {
    return (from[along] <= origin[along]) != (to[along] <= origin[along]);
  }

  int Crossings(Uv from, Uv to) const {
    if (!Straddles(from, to)) return 0;
    const bool ascends = from[along] <= origin[along];
    const double fraction = (origin[along] - from[along]) / (to[along] - from[along]);
    if (Lerp(from, to, fraction)[Other(along)] > origin[Other(along)]) return 0;
    return ascends ? 1 : -1;
  }

  // The chord stands for the trace unless the origin may lie between the two.
  int Crossings(const Trace& trace, int step, const TraceSample& from, const TraceSample& to,
                int depth = 0) const {
    if (depth == kDeepestBisection || !IsWithinBulge(from, to.uv)) return Crossings(from.uv, to.uv);
    TraceSample middle{.t = 0.5 * (from.t + to.t), .bulge = 0.3 * from.bulge};
    middle.uv = trace.UvInStep(step, middle.t);
    const TraceSample start{.t = from.t, .uv = from.uv, .bulge = middle.bulge};
    return Crossings(trace, step, start, middle, depth + 1) +
           Crossings(trace, step, middle, to, depth + 1);
  }

  bool IsWithinBulge(const TraceSample& from, Uv to) const {
    if (from.bulge == Uv{}) return false;
    for (const ParamDir dir : kParamDirs) {
      if (!Interval::Between(from.uv[dir], to[dir]).Contains(origin[dir], from.bulge[dir])) {
        return false;
      }
    }
    const Uv chord = to - from.uv;
    return std::abs(Cross(chord, origin - from.uv)) <=
           std::abs(chord.u) * from.bulge.v + std::abs(chord.v) * from.bulge.u;
  }

  // A step that lies beside the ray's line, bulge and all, is not looked into, and its chord does
  // not cross the line: such a step adds nothing, and most steps of a trace are not even visited.
  int Crossings(const Outline& outline) const {
    int crossings = 0;
    for (const Trace& trace : outline.Traces()) {
      if (!CanMeet(trace.LooseBox())) continue;
      const std::vector<TraceSample>& samples = trace.Samples();
      trace.ForEachStepReaching(along, origin[along], [&](int step) {
        const TraceSample& from = samples[step];
        const TraceSample& to = samples[step + 1];
        const Interval chord = Interval::Between(from.uv[along], to.uv[along]);
        if (Straddles(from.uv, to.uv) || chord.Contains(origin[along], from.bulge[along])) {
          crossings += Crossings(trace, step, from, to);
        }
      });
    }
    for (const UvLink& link : outline.Links()) crossings += Crossings(link.from, link.to);
    return crossings;
  }
};

// The other parameter at each place where a step meets the line on which `fixed` has the value.
void AddMeetings(Uv from, Uv to, const Trace* trace, int step, ParamDir fixed, double value,
                 std::vector<double>& meetings) {
  const bool straddles = (from[fixed] <= value) != (to[fixed] <= value);
  if (!trace || trace->IsStraight(step)) {
    if (!straddles) return;
    meetings.push_back(
        Lerp(from, to, (value - from[fixed]) / (to[fixed] - from[fixed]))[Other(fixed)]);
    return;
  }
  const TraceSample& start = trace->Samples()[step];
  if (!Interval::Between(from[fixed], to[fixed]).Contains(value, start.bulge[fixed])) return;

  const Interval params = Interval::Between(start.t, trace->Samples()[step + 1].t);
  const auto offset = [&](double t) { return trace->UvInStep(step, t)[fixed] - value; };
  const auto addRootIn = [&](Interval bracket) {
    meetings.push_back(trace->UvInStep(step, FindRoot(offset, bracket))[Other(fixed)]);
  };
  if (straddles) {
    addRootIn(params);
    return;
  }
  const double side = from[fixed] <= value ? -1 : 1;
  const Minimum nearest = FindMinimum([&](double t) { return side * offset(t); }, params, 1e-4);
  if (nearest.value >= 0) return;
  addRootIn({params.low, nearest.at});
  addRootIn({nearest.at, params.high});
}

// The fractions of a step, with 0 and 1, at which its chord passes from one cell to the next.
std::vector<double> CellFractions(Uv from, Uv to, const std::vector<double> (&cells)[2]) {
  std::vector<double> fractions{0, 1};
  for (const ParamDir dir : kParamDirs) {
    const std::vector<double>& walls = cells[static_cast<int>(dir)];
    const Interval run = Interval::Between(from[dir], to[dir]);
    for (auto wall = std::ranges::upper_bound(walls, run.low);
         wall != walls.end() && *wall < run.high; ++wall) {
      const double fraction = (*wall - from[dir]) / (to[dir] - from[dir]);
      if (Interval{0, 1}.Contains(fraction, -1e-6)) fractions.push_back(fraction);
    }
  }
  std::ranges::sort(fractions);
  return fractions;
}

}  // namespace

template <class Visit>
void FaceDomain::ForEachOutlineAcross(double value, Visit&& visit) const {
  if (outlines_.size() < kFewestOutlinesInStretches) {
    for (int index = 0; index < std::ssize(outlines_); ++index) visit(index);
    return;
  }
  if (!outlinesAlong_) {
    std::vector<Interval> sides;
    sides.reserve(outlineBoxes_.size());
    for (const UvBox& box : outlineBoxes_) sides.push_back(box[along_]);
    outlinesAlong_.emplace(sides);
  }
  outlinesAlong_->ForEachHolding(value, visit);
}

int FaceDomain::WindingInPlane(Uv uv) const {
  const Ray ray{uv, along_};
  int crossings = 0;
  // The ray meets no outline whose box does not hold its origin along `along_`.
  ForEachOutlineAcross(uv[along_], [&](int i) {
    const Outline& outline = outlines_[i];
    const bool isPast = !outline.Winds() && uv[across_] > outlineBoxes_[i][across_].high;
    if (!isPast && ray.CanMeet(outlineBoxes_[i])) crossings += ray.Crossings(outline);
  });
  for (const UvLink& closure : closures_) crossings += ray.Crossings(closure.from, closure.to);
  return Handedness() * crossings;
}

int FaceDomain::WindingAt(Uv uv) const {
  if (chart_->IsMesh()) return 1;
  if (!IsFinite(uv) || reach_.IsEmpty()) return 0;
  for (const ParamDir dir : kParamDirs) {
    const double nudge = NudgeFor(reach_[dir], uv[dir]);
    const double highest = chart_->Base().Param(dir).range.high;
    const bool isAtEnd = chart_->Period(dir) == 0 && uv[dir] + nudge >= highest;
    uv[dir] += isAtEnd ? -nudge : nudge;
  }
  int winding = 0;
  ForEachPeriodIn(reach_.u, uv.u, chart_->Period(ParamDir::kU), [&](double u) {
    ForEachPeriodIn(reach_.v, uv.v, chart_->Period(ParamDir::kV), [&](double v) {
      winding += WindingInPlane({u, v});
    });
  });
  return winding;
}

std::vector<Interval> FaceDomain::SpansAt(ParamDir fixed, double value) const {
  if (reach_.IsEmpty()) return {};
  const ParamDir running = Other(fixed);
  std::vector<double> meetings;
  ForEachPeriodIn(reach_[fixed], value, chart_->Period(fixed), [&](double level) {
    for (size_t i = 0; i < outlines_.size(); ++i) {
      if (!outlineBoxes_[i][fixed].Contains(level)) continue;
      outlines_[i].ForEachStep([&](Uv from, Uv to, const Trace* trace, int step) {
        AddMeetings(from, to, trace, step, fixed, level, meetings);
      });
    }
  });

  const Interval extent = looseBox_[running];
  std::vector<double> cuts{extent.low, extent.high};
  for (const double meeting : meetings) {
    ForEachPeriodIn(extent, meeting, chart_->Period(running),
                    [&](double cut) { cuts.push_back(cut); });
  }
  std::ranges::sort(cuts);

  std::vector<Interval> spans;
  for (size_t i = 1; i < cuts.size(); ++i) {
    const Interval span{cuts[i - 1], cuts[i]};
    if (span.Length() <= 4 * NudgeFor(reach_[running], span.high)) continue;
    if (Contains(UvAlong(running, span.Middle(), value))) spans.push_back(span);
  }
  return spans;
}

// Takes the middle of the longest span on each of several lines, and
// keeps the one with the most room.
std::optional<Uv> FaceDomain::InteriorPoint() const {
  if (const auto* mesh = shape_.surface->As<Mesh>()) return Mesh::CentreOf(mesh->FacetCount() / 2);
  std::optional<Uv> best;
  double mostRoom = -1;
  for (const double fraction : {0.5, 0.29, 0.71, 0.11, 0.89}) {
    const double u = TightUvBox().u.At(fraction);
    const std::vector<Interval> columns = SpansAt(ParamDir::kU, u);
    if (columns.empty()) continue;
    const Interval column = std::ranges::max(columns, {}, &Interval::Length);
    const Uv uv{u, column.Middle()};

    const SurfaceJet jet = chart_->Eval(uv, 1);
    const double roomAlong = 0.5 * column.Length() * Length(jet.dv);
    // The room is never more than that along the column: a point that cannot win needs no row.
    if (best && !(roomAlong > 1.01 * mostRoom)) continue;
    double room = 0;  // a point in no row is on the boundary
    for (const Interval row : SpansAt(ParamDir::kV, uv.v)) {
      if (!row.Contains(u)) continue;
      room = std::min(roomAlong, std::min(u - row.low, row.high - u) * Length(jet.du));
    }
    // Both lines may run along edges, and then they do not see the corner that the point is on.
    const Uv nudge{1e-6 * TightUvBox().u.Length(), 1e-6 * column.Length()};
    for (const Uv diagonal : {nudge, Uv{nudge.u, -nudge.v}}) {
      if (best && !(room > 1.01 * mostRoom)) break;  // it loses whatever the diagonals say
      if (!Contains(uv + diagonal) || !Contains(uv - diagonal)) room = 0;
    }
    if (!best || room > 1.01 * mostRoom) {
      best = uv;
      mostRoom = room;
    }
  }
  return best;
}

std::vector<Uv> FaceDomain::InteriorSamples(int perSide) const {
  std::vector<Uv> samples;
  if (const auto* mesh = shape_.surface->As<Mesh>()) {
    const int stride = 1 + mesh->FacetCount() / (perSide * perSide);
    for (int facet = 0; facet < mesh->FacetCount(); facet += stride)
      samples.push_back(Mesh::CentreOf(facet));
    return samples;
  }
  const UvBox& box = TightUvBox();
  for (int column = 0; column < perSide; ++column) {
    const double u = box.u.At((column + 0.5) / perSide);
    for (const Interval span : SpansAt(ParamDir::kU, u)) {
      const double count = std::ceil(perSide * std::min(1.0, span.Length() / box.v.Length()));
      for (int row = 0; row < count; ++row) samples.push_back({u, span.At((row + 0.5) / count)});
    }
  }
  return samples;
}

// By Green's theorem: each node of the boundary carries the strip from the lowest level up to it.
void FaceDomain::ForEachQuadratureNode(const std::function<void(Uv, double)>& visit,
                                       bool rough) const {
  if (const auto* mesh = shape_.surface->As<Mesh>()) {
    for (int facet = 0; facet < mesh->FacetCount(); ++facet) {
      for (const GaussNode& u : GaussRule(2)) {
        for (const GaussNode& v : GaussRule(2))
          visit(Mesh::UvIn(facet, {u.fraction, v.fraction}), u.weight * v.weight);
      }
    }
    return;
  }
  if (reach_.IsEmpty()) return;
  const bool isPlanar = shape_.surface->Kind() == SurfaceKind::kPlane;
  const int stripNodes = isPlanar || rough ? 2 : 6;
  const int boundaryNodes = rough ? 2 : (isPlanar ? 5 : 6);

  UvBox extent;
  for (const Outline& outline : outlines_) extent.Add(outline.SampleBox());
  for (const UvLink& closure : closures_) {
    extent.Add(closure.from);
    extent.Add(closure.to);
  }
  const std::vector<double> cells[2] = {chart_->Cells(ParamDir::kU, extent.u),
                                        chart_->Cells(ParamDir::kV, extent.v)};
  const std::vector<double>& levels = cells[static_cast<int>(across_)];

  const OutlineVisitor visitStrip = [&](Uv top, Uv run) {
    const double width = -Handedness() * run[along_];
    for (size_t cell = 1; cell < levels.size(); ++cell) {
      const bool isLast = cell + 1 == levels.size() || top[across_] <= levels[cell];
      const Interval part{levels[cell - 1], isLast ? top[across_] : levels[cell]};
      for (const GaussNode& node : GaussRule(stripNodes)) {
        const double weight = width * node.weight * part.Length();
        if (weight != 0) visit(UvAlong(along_, top[along_], part.At(node.fraction)), weight);
      }
      if (isLast) break;
    }
  };
  const auto visitStep = [&](Uv from, Uv to, const Trace* trace, int step) {
    if (from[along_] == to[along_] && (!trace || trace->IsStraight(step))) return;
    const std::vector<double> fractions = CellFractions(from, to, cells);
    for (size_t i = 1; i < fractions.size(); ++i) {
      VisitGaussNodes(from, to, trace, step, {fractions[i - 1], fractions[i]}, boundaryNodes,
                      visitStrip);
    }
  };
  for (const Outline& outline : outlines_) outline.ForEachStep(visitStep);
  for (const UvLink& closure : closures_) visitStep(closure.from, closure.to, nullptr, 0);
}

}  // namespace standin
