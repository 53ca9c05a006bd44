/*
 * Answers two kinds of question about topologies for the C interface: which box encloses them, and
 * what their length, area or volume comes to, with centre, inertia and periphery. The mass path
 * sorts the tags into walls, faces and edges, then sums just the highest dimension found, so lower
 * ones add nothing to the amount. The box path builds a Figure and measures it in model axes or in
 * a frame. The entry points do their work inside Call, whose error code they return.
 */
#include <vormel/measures.h>

#include "capi/call.h"
#include "capi/values.h"
#include "topology/domain/shapes.h"
#include "topology/measure/boxes.h"
#include "topology/measure/mass.h"

using namespace standin;

namespace {

// What a topology's amount is made of, at the highest dimension that it has.
struct Contents {
  std::vector<std::pair<Face, double>> walls;  // of material, with 1 if it lies behind them
  std::vector<Face> faces;
  std::vector<Edge> edges;

  // Walls win over faces and faces over edges. With nothing at all the answer is 1, and the sums
  // then run over an empty list of edges.
  int Dimension() const { return !walls.empty() ? 3 : !faces.empty() ? 2 : 1; }
};

void AddRegion(Region region, Contents& contents) {
  for (const Shell shell : region.Shells()) {
    for (const FaceSide& side : shell.Sides()) {
      // The region counts as material here whether it is solid or not. Where it has the front side
      // of a face it lies before that face, hence -1.
      contents.walls.emplace_back(side.face, side.front ? -1 : 1);
    }
  }
}

void AddBody(Body body, Contents& contents) {
  for (const Face face : body.Faces()) {
    // Solid behind and void in front gives 1 - 0 = 1, the reverse gives -1. The same on both sides
    // gives 0 and no wall, so a body without solid regions ends up with faces and edges only.
    const int sign = face.BackShell().Region().IsSolid() - face.FrontShell().Region().IsSolid();
    if (sign != 0) contents.walls.emplace_back(face, sign);
    contents.faces.push_back(face);
  }
  for (const Edge edge : body.Edges()) contents.edges.push_back(edge);
}

Contents ContentsOf(std::span<const Tag> topols) {
  Contents contents;
  for (const Tag topol : topols) {
    if (Is(topol, MX_CLASS_body)) {
      AddBody(Body(topol), contents);
    } else if (Is(topol, MX_CLASS_region)) {
      AddRegion(Region(topol), contents);
    } else if (Is(topol, MX_CLASS_face)) {
      contents.faces.emplace_back(topol);
    } else {
      contents.edges.emplace_back(Checked(topol, MX_CLASS_edge));
    }
  }
  return contents;
}

// A point of the subject, found without working anything out.
Vec3 OriginFor(const Contents& contents) {
  std::vector<Edge> edges = contents.edges;
  if (contents.Dimension() > 1) {
    // Above dimension 1 one of these two lists has an entry, so front() is valid.
    const Face face =
        contents.walls.empty() ? contents.faces.front() : contents.walls.front().first;
    if (const TrimmedSurfacePtr trimmed = FindTrimmedSurface(face)) {
      return trimmed->Base().Point(trimmed->SearchBox().Middle());
    }
    edges = face.Edges();
  }
  for (const Edge edge : edges) {
    if (const std::optional<Path> path = FindPath(edge)) return path->PointAt(0.5);
  }
  return {};
}

Moments MomentsOf(const Contents& contents) {
  Moments moments{.origin = OriginFor(contents)};
  if (contents.Dimension() == 3) {
    for (const auto& [face, sign] : contents.walls) AddVolume(face, sign, moments);
  } else if (contents.Dimension() == 2) {
    for (const Face face : contents.faces) AddArea(face, moments);
  } else {
    for (const Edge edge : contents.edges) AddLength(PathOf(edge), moments);
  }
  return moments;
}

// The edges of a sheet body count only where they are laminar.
double PeripheryOf(std::span<const Tag> topols, const Contents& contents) {
  double periphery = 0;
  // Only walls count here, so wires get 0 and sheets go on to lengths below.
  for (const auto& [face, sign] : contents.walls) periphery += std::abs(AreaOf(face));
  if (contents.Dimension() != 2) return periphery;
  for (const Tag topol : topols) {
    if (Is(topol, MX_CLASS_face)) periphery += PerimeterOf(Face(topol));
  }
  for (const Edge edge : contents.edges) {
    if (edge.IsLaminar()) periphery += edge.Length();
  }
  return periphery;
}

Box OutBox(const Box& box, Tag subject) {
  Require(!box.IsEmpty() && IsFinite(box.low) && IsFinite(box.high), MX_ERROR_missing_geometry,
          subject);
  return box;
}

// Moves a frame through the origin so that the box's centre has its model coordinates in it.
MX_NABOX_t CentredLikeModel(Frame frame, const Box& box) {
  // With a quarter turn about z and a box centred on (1, 0, 0), centre is (0, 1, 0) and the frame
  // turns that into (-1, 0, 0). The new location is (1, 1, 0), which takes (0, 1, 0) to itself.
  // The box is only shifted, so its size stays.
  const Vec3 centre = frame.ToModel(box.Middle());
  const Vec3 shift = centre - box.Middle();
  frame.location = centre - frame.ToModel(centre);
  return {ToC(frame), ToC(Box{box.low + shift, box.high + shift})};
}

}  // namespace

MX_ERROR_t MX_TOPOL_find_box(MX_TOPOL_t topol, MX_BOX_t* box) {
  return Call(__func__, [&] {
    Out(box) = ToC(OutBox(TightBox(Figure(Checked(topol, MX_CLASS_topol))), topol));
  });
}

MX_ERROR_t MX_TOPOL_find_nabox(int n_topols, const MX_TOPOL_t* topols,
                               const MX_TRANSF_t* transforms,
                               const MX_TOPOL_find_nabox_o_t* options, MX_NABOX_t* box) {
  return Call(__func__, [&] {
    const Figure figure(InTags(n_topols, topols, MX_CLASS_topol));
    Require(n_topols > 0, MX_ERROR_empty_list);
    for (int i = 0; transforms && i < n_topols; ++i) {
      // An entry of 0 passes; any other is refused rather than ignored.
      Require(transforms[i] == 0, MX_ERROR_not_supported);
    }
    const Frame frame = In(options).has_frame ? InFrame(options->frame) : SnugFrame(figure);
    const Box inFrame = OutBox(BoxInFrame(figure, frame), topols[0]);
    Out(box) = options->has_frame ? MX_NABOX_t{ToC(frame), ToC(inFrame)}
                                  : CentredLikeModel(frame, inFrame);
  });
}

MX_ERROR_t MX_TOPOL_eval_mass_props(int n_topols, const MX_TOPOL_t* topols, double,
                                    const MX_TOPOL_eval_mass_props_o_t* options, double* amount,
                                    double* mass, MX_VECTOR_t* centre, double* moments,
                                    double* periphery) {
  return Call(__func__, [&] {
    const std::span<const Tag> subjects = InTags(n_topols, topols, MX_CLASS_topol);
    const Contents contents = ContentsOf(subjects);
    // This comes before the early returns, so the periphery can be had with nothing else wanted.
    if (In(options).periphery == MX_MASS_periphery_yes) {
      SetOptional(periphery, PeripheryOf(subjects, contents));
    }
    if (options->wanted == MX_MASS_wanted_nothing) return;

    const Moments found = MomentsOf(contents);
    Require(std::isfinite(found.amount), MX_ERROR_unsuitable_entity);
    SetOptional(amount, found.amount);
    if (options->wanted == MX_MASS_wanted_amount) return;
    // The mass equals the amount, as for a density of 1.
    SetOptional(mass, found.amount);
    SetOptional(centre, ToC(found.Centre()));
    // Nine numbers, row by row: i = 5 is row 5 / 3 = 1, column 5 % 3 = 2.
    for (int i = 0; moments && i < 9; ++i) moments[i] = found.InertiaRow(i / 3)[i % 3];
  });
}
