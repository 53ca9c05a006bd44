// A loop in its surface's parameter plane.
#pragma once

#include <functional>
#include <memory>

#include "topology/domain/trace.h"

namespace standin {

// A straight part of an outline that is no fin.
struct UvLink {
  Uv from, to;
};

enum class LoopKind {
  kVertex,   // an isolated vertex
  kWire,     // passes each of its edges both ways, and encloses nothing
  kOuter,    // the face lies inside it
  kInner,    // the face lies outside it
  kWinding,  // goes round a closed direction
  kFaulty    // has no geometry, or encloses no area
};

// Takes a point of an outline and the share of the outline's run, in u and v, that it stands for.
using OutlineVisitor = std::function<void(Uv uv, Uv run)>;

// The traces of a loop's fins, each in the period where the one before it ends, and the links
// that close the gaps between them and lead along poles. It ends where it starts or, if it winds,
// whole periods from there.
class Outline {
 public:
  // `sense` is the face's against the surface. The fins that are as they were in an earlier outline
  // of the loop, which must be on the same chart, take their traces from it.
  Outline(const LoopShape& loop, const std::shared_ptr<const Chart>& chart, bool sense,
          const Outline* earlier = nullptr);

  Tag LoopTag() const { return loop_; }
  LoopKind Kind() const { return kind_; }
  const std::vector<Trace>& Traces() const { return traces_; }
  const std::vector<UvLink>& Links() const { return links_; }

  // How often it goes round a closed direction, positive towards higher parameters.
  int Turns(ParamDir dir) const { return static_cast<int>(turns_[dir]); }
  bool Winds() const { return turns_ != Uv{}; }
  // The area of the parameter plane that it encloses, positive if the face lies inside. Its sign is
  // certain, its value only near. 0 if it winds.
  double SignedArea() const { return signedArea_; }
  // Of the samples and links; for an isolated vertex, its foot.
  const UvBox& SampleBox() const { return sampleBox_; }
  UvBox LooseBox() const;
  UvBox TightBox() const;

  // The mean of the other parameter along an outline that winds in `along`.
  double MeanLevel(ParamDir along) const;

  // Calls visit(from, to, trace, step) for each step of each trace, and with a null trace for each
  // link.
  template <class Visit>
  void ForEachStep(Visit&& visit) const {
    for (const Trace& trace : traces_) {
      for (int step = 0; step < trace.StepCount(); ++step) {
        visit(trace.Samples()[step].uv, trace.Samples()[step + 1].uv, &trace, step);
      }
    }
    for (const UvLink& link : links_) visit(link.from, link.to, nullptr, 0);
  }

  void Shift(Uv shift);
  // Takes what the traces of a copy of this outline, or of an earlier outline of its loop, have
  // worked out, where they lie just where these do; a copy that goes hands it over.
  void TakePointsFrom(const Outline& copy, bool copyGoes = false);

 private:
  void Join(const Chart& chart, bool sense);
  bool TurnChordBack(const Chart& chart);
  void Classify(const LoopShape& loop, const Chart& chart, bool sense);
  double AnticlockwiseArea() const;

  // A fin's traces as they were made, before they were moved to follow one another.
  struct FinTraces {
    Path fin;
    std::vector<Trace> traces;
  };

  Tag loop_;
  LoopKind kind_ = LoopKind::kFaulty;
  std::shared_ptr<const std::vector<FinTraces>> made_;  // shared by the copies
  std::vector<Trace> traces_;
  std::vector<UvLink> links_;
  Uv turns_;
  double signedArea_ = 0;
  UvBox sampleBox_;
};

// Visits the Gauss nodes of a part of a step, given by fractions of it. A null trace stands for a
// straight link.
void VisitGaussNodes(Uv from, Uv to, const Trace* trace, int step, Interval part, int nodeCount,
                     const OutlineVisitor& visit);

}  // namespace standin
