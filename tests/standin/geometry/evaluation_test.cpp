/*
 * Checks that curves and surfaces evaluate rightly, along with what is built directly on
 * evaluation: normals, curvatures, continuity and sampling by length. Values are compared in two
 * ways: within a tolerance, against Open CASCADE, central differences or known geometry, and to
 * the bit, against a plain recurrence or a newly made copy. The bitwise tests guard the state that
 * curves and surfaces keep between calls: one object is walked through many parameters, orders and
 * sides, while its counterpart is made anew and has nothing kept. Random geometry comes from fixed
 * seeds, so a failure repeats, but an added draw shifts the later samples of the same stream.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include <gtest/gtest.h>

#include "geometry/analytic_curves.h"
#include "geometry/analytic_surfaces.h"
#include "geometry/continuity.h"
#include "geometry/derived_curves.h"
#include "geometry/derived_surfaces.h"
#include "geometry/least_radius.h"
#include "geometry/sampling.h"
#include "standin/geometry/reference_splines.h"
#include "standin/geometry/samples.h"

namespace standin {
namespace {

using samples::Random;

// Divides the error by the expected length, but never by less than size, so that an expected zero
// doesn't divide by zero. With size 1, an error of 1e-10 stays 1e-10 against an expected length of
// 0.001, and becomes 1e-13 against one of 1000.
double RelativeError(Vec3 value, Vec3 expected, double size) {
  return Distance(value, expected) / std::max(size, Length(expected));
}

// Points and derivative vectors of Open CASCADE both hand out a gp_XYZ, so this one conversion
// serves positions and derivatives alike.
Vec3 AsVec3(const gp_XYZ& value) { return {value.X(), value.Y(), value.Z()}; }

TEST(Evaluation, SplinesAgreeWithOpenCascade) {
  Random random(3);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // The two flags repeat after 4 rounds and the curve's degree after 7, which share no factor,
    // so 28 of the 40 rounds already pair each degree from 1 to 7 with each setting of the flags.
    const bool rational = round % 2, clamped = round % 4 < 2;
    const BCurvePtr curve = random.Curve(1 + round % 7, rational, clamped);
    const BSurfacePtr surface = random.Surface(1 + round % 5, 1 + round % 3, rational, clamped);
    const auto otherCurve = reference::CurveOf(curve->form);
    const auto otherSurface = reference::SurfaceOf(surface->form);
    for (int sample = 0; sample < 20; ++sample) {
      const double t = random.In(curve->Range());
      const Uv uv = random.Inside(surface->Range());
      EXPECT_LT(Distance(curve->Point(t), AsVec3(otherCurve->Value(t).XYZ())), 1e-13);
      EXPECT_LT(Distance(surface->Point(uv), AsVec3(otherSurface->Value(uv.u, uv.v).XYZ())), 1e-13);
      // Low degrees are asked for orders past their own as well. The expected derivative of a
      // polynomial spline is then zero, which is why the relative error needs its floor of 1.
      for (int order = 1; order <= kMaxDerivative; ++order) {
        EXPECT_LT(
            RelativeError(curve->Eval(t, order)[order], AsVec3(otherCurve->DN(t, order).XYZ()), 1),
            1e-12);
        // Takes each way to split the order between u and v: for order 2 these are (0, 2), (1, 1)
        // and (2, 0).
        for (int i = 0; i <= order; ++i) {
          const Vec3 expected = AsVec3(otherSurface->DN(uv.u, uv.v, i, order - i).XYZ());
          EXPECT_LT(RelativeError(surface->Eval(uv, order).At(i, order - i), expected, 1), 1e-12);
        }
      }
    }
  }
}

// Each order is compared with the central difference of the order below it, so the chain rests in
// the end on the points alone. The step balances two errors: the difference formula's own shrinks
// with the square of the step, while the rounding in the subtraction grows as the step shrinks.
TEST(Evaluation, CurveDerivativesMatchDifferences) {
  constexpr double kStep = 1e-6;
  Random random(4);
  for (const auto& [name, curve, interval] : samples::Curves()) {
    for (int sample = 0; sample < 10; ++sample) {
      const double t = random.In(interval);
      for (int order = 1; order <= kMaxDerivative; ++order) {
        const Vec3 change = curve->Eval(t + kStep, order - 1)[order - 1] -
                            curve->Eval(t - kStep, order - 1)[order - 1];
        // The floor of 0.1 turns the bound into an absolute one of 1e-7 for derivatives shorter
        // than that.
        EXPECT_LT(RelativeError(curve->Eval(t, order)[order], change / (2 * kStep), 0.1), 1e-6)
            << name;
      }
    }
  }
}

// One jet of the highest order is checked against differences of lower jets. Each derivative (i,
// j) is differenced along u to give (i + 1, j) and along v to give (i, j + 1), so a mixed
// derivative such as (1, 1) is reached twice, from (0, 1) and from (1, 0).
TEST(Evaluation, SurfaceDerivativesMatchDifferences) {
  constexpr double kStep = 1e-6;
  Random random(5);
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    for (int sample = 0; sample < 10; ++sample) {
      const Uv uv = random.Inside(box);
      const SurfaceJet jet = surface->Eval(uv, kMaxDerivative);
      // Fixes the sense of the normal as well as its line: du cross dv, not the reverse. This
      // holds inside the box, where the cross product doesn't vanish; collapsed sides have a test
      // of their own.
      EXPECT_LT(Distance(surface->Normal(uv), Unit(Cross(jet.du, jet.dv))), 1e-12) << name;
      for (int i = 0; i < kMaxDerivative; ++i) {
        for (int j = 0; i + j < kMaxDerivative; ++j) {
          // The step is nonzero in one parameter only, so dividing by twice its length gives the
          // partial derivative along that parameter.
          const auto rate = [&](Uv step) {
            return (surface->Eval(uv + step, i + j).At(i, j) -
                    surface->Eval(uv - step, i + j).At(i, j)) /
                   (2 * kStep);
          };
          EXPECT_LT(RelativeError(jet.At(i + 1, j), rate({kStep, 0}), 0.1), 1e-5) << name;
          EXPECT_LT(RelativeError(jet.At(i, j + 1), rate({0, kStep}), 0.1), 1e-5) << name;
        }
      }
    }
  }
}

// The recurrence one function and one level at a time, as the basis functions are defined.
void PlainBasis(const SplineBasis& basis, int span, double t, int order, BasisValues& values) {
  const int degree = basis.degree;
  // Points just past the span's lower knot, so after[-1] and after[0] are the two ends of the
  // span. Below, r - level is at most -1 and r at least 0, so each difference high - low covers
  // the whole span and is nonzero whenever the span is not empty.
  const double* after = basis.knots.data() + span + 1;
  // A polynomial of this degree has no derivatives past it, and the loops below stop at the
  // degree, so these rows must be cleared here.
  for (int k = degree + 1; k <= order; ++k) std::fill_n(values[k], degree + 1, 0.0);
  values[0][0] = 1;
  for (int level = 1; level <= degree; ++level) {
    // The derivative whose row starts at this level. The k-th derivative is built from the values
    // of degree - k by differencing once at each of the last k levels. For degree 3 and k = 2, the
    // row is copied at level 2, when row 0 holds the two values of degree 1, and is differenced at
    // levels 2 and 3. The copy must come before the loop over r, which overwrites row 0 in place.
    const int newest = degree - level + 1;
    if (newest <= order) std::copy_n(values[0], level, values[newest]);
    // What function r passes on to function r + 1, for the values and for each derivative. Four
    // entries are enough for orders up to 3 and no more.
    double carried[4] = {0, 0, 0, 0};
    for (int r = 0; r < level; ++r) {
      const double low = after[r - level], high = after[r];
      // The comparison is to the bit, so the order of the arithmetic is part of the result:
      // multiplying by the inverse may round differently from dividing by the difference.
      const double inverse = 1 / (high - low);
      // Each value of the level below is split between two neighbours in proportion to the
      // distance of t from the knots. At level 1 with knots 0 and 1 and t = 0.25, the value 1
      // becomes 0.75 and 0.25, so the sum stays 1.
      const double share = values[0][r] * inverse;
      values[0][r] = carried[0] + (high - t) * share;
      carried[0] = (t - low) * share;
      for (int k = newest; k <= order && k <= degree; ++k) {
        // A derivative takes the same difference away from one function and adds it to the next,
        // so the derivatives of each order sum to zero but for rounding.
        const double difference = level * inverse * values[k][r];
        values[k][r] = carried[k] - difference;
        carried[k] = difference;
      }
    }
    // Each level has one function more than the last, and this newest one gets nothing but what
    // was carried.
    values[0][level] = carried[0];
    for (int k = newest; k <= order && k <= degree; ++k) values[k][level] = carried[k];
  }
}

// Compares representations, not numbers: 0 and -0 differ here, although == calls them equal, and a
// NaN equals another with the same bits, although == denies it. The test with a NaN among its
// knots depends on the latter.
bool SameBits(const double* first, const double* second, int count) {
  return std::memcmp(first, second, sizeof(double) * count) == 0;
}

bool SameBits(Vec3 first, Vec3 second) {
  return SameBits(&first.x, &second.x, 1) && SameBits(&first.y, &second.y, 1) &&
         SameBits(&first.z, &second.z, 1);
}

// Taking the functions two at a time, fixing degrees when compiled, and taking the inverses of the
// knot differences from a table change no bit of them, whatever the table held before: degrees
// past the fixed ones are read from the basis. Interior knots of full multiplicity and parameters
// beyond either end are among them.
TEST(Evaluation, BasisFunctionsAreThoseOfThePlainRecurrenceToTheBit) {
  Random random(6);
  for (int degree = 1; degree <= 17; ++degree) {
    const double breaks[] = {-0.4, 0.1, 0.9, 1.3};
    for (const SplineBasis& basis : {random.Basis(degree, 6, true), random.Basis(degree, 6, false),
                                     SplineBasis::Clamped(degree, breaks, degree)}) {
      std::vector<double> params;
      // Adds each knot itself and a point up to 0.3 past it. At a knot the two sides asked for
      // below can give different spans; elsewhere they agree.
      for (double knot : basis.knots)
        params.insert(params.end(), {knot, knot + 0.3 * random.In({0, 1})});
      params.insert(params.end(), {basis.Range().low - 0.5, basis.Range().high + 0.5});
      for (const double t : params) {
        for (const Side side : {Side::kBelow, Side::kAbove}) {
          const int span = basis.FindSpan(t, side);
          // Level n of the recurrence uses n knot differences, so the table holds 1 + 2 + ... +
          // degree of them: 6 for degree 3.
          std::vector<double> inverses(degree * (degree + 1) / 2);
          basis.Inverses(span, inverses.data());
          for (int order = 0; order <= kMaxDerivative; ++order) {
            BasisValues values, fromInverses, plain;
            // Fills both whole tables with NaN first. An entry that Evaluate reads before writing
            // it, or never writes, then shows up as a mismatch instead of passing on a leftover
            // value.
            for (BasisValues* table : {&values, &fromInverses}) {
              std::fill_n(&(*table)[0][0], std::size(*table) * std::size((*table)[0]),
                          std::numeric_limits<double>::quiet_NaN());
            }
            basis.Evaluate(span, t, order, values);
            basis.Evaluate(span, t, order, fromInverses, inverses.data());
            PlainBasis(basis, span, t, order, plain);
            // Compares just the rows up to the order and the degree + 1 functions in each, which
            // is all that the plain recurrence writes.
            for (int k = 0; k <= order; ++k) {
              EXPECT_TRUE(SameBits(values[k], plain[k], degree + 1) &&
                          SameBits(fromInverses[k], plain[k], degree + 1))
                  << "degree " << degree << " order " << order << " derivative " << k << " at "
                  << t;
            }
          }
        }
      }
    }
  }
}

// A surface keeps the basis functions of the parameters last asked for: a walk over a grid, with
// orders that rise and fall and sides that change at knots, gives the jets of a surface that
// evaluates each point afresh, also past the degrees whose knot differences are kept.
TEST(Evaluation, SurfacesWalkedOverAGridGiveTheJetsOfFreshOnes) {
  Random random(7);
  for (const auto& [uDegree, vDegree, rational] :
       {std::tuple{2, 1, true}, {3, 3, false}, {2, 9, true}, {5, 2, false}, {17, 2, true}}) {
    const BSurfacePtr surface = random.Surface(uDegree, vDegree, rational);
    const SplineBasis &u = surface->form.u.basis, &v = surface->form.v.basis;
    int step = 0;
    // The middle value is the knot after the one where the range begins, so the sides matter
    // there. u stays put while v runs through its values, so one parameter often repeats while the
    // other moves.
    for (const double uAt : {u.Range().At(0.3), u.knots[uDegree + 1], u.Range().At(0.7)}) {
      for (const double vAt : {v.Range().At(0.2), v.knots[vDegree + 1], v.Range().At(0.9)}) {
        for (const Side side : {Side::kAbove, Side::kBelow}) {
          const int order = step++ % (kMaxDerivative + 1);
          // step has already moved on by one here, so each third evaluation takes v from below.
          // The order, the side in u and the side in v repeat at different rates, which mixes
          // their combinations along the walk.
          const Sides sides{side, step % 3 == 0 ? Side::kBelow : Side::kAbove};
          const SurfaceJet walked = surface->Eval({uAt, vAt}, order, sides);
          // Made anew for each evaluation, so it can't share anything that the walked surface has
          // kept.
          const SurfaceJet fresh = MakeBSurface(surface->form)->Eval({uAt, vAt}, order, sides);
          for (int i = 0; i <= order; ++i) {
            for (int j = 0; i + j <= order; ++j) {
              EXPECT_TRUE(SameBits(walked.At(i, j), fresh.At(i, j)))
                  << uDegree << " by " << vDegree << " at " << uAt << ", " << vAt << " order "
                  << order << " derivative " << i << ", " << j;
            }
          }
        }
      }
    }
  }
}

// The search that starts from the last span finds the span of the whole search, at knots of every
// multiplicity, between and beside them and beyond the range, from every span it may start at; a
// basis whose knots do not ascend, or are not numbers, is searched whole, so that the values kept
// for the last parameter are always those of a fresh evaluation.
TEST(Evaluation, SpansFoundFromTheLastOneAreThoseOfTheWholeSearch) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const SplineBasis ascending[] = {
      SplineBasis::FromDistinct(3, std::vector<Knot>{{0, 4}, {1, 2}, {1.5, 1}, {3, 3}, {4, 4}}),
      {2, {0, 1, 2, 3, 4, 5, 6, 7}},
      {2, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
      {2, {0, 0, 0, 1, 2, 2, 2, 2}},  // the last span is empty
      {3, {0, 0, 0, 0, 1, 1, 1, 1}},  // one span, which is the first and the last
  };
  // The first has knots that descend from 2 to 1, the second a NaN. They are left out of the
  // comparison of FindSpanNear and tested through LastBasisValues alone.
  const SplineBasis other[] = {{2, {0, 0, 0, 2, 1, 3, 3, 3}}, {2, {0, 0, 0, 1, nan, 3, 3, 3}}};
  // Gives points half a unit outside both ends, each knot with the nearest doubles on either side
  // of it, and the middles between neighbouring knots. With a NaN among the knots, some of the
  // parameters are NaN too.
  const auto paramsOf = [](const SplineBasis& basis) {
    std::vector<double> params{basis.knots.front() - 0.5, basis.knots.back() + 0.5};
    for (std::size_t k = 0; k < basis.knots.size(); ++k) {
      const double knot = basis.knots[k];
      params.insert(params.end(),
                    {knot, std::nextafter(knot, -kInfinity), std::nextafter(knot, kInfinity)});
      if (k + 1 < basis.knots.size()) params.push_back(0.5 * (knot + basis.knots[k + 1]));
    }
    return params;
  };
  for (const SplineBasis& basis : ascending) {
    for (const double t : paramsOf(basis)) {
      for (const Side side : {Side::kBelow, Side::kAbove}) {
        // The starts go past the real spans at both ends. The second basis has degree 2 and 8
        // knots, so its Count() is 5 and its spans are 2 to 4, while near runs from -1 to 5.
        for (int near = -1; near <= basis.Count(); ++near) {
          EXPECT_EQ(basis.FindSpanNear(t, side, near), basis.FindSpan(t, side))
              << "degree " << basis.degree << " at " << t << " from " << near;
        }
      }
    }
  }
  std::vector<SplineBasis> all(std::begin(ascending), std::end(ascending));
  all.insert(all.end(), std::begin(other), std::end(other));
  for (const SplineBasis& basis : all) {
    // One object serves all parameters of a basis, so each call meets what the previous one left
    // behind.
    LastBasisValues last(basis);
    int step = 0;
    for (const double t : paramsOf(basis)) {
      for (const Side side : {Side::kBelow, Side::kAbove}) {
        // Each parameter gets two calls, with orders 0 and 1 or 2 and 3. Where both sides lie in
        // the same span, the second call therefore asks for one derivative more than the first.
        const int order = step++ % 4;
        // At must set the span even when it can answer from what it kept; a -1 left standing fails
        // the assertion below, before the span is used for a fresh evaluation.
        int span = -1;
        const BasisValues& kept = last.At(basis, t, order, side, span);
        ASSERT_EQ(span, basis.FindSpan(t, side)) << "at " << t;
        BasisValues fresh;
        basis.Evaluate(span, t, order, fresh);
        for (int k = 0; k <= order; ++k) {
          EXPECT_TRUE(SameBits(kept[k], fresh[k], basis.degree + 1)) << "at " << t;
        }
      }
    }
  }
}

// A curve keeps the basis functions of the parameter last asked for: a walk along it, with orders
// that rise and fall at one parameter and sides that change at knots, gives the jets of a curve
// that evaluates each point afresh.
TEST(Evaluation, CurvesWalkedAlongGiveTheJetsOfFreshOnes) {
  Random random(9);
  for (const auto& [degree, rational] : {std::pair{2, true}, {3, false}, {9, true}}) {
    const BCurvePtr curve = random.Curve(degree, rational);
    const SplineBasis& basis = curve->form.spline.basis;
    std::vector<double> params = EvenParams(curve->Range(), 7);
    // Adds the knots from one end of the range to the other, leaving out those beyond it. A
    // multiple knot is visited as many times as it is repeated.
    params.insert(params.end(), basis.knots.begin() + degree, basis.knots.end() - degree);
    int step = 0;
    for (const double t : params) {
      // The order falls, rises and falls again at one parameter, so kept values are asked for both
      // less and more than they hold. The side repeats after 3 steps against 4 orders, so it also
      // changes within a parameter: the first one gets below, above, above, below.
      for (const int order : {1, 0, 3, 2}) {
        const Side side = step++ % 3 == 0 ? Side::kBelow : Side::kAbove;
        const CurveJet walked = curve->Eval(t, order, side);
        const CurveJet fresh = MakeBCurve(curve->form)->Eval(t, order, side);
        for (int k = 0; k <= order; ++k) {
          EXPECT_TRUE(SameBits(walked[k], fresh[k]))
              << "degree " << degree << " at " << t << " order " << order << " derivative " << k;
        }
      }
    }
  }
}

// A plane curve gives the bits of the same curve in space with its third coordinates 0.
TEST(Evaluation, PlaneCurvesEvaluateAsTheirFormsInSpace) {
  Random random(8);
  for (const bool rational : {false, true}) {
    const BCurvePtr curve = random.Curve(4, rational);
    const BCurveForm& inSpace = curve->form;
    // Puts the curve into three coordinates, with the weight, if there is one, in fourth place,
    // which is the layout that the loops below index.
    BCurveForm flat = Widened(inSpace, 3, rational);
    for (int index = 0; index < flat.VertexCount(); ++index) {
      flat.spline.At(index)[2] = 0;
    }
    // A plane form stores two coordinates, followed by the weight if rational, hence 3 numbers per
    // vertex or 2.
    BCurveForm plane{{inSpace.spline.basis, rational ? 3 : 2, {}}, rational};
    for (int index = 0; index < flat.VertexCount(); ++index) {
      const double* vertex = flat.spline.At(index);
      plane.spline.coefficients.insert(plane.spline.coefficients.end(), {vertex[0], vertex[1]});
      if (rational) plane.spline.coefficients.push_back(vertex[3]);
    }
    const BCurvePtr flatCurve = MakeBCurve(flat), planeCurve = MakeBCurve(plane);
    ASSERT_TRUE(planeCurve->IsTwoDimensional());
    for (const double t : EvenParams(flatCurve->Range(), 9)) {
      for (int order = 0; order <= kMaxDerivative; ++order) {
        const CurveJet expected = flatCurve->Eval(t, order), jet = planeCurve->Eval(t, order);
        for (int k = 0; k <= order; ++k) {
          // The third coordinate is compared as well, so the plane curve must give a zero of the
          // same sign as the one computed in space.
          EXPECT_TRUE(SameBits(jet[k], expected[k]))
              << "rational " << rational << " at " << t << " derivative " << k;
        }
      }
    }
  }
}

TEST(Evaluation, ReversedAndTransformedCurvesMapTheirParameters) {
  Transform transform = Transform::Rotation({{0.1, 0, 0}, Unit({1, 1, 0})}, 0.7);
  // A rotation alone would leave lengths as they are; the scale makes ParamScale matter for curves
  // whose parameter stretches with them.
  transform.scale = 3;
  for (const auto& [name, curve, interval] : samples::Curves()) {
    const CurvePtr reversed = curve->Reversed(), moved = curve->Transformed(transform);
    EXPECT_EQ(reversed->Kind(), curve->Kind());
    for (double t : EvenParams(interval, 7)) {
      // ReversedParam gives the place on the reversed curve of the point that was at t.
      EXPECT_LT(Distance(reversed->Point(curve->ReversedParam(t)), curve->Point(t)), 1e-14) << name;
      EXPECT_LT(Distance(moved->Point(t * curve->ParamScale(transform)),
                         transform.OfPoint(curve->Point(t))),
                1e-14)
          << name;
    }
  }
}

TEST(Evaluation, TransformedSurfacesAndIsoCurvesMapTheirParameters) {
  Transform transform = Transform::Rotation({{0.1, 0, 0}, Unit({1, 1, 0})}, 0.7);
  transform.scale = 3;
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    const Uv uv = box.At(0.3, 0.8), scale = surface->ParamScale(transform);
    const Vec3 point = surface->Point(uv);
    EXPECT_LT(Distance(surface->Transformed(transform)->Point({scale.u * uv.u, scale.v * uv.v}),
                       transform.OfPoint(point)),
              1e-14)
        << name;
    // On a cone, v measures along the axis, but the line of constant u is measured along its
    // slope, so the same point lies at v / cos(halfAngle). With a half angle of 60 degrees, v = 1
    // is met at 2 on the line.
    const double slant = surface->As<Cone>() ? std::cos(surface->As<Cone>()->halfAngle) : 1;
    EXPECT_LT(Distance(surface->IsoCurve(ParamDir::kU, uv.u)->Point(uv.v / slant), point), 1e-14)
        << name;
    EXPECT_LT(Distance(surface->IsoCurve(ParamDir::kV, uv.v)->Point(uv.u), point), 1e-14) << name;
  }
}

// A point and its normal are had from one jet of order 1, so that jet must give the point of a jet
// of order 0, and the normal from it that of a fresh evaluation, to the bit: inside, at corners,
// poles, seams and knots, and beyond the range.
TEST(Evaluation, JetsOfOrderOneGiveThePointAndNormalOfFreshEvaluations) {
  std::vector<samples::NamedSurface> surfaces = samples::Surfaces();
  Random random(11);
  for (const auto& [uDegree, vDegree, rational, clamped] : {std::tuple{1, 1, false, true},
                                                            {3, 2, true, true},
                                                            {2, 5, false, false},
                                                            {4, 3, true, false}}) {
    const BSurfacePtr surface = random.Surface(uDegree, vDegree, rational, clamped);
    surfaces.push_back({"random B-surface", surface, surface->Range()});
  }
  for (const auto& [name, surface, box] : surfaces) {
    std::vector<double> us, vs;
    // Covers both ends, a hair inside the lower one, where a collapsed side nearly stands still,
    // and a tenth of the range beyond each end.
    for (const double fraction : {-0.1, 0.0, 1e-9, 0.25, 0.5, 0.999999, 1.0, 1.1}) {
      us.push_back(box.u.At(fraction));
      vs.push_back(box.v.At(fraction));
    }
    if (const auto* spline = surface->As<BSurface>()) {
      for (const double knot : spline->form.u.basis.knots) us.push_back(knot);
      for (const double knot : spline->form.v.basis.knots) vs.push_back(knot);
    }
    for (int sample = 0; sample < 20; ++sample) {
      const Uv uv = random.Inside(box);
      us.push_back(uv.u);
      vs.push_back(uv.v);
    }
    // Pairs each u with each v, so special values meet ordinary ones and each other, as at
    // corners. Without knots there are 8 + 20 values each way, which makes 784 points per surface.
    for (const double u : us) {
      for (const double v : vs) {
        const SurfaceJet first = surface->Eval({u, v}, 1);
        EXPECT_TRUE(SameBits(first.point, surface->Eval({u, v}, 0).point))
            << name << " at " << u << ", " << v;
        EXPECT_TRUE(SameBits(surface->Normal({u, v}, first), surface->Normal({u, v})))
            << name << " at " << u << ", " << v;
      }
    }
  }
}

TEST(Evaluation, CollapsedSidesHaveTheLimitOfTheNormal) {
  int sides = 0;
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    for (ParamDir dir : kParamDirs) {
      for (double end : {0.0, 1.0}) {
        if (!surface->Param(dir).IsCollapsedAt(box[dir].At(end))) continue;
        ++sides;
        const double across = box[Other(dir)].At(0.3);
        // The absolute value gives a point just inside either end: 1e-5 for end 0 and 0.99999 for
        // end 1.
        const Vec3 inside =
            surface->Normal(UvAlong(dir, box[dir].At(std::abs(end - 1e-5)), across));
        EXPECT_LT(Distance(surface->Normal(UvAlong(dir, box[dir].At(end), across)), inside), 1e-3)
            << name;
        // A collapsed side is a single point, so there is no curve to return, and callers must
        // expect null there.
        EXPECT_EQ(surface->IsoCurve(dir, box[dir].At(end)), nullptr) << name;
      }
    }
  }
  // Keeps the test from passing by skipping everything. The number must follow the samples when
  // surfaces with collapsed sides are added or removed.
  EXPECT_EQ(sides, 12);
}

TEST(Curvature, TorusHasItsKnownPrincipalCurvaturesAndRadii) {
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    if (name != "torus" && name != "B-spline torus") continue;
    SCOPED_TRACE(name);
    // v = -pi is the inner equator. The tube, of radius 0.01, curves one way, and the circle round
    // the hole, of radius 0.05 - 0.01 = 0.04, the other, so the curvatures are 100 and -25. The
    // first belongs to the direction of v, which runs round the tube.
    const PrincipalCurvatures inner = surface->Curvatures({1, -kPi});
    EXPECT_NEAR(inner.curvatures[0], 1 / 0.01, 1e-8);
    EXPECT_NEAR(inner.curvatures[1], -1 / 0.04, 1e-8);
    EXPECT_TRUE(AreParallel(inner.directions[0], surface->Eval({1, -kPi}, 1).dv, 1e-9));
    // One least radius comes back for each sense of bending, with its sign; a plane bends neither
    // way and gives none.
    const std::vector<SurfaceRadius> radii = LeastRadii(*surface, box);
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_NEAR(radii[0].radius, 0.01, 1e-9);
    EXPECT_NEAR(radii[1].radius, -0.04, 1e-9);
  }
  EXPECT_TRUE(LeastRadii(Plane(Frame{}), {{0, 1}, {0, 1}}).empty());
}

TEST(Curvature, LeastRadiusOfEllipseCuspAndStraightSpline) {
  const std::optional<CurveRadius> tip = LeastRadius(Ellipse(Frame{}, 0.05, 0.01), {1, 4});
  ASSERT_TRUE(tip);
  // At the end of its long axis, an ellipse has the radius of the short half axis squared over the
  // long one: 0.0001 / 0.05 = 0.002. The limits 1 to 4 take in just one such end, at pi.
  EXPECT_NEAR(tip->radius, 0.01 * 0.01 / 0.05, 1e-12);
  EXPECT_NEAR(tip->t, kPi, 1e-6);

  const auto cubic = [](std::vector<Vec3> vertices) {
    return MakeBCurve(BCurveForm::Of({3, {0, 0, 0, 0, 1, 1, 1, 1}}, vertices));
  };
  // The control polygon crosses itself so that the velocity vanishes at 0.5: there the three steps
  // between vertices, weighted 1, 2 and 1, add up to zero. The radius shrinks to nothing at that
  // point, which is not the middle of the limits.
  const auto cusp =
      LeastRadius(*cubic({{0, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}, {0.1, 0, 0}}), {0.1, 0.8});
  ASSERT_TRUE(cusp);
  EXPECT_LT(cusp->radius, 1e-7);
  EXPECT_NEAR(cusp->t, 0.5, 1e-5);
  const Vec3 start{3, 1, 2}, way{0.01, 0.02, 0.03};
  // All vertices lie on one line, so no radius may be reported. The doubled first vertex makes the
  // speed zero at 0, where a curvature formula would divide zero by zero.
  EXPECT_FALSE(LeastRadius(*cubic({start, start, start + 0.3 * way, start + way}), {0, 1}));
}

TEST(Continuity, LevelsTellCornersFromJumpsOfSpeedAndOfCurvature) {
  // A corner at 1, a jump of speed at 2, a jump of curvature at 3, and nothing at 4.
  const Vec3 vertices[] = {{0, 2, 0}, {0, 1, 0}, {0, 0, 0},  {1, 0, 0},  {2, 0, 0}, {4, 0, 0},
                           {6, 0, 0}, {8, 0, 0}, {10, 1, 0}, {12, 2, 0}, {14, 4, 0}};
  // Double interior knots make each stretch a parabola of three vertices that shares its ends with
  // its neighbours, so the joints can be read from the steps between vertices. At 2 the step goes
  // from 1 to 2. At 3 the steps agree, but their change goes from none to (0, 1, 0). At 4 both
  // agree.
  const BCurvePtr curve =
      MakeBCurve(BCurveForm::Of({2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5}}, vertices));
  const SweptSurface swept(curve, {0, 0, 1});
  // The levels build on each other: a break at one level is also a break at the stricter ones.
  const std::pair<Continuity, std::vector<double>> kExpected[] = {
      {Continuity::kG1, {1}}, {Continuity::kC1, {1, 2}}, {Continuity::kC2, {1, 2, 3}}};
  for (const auto& [level, breaks] : kExpected) {
    EXPECT_EQ(FindDiscontinuities(*curve, curve->Range(), level), breaks);
    EXPECT_EQ(FindDiscontinuities(swept, ParamDir::kU, swept.Range(), level), breaks);
  }

  // Along this line u = 0.5 + 2t, so the corner of the swept curve at u = 1 is met at t = 0.25.
  const SpCurve crossing(std::make_shared<SweptSurface>(curve, Vec3{0, 0, 1}),
                         StraightBCurve(Uv{0.5, 0}, Uv{2.5, 1}, {0, 1}));
  const std::vector<double> kinks = FindDiscontinuities(crossing, {0, 1}, Continuity::kG1);
  ASSERT_EQ(kinks.size(), 1u);
  EXPECT_NEAR(kinks[0], 0.25, 1e-12);

  // The closed triangle has a corner at each whole parameter and a period of 3. The limits run
  // over the seam, so 3 is its first corner again and 4 the second, one turn later.
  const Polyline triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true);
  EXPECT_EQ(FindDiscontinuities(triangle, {1.5, 4.5}, Continuity::kG1),
            (std::vector<double>{2, 3, 4}));
  EXPECT_TRUE(IsContinuousAt(*samples::PeriodicCurve(), 1, Continuity::kC2));
}

// The points that the sampling hands out with its parameters are the curve's own, to the bit.
TEST(Sampling, ChordsKeepTheirLimitsGiveTheCurvesPointsAndApproachTheArcLength) {
  for (const auto& [name, curve, interval] : samples::Curves()) {
    std::vector<Vec3> points;
    const std::vector<double> params =
        SampleByChords(*curve, interval, {.sag = 1e-6, .length = 0.01}, &points);
    ASSERT_EQ(points.size(), params.size()) << name;
    for (std::size_t k = 0; k < params.size(); ++k)
      ASSERT_EQ(points[k], curve->Point(params[k])) << name << " at " << params[k];
    double chords = 0;
    for (std::size_t k = 1; k < params.size(); ++k) {
      const Vec3 start = curve->Point(params[k - 1]), end = curve->Point(params[k]);
      ASSERT_LE(Distance(start, end), 0.01 + 1e-10) << name;
      // Measures the sag at 0.4 of the way through the stretch instead of at its middle, with 5
      // percent of leeway over the limit asked for.
      ASSERT_LE(DistanceToSegment(curve->Point(0.6 * params[k - 1] + 0.4 * params[k]), start, end),
                1.05e-6)
          << name;
      chords += Distance(start, end);
    }
    const double length = ArcLength(*curve, interval);
    EXPECT_NEAR(chords, length, 1e-4 * length) << name;
    const double third = ParamsAtLengthFractions(*curve, interval, {1.0 / 3})[0];
    // Goes there and back: the length up to the parameter found must again be a third of the
    // whole.
    EXPECT_NEAR(ArcLength(*curve, {interval.low, third}), length / 3, 1e-11) << name;

    // Under a limit of turn alone, the tangents at the ends of each chord, from within it, keep it.
    constexpr double kTurn = 0.2;
    const std::vector<double> turning = SampleByChords(*curve, interval, {.angle = kTurn});
    for (std::size_t k = 1; k < turning.size(); ++k) {
      const Vec3 across = curve->Point(turning[k]) - curve->Point(turning[k - 1]);
      // The tangent at the chord's end is taken from below, so a corner there counts for neither
      // this chord nor its neighbour. On a circular arc that turns by 0.2, each end makes 0.1 with
      // the chord, and the sum just meets the limit.
      const double turn = AngleBetween(curve->Tangent(turning[k - 1]), across) +
                          AngleBetween(curve->Tangent(turning[k], Side::kBelow), across);
      ASSERT_LE(turn, kTurn + 1e-12) << name << " at " << turning[k - 1];
    }
  }
}

// What a curve keeps of the lengths that one sampling measured serves those at other spacings,
// which find to the bit what a fresh copy of the curve finds.
TEST(Sampling, AgainAtOtherSpacingsFindsWhatAFreshCurveFinds) {
  const std::vector<samples::NamedCurve> used = samples::Curves();
  const std::vector<double> fractions{0.1, 0.45, 0.5, 0.95};
  for (std::size_t i = 0; i < used.size(); ++i) {
    const auto& [name, curve, interval] = used[i];
    const double length = ArcLength(*curve, interval);
    // Returns to 7 steps after 20, so a spacing is asked again once a finer one has been measured
    // in between.
    for (const double steps : {3.0, 7.0, 20.0, 7.0}) {
      // Looked up by index, which relies on samples::Curves() listing its curves in the same order
      // at each call.
      const CurvePtr fresh = samples::Curves()[i].curve;
      const ChordLimits limits{.length = length / steps};
      EXPECT_EQ(SampleByChords(*curve, interval, limits), SampleByChords(*fresh, interval, limits))
          << name << " in " << steps << " steps";
      EXPECT_EQ(ParamsAtLengthFractions(*curve, interval, fractions),
                ParamsAtLengthFractions(*fresh, interval, fractions))
          << name;
    }
  }
}

// The lengths up to the marks of a wild spline add up the errors of each stretch, so each is
// measured to the rounding: every fraction of the length is found to the resolution.
TEST(Sampling, FindsFractionsOfTheLengthOfWildSplinesToTheResolution) {
  const std::vector<double> fractions = EvenParams({0.1, 0.9}, 8);
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Each seed starts its own stream, so a failing one can be run alone.
    samples::Random random(seed);
    // Degree, rational and clamped repeat after 5, 2 and 3 seeds, which share no factor, so any 30
    // seeds in a row meet all their combinations.
    const BCurvePtr curve = random.Curve(1 + seed % 5, seed % 2 == 0, seed % 3 != 0);
    const Interval range = curve->Range();
    const double length = ArcLength(*curve, range);
    const std::vector<double> params = ParamsAtLengthFractions(*curve, range, fractions);
    for (std::size_t k = 0; k < fractions.size(); ++k) {
      // The tolerance is an absolute length, not a share of the whole, so it is as strict on a
      // long curve as on a short one.
      EXPECT_NEAR(ArcLength(*curve, {range.low, params[k]}), fractions[k] * length,
                  kLengthResolution)
          << "seed " << seed << " at " << fractions[k];
    }
  }
}

}  // namespace
}  // namespace standin
