/*
 * Brings nearly equal directions, and nearly equal radii, of the surfaces under a list of faces to
 * shared values. IndexFaceSurfaces reduces the faces to distinct surfaces, then a snap pass walks
 * these against a growing list of references: a free surface close to a reference is remade to fit
 * it, and one that matches none adds its own value as a reference. Held surfaces are never remade.
 * The snap pass only fills a list parallel to the surfaces; GroupFaceSurfaces then adds the new
 * surfaces to the body's part and records them on the faces as working surfaces. Since the first
 * fitting reference wins, the order of visits decides the result.
 */
#include "core/asolver/solver/direction_radius_groups.h"

#include <array>
#include <cmath>
#include <functional>

#include <vormel/types.h>

#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/properties/surface_snapping.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/relations/comparators.h"
#include "kernel/body/geometry.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

// The directions that later surfaces snap to, in the order they were met. The first that relates
// is the one taken; a box tree finds those that may, so that only they are compared.
class ReferenceDirections {
 public:
  ReferenceDirections() {
    // The axes take indices 0 to 2, so a direction close to an axis goes to the axis before any
    // surface's direction.
    for (const MX_VECTOR_t& axis : {MX_VECTOR_t{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) Append(axis);
  }

  void Append(const MX_VECTOR_t& direction) {
    const MX_VECTOR_t unit = UnitVector(direction);
    const int index = static_cast<int>(directions_.size());
    // Kept as given, while the tree holds the unit vectors as points. Each reference goes in
    // twice, as lines have no sense: reference 3 is item 3 and, for its opposite, item -4, which
    // Near turns back into 3.
    directions_.push_back(direction);
    // The item of the opposite direction, -index - 1, is never 0.
    tree_.Insert(index, BoxFromCorners(unit, unit));
    tree_.Insert(-index - 1, BoxFromCorners(-unit, -unit));
  }

  // The references that may lie within the angular tolerance of the line of direction, as
  // indices in ascending order. A chord is shorter than its angle, so none is missed.
  std::vector<int> Near(const MX_VECTOR_t& direction) const {
    const MX_VECTOR_t unit = UnitVector(direction);
    std::vector<int> items;
    tree_.FindOverlapsOfBox(BoxFromCorners(unit, unit), items,
                            2.0 * ThreadRelationTolerances().angular);
    // The set merges the two items of one reference and restores index order, on which the rule
    // that the first match wins depends.
    std::set<int> indices;
    for (const int item : items) indices.insert(item >= 0 ? item : -item - 1);
    return {indices.begin(), indices.end()};
  }

  const MX_VECTOR_t& operator[](int index) const { return directions_[index]; }

 private:
  std::vector<MX_VECTOR_t> directions_;
  BoxTree tree_{0};
};

// Reference radii, kept as magnitudes in the order they were added, found by value.
class ReferenceRadii {
 public:
  int Count() const { return static_cast<int>(radii_.size()); }
  void Append(double radius) {
    // Count() has to be read before the push, while it is still the index that the new radius will
    // get.
    byValue_.emplace(radius, Count());
    radii_.push_back(radius);
  }
  double operator[](int index) const { return radii_[index]; }

  // The first of the first `limit` references that matches x: CheckRadiusRelation gives 1, or 2
  // when inexact matches are allowed. -1 for none. The relation is relative, so a match lies
  // within the tolerance's share of x, or within the kernel's resolution of it.
  int FirstMatch(double x, bool allowInexact, int limit) const {
    const double ax = std::fabs(x);
    // The window is twice the tolerance wide on either side, and CheckRadiusRelation decides
    // within it. With a relative tolerance of 0.001, x = -50 searches from about 49.9 to 50.1.
    const double reach = 2.0 * (ax * ThreadRelationTolerances().radius + kRadiusResolution);
    int first = -1;
    for (auto entry = byValue_.lower_bound(ax - reach);
         entry != byValue_.end() && entry->first <= ax + reach; ++entry) {
      const int index = entry->second;
      // The map runs by value, not by index, so the whole window is walked and the lowest index
      // kept. If matches come as 4, 1, 2, the first becomes 4, then 1, and 2 is passed over
      // uncompared.
      if (index >= limit || (first >= 0 && index > first)) continue;
      const RelationResult relation = CheckRadiusRelation(x, entry->first);
      if (relation == RelationResult::kExact ||
          (allowInexact && relation == RelationResult::kCorrectable)) {
        first = index;
      }
    }
    return first;
  }

 private:
  static constexpr double kRadiusResolution = 1e-8;

  std::vector<double> radii_;
  std::multimap<double, int> byValue_;
};

// A pass over the surfaces, in order, skipping the null tag.
template <typename Visit>
void VisitSurfaces(const std::vector<int>& surfaces, Visit visit,
                   const std::function<bool(int)>& chosen) {
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    // visit gets the position in the full list, so passes with different choices can write to the
    // same newSurfaces.
    if (surfaces[i] != MX_ENTITY_null && chosen(surfaces[i])) visit(i, surfaces[i]);
  }
}

using SnapPass = void (*)(const int&, const std::vector<int>&, const std::set<int>&,
                          std::vector<int>&);

// The common steps of GroupDirections and GroupRadii: index, snap, record.
bool GroupFaceSurfaces(const int& version, const std::vector<int>& faces,
                       const std::set<int>& heldFaces, std::set<int>& changedFaces, SnapPass snap) {
  std::vector<int> surfaces;
  std::map<int, bool> senses;
  std::map<int, int> faceIndex;
  std::set<int> heldSurfaces;
  IndexFaceSurfaces(faces, heldFaces, surfaces, senses, faceIndex, heldSurfaces);
  std::vector<int> newSurfaces;
  snap(version, surfaces, heldSurfaces, newSurfaces);

  // One body serves for all the faces: that of the last face that has one.
  MX_BODY_t body = MX_ENTITY_null;
  for (auto face = faces.rbegin(); face != faces.rend() && body == MX_ENTITY_null; ++face) {
    if (ToMXApi::Face::AskBody(*face, body) != MX_ERROR_none) body = MX_ENTITY_null;
  }
  std::set<int> added;
  for (const MX_FACE_t face : faces) {
    const auto index = faceIndex.find(face);
    if (index == faceIndex.end()) continue;
    const int k = index->second;
    const MX_SURF_t moved = newSurfaces[k];
    if (moved == MX_ENTITY_null || moved == surfaces[k]) continue;
    if (!added.contains(moved)) {
      if (body == MX_ENTITY_null || ToMXApi::Body::AddGeomToPart(body, moved) != MX_ERROR_none) {
        ToMXApi::Geom::DeleteIfUnused(moved);
        // Cleared so that later faces of the same surface skip it and do not record a deleted tag.
        newSurfaces[k] = MX_ENTITY_null;
        continue;
      }
      added.insert(moved);
    }
    FaceSimpSurfAttrib record(face);
    MX_SURF_t old = MX_ENTITY_null;
    bool oldSense = true;
    // Asked before Set puts the moved surface in the record. A face without a record has no owner
    // count to give back.
    const bool hadRecord = record.Ask(old, oldSense);
    record.Set(moved, senses[face], kWorkingSurfSolved);
    int count = 0;
    AddSurfOwners(count, moved, 1);
    changedFaces.insert(face);
    if (hadRecord && ReleaseSurfOwners(count, old, 1) && count == 0) {
      ToMXApi::Geom::DeleteIfUnused(old);
    }
  }
  // True once a body is found, even when no surface moved; changedFaces tells which faces did.
  return body != MX_ENTITY_null;
}

}  // namespace

bool IndexFaceSurfaces(const std::vector<int>& faces, const std::set<int>& heldFaces,
                       std::vector<int>& surfaces, std::map<int, bool>& senses,
                       std::map<int, int>& faceIndex, std::set<int>& heldSurfaces) {
  surfaces.clear();
  senses.clear();
  faceIndex.clear();
  heldSurfaces.clear();
  std::map<int, int> positions;
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surface = MX_ENTITY_null;
    bool sense = true;
    // A recorded working surface goes before the kernel's own, so a pass builds on what an earlier
    // one recorded.
    if (!FaceSimpSurfAttrib(face).Ask(surface, sense) &&
        ToMXApi::Face::AskOrientedSurf(face, surface, sense) != MX_ERROR_none) {
      continue;
    }
    senses[face] = sense;
    const auto [position, added] =
        positions.try_emplace(surface, static_cast<int>(surfaces.size()));
    if (added) surfaces.push_back(surface);
    faceIndex[face] = position->second;
    // One held face holds the surface for all its faces. For faces A, B, C on surfaces 7, 9, 7 the
    // list is {7, 9} and the indices 0, 1, 0; if only C is held, A stays too.
    if (heldFaces.contains(face)) heldSurfaces.insert(surface);
  }
  return true;
}

void SnapDirections(const int& version, const std::vector<int>& surfaces,
                    const std::set<int>& heldSurfaces, std::vector<int>& newSurfaces) {
  newSurfaces = surfaces;
  ReferenceDirections references;
  const auto visit = [&](std::size_t i, int surface) {
    MX_VECTOR_t direction{};
    if (!ExtractNormalProperty(version, surface, direction)) return;
    const bool held = heldSurfaces.contains(surface);
    for (const int index : references.Near(direction)) {
      const RelationResult relation = CheckAngleRelation(direction, references[index], 0.0);
      if (relation == RelationResult::kExact) return;
      // A held surface that is merely close goes on looking for an exact reference, and failing
      // that becomes one itself.
      if (relation == RelationResult::kCorrectable && !held) {
        const int snapped =
            SnapSurfaceToDirection(version, surface, references[index], nullptr, nullptr);
        // When the snap fails the surface keeps its entry, and its direction is not added as a
        // reference.
        if (snapped != MX_ENTITY_null) newSurfaces[i] = snapped;
        return;
      }
    }
    references.Append(direction);
  };
  const auto isHeld = [&](int surface) { return heldSurfaces.contains(surface); };
  if (heldSurfaces.empty()) {
    VisitSurfaces(surfaces, visit, [](int) { return true; });
  } else {
    // Held surfaces come first, so that the free ones can adapt to their directions.
    VisitSurfaces(surfaces, visit, isHeld);
    VisitSurfaces(surfaces, visit, std::not_fn(isHeld));
  }
}

void SnapRadii(const int& version, const std::vector<int>& surfaces,
               const std::set<int>& heldSurfaces, std::vector<int>& newSurfaces) {
  newSurfaces = surfaces;
  ReferenceRadii references;
  const auto visit = [&](std::size_t i, int surface) {
    std::array<double, 2> values{};
    if (!ExtractScaleProperty(version, surface, values)) return;
    const double r = values[0], major = values[1];
    if (r == 0.0) return;
    const bool held = heldSurfaces.contains(surface);
    bool matched = false;
    double snappedRadius = r;
    // A held surface cannot move, so only an exact match counts for it.
    const int radiusMatch = references.FirstMatch(r, !held, references.Count());
    if (radiusMatch >= 0) {
      snappedRadius = std::copysign(references[radiusMatch], r);
      matched = true;
    } else {
      references.Append(std::fabs(r));
    }
    double snappedMajor = major;
    if (major != 0.0) {
      // Only the references from before this torus's own radius.
      const int before = radiusMatch >= 0 ? references.Count() : references.Count() - 1;
      const double ar = std::fabs(snappedRadius), aR = std::fabs(major);
      const int outer = references.FirstMatch(aR + ar, !held, before);
      if (outer >= 0) {
        // The tube radius is settled by now, so the major radius takes up the difference: tube 10
        // and major 30.001 reach 40.001, and a reference of 40 gives major 30.
        snappedMajor = std::copysign(references[outer] - ar, major);
        matched = true;
      } else if (aR != ar) {
        const int inner = references.FirstMatch(std::fabs(aR - ar), !held, before);
        if (inner >= 0) {
          // With tube 10, major 30.001 and reference 20 give 10 + 20 = 30; where the tube is the
          // larger, major 4.001 and reference 6 give 10 - 6 = 4.
          const double value = aR > ar ? ar + references[inner] : ar - references[inner];
          snappedMajor = std::copysign(value, major);
          matched = true;
        }
      }
      // Added after both searches, and from the snapped values, so that later surfaces can match
      // the torus's outer and inner radii: 40 and 20 for major 30 and tube 10.
      references.Append(std::fabs(std::fabs(snappedMajor) + ar));
      references.Append(std::fabs(std::fabs(snappedMajor) - ar));
    }
    if (!held && matched) {
      const int snapped =
          SnapSurfaceToRadius(version, surface, {snappedRadius, snappedMajor}, nullptr);
      // May be null; GroupFaceSurfaces passes over a null entry as over an unchanged one.
      newSurfaces[i] = snapped;
    }
  };
  const auto isTorus = [](int surface) {
    return ToMXApi::Common::AskEntityClass(surface) == MX_CLASS_torus;
  };
  const auto isHeld = [&](int surface) { return heldSurfaces.contains(surface); };
  const bool anyHeld = !heldSurfaces.empty();
  // The four choices exclude one another, so no surface is visited twice. Tori go first, as their
  // outer and inner radii also become references for the rest.
  if (anyHeld) VisitSurfaces(surfaces, visit, [&](int s) { return isTorus(s) && isHeld(s); });
  VisitSurfaces(surfaces, visit, [&](int s) { return isTorus(s) && !isHeld(s); });
  if (anyHeld) VisitSurfaces(surfaces, visit, [&](int s) { return !isTorus(s) && isHeld(s); });
  VisitSurfaces(surfaces, visit, [&](int s) { return !isTorus(s) && !isHeld(s); });
}

bool GroupDirections(const int& version, const std::vector<int>& faces,
                     const std::set<int>& heldFaces, std::set<int>& changedFaces) {
  // changedFaces is only added to, so one set can gather the faces of several passes.
  return GroupFaceSurfaces(version, faces, heldFaces, changedFaces, SnapDirections);
}

bool GroupRadii(const int& version, const std::vector<int>& faces, const std::set<int>& heldFaces,
                std::set<int>& changedFaces) {
  return GroupFaceSurfaces(version, faces, heldFaces, changedFaces, SnapRadii);
}

}  // namespace mendrix
