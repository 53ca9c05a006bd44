// The relation solver: its graph, the edge-driven solve and the two recording solves.

#include "core/asolver/solver/asolver.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vormel/imprinting.h>

#include "asolver/properties/analytic_surfaces.h"
#include "core/asolver/edges/edge_record.h"
#include "core/asolver/surface_attribs.h"
#include "core/kw/body.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace mendrix::testing;
namespace Common = ToMXApi::Common;

constexpr double kTilt = 1e-5;  // well inside the angular tolerance of 1e-4

class ASolverTest : public support::KernelTest {
 public:
  ASolverTest() : saved_(ThreadRelationTolerances()) { ThreadRelationTolerances() = {}; }
  ~ASolverTest() override { ThreadRelationTolerances() = saved_; }

  static MX_VECTOR_t Normal(MX_SURF_t plane) {
    MX_PLANE_form_t form{};
    EXPECT_OK(Common::AskPlane(plane, form));
    return form.placement.axis;
  }
  // Between the lines of the two directions.
  static double AngleBetweenLines(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
    const double angle = std::atan2(Length(Cross(a, b)), std::fabs(Dot(a, b)));
    return angle;
  }
  // A plane through the point, turned by kTilt about x from the normal (0, 0, 1).
  static MX_SURF_t TiltedPlane(const MX_VECTOR_t& point) {
    return Plane(point, {0, std::sin(kTilt), std::cos(kTilt)});
  }
  // The plane of the face, moved by the shift.
  static MX_SURF_t ShiftedPlane(MX_FACE_t face, const MX_VECTOR_t& shift) {
    MX_PLANE_form_t form{};
    EXPECT_OK(Common::AskPlane(support::SurfOf(face), form));
    form.placement.location += shift;
    MX_PLANE_t plane = 0;
    EXPECT_OK(Common::CreatePlane(form, plane));
    return plane;
  }
  // How far the plane is from touching the fillet of a FilletedBlock(0.1, 0.02).
  static double OffTangent(MX_SURF_t plane) {
    MX_PLANE_form_t form{};
    EXPECT_OK(Common::AskPlane(plane, form));
    const MX_VECTOR_t axisPoint{0.08, 0.08, 0};
    return std::fabs(std::fabs(Dot(form.placement.location - axisPoint, form.placement.axis)) -
                     0.02);
  }

  static constexpr double kShift = 5e-7;  // well inside the linear tolerance of 1e-4
  static constexpr MX_VECTOR_t kOnSide{0.1, 0.04, 0.05};   // a plane that touches the fillet
  static constexpr MX_VECTOR_t kOnOther{0.04, 0.1, 0.05};  // the other one

 private:
  RelationTolerances saved_;
};

// Nodes on orphan planes, linked by hand, for the orientation and order alone.
struct Graph {
  explicit Graph(int count) {
    for (int i = 0; i < count; ++i) {
      nodes.push_back(std::make_unique<ASolverNode>(Plane({0, 0, double(i)}, {0, 0, 1}), 0));
    }
  }
  void Link(int a, int b) {
    links.push_back(std::make_unique<ASolverLink>(nodes[a].get(), nodes[b].get()));
  }
  ASolverComponent Component() const {
    ASolverComponent component;
    for (const auto& node : nodes) component.AddNode(node.get());
    return component;
  }
  ASolverNode* operator[](int i) const { return nodes[i].get(); }

  std::vector<std::unique_ptr<ASolverNode>> nodes;
  std::vector<std::unique_ptr<ASolverLink>> links;
};

TEST_F(ASolverTest, OrientsAChainFromItsEndsAndSolvesTheMiddleFirst) {
  Graph graph(3);
  graph.Link(0, 1);
  graph.Link(1, 2);
  ASolverComponent component = graph.Component();
  EXPECT_EQ(component.links.size(), 2u);
  ASolver solver(MX_ENTITY_null, 0);
  solver.OrientComponent(&component);
  EXPECT_THAT(component.nodes, ::testing::ElementsAre(graph[0], graph[2], graph[1]));
  for (const auto& node : graph.nodes) node->ClassifyLinks();
  EXPECT_THAT(graph[0]->Targets(), ::testing::ElementsAre(graph[1]));
  EXPECT_THAT(graph[1]->Dependents(), ::testing::ElementsAre(graph[0], graph[2]));
  EXPECT_TRUE(graph[1]->Targets().empty());
  std::vector<ASolverNode*> order;
  solver.OrderComponent(&component, order);
  EXPECT_THAT(order, ::testing::ElementsAre(graph[0], graph[2]));
}

TEST_F(ASolverTest, LetsTheFirstNodeOfATriangleAdaptToBothOthers) {
  Graph graph(3);
  graph.Link(0, 1);
  graph.Link(0, 2);
  graph.Link(1, 2);
  ASolverComponent component = graph.Component();
  ASolver solver(MX_ENTITY_null, 0);
  solver.OrientComponent(&component);
  for (const auto& node : graph.nodes) node->ClassifyLinks();
  EXPECT_THAT(graph[0]->Targets(), ::testing::ElementsAre(graph[1], graph[2]));
  EXPECT_THAT(graph[1]->Targets(), ::testing::ElementsAre(graph[2]));
  std::vector<ASolverNode*> order;
  solver.OrderComponent(&component, order);
  EXPECT_THAT(order, ::testing::ElementsAre(graph[0], graph[1]));
}

TEST_F(ASolverTest, PutsACurvedSurfaceFirstAmongThoseThatTie) {
  // Four nodes with one free link each: the first cylinder takes the lead; the last of the tie is
  // never chosen.
  Graph graph(2);
  graph.nodes.push_back(std::make_unique<ASolverNode>(Cylinder({0, 0, 0}, {0, 0, 1}, 1), 0));
  graph.nodes.push_back(std::make_unique<ASolverNode>(Cylinder({0, 0, 0}, {0, 0, 1}, 2), 0));
  graph.Link(0, 1);
  graph.Link(2, 3);
  ASolverComponent component = graph.Component();
  ASolver solver(MX_ENTITY_null, 0);
  solver.OrientComponent(&component);
  EXPECT_EQ(component.nodes.front(), graph[2]);

  Graph pair(2);
  pair.nodes[1] = std::make_unique<ASolverNode>(Cylinder({0, 0, 0}, {0, 0, 1}, 1), 0);
  pair.Link(0, 1);
  ASolverComponent two = pair.Component();
  solver.OrientComponent(&two);
  // Of a pair only the first is searched: it adapts, whatever the classes.
  EXPECT_EQ(pair.links[0]->State(), ASolverLink::kByFirst);
}

// The orientation as the node order is first described: every node after the one that took its
// links is recounted and stably sorted again.
void OrientByFullSorts(std::vector<ASolverNode*>& nodes) {
  const auto before = [](const ASolverNode* a, const ASolverNode* b) {
    return std::pair(a->Held(), a->FreeLinkCount()) < std::pair(b->Held(), b->FreeLinkCount());
  };
  for (ASolverNode* node : nodes) node->CountFreeLinks();
  std::stable_sort(nodes.begin(), nodes.end(), before);
  const auto runEnd = std::find_if(nodes.begin(), nodes.end(), [&](const ASolverNode* node) {
    return node->FreeLinkCount() != nodes.front()->FreeLinkCount();
  });
  if (runEnd - nodes.begin() > 1) {
    const auto curved = std::find_if(nodes.begin(), runEnd - 1, [](const ASolverNode* node) {
      return Common::AskEntityClass(node->Tag()) == MX_CLASS_cyl;
    });
    if (curved != runEnd - 1) std::iter_swap(nodes.begin(), curved);
  }
  for (auto p = nodes.begin(); p != nodes.end(); ++p) {
    if ((*p)->FreeLinkCount() == 0) continue;
    (*p)->OrientLinks();
    for (auto q = p + 1; q != nodes.end(); ++q) (*q)->CountFreeLinks();
    std::stable_sort(p + 1, nodes.end(), before);
  }
}

TEST_F(ASolverTest, OrientsAsRepeatedFullSortsWould) {
  std::mt19937 random(20261229);
  std::vector<MX_SURF_t> surfaces;
  for (int i = 0; i < 6; ++i) surfaces.push_back(Plane({0, 0, double(i)}, {0, 0, 1}));
  for (int i = 0; i < 6; ++i) surfaces.push_back(Cylinder({double(i), 0, 0}, {0, 0, 1}, 1));
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const int count = 2 + static_cast<int>(random() % 11);
    std::vector<int> tags;
    std::vector<bool> held;
    for (int i = 0; i < count; ++i) {
      tags.push_back(surfaces[random() % surfaces.size()]);
      held.push_back(random() % 5 == 0);
    }
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < count; ++a) {
      for (int b = a + 1; b < count; ++b) {
        if (random() % 3 == 0) pairs.emplace_back(a, b);
      }
    }
    std::array<Graph, 2> graphs{Graph(0), Graph(0)};
    for (Graph& graph : graphs) {
      for (int i = 0; i < count; ++i) {
        graph.nodes.push_back(std::make_unique<ASolverNode>(tags[i], 0));
        if (held[i]) graph.nodes.back()->SetHeld();
      }
      for (const auto& [a, b] : pairs) graph.Link(a, b);
    }
    ASolverComponent component = graphs[0].Component();
    ASolver(MX_ENTITY_null, 0).OrientComponent(&component);
    std::vector<ASolverNode*> reference;
    for (const auto& node : graphs[1].nodes) reference.push_back(node.get());
    OrientByFullSorts(reference);
    const auto indexIn = [](const Graph& graph, const ASolverNode* node) {
      for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        if (graph.nodes[i].get() == node) return static_cast<int>(i);
      }
      return -1;
    };
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(indexIn(graphs[0], component.nodes[i]), indexIn(graphs[1], reference[i])) << i;
    }
    for (std::size_t l = 0; l < pairs.size(); ++l) {
      EXPECT_EQ(graphs[0].links[l]->State(), graphs[1].links[l]->State()) << l;
    }
  }
}

TEST_F(ASolverTest, MovesAPlaneBackOntoTheFilletThatItMustTouch) {
  // The plane is swapped for one 5e-7 further out, its edges left where they were, so that they
  // are bad. The plane adapts to the fillet, which is linked to two planes.
  const MX_BODY_t body = support::FilletedBlock(0.1, 0.02);
  const double volume = support::Volume(body);
  const MX_FACE_t side = support::FaceAt(body, kOnSide);
  const MX_SURF_t fillet = support::SurfOf(support::FacesOfClass(body, MX_CLASS_cyl).front());
  const MX_SURF_t other = support::SurfOf(support::FaceAt(body, kOnOther));
  const MX_SURF_t shifted = ShiftedPlane(side, {kShift, 0, 0});
  const MX_LOGICAL_t sense = MX_LOGICAL_true;
  support::RemoveGeometry(side);
  ASSERT_OK(MX_FACE_attach_surfs(1, &side, &shifted, &sense));
  ASSERT_THAT(support::Faults(body), ::testing::Not(::testing::IsEmpty()));

  ASolver solver(body, 0);
  EXPECT_EQ(solver.Solve(), 0);
  EXPECT_EQ(solver.Nodes().size(), 3u);
  const MX_SURF_t moved = support::SurfOf(side);
  EXPECT_NE(moved, shifted);
  EXPECT_LT(OffTangent(moved), 1e-12);
  EXPECT_LT(AngleBetweenLines(Normal(moved), {1, 0, 0}), 1e-15);
  EXPECT_EQ(support::SurfOf(support::FacesOfClass(body, MX_CLASS_cyl).front()), fillet);
  EXPECT_EQ(support::SurfOf(support::FaceAt(body, kOnOther)), other);
  EXPECT_THAT(body, support::ChecksClean());
  EXPECT_NEAR(support::Volume(body), volume, 1e-6 * volume);
  KW_Body wrapped(body, 0);
  EXPECT_OK(DeleteASolverEdgeAttribs(wrapped));
}

TEST_F(ASolverTest, LeavesABodyWithoutNearRelationsAlone) {
  const MX_BODY_t block = support::Block();
  const std::uint64_t before = support::DigestOf(block);
  ASolver solver(block, 0);
  EXPECT_EQ(solver.Solve(), 0);
  // Planes at right angles have no relation to make exact.
  EXPECT_TRUE(solver.Nodes().empty());
  KW_Body wrapped(block, 0);
  EXPECT_OK(DeleteASolverEdgeAttribs(wrapped));
  EXPECT_EQ(support::DigestOf(block), before);
}

// The top of a block on a plane tilted about the line y = 0.5, z = 1, cut in two faces along that
// line, and a node for that plane that adapts to the plane z = 1. Each face can take the moved
// plane alone, since their edge lies on both.
struct SplitTop {
  SplitTop() : block(support::Block(1, 1, 1)), tilted(ASolverTest::TiltedPlane({0.5, 0.5, 1})) {
    const MX_FACE_t top = support::FaceAt(block, {0.5, 0.5, 1});
    EXPECT_EQ(support::ReplaceSurface(top, tilted), MX_LOCAL_done);
    const MX_CURVE_t cut = support::NewLine({-1, 0.5, 1}, {2, 0.5, 1});
    EXPECT_OK(MX_FACE_imprint_curve(top, cut, {0, 3}, nullptr, nullptr, nullptr, nullptr));
    faces = {support::FaceAt(block, {0.5, 0.25, 1}), support::FaceAt(block, {0.5, 0.75, 1})};
    link.SetState(ASolverLink::kByFirst);
    node.ClassifyLinks();
  }
  int OnMoved() const {
    return (support::SurfOf(faces[0]) == node.Tag()) + (support::SurfOf(faces[1]) == node.Tag());
  }

  MX_BODY_t block;
  MX_SURF_t tilted;
  std::array<MX_FACE_t, 2> faces{};
  ASolverNode node{tilted, 0}, target{Plane({0, 0, 1}, {0, 0, 1}), 0};
  ASolverLink link{&node, &target};
};

TEST_F(ASolverTest, KeepsAMovedSurfaceThatOneOfItsFacesRefuses) {
  // How many face changes a face's replacement takes, and how many its refusal.
  SplitTop taking;
  int calls = support::CallCount("MX_FACE_change");
  RigidTransform transform;
  EXPECT_EQ(taking.node.Solve(transform, true), RelationResult::kCorrectable);
  EXPECT_EQ(taking.OnMoved(), 2);
  const int perTaking = (support::CallCount("MX_FACE_change") - calls) / 2;
  SplitTop refusing;
  support::Fail("MX_FACE_change", MX_ERROR_failed, {.times = support::kAlways});
  transform.Reset();
  EXPECT_EQ(refusing.node.Solve(transform, true), RelationResult::kCorrectable);
  const int perRefusal = support::ClearFailures() / 2;
  // Nothing took the moved plane, so it is gone and the node keeps its surface.
  EXPECT_EQ(refusing.node.Tag(), refusing.tilted);
  ASSERT_GT(perTaking, 0);
  ASSERT_GT(perRefusal, 0);

  // Whichever face refuses the moved plane, it must not be deleted: the other face keeps it.
  for (const int refusing : {0, 1}) {
    SCOPED_TRACE(refusing);
    SplitTop split;
    ASSERT_NE(split.faces[0], split.faces[1]);
    support::Fail("MX_FACE_change", MX_ERROR_failed,
                  {.after = refusing == 0 ? 0 : perTaking, .times = perRefusal});
    transform.Reset();
    EXPECT_EQ(split.node.Solve(transform, true), RelationResult::kCorrectable);
    EXPECT_EQ(support::ClearFailures(), perRefusal);
    ASSERT_NE(split.node.Tag(), split.tilted);
    EXPECT_TRUE(Common::EntityExists(split.node.Tag()));
    EXPECT_EQ(split.OnMoved(), 1);
    EXPECT_LT(AngleBetweenLines(Normal(split.node.Tag()), {0, 0, 1}), 1e-15);
    EXPECT_THAT(split.block, support::ChecksClean());
  }
}

// The faces of a filleted block whose side has a plane 5e-7 off the fillet recorded as its
// working surface, as an earlier pass leaves it.
class RecordingSolveTest : public ASolverTest {
 protected:
  RecordingSolveTest()
      : body_(support::FilletedBlock(0.1, 0.02)), side_(support::FaceAt(body_, kOnSide)) {
    shifted_ = ShiftedPlane(side_, {kShift, 0, 0});
    FaceSimpSurfAttrib(side_).Set(shifted_, true, kWorkingSurfSolved);
    int count = 0;
    AddSurfOwners(count, shifted_, 1);
  }

  // The side's record: a plane that touches the fillet, with the origin; nothing else recorded.
  void ExpectSideSnapped(int origin) const {
    MX_SURF_t surface = 0;
    bool sense = false;
    int recorded = -1;
    ASSERT_TRUE(FaceSimpSurfAttrib(side_).Ask(surface, sense, &recorded));
    EXPECT_NE(surface, shifted_);
    EXPECT_LT(OffTangent(surface), 1e-12);
    EXPECT_TRUE(sense);
    EXPECT_EQ(recorded, origin);
    EXPECT_FALSE(Common::EntityExists(shifted_));
    for (const MX_FACE_t face : support::Faces(body_)) {
      if (face == side_) continue;
      MX_SURF_t other = 0;
      EXPECT_FALSE(FaceSimpSurfAttrib(face).Ask(other, sense));
    }
    EXPECT_THAT(body_, support::ChecksClean());
  }

  MX_BODY_t body_;
  MX_FACE_t side_;
  MX_SURF_t shifted_ = MX_ENTITY_null;
};

TEST_F(RecordingSolveTest, FaceGroupSolveRecordsTheMovedSurface) {
  ASolver solver(support::Faces(body_), {}, {}, 140000);
  EXPECT_EQ(solver.SolveFaceGroups(), 0);
  ExpectSideSnapped(kWorkingSurfSolved);
}

TEST_F(RecordingSolveTest, WeightedSolveRecordsTheMovedSurface) {
  ASolver solver(support::Faces(body_), {}, {}, 0);
  EXPECT_TRUE(solver.SolveWeighted());
  ExpectSideSnapped(kWorkingSurfSimplified);
}

TEST_F(RecordingSolveTest, EdgesOfBlendFacesOnlyShowExactRelationsFromRelease16) {
  const MX_FACE_t fillet = support::FacesOfClass(body_, MX_CLASS_cyl).front();
  const MX_SURF_t cylinder = support::SurfOf(fillet);
  const MX_SURF_t other = support::SurfOf(support::FaceAt(body_, kOnOther));
  for (const auto& [version, adapts] : {std::pair{0, false}, std::pair{150000, true}}) {
    SCOPED_TRACE(version);
    ASolver solver(support::Faces(body_), {}, {fillet}, version);
    WeightedGraph adaptation(version, {.nodes = true}), exact(version);
    std::set<int> own;
    ASSERT_TRUE(solver.BuildWeightedGraph(adaptation, exact, own));
    EXPECT_TRUE(exact.HasEdge(cylinder, other));
    EXPECT_TRUE(exact.HasEdge(other, cylinder));
    EXPECT_FALSE(exact.HasEdge(cylinder, shifted_));
    EXPECT_EQ(adaptation.HasEdge(cylinder, shifted_), adapts);
    EXPECT_EQ(adaptation.HasEdge(shifted_, cylinder), adapts);
    EXPECT_EQ(own.contains(shifted_), false);
    EXPECT_TRUE(own.contains(cylinder));
  }
}

TEST_F(RecordingSolveTest, HeldFacesKeepTheirWorkingSurfaces) {
  // Only the edge held -> free: the fillet may fit the held side, never the reverse.
  const MX_SURF_t cylinder = support::SurfOf(support::FacesOfClass(body_, MX_CLASS_cyl).front());
  ASolver builder(support::Faces(body_), {side_}, {}, 0);
  WeightedGraph adaptation(0, {.nodes = true}), exact(0);
  std::set<int> own;
  ASSERT_TRUE(builder.BuildWeightedGraph(adaptation, exact, own));
  EXPECT_TRUE(adaptation.HasEdge(shifted_, cylinder));
  EXPECT_FALSE(adaptation.HasEdge(cylinder, shifted_));

  ASolver solver(support::Faces(body_), {side_}, {}, 0);
  EXPECT_TRUE(solver.SolveWeighted());
  MX_SURF_t surface = 0;
  bool sense = true;
  ASSERT_TRUE(FaceSimpSurfAttrib(side_).Ask(surface, sense));
  EXPECT_EQ(surface, shifted_);
}

TEST_F(ASolverTest, WidensTheAngularToleranceForSmallSurfacesOnly) {
  const double side = 1 / std::sqrt(2.0);  // a top face of diagonal 1
  const MX_BODY_t large = support::Block(side, side, side);
  const MX_BODY_t small = support::Block(0.01 * side, 0.01 * side, 0.01 * side, {5, 0, 0});
  const MX_SURF_t largeTop = support::SurfOf(support::FaceAt(large, {side / 2, side / 2, side}));
  const MX_SURF_t smallTop =
      support::SurfOf(support::FaceAt(small, {5 + 0.005 * side, 0.005 * side, 0.01 * side}));
  support::Tags faces = support::Faces(large);
  const support::Tags more = support::Faces(small);
  faces.insert(faces.end(), more.begin(), more.end());
  ASolver solver(faces, {}, {}, 0);
  WeightedGraph adaptation(0, {.nodes = true}), exact(0);
  std::set<int> own;
  ASSERT_TRUE(solver.BuildWeightedGraph(adaptation, exact, own));
  EXPECT_EQ(own.size(), 12u);
  EXPECT_NEAR(solver.SurfaceSize(largeTop), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(solver.AdaptAngularTolerance(largeTop, 1e-4, 1e-4), 1e-4);
  EXPECT_DOUBLE_EQ(solver.AdaptAngularTolerance(smallTop, 1e-4, 1e-4), 1e-3);
  // A surface of no size keeps the tolerance from 38.0.5; before, it is widened tenfold.
  EXPECT_EQ(solver.AdaptAngularTolerance(Plane({0, 0, 9}, {0, 0, 1}), 1e-4, 1e-4), 1e-4);
  ASolver older(faces, {}, {}, 380004);
  EXPECT_DOUBLE_EQ(older.AdaptAngularTolerance(Plane({0, 0, 9}, {0, 0, 1}), 1e-4, 1e-4), 1e-3);
  // Opposite planes share no edge, and adjacent ones have no relation.
  EXPECT_EQ(exact.NodeCount(), 0);
}

TEST_F(ASolverTest, AnchorsSurfacesWithTwoExactPartners) {
  // a is exact with b and c; b and c only with a. The partners join from 16.0 only if they are
  // own surfaces.
  const int a = 11, b = 12, c = 13;
  WeightedGraph exact(0);
  for (const int partner : {b, c}) {
    exact.AddEdgeAndNodes(a, partner);
    exact.AddEdgeAndNodes(partner, a);
  }
  for (const auto& [version, expected] :
       {std::pair{0, std::set<int>{a, b}}, std::pair{150000, std::set<int>{a, b, c}}}) {
    ASolver solver(std::vector<int>{}, {}, {}, version);
    std::set<int> anchors;
    ASSERT_TRUE(solver.CollectAnchors(exact, {b}, anchors));
    EXPECT_EQ(anchors, expected) << version;
  }
}

TEST_F(ASolverTest, WeighsSurfacesWithoutBoxesAlike) {
  // No surface has a face, so there is no size to share: every weight is 1, and the moved copy
  // that no face records is not left behind.
  const MX_SURF_t reference = Plane({0, 0, 0}, {0, 0, 1});
  const MX_SURF_t near = Plane({0, 0, 1e-6}, {0, 1e-6, 1});
  WeightedGraph adaptation(0, {.nodes = true});
  adaptation.AddEdgeAndNodes(reference, near);
  ASolver solver(std::vector<int>{}, {}, {}, 0);
  int planes = 0;
  MX_STANDIN_count_entities(MX_CLASS_plane, &planes);
  ASSERT_TRUE(solver.RelateAndMove(adaptation, {}));
  for (const int node : {reference, near}) {
    double weight = 0.0;
    ASSERT_TRUE(adaptation.GetNodeWeight(node, weight));
    EXPECT_EQ(weight, 1.0);
  }
  int after = 0;
  MX_STANDIN_count_entities(MX_CLASS_plane, &after);
  EXPECT_EQ(after, planes);
}

TEST_F(ASolverTest, PrunesTheAdaptationGraphToNoCycle) {
  // a (on a held face) -> b, b <-> c, all own surfaces: a is taken first, then c, which cuts
  // b -> c; b keeps both its references.
  for (const int version : {0, 360000}) {
    SCOPED_TRACE(version);
    const int a = 101, b = 102, c = 103;
    WeightedGraph adaptation(version, {.nodes = true});
    adaptation.AddEdgeAndNodes(a, b);
    adaptation.AddEdgeAndNodes(b, c);
    adaptation.AddEdgeAndNodes(c, b);
    ASolver solver(std::vector<int>{}, {}, {}, version);
    ASSERT_TRUE(solver.PruneGraph(adaptation, {}, {a, b, c}));
    EXPECT_TRUE(adaptation.HasEdge(a, b));
    EXPECT_TRUE(adaptation.HasEdge(c, b));
    EXPECT_FALSE(adaptation.HasEdge(b, c));
  }
}

}  // namespace
}  // namespace mendrix
