/*
 * Answers questions about a model by choosing the kernel query that fits the class of the tag it
 * is given. Many of the functions are a class test followed by one Ask, Get or AskWithoutFlags.
 * Others build on these: the fins of a face or body are gathered through its loops, the ends of a
 * fin come from its edge, and the nearest face, edge or vertex is found by measuring each
 * candidate in turn. The last class in each choice is the fallback, so a tag of an unsupported
 * class also reaches that query.
 */
#include "support/queries.h"

#include <algorithm>

#include <vormel/curve.h>
#include <vormel/geom.h>
#include <vormel/memory.h>
#include <vormel/range.h>

#include "support/space.h"

namespace support {
namespace {

// Measures each candidate once and gives the null tag if there are none.
template <class Measure>
MX_ENTITY_t Nearest(const Tags& candidates, Measure distanceTo) {
  MX_ENTITY_t nearest = MX_ENTITY_null;
  double least = 0;
  for (const MX_ENTITY_t candidate : candidates) {
    const double distance = distanceTo(candidate);
    // The null test admits the first candidate whatever its distance, since nothing could be less
    // than the initial 0. A tie keeps the earlier one: distances 2, 1, 1 give the second
    // candidate.
    if (nearest && distance >= least) continue;
    nearest = candidate;
    least = distance;
  }
  return nearest;
}

// Leaves the measuring to the kernel's range query, so distance is to the face or edge itself and
// not to its underlying surface or curve.
MX_TOPOL_t NearestTopology(const Tags& candidates, MX_VECTOR_t position) {
  return Nearest(candidates, [&](MX_TOPOL_t topol) {
    const MX_TOPOL_range_vector_o_t options{};
    MX_RANGE_result_t result = 0;
    MX_RANGE_record_t record{};
    EXPECT_OK(MX_TOPOL_range_vector(topol, position, &options, &result, &record));
    return record.distance;
  });
}

// The answer of a query that also offers an array of flags.
template <class Query>
Tags AskWithoutFlags(Query query, MX_TOPOL_t topol) {
  int count = 0;
  int* tags = nullptr;
  EXPECT_OK(query(topol, &count, &tags, nullptr));
  return Take(count, tags);
}

}  // namespace

Tags Regions(MX_BODY_t body) { return Ask(MX_BODY_ask_regions, body); }

Tags Shells(MX_TOPOL_t topol) {
  return Ask(ClassOf(topol) == MX_CLASS_region ? MX_REGION_ask_shells : MX_BODY_ask_shells, topol);
}

Tags Faces(MX_TOPOL_t topol) {
  const MX_CLASS_t kind = ClassOf(topol);
  if (kind == MX_CLASS_shell) return AskWithoutFlags(MX_SHELL_ask_oriented_faces, topol);
  if (kind == MX_CLASS_edge) return Ask(MX_EDGE_ask_faces, topol);
  return Ask(kind == MX_CLASS_vertex ? MX_VERTEX_ask_faces : MX_BODY_ask_faces, topol);
}

Tags Loops(MX_TOPOL_t topol) {
  return Ask(ClassOf(topol) == MX_CLASS_face ? MX_FACE_ask_loops : MX_BODY_ask_loops, topol);
}

// Loops and edges have queries of their own. For a face or body the fins come grouped by loop, in
// the order in which Loops gives them.
Tags Fins(MX_TOPOL_t topol) {
  const MX_CLASS_t kind = ClassOf(topol);
  if (kind == MX_CLASS_loop) return Ask(MX_LOOP_ask_fins, topol);
  if (kind == MX_CLASS_edge) return Ask(MX_EDGE_ask_fins, topol);
  Tags fins;
  for (const MX_LOOP_t loop : Loops(topol)) {
    // This call passes a loop, so the recursion ends one level down.
    for (const MX_FIN_t fin : Fins(loop)) fins.push_back(fin);
  }
  return fins;
}

Tags Edges(MX_TOPOL_t topol) {
  const MX_CLASS_t kind = ClassOf(topol);
  if (kind == MX_CLASS_vertex) return AskWithoutFlags(MX_VERTEX_ask_oriented_edges, topol);
  if (kind == MX_CLASS_loop) return Ask(MX_LOOP_ask_edges, topol);
  return Ask(kind == MX_CLASS_face ? MX_FACE_ask_edges : MX_BODY_ask_edges, topol);
}

Tags Vertices(MX_TOPOL_t topol) {
  const MX_CLASS_t kind = ClassOf(topol);
  if (kind == MX_CLASS_edge) {
    // Reads the ends from the edge itself, so that the start comes first. A ring has no vertices
    // and gives an empty list; an edge that closes on one vertex gives it once.
    const auto [start, end] = EndsOf(topol);
    if (!start) return {};
    return start == end ? Tags{start} : Tags{start, end};
  }
  if (kind == MX_CLASS_loop) return Ask(MX_LOOP_ask_vertices, topol);
  return Ask(kind == MX_CLASS_face ? MX_FACE_ask_vertices : MX_BODY_ask_vertices, topol);
}

Tags LaminarEdges(MX_BODY_t body) {
  Tags edges = Edges(body);
  // Exactly one fin counts as laminar, so edges without fins are dropped along with those that
  // have two or more.
  std::erase_if(edges, [](MX_EDGE_t edge) { return Fins(edge).size() != 1; });
  return edges;
}

MX_BODY_t BodyOf(MX_TOPOL_t topol) {
  switch (ClassOf(topol)) {
    case MX_CLASS_body: return topol;
    case MX_CLASS_region: return Get(MX_REGION_ask_body, topol);
    case MX_CLASS_shell: return Get(MX_SHELL_ask_body, topol);
    case MX_CLASS_face: return Get(MX_FACE_ask_body, topol);
    case MX_CLASS_loop: return Get(MX_LOOP_ask_body, topol);
    case MX_CLASS_fin: return Get(MX_FIN_ask_body, topol);
    case MX_CLASS_edge: return Get(MX_EDGE_ask_body, topol);
    default: return Get(MX_VERTEX_ask_body, topol);
  }
}

MX_BODY_type_t TypeOf(MX_BODY_t body) { return Get(MX_BODY_ask_type, body); }
MX_SURF_t SurfOf(MX_FACE_t face) { return Get(MX_FACE_ask_surf, face); }

MX_CURVE_t CurveOf(MX_TOPOL_t topol) {
  return Get(ClassOf(topol) == MX_CLASS_fin ? MX_FIN_ask_curve : MX_EDGE_ask_curve, topol);
}

MX_EDGE_t EdgeOf(MX_FIN_t fin) { return Get(MX_FIN_ask_edge, fin); }
MX_FACE_t FaceOf(MX_FIN_t fin) { return Get(MX_FIN_ask_face, fin); }

// Both fins of an edge can lie in the same face, as along a seam. A caller that needs a particular
// one must choose from Fins by its sense.
MX_FIN_t FinOf(MX_EDGE_t edge, MX_FACE_t face) {
  for (const MX_FIN_t fin : Fins(edge)) {
    if (FaceOf(fin) == face) return fin;
  }
  return MX_ENTITY_null;
}

bool IsPositive(MX_FIN_t fin) { return Get<MX_LOGICAL_t>(MX_FIN_is_positive, fin); }

std::array<MX_VERTEX_t, 2> EndsOf(MX_TOPOL_t topol) {
  const bool isFin = ClassOf(topol) == MX_CLASS_fin;
  std::array<MX_VERTEX_t, 2> ends{};
  EXPECT_OK(MX_EDGE_ask_vertices(isFin ? EdgeOf(topol) : topol, ends.data()));
  // The kernel gives the ends in the direction of the edge, so a negative fin takes them swapped:
  // for an edge from A to B it gets B, A. A ring keeps its two nulls.
  if (isFin && !IsPositive(topol)) std::swap(ends[0], ends[1]);
  return ends;
}

double Precision(MX_TOPOL_t topol) {
  const bool isEdge = ClassOf(topol) == MX_CLASS_edge;
  return Get<double>(isEdge ? MX_EDGE_ask_precision : MX_VERTEX_ask_precision, topol);
}

MX_VECTOR_t Position(MX_ENTITY_t entity) {
  const bool isVertex = ClassOf(entity) == MX_CLASS_vertex;
  const MX_POINT_t point = isVertex ? Get(MX_VERTEX_ask_point, entity) : entity;
  return Get<MX_POINT_form_t>(MX_POINT_ask, point).position;
}

MX_VECTOR_t PositionAlong(MX_TOPOL_t topol, double fraction) {
  const auto ask = ClassOf(topol) == MX_CLASS_fin ? MX_FIN_ask_geometry : MX_EDGE_ask_geometry;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_LOGICAL_t sense = true;
  EXPECT_OK(ask(topol, true, &curve, nullptr, nullptr, &interval, &sense));
  // The interval follows the curve, so when the sense is false the fraction is counted from the
  // high end. On the interval 2 to 6, a fraction of 0.25 gives 3 with the curve and 5 against it.
  // Fractions 0 and 1 give the interval's bounds exactly.
  const double t = std::lerp(interval.low, interval.high, sense ? fraction : 1 - fraction);
  return Get<MX_VECTOR_t>(MX_CURVE_eval, curve, t, 0);
}

MX_FACE_t FaceAt(MX_BODY_t body, MX_VECTOR_t position) {
  return NearestTopology(Faces(body), position);
}

MX_EDGE_t EdgeAt(MX_BODY_t body, MX_VECTOR_t position) {
  return NearestTopology(Edges(body), position);
}

// Compares the positions of the vertices directly, without the range query. A body without
// vertices gives the null tag.
MX_VERTEX_t VertexAt(MX_BODY_t body, MX_VECTOR_t position) {
  return Nearest(Vertices(body),
                 [&](MX_VERTEX_t vertex) { return space::Distance(Position(vertex), position); });
}

Tags FacesOfClass(MX_BODY_t body, MX_CLASS_t surfaceClass) {
  Tags faces = Faces(body);
  std::erase_if(faces, [&](MX_FACE_t face) { return ClassOf(SurfOf(face)) != surfaceClass; });
  return faces;
}

std::string Transmitted(MX_BODY_t body, MX_TRANSMIT_format_t format) {
  const MX_PART_transmit_o_t options{.o_t_version = 4, .format = format};
  MX_MEMORY_block_t first{};
  EXPECT_OK(MX_PART_transmit_b(1, &body, &options, &first));
  std::string bytes;
  // The output is a chain of blocks, joined here in order. The explicit length keeps any zero
  // bytes.
  for (const auto* block = &first; block; block = block->next) {
    bytes.append(block->bytes, block->n_bytes);
  }
  // The blocks are released only after their bytes have been copied.
  EXPECT_OK(MX_MEMORY_block_f(&first));
  return bytes;
}

}  // namespace support
