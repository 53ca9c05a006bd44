// The growth with size of the small-entity find calls and of the removal: each model has ten
// times the faces and the features of the smaller one.
#include <cmath>
#include <vector>

#include <mendrix/small_entities.h>
#include <vormel/memory.h>

#include "block_ring.h"
#include "figure.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/queries.h"

namespace {

// Planted features measure a tenth of kBound, so the searches have clear room to report them. The
// regular edges stay far above the bound: a side of the 200-corner polygon is 2 * 0.1 * sin(pi /
// 200), about 3.1e-3, some thirty times kBound.
constexpr double kFeature = 1e-5;
constexpr double kBound = 1e-4;

// Counter-clockwise corners on a circle of radius 0.1 round the origin at height 0, corner 0 on
// the x axis. Other functions rely on this: they take the origin as inside the polygon and find
// edges by its corners.
support::Polygon RegularPolygon(int sides) {
  support::Polygon corners;
  for (int k = 0; k < sides; ++k) {
    const double angle = 2 * 3.141592653589793 * k / sides;
    corners.push_back({0.1 * std::cos(angle), 0.1 * std::sin(angle), 0});
  }
  return corners;
}

// Finds the edge by a point on it, so the height must lie strictly between 0 and the prism's
// height, where corner k has no other edge.
MX_EDGE_t UprightEdge(MX_BODY_t prism, const support::Polygon& base, int k, double height) {
  return support::EdgeAt(prism, {base[k].x, base[k].y, height});
}

// The fin on the side face of the top edge between corners k and k + 1.
MX_FIN_t SideFinOfTopEdge(MX_BODY_t prism, const support::Polygon& base, int k) {
  const support::Polygon::value_type& a = base[k];
  // The remainder joins the last corner to the first: with 20 corners, k = 19 gives the edge from
  // corner 19 to corner 0.
  const support::Polygon::value_type& b = base[(k + 1) % base.size()];
  const MX_EDGE_t edge = support::EdgeAt(prism, {(a.x + b.x) / 2, (a.y + b.y) / 2, 0.1});
  const MX_FACE_t top = support::FaceAt(prism, {0, 0, 0.1});
  // The edge lies between the top face and one side face, so the fin that is not on the top face
  // is the one wanted.
  for (const MX_FIN_t fin : support::Fins(edge)) {
    if (support::FaceOf(fin) != top) return fin;
  }
  return 0;
}

// A prism with a short edge in the middle of each upright edge.
MX_BODY_t PrismWithShortEdges(int sides) {
  const support::Polygon base = RegularPolygon(sides);
  const MX_BODY_t prism = support::Prism(base, 0.1);
  std::vector<MX_EDGE_t> upright;
  // All edges are found before the first is split: the lookup point at height 0.05 is just where
  // the short edge goes in.
  for (int k = 0; k < sides; ++k) upright.push_back(UprightEdge(prism, base, k, 0.05));
  for (const MX_EDGE_t edge : upright) support::AddShortEdges(edge, {kFeature}, 0.05);
  return prism;
}

// A prism with a small triangle cut off each corner of its base.
MX_BODY_t PrismWithCornerFaces(int sides) {
  const support::Polygon base = RegularPolygon(sides);
  const MX_BODY_t prism = support::Prism(base, 0.1);
  std::vector<MX_VERTEX_t> corners;
  for (const support::Polygon::value_type& corner : base)
    corners.push_back(support::VertexAt(prism, corner));
  for (const MX_VERTEX_t corner : corners) support::AddCornerFace(corner, kFeature);
  return prism;
}

// A prism with a sliver along every other top edge, on the side face (two slivers at one corner
// would cut its upright edge at the same point).
MX_BODY_t PrismWithSlivers(int sides) {
  const support::Polygon base = RegularPolygon(sides);
  const MX_BODY_t prism = support::Prism(base, 0.1);
  std::vector<MX_FIN_t> fins;
  // The step of 2 keeps slivers from meeting only while the number of sides is even. With 20 sides
  // the last sliver runs from corner 18 to 19; with 5 sides, k = 4 would end at corner 0, where
  // the first one starts.
  for (int k = 0; k < sides; k += 2) fins.push_back(SideFinOfTopEdge(prism, base, k));
  for (const MX_FIN_t fin : fins) support::AddSliver(fin, kFeature);
  return prism;
}

// A polygon sheet with a spike on every side.
MX_BODY_t SheetWithSpikes(int sides) {
  const MX_BODY_t sheet = support::PolygonSheet(RegularPolygon(sides));
  // The list is taken before any spike is added, so that edges made by the spikes get none of
  // their own. Each edge of a one-face sheet has a single fin, hence the index 0.
  const support::Tags edges = support::Edges(sheet);
  for (const MX_EDGE_t edge : edges) support::AddSpike(support::Fins(edge)[0], kFeature, 0.005);
  return sheet;
}

// A row of squares of side 0.1, each made of two halves whose common edge opens into a gash
// towards the lower side.
MX_BODY_t SheetWithGashes(int squares) {
  support::Polygon corners;
  std::vector<std::vector<int>> faces;
  const double half = kFeature / 2;
  const int lowLeft = 0, highLeft = 1;
  corners.push_back({0, 0, 0});
  corners.push_back({0, 0.1, 0});
  // Corner numbers of the left side of the next square, low then high. Each square takes over the
  // right side of the one before, so the squares join into one sheet and each adds six corners and
  // two faces.
  int left[2] = {lowLeft, highLeft};
  for (int k = 0; k < squares; ++k) {
    const double x = 0.1 * k;
    const int first = static_cast<int>(corners.size());
    corners.push_back({x + 0.05 - half, 0, 0});  // first
    corners.push_back({x + 0.05, 0.05, 0});      // first + 1, the tip
    corners.push_back({x + 0.05, 0.1, 0});       // first + 2
    corners.push_back({x + 0.05 + half, 0, 0});  // first + 3
    corners.push_back({x + 0.1, 0, 0});          // first + 4
    corners.push_back({x + 0.1, 0.1, 0});        // first + 5
    // For the first square, first is 2 and the faces are 0 2 3 4 1 and 5 6 7 4 3. They share only
    // the edge between 3 and 4, above the tip; below it, corners 2 and 5 stand kFeature apart.
    // Both run counter-clockwise, so they pass the shared edge in opposite directions, as
    // neighbours must.
    faces.push_back({left[0], first, first + 1, first + 2, left[1]});
    faces.push_back({first + 3, first + 4, first + 5, first + 2, first + 1});
    left[0] = first + 4;
    left[1] = first + 5;
  }
  return support::Polyhedron(corners, faces, MX_BODY_type_sheet);
}

template <typename Make, typename Work>
double Ratio(Make make, Work work) {
  // The body is made in the first callback and only used in the second, so that building and
  // damaging it stay out of the measured work.
  auto seconds = [&](int size) {
    MX_BODY_t body = 0;
    return bench::SecondsInNewSessions([&] { body = make(size); }, [&] { work(body); });
  };
  // Work in proportion to size gives about 10 and quadratic work about 100, so the limit of 13
  // used below leaves little room beyond linear growth.
  return seconds(200) / seconds(20);
}

void FindSmallEdges(MX_BODY_t body) {
  MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
  options.tolerance = kBound;
  int count = 0;
  MND_BODY_edge_chain_r_t* chains = nullptr;
  if (MND_BODY_find_small_edges(body, &options, &count, &chains) != 0) return;
  // Each record is released before the array that holds it; the other way round, the loop would
  // read freed memory.
  for (int i = 0; i < count; ++i) MND_BODY_edge_chain_r_f(&chains[i]);
  MX_MEMORY_free(chains);
}

void FindSmallFaces(MX_BODY_t body) {
  MND_BODY_find_small_faces_o_t options = MND_BODY_find_small_faces_o_defaults;
  options.face_size = kBound;
  int count = 0;
  MX_FACE_t* faces = nullptr;
  double* sizes = nullptr;
  if (MND_BODY_find_small_faces(body, &options, &count, &faces, &sizes) != 0) return;
  // The faces and their sizes come back as two separate arrays, and each has to be freed.
  MX_MEMORY_free(faces);
  MX_MEMORY_free(sizes);
}

void FindSlivers(MX_BODY_t body) {
  MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults;
  options.tolerance = kBound;
  int count = 0;
  MX_FACE_t* faces = nullptr;
  double* widths = nullptr;
  if (MND_BODY_find_sliver_faces(body, &options, &count, &faces, &widths) != 0) return;
  MX_MEMORY_free(faces);
  MX_MEMORY_free(widths);
}

void FindSpikes(MX_BODY_t body) {
  MND_BODY_find_spikes_o_t options = MND_BODY_find_spikes_o_defaults;
  options.tolerance = kBound;
  int count = 0;
  MND_BODY_spikes_r_t* spikes = nullptr;
  if (MND_BODY_find_spikes(body, &options, &count, &spikes) != 0) return;
  for (int i = 0; i < count; ++i) MND_BODY_spikes_r_f(&spikes[i]);
  MX_MEMORY_free(spikes);
}

void FindGashes(MX_BODY_t body) {
  MND_BODY_find_gashes_o_t options = MND_BODY_find_gashes_o_defaults;
  options.gash_width_bound = kBound;
  int count = 0;
  MND_BODY_gashes_r_t* gashes = nullptr;
  if (MND_BODY_find_gashes(body, &options, &count, &gashes) != 0) return;
  for (int i = 0; i < count; ++i) MND_BODY_gashes_r_f(&gashes[i]);
  MX_MEMORY_free(gashes);
}

void FindSmallFeatures(MX_BODY_t body) {
  MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
  options.tolerance = kBound;
  // Short edges are asked for explicitly, besides what the default options look for.
  options.identify_small_edges = MND_find_small_edge_yes;
  MND_TOPOL_find_small_ents_r_t results{};
  const MX_TOPOL_t topols[] = {body};
  if (MND_TOPOL_find_small_ents(1, topols, &options, &results) == 0)
    MND_TOPOL_find_small_ents_r_f(&results);
}

// The call changes the body it is given, so a second run on the same body would find its features
// already gone and measure less work.
void RemoveSmallEntities(MX_BODY_t body) {
  MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
  options.min_length = options.sliver_tolerance = options.face_size = kBound;
  MX_TOPOL_track_r_t tracking{};
  MND_BODY_remove_small_entity_r_t results{};
  if (MND_BODY_remove_small_entity(body, &options, &tracking, &results) == 0)
    MND_BODY_remove_small_entity_r_f(&results);
}

// The ring with a short edge in the middle of the inner top edge of every odd segment, and a
// sliver along the outer edge of the section at the start of every even segment.
MX_BODY_t RingWithShortEdgesAndSlivers(int segments) {
  const support::Polygon corners = bench::RingCorners(segments);
  const MX_BODY_t ring = bench::BlockRing(segments);
  std::vector<MX_FIN_t> fins;
  std::vector<MX_EDGE_t> edges;
  for (int k = 0; k < segments; ++k) {
    const int next = (k + 1) % segments;
    if (k % 2 == 0) {
      const MX_EDGE_t section =
          support::EdgeAt(ring, bench::Midpoint(corners, k * 4 + 1, k * 4 + 2));
      const MX_FACE_t outer =
          support::FaceAt(ring, bench::Midpoint(corners, k * 4 + 1, next * 4 + 2));
      for (const MX_FIN_t fin : support::Fins(section)) {
        // The section edge also borders the outer face of the segment before, so the fin is chosen
        // by its face to put the sliver on this segment.
        if (support::FaceOf(fin) == outer) fins.push_back(fin);
      }
    } else {
      edges.push_back(support::EdgeAt(ring, bench::Midpoint(corners, k * 4 + 3, next * 4 + 3)));
    }
  }
  for (const MX_FIN_t fin : fins) support::AddSliver(fin, kFeature);
  // Length of an inner top edge, as a chord of the inner circle: about 0.0297 for 20 segments and
  // 0.00298 for 200. The 0.095 must agree with the inner radius of the ring's corners, or the
  // short edge would miss the middle.
  const double inner = 2 * 0.095 * std::sin(3.141592653589793 / segments);
  for (const MX_EDGE_t edge : edges) support::AddShortEdges(edge, {kFeature}, inner / 2);
  return ring;
}

const bench::Figure kSmallEdges("find small edges, 10 times the faces and chains",
                                bench::AtMost(13),
                                [] { return Ratio(PrismWithShortEdges, FindSmallEdges); });
const bench::Figure kSmallFaces("find small faces, 10 times the faces", bench::AtMost(13),
                                [] { return Ratio(PrismWithCornerFaces, FindSmallFaces); });
const bench::Figure kSlivers("find sliver faces, 10 times the faces", bench::AtMost(13),
                             [] { return Ratio(PrismWithSlivers, FindSlivers); });
const bench::Figure kSpikes("find spikes, 10 times the sides and spikes", bench::AtMost(13),
                            [] { return Ratio(SheetWithSpikes, FindSpikes); });
const bench::Figure kGashes("find gashes, 10 times the faces and gashes", bench::AtMost(13),
                            [] { return Ratio(SheetWithGashes, FindGashes); });
// The same model as for the sliver search, here put through the search for several kinds of
// feature at once.
const bench::Figure kFeatures("find small features of a body, 10 times the faces",
                              bench::AtMost(13),
                              [] { return Ratio(PrismWithSlivers, FindSmallFeatures); });
const bench::Figure kRemoval("small-entity removal, 10 times the faces and features",
                             bench::AtMost(13), [] {
                               return Ratio(RingWithShortEdgesAndSlivers, RemoveSmallEntities);
                             });

}  // namespace
