// Shapes from Open CASCADE arrive whole, without their seams.
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>

#include "support/corpus/solids.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using CorpusTest = KernelTest;

TEST_F(CorpusTest, LoadsRoundSolidsWithoutSeamsOrDegenerateEdges) {
  struct Case {
    const char* name;
    TopoDS_Shape shape;
    size_t edges, loops;
  };
  const gp_Ax2 tilted(gp_Pnt(5, 6, 7), gp_Dir(1, 2, 3));
  // Expected are edges, then loops. The cone has one ring edge, but its side has a second loop at
  // the apex, and the disc has the third. The last arguments 4.0 and 2.0 are angles in radians:
  // the wedge is bounded by two arcs and the axis, the elbow by two rings.
  const Case cases[] = {
      {"cylinder", BRepPrimAPI_MakeCylinder(tilted, 10, 30), 2, 4},
      {"spline cylinder", BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeCylinder(10, 30).Shape()), 2,
       4},
      {"narrowing cone", BRepPrimAPI_MakeCone(tilted, 10, 0, 30), 1, 3},
      {"sphere", BRepPrimAPI_MakeSphere(tilted, 10), 0, 0},
      {"wedge of a sphere", BRepPrimAPI_MakeSphere(tilted, 10, 4.0), 3, 3},
      {"torus", BRepPrimAPI_MakeTorus(tilted, 30, 10), 0, 0},
      {"elbow", BRepPrimAPI_MakeTorus(tilted, 30, 10, 2.0), 2, 4}};
  for (const Case& known : cases) {
    SCOPED_TRACE(known.name);
    const CorpusSolid solid{known.name, std::make_shared<TopoDS_Shape>(known.shape)};
    const MX_BODY_t body = Load(solid);
    EXPECT_EQ(Edges(body).size(), known.edges);
    EXPECT_EQ(Loops(body).size(), known.loops);
    // Ratios put the same relative limit of 1e-5 on all shapes, whatever their size.
    EXPECT_NEAR(Area(body) / ReferenceArea(solid), 1, 1e-5);
    EXPECT_NEAR(Volume(body) / ReferenceVolume(solid), 1, 1e-5);
  }
}

}  // namespace
