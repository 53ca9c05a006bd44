// The image of a path in a surface's parameter plane.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "topology/domain/chart.h"
#include "topology/domain/path.h"
#include "topology/domain/stretches.h"

namespace standin {

class SpCurve;

struct TraceSample {
  double t = 0;  // on the path's curve
  Uv uv;
  // How far in u and in v the trace may leave the chord to the next sample; zero if it is straight.
  Uv bulge;
  bool onPole = false;  // the idle parameter is then the limit along the path
};

// A continuous curve in the parameter plane, not wrapped into the surface's range, that runs the
// way its path does. It is the fin's own uv curve where there is one on this surface, the straight
// line between the feet of its ends where the path is a chord that stands in for a missing curve,
// and else the feet of the path's points. The samples are its skeleton; between them it is
// computed on demand.
class Trace {
 public:
  // One trace, or several where the path passes through poles, at which the parameters jump.
  static std::vector<Trace> Of(const Path& path, const std::shared_ptr<const Chart>& chart);

  const Path& Source() const { return path_; }
  // At least two. Step i runs from sample i to the next.
  const std::vector<TraceSample>& Samples() const { return samples_; }
  int StepCount() const { return static_cast<int>(samples_.size()) - 1; }
  bool IsStraight(int step) const { return samples_[step].bulge == Uv{}; }
  Uv Start() const { return samples_.front().uv; }
  Uv End() const { return samples_.back().uv; }
  Interval Params() const { return Interval::Between(samples_.front().t, samples_.back().t); }

  // The poles that its ends lie on, or within their vertex's precision of; else null.
  const Pole* StartPole() const { return startPole_; }
  const Pole* EndPole() const { return endPole_; }

  Uv UvAt(double t) const;
  // The same, for a parameter known to lie in the step. Each point between the samples is worked
  // out once.
  Uv UvInStep(int step, double t) const;
  // The derivative by t, given the trace's point there.
  Uv Velocity(double t, Uv uv) const;

  // Holds the whole trace, and is at hand.
  const UvBox& LooseBox() const { return looseBox_; }
  // Calls visit(step) for each step whose chord, grown by its bulge as a step's own test of whether
  // a point lies within its bulge grows it, holds the value in that direction, and for some other
  // steps; for each step where a sample or bulge is not finite. The steps are sorted by where they
  // lie on first use, as most traces never need it.
  template <class Visit>
  void ForEachStepReaching(ParamDir dir, double value, Visit&& visit) const {
    StepsAlong(dir).ForEachHolding(value, visit);
  }
  // Exact, and computed on each call.
  UvBox TightBox() const;

  void Shift(Uv shift);
  // Takes the points between the samples that a copy of this trace has worked out, if it lies just
  // where this one does. A copy that goes with the value it belongs to hands them over whole: a
  // face of many holes would otherwise copy them for every hole at each edit.
  void TakePointsFrom(const Trace& copy, bool copyGoes = false);
  // Moves the end of a chord's trace, which runs straight, by whole periods, so that it runs the
  // other way round.
  void MoveEnd(Uv shift);

 private:
  Trace(const Path& path, std::shared_ptr<const Chart> chart, Interval params);

  void FindEndPoles(Interval params);
  void JoinEnds(Interval params);
  std::vector<TraceSample> CoarseSamples(Interval params);
  TraceSample SampleOnPole(const Pole& pole, double t, const TraceSample& inner);
  TraceSample Sample(double t, Uv hint);
  void Append(TraceSample sample);
  void RefineUpTo(TraceSample end, int depth);
  void ShareBulges();
  double Extreme(ParamDir dir, double sign) const;
  const Stretches& StepsAlong(ParamDir dir) const;

  Path path_;
  std::shared_ptr<const Chart> chart_;
  const SpCurve* ownCurve_ = nullptr;  // the path's curve, if it is an SP-curve on this surface
  std::vector<TraceSample> samples_;
  const Pole* startPole_ = nullptr;
  const Pole* endPole_ = nullptr;
  double gap_ = 0;  // the farthest that a sample lies from the surface
  UvBox looseBox_;
  mutable std::array<std::optional<Stretches>, 2> stepsAlong_;  // by direction, once asked for
  // The points worked out between the samples, by step and parameter, in one array: a trace is
  // copied and freed with every value of its face, and a node for each point cost more than
  // looking the points up.
  class PointsBetween {
   public:
    // Null if the point has not been worked out.
    const Uv* Find(int step, double t) const;
    void Add(int step, double t, Uv uv);
    // The point, which work() gives where it has not been worked out.
    template <class Work>
    Uv FindOrAdd(int step, double t, const Work& work);
    bool IsEmpty() const { return count_ == 0; }
    // Adds the points of the other that this lacks.
    void Merge(const PointsBetween& other);
    void Clear();

   private:
    struct Slot {
      double t = 0;
      int step = -1;  // -1 while the slot is empty
      Uv uv;
    };
    std::size_t HomeOf(int step, double t) const;
    void Grow();

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
  };

  // Faceting, winding numbers and the domain's lines ask again and again for the same points.
  mutable PointsBetween between_;
};

}  // namespace standin
