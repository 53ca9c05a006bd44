// The functions of vormel/standin_bodies.h.
#include <vormel/standin_bodies.h>

#include "capi/call.h"
#include "capi/values.h"
#include "geometry/analytic_surfaces.h"
#include "mesh/mesh.h"
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/edit.h"
#include "topology/primitives.h"
#include "topology/regions.h"

using namespace standin;

namespace {

Frame InOptionalFrame(const MX_PLACEMENT_t* placement) {
  return placement ? InFrame(*placement) : Frame{};
}

// The empty type is tested by itself because the range from solid to general does not take it in.
MX_BODY_type_t InType(MX_BODY_type_t type) {
  const bool isKnown =
      (type >= MX_BODY_type_solid && type <= MX_BODY_type_general) || type == MX_BODY_type_empty;
  Require(isKnown, MX_ERROR_bad_token);
  return type;
}

// A precision below the exact one, 0 among them, is the exact one.
double InPrecisionOrExact(double precision) {
  return std::max(InTolerance(precision), kExactPrecision);
}

// An interval that does not ascend counts as not given and becomes the default Interval. So a
// zeroed table row, with 0 to 0, asks for no particular stretch, while 0 to 1 is kept.
Interval InOptionalInterval(MX_INTERVAL_t interval) {
  return InParam(interval.low) < InParam(interval.high) ? FromC(interval) : Interval{};
}

// Looks up a row by an index from the caller's tables, refusing one out of range. With three rows,
// 0 to 2 are valid. The rows are those made so far, so a table can refer only to what has been
// read before it.
template <class T>
T& Row(std::vector<T>& rows, int index) {
  Require(index >= 0 && index < std::ssize(rows), MX_ERROR_bad_argument);
  return rows[index];
}

// Makes the topology of one table after another.
class TableReader {
 public:
  // The tables are held by reference and must outlive the reader. MX_STANDIN_build_body meets this
  // by building and using the reader in one expression.
  explicit TableReader(const MX_STANDIN_tables_t& tables)
      : tables_(tables), body_(MakeBody(InType(tables.type))) {}

  // The order matters, since each table refers to rows of earlier ones: edges to vertices, faces
  // to shells, loops to faces and edges. A solid needs its shells before its faces, while other
  // bodies get their regions once the loops have joined the faces.
  Body Build() {
    if (body_.IsSolid()) ReadShells();
    ReadVertices();
    ReadEdges();
    ReadFaces();
    ReadLoops();
    if (!body_.IsSolid()) RebuildRegions(body_);
    return body_;
  }

 private:
  // The two sides of one skin: for a solid, back lies in the material and front in the space that
  // the material bounds. Both stay empty handles for a body that is not solid.
  struct ShellPair {
    Shell back, front;
  };

  // An outer skin starts a new material region and faces the outside. A cavity shares the material
  // of the skin it lies in and faces a new void of its own. With rows of no index and then 0, the
  // second hollows out the first. Its target must be an earlier row.
  void AddShells(int cavityOf) {
    const bool isCavity = cavityOf != MX_STANDIN_no_index;
    const Region material =
        isCavity ? Row(shells_, cavityOf).back.Region() : MakeRegion(body_, true);
    const Shell front = MakeShell(isCavity ? MakeRegion(body_, false) : body_.Outside());
    shells_.push_back({MakeShell(material), front});
  }

  void ReadShells() {
    for (const auto& row : InArray(tables_.n_shells, tables_.shells)) AddShells(row.cavity_of);
    // A solid whose tables have no shells gets one outer skin, which ReadFaces then uses for each
    // face.
    if (shells_.empty()) AddShells(MX_STANDIN_no_index);
  }

  void ReadVertices() {
    for (const auto& row : InArray(tables_.n_vertices, tables_.vertices)) {
      const Vertex vertex = vertices_.emplace_back(MakeVertex(body_));
      // A point can belong to one vertex only, so a second row that names it is refused. A row
      // without a point skips the test.
      Require(!row.point || !VertexOn(row.point), MX_ERROR_bad_sharing, row.point);
      SetPoint(vertex, row.point);
      StorePrecision(vertex, InPrecisionOrExact(row.precision));
    }
  }

  void ReadEdges() {
    for (const auto& row : InArray(tables_.n_edges, tables_.edges)) {
      // With both ends absent the edge is a closed ring without vertices. If just one is absent,
      // both still go through the lookup as ordinary indices.
      const bool isRing = row.start == MX_STANDIN_no_index && row.end == MX_STANDIN_no_index;
      const Edge edge = isRing
                            ? MakeEdge(body_, {}, {})
                            : MakeEdge(body_, Row(vertices_, row.start), Row(vertices_, row.end));
      edges_.push_back(edge);
      // The precision must be stored before the curve, because IsTolerant below decides which kind
      // of curve the edge takes.
      StorePrecision(edge, InPrecisionOrExact(row.precision));
      if (!row.curve) continue;
      if (edge.IsTolerant()) {
        // A tolerant edge holds its curve as a nominal one, and the body is marked as taking such
        // curves before the first is set.
        Write<BodyRecord>(body_).takesNominalCurves = true;
        SetNominalCurve(edge, row.curve, !row.reversed, InOptionalInterval(row.interval));
      } else {
        SetCurve(edge, row.curve, !row.reversed, InOptionalInterval(row.interval));
      }
    }
  }

  void ReadFaces() {
    for (const auto& row : InArray(tables_.n_faces, tables_.faces)) {
      ShellPair shells;
      // Without a shell table the row's shell is ignored and the single default skin, at index 0,
      // is used.
      if (body_.IsSolid()) shells = Row(shells_, tables_.n_shells > 0 ? row.shell : 0);
      const Face face = faces_.emplace_back(MakeFace(body_, shells.back, shells.front));
      SetSurface(face, row.surf, !row.reversed);
    }
  }

  void ReadLoops() {
    const auto loopRows = InArray(tables_.n_loops, tables_.loops);
    // The fins are sorted into their loops first, so rows of different loops may be mixed in the
    // table. Fins for loops 0, 1, 0 give loop 0 the first and third, in that order, which is the
    // order around the loop.
    std::vector<std::vector<Fin>> finsOfLoops(loopRows.size());
    for (const auto& row : InArray(tables_.n_fins, tables_.fins)) {
      const Fin fin = MakeFin(Row(edges_, row.edge), row.positive);
      SetCurve(fin, row.curve, !row.reversed, InOptionalInterval(row.interval));
      Row(finsOfLoops, row.loop).push_back(fin);
    }
    for (std::size_t i = 0; i < loopRows.size(); ++i) {
      const Loop loop = MakeLoop(Row(faces_, loopRows[i].face));
      SetFins(loop, finsOfLoops[i]);
      // A loop without fins is a lone vertex in the face, so its row must name a valid one.
      if (finsOfLoops[i].empty()) SetIsolatedVertex(loop, Row(vertices_, loopRows[i].vertex));
      for (Fin fin : finsOfLoops[i]) {
        // Each fin must end where the next starts, and the last leads back to the first. A fin on
        // a ring has no end vertex, so it must be its own successor, the only fin of its loop.
        // Next works here because SetFins has already linked them.
        const bool followsOn = fin.End() ? fin.End() == fin.Next().Start() : fin.Next() == fin;
        Require(followsOn, MX_ERROR_unsuitable_entities);
      }
    }
  }

  const MX_STANDIN_tables_t& tables_;
  Body body_;
  std::vector<ShellPair> shells_;
  std::vector<Vertex> vertices_;
  std::vector<Edge> edges_;
  std::vector<Face> faces_;
};

}  // namespace

MX_ERROR_t MX_STANDIN_make_block(const MX_PLACEMENT_t* placement, double x, double y, double z,
                                 MX_BODY_t* body) {
  return Call(__func__, [&] {
    Out(body) =
        MakeBlock(InOptionalFrame(placement), {InPositive(x), InPositive(y), InPositive(z)});
  });
}

MX_ERROR_t MX_STANDIN_make_cylinder(const MX_PLACEMENT_t* placement, double radius, double height,
                                    MX_BODY_t* body) {
  return Call(__func__, [&] {
    // A cylinder is a frustum with equal radii, so the radius is checked once and passed twice.
    Out(body) =
        MakeFrustum(InOptionalFrame(placement), InPositive(radius), radius, InPositive(height));
  });
}

MX_ERROR_t MX_STANDIN_make_cone(const MX_PLACEMENT_t* placement, double base_radius,
                                double top_radius, double height, MX_BODY_t* body) {
  return Call(__func__, [&] {
    // The radii are checked as tolerances because one may be 0, which gives a cone with an apex.
    // Equal radii, two zeros among them, do not make a cone.
    Require(InTolerance(base_radius) != InTolerance(top_radius), MX_ERROR_bad_argument);
    Out(body) =
        MakeFrustum(InOptionalFrame(placement), base_radius, top_radius, InPositive(height));
  });
}

MX_ERROR_t MX_STANDIN_make_sphere(const MX_PLACEMENT_t* placement, double radius, MX_BODY_t* body) {
  return Call(__func__, [&] {
    Out(body) =
        MakeSolidWithin(std::make_shared<Sphere>(InOptionalFrame(placement), InPositive(radius)));
  });
}

MX_ERROR_t MX_STANDIN_make_torus(const MX_PLACEMENT_t* placement, double major_radius,
                                 double minor_radius, MX_BODY_t* body) {
  return Call(__func__, [&] {
    // The major radius must be strictly larger, so that the tube stays clear of the axis and the
    // surface does not meet itself.
    Require(InPositive(major_radius) > InPositive(minor_radius), MX_ERROR_bad_argument);
    Out(body) = MakeSolidWithin(
        std::make_shared<Torus>(InOptionalFrame(placement), major_radius, minor_radius));
  });
}

MX_ERROR_t MX_STANDIN_build_body(const MX_STANDIN_tables_t* tables, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = TableReader(In(tables)).Build(); });
}

MX_ERROR_t MX_STANDIN_add_frame(MX_BODY_t body, MX_GEOM_t geom, MX_FRAME_t* frame) {
  return Call(__func__, [&] {
    // A frame needs a point or a curve of limited extent. The point is tested first, so CurveOf is
    // not called for one.
    const bool marksAPlace = Is(geom, MX_CLASS_point) || CurveOf(geom)->Param().IsBounded();
    Require(marksAPlace, MX_ERROR_unsuitable_entity, geom);
    // A part of 0 means that the geometry belongs to none yet, which is required before the frame
    // takes it in.
    Require(PartOf(geom) == 0, MX_ERROR_already_in_part, geom);
    SetOptional(frame, MakeFrame(Body(body), geom));
  });
}

MX_ERROR_t MX_STANDIN_force_type(MX_BODY_t body, MX_BODY_type_t type) {
  return Call(__func__, [&] { SetType(Body(body), InType(type)); });
}

MX_ERROR_t MX_STANDIN_make_mesh(int n_positions, const MX_VECTOR_t* positions, int n_triangles,
                                const int* corners, MX_MESH_t* mesh) {
  return Call(__func__, [&] {
    const std::vector<Vec3> points = InVectors(n_positions, positions);
    Require(n_triangles > 0 && corners != nullptr, MX_ERROR_bad_argument);
    std::vector<Triangle> triangles;
    for (int i = 0; i < n_triangles; ++i) {
      Triangle triangle{};
      for (int k = 0; k < 3; ++k) {
        // The corners lie in one flat array, three to a triangle: corner 1 of triangle 2 is
        // corners[7]. They count positions from 0, so n_positions itself is out of range.
        const int corner = corners[3 * i + k];
        Require(corner >= 0 && corner < n_positions, MX_ERROR_bad_argument);
        triangle[k] = corner;
      }
      triangles.push_back(triangle);
    }
    const MeshPtr made = MakeMesh(points, triangles);
    // MakeMesh returns null for triangles it cannot join into a mesh, which is reported as a bad
    // argument even though the indices were in range.
    Require(made != nullptr, MX_ERROR_bad_argument);
    Out(mesh) = CreateSurface(made);
  });
}

MX_ERROR_t MX_STANDIN_force_config(MX_BODY_t body, MX_BODY_config_t config) {
  return Call(__func__, [&] { Write<BodyRecord>(body).config = config; });
}

MX_ERROR_t MX_STANDIN_force_solidity(MX_REGION_t region, MX_LOGICAL_t is_solid) {
  return Call(__func__, [&] { SetSolid(Region(region), is_solid); });
}

MX_ERROR_t MX_STANDIN_force_region(MX_SHELL_t shell, MX_REGION_t region) {
  return Call(__func__, [&] {
    // The shell and its new region must belong to one body, as a move across bodies would leave
    // its faces behind.
    Require(Shell(shell).Body() == Region(region).Body(), MX_ERROR_unsuitable_entities, region);
    MoveShell(Shell(shell), Region(region));
  });
}

MX_ERROR_t MX_STANDIN_force_shells(MX_FACE_t face, MX_SHELL_t back, MX_SHELL_t front) {
  return Call(__func__, [&] {
    // Handles the two sides of the face in turn, back and then front; the pair of face and flag
    // names the side whose shell is set.
    for (const bool isFront : {false, true}) {
      const Shell shell(isFront ? front : back);
      Require(shell.Body() == Face(face).Body(), MX_ERROR_unsuitable_entities, shell);
      SetShell({Face(face), isFront}, shell);
    }
  });
}

MX_ERROR_t MX_STANDIN_force_precision(MX_TOPOL_t topol, double precision) {
  return Call(__func__, [&] {
    if (Is(topol, MX_CLASS_edge)) return StorePrecision(Edge(topol), InPrecisionOrExact(precision));
    StorePrecision(Vertex(topol), InPrecisionOrExact(precision));
  });
}

MX_ERROR_t MX_STANDIN_force_reversal(MX_TOPOL_t loop_or_face) {
  return Call(__func__, [&] {
    // Loops are told apart by class, and any other tag is taken as a face. The face is reversed in
    // the mode that swaps its sides.
    if (Is(loop_or_face, MX_CLASS_loop)) return ReverseLoop(Loop(loop_or_face));
    ReverseFace(Face(loop_or_face), FaceReversal::kSwappingSides);
  });
}
