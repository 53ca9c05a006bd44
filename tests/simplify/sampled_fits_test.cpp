/*
 * Checks the stages that turn sampled points into a chosen analytic surface: making start
 * candidates from a box, refitting them on the points, dropping poor and duplicate ones, and
 * choosing by deviation and size. The points come from known cylinders, cones and tori about a
 * posed axis, so results can be held against exact numbers. Refinement goes from a sparse set to a
 * dense one; refits on the dense set may begin during the sparse pass, and must then give the same
 * bits as refitting in turn. Several calls change their candidates in place, so starts are copied
 * before they are used again.
 */
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/simplify/cone_anchor.h"
#include "core/simplify/sampled/candidates.h"
#include "core/simplify/sampled/parallel_fits.h"
#include "core/simplify/sampled/start_candidates.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/surf/evaluation.h"
#include "support/library/operation_test.h"
#include "support/library/posed_samples.h"

namespace mendrix {
namespace {

constexpr double kTolerance = 1e-5;
constexpr double kPi = std::numbers::pi;

// The third argument keeps its 1e-3 when left out, a hundred times kTolerance. Callers that pass
// 1000 as the mean deviation therefore mark a start as not yet fitted by its mean alone.
Candidate Cylinder(double radius, double meanDeviation, double maxDeviation = 1e-3) {
  Candidate candidate;
  candidate.type = MX_CLASS_cyl;
  candidate.radius = radius;
  candidate.meanDeviation = meanDeviation;
  candidate.maxDeviation = maxDeviation;
  return candidate;
}

Candidate Cone(double halfAngle, double meanDeviation) {
  Candidate candidate = Cylinder(0.01, meanDeviation);
  candidate.type = MX_CLASS_cone;
  candidate.halfAngle = halfAngle;
  return candidate;
}

class SampledFits : public PosedSamples {
 protected:
  // Gives the index of the chosen candidate, or -1 when there is none. Version 0 follows the
  // newest rules: the row "from 35.0.5" relies on it to get the answer that 35.0.4 does not give.
  int Select(const std::vector<Candidate>& candidates, double size, int version = 0) const {
    Candidate chosen;
    int index = -1;
    if (!VHL_SurfSimplifier(kTolerance, version).SelectCandidate(candidates, size, chosen, &index))
      return -1;
    return index;
  }

  // A patch of the cone of half angle 0.3 whose apex lies at height 0, on the given side.
  Points ConePatch(double low, double high) const {
    // Takes t from 0 to 1 onto heights low to high. The absolute value keeps the radius positive
    // below the apex, so a negative low reaches the other nappe: height -0.5 has the radius 0.5 *
    // tan(0.3) = 0.155.
    return Patch([=](double t) {
      const double h = low + (high - low) * t;
      return std::pair{h, std::abs(h) * std::tan(0.3)};
    });
  }
};

TEST_F(SampledFits, ChoosesByDeviationAndSize) {
  // The order within a row matters, as a later candidate has to beat the one already held. Against
  // a cone or cylinder at 1e-6, another class needs less than 0.9e-6, so 0.95e-6 loses and 0.85e-6
  // wins. The cylinder of radius 50 still loses with a fifth of the deviation, 2e-7, and wins with
  // a twentieth, 5e-8. The radius of 30 is accepted or refused on the version alone.
  const struct {
    const char* what;
    std::vector<Candidate> candidates;
    double size;
    int version;
    int expected;
  } cases[] = {
      {"nothing", {}, 1.0, 0, -1},
      {"an exact fit ends the choice", {Cylinder(0.1, 1e-6), Cylinder(0.1, 0, 1e-8)}, 1, 0, 1},
      {"another class must be 10 % better", {Cylinder(0.1, 1e-6), Cone(0.5, 0.95e-6)}, 1, 0, 0},
      {"and takes over when it is", {Cylinder(0.1, 1e-6), Cone(0.5, 0.85e-6)}, 1, 0, 1},
      {"the same class must be 1 cm better", {Cylinder(0.1, 1e-3), Cylinder(0.2, 1e-6)}, 1, 0, 0},
      {"a large radius is penalised", {Cylinder(0.5, 1e-6), Cylinder(50.0, 2e-7)}, 1, 0, 0},
      {"unless it fits far better", {Cylinder(0.5, 1e-6), Cylinder(50.0, 5e-8)}, 1, 0, 1},
      {"older releases allow half the size",
       {Cone(0.5, 1e-5), Cylinder(30.0, 2e-6)},
       1,
       Release(35, 0, 4),
       0},
      {"from 35.0.5 twice as much", {Cone(0.5, 1e-5), Cylinder(30.0, 2e-6)}, 1, 0, 1},
      {"a cone near a cylinder is judged loosely",
       {Cylinder(0.1, 1e-6), Cone(0.03, 1e-8)},
       1,
       0,
       1},
      {"but not when it fails the loose test too",
       {Cylinder(0.1, 1e-6), Cone(0.01, 1e-8)},
       1,
       0,
       0},
  };
  for (const auto& [what, candidates, size, version, expected] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Select(candidates, size, version), expected);
  }
}

TEST_F(SampledFits, CoarseNormalsVoteOnTheSense) {
  const VHL_SurfSimplifier simplifier(kTolerance, kCurrentBehaviour);
  Candidate plane;
  plane.type = MX_CLASS_plane;
  plane.location = kOrigin;
  plane.axis = kZ;
  SurfSampleSet samples;
  // The points all lie on the plane through the origin, so the outcome depends on the normals
  // alone.
  samples.coarsePoints.assign(16, kOrigin);
  samples.coarseNormals.assign(16, -kZ);
  bool sense = true;
  ASSERT_TRUE(simplifier.CheckCandidateNormals(samples, plane, sense));
  EXPECT_FALSE(sense);
  for (int i = 0; i < 14; ++i) samples.coarseNormals[i] = kZ;  // two disagree: the majority wins
  ASSERT_TRUE(simplifier.CheckCandidateNormals(samples, plane, sense));
  EXPECT_TRUE(sense);
  // Now 13 normals agree and 3 oppose: a minority of two is outvoted, but one of three makes the
  // sense doubtful, however large the majority.
  samples.coarseNormals[0] = -kZ;  // three each way refuse it
  EXPECT_FALSE(simplifier.CheckCandidateNormals(samples, plane, sense));
  // With no points there is no vote: the call succeeds with the sense false, whatever normals are
  // still in the set.
  samples.coarsePoints.clear();
  ASSERT_TRUE(simplifier.CheckCandidateNormals(samples, plane, sense));
  EXPECT_FALSE(sense);

  // An estimate once tried is not tried again, even when it found nothing.
  samples.axisTried = true;
  // True here does not mean that an axis was found; a caller has to look at axisValid as well.
  EXPECT_TRUE(EnsureAxisEstimate(simplifier, samples, simplifier.sampleCount));
  EXPECT_FALSE(samples.axisValid);
}

TEST_F(SampledFits, TasksShareTheItemsOut) {
  // The four results agree with a count that is the second argument held between 4 and 64, and
  // then no more than the number of items: 2 is raised to 4 and cut to 3, 128 is cut to 64, and 0
  // gives 4.
  EXPECT_EQ(FittingTaskCount(3, 2), 3);
  EXPECT_EQ(FittingTaskCount(96, 16), 16);
  EXPECT_EQ(FittingTaskCount(100, 128), 64);
  EXPECT_EQ(FittingTaskCount(10, 0), 4);
  std::vector<int> done(100, 0);
  // Items may run at the same time, but each writes its own int, so there is no data race; a
  // vector of bool, which packs its elements, would not allow this. A count of exactly 1 shows
  // that no item was skipped or run twice.
  EXPECT_TRUE(RunFittingTasks(100, [&](int i) { ++done[i]; }));
  EXPECT_EQ(std::ranges::count(done, 1), 100);
  // An exception inside an item has to come back as a false return and not escape to the caller.
  EXPECT_FALSE(RunFittingTasks(10, [](int i) {
    if (i == 7) throw std::bad_alloc();
  }));
  EXPECT_TRUE(VHL_SurfSimplifier::FitSurf({}, {}));
}

TEST_F(SampledFits, RefitsCandidatesOfEveryClassInParallel) {
  const Points cylinder = Patch([](double t) { return std::pair{t, 0.5}; });
  // The meridian is a circle of radius 0.3 whose centre is 1.0 from the axis at height 0. As t
  // goes from 0 to 1 its angle goes from -0.5 to 1.5, so the fit sees under a third of the tube.
  const Points torus = Patch([](double t) {
    return std::pair{0.3 * std::sin(2 * t - 0.5), 1.0 + 0.3 * std::cos(2 * t - 0.5)};
  });
  std::vector<Candidate> candidates(2);
  candidates[0] = Cylinder(0.45, 1000.0);
  candidates[0].location = At(0.5, 0.05);
  candidates[0].axis = Tilted();
  candidates[1].type = MX_CLASS_torus;
  candidates[1].location = At(0.02);
  candidates[1].axis = Tilted();
  candidates[1].radius = 0.25;
  candidates[1].majorRadius = 0.9;
  // Entry i holds the points for candidate i, so the two lists must keep the same order. They are
  // pointers, so the point sets have to outlive the call.
  const std::vector<const Points*> points{&cylinder, &torus};
  ASSERT_TRUE(VHL_SurfSimplifier::FitSurf(points, candidates));
  EXPECT_NEAR(candidates[0].radius, 0.5, 1e-9);
  EXPECT_THAT(candidates[0].axis, IsAlongAxis());
  EXPECT_NEAR(candidates[1].radius, 0.3, 1e-9);
  EXPECT_NEAR(candidates[1].majorRadius, 1.0, 1e-9);
  EXPECT_LT(candidates[1].maxDeviation, 1e-9);
}

TEST_F(SampledFits, FindsTheAxisAboutACentre) {
  Points circle;
  // Twelve samples from 0 to 4.4 radians on the unit circle. Each is at distance 1 from the z
  // axis, the same value as the margin expected below.
  for (int i = 0; i < 12; ++i) circle.push_back({std::cos(0.4 * i), std::sin(0.4 * i), 0.0});
  MX_VECTOR_t axis{};
  double margin = 0.0;
  ASSERT_TRUE(VHL_SurfSimplifier::FittSphereAxis(circle, kOrigin, 1.0, axis, margin));
  EXPECT_THAT(axis, IsAt(kZ, 1e-8));
  EXPECT_NEAR(margin, 1.0, 1e-8);

  // Samples near the equator in the x-y plane keep away from the z pole.
  EXPECT_TRUE(FindAxisAroundCentre(circle, kOrigin, axis, 0.25));
  EXPECT_THAT(axis, IsAt(kZ));
}

TEST_F(SampledFits, FitsCylindersAndConesFromManyStarts) {
  const Points cylinder = Patch([](double t) { return std::pair{t, 0.5}; });
  const Points cone = ConePatch(1.0, 2.0);
  for (const auto& [points, isCone] : {std::pair{&cylinder, false}, std::pair{&cone, true}}) {
    SCOPED_TRACE(isCone);
    VHL_analytic_surface surface;
    double deviation = 0.0;
    const VHL_NonAlignedBox box(*points);
    ASSERT_TRUE(SuFit(*points, {}, kTolerance, box, isCone, surface, deviation));
    EXPECT_EQ(surface.type, isCone ? MX_CLASS_cone : MX_CLASS_cyl);
    EXPECT_LT(deviation, 1e-8);
    EXPECT_THAT(surface.axis, IsAlongAxis(1e-7));
    EXPECT_NEAR(isCone ? surface.halfAngle : surface.radius, isCone ? 0.3 : 0.5, 1e-7);
  }
  VHL_analytic_surface surface;
  double deviation = 0.0;
  // The points are shaken by 0.01 against a tolerance of 1e-5, so no start can fit. Failure is
  // reported in the outputs too, as class none and a deviation of 1000.
  EXPECT_FALSE(SuFit(Shaken(cylinder, 0.01), {}, kTolerance, VHL_NonAlignedBox(cylinder), false,
                     surface, deviation));
  EXPECT_EQ(surface.type, MX_CLASS_none);
  EXPECT_EQ(deviation, 1000.0);
}

TEST_F(SampledFits, ConeStartsWidenAlongTheirDirection) {
  const Points cone = ConePatch(1.0, 2.0);
  // Starts against the axis on purpose: the patch widens from height 1 to 2 along +axis, so the
  // call has to turn the direction round. The point stays at height 1.5, where the radius is 1.5 *
  // tan(0.3) = 0.464.
  MX_VECTOR_t point = At(1.5), direction = -axis_;
  double halfAngle = 0.0, radius = 0.0;
  ConeFromMeridianLine(cone, point, direction, halfAngle, radius);
  EXPECT_THAT(direction, IsAt(axis_, 1e-9));
  EXPECT_NEAR(halfAngle, 0.3, 1e-9);
  EXPECT_NEAR(radius, 1.5 * std::tan(0.3), 1e-9);
  EXPECT_THAT(point, IsAt(At(1.5), 1e-9));
}

TEST_F(SampledFits, ConesAnchorAtTheSampleNearestTheApex) {
  const Points beyond = ConePatch(-0.5, 1.0);  // on both nappes
  MX_VECTOR_t point{};
  // Starts at 1, so that the 0 expected at the apex is known to be written by the call.
  double radius = 1.0, farRadius = 0.0;
  const double r = std::tan(0.3);
  // At 33.0.0 samples on both nappes are refused; with version 0 the same samples move the anchor
  // to the apex, where the radius is 0.
  EXPECT_FALSE(ReanchorConeOnSamples(beyond, At(1), axis_, 0.3, r, Release(33, 0, 0), point, radius,
                                     &farRadius));
  ASSERT_TRUE(ReanchorConeOnSamples(beyond, At(1), axis_, 0.3, r, 0, point, radius, &farRadius));
  EXPECT_THAT(point, IsAt(At(0), 1e-12));
  EXPECT_EQ(radius, 0.0);
  // With one nappe the anchor goes to the lowest sample, at height 0.5, with half of r as its
  // radius, while farRadius is taken at the far end, height 1, and so equals r.
  ASSERT_TRUE(ReanchorConeOnSamples(ConePatch(0.5, 1.0), At(1), axis_, 0.3, r, 0, point, radius,
                                    &farRadius));
  EXPECT_THAT(point, IsAt(At(0.5), 1e-12));
  EXPECT_NEAR(radius, 0.5 * r, 1e-12);
  EXPECT_NEAR(farRadius, r, 1e-12);
  EXPECT_FALSE(ReanchorConeOnSamples({}, At(1), axis_, 0.3, r, 0, point, radius, nullptr));
}

TEST_F(SampledFits, SeedsEveryAllowedClassFromTheBox) {
  VHL_SurfSimplifier simplifier(kTolerance, kCurrentBehaviour);
  const MX_VECTOR_t axes[3] = {kX, kY, kZ};
  const double solid[3] = {0.4, 0.2, 0.1};
  const double flat[3] = {0.4, 0.2, 0.0};
  std::vector<Candidate> candidates;
  ASSERT_TRUE(simplifier.MakeStartCandidates(kOrigin, axes, solid, candidates));
  // Holds the list by reference, so it counts what the latest call left there.
  const auto count = [&](int type) {
    return std::ranges::count(candidates, type, &Candidate::type);
  };
  EXPECT_EQ(count(MX_CLASS_plane), 1);
  EXPECT_EQ(count(MX_CLASS_cyl), 6);
  EXPECT_EQ(count(MX_CLASS_sphere), 2);
  EXPECT_EQ(count(MX_CLASS_torus), 12);
  EXPECT_EQ(count(MX_CLASS_cone), 12);
  // A box with no thickness gives the plane alone. The size of 1 also shows that a call replaces
  // the list and does not add to it.
  simplifier.MakeStartCandidates(kOrigin, axes, flat, candidates);
  EXPECT_EQ(candidates.size(), 1u);

  simplifier.allowedClasses = {MX_CLASS_cyl};
  simplifier.MakeStartCandidates(kOrigin, axes, solid, candidates);
  EXPECT_EQ(count(MX_CLASS_cyl), 6);
  EXPECT_EQ(candidates.size(), 6u);
  // A flat box offers just a plane, which this filter rules out, so the list ends up empty.
  simplifier.MakeStartCandidates(kOrigin, axes, flat, candidates);
  EXPECT_TRUE(candidates.empty());

  // Below 33.1 the tori are one a side, and the cones start at their apex.
  simplifier.allowedClasses.clear();
  simplifier.version = Release(33, 0, 0);
  simplifier.MakeStartCandidates(kOrigin, axes, solid, candidates);
  EXPECT_EQ(count(MX_CLASS_torus), 6);
  for (const Candidate& cone : candidates) {
    if (cone.type == MX_CLASS_cone) {
      EXPECT_EQ(cone.radius, 0.0);
    }
  }
}

TEST_F(SampledFits, RefinementKeepsTheBestOfEachClass) {
  const VHL_SurfSimplifier simplifier(0.01, kCurrentBehaviour);
  const Points cylinder = Patch([](double t) { return std::pair{t, 0.5}; });
  std::vector<Candidate> candidates{Cylinder(0.45, 1000), Cylinder(0.55, 1000),
                                    Cylinder(0.5, 1000)};
  for (Candidate& candidate : candidates) {
    candidate.location = At(0.5);
    candidate.axis = Tilted();
  }
  // Keeps the tilted axis and becomes a plane, which the cylinder's points cannot lie near.
  candidates.push_back(candidates.front());
  candidates.back().type = MX_CLASS_plane;
  ASSERT_TRUE(simplifier.FitSurfOnPoints(cylinder, candidates));
  // The starts at 0.45, 0.55 and 0.5 all settle on radius 0.5 and then count as duplicates, of
  // which one is kept.
  ASSERT_EQ(candidates.size(), 1u);  // the plane is too far, and the cylinders are one
  EXPECT_NEAR(candidates.front().radius, 0.5, 1e-9);
}

// Every field, bit for bit.
void ExpectSameRecord(const Candidate& a, const Candidate& b) {
  EXPECT_EQ(a.type, b.type);
  for (const auto field : {&Candidate::maxDeviation, &Candidate::meanDeviation, &Candidate::radius,
                           &Candidate::majorRadius, &Candidate::halfAngle}) {
    // Compared as bits because == would take 0.0 and -0.0 as equal, and would fail on two
    // identical NaNs.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(a.*field), std::bit_cast<std::uint64_t>(b.*field));
  }
  for (const auto field : {&Candidate::location, &Candidate::axis}) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(Coordinate(a.*field, k)),
                std::bit_cast<std::uint64_t>(Coordinate(b.*field, k)));
    }
  }
}

TEST_F(SampledFits, RefinementTakesTheRefitsBegunDuringThePassBefore) {
  const VHL_SurfSimplifier simplifier(0.01, kCurrentBehaviour);
  const Points fine = Patch([](double t) { return std::pair{t, 0.5}; });
  // Shaken by 1e-4, well within the tolerance of 0.01, so good candidates survive the sparse pass
  // while their refitted values still differ from those on the fine set.
  const Points coarse = Shaken(fine, 1e-4);
  Candidates starts{Cylinder(0.45, 1000), Cylinder(0.6, 1000), Cone(0.1, 1000)};
  for (Candidate& start : starts) {
    start.location = At(0.5);
    start.axis = Tilted();
  }
  starts.push_back(starts.front());
  starts.back().type = MX_CLASS_plane;  // too far from the points
  // The reference result: both passes run in turn, with nothing begun early.
  Candidates plain = starts;
  ASSERT_TRUE(simplifier.FitSurfOnPoints(coarse, plain));
  ASSERT_TRUE(simplifier.FitSurfOnPoints(fine, plain));
  ASSERT_GE(plain.size(), 2u);

  Candidates early = starts;
  EarlyRefits onFine(fine, simplifier.tolerance);
  // The last argument receives refits on the fine set as the coarse pass goes on; the next pass is
  // given the same object as its third argument and takes them from it. Swapping the two would
  // begin refits that nobody takes.
  ASSERT_TRUE(simplifier.FitSurfOnPoints(coarse, early, nullptr, &onFine));
  ASSERT_EQ(early.size(), plain.size());
  for (const Candidate& kept : early) EXPECT_TRUE(onFine.Begun(kept));
  ASSERT_TRUE(simplifier.FitSurfOnPoints(fine, early, &onFine, nullptr));
  ASSERT_EQ(early.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) ExpectSameRecord(early[i], plain[i]);

  // A refit begun early that throws fails the pass that takes it, as one of its own tasks would.
  Candidates thrown = starts;
  EarlyRefits throwing(
      fine, simplifier.tolerance,
      [](std::span<const MX_VECTOR_t>, Candidate&) -> bool { throw std::bad_alloc(); });
  // The coarse pass still succeeds, as the exception belongs to a refit on the fine set and
  // surfaces when the next pass takes it.
  ASSERT_TRUE(simplifier.FitSurfOnPoints(coarse, thrown, nullptr, &throwing));
  EXPECT_FALSE(simplifier.FitSurfOnPoints(fine, thrown, &throwing, nullptr));
}

// A sampler that holds every set is asked for the next one early; one that samples on demand only
// when the refinement reaches it, since it may fail, or keep what it gathered before failing, for a
// set that the refinement never needs.
TEST_F(SampledFits, RefinementAsksForEachSetOnceAndStopsAtOneThatCannotBeHad) {
  struct TwoSets : VHL_SurfSampler {
    bool GetSamples(int index, const Points*& samples) override {
      ++asked[index];
      // The pointer is set even when the set is reported as not to be had, so the return value
      // alone tells whether it may be used.
      samples = &points[index];
      return index == 0 || denseSampled;
    }
    int Count() const override { return 2; }
    bool HoldsEverySet() const override { return holdsEverySet; }
    std::array<Points, 2> points;
    std::array<int, 2> asked{};
    bool denseSampled = true;
    bool holdsEverySet = true;
  } sampler;
  // The dense set is filled first because the sparse one is a shaken copy of it.
  sampler.points[1] = Patch([](double t) { return std::pair{t, 0.5}; });
  sampler.points[0] = Shaken(sampler.points[1], 1e-4);
  const VHL_NonAlignedBox box(sampler.points[1]);
  for (const bool holdsEverySet : {true, false}) {
    SCOPED_TRACE(holdsEverySet);
    VHL_SurfSimplifier simplifier(0.01, kCurrentBehaviour);
    simplifier.allowedClasses = {MX_CLASS_cyl};
    sampler.holdsEverySet = holdsEverySet;
    sampler.denseSampled = true;
    sampler.asked = {};
    Candidates candidates;
    ASSERT_TRUE(simplifier.BuildPointCandidates(&sampler, &box, candidates));
    EXPECT_EQ(sampler.asked, (std::array{1, 1}));
    ASSERT_FALSE(candidates.empty());
    EXPECT_NEAR(candidates.front().radius, 0.5, 1e-9);

    sampler.asked = {};
    // The sparse set can still be had, so refinement gets through its first pass and fails on the
    // second set, which it asks for once and does not try again.
    sampler.denseSampled = false;
    EXPECT_FALSE(simplifier.BuildPointCandidates(&sampler, &box, candidates));
    EXPECT_EQ(sampler.asked, (std::array{1, 1}));

    // Nothing is within the tolerance on the sparse set, so the dense one is not needed.
    VHL_SurfSimplifier strict(1e-8, kCurrentBehaviour);
    strict.allowedClasses = {MX_CLASS_cyl};
    sampler.asked = {};
    // Ending with no candidate is a success with an empty list, unlike a set that cannot be had,
    // which fails the call.
    ASSERT_TRUE(strict.BuildPointCandidates(&sampler, &box, candidates));
    EXPECT_TRUE(candidates.empty());
    EXPECT_EQ(sampler.asked, (std::array{1, holdsEverySet ? 1 : 0}));
  }
}

TEST_F(SampledFits, BeginsRefitsOnlyForCandidatesThatMayBeKept) {
  const Points points = Patch([](double t) { return std::pair{t, 0.5}; });
  Candidate near = Cylinder(0.45, 1e-3, 1e-3);
  near.location = At(0.5);
  near.axis = Tilted();
  Candidate far = near, failed = near, repeat = near, before = near, other = near;
  far.maxDeviation = 0.02;
  failed.type = MX_CLASS_none;
  // The near-duplicates differ from near by about 0.01 in radius and 0.05 % in deviation, one
  // slightly worse and one slightly better.
  repeat.radius = 0.46;  // a near-duplicate that the pass would drop
  repeat.maxDeviation = 1.0005e-3;
  before.radius = 0.47;  // one that the pass would keep in its place
  before.maxDeviation = 0.9995e-3;
  other.type = MX_CLASS_cone;
  other.halfAngle = 0.1;

  EarlyRefits refits(points, 0.01);
  // The numbers do not decide between near-duplicates here: repeat has a lower one than near but a
  // larger deviation and is left out, while before has a higher one, a smaller deviation and is
  // begun. The refit of near, begun first, stays available.
  refits.Offer(near, 3);
  refits.Offer(far, 0);
  refits.Offer(failed, 1);
  refits.Offer(repeat, 2);
  refits.Offer(before, 4);
  refits.Offer(other, 5);
  const struct {
    const char* what;
    const Candidate& candidate;
    bool begun;
  } cases[] = {{"within the tolerance", near, true},
               {"beyond it", far, false},
               {"failed", failed, false},
               {"a near-duplicate", repeat, false},
               {"a better near-duplicate", before, true},
               {"another class", other, true}};
  for (const auto& [what, candidate, begun] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(refits.Begun(candidate), begun);
  }

  Candidate taken = near, refitted = near;
  // Taking writes the refitted record over the candidate, so near itself is kept aside to make the
  // later copies.
  ASSERT_EQ(refits.Take(taken), EarlyRefit::kTaken);
  RefitCandidate(points, refitted);
  ExpectSameRecord(taken, refitted);
  EXPECT_NEAR(taken.radius, 0.5, 1e-9);
  Candidate moved = near;
  // Begun refits are matched by exact value, so even the next double after the radius finds none,
  // and the record is then left as it was.
  moved.radius = std::nextafter(moved.radius, 1.0);  // one bit from a begun record
  EXPECT_EQ(refits.Take(moved), EarlyRefit::kNotBegun);
  EXPECT_EQ(moved.radius, std::nextafter(near.radius, 1.0));
}

TEST_F(SampledFits, JudgesCandidatesBySize) {
  const VHL_SurfSimplifier simplifier(kTolerance, kCurrentBehaviour);
  struct OnePointSet : VHL_SurfSampler {
    bool GetSamples(int, const Points*& samples) override {
      samples = &points;
      return true;
    }
    int Count() const override { return 1; }
    Points points;
  } sampler;
  sampler.points = ConePatch(1.0, 2.0);
  Candidate cone = Cone(0.3, 1e-7);
  cone.maxDeviation = 1e-7;
  cone.location = At(1.5);
  cone.axis = axis_;
  cone.radius = 1.5 * std::tan(0.3);
  // The check also moves the candidate: its location goes from height 1.5 to 1.0, the sample
  // nearest the apex.
  EXPECT_TRUE(simplifier.IsPlausibleCandidate(sampler, cone));
  EXPECT_THAT(cone.location, IsAt(At(1.0), 1e-9));
  // This is 0.09 degrees, too near a cylinder to pass as a cone.
  cone.halfAngle = kPi / 2000;
  EXPECT_FALSE(simplifier.IsPlausibleCandidate(sampler, cone));
  Candidate torus = Cylinder(0.1, 1e-6, 1e-3);
  torus.type = MX_CLASS_torus;
  // A negative major radius is allowed up to a point: -0.05 is half of the minor radius of 0.1 and
  // passes, while -0.01 is a tenth of it, almost a sphere, and is refused.
  torus.majorRadius = -0.05;
  EXPECT_TRUE(simplifier.IsPlausibleCandidate(sampler, torus));
  torus.majorRadius = -0.01;
  EXPECT_FALSE(simplifier.IsPlausibleCandidate(sampler, torus));
}

}  // namespace
}  // namespace mendrix
