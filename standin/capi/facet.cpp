/*
 * Turns bodies and faces into facets, either as tables of numbers for the caller or as new faceted
 * topology. For the tables, each face gets limits from the caller's controls or from its own size
 * and width, is faceted through a memo that outlives the call, and is appended to one Tables
 * object with its indices shifted past those of earlier faces. The two table functions then hand
 * out columns of that object, and each has a matching function that frees them. The conversion to
 * faceted topology gathers faces and wire edges instead, and uses one set of limits for the whole
 * call.
 */
#include <algorithm>
#include <cmath>

#include <vormel/facet.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "capi/values.h"
#include "mesh/conversion.h"
#include "mesh/faceter.h"
#include "topology/domain/trimmed_surface.h"

using namespace standin;

namespace {

// Without a tolerance, the facets follow a face to this share of its size, and to this share of
// its width: chords that sag by more than a narrow face is wide would cross it, and leave it
// without a facet.
constexpr double kDefaultToleranceOfSize = 0.01;
constexpr double kDefaultToleranceOfWidth = 0.04;

// A limit counts only when it is given and above zero. A given 0.5 stands, while a given 0 is
// treated like a limit left out and yields the fallback.
double InLimit(bool isGiven, double value, double otherwise) {
  return isGiven && InTolerance(value) > 0 ? value : otherwise;
}

// A body stands for all its faces, and anything else has to be a face. Edges must therefore be
// sorted out before this is called, as MX_TOPOL_make_facet_topol does.
std::vector<Face> InFaces(Tag topol) {
  if (Is(topol, MX_CLASS_body)) return Body(topol).Faces();
  return {Face(Checked(topol, MX_CLASS_face))};
}

// Twice the area over the perimeter: the width of a long strip, the radius of a disc. Infinite for
// a face that has no boundary or no area.
double WidthOf(const TrimmedSurface& face) {
  // A strip of 100 by 2 gives 2 * 200 / 204, about 1.96, and a disc of radius r gives exactly r.
  // Without a perimeter the division gives infinity or NaN, and the test below turns both into
  // infinity.
  const double width = 2 * std::abs(face.Area()) / face.Perimeter();
  return width > 0 && std::isfinite(width) ? width : kInfinity;
}

// The lesser of the two shares. The face's box holds its vertices, and its diagonal is no shorter
// than theirs: where that already makes the share of the width the lesser, the box, dear on a
// curved surface, is not needed.
double UsualTolerance(const TrimmedSurface& face) {
  const double ofWidth = kDefaultToleranceOfWidth * WidthOf(face);
  if (!face.Base().As<Mesh>()) {
    Box vertices;
    for (const Path* fin : face.Fins()) {
      if (fin->start) vertices.Add(fin->start->position);
    }
    // For a width of 10 and vertices 100 apart, the share of the width is 0.4 and that of the size
    // at least 1, so 0.4 is returned without asking for the box. An infinite width fails this test
    // for a finite diagonal, and the share of the size decides below.
    if (ofWidth <= kDefaultToleranceOfSize * vertices.Diagonal()) return ofWidth;
  }
  return std::min(kDefaultToleranceOfSize * face.Bounds().Diagonal(), ofWidth);
}

// The facet width is unlimited unless the caller limits it, whereas both tolerances fall back to a
// value fitted to this one face. Faces of one call can therefore be faceted to different
// tolerances.
FacetLimits InLimits(const MX_FACET_control_t& control, const TrimmedSurface& face) {
  const double usual = UsualTolerance(face);
  return {.width = InLimit(control.have_max_facet_width, control.max_facet_width, kInfinity),
          .curveTolerance = InLimit(control.have_curve_tolerance, control.curve_tolerance, usual),
          .surfaceTolerance =
              InLimit(control.have_surface_tolerance, control.surface_tolerance, usual)};
}

// The facets of several faces, numbered through. Each point is its own facet vertex.
struct Tables {
  std::vector<FacetPoint> points;
  // Three entries for each facet, in order, so that fin f belongs to facet f / 3. FacetFins relies
  // on this.
  std::vector<int> finVertices;
  std::vector<MX_FACET_edge_fin_t> edgeFins;
  // Such faces leave no trace in the other tables, so they are counted here for Marks.
  int facesWithoutFacets = 0;

  Tables(std::span<const Tag> topols, const MX_FACET_control_t& control) {
    static FacetingMemo memo;  // guarded by the session lock
    for (Tag topol : topols) {
      for (Face face : InFaces(topol)) {
        const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
        Append(memo.Facet(trimmed, InLimits(control, *trimmed)));
      }
    }
  }

  void Append(const Faceting& face) {
    facesWithoutFacets += face.facets.empty();
    // Indices are taken from the current sizes, so the order matters: the edge fin is recorded
    // before its fin is added, and the points are added after the loop. With 4 points already
    // held, a facet {0, 1, 2} of the next face becomes {4, 5, 6}.
    for (std::size_t fin = 0; fin < face.finEdges.size(); ++fin) {
      // A fin with a null edge tag gets no entry, so this table can be shorter than that of the
      // fins.
      if (const Tag edge = face.finEdges[fin]) edgeFins.push_back({edge, FinCount()});
      finVertices.push_back(PointCount() + face.facets[fin / 3][fin % 3]);
    }
    points.insert(points.end(), face.points.begin(), face.points.end());
  }

  int PointCount() const { return static_cast<int>(points.size()); }
  int FinCount() const { return static_cast<int>(finVertices.size()); }

  // As points and facet vertices are numbered alike, this is simply 0, 1, 2 and so on. It serves
  // both as the map from vertex to point and as that from vertex to uv.
  std::vector<int> PointIndices() const {
    std::vector<int> indices;
    for (int point = 0; point < PointCount(); ++point) indices.push_back(point);
    return indices;
  }

  template <class T>
  auto Column(T FacetPoint::*field) const {
    std::vector<T> column;
    for (const FacetPoint& point : points) column.push_back(point.*field);
    return ToC(column);
  }

  std::vector<MX_FACET_pair_t> FacetFins() const {
    std::vector<MX_FACET_pair_t> pairs;
    // Two facets give {0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}, {1, 5}.
    for (int fin = 0; fin < FinCount(); ++fin) pairs.push_back({fin / 3, fin});
    return pairs;
  }

  std::vector<MX_FACET_pair_t> PointTopols() const {
    std::vector<MX_FACET_pair_t> pairs;
    for (int point = 0; point < PointCount(); ++point) {
      // Points without a holder are left out, so a reader has to go by the point index in each
      // pair and not by the position in the table.
      if (const Tag holder = points[point].Holder()) pairs.push_back({point, holder});
    }
    return pairs;
  }

  // No point is ever marked as only near the boundary.
  std::vector<MX_FACET_pair_t> Marks(MX_FACET_marking_t marking) const {
    // One mark for each face without facets comes first, with -1 in place of a point index. These
    // are given even when the caller asks for no marking of points.
    std::vector<MX_FACET_pair_t> marks(facesWithoutFacets, {MX_FACET_mark_no_facets, -1});
    if (marking == MX_FACET_marking_none) return marks;
    for (int index = 0; index < PointCount(); ++index) {
      const FacetPoint& point = points[index];
      // A point gets one mark at most. A vertex goes before an edge, and a seam counts only for a
      // point that has no holder.
      if (point.Holder()) {
        marks.push_back({point.vertex ? MX_FACET_mark_on_vertex : MX_FACET_mark_on_edge, index});
      } else if (point.onSeam) {
        marks.push_back({MX_FACET_mark_on_seam, index});
      }
    }
    return marks;
  }
};

}  // namespace

MX_ERROR_t MX_TOPOL_facet(int n_topols, const MX_TOPOL_t* topols, const MX_TRANSF_t* transfs,
                          MX_TRANSF_t view, const MX_TOPOL_facet_o_t* options,
                          MX_TOPOL_facet_r_t* tables) {
  // Emptied before Call is entered, so that the caller finds empty tables even if the call fails
  // early.
  if (tables) *tables = {};
  return Call(__func__, [&] {
    Require(!transfs && !view, MX_ERROR_not_supported);
    MX_TOPOL_facet_r_t& out = Out(tables);
    const Tables made(InArray(n_topols, topols), In(options).control);
    HandOut(made.PointIndices(), &out.n_vertices, &out.vertex_points);
    // This array has no count of its own; it is as long as vertex_points, so n_vertices holds for
    // both.
    HandOut(made.PointIndices(), &out.vertex_uvs);
    HandOut(made.Column(&FacetPoint::position), &out.n_points, &out.points);
    HandOut(made.Column(&FacetPoint::uv), &out.n_uvs, &out.uvs);
    HandOut(made.finVertices, &out.n_fins, &out.fin_vertices);
    HandOut(made.edgeFins, &out.n_edge_fins, &out.edge_fins);
  });
}

MX_ERROR_t MX_TOPOL_facet_r_f(MX_TOPOL_facet_r_t* tables) {
  return Call(__func__, [&] {
    MX_TOPOL_facet_r_t& out = Out(tables);
    Release(out.vertex_points, out.vertex_uvs, out.points, out.uvs, out.fin_vertices,
            out.edge_fins);
    out = {};
  });
}

MX_ERROR_t MX_TOPOL_facet_2(int n_topols, const MX_TOPOL_t* topols, const MX_TRANSF_t* transfs,
                            const MX_TOPOL_facet_2_o_t* options, MX_TOPOL_facet_2_r_t* result) {
  return Call(__func__, [&] {
    using Table = MX_FACET_table_t;
    Out(result) = {};
    Require(!transfs, MX_ERROR_not_supported);
    const MX_TOPOL_facet_2_o_t& asked = In(options);
    const Tables made(InArray(n_topols, topols), asked.control);
    std::vector<Table> tables;
    // Each wanted table fills just the array that fits its kind, and the others stay null. The
    // order of the calls below is the order of the tables in the result. The items are worked out
    // before the call, so an unwanted table still costs its making.
    const auto add = [&](bool wanted, MX_FACET_table_kind_t kind, auto field, const auto& items) {
      if (!wanted) return;
      Table& table = tables.emplace_back();
      table.kind = kind;
      HandOut(items, &table.length, &(table.*field));
    };
    add(asked.want_facet_fin, MX_FACET_table_facet_fin, &Table::pairs, made.FacetFins());
    add(asked.want_fin_vertex, MX_FACET_table_fin_vertex, &Table::ints, made.finVertices);
    add(asked.want_vertex_point, MX_FACET_table_vertex_point, &Table::ints, made.PointIndices());
    add(asked.want_points, MX_FACET_table_points, &Table::positions,
        made.Column(&FacetPoint::position));
    add(asked.want_point_uvs, MX_FACET_table_point_uvs, &Table::uvs, made.Column(&FacetPoint::uv));
    add(asked.want_point_marks, MX_FACET_table_point_marks, &Table::pairs,
        made.Marks(asked.marking));
    add(asked.want_point_topol, MX_FACET_table_point_topol, &Table::pairs, made.PointTopols());
    HandOut(tables, &result->n_tables, &result->tables);
  });
}

MX_ERROR_t MX_TOPOL_facet_2_r_f(MX_TOPOL_facet_2_r_t* result) {
  return Call(__func__, [&] {
    // The arrays inside the tables go before the array of tables that points to them. All four are
    // passed, so the kind of a table need not be looked at.
    for (int i = 0; i < Out(result).n_tables; ++i) {
      MX_FACET_table_t& table = result->tables[i];
      Release(table.ints, table.pairs, table.positions, table.uvs);
    }
    Release(result->tables);
    *result = {};
  });
}

MX_ERROR_t MX_TOPOL_make_facet_topol(int n_topols, const MX_TOPOL_t* topols, double tolerance,
                                     const MX_TOPOL_make_facet_topol_o_t* options,
                                     MX_ENTITY_track_r_t* geom_tracking,
                                     MX_TOPOL_track_r_t* topol_tracking, int* n_unconverted,
                                     MX_TOPOL_t** unconverted) {
  return Call(__func__, [&] {
    const MX_TOPOL_make_facet_topol_o_t& asked = In(options);
    Require(!asked.keep_old_geometry, MX_ERROR_not_supported);
    // Members are initialised in the order written, so tolerance has passed through InPositive
    // before it is used again for the surface. Limits not given are infinite, except the angle,
    // which keeps the default of FacetLimits.
    const FacetLimits limits{
        .width = InLimit(asked.have_max_facet_width, asked.max_facet_width, kInfinity),
        .chordLength = InLimit(asked.have_max_chord_length, asked.max_chord_length, kInfinity),
        .curveTolerance = InPositive(tolerance),
        .surfaceTolerance = tolerance,
        .angle =
            InLimit(asked.have_angular_tolerance, asked.angular_tolerance, FacetLimits{}.angle)};
    std::vector<Face> faces;
    std::vector<Edge> wireEdges;
    for (Tag topol : InArray(n_topols, topols)) {
      // Edges are taken first, since InFaces accepts only bodies and faces. An edge named by the
      // caller must be a wire edge; those of a body are filtered below instead, because its other
      // edges are no error.
      if (Is(topol, MX_CLASS_edge)) {
        Require(Edge(topol).IsWire(), MX_ERROR_unsuitable_entity, topol);
        wireEdges.emplace_back(topol);
        continue;
      }
      std::ranges::copy(InFaces(topol), std::back_inserter(faces));
      if (Is(topol, MX_CLASS_body)) {
        std::ranges::copy_if(Body(topol).Edges(), std::back_inserter(wireEdges), &Edge::IsWire);
      }
    }
    HandOut(ConvertToFacets(faces, wireEdges, limits), n_unconverted, unconverted);
    // No tracks are recorded for the conversion, so both tracking results are handed out empty.
    HandOut(std::vector<Track>{}, geom_tracking);
    HandOut(std::vector<Track>{}, topol_tracking);
  });
}
