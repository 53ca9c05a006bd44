// The functions of vormel/body.h and vormel/category.h.
#include <vormel/body.h>

#include "capi/call.h"
#include "topology/attach.h"
#include "topology/boundaries.h"
#include "topology/category.h"
#include "topology/distinct.h"
#include "topology/edit.h"
#include "topology/primitives.h"
#include "topology/regions.h"

using namespace standin;

MX_ERROR_t MX_BODY_ask_type(MX_BODY_t body, MX_BODY_type_t* type) {
  return Call(__func__, [&] { Out(type) = Body(body).Type(); });
}

MX_ERROR_t MX_BODY_ask_config(MX_BODY_t body, MX_BODY_config_t* config) {
  return Call(__func__, [&] { Out(config) = Body(body).Data().config; });
}

MX_ERROR_t MX_BODY_ask_regions(MX_BODY_t body, int* n_regions, MX_REGION_t** regions) {
  // The list queries that follow share this pattern: a handle made from the tag supplies the list,
  // and HandOut passes on its count and its elements.
  return Call(__func__, [&] { HandOut(Body(body).Regions(), n_regions, regions); });
}

MX_ERROR_t MX_BODY_ask_shells(MX_BODY_t body, int* n_shells, MX_SHELL_t** shells) {
  return Call(__func__, [&] { HandOut(Body(body).Shells(), n_shells, shells); });
}

MX_ERROR_t MX_BODY_ask_faces(MX_BODY_t body, int* n_faces, MX_FACE_t** faces) {
  return Call(__func__, [&] { HandOut(Body(body).Faces(), n_faces, faces); });
}

MX_ERROR_t MX_BODY_ask_loops(MX_BODY_t body, int* n_loops, MX_LOOP_t** loops) {
  return Call(__func__, [&] { HandOut(Body(body).Loops(), n_loops, loops); });
}

MX_ERROR_t MX_BODY_ask_fins(MX_BODY_t body, int* n_fins, MX_FIN_t** fins) {
  return Call(__func__, [&] { HandOut(Body(body).Fins(), n_fins, fins); });
}

MX_ERROR_t MX_BODY_ask_edges(MX_BODY_t body, int* n_edges, MX_EDGE_t** edges) {
  return Call(__func__, [&] { HandOut(Body(body).Edges(), n_edges, edges); });
}

MX_ERROR_t MX_BODY_ask_vertices(MX_BODY_t body, int* n_vertices, MX_VERTEX_t** vertices) {
  return Call(__func__, [&] { HandOut(Body(body).Vertices(), n_vertices, vertices); });
}

MX_ERROR_t MX_BODY_ask_first_face(MX_BODY_t body, MX_FACE_t* face) {
  return Call(__func__, [&] { Out(face) = FacesOfBody::First(body); });
}

MX_ERROR_t MX_BODY_ask_first_edge(MX_BODY_t body, MX_EDGE_t* edge) {
  return Call(__func__, [&] { Out(edge) = EdgesOfBody::First(body); });
}

MX_ERROR_t MX_BODY_ask_frames(MX_BODY_t body, int* n_frames, MX_FRAME_t** frames) {
  return Call(__func__, [&] { HandOut(FramesOfBody::Tags(body), n_frames, frames); });
}

MX_ERROR_t MX_PART_ask_ref_instances(MX_PART_t part, int* n_instances, MX_INSTANCE_t** instances) {
  return Call(__func__, [&] {
    // The part is still checked, so a wrong tag is an error even though the answer is the same for
    // every body.
    Checked(part, MX_CLASS_body);
    HandOut(std::vector<Tag>{}, n_instances, instances);  // there are no assemblies
  });
}

MX_ERROR_t MX_BODY_find_laminar_edges(MX_BODY_t body, int* n_chains, MX_EDGE_chain_t** chains) {
  return Call(__func__, [&] {
    const std::vector<std::vector<Edge>> found = LaminarChains(Body(body));
    // The count is required and the chains are optional, so a caller can ask for the number alone.
    Out(n_chains) = static_cast<int>(found.size());
    if (!chains) return;
    // One record per chain. The pointer then walks along the array while the loop fills it.
    MX_EDGE_chain_t* chain = *chains = Allocate<MX_EDGE_chain_t>(found.size());
    for (const std::vector<Edge>& edges : found) {
      // The edges of a chain get an array of their own, separate from the array of records.
      HandOut(edges, &chain->n_edges, &chain->edges);
      ++chain;
    }
  });
}

MX_ERROR_t MX_BODY_identify_general(MX_BODY_t body, const MX_BODY_identify_general_o_t*,
                                    MX_identify_general_r_t* result) {
  return Call(__func__, [&] {
    // Cleared first, so a body that is refused below leaves an empty result, not old pointers.
    Out(result) = {};
    // A body that is not general is an error here, not an empty answer.
    Require(Body(body).IsGeneral(), MX_ERROR_not_general, body);
    std::vector<Tag> topols;
    std::vector<MX_GENERAL_t> reasons;
    // One feature adds an entry to both lists, so the reason at an index explains the topology at
    // the same index. That is why one count is enough for both.
    for (const GeneralFeature& feature : GeneralFeatures(Body(body))) {
      topols.push_back(feature.topology);
      reasons.push_back(feature.reason);
    }
    HandOut(topols, &result->n_topols, &result->topols);
    HandOut(reasons, &result->reasons);
  });
}

MX_ERROR_t MX_identify_general_r_f(MX_identify_general_r_t* result) {
  return Call(__func__, [&] {
    // The arrays are freed before the structure is cleared, since clearing it first would lose
    // their addresses. Afterwards the result holds no pointers to freed memory.
    Release(Out(result).topols, Out(result).reasons);
    *result = {};
  });
}

// Reverses a body in place, so its tag stays valid. Faces are turned in bodies of any type, edges
// in wire bodies alone.
MX_ERROR_t MX_BODY_reverse_orientation(MX_BODY_t body) {
  return Call(__func__, [&] {
    // A sheet has no material that could change sides.
    const bool isSheet = Body(body).Type() == MX_BODY_type_sheet;
    for (Face face : Body(body).Faces()) {
      // Faces of a sheet are turned where they are. In all other types the reversal also swaps the
      // sides of the face.
      ReverseFace(face, isSheet ? FaceReversal::kInPlace : FaceReversal::kSwappingSides);
    }
    // In bodies with another type the edges are not reversed here, and the work is done once the
    // faces are turned.
    if (Body(body).Type() != MX_BODY_type_wire) return;
    for (Edge edge : Body(body).Edges()) ReverseEdge(edge);
  });
}

MX_ERROR_t MX_POINT_make_minimum_body(MX_POINT_t point, MX_BODY_t* body) {
  return Call(__func__, [&] {
    // A point that already carries a vertex is refused, because the new body would have to share
    // it with that vertex.
    Require(!VertexOn(point), MX_ERROR_bad_sharing, point);
    Out(body) = MakeMinimumBody(point);
  });
}

MX_ERROR_t MX_REGION_ask_body(MX_REGION_t region, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Region(region).Body(); });
}

MX_ERROR_t MX_REGION_ask_shells(MX_REGION_t region, int* n_shells, MX_SHELL_t** shells) {
  return Call(__func__, [&] { HandOut(Region(region).Shells(), n_shells, shells); });
}

MX_ERROR_t MX_REGION_is_solid(MX_REGION_t region, MX_LOGICAL_t* is_solid) {
  // The bool of the handle is converted to the logical type of the interface.
  return Call(__func__, [&] { Out(is_solid) = Region(region).IsSolid(); });
}

// Finds the regions that lie across a face from this one. All faces of the body are scanned, so
// the cost depends on the size of the body and not on that of the region.
MX_ERROR_t MX_REGION_ask_regions_adjacent(MX_REGION_t region, int* n_regions,
                                          MX_REGION_t** regions) {
  return Call(__func__, [&] {
    // Two regions often meet at many faces. Distinct lists the neighbour once, so a region bounded
    // by six faces with one region beyond them gives a single entry.
    Distinct<Region> adjacent;
    for (Face face : Region(region).Body().Faces()) {
      const Region back = face.BackShell().Region();
      const Region front = face.FrontShell().Region();
      // Exactly one side must be this region. A face with the region on both sides separates
      // nothing, and a face with it on neither side belongs elsewhere; both make the comparison
      // false. The side that is not this region is then the neighbour.
      if ((back == region) != (front == region)) adjacent.Add(back == region ? front : back);
    }
    HandOut(adjacent.Items(), n_regions, regions);
  });
}

MX_ERROR_t MX_SHELL_ask_body(MX_SHELL_t shell, MX_BODY_t* body) {
  return Call(__func__, [&] { Out(body) = Shell(shell).Body(); });
}

MX_ERROR_t MX_SHELL_ask_region(MX_SHELL_t shell, MX_REGION_t* region) {
  return Call(__func__, [&] { Out(region) = Shell(shell).Region(); });
}

MX_ERROR_t MX_SHELL_ask_oriented_faces(MX_SHELL_t shell, int* n_faces, MX_FACE_t** faces,
                                       MX_LOGICAL_t** is_front) {
  return Call(__func__, [&] {
    std::vector<Face> held;
    std::vector<MX_LOGICAL_t> fronts;
    // The entries are sides, not faces, so a face with both sides in the shell would be listed
    // twice, once as front and once as back.
    for (const FaceSide& side : Shell(shell).Sides()) {
      held.push_back(side.face);
      fronts.push_back(side.front);
    }
    // Both lists come from the same loop and have the same length, so the count is handed out with
    // the faces only.
    HandOut(held, n_faces, faces);
    HandOut(fronts, is_front);
  });
}

MX_ERROR_t MX_SHELL_ask_wireframe_edges(MX_SHELL_t shell, int* n_edges, MX_EDGE_t** edges) {
  // Lists the edges that the shell reports as wire edges, which its sides do not cover.
  return Call(__func__, [&] { HandOut(Shell(shell).WireEdges(), n_edges, edges); });
}

MX_ERROR_t MX_TOPOL_categorise_geom(MX_TOPOL_t topol, const MX_TOPOL_categorise_geom_o_t* options,
                                    MX_CATEGORY_t* overall, MX_CATEGORY_t* own) {
  return Call(__func__, [&] {
    // Any scope other than connected falls back to the topology's own category.
    const bool connected = In(options).scope == MX_CATEGORY_scope_connected;
    // Worked out in either case, because it is the answer for own and also for overall when the
    // scope is not connected. In that case both outputs are equal.
    const MX_CATEGORY_t carried = OwnCategory(topol);
    // Both outputs are optional, and the wider category is computed only when the scope asks for
    // it.
    SetOptional(overall, connected ? OverallCategory(topol) : carried);
    SetOptional(own, carried);
  });
}
