/*
 * Moves faces and edges onto simpler or shared geometry, and keeps a move only if the topology
 * still fits. Both entry points work through the two MoveTo overloads, which test the distance
 * first and then make the change inside Try, so that a refused one leaves the model as it was.
 * SimplifyGeometry has analytic forms recognised and passes them through Forms, which remembers
 * what was made from which original. ShareGeometry collects geometry with its users in a Sharer,
 * which brings coincident pieces down to one.
 */
#include "modelling/simplification/simplification.h"

#include <algorithm>
#include <map>

#include "check/checker.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "model/geom.h"
#include "modelling/replacement/face_replacement.h"
#include "modelling/simplification/analytic_form.h"
#include "topology/attach.h"
#include "topology/domain/trimmed_surface.h"

namespace standin {
namespace {

// Relies on the order of CurveKind: whatever is listed up to kEllipse counts, so a kind inserted
// before it would count too.
bool IsConic(const Curve& curve) { return curve.Kind() <= CurveKind::kEllipse; }

bool MoveTo(Face face, Tag surface) {
  return Try([&] {
    const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
    // Without a sample inside the face nothing vouches for the new surface, so the move is
    // refused.
    if (trimmed->InteriorSamples().empty()) return false;
    const Surface& target = *SurfaceOf(surface);
    for (const SurfacePoint& inside : trimmed->InteriorSamples()) {
      if (!(ClosestPoint(target, inside.point).distance <= kLengthResolution)) return false;
    }
    const SurfacePoint& inside = trimmed->InteriorSamples().front();
    // The surfaces coincide at this sample, so their normals are parallel or opposite there. A
    // positive product means that the face keeps the surface's own direction, a negative one that
    // it is reversed against it.
    const Vec3 normal = target.Normal(ClosestPoint(target, inside.point).uv);
    ReplacementRequest request;
    request.faces = {{face, surface, Dot(face.Normal(inside.uv), normal) > 0}};
    request.checkFaces = true;
    return ReplaceSurfaces(request).status == MX_LOCAL_done;
  });
}

// The faults of the edge's faces in how their edges and vertices fit them.
std::size_t FitFaultsOfFaces(Edge edge) {
  // Only the fit is checked, and faults are counted, so that a face already at fault does not
  // block a move that adds none.
  const CheckOptions fit{.geometry = MX_CHECK_geometry_off,
                         .continuity = false,
                         .boundary = false,
                         .loops = false,
                         .meshes = false};
  std::size_t count = 0;
  for (Face face : edge.Faces()) count += CheckFace(face, fit).size();
  return count;
}

// A curve within the exact precision of the old one may still leave a face by more than the
// edge's precision allows where the old one lay near that limit: such a move is undone.
bool MoveTo(Edge edge, Tag curve) {
  const CurveUse old = edge.OwnCurve();
  const CurvePtr target = CurveOf(curve);
  if (!(GreatestDistance(*old.curve, old.interval, *target) <= kExactPrecision)) return false;
  const double middle = old.ParamAt(0.5);
  // The new curve may run against the old one, so the sense is taken from the tangents at the
  // middle of the edge.
  const Vec3 tangent = target->Tangent(ClosestPoint(*target, old.curve->Point(middle)).t);
  // Has to be counted before the curve is changed, as it is what the new count is held against.
  const std::size_t faults = FitFaultsOfFaces(edge);
  return Try([&] {
    SetCurve(edge, curve, Dot(tangent, old.Tangent(middle)) > 0);
    return FitFaultsOfFaces(edge) <= faults;
  });
}

// The analytic forms made so far. Topology that shared its geometry goes on sharing it.
class Forms {
 public:
  // `create` makes the form of the topology's geometry, or gives 0.
  template <class Topology, class Create>
  void Give(Topology topology, Tag geometry, Create create) {
    // One original can have several forms, since topology on different parts of it may not fit the
    // same one. Those already made are tried first, and a new one is created only if none fits.
    std::vector<Tag>& forms = byOriginal_[geometry];
    if (std::ranges::any_of(forms, [&](Tag form) { return MoveTo(topology, form); })) return;
    Tag form = 0;
    // The form is created inside Try as well, so that one the topology does not take is undone
    // along with the move and is never recorded.
    if (!Try([&] { return (form = create()) != 0 && MoveTo(topology, form); })) return;
    forms.push_back(form);
    made_.push_back(form);
  }

  const std::vector<Tag>& Made() const { return made_; }

 private:
  std::map<Tag, std::vector<Tag>> byOriginal_;
  std::vector<Tag> made_;
};

// Coincident geometry lies equally far from any point, so only near ties need comparing.
template <class Geometry, class Topology>
class Sharer {
 public:
  // Adding a tag again only adds a user, so geometry used by five faces is compared once and moved
  // for all five.
  void Add(Tag tag, std::shared_ptr<const Geometry> value, Topology user) {
    entries_[tag].value = std::move(value);
    entries_[tag].users.push_back(user);
  }

  int Share() {
    constexpr Vec3 kLandmark{0.7310585, -0.4142136, 0.5772157};
    std::multimap<double, Tag> keptByDistance;
    int removed = 0;
    // The entries come in order of tag, so of two that coincide the lower tag stays: with 12 and
    // 15, the users of 15 move to 12.
    for (const auto& [tag, entry] : entries_) {
      const double distance = ClosestPoint(*entry.value, kLandmark).distance;
      // A NaN key would upset the order of the multimap, so such geometry is left alone.
      if (!std::isfinite(distance)) continue;
      // Every kept piece whose distance is within the resolution is tried until one takes the
      // users. An equal distance alone proves nothing; MoveUsers does the real comparison.
      const bool goes =
          std::any_of(keptByDistance.lower_bound(distance - kLengthResolution),
                      keptByDistance.upper_bound(distance + kLengthResolution),
                      [&](const auto& kept) { return MoveUsers(entry, kept.second); });
      if (goes) {
        ++removed;
      } else {
        // Geometry that could not go becomes a possible target for later entries.
        keptByDistance.emplace(distance, tag);
      }
    }
    return removed;
  }

 private:
  struct Entry {
    std::shared_ptr<const Geometry> value;
    std::vector<Topology> users;
  };

  // All or none.
  bool MoveUsers(const Entry& entry, Tag target) const {
    const Geometry& other = *entries_.at(target).value;
    // The cheap comparison of kinds comes first. The outer Try also undoes the users already moved
    // when a later one refuses, so no piece ends up half replaced.
    return other.Kind() == entry.value->Kind() &&
           AreCoincident(other, *entry.value, kExactPrecision) && Try([&] {
             return std::ranges::all_of(entry.users,
                                        [&](Topology user) { return MoveTo(user, target); });
           });
  }

  std::map<Tag, Entry> entries_;
};

}  // namespace

std::vector<Tag> SimplifyGeometry(std::span<const Face> faces, std::span<const Edge> edges,
                                  AnalyticPart part) {
  Forms forms;
  // Edges first: a face takes its new surface more readily with plain curves round it.
  for (Edge edge : edges) {
    const CurveUse use = edge.OwnCurve();
    // Edges without a curve of their own, as where the fins carry the curves, are passed over too.
    if (!use || IsConic(*use.curve) || use.curve->Kind() == CurveKind::kPolyline) continue;
    forms.Give(edge, use.tag, [&] {
      const CurvePtr form = AnalyticFormOf(*use.curve, use.interval);
      return form ? CreateCurve(form) : 0;
    });
  }
  for (Face face : faces) {
    const SurfacePtr surface = face.Surface();
    if (!surface || surface->IsAnalytic() || surface->Kind() == SurfaceKind::kMesh) continue;
    forms.Give(face, face.SurfaceTag(), [&] {
      // Only a B-surface is tried over its whole range; for any other kind the box round the face
      // is used, even if the whole surface was asked for.
      const bool whole =
          part == AnalyticPart::kWholeSurface && surface->Kind() == SurfaceKind::kBSurface;
      const SurfacePtr form =
          AnalyticFormOf(*surface, whole ? surface->Range() : TrimmedSurfaceOf(face)->SearchBox());
      return form ? CreateSurface(form) : 0;
    });
  }
  std::vector<Tag> made = forms.Made();
  // Faces are replaced after the edge curves were made, so a tag recorded earlier may no longer
  // name any geometry.
  std::erase_if(made, [](Tag geom) { return !Is(geom, MX_CLASS_geom); });
  return made;
}

int ShareGeometry(Body body, bool analyticOnly) {
  Sharer<Surface, Face> surfaces;
  for (Face face : body.Faces()) {
    const SurfacePtr surface = face.Surface();
    if (!surface || surface->Kind() == SurfaceKind::kMesh) continue;
    if (surface->IsAnalytic() || !analyticOnly) surfaces.Add(face.SurfaceTag(), surface, face);
  }
  const int removedSurfaces = surfaces.Share();

  // The curves are gathered only after the surfaces have been shared, so that they are read as
  // those moves left them.
  Sharer<Curve, Edge> curves;
  for (Edge edge : body.Edges()) {
    const CurveUse use = edge.OwnCurve();
    if (use && (IsConic(*use.curve) || (!analyticOnly && use.curve->Kind() == CurveKind::kBCurve)))
      curves.Add(use.tag, use.curve, edge);
  }
  return removedSurfaces + curves.Share();
}

}  // namespace standin
