// Builds a drilled, filleted plate of splines, inspects it, stores test points on its faces,
// simplifies it back to planes and cylinders, and checks that it kept its shape.
#include <stdio.h>
#include <stdlib.h>

#include <mendrix/mendrix.h>
#include <vormel/standin.h>
#include <vormel/vormel.h>

// Ends the program on an error, with the call that gave it.
#define CHECK(call) Check((call), #call)
static void Check(int code, const char* call) {
  if (code == 0) return;
  fprintf(stderr, "%s gave %d\n", call, code);
  exit(EXIT_FAILURE);
}

static MX_BODY_t Block(double x, double y, double z, double side_x, double side_y, double side_z) {
  const MX_PLACEMENT_t corner = {{x, y, z}, {0, 0, 1}, {1, 0, 0}};
  MX_BODY_t block = MX_ENTITY_null;
  CHECK(MX_STANDIN_make_block(&corner, side_x, side_y, side_z, &block));
  return block;
}

// An upright cylinder that reaches through the plate.
static MX_BODY_t Post(double x, double y, double radius) {
  const MX_PLACEMENT_t base = {{x, y, -0.02}, {0, 0, 1}, {1, 0, 0}};
  MX_BODY_t post = MX_ENTITY_null;
  CHECK(MX_STANDIN_make_cylinder(&base, radius, 0.05, &post));
  return post;
}

static MX_BODY_t Subtract(MX_BODY_t target, MX_BODY_t tool) {
  MX_BODY_t* left = NULL;
  int n_left = 0;
  CHECK(MX_BODY_subtract_bodies(target, 1, &tool, &n_left, &left));
  CHECK(MX_MEMORY_free(left));
  return target;
}

// A 60 x 40 x 10 mm plate with two holes of 10 mm, and one upright edge filleted to a radius of
// 8 mm: the fillet takes away what a block round that edge has outside a post of that radius.
static MX_BODY_t DrilledPlate(void) {
  const double r = 0.008;
  const MX_BODY_t plate = Block(0, 0, 0, 0.06, 0.04, 0.01);
  Subtract(plate, Post(0.02, 0.02, 0.005));
  Subtract(plate, Post(0.04, 0.02, 0.005));
  return Subtract(plate, Subtract(Block(-r, -r, -r, 2 * r, 2 * r, 4 * r), Post(r, r, r)));
}

// Puts a B-surface in place of each surface, and a B-curve in place of each curve; no two faces or
// edges of the plate share one.
static void MakeSplines(MX_BODY_t body) {
  MX_FACE_t* faces = NULL;
  MX_EDGE_t* edges = NULL;
  int n_faces = 0, n_edges = 0;
  CHECK(MX_BODY_ask_faces(body, &n_faces, &faces));
  for (int i = 0; i < n_faces; ++i) {
    MX_SURF_make_bsurf_2_o_t options = MX_SURF_make_bsurf_2_o_defaults;
    MX_SURF_t surf = MX_ENTITY_null, spline = MX_ENTITY_null;
    MX_LOGICAL_t sense = MX_LOGICAL_true;
    MX_UVBOX_t box;
    MX_BSURF_MADE_t made;
    MX_BFORM_SMOOTHED_t smoothed;
    double deviation = 0;
    options.tolerance = 1e-9;
    CHECK(MX_FACE_ask_oriented_surf(faces[i], &surf, &sense));
    CHECK(MX_FACE_find_uvbox(faces[i], &box));
    CHECK(MX_SURF_make_bsurf_2(surf, box, &options, &made, &spline, &deviation, &smoothed));
    CHECK(MX_TOPOL_detach_geom(faces[i]));
    CHECK(MX_ENTITY_delete(1, &surf));
    CHECK(MX_FACE_attach_surfs(1, &faces[i], &spline, &sense));
  }
  CHECK(MX_BODY_ask_edges(body, &n_edges, &edges));
  for (int i = 0; i < n_edges; ++i) {
    MX_CURVE_t curve = MX_ENTITY_null, spline = MX_ENTITY_null;
    MX_INTERVAL_t interval;
    MX_LOGICAL_t sense = MX_LOGICAL_true, exact;
    const MX_EDGE_attach_curves_2_o_t options = {
        .o_t_version = 2, .have_senses = 1, .senses = &sense};
    CHECK(MX_EDGE_ask_geometry(edges[i], 1, &curve, NULL, NULL, &interval, &sense));
    CHECK(MX_CURVE_make_bcurve(curve, interval, 0, 0, 1e-9, &spline, &exact));
    CHECK(MX_TOPOL_detach_geom(edges[i]));
    CHECK(MX_ENTITY_delete(1, &curve));
    CHECK(MX_EDGE_attach_curves_2(1, &edges[i], &spline, &options, NULL));
  }
  CHECK(MX_MEMORY_free(faces));
  CHECK(MX_MEMORY_free(edges));
}

// The faces by the class of their surface, the faults and the volume.
static void Print(MX_BODY_t body, const char* when) {
  static const MX_CLASS_t classes[] = {MX_CLASS_plane, MX_CLASS_cyl, MX_CLASS_bsurf};
  static const char* const names[] = {"planes", "cylinders", "B-surfaces"};
  const MND_BODY_inspect_o_t inspection = MND_BODY_inspect_o_defaults;
  const MX_TOPOL_eval_mass_props_o_t mass = {
      .o_t_version = 7, .wanted = MX_MASS_wanted_amount, .periphery = MX_MASS_periphery_no};
  MX_FACE_t* faces = NULL;
  MND_inspect_fault_t* faults = NULL;
  int counts[3] = {0}, n_faces = 0, n_faults = 0;
  double volume = 0;
  CHECK(MX_BODY_ask_faces(body, &n_faces, &faces));
  for (int i = 0; i < n_faces; ++i) {
    MX_SURF_t surf = MX_ENTITY_null;
    MX_CLASS_t surf_class = 0;
    CHECK(MX_FACE_ask_surf(faces[i], &surf));
    CHECK(MX_ENTITY_ask_class(surf, &surf_class));
    for (int k = 0; k < 3; ++k) counts[k] += surf_class == classes[k];
  }
  printf("%-7s %d faces (", when, n_faces);
  const char* separator = "";
  for (int k = 0; k < 3; ++k) {
    if (counts[k] == 0) continue;
    printf("%s%d %s", separator, counts[k], names[k]);
    separator = ", ";
  }
  CHECK(MND_BODY_inspect(body, &inspection, &n_faults, &faults));
  printf("), %d faults", n_faults);
  for (int i = 0; i < n_faults; ++i) printf(" %d", faults[i].state);
  CHECK(MX_TOPOL_eval_mass_props(1, &body, 1, &mass, &volume, NULL, NULL, NULL, NULL));
  printf(", %.4f cm3\n", volume * 1e6);
  CHECK(MX_MEMORY_free(faults));
  CHECK(MX_MEMORY_free(faces));
}

int main(void) {
  enum { kPointsPerFace = 50 };
  const MND_BODY_simplify_geom_o_t simplification = MND_BODY_simplify_geom_o_defaults;
  MND_BODY_check_fidelity_o_t check = MND_BODY_check_fidelity_o_defaults;
  MX_FACE_t* faces = NULL;
  MX_GEOM_t* new_geoms = NULL;
  MND_BODY_check_fidelity_r_t* infidelities = NULL;
  int n_faces = 0, n_new_geoms = 0, n_infidelities = 0;

  CHECK(MX_STANDIN_start());
  const MX_BODY_t plate = DrilledPlate();
  MakeSplines(plate);
  Print(plate, "before:");

  CHECK(MX_BODY_ask_faces(plate, &n_faces, &faces));
  for (int i = 0; i < n_faces; ++i) {
    CHECK(MND_TOPOL_attach_fidelity_info(faces[i], i + 1, kPointsPerFace, NULL));
  }
  printf("fidelity: %d test points on %d faces\n", n_faces * kPointsPerFace, n_faces);

  CHECK(MND_BODY_simplify_geom(plate, &simplification, &n_new_geoms, &new_geoms));
  printf("simplified: %d new surfaces and curves\n", n_new_geoms);
  Print(plate, "after:");

  check.find_infidelity = MND_BODY_find_infidelity_all;
  CHECK(MND_BODY_check_fidelity(plate, &check, &n_infidelities, &infidelities));
  printf("fidelity: %d of %d test points more than %g m off\n", n_infidelities,
         n_faces * kPointsPerFace, check.tolerance);

  CHECK(MX_MEMORY_free(infidelities));
  CHECK(MX_MEMORY_free(new_geoms));
  CHECK(MX_MEMORY_free(faces));
  CHECK(MX_STANDIN_stop());
  return EXIT_SUCCESS;
}
