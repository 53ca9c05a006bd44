// Builds a block, runs a faulty edit of it as a library call, and shows how the error arrives.
#include <stdio.h>
#include <stdlib.h>

#include <mendrix/mendrix.h>
#include <vormel/standin.h>
#include <vormel/standin_bodies.h>
#include <vormel/vormel.h>

static void Expect(int code, const char* what) {
  if (code == 0) return;
  fprintf(stderr, "%s failed with %d\n", what, code);
  exit(EXIT_FAILURE);
}

static void Describe(MX_BODY_t body) {
  const MX_TOPOL_eval_mass_props_o_t options = {
      .o_t_version = 7, .wanted = MX_MASS_wanted_amount, .periphery = MX_MASS_periphery_no};
  int n_faces = 0;
  double volume = 0;
  Expect(MX_BODY_ask_faces(body, &n_faces, NULL), "counting faces");
  Expect(MX_TOPOL_eval_mass_props(1, &body, 1, &options, &volume, NULL, NULL, NULL, NULL),
         "measuring");
  printf("block: %d faces, %.1f cubic millimetres\n", n_faces, volume * 1e9);
}

// A face cannot be deleted as if it were an entity of its own.
static void DeleteFirstFace(MX_POINTER_t body) {
  MX_FACE_t face = MX_ENTITY_null;
  MX_BODY_ask_first_face(*(MX_BODY_t*)body, &face);
  MX_ENTITY_delete(1, &face);
}

int main(void) {
  Expect(MX_STANDIN_start(), "starting the kernel");

  MND_SESSION_version_t version;
  Expect(MND_SESSION_ask_version(&version), "asking the version");
  printf("Mendrix %d.%d.%d\n", version.major_revision, version.minor_revision,
         version.build_number);

  MX_BODY_t block = MX_ENTITY_null;
  Expect(MX_STANDIN_make_block(NULL, 0.04, 0.03, 0.01, &block), "making a block");
  Describe(block);

  const MND_DEBUG_try_error_handler_o_t options = {.o_t_version = 1,
                                                   .error_target = MND_error_target_library,
                                                   .thread_safety_policy = MND_thread_safety_chain};
  printf("a faulty edit gives %d\n",
         MND_DEBUG_try_error_handler(DeleteFirstFace, &block, &options));
  Describe(block);

  Expect(MX_STANDIN_stop(), "stopping the kernel");
  return EXIT_SUCCESS;
}
