// The kernel's basic types: tags, classes, logicals and the geometric value structures.
//
// Conventions of the whole interface:
// - Every function returns an MX_ERROR_t and writes its outputs through pointers.
// - Lengths are in metres and angles in radians. The length resolution is 1e-8.
// - An array that a function hands out is released with MX_MEMORY_free, a result record with its
//   `_r_f` function. An array output may be null when only the count is wanted.
// - The first field of an options record is the version of its layout.
#pragma once

#ifdef __cplusplus
#define MX_BEGIN_DECLS extern "C" {
#define MX_END_DECLS }
#else
#define MX_BEGIN_DECLS
#define MX_END_DECLS
#endif

// A code of vormel/errors.h; 0 is success.
typedef int MX_ERROR_t;

// Exactly 0 or 1.
typedef unsigned char MX_LOGICAL_t;
enum { MX_LOGICAL_false = 0, MX_LOGICAL_true = 1 };

// A context that the kernel hands back to a callback unread.
typedef void* MX_POINTER_t;

// Tags are positive, rise with creation and are never reused.
typedef int MX_ENTITY_t;
enum { MX_ENTITY_null = 0 };

typedef MX_ENTITY_t MX_TOPOL_t, MX_PART_t, MX_BODY_t, MX_REGION_t, MX_SHELL_t, MX_FACE_t, MX_LOOP_t,
    MX_FIN_t, MX_EDGE_t, MX_VERTEX_t, MX_INSTANCE_t, MX_ASSEMBLY_t, MX_FRAME_t;
typedef MX_ENTITY_t MX_GEOM_t, MX_POINT_t, MX_TRANSF_t;
typedef MX_ENTITY_t MX_CURVE_t, MX_LINE_t, MX_CIRCLE_t, MX_ELLIPSE_t, MX_BCURVE_t, MX_SPCURVE_t,
    MX_TRCURVE_t, MX_PLINE_t;
typedef MX_ENTITY_t MX_SURF_t, MX_PLANE_t, MX_CYL_t, MX_CONE_t, MX_SPHERE_t, MX_TORUS_t, MX_BSURF_t,
    MX_BLENDSF_t, MX_OFFSET_t, MX_SWEPT_t, MX_SPUN_t, MX_MESH_t;
typedef MX_ENTITY_t MX_ATTRIB_t, MX_ATTDEF_t, MX_GROUP_t;

// Session objects, which are not entities.
typedef int MX_PARTITION_t, MX_PMARK_t, MX_REPORT_t;

typedef int MX_CLASS_t;
enum {
  MX_CLASS_none = 500,

  // Superclasses: they select entities, but no entity reports one.
  MX_CLASS_entity = 1000,
  MX_CLASS_geom = 1001,
  MX_CLASS_topol = 1002,
  MX_CLASS_curve = 2002,
  MX_CLASS_surf = 2003,

  MX_CLASS_attrib = 1003,
  MX_CLASS_attdef = 6003,
  MX_CLASS_group = 6005,
  MX_CLASS_frame = 6010,
  MX_CLASS_transf = 2004,
  MX_CLASS_point = 2501,

  MX_CLASS_line = 3001,
  MX_CLASS_circle = 3002,
  MX_CLASS_ellipse = 3003,
  MX_CLASS_icurve = 3004,  // the intersection of two surfaces
  MX_CLASS_bcurve = 3005,
  MX_CLASS_spcurve = 3006,  // a B-curve in a surface's parameter space
  MX_CLASS_fcurve = 3007,   // evaluated by the application
  MX_CLASS_trcurve = 3009,  // an interval of another curve
  MX_CLASS_pline = 100007,

  MX_CLASS_plane = 4001,
  MX_CLASS_cyl = 4002,
  MX_CLASS_cone = 4003,
  MX_CLASS_sphere = 4004,
  MX_CLASS_torus = 4005,
  MX_CLASS_bsurf = 4006,
  MX_CLASS_blendsf = 4007,
  MX_CLASS_offset = 4008,
  MX_CLASS_swept = 4009,
  MX_CLASS_spun = 4010,
  MX_CLASS_fsurf = 4011,  // evaluated by the application
  MX_CLASS_mesh = 100001,

  MX_CLASS_vertex = 5001,
  MX_CLASS_edge = 5002,
  MX_CLASS_loop = 5003,
  MX_CLASS_face = 5004,
  MX_CLASS_shell = 5005,
  MX_CLASS_body = 5006,
  MX_CLASS_instance = 5007,
  MX_CLASS_assembly = 5008,
  MX_CLASS_fin = 5010,
  MX_CLASS_region = 5011
};

// A position or a direction.
typedef struct MX_VECTOR_t {
  double x, y, z;
} MX_VECTOR_t;

// A point of a surface's parameter space.
typedef struct MX_UV_t {
  double u, v;
} MX_UV_t;

// A stretch of a curve's parameter space.
typedef struct MX_INTERVAL_t {
  double low, high;
} MX_INTERVAL_t;

typedef struct MX_BOX_t {
  double xmin, ymin, zmin, xmax, ymax, zmax;
} MX_BOX_t;

typedef struct MX_UVBOX_t {
  double umin, vmin, umax, vmax;
} MX_UVBOX_t;

// A line: a position and a unit direction.
typedef struct MX_AXIS_t {
  MX_VECTOR_t location;
  MX_VECTOR_t direction;
} MX_AXIS_t;

// A right-handed frame: `axis` is its z and `ref_direction` its x, both unit.
typedef struct MX_PLACEMENT_t {
  MX_VECTOR_t location;
  MX_VECTOR_t axis;
  MX_VECTOR_t ref_direction;
} MX_PLACEMENT_t;
