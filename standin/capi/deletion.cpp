// Deleting faces, edges, loops and redundant topology.
#include <vormel/deletion.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "modelling/body_division.h"
#include "modelling/edge_deletion.h"
#include "modelling/face_deletion.h"
#include "modelling/sheets.h"
#include "topology/distinct.h"
#include "topology/edit.h"

using namespace standin;

namespace {

// At least one, each once, and all of one body.
template <class H>
std::vector<H> InOneBody(int count, const Tag* tags, MX_CLASS_t wanted) {
  Require(count > 0, MX_ERROR_empty_list);
  Distinct<H> handles;
  for (const Tag tag : InTags(count, tags, wanted)) {
    Require(PartOf(tag) == PartOf(tags[0]), MX_ERROR_unsuitable_entities, tag);
    handles.Add(H(tag));
  }
  return handles.Take();
}

// Returns the faces' body.
Body Delete(int count, const Tag* tags, MX_HEAL_t heal) {
  Require(heal == MX_HEAL_none || heal == MX_HEAL_grow, MX_ERROR_bad_token);
  const std::vector<Face> faces = InOneBody<Face>(count, tags, MX_CLASS_face);
  const Body body = faces.front().Body();
  if (heal == MX_HEAL_grow) {
    DeleteFacesAndHeal(faces);
  } else {
    DeleteFaces(faces);
  }
  return body;
}

void HandOutBodies(Body body, bool separate, int* count, Tag** array) {
  const std::vector<Body> bodies = separate ? Disjoin(body) : std::vector{body};
  SetOptional(count, static_cast<int>(bodies.size()));
  HandOut(bodies, array);
}

}  // namespace

MX_ERROR_t MX_FACE_delete(int n_faces, const MX_FACE_t* faces, MX_HEAL_t heal, MX_LOGICAL_t,
                          MX_LOGICAL_t may_split, int* n_bodies, MX_BODY_t** bodies) {
  return Call(__func__,
              [&] { HandOutBodies(Delete(n_faces, faces, heal), may_split, n_bodies, bodies); });
}

MX_ERROR_t MX_FACE_delete_2(int n_faces, const MX_FACE_t* faces,
                            const MX_FACE_delete_2_o_t* options, MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    const Tracking watch;
    Delete(n_faces, faces, In(options).heal);
    HandOut(watch.Tracks(), tracking);
  });
}

MX_ERROR_t MX_FACE_delete_from_sheet(int n_faces, const MX_FACE_t* faces,
                                     const MX_FACE_delete_from_sheet_o_t* options, int* n_bodies,
                                     MX_BODY_t** bodies) {
  return Call(__func__, [&] {
    const bool separate = !In(options).allow_disconnected;
    HandOutBodies(Delete(n_faces, faces, MX_HEAL_none), separate, n_bodies, bodies);
  });
}

MX_ERROR_t MX_FACE_delete_from_sheet_body(MX_FACE_t face) {
  return Call(__func__, [&] { Delete(1, &face, MX_HEAL_none); });
}

MX_ERROR_t MX_FACE_delete_from_gen_body(int n_faces, const MX_FACE_t* faces) {
  return Call(__func__, [&] { Delete(n_faces, faces, MX_HEAL_none); });
}

MX_ERROR_t MX_FACE_remove_to_solid_bodies(int n_faces, const MX_FACE_t* faces, MX_HEAL_t, MX_HEAL_t,
                                          MX_LOGICAL_t, int* n_remainders, MX_BODY_t** remainders,
                                          int* n_solids, MX_BODY_t** solids) {
  return Call(__func__, [&] {
    Distinct<Face> moving;
    moving.AddAll(InOneBody<Face>(n_faces, faces, MX_CLASS_face));
    const auto moves = [&](Face face) { return moving.Contains(face); };
    for (Face face : moving.Items()) {  // only whole closed shells leave no wound
      for (Edge edge : face.Edges()) {
        Require(!edge.IsLaminar() && std::ranges::all_of(edge.Faces(), moves),
                MX_ERROR_not_supported, edge);
      }
      for (Vertex vertex : face.Vertices()) {
        Require(std::ranges::all_of(vertex.Faces(), moves), MX_ERROR_not_supported, vertex);
      }
    }
    const Body source = moving.Items().front().Body();
    const Body solid = MakeBody(MX_BODY_type_solid);
    MoveToBody(solid, moving.Items());
    SettleBody(source);
    SettleBody(solid);
    HandOutBodies(solid, true, n_solids, solids);
    HandOutBodies(source, false, n_remainders, remainders);
  });
}

MX_ERROR_t MX_LOOP_delete_from_sheet_body(int n_loops, const MX_LOOP_t* loops) {
  return Call(__func__, [&] {
    const std::vector<Loop> holes = InOneBody<Loop>(n_loops, loops, MX_CLASS_loop);
    const Body body = holes.front().Body();
    for (Loop hole : holes) CloseHole(hole);
    SettleBody(body);
  });
}

MX_ERROR_t MX_EDGE_delete(int n_edges, const MX_EDGE_t* edges, const MX_EDGE_delete_o_t*,
                          MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {.status = MX_LOCAL_failed};
    const Tracking watch;
    for (Edge edge : InOneBody<Edge>(n_edges, edges, MX_CLASS_edge)) DeleteEdge(edge);
    HandOut(watch.Tracks(), tracking);
    result->status = MX_LOCAL_done;
  });
}

MX_ERROR_t MX_TOPOL_delete_redundant_2(int n_topols, const MX_TOPOL_t* topols,
                                       const MX_TOPOL_delete_redundant_2_o_t* options,
                                       MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    const auto spared = InArray(In(options).n_protected, In(options).protected_topols);
    const Tracking watch;
    DeleteRedundant(InTags(n_topols, topols, MX_CLASS_topol), {spared.begin(), spared.end()});
    HandOut(watch.Tracks(), tracking);
  });
}

MX_ERROR_t MX_TOPOL_delete_redundant(MX_TOPOL_t topol) {
  return Call(__func__, [&] { DeleteRedundant(InTags(1, &topol, MX_CLASS_topol), {}); });
}
