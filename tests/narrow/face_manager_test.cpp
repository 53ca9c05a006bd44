// The face manager on small bodies with one planted narrow feature each: it finds the feature
// where it was planted and nowhere else, and removing it leaves a sound body of the same shape.
#include <algorithm>
#include <cmath>
#include <map>

#include <gmock/gmock.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "narrow_models.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using namespace narrowtest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;
using FaceManager = OperationTest;

constexpr double kTolerance = 1e-4;
constexpr double kAspect = 0.25;

TEST_F(FaceManager, FindsTheStripOfAChamferedBlockAsOneSliverAndRemovesIt) {
  const ChamferedBlock block(1e-5);
  const double volume = Volume(block.body);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  // Both searches start switched on, so each test turns off the one whose results would blur its
  // counts.
  manager.findSpikes = false;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  std::vector<int> faces;
  std::vector<double> widths;
  ASSERT_TRUE(manager.GetSliverFaces(faces, widths));
  ASSERT_THAT(faces, ElementsAre(block.strip));
  EXPECT_NEAR(widths[0], 1e-5, 1e-7);
  // Only slivers enter this count: the spike test below has one region and still counts 0.
  EXPECT_EQ(manager.CountFeatures(), 1);
  std::vector<NarrowRegion> spikes;
  ASSERT_TRUE(manager.GetSpikes(spikes));
  EXPECT_THAT(spikes, IsEmpty());

  ASSERT_EQ(manager.RemoveRegions(), kNarrowSuccess);
  // The states can be read only for what Find reported, one entry per feature, so a single true
  // means the one sliver is gone.
  std::vector<bool> states;
  ASSERT_TRUE(manager.GetRemovalStates(states));
  EXPECT_THAT(states, ElementsAre(true));
  EXPECT_FALSE(Exists(block.strip));
  // These are the counts of a plain block. The strip had added one face, and its two short end
  // edges two vertices, so anything above 6, 12 and 8 is a leftover of the removal.
  EXPECT_THAT(Faces(block.body), SizeIs(6));
  EXPECT_THAT(Edges(block.body), SizeIs(12));
  EXPECT_THAT(Vertices(block.body), SizeIs(8));
  EXPECT_THAT(block.body, ChecksClean());
  // Closing the strip moves the geometry around it, so the volume is held to one part in a
  // thousand and not to rounding.
  EXPECT_NEAR(Volume(block.body), volume, 1e-3 * volume);
}

TEST_F(FaceManager, FindsTheSpikeOfASheetAndCutsItOff) {
  const MX_BODY_t sheet = RectangleSheet();
  // The area is taken before the spike is added, so the last check compares the cut sheet with the
  // sheet as it was without a spike.
  const double area = Area(sheet);
  const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-5, 0.01);
  // The tip joins just the two long edges of the spike, which gives the expected edges without
  // relying on their order in the region.
  const Tags prong = Edges(tip);
  FaceNarrowFeatureManager manager(sheet, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSlivers = false;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  std::vector<NarrowRegion> spikes;
  ASSERT_TRUE(manager.GetSpikes(spikes));
  ASSERT_THAT(spikes, SizeIs(1));
  std::vector<int> edges;
  spikes[0].GetAllEdges(edges);
  EXPECT_THAT(edges, UnorderedElementsAre(prong[0], prong[1]));
  EXPECT_NEAR(spikes[0].GetWidth(), 1e-5, 1e-7);
  // A spike is a region but is not counted as a feature, so 0 here does not mean that nothing was
  // found; ask GetSpikes for that.
  EXPECT_EQ(manager.CountFeatures(), 0);

  ASSERT_EQ(manager.RemoveRegions(), kNarrowSuccess);
  std::vector<bool> states;
  // A spike's region has no end edges, so its state is read through this getter and not through
  // GetRemovalStates.
  ASSERT_TRUE(manager.GetEdgelessRegionStates(states));
  EXPECT_THAT(states, ElementsAre(true));
  EXPECT_FALSE(Exists(tip));
  // The spike is 0.01 long, so an uncut one would reach far past this bound; the bound leaves one
  // tolerance for what the cut may shift.
  for (const MX_VERTEX_t vertex : Vertices(sheet)) EXPECT_GT(Position(vertex).y, -1e-4);
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_NEAR(Area(sheet), area, 1e-3 * area);
}

TEST_F(FaceManager, FindsNothingInPlainBodies) {
  for (const MX_BODY_t body : {Block(), CylinderBody(), RectangleSheet()}) {
    FaceNarrowFeatureManager manager(body, kTolerance, kAspect, kCurrentBehaviour);
    // Success means that the search ran, not that it found something; callers must look at the
    // results themselves.
    ASSERT_EQ(manager.Find(), kNarrowSuccess);
    EXPECT_THAT(manager.regions, IsEmpty());
    EXPECT_THAT(manager.sliverFaces, IsEmpty());
    EXPECT_EQ(manager.CountFeatures(), 0);
  }
}

TEST_F(FaceManager, DetectsNothingWithEverySearchSwitchedOff) {
  const ChamferedBlock block(1e-5);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSpikes = manager.findSlivers = false;
  // This switch starts no search by itself. With nothing to search for, Find fails and also clears
  // the switch, which a caller who reuses the manager must set again.
  manager.collectShortNarrowFaces = true;
  EXPECT_EQ(manager.Find(), kNarrowFailure);
  EXPECT_FALSE(manager.collectShortNarrowFaces);
  EXPECT_THAT(manager.seeds, IsEmpty());
}

TEST_F(FaceManager, InWholeFaceModeTheStripIsASliverFaceAndGetsNoRegion) {
  const ChamferedBlock block(1e-5);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSpikes = false;
  // In this mode a face that is narrow as a whole goes into sliverFaces as a pair of face and
  // width, and no region is built for it.
  manager.wholeFaceMode = true;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  ASSERT_THAT(manager.sliverFaces, SizeIs(1));
  EXPECT_EQ(manager.sliverFaces[0].first, block.strip);
  EXPECT_NEAR(manager.sliverFaces[0].second, 1e-5, 1e-7);
  EXPECT_THAT(manager.regions, IsEmpty());
  std::vector<NarrowRegion> twoEnded;
  // With no region to hand out the getter returns false, so here false tells of an empty result.
  EXPECT_FALSE(manager.GetRegionsWithEdges(twoEnded));
  std::vector<bool> states;
  // The removal states cover sliver faces as well as regions: one entry although regions is empty,
  // and false while the face still exists.
  ASSERT_TRUE(manager.GetRemovalStates(states));
  EXPECT_THAT(states, ElementsAre(false));
  // The test deletes the body itself, without RemoveRegions. The state still turns true, so it is
  // worked out from whether the face exists at the time of the call and is not a stored flag.
  ASSERT_OK(MX_ENTITY_delete(1, &block.body));
  ASSERT_TRUE(manager.GetRemovalStates(states));
  EXPECT_THAT(states, ElementsAre(true));
}

TEST_F(FaceManager, FindsTheTinyCornerTriangleAsASmallFace) {
  const CorneredBlock block(1e-5);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  // The small-face search is enough for Find to succeed with the other two off, and it needs no
  // seeds.
  manager.findSpikes = manager.findSlivers = false;
  manager.findSmallFaces = true;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  std::vector<int> faces;
  // The entry put in beforehand shows that the getter appends: the triangle's radius lands at
  // position 1, while faces, which started empty, has it at position 0.
  std::vector<double> radii{1.0};
  ASSERT_TRUE(manager.GetFacePairs(faces, radii));
  ASSERT_THAT(faces, ElementsAre(block.triangle));
  // Appended after what was there: the reach of the triangle from the centre of its box.
  EXPECT_GE(radii[1], 1e-5 / std::sqrt(3.0) - 1e-9);
  // The corners of an equilateral triangle of side 1e-5 lie 1e-5 / sqrt(3), about 5.8e-6, from its
  // centre, and no other point has a smaller reach. The centre of the box can lie off that point,
  // so the reach is bounded from both sides instead of being given exactly.
  EXPECT_LT(radii[1], 1e-5);
  EXPECT_THAT(manager.seeds, IsEmpty());

  // Too small a tolerance finds nothing.
  FaceNarrowFeatureManager tight(block.body, 1e-6, kAspect, kCurrentBehaviour);
  // The tolerance of 1e-6 is below the least possible reach of about 5.8e-6, so the triangle no
  // longer counts as small.
  tight.findSpikes = tight.findSlivers = false;
  tight.findSmallFaces = true;
  ASSERT_EQ(tight.Find(), kNarrowSuccess);
  EXPECT_THAT(tight.smallFaces, IsEmpty());
}

TEST_F(FaceManager, BuildsRegionsForGivenFacesAndGivenSpikes) {
  const ChamferedBlock block(1e-5);
  const MX_FACE_t bottom = Faces(block.body)[0];
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  std::map<int, int> regionOfFace;
  ASSERT_TRUE(manager.FindForFaces({bottom, block.strip}, &regionOfFace));
  ASSERT_THAT(manager.regions, SizeIs(1));
  // The map goes from the position in the given list to the region number. The bottom, at 0,
  // yields no region and so has no entry; the strip, at 1, yields region 0.
  EXPECT_THAT(regionOfFace, ElementsAre(std::pair{1, 0}));
  EXPECT_TRUE(manager.findSpikes);  // restored
  int face = 0;
  ASSERT_TRUE(manager.AskSeedEntity(0, face));
  EXPECT_EQ(face, block.strip);
  // An unknown region number gives false and also sets the output to 0, so the strip from the call
  // before does not linger in it.
  EXPECT_FALSE(manager.AskSeedEntity(7, face));
  EXPECT_EQ(face, 0);

  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-5, 0.01);
  const Tags prong = Edges(tip);
  FaceNarrowFeatureManager spikes(sheet, kTolerance, kAspect, kCurrentBehaviour);
  std::vector<MX_EDGE_t> edges(prong.begin(), prong.end());
  // Only the first chain can be used: the second has a count but no array, the third has a single
  // edge. Unusable chains are skipped and do not fail the call. The entries point into the vector
  // above, which must stay alive and unchanged until the call is done.
  const MND_BODY_spikes_r_t given[] = {{.n_edges = 2, .edges = edges.data(), .width = 0.0},
                                       {.n_edges = 2, .edges = nullptr, .width = 0.0},
                                       {.n_edges = 1, .edges = edges.data(), .width = 0.0}};
  std::map<int, int> regionOfChain;
  ASSERT_TRUE(spikes.BuildRegionsFromEdgeChains(3, given, &regionOfChain));
  ASSERT_THAT(spikes.regions, SizeIs(1));
  EXPECT_THAT(regionOfChain, ElementsAre(std::pair{0, 0}));
  EXPECT_FALSE(spikes.regions[0].HasEdges());
  EXPECT_TRUE(spikes.findSlivers);  // restored
  // No face was given with the chain, so the manager has to find the seed face from the edges.
  ASSERT_TRUE(spikes.AskSeedEntity(0, face));
  EXPECT_EQ(face, Faces(sheet)[0]);
}

TEST_F(FaceManager, RegionsAreConnectedThroughSidesOfTheSameEdges) {
  struct Case {
    const char* name;
    bool firstClosed, secondClosed;
    std::vector<int> a1, b1, a2, b2;
    int version;
    bool connected;
  };
  const ChamferedBlock block(1e-5);
  const int r = block.right, k = block.back, t = block.top, m = block.bottom;
  // Fills in just the sides and ends. The start takes the last edge of side A and the first of
  // side B, as if the two chains met there; empty sides fall back to fixed edges.
  const auto region = [&](bool closed, std::vector<int> a, std::vector<int> b, int version) {
    NarrowRegion built(version);
    built.sideA = a;
    built.sideB = b;
    built.start.edgeA = a.empty() ? r : a.back();
    built.start.edgeB = b.empty() ? k : b.front();
    // A region is closed when its finish takes up the edge at which its start ends; otherwise the
    // finish stays at its default and the region is open.
    if (closed) built.finish.edgeA = built.start.edgeB;
    return built;
  };
  // Crossed means that side A of one region equals side B of the other, as with {r} in the first
  // row; alike means that the two A sides match. In the mixed rows {r, k} and {k, r} are the same
  // side in another order. Version 0 gets the newest rules, and the rows with a release pin the
  // result from before a rule changed.
  for (const Case& c : {
           Case{"two closed, crossed sides", true, true, {r}, {k}, {t}, {r}, 0, true},
           Case{"two closed, no common side", true, true, {r}, {k}, {t}, {m}, 0, false},
           Case{"mixed from 35.1.6", true, false, {r, k}, {t}, {k, r}, {m}, 0, true},
           Case{"mixed before", true, false, {r, k}, {t}, {k, r}, {m}, Release(35, 1, 0), false},
           Case{"open, crossed", false, false, {r}, {k}, {k}, {t}, 0, true},
           Case{"open, crossed before 30.0",
                false,
                false,
                {r},
                {k},
                {k},
                {t},
                Release(29, 0, 0),
                false},
           Case{"open, alike from 38.0", false, false, {r}, {k}, {r}, {t}, 0, true},
           Case{"open, alike before", false, false, {r}, {k}, {r}, {t}, Release(37, 0, 0), false},
       }) {
    SCOPED_TRACE(c.name);
    FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, c.version);
    EXPECT_EQ(manager.AreRegionsConnected(region(c.firstClosed, c.a1, c.b1, c.version),
                                          region(c.secondClosed, c.a2, c.b2, c.version)),
              c.connected);
  }
  EXPECT_TRUE(FaceNarrowFeatureManager::SameEdgeSet({}, {}));
  EXPECT_TRUE(FaceNarrowFeatureManager::SameEdgeSet({1, 2, 3}, {3, 1, 2}));
  // Order does not matter but repeats do: both lists hold just the values 1 and 2, yet the extra 2
  // makes them differ.
  EXPECT_FALSE(FaceNarrowFeatureManager::SameEdgeSet({1, 2}, {1, 2, 2}));
  EXPECT_FALSE(FaceNarrowFeatureManager::SameEdgeSet({1}, {2}));
}

// Two loops of a face within the tolerance of each other make one seed round both, joined
// through the pieces imprinted where they come closest; farther apart, each loop is a seed.
TEST_F(FaceManager, SeedsJoinTwoLoopsThatComeWithinTheTolerance) {
  const MX_BODY_t pinched = SheetWithNearHole(1e-5);
  const MX_FACE_t face = Faces(pinched)[0];
  FaceNarrowFeatureManager manager(pinched, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSpikes = false;
  std::vector<std::vector<int>> seeds;
  std::vector<int> types;
  ASSERT_TRUE(manager.FindSeedsOfFace(face, seeds, types));
  ASSERT_THAT(seeds, SizeIs(1));
  // Types runs parallel to seeds, one entry for each.
  EXPECT_THAT(types, ElementsAre(5412));
  // Four and four edges; the outer edge nearest the hole's corner was split there.
  EXPECT_THAT(seeds[0], SizeIs(9));
  ASSERT_THAT(manager.splitEdges, SizeIs(1));
  // The map goes from the edge that was split to its new piece and the face whose loops were being
  // joined.
  const auto [split, piece] = *manager.splitEdges.begin();
  EXPECT_THAT(seeds[0], ::testing::Contains(split));
  EXPECT_THAT(seeds[0], ::testing::Contains(piece.first));
  EXPECT_EQ(piece.second, face);
  std::vector<int> loopEdges = Edges(face);
  // The seed follows its path round both loops, so both lists are sorted before they are compared.
  std::vector<int> seedEdges = seeds[0];
  std::sort(loopEdges.begin(), loopEdges.end());
  std::sort(seedEdges.begin(), seedEdges.end());
  EXPECT_EQ(seedEdges, loopEdges);  // each edge of both loops once
  EXPECT_THAT(pinched, ChecksClean());

  const MX_BODY_t apart = SheetWithNearHole(0.01);
  FaceNarrowFeatureManager both(apart, kTolerance, kAspect, kCurrentBehaviour);
  ASSERT_TRUE(both.FindSeedsOfFace(Faces(apart)[0], seeds, types));
  EXPECT_THAT(types, ElementsAre(5412, 5413));
  both.findSpikes = false;
  // The same vectors are passed again and end up with one entry, so this method replaces their
  // contents, unlike the getters that append. Without the spike search the second loop, type 5413,
  // gets no seed.
  ASSERT_TRUE(both.FindSeedsOfFace(Faces(apart)[0], seeds, types));
  EXPECT_THAT(types, ElementsAre(5412));
  EXPECT_THAT(both.splitEdges, IsEmpty());
}

TEST_F(FaceManager, BeforeRelease26OnlyTheLegacyNarrownessTestChoosesFaces) {
  const ChamferedBlock block(1e-5);
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, Release(25, 0, 0));
  bool narrow = false;
  // The return value tells whether the test could be made; the verdict is in the last argument.
  // Both must be looked at.
  ASSERT_TRUE(manager.IsNarrowFaceLegacy(block.strip, kTolerance, narrow));
  EXPECT_TRUE(narrow);
  ASSERT_TRUE(manager.IsNarrowFaceLegacy(Faces(block.body)[0], kTolerance, narrow));
  EXPECT_FALSE(narrow);
  manager.findSpikes = false;
  std::vector<int> candidates;
  ASSERT_TRUE(manager.MeasureFaces(Faces(block.body), kTolerance, candidates));
  EXPECT_THAT(candidates, ElementsAre(block.strip));
}

// A pair so short that the clusters at its ends overlap is collapsed by merging vertices; when
// no merge takes, the pair is not reported joined.
TEST_F(FaceManager, APairWhoseEndsOverlapCollapsesOrFails) {
  for (const bool mergesFail : {false, true}) {
    SCOPED_TRACE(mergesFail ? "merges refused" : "merges taken");
    const MX_BODY_t sheet = RectangleSheet();
    // At 1e-6 wide and 2e-6 long the spike is far smaller than the tolerance of 1e-4 in both
    // directions, so the clusters at its two ends cannot be kept apart.
    const MX_VERTEX_t tip = AddSpike(Fins(sheet)[0], 1e-6, 2e-6);
    const Tags prong = Edges(tip);
    FaceNarrowFeatureManager manager(sheet, kTolerance, kAspect, kCurrentBehaviour);
    // Each merge has to fail, not just the first, or a later attempt could still join the pair.
    if (mergesFail) Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_failed, {.times = kAlways});
    const bool joined =
        manager.ZipRegion(prong[0], prong[1], Faces(sheet)[0], FaceNarrowness::kNarrow, 1e-6);
    // Cleared before the checks, so that the failure touches neither them nor the next test.
    ClearFailures();
    EXPECT_EQ(joined, !mergesFail);
    // A refused collapse leaves both edges in place; a collapse that takes removes at least one of
    // them.
    EXPECT_EQ(Exists(prong[0]) && Exists(prong[1]), mergesFail);
  }
}

TEST_F(FaceManager, KnitsOnlyFreeEdgesWithTwoVertices) {
  const MX_BODY_t sheet = RectangleSheet();
  const Tags edges = Edges(sheet);
  FaceNarrowFeatureManager manager(sheet, kTolerance, kAspect, kCurrentBehaviour);
  const MX_BODY_t disc = CylinderBody();
  const MX_EDGE_t ring = Edges(disc)[0];
  // The sheet's edge meets both conditions, so it is the ring that gets the pair refused: one
  // unfit edge is enough.
  EXPECT_FALSE(manager.KnitRegionEdges(ring, edges[0], 0, FaceNarrowness::kNotNarrow, 1e-5));
  // Edges between two faces are not free.
  const MX_BODY_t block = Block();
  EXPECT_FALSE(manager.KnitRegionEdges(Edges(block)[0], Edges(block)[1], 0,
                                       FaceNarrowness::kNotNarrow, 1e-5));
}

TEST_F(FaceManager, WithInputEdgesOnlyRegionsThatReferToOneAreKept) {
  const ChamferedBlock block(1e-5);
  const MX_EDGE_t elsewhere = EdgeAt(block.body, {0.05, 0, 0});
  for (const auto& [given, found] :
       {std::pair{elsewhere, std::size_t{0}}, std::pair{block.back, std::size_t{1}}}) {
    FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
    manager.findSpikes = false;
    // Given edges filter the results: a region that refers to none of them is dropped, and Find
    // still succeeds. The strip is found through its side edge but not through an edge elsewhere
    // on the block.
    manager.edges = {given};
    ASSERT_EQ(manager.Find(), kNarrowSuccess);
    EXPECT_THAT(manager.regions, SizeIs(found));
  }
}

// A face narrower than the tolerance but too short for a sliver is reported apart, with its width
// and its reach from its centre.
TEST_F(FaceManager, ANarrowFaceThatIsNotSlenderIsReportedApart) {
  // The width of 8e-5 is under the tolerance of 1e-4, but width over length is 8e-5 / 2.8e-4,
  // about 0.29, and so above the aspect of 0.25.
  const MX_BODY_t sheet = RectangleSheet(2.8e-4, 8e-5);
  FaceNarrowFeatureManager manager(Faces(sheet), kTolerance, kAspect, kCurrentBehaviour);
  manager.findSpikes = false;
  manager.collectShortNarrowFaces = true;
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  EXPECT_THAT(manager.regions, IsEmpty());
  std::vector<int> faces{0};
  std::vector<double> widths{0.0}, extents{0.0};
  ASSERT_TRUE(manager.GetFaceTriples(faces, widths, extents));
  ASSERT_THAT(faces, ElementsAre(0, Faces(sheet)[0]));
  EXPECT_NEAR(widths[1], 8e-5, 1e-6);
  // The reach is half the diagonal of the rectangle: half of 2.8e-4 and half of 8e-5 give about
  // 1.46e-4.
  EXPECT_NEAR(extents[1], std::hypot(1.4e-4, 4e-5), 1e-6);
  EXPECT_THAT(manager.shortNarrowFaceMeasures, IsEmpty());  // handed out by the filter

  // Without the switch nothing is recorded, and the slender test alone decides.
  FaceNarrowFeatureManager plain(Faces(sheet), kTolerance, kAspect, kCurrentBehaviour);
  plain.findSpikes = false;
  ASSERT_EQ(plain.Find(), kNarrowSuccess);
  EXPECT_THAT(plain.shortNarrowFaces, IsEmpty());
  EXPECT_THAT(plain.regions, IsEmpty());
}

// Free faceted edges of a region that is not a strip of its face are knitted from 33.0, and
// zipped otherwise.
TEST_F(FaceManager, FreeFacetedPairsOutsideAStripAreKnitted) {
  // Stands in for the manager to show which way ZipRegion goes: the override counts the calls and
  // joins nothing.
  struct KnitCounter : FaceNarrowFeatureManager {
    using FaceNarrowFeatureManager::FaceNarrowFeatureManager;
    bool KnitRegionEdges(MX_EDGE_t, MX_EDGE_t, MX_FACE_t, FaceNarrowness, double) override {
      ++knits;
      return false;
    }
    int knits = 0;
  };
  struct Case {
    const char* name;
    FaceNarrowness state;
    int version;
    bool knits;
  };
  // The second and third rows each change one thing from the first, the state or the version, and
  // either change is enough to keep the pair from being knitted.
  for (const Case& c :
       {Case{"not a strip", FaceNarrowness::kNotNarrow, kCurrentBehaviour, true},
        Case{"a strip", FaceNarrowness::kNarrow, kCurrentBehaviour, false},
        Case{"before 33.0", FaceNarrowness::kNotNarrow, Release(32, 0, 0), false}}) {
    SCOPED_TRACE(c.name);
    const GashedSquare sheet(1e-5);
    Faceted(sheet.body, 1e-6);
    KnitCounter manager(sheet.body, kTolerance, kAspect, c.version);
    ScopedMark mark;
    const bool joined = manager.ZipRegion(sheet.inward, sheet.outward, 0, c.state, 1e-5);
    // Undoes what zipping did to the sheet; the count and the result live outside the kernel and
    // survive it.
    mark.RollBack();
    EXPECT_EQ(manager.knits, c.knits ? 1 : 0);
    if (c.knits) {
      // Once knitting is chosen its failure is final: ZipRegion reports the pair as not joined and
      // does not report a zip in its place.
      EXPECT_FALSE(joined);
    }
  }
}

// Joining the two loops of a face of the plate splits an edge that a side face shares. A side
// seeded before gets the new piece next to the old edge in its seed; one seeded after reads it
// from its loop.
TEST_F(FaceManager, APieceSplitWhileJoiningLoopsJoinsTheEarlierSeedsOfTheEdge) {
  const MX_BODY_t plate = DrilledPlate(1);
  const MX_FACE_t top = FaceAt(plate, {0.002, 0.002, kPlateThickness});
  std::vector<int> candidates;
  // The top goes last, so that the side next to the hole already has its seed when the top's loops
  // are joined and its edge is split.
  for (const int face : Faces(plate)) {
    if (face != top) candidates.push_back(face);
  }
  candidates.push_back(top);
  // The tolerance is far wider than elsewhere, so that the hole and the outline of the plate count
  // as close and their loops are joined.
  FaceNarrowFeatureManager manager(plate, 0.006, kAspect, kCurrentBehaviour);
  ASSERT_TRUE(manager.RecordSeeds(candidates));
  ASSERT_THAT(manager.splitEdges, SizeIs(2));  // on the bottom and on the top
  int repaired = 0;
  for (const auto& [edge, split] : manager.splitEdges) {
    const auto [piece, joined] = split;
    for (const int face : Faces(edge)) {
      // The face whose loops were joined got the piece through the join itself; the neighbour
      // across the edge is the one to check.
      if (face == joined) continue;
      // A face's seeds lie in one run of the seeds list, kept as the first position and the count.
      const auto [first, count] = manager.faceSeeds.at(face);
      ASSERT_EQ(count, 1);
      const std::vector<int>& seed = manager.seeds[first];
      // The side nearest the hole had its top and its bottom edge split.
      EXPECT_THAT(seed, SizeIs(6));
      const auto at = std::find(seed.begin(), seed.end(), edge) - seed.begin();
      const auto of = std::find(seed.begin(), seed.end(), piece) - seed.begin();
      const auto n = static_cast<long>(seed.size());
      // A missing edge would give n, which the test modulo n below could take for a valid
      // neighbour, so both must be found first.
      ASSERT_LT(at, n);
      ASSERT_LT(of, n);
      // A seed is a closed round, so its last and first entries are neighbours too: with n = 6,
      // positions 5 and 0 pass because (5 + 1) % 6 is 0.
      EXPECT_TRUE((at + 1) % n == of || (of + 1) % n == at) << "the piece lies next to the edge";
      // Seeds are numbered as they are made, so a lower number than the joined face's means that
      // this seed existed before the split and had to be mended.
      if (first < manager.faceSeeds.at(joined).first) ++repaired;
    }
  }
  EXPECT_EQ(repaired, 1);  // the side seeded before the top
  EXPECT_THAT(plate, ChecksClean());
}

// A spike on a face seen small during detection is reported as that small face instead; the
// regions behind it keep their numbers.
TEST_F(FaceManager, TheFilterTurnsASpikeOnASmallFaceIntoTheFace) {
  const ChamferedBlock block(1e-5);
  const MX_FACE_t bottom = Faces(block.body)[0];
  FaceNarrowFeatureManager manager(block.body, kTolerance, kAspect, kCurrentBehaviour);
  manager.findSmallFaces = true;
  // Detection is not run; the test fills in by hand what it would leave behind. This map goes from
  // seed number to face, and the second argument of AddRegion below names the seed.
  manager.seedFaces = {{0, block.strip}, {1, bottom}};
  manager.AddRegion(GivenRegion({}, {block.right}, {block.back}, {}, 1e-5), 0);
  manager.AddRegion(GivenRegion({}, {block.back}, {block.right}, {}, 1e-5), 1);
  manager.smallFaceRadii = {{block.strip, 5e-6}};
  ASSERT_TRUE(manager.FilterFound());
  ASSERT_THAT(manager.regions, SizeIs(1));
  // The number no longer equals the position: the region now at 0 is still number 1, so code that
  // looks up a region by its number must not use it as a position after the filter.
  EXPECT_EQ(manager.regions[0].index, 1);
  EXPECT_THAT(manager.smallFaces, ElementsAre(std::pair{block.strip, 5e-6}));
  // The filter uses up the radii noted during detection: the one of the strip has moved to
  // smallFaces with its value.
  EXPECT_THAT(manager.smallFaceRadii, IsEmpty());
}

}  // namespace
}  // namespace mendrix
