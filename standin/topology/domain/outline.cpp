#include "topology/domain/outline.h"

#include <algorithm>
#include <unordered_map>

#include "geometry/quadrature.h"

namespace standin {
namespace {

// Two traces that meet a pole within this share of a period are told apart further from it.
constexpr double kPoleTieShare = 0.002;
// An outline encloses nothing if its area is less than this share of its squared size.
constexpr double kNoAreaShare = 1e-14;
constexpr int kAreaNodes = 5;
// A chord whose ends lie within this share of a period of half a period apart could run either
// way round.
constexpr double kEitherWayShare = 1e-6;

// Which way an outline with the face on its left runs along the pole's side of the box.
double HeadingAlong(const Pole& pole, bool sense) {
  const bool anticlockwiseAscends = (pole.fixed == ParamDir::kV) != pole.isHigh;
  return anticlockwiseAscends == sense ? 1 : -1;
}

Uv MiddleOf(const Trace& trace) { return trace.UvAt(trace.Params().Middle()); }

// The whole periods that `next` must move by to follow `previous`. At a pole the idle parameter
// says nothing of the period, but the outline has to run along the pole with the face on its left.
Uv ShiftToFollow(const Trace& previous, const Trace& next, const Chart& chart, bool sense) {
  Uv shift = chart.ShiftTowards(next.Start(), previous.End());
  const Pole* pole = previous.EndPole();
  if (!pole || pole != next.StartPole()) return shift;
  const ParamDir idle = Other(pole->fixed);
  const double period = chart.Period(idle);
  if (period == 0) return shift;

  const double heading = HeadingAlong(*pole, sense);
  double advance = heading * (next.Start() + shift - previous.End())[idle];
  if (std::abs(advance) < kPoleTieShare * period) {
    const bool turnsBack = previous.Source().edge == next.Source().edge &&
                           previous.Source().forward != next.Source().forward;
    advance = turnsBack ? 0 : heading * (MiddleOf(next) + shift - MiddleOf(previous))[idle];
    if (std::abs(advance) < kAngleResolution * period) advance = 0;
  }
  if (advance <= 0) shift[idle] += heading * period;
  return shift;
}

bool PassesEachEdgeTwice(const LoopShape& loop) {
  if (loop.fins.size() % 2 != 0) return false;
  std::vector<Tag> edges;
  for (const Path& fin : loop.fins) edges.push_back(fin.edge);
  std::ranges::sort(edges);
  for (size_t i = 0; i < edges.size(); i += 2) {
    if (edges[i] != edges[i + 1]) return false;
  }
  return true;
}

// The area that a loop encloses in space, positive if it runs anticlockwise about the surface's
// normals along it.
double AreaSeenAlongNormals(const LoopShape& loop, const Chart& chart) {
  const Vec3 origin = loop.fins.front().PointAt(0);
  Vec3 area, normal;
  for (const Path& fin : loop.fins) {
    const std::vector<double> stations = fin.Stations();
    for (size_t i = 1; i < stations.size(); ++i) {
      const Vec3 from = fin.curve->Point(stations[i - 1]);
      const Vec3 to = fin.curve->Point(stations[i]);
      area += (fin.forward ? 0.5 : -0.5) * Cross(from - origin, to - from);
      normal +=
          Distance(from, to) * chart.Normal(ClosestPoint(chart.Base(), Lerp(from, to, 0.5)).uv);
    }
  }
  return std::copysign(Length(area), Dot(area, normal));
}

}  // namespace

void VisitGaussNodes(Uv from, Uv to, const Trace* trace, int step, Interval part, int nodeCount,
                     const OutlineVisitor& visit) {
  const bool isStraight = !trace || trace->IsStraight(step);
  for (const GaussNode& node : GaussRule(nodeCount)) {
    const double fraction = part.At(node.fraction);
    const double weight = node.weight * part.Length();
    if (isStraight) {
      visit(Lerp(from, to, fraction), weight * (to - from));
      continue;
    }
    const double first = trace->Samples()[step].t;
    const double run = trace->Samples()[step + 1].t - first;
    const double t = first + fraction * run;
    const Uv uv = trace->UvInStep(step, t);
    const Uv velocity = trace->Velocity(t, uv);
    visit(uv, IsFinite(velocity) ? weight * run * velocity : weight * (to - from));
  }
}

Outline::Outline(const LoopShape& loop, const std::shared_ptr<const Chart>& chart, bool sense,
                 const Outline* earlier)
    : loop_(loop.loop) {
  if (chart->IsMesh() && !loop.fins.empty()) {
    signedArea_ = (sense ? 1 : -1) * AreaSeenAlongNormals(loop, *chart);
    kind_ = signedArea_ > 0 ? LoopKind::kOuter : LoopKind::kInner;
    return;
  }
  // A trace is a value of its path and the chart alone.
  std::unordered_map<Tag, const FinTraces*> known;
  if (earlier && earlier->made_) {
    for (const FinTraces& traced : *earlier->made_) known.emplace(traced.fin.fin, &traced);
  }
  auto made = std::make_shared<std::vector<FinTraces>>();
  made->reserve(loop.fins.size());
  for (const Path& fin : loop.fins) {
    const auto found = known.find(fin.fin);
    const bool isKnown = found != known.end() && found->second->fin == fin;
    made->push_back({fin, isKnown ? found->second->traces : Trace::Of(fin, chart)});
    traces_.insert(traces_.end(), made->back().traces.begin(), made->back().traces.end());
  }
  made_ = std::move(made);
  if (traces_.empty()) {
    if (!loop.isolatedVertex) return;
    kind_ = LoopKind::kVertex;
    sampleBox_.Add(ClosestPoint(chart->Base(), loop.isolatedVertex->position).uv);
    return;
  }
  Join(*chart, sense);
  if (TurnChordBack(*chart)) {
    links_.clear();
    turns_ = {};
    Join(*chart, sense);
  }
  ForEachStep([&](Uv from, Uv to, const Trace*, int) {
    sampleBox_.Add(from);
    sampleBox_.Add(to);
  });
  Classify(loop, *chart, sense);
}

void Outline::Join(const Chart& chart, bool sense) {
  const auto link = [&](Uv from, Uv to) {
    if (from != to) links_.push_back({from, to});
  };
  for (size_t i = 0; i < traces_.size(); ++i) {
    const bool isLast = i + 1 == traces_.size();
    const Trace& previous = traces_[i];
    Trace& next = traces_[isLast ? 0 : i + 1];
    const Uv shift = ShiftToFollow(previous, next, chart, sense);
    const Uv from = previous.End();
    const Uv to = next.Start() + shift;

    if (const Pole* pole = previous.EndPole(); pole && pole == next.StartPole()) {
      const Uv arrival = UvAlong(pole->fixed, pole->value, from[Other(pole->fixed)]);
      const Uv departure = UvAlong(pole->fixed, pole->value, to[Other(pole->fixed)]);
      link(from, arrival);
      link(arrival, departure);
      link(departure, to);
    } else {
      link(from, to);
    }

    if (!isLast) next.Shift(shift);
    for (const ParamDir dir : kParamDirs) {
      if (isLast && shift[dir] != 0) turns_[dir] = std::round(shift[dir] / chart.Period(dir));
    }
  }
}

// A chord that stands in for a missing curve between two points half a period apart may run
// either way round, and rounding picks one. Where the loop then winds, the chord is taken the
// other way, so that the loop closes without winding.
bool Outline::TurnChordBack(const Chart& chart) {
  for (const ParamDir dir : kParamDirs) {
    const double turns = turns_[dir];
    if (std::abs(turns) != 1) continue;
    const double period = chart.Period(dir);
    for (Trace& trace : traces_) {
      if (!trace.Source().isChord) continue;
      const double run = trace.End()[dir] - trace.Start()[dir];
      if (std::abs(run - turns * period / 2) > kEitherWayShare * period) continue;
      Uv shift;
      shift[dir] = -turns * period;
      trace.MoveEnd(shift);
      return true;
    }
  }
  return false;
}

void Outline::Classify(const LoopShape& loop, const Chart& chart, bool sense) {
  const bool isDoubled = PassesEachEdgeTwice(loop);
  if (Winds()) {
    kind_ = isDoubled ? LoopKind::kWire : LoopKind::kWinding;
    return;
  }
  const double area = AnticlockwiseArea();
  // Doubled edges enclose the whole surface, as seams do, or only the gaps between their fins.
  const UvBox range = chart.Base().Range();
  const double least =
      isDoubled ? 0.5 * range.u.Length() * range.v.Length()
                : kNoAreaShare * Square(Distance(sampleBox_.At(0, 0), sampleBox_.At(1, 1)));
  if (std::abs(area) <= least) {
    kind_ = isDoubled ? LoopKind::kWire : LoopKind::kFaulty;
    return;
  }
  signedArea_ = sense ? area : -area;
  kind_ = signedArea_ > 0 ? LoopKind::kOuter : LoopKind::kInner;
}

// The chords decide, unless the outline is a sliver that is thinner than their bulges.
double Outline::AnticlockwiseArea() const {
  const Uv centre = sampleBox_.Middle();
  double area = 0;
  double doubt = 0;
  ForEachStep([&](Uv from, Uv to, const Trace* trace, int step) {
    area += 0.5 * Cross(from - centre, to - from);
    if (!trace) return;
    const Uv bulge = trace->Samples()[step].bulge;
    doubt += std::abs(to.u - from.u) * bulge.v + std::abs(to.v - from.v) * bulge.u;
  });
  if (std::abs(area) > 2 * doubt) return area;

  area = 0;
  ForEachStep([&](Uv from, Uv to, const Trace* trace, int step) {
    VisitGaussNodes(from, to, trace, step, {0, 1}, kAreaNodes,
                    [&](Uv uv, Uv run) { area += 0.5 * Cross(uv - centre, run); });
  });
  return area;
}

double Outline::MeanLevel(ParamDir along) const {
  double moment = 0;
  double length = 0;
  ForEachStep([&](Uv from, Uv to, const Trace* trace, int step) {
    VisitGaussNodes(from, to, trace, step, {0, 1}, kAreaNodes, [&](Uv uv, Uv run) {
      moment += uv[Other(along)] * run[along];
      length += run[along];
    });
  });
  return moment / length;
}

UvBox Outline::LooseBox() const {
  UvBox box = sampleBox_;
  for (const Trace& trace : traces_) box.Add(trace.LooseBox());
  return box;
}

UvBox Outline::TightBox() const {
  UvBox box = sampleBox_;
  for (const Trace& trace : traces_) {
    const UvBox& loose = trace.LooseBox();
    if (!box.u.Contains(loose.u) || !box.v.Contains(loose.v)) box.Add(trace.TightBox());
  }
  return box;
}

void Outline::TakePointsFrom(const Outline& copy, bool copyGoes) {
  if (copy.made_ == made_) {
    if (copy.traces_.size() != traces_.size()) return;
    for (size_t i = 0; i < traces_.size(); ++i) {
      traces_[i].TakePointsFrom(copy.traces_[i], copyGoes);
    }
    return;
  }
  // The traces of the fins that are as they were, by fin.
  std::vector<std::pair<Tag, int>> byFin;
  byFin.reserve(copy.traces_.size());
  for (int i = 0; i < std::ssize(copy.traces_); ++i) {
    byFin.emplace_back(copy.traces_[i].Source().fin, i);
  }
  std::ranges::sort(byFin);
  for (Trace& trace : traces_) {
    const Tag fin = trace.Source().fin;
    for (auto at = std::ranges::lower_bound(byFin, std::pair{fin, 0});
         at != byFin.end() && at->first == fin; ++at) {
      trace.TakePointsFrom(copy.traces_[at->second], copyGoes);
    }
  }
}

void Outline::Shift(Uv shift) {
  if (shift == Uv{}) return;
  for (Trace& trace : traces_) trace.Shift(shift);
  for (UvLink& link : links_) link = {link.from + shift, link.to + shift};
  sampleBox_ = {sampleBox_.u.Shifted(shift.u), sampleBox_.v.Shifted(shift.v)};
}

}  // namespace standin
