// Only the stand-in has these: ways to build bodies, sound or broken.
#pragma once

#include <vormel/body.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Primitive solids. A null placement is the origin with the usual axes.

// The placement's location is the block's lowest corner.
MX_ERROR_t MX_STANDIN_make_block(const MX_PLACEMENT_t* placement, double x, double y, double z,
                                 MX_BODY_t* body);

// The location is the centre of the base. The edges are rings, and there is no seam.
MX_ERROR_t MX_STANDIN_make_cylinder(const MX_PLACEMENT_t* placement, double radius, double height,
                                    MX_BODY_t* body);

// Likewise. The radii must differ; one of 0 gives an apex with an isolated vertex.
MX_ERROR_t MX_STANDIN_make_cone(const MX_PLACEMENT_t* placement, double base_radius,
                                double top_radius, double height, MX_BODY_t* body);

// One face without loops.
MX_ERROR_t MX_STANDIN_make_sphere(const MX_PLACEMENT_t* placement, double radius, MX_BODY_t* body);
MX_ERROR_t MX_STANDIN_make_torus(const MX_PLACEMENT_t* placement, double major_radius,
                                 double minor_radius, MX_BODY_t* body);

// Any body, from tables whose rows refer to each other by index. Geometry is given by tag and is
// taken as it is: it may be shared, wrong or missing (0). A precision of 0 means exact.

enum { MX_STANDIN_no_index = -1 };

typedef struct MX_STANDIN_vertex_t {
  MX_POINT_t point;
  double precision;
} MX_STANDIN_vertex_t;

typedef struct MX_STANDIN_edge_t {
  int start, end;          // vertices; both MX_STANDIN_no_index for a ring
  MX_CURVE_t curve;        // of a tolerant edge: its nominal curve
  MX_LOGICAL_t reversed;   // the edge runs against the curve
  MX_INTERVAL_t interval;  // if empty, it follows from the vertices
  double precision;
} MX_STANDIN_edge_t;

// The fins of one loop come in loop order.
typedef struct MX_STANDIN_fin_t {
  int loop;
  int edge;
  MX_LOGICAL_t positive;
  MX_CURVE_t curve;        // for a tolerant edge
  MX_LOGICAL_t reversed;   // the fin runs against the curve
  MX_INTERVAL_t interval;  // if empty, the whole curve
} MX_STANDIN_fin_t;

typedef struct MX_STANDIN_loop_t {
  int face;
  int vertex;  // read only for a loop without fins
} MX_STANDIN_loop_t;

typedef struct MX_STANDIN_face_t {
  MX_SURF_t surf;
  MX_LOGICAL_t reversed;  // the face's normal is opposite to the surface's
  int shell;              // read only if there are shells
} MX_STANDIN_face_t;

// A set of faces with material behind them.
typedef struct MX_STANDIN_shell_t {
  int cavity_of;  // an earlier shell that lies round this one, or MX_STANDIN_no_index
} MX_STANDIN_shell_t;

// Shells are for solids only; without any, all faces make one shell. The regions and shells of
// other types of body are worked out.
typedef struct MX_STANDIN_tables_t {
  MX_BODY_type_t type;
  int n_vertices;
  const MX_STANDIN_vertex_t* vertices;
  int n_edges;
  const MX_STANDIN_edge_t* edges;
  int n_fins;
  const MX_STANDIN_fin_t* fins;
  int n_loops;
  const MX_STANDIN_loop_t* loops;
  int n_faces;
  const MX_STANDIN_face_t* faces;
  int n_shells;
  const MX_STANDIN_shell_t* shells;
} MX_STANDIN_tables_t;

// The body lists its faces, edges and vertices in the order of the tables. Refuses only indices
// out of range and loops whose fins do not follow on from each other.
MX_ERROR_t MX_STANDIN_build_body(const MX_STANDIN_tables_t* tables, MX_BODY_t* body);

// Gives the body a frame that marks a point or a bounded curve, which must be an orphan.
MX_ERROR_t MX_STANDIN_add_frame(MX_BODY_t body, MX_GEOM_t geom, MX_FRAME_t* frame);

// A mesh of the triangles as they are given, three vertex indices each, whatever defects they
// have; the positions that no triangle uses are left out.
MX_ERROR_t MX_STANDIN_make_mesh(int n_positions, const MX_VECTOR_t* positions, int n_triangles,
                                const int* corners, MX_MESH_t* mesh);

// Edits that test nothing and change nothing else, for breaking a body on purpose.

MX_ERROR_t MX_STANDIN_force_type(MX_BODY_t body, MX_BODY_type_t type);
MX_ERROR_t MX_STANDIN_force_config(MX_BODY_t body, MX_BODY_config_t config);
MX_ERROR_t MX_STANDIN_force_solidity(MX_REGION_t region, MX_LOGICAL_t is_solid);
MX_ERROR_t MX_STANDIN_force_region(MX_SHELL_t shell, MX_REGION_t region);
MX_ERROR_t MX_STANDIN_force_shells(MX_FACE_t face, MX_SHELL_t back, MX_SHELL_t front);

// For a vertex or an edge.
MX_ERROR_t MX_STANDIN_force_precision(MX_TOPOL_t topol, double precision);

// Makes a loop run the other way; or a face and all its loops, so that its normal turns over.
MX_ERROR_t MX_STANDIN_force_reversal(MX_TOPOL_t loop_or_face);

MX_END_DECLS
