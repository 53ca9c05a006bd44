#include "modelling/replacement/reblend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/approximate/point_spline.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/derived_surfaces.h"
#include "geometry/extension.h"
#include "geometry/intersect/surface_surface.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"
#include "model/geom.h"
#include "modelling/blends/recognition.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

constexpr double kSmoothSine = 0.1;
// A side runs within 45 degrees of the direction in which the blend bends least.
constexpr double kLengthwiseCosine = 0.7;
constexpr int kGuideSteps = 16;
// Beyond the steps by which the centre's path runs on, a support that ends at its sides is run on
// by this many more.
constexpr int kRunOnSteps = 3;

Vec3 NormalNear(Face face, Vec3 position) {
  return face.Normal(ClosestPoint(*face.Surface(), position).uv);
}

// The edges along which the ball touches a neighbour's surface: one after the other in their loop,
// each path in its fin's direction.
struct Contact {
  Face support;
  std::vector<CurveUse> paths;
  std::vector<double> lengths;
  double length = 0;
  std::size_t order = 0;  // of its first fin among the fins of the face

  void Append(const Contact& next) {
    paths.insert(paths.end(), next.paths.begin(), next.paths.end());
    lengths.insert(lengths.end(), next.lengths.begin(), next.lengths.end());
    length += next.length;
  }

  // The point of the run that lies the given share of its length along.
  Vec3 PointAt(double fraction) const {
    double along = fraction * length;
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
      if (along <= lengths[i]) return paths[i].PointAt(lengths[i] > 0 ? along / lengths[i] : 0);
      along -= lengths[i];
    }
    const double last = lengths.back();
    return paths.back().PointAt(paths.size() == 1 || !(last > 0) ? fraction
                                                                 : std::min(along / last, 1.0));
  }

  Vec3 NearestTo(Vec3 point) const {
    Vec3 best = paths.front().Start();
    double least = kInfinity;
    for (const CurveUse& path : paths) {
      const CurvePoint foot = ClosestPoint(*path.curve, point, path.interval);
      if (foot.distance < least) {
        least = foot.distance;
        best = foot.point;
      }
    }
    return best;
  }

  // About `steps` points from one end of the run to the other. Each edge takes its share of the
  // steps, evenly in its parameter; one too short for a step is passed over, but the last point is
  // always the end of the run.
  std::vector<Vec3> Points(int steps) const {
    std::vector<Vec3> points{paths.front().PointAt(0)};
    bool atEnd = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const int share = paths.size() == 1 ? steps
                        : length > 0 ? static_cast<int>(std::round(steps * lengths[i] / length))
                                     : 0;
      atEnd = share > 0;
      if (!atEnd) continue;
      const std::vector<double> fractions = EvenParams({0, 1}, share);
      for (std::size_t k = 1; k < fractions.size(); ++k)
        points.push_back(paths[i].PointAt(fractions[k]));
    }
    if (!atEnd) {
      if (points.size() == 1) points.emplace_back();
      points.back() = paths.back().PointAt(1);
    }
    return points;
  }
};

// A side runs along the direction in which the face bends least, unless `anyWay`: a fillet round
// a pin thinner than its radius bends more along the pin's rim than across it.
std::optional<Contact> ContactAt(Fin fin, bool anyWay) {
  const CurveUse path = fin.Geometry();
  if (!path || !fin.Mate() || !fin.Mate().Face().SurfaceTag()) return std::nullopt;
  const Face face = fin.Face(), support = fin.Mate().Face();
  const Vec3 middle = path.PointAt(0.5);
  const SurfacePtr surface = face.Surface();
  const PrincipalCurvatures bend = surface->Curvatures(ClosestPoint(*surface, middle).uv);
  const bool isSmooth = Length(Cross(bend.normal, NormalNear(support, middle))) < kSmoothSine;
  const bool isLengthwise =
      std::abs(Dot(path.Tangent(path.ParamAt(0.5)), bend.directions[1])) > kLengthwiseCosine;
  if (support == face || !isSmooth || !(isLengthwise || anyWay)) return std::nullopt;
  const double length = fin.Edge().Length();
  return Contact{support, {path}, {length}, length};
}

// The runs of a loop's edges along one surface. Where a side is split into several edges, the ball
// rolls along all of them; a run that goes all round the loop is closed.
void AddRuns(Loop loop, std::size_t firstOrder, bool anyWay, std::vector<Contact>& runs) {
  const std::vector<Fin> fins = loop.Fins();
  std::vector<std::optional<Contact>> contacts;
  for (std::size_t i = 0; Fin fin : fins) {
    contacts.push_back(ContactAt(fin, anyWay));
    if (contacts.back()) contacts.back()->order = firstOrder + i;
    ++i;
  }
  const std::size_t count = fins.size();
  const auto continues = [&](std::size_t i) {  // the run of the fin before
    const std::optional<Contact>& before = contacts[(i + count - 1) % count];
    return contacts[i] && before &&
           before->support.SurfaceTag() == contacts[i]->support.SurfaceTag();
  };
  std::size_t start = 0;
  while (start < count && continues(start)) ++start;
  if (start == count) start = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t i = (start + k) % count;
    if (!contacts[i]) continue;
    if (k > 0 && continues(i)) {
      runs.back().Append(*contacts[i]);
    } else {
      runs.push_back(*contacts[i]);
    }
  }
}

// The longest run with each surface, longest first.
std::vector<Contact> ContactsOf(Face face, bool anyWay) {
  std::vector<Contact> all, longest;
  std::size_t order = 0;
  for (const Loop loop : face.Loops()) {
    AddRuns(loop, order, anyWay, all);
    order += loop.Fins().size();
  }
  std::ranges::stable_sort(all, std::less{}, &Contact::order);
  std::ranges::stable_sort(all, std::greater{}, &Contact::length);
  for (const Contact& contact : all) {
    const auto surfaceOf = [](const Contact& other) { return other.support.SurfaceTag(); };
    if (std::ranges::count(longest, surfaceOf(contact), surfaceOf) == 0) longest.push_back(contact);
  }
  return longest;
}

// How far the ball's centre lies in front of the supporting faces; negative for a convex blend.
double CentreHeight(const Contact& first, const Contact& second) {
  const Vec3 here = first.PointAt(0.5);
  const Vec3 opposite = second.NearestTo(here);
  const Vec3 turn = NormalNear(second.support, opposite) - NormalNear(first.support, here);
  return Dot(here - opposite, turn) / SquaredLength(turn);
}

// Where the ball's centre runs while it touches the contact.
std::vector<Vec3> CentresAlong(const Contact& contact, double height) {
  std::vector<Vec3> centres;
  for (const Vec3 point : contact.Points(kGuideSteps))
    centres.push_back(point + height * NormalNear(contact.support, point));
  return centres;
}

// How far the face reaches past a point in the given direction.
double ReachPast(Face face, Vec3 point, Vec3 direction) {
  double farthest = 0;
  for (Fin fin : face.Fins()) {
    if (const CurveUse path = fin.Geometry()) {
      for (const double fraction : EvenParams({0, 1}, kGuideSteps))
        farthest = std::max(farthest, Dot(path.PointAt(fraction) - point, direction));
    }
  }
  return farthest;
}

// The path of the centre, in even steps, running on at open ends so that the blend reaches the
// faces there: by a step, and as much further as the face itself reaches past the end of the
// contact, as it does where it is cut off at a slant, but by no more than the contact's length.
struct CentrePath {
  std::vector<Vec3> centres;
  double runOn = 0;  // the greatest length by which an end runs on
};

CentrePath CentrePathOf(Face face, const Contact& contact, double height) {
  CentrePath path{CentresAlong(contact, height)};
  std::vector<Vec3>& centres = path.centres;
  if (centres.size() < 2 || Distance(centres.front(), centres.back()) <= kLengthResolution)
    return path;
  const std::vector<Vec3> ends = {contact.PointAt(0), contact.PointAt(1)};
  for (const bool atEnd : {true, false}) {
    const Vec3 last = atEnd ? centres.back() : centres.front();
    const Vec3 previous = atEnd ? centres[centres.size() - 2] : centres[1];
    const double stepLength = Distance(last, previous);
    if (!(stepLength > 0)) continue;
    const double beyond = ReachPast(face, ends[atEnd ? 1 : 0], (last - previous) / stepLength);
    const double further = std::clamp(beyond / stepLength - 0.5, 0.0, double{kGuideSteps});
    const int steps = 1 + static_cast<int>(std::ceil(further));
    path.runOn = std::max(path.runOn, steps * stepLength);
    for (int k = 1; k <= steps; ++k) {
      const Vec3 next = (k + 1) * last - k * previous;
      if (atEnd) {
        centres.push_back(next);
      } else {
        centres.insert(centres.begin(), next);
      }
    }
  }
  return path;
}

// A conic section runs on round its circle only while it turns by less than half a turn, so its
// end spans are cut short first.
BSurfaceForm WithShortEndSpans(BSurfaceForm form, ParamDir dir) {
  const std::vector<double> breaks = form[dir].basis.Breaks();
  const std::size_t last = breaks.size() - 1;
  form = form.With(
      dir, WithKnots(form.Along(dir), {breaks[0] + 0.25 * (breaks[1] - breaks[0]),
                                       breaks[last] - 0.25 * (breaks[last] - breaks[last - 1])}));
  return form;
}

// A spline support, or a blend made before, may end where its face does, and the ball could then
// roll no further than the face. As a kernel does, such a surface is run on smoothly past its open
// sides by about `length`, or less where that cannot be done, which leaves it as it was over its
// own range. A blend's sections are conics, which run on round their own circles.
SurfacePtr RunOnPastSides(const SurfacePtr& support, double length) {
  if (const auto* offset = support->As<OffsetSurface>())
    return Offset(RunOnPastSides(offset->base, length), offset->distance);
  const auto* blend = support->As<BlendSurface>();
  const BSurface* spline = blend ? blend->chart.get() : support->As<BSurface>();
  if (!spline) return support;
  BSurfaceForm form = spline->form;
  constexpr Interval kNone{0, 0};
  std::array<Interval, 2> margins = {kNone, kNone};  // below and above the range, in u and in v
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = spline->Param(dir);
    if (!param.IsBounded() || param.IsClosed()) continue;
    const Interval across = spline->Param(Other(dir)).range;
    // By the slowest speed along the side, but never by more than the range itself.
    const auto margin = [&](double side) {
      double slowest = kInfinity;
      for (const double fraction : {0.1, 0.5, 0.9}) {
        const SurfaceJet jet = spline->Eval(UvAlong(dir, side, across.At(fraction)), 1);
        slowest = std::min(slowest, Length(dir == ParamDir::kU ? jet.du : jet.dv));
      }
      return std::min(param.range.Length(), length / slowest);
    };
    Interval& grown = margins[static_cast<int>(dir)];
    if (param.low == Bound::kOpen) grown.low = margin(param.range.low);
    if (param.high == Bound::kOpen) grown.high = margin(param.range.high);
    if (form.rational && form[dir].basis.degree <= 2 && grown != kNone)
      form = WithShortEndSpans(std::move(form), dir);
  }
  if (margins[0] == kNone && margins[1] == kNone) return support;
  const BSurfacePtr refined = MakeBSurface(std::move(form));
  for (double share = 1; share > 0.1; share *= 0.5) {
    UvBox box = spline->Range();
    for (const ParamDir dir : kParamDirs) {
      const Interval& grown = margins[static_cast<int>(dir)];
      box[dir] = {box[dir].low - share * grown.low, box[dir].high + share * grown.high};
    }
    if (BSurfacePtr longer = Extended(*refined, box, ExtensionShape::kSmooth)) return longer;
  }
  return support;
}

std::optional<Branch> SpineOf(const BlendSurface::Definition& blend,
                              const std::vector<Vec3>& centres) {
  const std::vector<double> params = EvenParams({0, 1}, static_cast<int>(centres.size()) - 1);
  return IntersectAlong(Offset(blend.supports[0], blend.offsets[0]),
                        Offset(blend.supports[1], blend.offsets[1]),
                        *SplineThrough(centres, params).curve, {0, 1});
}

// `blend` rolls on the supports run on past their sides; the surface made is kept on `supports`
// themselves.
SurfacePtr SurfaceAbout(const Branch& spine, BlendSurface::Definition blend,
                        const std::array<SurfacePtr, 2>& supports) {
  const double radius = std::abs(blend.offsets[0]);
  if (spine.curve->Kind() == CurveKind::kLine) {
    const double t = spine.interval.low;
    return std::make_shared<Cylinder>(Frame::About(spine.curve->Point(t), spine.curve->Tangent(t)),
                                      radius);
  }
  // A ball rolled round a circle sweeps a torus; round a small circle, one whose tube crosses its
  // axis.
  if (spine.curve->Kind() == CurveKind::kCircle) {
    const auto& circle = static_cast<const Circle&>(*spine.curve);
    if (circle.radius > kLengthResolution)
      return std::make_shared<Torus>(circle.frame, circle.radius, radius);
  }
  blend.spine = spine.curve;
  blend.stretch = spine.interval;
  const std::shared_ptr<const BlendSurface> rolled = BlendSurface::Make(blend);
  if (!rolled) return nullptr;
  blend.supports = supports;
  return std::make_shared<BlendSurface>(blend, rolled->chart);
}

// Between supports that lie the ball's diameter apart all along, such as two parallel planes,
// the centre runs where their offsets coincide, so no intersection gives its path: the centres
// themselves do, when they lie on a line or a circle.
SurfacePtr SurfaceBetweenParallels(const Contact& contact, double height) {
  const std::vector<Vec3> centres = CentresAlong(contact, height);
  const Vec3 first = centres.front(), middle = centres[centres.size() / 2], last = centres.back();
  const double radius = std::abs(height);
  const auto allWithin = [&](const auto& distanceOf) {
    return std::ranges::all_of(
        centres, [&](Vec3 centre) { return distanceOf(centre) <= kLengthResolution; });
  };
  const Vec3 chord = last - first, across = middle - first, normal = Cross(chord, across);
  if (Length(normal) <= kLengthResolution * Length(chord)) {
    const Vec3 direction = Unit(chord);
    if (!allWithin([&](Vec3 centre) { return Length(Across(centre - first, direction)); }))
      return nullptr;
    return std::make_shared<Cylinder>(Frame::About(first, chord), radius);
  }
  // The circle through three of the centres.
  const Vec3 toCentre = (SquaredLength(chord) * Cross(across, normal) +
                         SquaredLength(across) * Cross(normal, chord)) /
                        (2 * SquaredLength(normal));
  const Vec3 centre = first + toCentre;
  const double spineRadius = Length(toCentre);
  const Vec3 axis = Unit(normal);
  if (!(spineRadius > kLengthResolution) || !allWithin([&](Vec3 point) {
        const Vec3 offset = point - centre;
        return std::hypot(Dot(offset, axis), Length(Across(offset, axis)) - spineRadius);
      })) {
    return nullptr;
  }
  return std::make_shared<Torus>(Frame::About(centre, axis), spineRadius, radius);
}

// The ball rests on one face of each side of a blend that the face is found to be. Where the face
// also meets other faces smoothly, such as the next blend of its chain at a slanted end, or where
// it bends more along a side than across it, the lengthwise contacts are not those: then the
// longest contact with a face of each side is taken.
std::vector<Contact> OnSupports(Face face, std::vector<Contact> contacts, double tolerance) {
  BlendFinder finder(tolerance);
  const Blend* const blend = finder.Find(face);
  if (!blend) return contacts;
  const auto onSide = [](const std::vector<Face>& side) {
    return
        [&side](const Contact& contact) { return std::ranges::count(side, contact.support) > 0; };
  };
  if (contacts.size() == 2 && std::ranges::any_of(contacts, onSide(blend->unders[0])) &&
      std::ranges::any_of(contacts, onSide(blend->unders[1])))
    return contacts;
  const std::vector<Contact> all = ContactsOf(face, true);
  std::vector<Contact> onSupports;
  for (const std::vector<Face>& side : blend->unders) {
    const auto found = std::ranges::find_if(all, onSide(side));
    if (found == all.end()) return contacts;
    onSupports.push_back(*found);
  }
  if (onSupports[0].support.SurfaceTag() == onSupports[1].support.SurfaceTag()) return contacts;
  return onSupports;
}

}  // namespace

std::optional<FaceReplacement> Reblend(Face face, double radius, double tolerance) {
  if (!face.SurfaceTag()) return std::nullopt;
  const std::vector<Contact> contacts = OnSupports(face, ContactsOf(face, false), tolerance);
  if (contacts.size() != 2) return std::nullopt;
  const double measured = CentreHeight(contacts[0], contacts[1]);
  if (!std::isfinite(measured) || std::abs(measured) <= kLengthResolution) return std::nullopt;
  const double height = radius > 0 ? std::copysign(radius, measured) : measured;

  BlendSurface::Definition blend;
  std::vector<Tag> supports;
  for (const int side : {0, 1}) {
    const Face support = contacts[side].support;
    supports.push_back(support.SurfaceTag());
    blend.supports[side] = support.Surface();
    blend.offsets[side] = support.Sense() ? height : -height;
  }
  SurfacePtr surface;
  if (AreCoincident(*Offset(blend.supports[0], blend.offsets[0]),
                    *Offset(blend.supports[1], blend.offsets[1]))) {
    surface = SurfaceBetweenParallels(contacts[0], height);
  } else {
    const CentrePath path = CentrePathOf(face, contacts[0], height);
    const double step = contacts[0].length / kGuideSteps;
    BlendSurface::Definition rolling = blend;
    for (const int side : {0, 1}) {
      rolling.supports[side] =
          RunOnPastSides(blend.supports[side], path.runOn + kRunOnSteps * step);
    }
    if (const std::optional<Branch> spine = SpineOf(rolling, path.centres))
      surface = SurfaceAbout(*spine, rolling, blend.supports);
  }
  if (!surface) return std::nullopt;

  const Vec3 sample = contacts[0].PointAt(0.5);
  const Vec3 normal = surface->Normal(ClosestPoint(*surface, sample).uv);
  return FaceReplacement{face, CreateSurface(surface, supports),
                         Dot(normal, NormalNear(face, sample)) > 0};
}

double FarthestFrom(Face face, const Surface& surface) {
  double farthest = 0;
  const auto measure = [&](Vec3 point) {
    farthest = std::max(farthest, ClosestPoint(surface, point).distance);
  };
  if (const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face)) {
    for (const SurfacePoint& inside : trimmed->InteriorSamples()) measure(inside.point);
  }
  for (Fin fin : face.Fins()) {
    if (const CurveUse path = fin.Geometry()) {
      for (const double fraction : EvenParams({0, 1}, kGuideSteps)) measure(path.PointAt(fraction));
    }
  }
  return farthest;
}

}  // namespace standin
