// Whether MND_GEOM_heal heals the B-curves and B-surfaces of each solid, and the spline forms of
// its analytic faces and edges, once each is damaged in turn in one of six ways (creases of 0.05
// and 0.5 rad, a row of control points collapsed at a side and inside, two knots 5e-11 apart, a
// fold). A case counts only when the check sees its damage: the geometry check, and for a crease
// the kernel's G1 search, which is the continuity check that faces and edges are given. It is
// healed when the call succeeds with geometry that checks clean, lies within 1e-5 m of the
// undamaged geometry away from the damage, and covers the undamaged geometry to 1e-5 m wherever
// the damage did not move it, both measured at even samples and in every knot span of the geometry
// sampled. A returned geometry damages when it has a fault that the damaged one did not have.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <mendrix/heal.h>
#include <vormel/attach.h>
#include <vormel/bform.h>
#include <vormel/bspline.h>
#include <vormel/curve.h>
#include <vormel/entity.h>
#include <vormel/geom_defects.h>
#include <vormel/memory.h>
#include <vormel/range.h>
#include <vormel/surface.h>

#include "corpus/command.h"
#include "support/corpus/spline_form.h"
#include "support/geometry.h"
#include "support/geometry_damage.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

using support::GeometryDamage;

constexpr unsigned kSeed = 20261230;
constexpr double kFaithful = 1e-5;
// Where the damaged geometry still agrees with the undamaged one.
constexpr double kUntouched = 1e-9;
constexpr int kCurveSamples = 101, kSurfSamples = 13;
// The least number of steps into which each knot span is cut for the samples.
constexpr int kSpanSteps = 4;
// The token under which a G1 break is counted with the check's faults.
constexpr int kNotG1 = MX_FAULT_not_g1;

// The tokens of the faults that the check finds, with kNotG1 for a crease.
std::set<int> FaultsOf(MX_GEOM_t geom) {
  const MX_GEOM_check_o_t options{.o_t_version = 3,
                                  .max_faults = 20,
                                  .geometry = MX_CHECK_geometry_thorough,
                                  .scope = MX_CHECK_scope_default,
                                  .detail = MX_CHECK_detail_fine};
  int count = 0;
  MX_FAULT_record_t* faults = nullptr;
  std::set<int> tokens;
  if (MX_GEOM_check(geom, &options, &count, &faults) != MX_ERROR_none) {
    tokens.insert(MX_FAULT_corrupt);
  }
  for (int i = 0; i < count; ++i) tokens.insert(faults[i].token);
  if (faults != nullptr) MX_MEMORY_free(faults);
  int breaks = 0, vBreaks = 0;
  double *found = nullptr, *vFound = nullptr;
  const MX_CLASS_t geomClass = support::ClassOf(geom);
  if (geomClass == MX_CLASS_bcurve) {
    if (MX_BCURVE_find_g1_discontinuity(geom, &breaks, &found) == MX_ERROR_none && breaks > 0)
      tokens.insert(kNotG1);
  } else if (geomClass == MX_CLASS_bsurf) {
    if (MX_BSURF_find_g1_discontinuity(geom, &breaks, &found, &vBreaks, &vFound) == MX_ERROR_none &&
        breaks + vBreaks > 0)
      tokens.insert(kNotG1);
  }
  if (found != nullptr) MX_MEMORY_free(found);
  if (vFound != nullptr) MX_MEMORY_free(vFound);
  return tokens;
}

std::string Listed(const std::set<int>& tokens) {
  std::string text;
  for (const int token : tokens) text += (text.empty() ? "" : ",") + std::to_string(token);
  return text;
}

// Sample points of a curve or surface, at their parameters (a curve's in u), each with the damaged
// geometry's point there.
struct Sample {
  MX_UV_t at;
  MX_VECTOR_t undamaged, damaged;
};

// The parameters at which a curve or one direction of a surface is sampled: evenly over
// [low, high], and every knot span inside it cut into as many steps as the degree, at least
// kSpanSteps, so that no stretch between samples is longer than a share of its span, however short
// the span is.
std::vector<double> SampleParameters(double low, double high, int evenSteps, int degree,
                                     const std::vector<double>& knots) {
  std::vector<double> parameters;
  for (int k = 0; k <= evenSteps; ++k) parameters.push_back(low + (high - low) * k / evenSteps);
  const int spanSteps = std::max(kSpanSteps, degree);
  for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
    const double start = std::max(low, knots[k]), end = std::min(high, knots[k + 1]);
    for (int step = 1; step < spanSteps && start < end; ++step)
      parameters.push_back(start + (end - start) * step / spanSteps);
    if (low < knots[k] && knots[k] < high) parameters.push_back(knots[k]);
  }
  std::ranges::sort(parameters);
  parameters.erase(std::ranges::unique(parameters).begin(), parameters.end());
  return parameters;
}

// The points of a surface at each pair of the parameters, u varying fastest.
std::vector<MX_VECTOR_t> GridOf(MX_GEOM_t surf, const std::vector<double>& us,
                                const std::vector<double>& vs) {
  std::vector<MX_VECTOR_t> points(us.size() * vs.size());
  if (MX_SURF_eval_grid(surf, static_cast<int>(us.size()), us.data(), static_cast<int>(vs.size()),
                        vs.data(), 0, 0, MX_LOGICAL_false, points.data()) != MX_ERROR_none) {
    for (std::size_t j = 0; j < vs.size(); ++j) {
      for (std::size_t i = 0; i < us.size(); ++i)
        points[j * us.size() + i] = support::SurfPoint(surf, {us[i], vs[j]});
    }
  }
  return points;
}

// The samples of the undamaged geometry, or of a healed one given as both.
std::vector<Sample> SamplesOf(MX_GEOM_t undamaged, MX_GEOM_t damaged) {
  std::vector<Sample> samples;
  const MX_CLASS_t geomClass = support::ClassOf(undamaged);
  MX_LOGICAL_t isCurve = MX_LOGICAL_false;
  if (MX_ENTITY_is_curve(undamaged, &isCurve) == MX_ERROR_none && isCurve) {
    const MX_INTERVAL_t interval = support::CurveInterval(undamaged);
    support::BCurveData data;
    if (geomClass == MX_CLASS_bcurve) data = support::DataOf(undamaged);
    for (const double t :
         SampleParameters(interval.low, interval.high, kCurveSamples, data.degree, data.knots)) {
      const MX_VECTOR_t point = support::CurvePoint(undamaged, t);
      samples.push_back(
          {{t, 0}, point, damaged == undamaged ? point : support::CurvePoint(damaged, t)});
    }
    return samples;
  }
  const MX_UVBOX_t box = support::SurfBox(undamaged);
  support::BSurfData data;
  if (geomClass == MX_CLASS_bsurf) data = support::BSurfDataOf(undamaged);
  const std::vector<double> us =
      SampleParameters(box.umin, box.umax, kSurfSamples, data.uDegree, data.uKnots);
  const std::vector<double> vs =
      SampleParameters(box.vmin, box.vmax, kSurfSamples, data.vDegree, data.vKnots);
  const std::vector<MX_VECTOR_t> points = GridOf(undamaged, us, vs);
  const std::vector<MX_VECTOR_t> moved = damaged == undamaged ? points : GridOf(damaged, us, vs);
  for (std::size_t i = 0; i < us.size(); ++i) {
    for (std::size_t j = 0; j < vs.size(); ++j) {
      const std::size_t k = j * us.size() + i;
      samples.push_back({{us[i], vs[j]}, points[k], moved[k]});
    }
  }
  return samples;
}

// The steps of a descent towards a position.
constexpr int kDescentSteps = 8;

// A geometry with its parameter range.
class Measured {
 public:
  explicit Measured(MX_GEOM_t geom) : geom_(geom) {
    MX_LOGICAL_t isCurve = MX_LOGICAL_false;
    curve_ = MX_ENTITY_is_curve(geom, &isCurve) == MX_ERROR_none && isCurve;
    if (curve_) {
      const MX_INTERVAL_t interval = support::CurveInterval(geom);
      box_ = {interval.low, 0, interval.high, 0};
    } else {
      box_ = support::SurfBox(geom);
    }
  }

  // The distance of the point from the geometry where it is more than kFaithful, else at most
  // kFaithful.
  double Gap(MX_VECTOR_t point, MX_UV_t at) const {
    const double bound = Bound(point, at);
    return bound <= kFaithful ? bound : support::DistanceTo(geom_, point);
  }

  // The distance of the point from the geometry's own point at the parameters, where it has them,
  // which bounds the distance from above and spares the search where it lies within kFaithful, as
  // on a copy or on a piece cut from the geometry that the point was sampled on; else infinity.
  double Bound(MX_VECTOR_t point, MX_UV_t at) const {
    if (at.u < box_.umin || box_.umax < at.u || (!curve_ && (at.v < box_.vmin || box_.vmax < at.v)))
      return INFINITY;
    const MX_VECTOR_t own =
        curve_ ? support::CurvePoint(geom_, at.u) : support::SurfPoint(geom_, at);
    return support::space::Distance(own, point);
  }

  // Whether a descent towards the point from the parameters, or else from where the last descent
  // ended, reaches a point of the geometry less than the distance from it.
  bool Near(MX_VECTOR_t point, MX_UV_t at, double distance) const {
    const auto within = [&](MX_UV_t, MX_VECTOR_t own) {
      return support::space::Distance(own, point) < distance;
    };
    return Descend(point, Clamped(at), within) || Descend(point, last_, within);
  }

  // Steps from the parameters towards the point of the geometry nearest the position by Newton's
  // method, and hands each point reached, with its parameters, to `reached` until that answers
  // true; false if it never does.
  template <class Reached>
  bool Descend(MX_VECTOR_t position, MX_UV_t at, Reached&& reached) const {
    using namespace support::space;
    for (int step = 0; step < kDescentSteps; ++step) {
      MX_VECTOR_t values[3];
      if ((curve_ ? MX_CURVE_eval(geom_, at.u, 1, values)
                  : MX_SURF_eval(geom_, at, 1, 1, MX_LOGICAL_true, values)) != MX_ERROR_none)
        return false;
      last_ = at;
      if (reached(at, values[0])) return true;
      const Vector off = position - values[0];
      MX_UV_t next = at;
      if (curve_) {
        const double square = Dot(values[1], values[1]);
        if (square == 0) return false;
        next.u += Dot(off, values[1]) / square;
      } else {
        const double uu = Dot(values[1], values[1]), uv = Dot(values[1], values[2]),
                     vv = Dot(values[2], values[2]), determinant = uu * vv - uv * uv;
        if (determinant <= 0) return false;
        const double ou = Dot(off, values[1]), ov = Dot(off, values[2]);
        next.u += (vv * ou - uv * ov) / determinant;
        next.v += (uu * ov - uv * ou) / determinant;
      }
      next = Clamped(next);
      if (next.u == at.u && next.v == at.v) return false;
      at = next;
    }
    return false;
  }

  MX_GEOM_t Geom() const { return geom_; }
  bool IsCurve() const { return curve_; }
  // The nearest parameters inside the range.
  MX_UV_t Clamped(MX_UV_t at) const {
    return {std::clamp(at.u, box_.umin, box_.umax),
            curve_ ? 0 : std::clamp(at.v, box_.vmin, box_.vmax)};
  }

 private:
  MX_GEOM_t geom_;
  bool curve_ = false;
  MX_UVBOX_t box_{};
  mutable MX_UV_t last_{};
};

// Only a distance beyond kFaithful is reported, so the first geometry within it will do, and the
// bounds of all are tried before any is searched.
double DistanceToAny(const std::vector<Measured>& geoms, MX_VECTOR_t point, MX_UV_t at) {
  for (const Measured& geom : geoms) {
    const double bound = geom.Bound(point, at);
    if (bound <= kFaithful) return bound;
  }
  double nearest = INFINITY;
  for (const Measured& geom : geoms) {
    nearest = std::min(nearest, support::DistanceTo(geom.Geom(), point));
    if (nearest <= kFaithful) break;
  }
  return nearest;
}

// The point of the geometry nearest the position, with its parameters; false if there is none.
bool Nearest(MX_GEOM_t geom, MX_VECTOR_t position, MX_RANGE_record_t& record) {
  const MX_GEOM_range_vector_o_t options{.o_t_version = 2};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  return MX_GEOM_range_vector(geom, position, &options, &result, &record) == MX_ERROR_none &&
         result == MX_RANGE_found;
}

MX_VECTOR_t PointAt(MX_GEOM_t geom, const double (&parameters)[2]) {
  return support::ClassOf(geom) == MX_CLASS_bsurf
             ? support::SurfPoint(geom, {parameters[0], parameters[1]})
             : support::CurvePoint(geom, parameters[0]);
}

// The damaged geometry beside the undamaged one, which tells whether the place of the damaged
// geometry nearest a position is one that the damage moved. Where the damage left the geometry in
// place, within kUntouched, a point of it lies at least the position's distance from the undamaged
// geometry less kUntouched from the position. So a moved point nearer than that shows that the
// nearest place is moved, and only where none is found near the position is the whole damaged
// geometry searched.
class Damage {
 public:
  Damage(MX_GEOM_t undamaged, MX_GEOM_t damaged, const std::vector<Sample>& samples)
      : undamaged_(undamaged), damaged_(damaged), measured_(damaged) {
    for (const Sample& sample : samples) {
      if (support::space::Distance(sample.undamaged, sample.damaged) > kUntouched)
        moved_.push_back(sample);
    }
  }

  // Whether a point of the damaged geometry lies within kFaithful less kUntouched of the position,
  // sampled at the given parameters. Then the position lies within kFaithful of the undamaged
  // geometry, or the nearest place of the damaged one is moved, since an unmoved one would lie at
  // least the position's distance from the undamaged geometry less kUntouched from it.
  bool IsBeside(MX_VECTOR_t position, MX_UV_t at) const {
    return measured_.Near(position, at, kFaithful - kUntouched);
  }

  // Whether the point of the damaged geometry nearest the position was moved by the damage, for a
  // position `gap` from the undamaged geometry and sampled at the given parameters.
  bool IsAt(MX_VECTOR_t position, double gap, MX_UV_t at) const {
    if (!moved_.empty()) {
      const double within = gap - kUntouched;
      if (Descends(position, within, measured_.Clamped(at))) return true;
      const Sample* nearest = &moved_.front();
      for (const Sample& sample : moved_) {
        if (support::space::Distance(sample.damaged, position) <
            support::space::Distance(nearest->damaged, position))
          nearest = &sample;
      }
      if (support::space::Distance(nearest->damaged, position) < within ||
          Descends(position, within, nearest->at))
        return true;
    }
    MX_RANGE_record_t record{};
    return Nearest(damaged_, position, record) &&
           support::space::Distance(PointAt(damaged_, record.end.parameters),
                                    PointAt(undamaged_, record.end.parameters)) > kUntouched;
  }

 private:
  // Whether a descent from the parameters towards the position meets a moved point of the damaged
  // geometry within the distance of it.
  bool Descends(MX_VECTOR_t position, double within, MX_UV_t at) const {
    return measured_.Descend(position, at, [&](MX_UV_t reached, MX_VECTOR_t point) {
      return support::space::Distance(point, position) < within && Moved(reached, point);
    });
  }

  bool Moved(MX_UV_t at, MX_VECTOR_t damagedPoint) const {
    const MX_VECTOR_t undamagedPoint = measured_.IsCurve() ? support::CurvePoint(undamaged_, at.u)
                                                           : support::SurfPoint(undamaged_, at);
    return support::space::Distance(undamagedPoint, damagedPoint) > kUntouched;
  }

  MX_GEOM_t undamaged_, damaged_;
  Measured measured_;
  std::vector<Sample> moved_;
};

// What keeps the healed geometry from being faithful, or an empty text: a stretch of the undamaged
// geometry that the damage did not move and that no healed geometry covers, or a healed point away
// from the damage that lies off the undamaged geometry.
std::string Unfaithful(MX_GEOM_t undamaged, MX_GEOM_t damaged,
                       const std::vector<MX_GEOM_t>& healed) {
  const std::vector<Measured> measured(healed.begin(), healed.end());
  const std::vector<Sample> samples = SamplesOf(undamaged, damaged);
  double uncovered = 0;
  for (const Sample& sample : samples) {
    if (support::space::Distance(sample.undamaged, sample.damaged) > kUntouched) continue;
    uncovered = std::max(uncovered, DistanceToAny(measured, sample.undamaged, sample.at));
  }
  const Measured sound(undamaged);
  const Damage damage(undamaged, damaged, samples);
  double astray = 0;
  for (const MX_GEOM_t geom : healed) {
    for (const Sample& sample : SamplesOf(geom, geom)) {
      const MX_VECTOR_t point = sample.undamaged;
      if (sound.Bound(point, sample.at) <= kFaithful || damage.IsBeside(point, sample.at)) continue;
      const double gap = sound.Gap(point, sample.at);
      // Only the greatest gap away from the damage is reported.
      if (gap <= std::max(kFaithful, astray) || damage.IsAt(point, gap, sample.at)) continue;
      astray = gap;
    }
  }
  char text[96] = "";
  if (uncovered > kFaithful) std::snprintf(text, sizeof text, " uncovered %.1e", uncovered);
  if (astray > kFaithful) {
    std::snprintf(text + std::char_traits<char>::length(text),
                  sizeof text - std::char_traits<char>::length(text), " astray %.1e", astray);
  }
  return text;
}

constexpr const char* kCloseKnots =
    "the check calls knots 1e-10 or less apart faulty, and no step of the geometry heal removes "
    "or merges knots: the smoothing acts only at G1 discontinuities, the cure only at crossings "
    "and collapsed sides, the closing only at a seam, the rebuilds only at degeneracies and the "
    "repairs only at corrupt data and weights, so every step answers that it has nothing to do; "
    "close knots are mended only on edges and faces, by cutting the curve at a close knot at its "
    "end or the surface at the isoparameter. So the heal hands back a copy, which keeps the knots "
    "and still checks faulty, and the output drops it. (Three closed geometries, a B-curve and a "
    "B-surface of Bottom/1 and a B-surface of MODERN_Sink_1/1, end otherwise: their closing step "
    "tries to make them periodic, none of its tries comes within the tolerance or checks as well, "
    "so it fails and the call answers 9103.) Nothing here makes a new curve or surface, "
    "so a kernel that refused or merged close knots at creation while its close-knots setting is "
    "off, as it is throughout the heal, would change nothing either";

// A geometry of the solid and what it is.
struct Subject {
  MX_GEOM_t geom = MX_ENTITY_null;
  std::string what;
};

// The B-curves of the solid's edges, the B-surfaces of its faces, and spline forms of its analytic
// curves and surfaces.
std::vector<Subject> SubjectsOf(MX_BODY_t body) {
  std::vector<Subject> subjects;
  std::set<MX_GEOM_t> seen;
  const auto take = [&](MX_GEOM_t geom, const char* what) {
    if (geom != MX_ENTITY_null && seen.insert(geom).second) subjects.push_back({geom, what});
  };
  for (const MX_EDGE_t edge : support::Edges(body)) {
    const MX_CURVE_t curve = support::CurveOf(edge);
    if (curve == MX_ENTITY_null) continue;
    const MX_CLASS_t curveClass = support::ClassOf(curve);
    if (curveClass == MX_CLASS_bcurve) {
      take(curve, "bcurve");
    } else if (curveClass == MX_CLASS_line || curveClass == MX_CLASS_circle ||
               curveClass == MX_CLASS_ellipse) {
      MX_INTERVAL_t interval{};
      if (MX_EDGE_find_interval(edge, &interval) != MX_ERROR_none) continue;
      take(support::CurveAsSpline(curve, interval), "spline curve");
    }
  }
  for (const MX_FACE_t face : support::Faces(body)) {
    if (support::ClassOf(support::SurfOf(face)) == MX_CLASS_bsurf)
      take(support::SurfOf(face), "bsurf");
  }
  for (const auto& [face, splined] : support::GiveAnalyticFacesSplines(body).faces) {
    take(support::SurfOf(face), "spline surf");
  }
  return subjects;
}

void Delete(const std::vector<MX_GEOM_t>& geoms) {
  for (const MX_GEOM_t geom : geoms) {
    MX_LOGICAL_t exists = MX_LOGICAL_false;
    if (MX_ENTITY_is(geom, &exists) == MX_ERROR_none && exists) MX_ENTITY_delete(1, &geom);
  }
}

constexpr const char* kFoldedCurve =
    "the loop is cut out by trying a cut one tolerance, in parameter, either side of the "
    "crossing, and only when the parts before and after the cut meet exactly twice; they are "
    "trimmed at the first meeting along the part before the cut and joined. In the cases "
    "measured (1550): where the loop is cut out (1162), the loop cut ends, as it always does, by "
    "rounding every G1 corner of the curve with the angle limit pi and no tolerance, the corners "
    "at the ends of the fold among them, and so moves the curve there 1e-5 to 1e-4 off the sound "
    "one; where the curve moves less than a resolution over that tolerance (153), the crossing "
    "lies at the cut's own end, so both meetings lie there on the part before the cut and the "
    "first is the cut itself, which trims nothing, and the join gives the whole curve back; on "
    "closed curves the parts also meet at the closing point, which makes three meetings (40), "
    "or, where the cut misses the loop, two that are the closing point and the cut (194), so that "
    "again the join gives the whole curve back. Then the loop stays and the output drops the "
    "curve that still crosses itself. One more (Bottom/1 spline curve 246) is taken by the cure's "
    "first try, which replaces the whole curve by a spline through even samples: the fit puts "
    "them in order again as points of unknown order, chaining thin runs of them, which re-pairs "
    "the four arms at the crossing, and is held to its samples alone, so it turns hairpins there "
    "and lies 1.7e-4 m off the curve that it replaces and 1.9e-5 m off the sound one away from "
    "the fold. The 33 others so taken (1e-6 to 2.5e-4 m off the curve replaced) count as healed, "
    "as they depart from it only where the fold moved it; at a hundredth of the size 18 of the "
    "172 misses are of this kind, up to 3.1e-5 m off the sound curve";
constexpr const char* kCollapsedRow =
    "a row moved onto its neighbour leaves a degeneracy whose control points already coincide, "
    "so the rebuild, which merges the points about it, has nothing to move and does nothing. In "
    "the cases measured: mostly (516 of 654) the lofter's first sections run along the damaged "
    "direction, each with the two coincident points, so the kernel's loft, which tests no shape, "
    "gives the same coincident rows; the lofter keeps the first loft that the kernel makes, and "
    "its check refuses it (where the sections run across the row the loft passes). On "
    "B-surfaces of a degree above 3 (108) the conversion to cubic, which the heal takes without "
    "a check and without a loft after it, gives a faulty surface: in 107, all of degree 2 in the "
    "damaged direction, it parts the points but keeps the place where the surface stands still "
    "across the row, and the check finds it crossing itself there, rightly: the conversion is a "
    "cubic fit in both directions, and along the row it steps back (by 3e-11 to 3e-4 m, in every "
    "one of the 108), so its normal turns over. A conversion that raised the degree 2 exactly "
    "would keep the standing still as coincident points, which is the same fault. 27 lofts across "
    "the row follow that place within the tolerance and fail the check too, and 12 that pass the "
    "check smooth it and so lie 1.1e-6 to 6.1e-6 m off the surface on its knot grid, over the "
    "tolerance, and are refused. The output drops what is left";
constexpr const char* kCollapsedSide =
    "shrinking a side about its middle moves its end points along the neighbouring sides. In the "
    "cases measured (55): mostly (39) a neighbouring side was a pole, whose corner is pulled "
    "away from it, by up to half the side, and no step mends that; the short side is collapsed "
    "onto one point, but the neighbouring side, now a point and a row of points that coincide, "
    "stays degenerate, so the loft or conversion that follows gives a faulty surface and the "
    "output drops it (or the strip next to it, of a surface split at its creases). Where the "
    "opposite side is a pole (5), that side, already a point, is the one collapsed, since the "
    "short sides count only where no side is a point, and the lofter does not loft two sides "
    "that are points. Where the side was long (9), pulling it into its middle folds the surface "
    "beside it, which the check finds before the heal and which every step follows within the "
    "tolerance. In 2 on spline forms (Top/1 spline surf 951 and 957) the surface that the heal "
    "makes folds between two samples of the coarse grid, which has few a span on a surface of "
    "many spans; the finer grid of the spans whose net leaves room for a fold finds it, so the "
    "output drops it";
constexpr const char* kCollapsedCurve =
    "the smoothing of the heal rounds the corner that the collapsed points make and moves the "
    "curve 1e-5 to 1e-4 off the damaged one (3.5e-5 in the case traced): its tolerance bounds the "
    "move at the corner only, and its second pass rounds the corners still left at full size";
constexpr const char* kCreaseOfArc =
    "on the spline form of a circle, rational and quadratic with double knots, the turned control "
    "point of the crease also turns the tangent at the far end of its span, a second crease of "
    "about the same angle at the next knot; no cut of that corner keeps within the tolerance of "
    "1e-6, so the second pass of the smoothing rounds it at full size and moves the curve 1e-5 to "
    "1e-4 m there (Pump_TopCover/1 spline curve 6, crease 0.05: 1.3e-4 m), as with collapsed "
    "points of curves";
constexpr const char* kCreaseCrossing =
    "the span after the crease crosses itself: on spline forms whose knots are double (rational "
    "quadrics) with a crease of 0.5 rad, and from 100 times with creases of 0.05 rad as well, "
    "and on one B-surface at 100 times (Bottom/1 bsurf 639, crease 0.5). A crease sharper than "
    "the angle tolerance is not rounded, the cure answers only collapsed sides, and the split at "
    "the creases leaves that span as a "
    "patch that crosses itself. The loft that would replace it follows the patch within the "
    "tolerance (in the 7 cases at full size 2e-8 to 1.1e-7 m off it on the knot grid), fold and "
    "all: inside it keeps a point where its two derivatives are parallel, whose radius of "
    "curvature is under the lofter's pinch limit of 2.5e-6 m, and in 5 of the 7 the check still "
    "finds it crossing itself. So the lofter refuses it, and the output drops the patch, which "
    "also covers undamaged surface at the span's far end (Bottom/1 spline surf 807, crease 0.5: "
    "3.3e-3 m). In 4 more at full size the check finds only with a finer grid that the patches "
    "after the crease fold or cross themselves: in 2 (Bottom/1 spline surf 798 and 809) the fold "
    "lies between the samples of the coarse grid, in 2 (Top/1 spline surf 806, bottle/1 spline "
    "surf 165) the triangles of two coarse cells meet but no crossing is confirmed from them, and "
    "one is from two of the finer cells within them. The output drops those patches (2 more at "
    "100 times, Top/1 spline surf 736 and 820, and at 1000 times, Bottom/1 spline surf 647 and "
    "Top/1 spline surf 662)";
constexpr const char* kNarrowFold =
    "on a narrow spline surface at a thousandth of its size (MODERN_Refrigerator_1_opened/4 "
    "spline surf 93), each of the six patches that the split at the creases of the fold leaves "
    "checks as crossing itself, those beside the fold too, and every loft that would replace them "
    "is refused or not made, so the output drops them all";
constexpr const char* kFoldBesideRefit =
    "at 1000 times the size the heal leaves the folded band out and hands back the rest as patches "
    "of degree 3 refitted from the rational form, whose edge beside the band lies just over 1e-5 m "
    "off the sound surface (Pump_TopCover/1 spline surf 10: eight patches, 1.09e-5 m at v 0.755, "
    "where the band that the fold moved ends at 0.747), which even samples alone passed by";

// The rounding of a crease moves the geometry beside it in proportion to its size, as the case
// below shows, while the job holds it to 1e-5 m.
constexpr const char* kCreaseGrows =
    "the smoothing bounds its move by the tolerance at the corner only (as with collapsed points "
    "of curves), and beside the corner it moves the geometry in proportion to its size: the first "
    "crease of 0.05 rad of a spline curve (Axis_of_bearing/1, curve 0) leaves the healed curve "
    "8.1e-4 m off the sound one at 100 times the size and 8.1e-3 m at 1000 times, so 8.1e-6 m at "
    "full size, within the 1e-5 m that the job allows. From 10 times the creases of 0.05 rad of "
    "238 spline curves and 12 B-curves pass it, from 100 times of 856 to 1260 and 180 to 327 "
    "(Bottom/1 B-curve 8: 1.8e-4 m at 10 times, 1.8e-3 m at 100), and fewer of 0.5 rad";

// Kinds of case that miss, named as "DAMAGE of KIND", measured with the seed above at full size,
// and at a thousandth, 100 and 1000 times where the entry says so. Counts of 32597 cases at full
// size: close knots 5437, folds of curves 1550, collapsed rows of surfaces 704 (649 inside, 55 at
// a side), collapsed points of curves 100, and 14 others (creases of spline forms of circles and
// of quadrics). At a thousandth a side of a B-surface shrunk to 1e-7 m is no fault where the
// surface is less than 1e-4 m wide (a side is degenerate only when shorter than 1e-5 m and a
// thousandth of the width), so 1204 collapsed sides go unseen there, against 3 at full size (two
// more, Bottom/1 spline surf 911 and 918, fold the surface where only the finer grid of the check
// sees it, and their heal misses as a collapsed side). From
// 100 times there are fewer cases (30587 and 30077): the loader keeps an edge's own curve only
// where it lies within 5e-9 m of the faces' surfaces, so that more edges come with fin curves alone
// (Ball/2 has 8 B-curves at full size, 5 at 100 times).
constexpr KnownMiss kKnownMisses[] = {
    {"close knots of bcurve", kCloseKnots},
    {"close knots of spline curve", kCloseKnots},
    {"close knots of bsurf", kCloseKnots},
    {"close knots of spline surf", kCloseKnots},
    {"fold of bcurve", kFoldedCurve},
    {"fold of spline curve", kFoldedCurve},
    {"collapsed inside of bsurf", kCollapsedRow},
    {"collapsed inside of spline surf", kCollapsedRow},
    {"collapsed side of bsurf", kCollapsedSide},
    {"collapsed side of spline surf", kCollapsedSide},
    {"collapsed inside of spline curve", kCollapsedCurve, 1},
    {"crease 0.05 of spline curve", kCreaseOfArc, 1, 1},
    {"crease 0.5 of spline curve", kCreaseOfArc, 1, 1},
    {"crease 0.5 of spline surf", kCreaseCrossing},
    {"crease 0.05 of spline surf", kCreaseCrossing, 100},
    {"crease 0.5 of bsurf", kCreaseCrossing, 100, 100},
    {"fold of spline surf", kNarrowFold, 0, 0.001},
    {"fold of spline surf", kFoldBesideRefit, 1000},
    {"crease 0.05 of spline curve", kCreaseGrows, 10},
    {"crease 0.5 of spline curve", kCreaseGrows, 10},
    {"crease 0.05 of bcurve", kCreaseGrows, 10},
};

int HealAll(Solids solids) {
  const MND_GEOM_heal_o_t options = MND_GEOM_heal_o_defaults;
  int cases = 0, healed = 0, unseen = 0, undamageable = 0, unsound = 0;
  int damaging = 0;
  std::vector<std::string> missed, ran;
  // For each kind of case that missed: how often, and the first.
  std::map<std::string, std::pair<int, std::string>> tally;
  std::printf("%-32s %5s %5s %6s %6s %8s\n", "solid", "geoms", "cases", "healed", "unseen",
              "heal s");
  for (const support::CorpusSolid& solid : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(solid);
    if (!body) continue;
    std::mt19937 random = RandomFor(solid.name, kSeed);
    std::uniform_real_distribution<double> where(0.3, 0.7);
    std::bernoulli_distribution alongV(0.5);
    int solidCases = 0, solidHealed = 0, solidUnseen = 0;
    double seconds = 0;
    const std::vector<Subject> subjects = SubjectsOf(*body);
    for (std::size_t index = 0; index < subjects.size(); ++index) {
      const Subject& subject = subjects[index];
      if (!FaultsOf(subject.geom).empty()) {
        ++unsound;
        continue;
      }
      for (const GeometryDamage damage : support::kGeometryDamages) {
        const support::DamageSite site{where(random), alongV(random)};
        const MX_GEOM_t damaged = support::DamagedCopy(subject.geom, damage, site);
        const std::string name = solid.name + " " + subject.what + " " + std::to_string(index) +
                                 " " + support::NameOf(damage);
        if (damaged == MX_ENTITY_null) {
          ++undamageable;
          continue;
        }
        const std::set<int> before = FaultsOf(damaged);
        ++solidCases;
        if (before.empty()) {
          ++solidUnseen;
          std::printf("  %s: the check does not see the damage\n", name.c_str());
          Delete({damaged});
          continue;
        }
        int count = 0;
        MX_GEOM_t* made = nullptr;
        MND_ERROR_t code = MND_ERROR_no_errors;
        seconds += Timed([&] { code = MND_GEOM_heal(damaged, &options, &count, &made); });
        const std::vector<MX_GEOM_t> results(made, made + count);
        if (made != nullptr) MX_MEMORY_free(made);
        std::string problems;
        if (code != MND_ERROR_no_errors) problems += " error " + std::to_string(code);
        if (code == MND_ERROR_no_errors && results.empty()) problems += " no geometry";
        for (const MX_GEOM_t result : results) {
          if (result == damaged) {
            problems += " the damaged geometry back";
            continue;
          }
          const std::set<int> after = FaultsOf(result);
          if (!after.empty()) problems += " faults " + Listed(after);
          if (std::ranges::any_of(after, [&](int token) { return !before.contains(token); })) {
            problems += " (worse)";
            ++damaging;
          }
        }
        if (problems.empty()) problems = Unfaithful(subject.geom, damaged, results);
        const std::string kind = std::string(support::NameOf(damage)) + " of " + subject.what;
        if (std::ranges::find(ran, kind) == ran.end()) ran.push_back(kind);
        if (problems.empty()) {
          ++solidHealed;
        } else {
          if (std::ranges::find(missed, kind) == missed.end()) missed.push_back(kind);
          auto& [times, example] = tally[kind];
          if (times++ == 0) example = name + ": faults " + Listed(before) + ";" + problems;
        }
        std::vector<MX_GEOM_t> done = results;
        std::erase(done, damaged);
        done.push_back(damaged);
        Delete(done);
      }
    }
    cases += solidCases;
    healed += solidHealed;
    unseen += solidUnseen;
    std::printf("%-32s %5zu %5d %6d %6d %8.3f\n", solid.name.c_str(), subjects.size(), solidCases,
                solidHealed, solidUnseen, seconds);
  }
  for (const auto& [kind, missesOfKind] : tally) {
    std::printf("missed %s: %d, first %s\n", kind.c_str(), missesOfKind.first,
                missesOfKind.second.c_str());
  }
  std::printf("geometries unsound before the damage: %d\n", unsound);
  std::printf("damages that the geometry could not take: %d\n", undamageable);
  std::printf("damages that the check does not see: %d\n", unseen);
  std::printf("geometries damaged: %d\n", damaging);
  std::printf("cases healed: %d of %d\n", healed, cases);
  // The known misses name kinds of case, which a part of the corpus may not hold where they miss.
  if (!RunsOverAll()) ran.clear();
  return Verdict(ran, missed, kKnownMisses);
}

const Command kHealGeometry("heal-geometry",
                            "damages each B-curve and B-surface, and the spline forms of analytic "
                            "geometry, and runs MND_GEOM_heal",
                            HealAll);

}  // namespace
}  // namespace corpus
