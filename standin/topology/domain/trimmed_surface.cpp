#include "topology/domain/trimmed_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "geometry/derived_curves.h"
#include "geometry/extent.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"
#include "mesh/mesh.h"

namespace standin {
namespace {

constexpr int kInteriorSamplesPerSide = 6;

Tag FinOf(const Trace* trace) { return trace->Source().fin; }

bool Holds(const std::optional<Corner>& corner, Vec3 position, double reach) {
  return corner && Distance(corner->position, position) <= std::max(reach, corner->precision);
}

Tag LocateOnCorners(const Path& path, Vec3 position, double reach) {
  if (Holds(path.start, position, reach)) return path.start->vertex;
  return Holds(path.end, position, reach) ? path.end->vertex : 0;
}

bool IsOnCurve(const Path& path, Vec3 position, double reach) {
  return ClosestPoint(*path.curve, position, path.interval).distance <=
         std::max(reach, path.precision);
}

// Holds the fin, but need not be tight: a free-form curve gives the boxes of the pieces that its
// value keeps, which cost nothing once made, where the tight box costs a search in six
// directions.
Box BoxAround(const Path& fin) {
  const Curve& curve = *fin.curve;
  if (Untrimmed(curve).Kind() <= CurveKind::kEllipse || !curve.Range().Contains(fin.interval)) {
    return TightBox(curve, fin.interval);
  }
  Box box;
  for (const CurvePiece& piece : curve.Pieces().pieces) {
    if (piece.interval.Overlaps(fin.interval)) box.Add(piece.box);
  }
  return box;
}

}  // namespace

Foot NearestOnPath(const Path& path, Vec3 position) {
  const CurvePoint nearest = ClosestPoint(*path.curve, position, path.interval);
  Foot foot{nearest.distance, nearest.point, path.edge, nearest.t};
  for (const bool atEnd : {false, true}) {
    const std::optional<Corner>& corner = atEnd ? path.end : path.start;
    if (corner && Distance(path.PointAt(atEnd), nearest.point) <= kLengthResolution) {
      foot.holder = corner->vertex;
      break;
    }
  }
  return foot;
}

Tag LocateOnPath(const Path& path, Vec3 position, double reach) {
  if (const Tag vertex = LocateOnCorners(path, position, reach)) return vertex;
  return IsOnCurve(path, position, reach) ? path.edge : 0;
}

TrimmedSurface::TrimmedSurface(FaceShape shape, std::shared_ptr<const TrimmedSurface> earlier)
    : shape_(std::move(shape)) {
  for (const LoopShape& loop : shape_.loops) {
    if (loop.isolatedVertex) {
      isolatedVertices_.push_back(*loop.isolatedVertex);
      precision_ = std::max(precision_, loop.isolatedVertex->precision);
    }
    for (const Path& fin : loop.fins) {
      fins_.push_back(&fin);
      precision_ = std::max({precision_, fin.precision, fin.start ? fin.start->precision : 0});
    }
  }
  if (earlier) {
    domainSource_ = earlier->domain_ ? earlier : earlier->domainSource_;
    TakeFinValues(*earlier);
    TakeFaceValues(*earlier);
  }
}

const FaceDomain& TrimmedSurface::Domain() const {
  if (domain_) return *domain_;
  const bool sourceGoes = domainSource_.use_count() == 1;
  domain_.emplace(shape_, domainSource_ ? &*domainSource_->domain_ : nullptr, sourceGoes);
  domainSource_.reset();
  for (const Outline& outline : domain_->Outlines()) {
    for (const Trace& trace : outline.Traces()) tracesByFin_.push_back(&trace);
  }
  std::ranges::stable_sort(tracesByFin_, {}, FinOf);
  return *domain_;
}

// A fin's box and pieces are values of its path alone, and where two fins meet a value of their
// two paths: after an edit, only the fins that it changed are measured again.
void TrimmedSurface::TakeFinValues(const TrimmedSurface& earlier) {
  if (earlier.finBoxes_.empty() && earlier.finPieces_.empty()) return;
  std::unordered_map<Tag, int> earlierFins;
  for (int index = 0; index < std::ssize(earlier.fins_); ++index) {
    earlierFins.emplace(earlier.fins_[index]->fin, index);
  }
  // The index of each earlier fin that is still there unchanged, or -1.
  std::vector<int> now(earlier.fins_.size(), -1);
  for (int index = 0; index < std::ssize(fins_); ++index) {
    const auto known = earlierFins.find(fins_[index]->fin);
    if (known != earlierFins.end() && *earlier.fins_[known->second] == *fins_[index]) {
      now[known->second] = index;
    }
  }
  if (!earlier.finBoxes_.empty()) finBoxes_.resize(fins_.size());
  if (!earlier.finPieces_.empty()) finPieces_.resize(fins_.size());
  for (int before = 0; before < std::ssize(now); ++before) {
    const int index = now[before];
    if (index < 0) continue;
    if (!earlier.finBoxes_.empty()) finBoxes_[index] = earlier.finBoxes_[before];
    if (!earlier.finPieces_.empty()) finPieces_[index] = earlier.finPieces_[before];
  }
  // A pair whose order the edit turned round would have its meetings seen from the other fin.
  for (const auto& [pair, meetings] : earlier.finMeetings_) {
    const int first = now[pair.first], second = now[pair.second];
    if (first >= 0 && second > first) finMeetings_.emplace(std::pair{first, second}, meetings);
  }
  if (earlier.nearFinPairs_) TakeNearFinPairs(*earlier.nearFinPairs_, now);
}

// Boxes that the edit left as they were come near each other as they did, and the test of two
// paths that it left as they were keeps them as it did: only the pairs with a fin that it changed
// are looked for again, each changed fin's box against all the others. That costs less than the
// tree only for fewer changed fins than the tree has levels: after an edit of more, and after one
// that turned a pair round (the test was asked of its fins in the other order), the tree finds
// them all again.
void TrimmedSurface::TakeNearFinPairs(const std::vector<std::pair<int, int>>& earlierPairs,
                                      const std::vector<int>& now) {
  NearFinPairsTaken taken;
  std::vector<bool> isUnchanged(fins_.size(), false);
  for (const int index : now) {
    if (index >= 0) isUnchanged[index] = true;
  }
  const auto levels = static_cast<std::size_t>(std::bit_width(fins_.size()));
  for (int index = 0; index < std::ssize(fins_); ++index) {
    if (isUnchanged[index]) continue;
    if (taken.changed.size() == levels) return;
    taken.changed.push_back(index);
  }
  for (const auto& [before, beforeSecond] : earlierPairs) {
    const int first = now[before], second = now[beforeSecond];
    if (first < 0 || second < 0) continue;
    if (second < first) return;
    taken.unchanged.emplace_back(first, second);
  }
  nearFinPairsTaken_ = std::move(taken);
}

// The box, the measures and the inside samples of a face are values of its shape alone. A change
// to what the face is read from may leave the shape as it was (its surface, sense and every path of
// its boundary the same), and then they are taken over as the earlier value found them.
void TrimmedSurface::TakeFaceValues(const TrimmedSurface& earlier) {
  if (!(shape_ == earlier.shape_)) return;
  bounds_ = earlier.bounds_;
  interiorSamples_ = earlier.interiorSamples_;
  flux_ = earlier.flux_;
  roughFlux_ = earlier.roughFlux_;
  areaMoments_ = earlier.areaMoments_;
  perimeter_ = earlier.perimeter_;
}

UvBox TrimmedSurface::SearchBox() const {
  UvBox box = Domain().LooseUvBox();
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = Base().Param(dir);
    if (param.periodic) {
      box[dir].high = std::min(box[dir].high, box[dir].low + param.Period());
    } else if (param.IsClosed()) {
      if (!param.range.Contains(box[dir])) box[dir] = param.range;
    } else {
      box[dir] = {param.range.Clamp(box[dir].low), param.range.Clamp(box[dir].high)};
    }
  }
  return box.IsEmpty() ? Base().Range() : box;
}

bool TrimmedSurface::IsRuled() const {
  const SurfaceKind kind = Base().Kind();
  return !Domain().IsOpenEnded() &&
         (kind == SurfaceKind::kPlane || kind == SurfaceKind::kCylinder ||
          kind == SurfaceKind::kCone || kind == SurfaceKind::kSwept);
}

const Box& TrimmedSurface::Bounds() const {
  if (bounds_) return *bounds_;
  if (const auto* mesh = Base().As<Mesh>()) return bounds_.emplace(mesh->Tree().Bounds());
  Box box;
  for (const Path* fin : fins_) {
    box.Add(TightBox(*fin->curve, fin->interval));
    if (fin->start) box.Add(fin->start->position);
  }
  for (const Corner& corner : isolatedVertices_) box.Add(corner.position);
  for (const Pole* pole : Domain().CoveredPoles()) box.Add(pole->position);
  if (!IsRuled()) box.Add(TightBox(Base(), SearchBox()));
  return bounds_.emplace(box);
}

const Box& TrimmedSurface::FinBox(int index) const {
  if (finBoxes_.empty()) finBoxes_.resize(fins_.size());
  std::optional<Box>& box = finBoxes_[index];
  if (!box) {
    const Path& fin = *fins_[index];
    box = BoxAround(fin);
    if (fin.start) box->Add(fin.start->position);
  }
  return *box;
}

const BoxTree& TrimmedSurface::FinTree() const {
  if (finTree_) return *finTree_;
  std::vector<Box> boxes;
  boxes.reserve(fins_.size());
  for (int index = 0; index < std::ssize(fins_); ++index) boxes.push_back(FinBox(index));
  return finTree_.emplace(boxes);
}

const std::vector<std::pair<int, int>>& TrimmedSurface::NearFinPairs(
    const FinPairTest& keep) const {
  if (nearFinPairs_) return *nearFinPairs_;
  std::vector<std::pair<int, int>> pairs;
  if (nearFinPairsTaken_) {
    // The pairs that the tree would give: a box that it leaves out meets nothing, and two boxes
    // are near where it would pass them for the same slack.
    const double reach = std::nextafter(kLengthResolution, kInfinity);
    std::vector<const Box*> boxes(fins_.size());
    std::vector<bool> inTree(fins_.size()), isChanged(fins_.size(), false);
    for (int index = 0; index < std::ssize(fins_); ++index) {
      boxes[index] = &FinBox(index);
      inTree[index] =
          !boxes[index]->IsEmpty() && IsFinite(boxes[index]->low) && IsFinite(boxes[index]->high);
    }
    for (const int index : nearFinPairsTaken_->changed) isChanged[index] = true;
    pairs = std::move(nearFinPairsTaken_->unchanged);
    for (const int changed : nearFinPairsTaken_->changed) {
      if (!inTree[changed]) continue;
      for (int other = 0; other < std::ssize(fins_); ++other) {
        // A pair of changed fins is looked at from the lesser.
        if (other == changed || !inTree[other] || (isChanged[other] && other < changed) ||
            !(Distance(*boxes[changed], *boxes[other]) < reach)) {
          continue;
        }
        const auto [first, second] = std::minmax(changed, other);
        if (keep(*fins_[first], *fins_[second])) pairs.emplace_back(first, second);
      }
    }
    nearFinPairsTaken_.reset();
  } else {
    FinTree().ForEachOverlappingPair(FinTree(), kLengthResolution, [&](int first, int second) {
      if (first < second && keep(*fins_[first], *fins_[second])) {
        pairs.emplace_back(first, second);
      }
    });
  }
  std::ranges::sort(pairs);
  return nearFinPairs_.emplace(std::move(pairs));
}

const CurvePieces& TrimmedSurface::FinPieces(int index) const {
  if (finPieces_.empty()) finPieces_.resize(fins_.size());
  std::optional<CurvePieces>& pieces = finPieces_[index];
  if (!pieces) pieces = CutIntoPieces(*fins_[index]->curve, fins_[index]->interval);
  return *pieces;
}

const std::vector<CurveMeeting>& TrimmedSurface::FinMeetings(int first, int second,
                                                             const ZoneTest& passOver) const {
  const auto [known, isNew] = finMeetings_.try_emplace({first, second});
  if (isNew) {
    known->second = IntersectCurves(*fins_[first]->curve, FinPieces(first), *fins_[second]->curve,
                                    FinPieces(second), passOver);
  }
  return known->second;
}

const std::vector<SurfacePoint>& TrimmedSurface::InteriorSamples() const {
  if (interiorSamples_) return *interiorSamples_;
  std::vector<SurfacePoint> samples;
  for (const Uv uv : Domain().InteriorSamples(kInteriorSamplesPerSide)) {
    samples.push_back({uv, Domain().SurfaceChart().Point(uv), 0});
  }
  return interiorSamples_.emplace(std::move(samples));
}

const Flux& TrimmedSurface::VolumeFlux(bool rough) const {
  std::optional<Flux>& cached = rough ? roughFlux_ : flux_;
  if (cached) return *cached;
  const Chart& chart = Domain().SurfaceChart();
  const double sense = shape_.sense ? 1 : -1;
  Flux flux{.origin = chart.Point(SearchBox().Middle())};
  Domain().ForEachQuadratureNode(
      [&](Uv uv, double weight) {
        const SurfaceJet jet = chart.Eval(uv, 1);
        const Vec3 area = sense * weight * Cross(jet.du, jet.dv);
        flux.vectorArea += area;
        flux.moment += Dot(jet.point - flux.origin, area);
      },
      rough);
  return cached.emplace(flux);
}

const Moments& TrimmedSurface::AreaMoments() const {
  if (areaMoments_) return *areaMoments_;
  const Chart& chart = Domain().SurfaceChart();
  Moments moments{.origin = Base().Point(SearchBox().Middle())};
  Domain().ForEachQuadratureNode([&](Uv uv, double weight) {
    const SurfaceJet jet = chart.Eval(uv, 1);
    moments.Add(jet.point, weight * Length(Cross(jet.du, jet.dv)));
  });
  return areaMoments_.emplace(moments);
}

double TrimmedSurface::Perimeter() const {
  if (perimeter_) return *perimeter_;
  double length = 0;
  for (const Path* fin : fins_) length += ArcLength(*fin->curve, fin->interval);
  return perimeter_.emplace(length);
}

Foot TrimmedSurface::FootInFace(const SurfacePoint& point) const {
  const Uv uv = Domain().SurfaceChart().Nearest(point.uv, Domain().LooseUvBox().Middle());
  return {.distance = point.distance, .point = point.point, .holder = FaceTag(), .uv = uv};
}

Foot TrimmedSurface::NearestOnBoundary(Vec3 position, double reach) const {
  const Path* onFin = nullptr;
  Foot best = NearestOnBoundaryInSpace(position, reach, onFin);
  if (onFin) best.uv = UvOnFin(*onFin, best.t);
  return best;
}

Foot TrimmedSurface::NearestOnBoundaryInSpace(Vec3 position, double reach,
                                              const Path*& onFin) const {
  Foot best{.distance = reach};
  onFin = nullptr;
  FinTree().SearchNearest(position, reach, [&](int index) {
    const Foot foot = NearestOnPath(*fins_[index], position);
    if (foot.distance < best.distance) {
      best = foot;
      onFin = fins_[index];
    }
    return foot.distance;
  });
  for (const Corner& corner : isolatedVertices_) {
    const double distance = Distance(corner.position, position);
    if (distance >= best.distance) continue;
    best = {distance, corner.position, corner.vertex, 0, ClosestPoint(Base(), corner.position).uv};
    onFin = nullptr;
  }
  return best.distance < reach ? best : Foot{};
}

// If the surface is nearest outside the face, the face is nearest on its boundary or at a lesser
// minimum, which no analytic surface has.
Foot TrimmedSurface::Nearest(Vec3 position) const {
  const SurfacePoint nearest = Base().IsAnalytic() ? ClosestPoint(Base(), position)
                                                   : ClosestPoint(Base(), position, SearchBox());
  if (Domain().Contains(nearest.uv)) {
    Foot foot = FootInFace(nearest);
    // Only the holder counts: where it is a fin's, its parameters are not looked for.
    const Path* onFin = nullptr;
    const Foot onBoundary = NearestOnBoundaryInSpace(foot.point, kLengthResolution, onFin);
    if (onBoundary.holder) foot.holder = onBoundary.holder;
    return foot;
  }
  Foot best = NearestOnBoundary(position);
  if (Base().IsAnalytic() || best.distance <= nearest.distance + kLengthResolution) return best;

  const SurfacePatches& patches = Base().Patches();
  patches.tree.SearchNearest(position, best.distance, [&](int index) {
    const UvBox& patch = patches.patches[index].uvBox;
    const SurfacePoint local = ClosestPointFrom(Base(), position, patch.Middle(), patch);
    if (local.distance < best.distance - kLengthResolution && Domain().Contains(local.uv)) {
      best = FootInFace(local);
    }
    return best.distance;
  });
  return best;
}

Tag TrimmedSurface::LocateOnBoundary(Vec3 position, double reach) const {
  for (const Corner& corner : isolatedVertices_) {
    if (Holds(corner, position, reach)) return corner.vertex;
  }
  Tag vertex = 0;
  Tag edge = 0;
  FinTree().ForEachOverlap(Box::Around(position, std::max(reach, precision_)), [&](int index) {
    const Path& fin = *fins_[index];
    if (!vertex) vertex = LocateOnCorners(fin, position, reach);
    if (!vertex && !edge && IsOnCurve(fin, position, reach)) edge = fin.edge;
  });
  return vertex ? vertex : edge;
}

Tag TrimmedSurface::Locate(Uv uv) const {
  if (const Tag boundary = LocateOnBoundary(Domain().SurfaceChart().Point(uv))) return boundary;
  return Domain().Contains(uv) ? FaceTag() : 0;
}

// A spline can cover itself, as one made of a cylinder over more than a turn does, and then a
// position on it has a foot on each sheet, all as near: the face holds it if it holds any of them.
Tag TrimmedSurface::Locate(Vec3 position, double reach) const {
  if (const Tag boundary = LocateOnBoundary(position)) return boundary;
  const SurfacePoint foot = Base().IsAnalytic() ? ClosestPoint(Base(), position)
                                                : ClosestPoint(Base(), position, SearchBox());
  if (!(foot.distance <= reach)) return 0;
  if (const Tag holder = Locate(foot.uv)) return holder;
  if (Base().IsAnalytic()) return 0;
  const double asNear = foot.distance + kLengthResolution;
  bool isHeld = false;
  Base().Patches().tree.SearchNearest(position, asNear, [&](int index) {
    const UvBox& patch = Base().Patches().patches[index].uvBox;
    const SurfacePoint local = ClosestPointFrom(Base(), position, patch.Middle(), patch);
    isHeld = local.distance <= asNear && Domain().Contains(local.uv);
    return isHeld ? 0 : asNear;
  });
  return isHeld ? FaceTag() : 0;
}

std::span<const Trace* const> TrimmedSurface::TracesOf(Tag fin) const {
  Domain();
  return std::ranges::equal_range(tracesByFin_, fin, {}, FinOf);
}

Uv TrimmedSurface::UvOnFin(const Path& fin, double t) const {
  const std::span<const Trace* const> traces = TracesOf(fin.fin);
  if (traces.empty()) return ClosestPoint(Base(), fin.curve->Point(t)).uv;
  const auto miss = [&](const Trace* trace) { return std::abs(trace->Params().Clamp(t) - t); };
  return std::ranges::min(traces, {}, miss)->UvAt(t);
}

}  // namespace standin
