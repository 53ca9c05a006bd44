// The removal of one sliver face, and the spikes of early releases: found where they stick out,
// and cut off leaving a sound body of the same size.
#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>

#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/spikes/legacy_spike_finder.h"
#include "core/smallent/spikes/spike_removal.h"
#include "kernel/codes.h"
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
using ::testing::Contains;
using ::testing::SizeIs;
using SliverRemoval = OperationTest;
using LegacySpikes = OperationTest;
using EarlySpikeExport = KernelTest;

constexpr double kBound = 1e-4;
constexpr double kWidth = 1e-5;

bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  return MX_ENTITY_is(entity, &exists) == MX_ERROR_none && exists;
}

TEST_F(SliverRemoval, RemovesAPlantedStripAndKeepsTheVolume) {
  for (const int version : {0, 160100, 150000}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    const double volume = Volume(block);
    const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
    ASSERT_THAT(block, ChecksClean());
    SliverFaceRecord record(strip, kBound, version, false, true, false);
    std::vector<int> edgesToRepair;
    EXPECT_EQ(record.Remove(edgesToRepair), 0);
    EXPECT_FALSE(Exists(strip));
    EXPECT_THAT(record.lengthwise, SizeIs(2));
    // The edge that the two sides became is left for the caller's repair too.
    EXPECT_THAT(edgesToRepair, SizeIs(1));
    EXPECT_THAT(block, ChecksClean());
    EXPECT_THAT(Faces(block), SizeIs(6));
    EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
  }
}

// A vertex in one long side: the strip is split across from it and both pieces are removed.
TEST_F(SliverRemoval, SplitsAStripWhoseSideHasTwoEdges) {
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
  MX_EDGE_t longest = MX_ENTITY_null;
  for (const MX_EDGE_t edge : Edges(strip)) {
    if (longest == MX_ENTITY_null || LengthOf(edge) > LengthOf(longest)) longest = edge;
  }
  AddShortEdge(longest, 0.03);
  ASSERT_THAT(block, ChecksClean());
  SliverFaceRecord record(strip, kBound, 0, false, true, false);
  std::vector<int> edgesToRepair;
  EXPECT_EQ(record.Remove(edgesToRepair), 0);
  EXPECT_FALSE(Exists(strip));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(Faces(block), SizeIs(6));
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(SliverRemoval, RefusesStripsItMayNotTouchAndChangesNothing) {
  struct Case {
    const char* name;
    double tolerance;  // the strip is 1e-5 wide
    bool guard;
    bool shortSpoke;
  };
  for (const Case& c : {Case{"ends longer than twice the tolerance", 4e-6, false, false},
                        Case{"a short edge at a corner", kBound, true, true}}) {
    SCOPED_TRACE(c.name);
    const MX_BODY_t block = Block();
    const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
    MX_EDGE_t spoke = MX_ENTITY_null;
    if (c.shortSpoke) {
      // A spoke at a corner of the strip is cut back to a short piece at that corner.
      const std::vector<MX_EDGE_t> own = Edges(strip);
      const MX_VERTEX_t corner = Vertices(strip)[0];
      for (const MX_EDGE_t edge : Edges(corner)) {
        if (std::find(own.begin(), own.end(), edge) == own.end()) spoke = edge;
      }
      ASSERT_NE(spoke, MX_ENTITY_null);
      const double length = LengthOf(spoke);
      if (Vertices(spoke)[1] == corner) {
        AddShortEdge(spoke, kWidth);
      } else {
        AddShortEdge(spoke, length - kWidth);
      }
      spoke = MX_ENTITY_null;
      for (const MX_EDGE_t edge : Edges(corner)) {
        if (std::find(own.begin(), own.end(), edge) == own.end() && LengthOf(edge) < 2 * kWidth)
          spoke = edge;
      }
      ASSERT_NE(spoke, MX_ENTITY_null);
      ASSERT_THAT(block, ChecksClean());
    }
    const std::uint64_t digest = DigestOf(block);
    SliverFaceRecord record(strip, c.tolerance, 0, c.guard, true, false);
    std::vector<int> edgesToRepair;
    EXPECT_EQ(record.Remove(edgesToRepair), 2);
    EXPECT_TRUE(Exists(strip));
    EXPECT_THAT(Faces(block), SizeIs(7));
    if (c.shortSpoke) {
      // The short edge is linked to the strip for the cluster removal.
      std::vector<int> linked;
      TinyFeatureFaceAttrib(strip).AskLinkedSmallEdges(linked);
      EXPECT_THAT(linked, Contains(spoke));
    } else {
      EXPECT_EQ(DigestOf(block), digest);
    }
  }
}

TEST_F(SliverRemoval, RefusesAFaceThatIsNoSliverAndChangesNothing) {
  const MX_BODY_t block = Block();
  const std::uint64_t digest = DigestOf(block);
  SliverFaceRecord record(Faces(block)[0], kBound, 0, true, true, false);
  std::vector<int> edgesToRepair;
  EXPECT_EQ(record.Remove(edgesToRepair), 2);
  EXPECT_EQ(DigestOf(block), digest);
  EXPECT_TRUE(edgesToRepair.empty());
}

TEST_F(SliverRemoval, AFaceThatIsGoneCountsAsRemoved) {
  SliverFaceRecord record(MX_ENTITY_null, kBound, 0, false, false, false);
  std::vector<int> edgesToRepair;
  EXPECT_EQ(record.Remove(edgesToRepair), 0);
}

// A square sheet with a prong 1e-5 wide and 0.01 long on its lower side.
struct SpikedSheet {
  SpikedSheet() : body(RectangleSheet()), area(Area(body)) {
    tip = AddSpike(Fins(Edges(body)[0])[0], kWidth, 0.01);
  }
  MX_BODY_t body;
  double area;
  MX_VERTEX_t tip = MX_ENTITY_null;
};

// A cube whose top is two coplanar halves, with a prong of one half sticking into the other.
struct SpikedBlock {
  SpikedBlock()
      : body(Polyhedron({{0, 0, 0},
                         {0.1, 0, 0},
                         {0.1, 0.1, 0},
                         {0, 0.1, 0},
                         {0, 0, 0.1},
                         {0.1, 0, 0.1},
                         {0.1, 0.1, 0.1},
                         {0, 0.1, 0.1},
                         {0.05, 0, 0.1},
                         {0.05, 0.1, 0.1}},
                        {{0, 3, 2, 1},
                         {4, 8, 9, 7},
                         {8, 5, 6, 9},
                         {0, 1, 5, 8, 4},
                         {2, 3, 7, 9, 6},
                         {0, 4, 7, 3},
                         {1, 2, 6, 5}})),
        volume(Volume(body)) {
    tip = AddSpike(Fins(EdgeAt(body, {0.05, 0.05, 0.1}))[0], kWidth, 0.01);
  }
  MX_BODY_t body;
  double volume;
  MX_VERTEX_t tip = MX_ENTITY_null;
};

// A sheet of two coplanar faces: the left one has a prong 1e-5 wide and 0.01 long that runs down
// along the right one, free on its left side.
struct ProngAlongANeighbour {
  ProngAlongANeighbour()
      : body(Polyhedron({{0, 0, 0},
                         {0.05 - kWidth, 0, 0},
                         {0.05, -0.01, 0},
                         {0.05, 0, 0},
                         {0.05, 0.1, 0},
                         {0, 0.1, 0},
                         {0.1, -0.01, 0},
                         {0.1, 0.1, 0}},
                        {{0, 1, 2, 3, 4, 5}, {2, 6, 7, 4, 3}}, MX_BODY_type_sheet)),
        area(Area(body)),
        tip(VertexAt(body, {0.05, -0.01, 0})) {}
  MX_BODY_t body;
  double area;
  MX_VERTEX_t tip;
};

// The early spike search, in the releases that still remove slivers as later ones do.
constexpr int kEarlySpikes = 160000;

TEST_F(LegacySpikes, FindsThePlantedProngAndNothingElse) {
  const SpikedSheet sheet;
  ASSERT_THAT(sheet.body, ChecksClean());
  std::vector<LegacySpikeRecord> spikes;
  std::vector<double> widths;
  std::vector<bool> removed;
  LegacySpikeFinder finder(sheet.body, kBound, spikes, widths, removed, kEarlySpikes);
  EXPECT_EQ(finder.Identify(), 0);
  ASSERT_THAT(spikes, SizeIs(1));
  const LegacySpikeRecord& spike = spikes[0];
  EXPECT_EQ(spike.tipVertex, sheet.tip);
  ASSERT_THAT(spike.edges, SizeIs(2));
  for (const MX_EDGE_t edge : spike.edges) EXPECT_THAT(Edges(sheet.tip), Contains(edge));
  EXPECT_NEAR(spike.width, kWidth, 1e-7);
  EXPECT_THAT(widths, ::testing::ElementsAre(0.0));
  // The tip carries the spike's number for the cluster search.
  std::vector<int> numbers;
  TinyFeatureVertexAttrib(sheet.tip).AskSpikes(numbers);
  EXPECT_THAT(numbers, ::testing::ElementsAre(0));

  const MX_BODY_t plain = RectangleSheet();
  std::vector<LegacySpikeRecord> none;
  LegacySpikeFinder plainFinder(plain, kBound, none, widths, removed, kEarlySpikes);
  plainFinder.Identify();
  EXPECT_THAT(none, SizeIs(0));
}

TEST_F(LegacySpikes, TwoFinsThatAreNoSpikeGiveNoWidth) {
  const MX_BODY_t plain = RectangleSheet();
  const std::vector<MX_FIN_t> fins = Fins(Faces(plain)[0]);
  bool isSpike = true;
  double width = 5.0;
  // Edges that nowhere run side by side give the kernel's answer.
  EXPECT_EQ(ClassifySpikeAtFin(fins[0], fins[1], kBound, isSpike, width),
            MX_ERROR_no_deviation_record);
  EXPECT_FALSE(isSpike);
  EXPECT_EQ(width, 0.0);
}

TEST_F(LegacySpikes, CutsOffAProngThatRunsAlongANeighbour) {
  const ProngAlongANeighbour sheet;
  ASSERT_THAT(sheet.body, ChecksClean());
  std::vector<LegacySpikeRecord> spikes;
  std::vector<double> widths;
  std::vector<bool> removed;
  LegacySpikeFinder finder(sheet.body, kBound, spikes, widths, removed, kEarlySpikes);
  ASSERT_EQ(finder.Identify(), 0);
  ASSERT_THAT(spikes, SizeIs(1));
  EXPECT_EQ(spikes[0].tipVertex, sheet.tip);
  EXPECT_EQ(finder.RemoveAll(), 0);
  EXPECT_THAT(removed, ::testing::ElementsAre(true));
  // The cluster check sees that nothing of the spike is left.
  EXPECT_EQ(CheckLegacySpike(spikes[0]), kSpikeGone);
  EXPECT_TRUE(spikes[0].fins.empty());
  EXPECT_THAT(sheet.body, ChecksClean());
  EXPECT_THAT(Faces(sheet.body), SizeIs(2));
  EXPECT_NEAR(Area(sheet.body), sheet.area, 1e-3 * sheet.area);
  // The tip is left to the right half alone, and the left half is a rectangle again.
  EXPECT_THAT(Edges(sheet.tip), SizeIs(2));
  for (const MX_FACE_t face : Faces(sheet.body)) {
    if (CentreOf(face).x > 0.05) continue;
    for (const MX_VERTEX_t vertex : Vertices(face)) EXPECT_GE(Position(vertex).y, -kBound);
  }
}

// The cut across the prong's base would join two vertices that both halves already share.
TEST_F(LegacySpikes, AProngBetweenTwoFacesOfASolidIsHingedAndLeftAlone) {
  const SpikedBlock block;
  ASSERT_THAT(block.body, ChecksClean());
  std::vector<LegacySpikeRecord> spikes;
  std::vector<double> widths;
  std::vector<bool> removed;
  LegacySpikeFinder finder(block.body, kBound, spikes, widths, removed, kEarlySpikes);
  ASSERT_EQ(finder.Identify(), 0);
  // The prong's two edges make a wedge in the loops of both halves.
  ASSERT_THAT(spikes, SizeIs(2));
  for (const LegacySpikeRecord& spike : spikes) EXPECT_EQ(spike.tipVertex, block.tip);
  const std::uint64_t digest = DigestOf(block.body);
  EXPECT_EQ(finder.RemoveAll(), 2);
  EXPECT_THAT(removed, ::testing::ElementsAre(false, false));
  for (const LegacySpikeRecord& spike : spikes) EXPECT_TRUE(spike.hinged);
  EXPECT_EQ(DigestOf(block.body), digest);
  EXPECT_NEAR(Volume(block.body), block.volume, 1e-9);
}

// Both sides of the cut-off prong are free edges, which the unslit refuses: the failure is
// fatal to the run, and the sheet comes back as it was.
TEST_F(LegacySpikes, AFatalFailureRollsTheSpikeBackBeforeItEndsTheRun) {
  const SpikedSheet sheet;
  std::vector<LegacySpikeRecord> spikes;
  std::vector<double> widths;
  std::vector<bool> removed;
  LegacySpikeFinder finder(sheet.body, kBound, spikes, widths, removed, kEarlySpikes);
  ASSERT_EQ(finder.Identify(), 0);
  ASSERT_THAT(spikes, SizeIs(1));
  const std::uint64_t digest = DigestOf(sheet.body);
  EXPECT_NE(CodeOf([&] { finder.RemoveAll(); }), 0);
  EXPECT_EQ(DigestOf(sheet.body), digest);
  EXPECT_TRUE(Exists(sheet.tip));
}

// The early pipeline of the export finds the prong with these finders and cuts it off.
TEST_F(EarlySpikeExport, CutsTheProngOff) {
  for (const int version : {kEarlySpikes, 150000}) {
    SCOPED_TRACE(version);
    const ProngAlongANeighbour sheet;
    MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
    options.mnd_version = version;
    options.remove_small_edges = options.remove_small_faces = options.remove_sliver_faces =
        options.remove_edge_pinches = options.remove_gashes = MX_LOGICAL_false;
    options.remove_spikes = MX_LOGICAL_true;
    options.spike_tolerance = options.min_length = options.face_size = options.sliver_tolerance =
        options.gash_width_bound = options.fitting_tolerance = kBound;
    MX_TOPOL_track_r_t tracking{};
    MND_BODY_remove_small_entity_r_t results{};
    ASSERT_EQ(MND_BODY_remove_small_entity(sheet.body, &options, &tracking, &results), 0);
    ASSERT_EQ(results.n_small_entities, 1);
    EXPECT_EQ(results.entity_type[0], MND_small_entity_type_spike);
    EXPECT_EQ(results.status[0], MND_small_entity_status_removed);
    EXPECT_EQ(MND_BODY_remove_small_entity_r_f(&results), 0);
    EXPECT_THAT(sheet.body, ChecksClean());
    EXPECT_THAT(Edges(sheet.tip), SizeIs(2));
    EXPECT_NEAR(Area(sheet.body), sheet.area, 1e-3 * sheet.area);
  }
}

// A record that takes in the whole loop of a face that is no sliver is not removed.
TEST_F(LegacySpikes, AWholeLoopThatIsNoSliverIsReportedNotRemoved) {
  const MX_BODY_t plain = RectangleSheet();
  LegacySpikeRecord spike(kEarlySpikes);
  spike.tolerance = kBound;
  for (const MX_FIN_t fin : Fins(Faces(plain)[0])) spike.AppendFin(fin);
  const std::uint64_t digest = DigestOf(plain);
  EXPECT_EQ(RemoveSpike(spike), 2);
  EXPECT_EQ(DigestOf(plain), digest);
}

TEST_F(LegacySpikes, ARefusedSpikeLeavesTheSheetAsItWas) {
  const SpikedSheet sheet;
  std::vector<LegacySpikeRecord> spikes;
  std::vector<double> widths;
  std::vector<bool> removed;
  LegacySpikeFinder finder(sheet.body, kBound, spikes, widths, removed, kEarlySpikes);
  ASSERT_EQ(finder.Identify(), 0);
  ASSERT_THAT(spikes, SizeIs(1));
  const std::uint64_t digest = DigestOf(sheet.body);
  // At a tolerance far below its base the prong's outer vertices lie apart from the other side.
  spikes[0].tolerance = 1e-8;
  EXPECT_EQ(finder.RemoveAll(), 2);
  EXPECT_THAT(removed, ::testing::ElementsAre(false));
  EXPECT_EQ(DigestOf(sheet.body), digest);
  EXPECT_FALSE(spikes[0].hinged);
  EXPECT_EQ(CheckLegacySpike(spikes[0]), kSpikeValid);
}

}  // namespace
}  // namespace mendrix
