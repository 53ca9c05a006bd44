/*
 * Finds the nearest pair of points of two figures. FindSeparation walks pairs of elements through
 * both box trees, and PairSearch handles each pair by the kinds of its elements while it keeps the
 * best pair so far. Its least distance is shared by all methods: it starts at the reach, can only
 * fall, and lets later steps skip whatever cannot beat it. The search ends once a pair is near
 * enough.
 */
#include "topology/measure/separation.h"

#include <algorithm>

#include "geometry/closest_approach.h"
#include "geometry/extent.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// No pair of points can be shown to be nearer than this.
constexpr double kTouching = 1e-13;
constexpr int kMostProjections = 60;

// Looks for the nearest pair of points of two elements. Each method offers pairs; `swapped` says
// that its arguments come in the opposite order to the figures.
class PairSearch {
 public:
  // Starting at the reach means that only pairs nearer than it are ever recorded.
  PairSearch(double enough, double reach) : enough_(std::max(enough, kTouching)), least_(reach) {}

  double Least() const { return least_; }
  bool IsDone() const { return least_ <= enough_; }
  Vec3 First() const { return first_; }
  Vec3 Second() const { return second_; }

  // Puts the elements in the order corner, path, face, which is that of the variant's
  // alternatives, so six combinations are handled instead of nine.
  void Between(const Element& first, const Element& second) {
    if (first.index() > second.index()) {
      Ordered(second, first, true);
    } else {
      Ordered(first, second, false);
    }
  }

 private:
  void Ordered(const Element& lesser, const Element& greater, bool swapped) {
    if (const auto* corner = std::get_if<Corner>(&lesser)) {
      Offer(corner->position, NearestOn(greater, corner->position), swapped);
    } else if (const auto* path = std::get_if<Path>(&greater)) {
      PathToPath(std::get<Path>(lesser), *path, swapped);
    } else if (const auto* lesserPath = std::get_if<Path>(&lesser)) {
      PathToFace(*lesserPath, *std::get<TrimmedSurfacePtr>(greater), swapped);
    } else {
      FaceToFace(*std::get<TrimmedSurfacePtr>(lesser), *std::get<TrimmedSurfacePtr>(greater));
    }
  }

  void Offer(Vec3 a, Vec3 b, bool swapped) {
    const double distance = Distance(a, b);
    // Written as a negation so that a distance that is not a number is turned away too. An equal
    // distance does not replace the earlier pair.
    if (!(distance < least_)) return;
    least_ = distance;
    first_ = swapped ? b : a;
    second_ = swapped ? a : b;
  }

  void Offer(Vec3 a, const Foot& b, bool swapped) {
    // An infinite distance means that no foot was found, so its point must not be used.
    if (std::isfinite(b.distance)) Offer(a, b.point, swapped);
  }

  void PathToPath(const Path& a, const Path& b, bool swapped) {
    const auto approach = ClosestApproach(*a.curve, a.interval, *b.curve, b.interval);
    if (std::isfinite(approach.Distance())) {
      Offer(approach.first.point, approach.second.point, swapped);
    }
  }

  void PathToFace(const Path& path, const TrimmedSurface& face, bool swapped) {
    const Box box = TightBox(*path.curve, path.interval);
    if (IsDone() || Distance(box, face.Bounds()) >= least_) return;
    const auto approach =
        ClosestApproach(*path.curve, path.interval, face.Base(), face.SearchBox());
    // The surface extends beyond the face, so its distance is a lower bound for the face. If even
    // that is no improvement, the face has none to offer, and if the point found lies in the face,
    // the pair is final.
    if (!(approach.Distance() < least_)) return;
    if (face.Domain().Contains(approach.second.uv)) {
      Offer(approach.first.point, approach.second.point, swapped);
      return;
    }
    // The nearest point of the surface was trimmed away, so the boundary is tried next. Returning
    // the least distance narrows the search with every success.
    face.FinTree().SearchNearestPair(BoxTree({box}), least_, [&](int fin, int) {
      if (!IsDone()) PathToPath(path, *face.Fins()[fin], swapped);
      return least_;
    });
    // The inside is worth a search only if the fins have not already come within `enough_` of the
    // lower bound.
    if (least_ > approach.Distance() + enough_) PathToInterior(path, face, swapped);
  }

  // The lesser minima, where the path is nearest to the surface outside the face.
  void PathToInterior(Path path, const TrimmedSurface& face, bool swapped) {
    // The path is a copy, so it can be cut to the part that comes within the least distance of the
    // face's box; nothing beyond can improve the result.
    if (std::isfinite(least_)) {
      path.interval =
          Common(path.interval, RangeCovering(*path.curve, face.Bounds().Grown(least_)));
      if (path.interval.IsEmpty()) return;
    }
    for (const SurfaceMeeting& meeting :
         IntersectCurveWithSurface(*path.curve, path.interval, face.Base())) {
      if (face.Domain().Contains(meeting.uv)) {
        Offer(meeting.point, face.Base().Point(meeting.uv), swapped);
      }
    }
    if (IsDone()) return;

    // Offers each pair it evaluates, which is why the result of FindMinimum below can be ignored.
    const auto distanceAt = [&](double t) {
      const Vec3 point = path.curve->Point(t);
      const Foot foot = face.Nearest(point);
      Offer(point, foot, swapped);
      return foot.distance;
    };
    const std::vector<double> stations = path.Stations();
    const std::vector<double> params = Subdivided(stations, stations.size() == 2 ? 16 : 2);
    std::vector<double> distances;
    for (const double t : params) distances.push_back(distanceAt(t));
    const size_t best = std::ranges::min_element(distances) - distances.begin();
    // The neighbours of the best sample bracket the minimum: sample 5 is refined between 4 and 6,
    // and at either end of the path the bracket shrinks to a single step.
    FindMinimum(distanceAt,
                {params[best == 0 ? 0 : best - 1], params[std::min(best + 1, params.size() - 1)]});
  }

  void FaceToFace(const TrimmedSurface& a, const TrimmedSurface& b) {
    // The fins of both faces are tried, as the nearest pair often has a point on a boundary. In
    // the second call the path belongs to the second figure, hence the swap.
    for (const Path* fin : a.Fins()) PathToFace(*fin, b, false);
    for (const Path* fin : b.Fins()) PathToFace(*fin, a, true);
    const auto isFlatAndBounded = [](const TrimmedSurface& face) {
      return face.Base().Kind() == SurfaceKind::kPlane && face.IsRuled();
    };
    // Two bounded flat faces have a nearest pair with a point on a boundary: where they cross,
    // their common segment ends at a fin, and where they are parallel, the pair can slide until it
    // reaches one.
    if (IsDone() || (isFlatAndBounded(a) && isFlatAndBounded(b))) return;

    const auto approach = ClosestApproach(a.Base(), a.SearchBox(), b.Base(), b.SearchBox());
    if (!(approach.Distance() < least_)) return;
    if (a.Domain().Contains(approach.first.uv) && b.Domain().Contains(approach.second.uv)) {
      Offer(approach.first.point, approach.second.point, false);
      return;
    }
    ProjectBackAndForth(a, b);
  }

  // Finds a lesser minimum between the insides, from the most promising sample.
  void ProjectBackAndForth(const TrimmedSurface& a, const TrimmedSurface& b) {
    Foot onB;
    for (const SurfacePoint& sample : a.InteriorSamples()) {
      const Foot foot = b.Nearest(sample.point);
      if (foot.distance < onB.distance) onB = foot;
    }
    // Each projection goes to the nearest point of the other face, so the distance shrinks towards
    // a minimum near the starting sample. The loop ends when a round gains less than kTouching;
    // without any usable sample it does not start.
    for (int i = 0; i < kMostProjections && std::isfinite(onB.distance) && !IsDone(); ++i) {
      const double before = onB.distance;
      const Vec3 onA = a.Nearest(onB.point).point;
      onB = b.Nearest(onA);
      Offer(onA, onB, false);
      if (onB.distance > before - kTouching) break;
    }
  }

  double enough_;
  double least_;
  Vec3 first_, second_;
};

// Works out the foot again to learn its place on the element, then puts in the distance of the
// search so that both hits of a separation agree exactly.
Figure::Hit HitAt(const Figure& figure, int element, Vec3 point, double distance) {
  Foot foot = NearestOn(figure.Elements()[element], point);
  foot.distance = distance;
  return {foot, element};
}

}  // namespace

Separation FindSeparation(const Figure& first, const Figure& second, double enough, double reach) {
  PairSearch search(enough, reach);
  int firstElement = -1;
  int secondElement = -1;
  first.Tree().SearchNearestPair(second.Tree(), reach, [&](int i, int j) {
    const double before = search.Least();
    search.Between(first.Elements()[i], second.Elements()[j]);
    // The elements are noted only when the least distance has fallen, so they match the points
    // held by the search.
    if (search.Least() < before) {
      firstElement = i;
      secondElement = j;
    }
    // A bound of 0 leaves the trees nothing nearer to look for.
    return search.IsDone() ? 0 : search.Least();
  });
  if (firstElement < 0) return {};
  return {HitAt(first, firstElement, search.First(), search.Least()),
          HitAt(second, secondElement, search.Second(), search.Least())};
}

}  // namespace standin
