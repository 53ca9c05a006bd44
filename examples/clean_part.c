// Damages a block three ways (a corner moved off its edges, an edge's curve shifted off its faces
// and a thin strip cut off one face), cleans it, and prints its faults and volume before and after.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <mendrix/mendrix.h>
#include <vormel/standin.h>
#include <vormel/vormel.h>

#define CHECK(call) Check((call), #call)
static void Check(int code, const char* call) {
  if (code == 0) return;
  fprintf(stderr, "%s gave %d\n", call, code);
  exit(EXIT_FAILURE);
}

static MX_VECTOR_t PositionOf(MX_VERTEX_t vertex) {
  MX_POINT_t point = MX_ENTITY_null;
  MX_POINT_form_t form;
  CHECK(MX_VERTEX_ask_point(vertex, &point));
  CHECK(MX_POINT_ask(point, &form));
  return form.position;
}

static MX_VECTOR_t Plus(MX_VECTOR_t a, double scale, MX_VECTOR_t b) {
  const MX_VECTOR_t sum = {a.x + scale * b.x, a.y + scale * b.y, a.z + scale * b.z};
  return sum;
}

static MX_VECTOR_t UnitFrom(MX_VECTOR_t from, MX_VECTOR_t to) {
  const MX_VECTOR_t d = Plus(to, -1, from);
  const double length = sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const MX_VECTOR_t unit = {d.x / length, d.y / length, d.z / length};
  return unit;
}

static void MoveVertex(MX_VERTEX_t vertex, MX_VECTOR_t position) {
  const MX_POINT_form_t form = {position};
  MX_POINT_t point = MX_ENTITY_null;
  CHECK(MX_POINT_create(&form, &point));
  CHECK(MX_TOPOL_detach_geom(vertex));
  CHECK(MX_VERTEX_attach_points(1, &vertex, &point));
}

static void AttachCurve(MX_EDGE_t edge, MX_CURVE_t curve, MX_LOGICAL_t sense) {
  const MX_EDGE_attach_curves_2_o_t options = {
      .o_t_version = 2, .have_senses = 1, .senses = &sense};
  CHECK(MX_TOPOL_detach_geom(edge));
  CHECK(MX_EDGE_attach_curves_2(1, &edge, &curve, &options, NULL));
}

// The edge of the body whose vertices lie either side of `middle`.
static MX_EDGE_t EdgeAt(MX_BODY_t body, MX_VECTOR_t middle) {
  MX_EDGE_t* edges = NULL;
  MX_EDGE_t found = MX_ENTITY_null;
  int n_edges = 0;
  CHECK(MX_BODY_ask_edges(body, &n_edges, &edges));
  for (int i = 0; i < n_edges && !found; ++i) {
    MX_VERTEX_t ends[2];
    CHECK(MX_EDGE_ask_vertices(edges[i], ends));
    const MX_VECTOR_t halfway = Plus(PositionOf(ends[0]), 1, PositionOf(ends[1]));
    const MX_VECTOR_t off = Plus(halfway, -2, middle);
    if (fabs(off.x) + fabs(off.y) + fabs(off.z) < 1e-9) found = edges[i];
  }
  CHECK(MX_MEMORY_free(edges));
  return found;
}

// The vertex at which the fin starts, following its loop.
static MX_VERTEX_t StartOf(MX_FIN_t fin) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_VERTEX_t ends[2];
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  CHECK(MX_FIN_ask_edge(fin, &edge));
  CHECK(MX_EDGE_ask_vertices(edge, ends));
  CHECK(MX_FIN_is_positive(fin, &positive));
  return ends[positive ? 0 : 1];
}

// Splits the straight edge of the fin `distance` from the vertex at one of its ends.
static void SplitNear(MX_FIN_t fin, MX_VERTEX_t vertex, double distance) {
  MX_EDGE_t edge = MX_ENTITY_null, piece = MX_ENTITY_null;
  MX_VERTEX_t ends[2], new_vertex = MX_ENTITY_null;
  CHECK(MX_FIN_ask_edge(fin, &edge));
  CHECK(MX_EDGE_ask_vertices(edge, ends));
  const MX_VECTOR_t from = PositionOf(vertex);
  const MX_VECTOR_t to = PositionOf(ends[0] == vertex ? ends[1] : ends[0]);
  const MX_POINT_form_t form = {Plus(from, distance, UnitFrom(from, to))};
  MX_POINT_t point = MX_ENTITY_null;
  CHECK(MX_POINT_create(&form, &point));
  CHECK(MX_EDGE_imprint_point(edge, point, &new_vertex, &piece));
  CHECK(MX_ENTITY_delete(1, &point));
}

// Cuts a strip of that width off the fin's face, along the fin: a new face on the same surface.
static void CutSliver(MX_FIN_t fin, double width) {
  MX_FIN_t previous = MX_ENTITY_null, next = MX_ENTITY_null, before = MX_ENTITY_null;
  MX_LOOP_t loop = MX_ENTITY_null;
  MX_FACE_t face = MX_ENTITY_null, strip = MX_ENTITY_null;
  MX_EDGE_t across = MX_ENTITY_null;
  MX_VERTEX_t ends[2];
  MX_LINE_t line = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  CHECK(MX_FIN_ask_previous_in_loop(fin, &previous));
  CHECK(MX_FIN_ask_next_in_loop(fin, &next));
  SplitNear(previous, StartOf(fin), width);
  SplitNear(next, StartOf(next), width);
  // Now the fins either side of this one are the short pieces: join the far ends of both.
  CHECK(MX_FIN_ask_previous_in_loop(fin, &previous));
  CHECK(MX_FIN_ask_previous_in_loop(previous, &before));
  CHECK(MX_FIN_ask_next_in_loop(fin, &next));
  CHECK(MX_FIN_ask_loop(fin, &loop));
  CHECK(MX_FIN_ask_face(fin, &face));
  CHECK(MX_FACE_ask_oriented_surf(face, &surf, &sense));
  CHECK(MX_LOOP_euler_make_edge_face(loop, before, next, &strip, &across));
  CHECK(MX_FACE_attach_surfs(1, &strip, &surf, &sense));
  CHECK(MX_EDGE_ask_vertices(across, ends));
  const MX_LINE_form_t form = {PositionOf(ends[0]),
                               UnitFrom(PositionOf(ends[0]), PositionOf(ends[1]))};
  CHECK(MX_LINE_create(&form, &line));
  AttachCurve(across, line, MX_LOGICAL_true);
}

// Moves the edge's curve off its vertices and faces.
static void ShiftCurve(MX_EDGE_t edge, MX_VECTOR_t shift) {
  MX_CURVE_t curve = MX_ENTITY_null, shifted = MX_ENTITY_null;
  MX_TRANSF_t translation = MX_ENTITY_null;
  MX_INTERVAL_t interval;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  const MX_GEOM_transform_2_o_t options = MX_GEOM_transform_2_o_defaults;
  CHECK(MX_EDGE_ask_geometry(edge, 1, &curve, NULL, NULL, &interval, &sense));
  CHECK(MX_TRANSF_create_translation(shift, &translation));
  CHECK(MX_GEOM_transform_2(1, &curve, translation, &options, &shifted, NULL));
  CHECK(MX_ENTITY_delete(1, &translation));
  AttachCurve(edge, shifted, sense);
}

// The faces, the faults that the inspection finds and the volume; returns the number of faults.
static int Print(MX_BODY_t body, const char* when) {
  const MND_BODY_inspect_o_t inspection = MND_BODY_inspect_o_defaults;
  const MX_TOPOL_eval_mass_props_o_t mass = {
      .o_t_version = 7, .wanted = MX_MASS_wanted_amount, .periphery = MX_MASS_periphery_no};
  MX_FACE_t* faces = NULL;
  MND_inspect_fault_t* faults = NULL;
  int n_faces = 0, n_faults = 0;
  double volume = 0;
  CHECK(MX_BODY_ask_faces(body, &n_faces, &faces));
  CHECK(MND_BODY_inspect(body, &inspection, &n_faults, &faults));
  CHECK(MX_TOPOL_eval_mass_props(1, &body, 1, &mass, &volume, NULL, NULL, NULL, NULL));
  printf("%-7s %d faces, %.6f cm3, %d faults", when, n_faces, volume * 1e6, n_faults);
  for (int i = 0; i < n_faults; ++i) printf(" %d", faults[i].state);
  printf("\n");
  CHECK(MX_MEMORY_free(faults));
  CHECK(MX_MEMORY_free(faces));
  return n_faults;
}

int main(void) {
  const MX_PLACEMENT_t corner = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
  const MX_VECTOR_t far_corner = {0.06, 0.04, 0.01};
  const MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  MX_BODY_t block = MX_ENTITY_null, cleaned = MX_ENTITY_null;
  MX_VERTEX_t* vertices = NULL;
  MX_FIN_t* fins = NULL;
  MX_TOPOL_track_r_t tracking;
  int n_vertices = 0, n_fins = 0;

  CHECK(MX_STANDIN_start());
  CHECK(MX_STANDIN_make_block(&corner, 0.06, 0.04, 0.01, &block));
  Print(block, "sound:");

  // A 60 x 40 x 10 mm block: its far corner moved 10 um outwards, the lower front edge's line
  // 10 um forwards, and a strip 1 um wide cut along the upper left edge off one of its faces.
  CHECK(MX_BODY_ask_vertices(block, &n_vertices, &vertices));
  for (int i = 0; i < n_vertices; ++i) {
    const MX_VECTOR_t at = PositionOf(vertices[i]);
    const MX_VECTOR_t off = Plus(at, -1, far_corner);
    if (fabs(off.x) + fabs(off.y) + fabs(off.z) < 1e-9) {
      MoveVertex(vertices[i], Plus(at, 1e-5, UnitFrom(corner.location, far_corner)));
    }
  }
  const MX_VECTOR_t front = {0.03, 0, 0}, left = {0, 0.02, 0.01}, forwards = {0, -1e-5, 0};
  ShiftCurve(EdgeAt(block, front), forwards);
  CHECK(MX_EDGE_ask_fins(EdgeAt(block, left), &n_fins, &fins));
  CutSliver(fins[0], 1e-6);
  Print(block, "damaged:");

  CHECK(MND_BODY_clean(block, &options, &cleaned, &tracking));
  CHECK(MX_TOPOL_track_r_f(&tracking));
  const int unfixed = Print(cleaned, "cleaned:");  // a copy: the strip is sound, and stays

  CHECK(MX_MEMORY_free(fins));
  CHECK(MX_MEMORY_free(vertices));
  CHECK(MX_STANDIN_stop());
  return unfixed == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
