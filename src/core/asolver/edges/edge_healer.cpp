/*
 * Moves the nearly equal surfaces of a body onto exactly equal ones. Run first merges coincident
 * surfaces across edges, then works through a directory of directions and one of radii, and calls
 * Solve last. A directory holds the values met so far: a face close to an entry gets a rebuilt
 * surface with the entry's value, and a new value is entered, so the order of entry decides which
 * value wins. The steps change the body in place, so each asks the faces for their surfaces
 * afresh.
 */
#include "core/asolver/edges/edge_healer.h"

#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "core/asolver/edges/value_directories.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/asolver/properties/surface_snapping.h"
#include "core/asolver/relations/neighbours/neighbour_passes.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/util/relations/comparators.h"
#include "kernel/body/geometry.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/face/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/faces.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

constexpr double kReplaceTolerance = 1e-6;
constexpr std::array<MX_VECTOR_t, 3> kAxes{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// One new surface may go to several faces, so a refusal must not delete it; the callers delete it
// when no face took it.
FaceSurfReplacement SharedSurfReplacement() {
  return {.optimiseVertices = true,
          .deleteOnFailure = false,
          .useSecondTolerance = false,
          .secondTolerance = kReplaceTolerance,
          .noGroups = true};
}

bool FaceSense(MX_FACE_t face) {
  bool sense = false;
  Face::AskOrientation(face, sense);
  return sense;
}

// Snaps one face's radii to the directory and enters them.
void EnterFaceRadii(int version, MX_FACE_t face, RadiusEntries& directory) {
  MX_SURF_t surf = MX_ENTITY_null;
  if (Face::AskSurf(face, surf) != MX_ERROR_none) return;
  std::array<double, 2> values{};
  if (!ExtractScaleProperty(version, surf, values)) return;
  // References into `values`, so the assignments below change what SnapFaceToRadius is given.
  double& a = values[0];
  double& b = values[1];
  const double* match = directory.FindFirst(std::abs(a), directory.Size());
  if (match) {
    // The entry is read before anything is appended; further down only whether there was a match
    // counts.
    a = std::copysign(*match, a);
    SnapFaceToRadius(version, face, values);
  } else {
    directory.Append(std::abs(a));
  }
  // Only a torus has a second radius.
  if (std::abs(b) < kLinearResolution) return;
  // The torus's own minor radius takes no part in what follows.
  const std::size_t others = match ? directory.Size() : directory.Size() - 1;
  const double minor = std::abs(a), major = std::abs(b);
  double newMajor = major;
  bool matched = false;
  // A torus is matched by its outer radius, then its inner one, and the minor radius stays fixed
  // while the major one takes up the difference. With minor 2, major 5.0000001 and an entry of 7,
  // the outer radius 7.0000001 matches and the major becomes 7 - 2 = 5.
  if (const double* outer = directory.FindFirst(minor + major, others)) {
    newMajor = *outer - minor;
    matched = true;
  } else if (major != minor) {
    if (const double* inner = directory.FindFirst(std::abs(major - minor), others)) {
      // Keeps the torus on its side of major = minor: with minor 5 and an inner match of 2, a
      // major near 3 becomes 5 - 2, not 5 + 2.
      newMajor = major > minor ? minor + *inner : minor - *inner;
      matched = true;
    }
  }
  if (matched) {
    b = std::copysign(newMajor, b);
    SnapFaceToRadius(version, face, values);
  }
  // Entered from the values after snapping, so later faces meet the corrected radii.
  directory.Append(std::abs(std::abs(a) + std::abs(b)));
  directory.Append(std::abs(std::abs(b) - std::abs(a)));
}

}  // namespace

ASolverEdgeHealer::ASolverEdgeHealer(MX_BODY_t body, int version)
    : body_(body), solver_(body, version), version_(version) {}

int ASolverEdgeHealer::Run() {
  constexpr int kRan = 1;
  // The results of the steps are ignored: one that fails does not stop those after it.
  ShareGeomAndRelate(version_, body_);
  BuildDirectionDirectory(version_, *this);
  BuildRadiusDirectory(version_, *this);
  solver_.Solve();
  return kRan;
}

int ShareGeomAndRelate(int version, MX_BODY_t body) {
  Body::ShareGeom(body);
  std::vector<int> edges;
  Body::AskEdgesVector(body, edges);
  for (const MX_EDGE_t edge : edges) {
    bool isEdge = false;
    // The list was made before any merge, so each tag is asked again whether it is an edge.
    if (Edge::IsEdge(edge, isEdge) != MX_ERROR_none || !isEdge) continue;
    std::vector<int> faces;
    if (Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() != 2) continue;
    MX_SURF_t first = MX_ENTITY_null, second = MX_ENTITY_null;
    if (Face::AskSurf(faces[0], first) != MX_ERROR_none ||
        Face::AskSurf(faces[1], second) != MX_ERROR_none || first == MX_ENTITY_null ||
        second == MX_ENTITY_null || first == second) {
      continue;
    }
    // Merges can chain: once P has gone onto Q, an edge between Q and a coincident R moves the
    // faces of both to R.
    MergeSurfaceOntoNeighbour(version, first, second);
  }
  return MX_ERROR_none;
}

int MergeSurfaceOntoNeighbour(int version, MX_SURF_t surface, MX_SURF_t neighbour) {
  bool opposed = false, exact = false;
  if (!RelateByClass(version, surface, neighbour, opposed, exact, MX_CLASS_none, nullptr))
    return MX_ERROR_none;
  // Listed before the loop, because each replacement takes a face off this surface.
  std::vector<int> faces;
  Surf::AskFacesVector(surface, faces);
  for (const MX_FACE_t face : faces) {
    // Where the two surfaces' normals oppose, the sense is flipped so that the face keeps its
    // outward side: true with opposed gives false.
    const bool sense = FaceSense(face) != opposed;
    int result = MX_ERROR_none;
    ReplaceFaceSurf(face, neighbour, kReplaceTolerance, result, sense, SharedSurfReplacement());
  }
  return MX_ERROR_none;
}

int BuildDirectionDirectory(int version, const ASolverEdgeHealer& healer) {
  std::vector<int> faces;
  if (const int code = Body::AskFacesVector(healer.Body(), faces)) return code;
  DirectionEntries directory(version);
  directory.Reserve(faces.size() + kAxes.size());
  for (const MX_VECTOR_t& axis : kAxes) directory.Append(axis);
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) continue;
    MX_VECTOR_t direction{};
    if (!ExtractNormalProperty(version, surf, direction)) continue;
    // A direction close to an entry is not entered itself, so matches cannot creep. If the
    // tolerance were 0.1 degrees, faces at 0.08 and 0.16 from an axis would give one snap to the
    // axis and one new entry, since 0.16 is never compared with 0.08.
    const MX_VECTOR_t* entry = directory.FindFirst(direction);
    if (!entry) {
      directory.Append(direction);
    } else if (CheckAngleRelation(direction, *entry, 0.0) == RelationResult::kCorrectable) {
      SnapSurfaceFacesToDirection(version, surf, *entry);
    }
  }
  return MX_ERROR_none;
}

bool SnapSurfaceFacesToDirection(int version, MX_SURF_t surface, const MX_VECTOR_t& direction) {
  const MX_SURF_t snapped = SnapSurfaceToDirection(version, surface, direction, nullptr, nullptr);
  if (snapped == MX_ENTITY_null) return false;
  std::vector<int> faces;
  Surf::AskFacesVector(surface, faces);
  bool moved = false;
  for (const MX_FACE_t face : faces) {
    int result = MX_ERROR_none;
    if (ReplaceFaceSurf(face, snapped, kReplaceTolerance, result, FaceSense(face),
                        SharedSurfReplacement())) {
      moved = true;
    }
  }
  if (!moved) Geom::DeleteIfUnused(snapped);
  return false;
}

bool BuildRadiusDirectory(int version, const ASolverEdgeHealer& healer) {
  std::vector<int> faces;
  Body::AskFacesVector(healer.Body(), faces);
  RadiusEntries directory;
  // An upper bound: EnterFaceRadii appends at most three values for a face.
  directory.Reserve(4 * faces.size());
  const auto onTorus = [](MX_FACE_t face) {
    MX_SURF_t surf = MX_ENTITY_null;
    return Face::AskSurf(face, surf) == MX_ERROR_none &&
           Common::AskEntityClass(surf) == MX_CLASS_torus;
  };
  // Two passes over the same faces, tori first. A torus of radii 2 and 5 enters 2, 7 and 3, so a
  // cylinder of radius 6.9999999 that touches its outside is then set to 7.
  for (const bool tori : {true, false}) {
    for (const MX_FACE_t face : faces) {
      if (onTorus(face) == tori) EnterFaceRadii(version, face, directory);
    }
  }
  return false;
}

void SnapFaceToRadius(int version, MX_FACE_t face, const std::array<double, 2>& values) {
  MX_SURF_t surf = MX_ENTITY_null;
  if (Face::AskSurf(face, surf) != MX_ERROR_none) return;
  const MX_SURF_t snapped = SnapSurfaceToRadius(version, surf, values, nullptr);
  if (snapped == MX_ENTITY_null) return;
  int result = MX_ERROR_none;
  FaceSurfReplacement how = SharedSurfReplacement();
  // This copy is made for one face alone, so no other face can need it after a refusal.
  how.deleteOnFailure = true;
  if (!ReplaceFaceSurf(face, snapped, kReplaceTolerance, result, FaceSense(face), how))
    Geom::DeleteIfUnused(snapped);
}

}  // namespace mendrix
