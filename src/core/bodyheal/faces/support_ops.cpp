// Small operations of the face fault remover that its repairs build on.

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/measures.h>

#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/fit/surface_deviation.h"
#include "core/geomheal/geom_heal.h"
#include "core/healutil/loops/loop_regrouping.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/curve.h"
#include "core/util/vector/vector3.h"
#include "kernel/body/checks.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/checks.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/geom/range_many.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/boxes.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// A vertex this close to the surface beyond its precision already lies on it.
constexpr double kOnSurfaceSlack = 5e-9;
// Serves both limits in MoveVertexOntoSurf: it loosens the one made of precision and tolerance
// together, and tightens the one made of the tolerance alone.
constexpr double kMoveSlack = 1e-8;
// Ends of two edges closer than this (squared) coincide.
constexpr double kCoincidentEndsSquared = 1e-16;

// The distance reported when the face's vertices cannot be measured against a fixed surface, and
// the factor of the tolerance that they must lie within.
constexpr double kUnmeasuredVertexDistance = 10.0;
// At a tolerance of 0.001 the vertices must lie within 0.01 of the surface. The unmeasured
// distance of 10 is therefore a refusal unless the tolerance is above 1.
constexpr double kIncompleteSurfVertexFactor = 10.0;
constexpr int kFaceBoxLayout = 5;
// A spun surface's profile is healed at this share of the tolerance, and the surface spun from it
// must stay within this share.
constexpr double kProfileHealShare = 0.5;
// At a tolerance of 0.01 the profile is healed to 0.005 and the spun surface may deviate by 0.008,
// which leaves some room beyond the error of the profile itself.
constexpr double kSpunDeviationShare = 0.8;

// From this release the loops of the vertex kind are asked of the kernel in one call.
bool AsksVertexLoopsOfKernel(int version) { return IsVersionAtLeast(version, Release(28, 0, 1)); }
// From this release an incomplete surface must also hold the face's vertices.
bool ChecksVerticesOnIncompleteSurf(int version) {
  return IsVersionAtLeast(version, Release(38, 1, 1));
}

// The fin of the face that arrives at the vertex, when there is exactly one.
bool FindFinAtVertexOnFace(MX_VERTEX_t vertex, MX_FACE_t face, MX_FIN_t& fin) {
  std::vector<int> arriving;
  std::vector<int> leaving;
  // Several arriving fins would leave it open which loop to join at, and none would give no place
  // to join, so both cases fail.
  if (ToMXApi::Vertex::AskFinsOnFaceBySense(vertex, face, arriving, leaving) != MX_ERROR_none ||
      arriving.size() != 1) {
    return false;
  }
  fin = arriving.front();
  return true;
}

// Compares the ends in the same order or crosswise, because two edges on one curve may run
// opposite ways. The limit is on the squared length, so 1e-16 stands for ends less than 1e-8
// apart.
bool SameEnds(const std::array<MX_VECTOR_t, 2>& a, const std::array<MX_VECTOR_t, 2>& b,
              bool reversed) {
  const auto close = [](const MX_VECTOR_t& p, const MX_VECTOR_t& q) {
    return LengthSquared(p - q) < kCoincidentEndsSquared;
  };
  return reversed ? close(a[0], b[1]) && close(a[1], b[0]) : close(a[0], b[0]) && close(a[1], b[1]);
}

}  // namespace

// Returns true when the vertex already lies on the face's surface or has been moved to the
// surface's closest point. The vertex's precision excuses a gap in the first test, but it does not
// lengthen the move that is allowed.
bool RemoveFaceErrors::MoveVertexOntoSurf(int face, int vertex, double tolerance) {
  MX_SURF_t surf = MX_ENTITY_null;
  MX_VECTOR_t position{};
  double precision = 0.0;
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none ||
      ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) {
    return false;
  }
  MX_VECTOR_t closest{};
  double distance = 0.0;
  if (ToMXApi::Geom::ClosestPoint(surf, position, closest, distance) != MX_ERROR_none) return false;
  // With a precision of 1e-5, a vertex 8e-6 off the surface gives -2e-6 here and stays where it
  // is.
  if (distance - precision < kOnSurfaceSlack) return true;
  // Take a precision of 1e-5 and a tolerance of 1e-3. A vertex 5e-4 away passes both limits and is
  // moved. One 1.005e-3 away is within precision plus tolerance, 1.01e-3, but not nearer than the
  // tolerance, so it is refused: the tolerance alone is what bounds the move.
  if (distance - (precision + tolerance) > kMoveSlack || !(tolerance - distance > kMoveSlack)) {
    return false;
  }
  if (ToMXApi::Vertex::MoveTo(vertex, closest) == MX_ERROR_none) return true;
  // Writes back the position read at the start, in case the failed move left the vertex somewhere
  // else.
  ToMXApi::Vertex::MoveTo(vertex, position);
  return false;
}

// Gives 0 when the class cannot be asked, and for a class other than face, loop or fin. An edge or
// a vertex can belong to several faces, so no single face could be named for it.
int RemoveFaceErrors::FaceOfFaultEntity() {
  const MX_ENTITY_t entity = currentFault_.entity1;
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return 0;
  MX_FACE_t face = MX_ENTITY_null;
  switch (entityClass) {
    case MX_CLASS_face: return entity;
    case MX_CLASS_loop: return ToMXApi::Loop::AskFace(entity, face) == MX_ERROR_none ? face : 0;
    case MX_CLASS_fin: return ToMXApi::Fin::AskFace(entity, face) == MX_ERROR_none ? face : 0;
    default: return 0;
  }
}

// Where the loops are tested one by one, a loop whose type cannot be asked is left out without
// failing the call; that way returns false just when the face's loops cannot be listed.
bool RemoveFaceErrors::AskLoopsOfType5412(int face, std::vector<int>& loops) {
  if (AsksVertexLoopsOfKernel(version_)) {
    return ToMXApi::Face::AskLoopsOfType(face, loops) == MX_ERROR_none;
  }
  loops.clear();
  std::vector<int> all;
  if (ToMXApi::Face::AskLoopsVector(face, all) != MX_ERROR_none) return false;
  for (const MX_LOOP_t loop : all) {
    bool outer = false;
    if (ToMXApi::Loop::IsType5412(loop, outer) == MX_ERROR_none && outer) loops.push_back(loop);
  }
  return true;
}

// The tangent is normalised, so direction tells where the curve heads without its length meaning
// anything. On failure direction keeps the caller's value.
bool RemoveFaceErrors::EvalCurveWithTangent(const KW_Curve& curve, double parameter,
                                            MX_VECTOR_t& position, MX_VECTOR_t& direction) {
  MX_VECTOR_t tangent{};
  if (ToMXApi::Curve::EvalWithTangent(curve.WorkingTag(), parameter, position, tangent) !=
      MX_ERROR_none) {
    return false;
  }
  direction = Vector3(tangent).Normalised();
  return true;
}

// Stops at the first pair of laminar edges of the face that share a curve and both ends; starting
// j after i compares a pair once. When no pair is found or the edges cannot be listed, edgeA and
// edgeB keep the caller's values, so they must be preset for the caller to tell.
void RemoveFaceErrors::FindCoincidentLaminarEdges(int& face, int& edgeA, int& edgeB) {
  std::vector<int> laminar;
  if (ToMXApi::Face::AskLaminarEdgesOfFaces({face}, laminar) != MX_ERROR_none) return;
  for (std::size_t i = 0; i < laminar.size(); ++i) {
    MX_CURVE_t first = MX_ENTITY_null;
    if (ToMXApi::Edge::AskOrientedCurve(laminar[i], first) != MX_ERROR_none ||
        first == MX_ENTITY_null) {
      continue;
    }
    for (std::size_t j = i + 1; j < laminar.size(); ++j) {
      MX_CURVE_t second = MX_ENTITY_null;
      if (ToMXApi::Edge::AskOrientedCurve(laminar[j], second) != MX_ERROR_none ||
          second == MX_ENTITY_null) {
        continue;
      }
      bool coincident = false;
      if (ToMXApi::Geom::IsCoincident(first, second, coincident) != MX_ERROR_none || !coincident) {
        continue;
      }
      // Coincident curves are not enough: two different arcs of one circle lie on the same curve,
      // so the ends have to agree as well.
      std::array<MX_VECTOR_t, 2> endsA{};
      std::array<MX_VECTOR_t, 2> endsB{};
      bool noVerticesA = false;
      bool noVerticesB = false;
      // An edge without vertices has no ends to compare with those of an edge that has them, so a
      // mixed pair is passed over.
      if (ToMXApi::Edge::AskVertexPositions(laminar[i], endsA, noVerticesA) != MX_ERROR_none ||
          ToMXApi::Edge::AskVertexPositions(laminar[j], endsB, noVerticesB) != MX_ERROR_none ||
          noVerticesA != noVerticesB) {
        continue;
      }
      if (SameEnds(endsA, endsB, false) || SameEnds(endsA, endsB, true)) {
        edgeA = laminar[i];
        edgeB = laminar[j];
        return;
      }
    }
  }
}

// Judges whether the first surface of the fix result is large enough for face_, and replaces
// nothing itself. The result must hold at least one surface, as surfs[0] is read untested. The
// answer starts as yes: when a box cannot be found the size test is skipped, and what remains is
// the vertex test, if the version runs it.
bool RemoveFaceErrors::ReplaceIncompleteSurf(const MX_SURF_fix_self_int_r_t& fixResult) {
  DebugTrace("    Box checking incomplete surf replacement \n");
  const MX_SURF_fixed_t& fixed = fixResult.surfs[0];
  DebugTrace("fixed surface %d , status %d , at tol %f\n", fixed.surf, fixed.status,
             fixed.deviation);
  bool accept = true;
  MX_UVBOX_t uvBox{};
  MX_VECTOR_t centre{};
  MX_VECTOR_t axes[3]{};
  double extents[3]{};
  if (ToMXApi::Surf::AskUVBox(fixed.surf, uvBox) == MX_ERROR_none &&
      ToMXApi::Surf::FindNonAlignedBox(fixed.surf, uvBox, &centre, axes, extents) ==
          MX_ERROR_none) {
    // The face is boxed in the frame of the surface's own box, with the same centre and axes, so
    // that the two sizes can be compared axis by axis.
    const MX_TOPOL_find_nabox_o_t options{
        .o_t_version = kFaceBoxLayout,
        .has_frame = MX_LOGICAL_true,
        .frame = {.location = centre, .axis = axes[2], .ref_direction = axes[0]},
        .quality = MX_NABOX_quality_fine,
        .scope = MX_MEASURE_scope_default};
    MX_NABOX_t faceBox{};
    const MX_TOPOL_t topols[] = {face_};
    if (MX_TOPOL_find_nabox(1, topols, nullptr, &options, &faceBox) == MX_ERROR_none) {
      const double faceExtents[3] = {faceBox.box.xmax - faceBox.box.xmin,
                                     faceBox.box.ymax - faceBox.box.ymin,
                                     faceBox.box.zmax - faceBox.box.zmin};
      for (int axis = 0; axis < 3; ++axis) {
        // The surface's extents are set against half the face's widths, so a face 20 wide needs an
        // extent above 10 less the tolerance. Sizes alone are compared here, not where the boxes
        // lie.
        accept = accept && 0.5 * faceExtents[axis] < extents[axis] + options_->tolerance;
      }
    }
  }
  DebugTrace("Trying replacement on incomplete surface? %d", accept ? 1 : 0);
  if (accept && ChecksVerticesOnIncompleteSurf(version_)) {
    std::vector<MX_VECTOR_t> positions;
    ToMXApi::Face::AskVertexPositions(face_, positions);
    // A face bounded by edges without vertices yields no positions and keeps the verdict of the
    // box test.
    if (!positions.empty()) {
      double largest = kUnmeasuredVertexDistance;
      if (ToMXApi::Geom::RangeVectorMany(fixed.surf, positions, largest) != MX_ERROR_none) {
        // A failed call may have written to largest, so the refusing value is set again.
        largest = kUnmeasuredVertexDistance;
      }
      accept = kIncompleteSurfVertexFactor * options_->tolerance > largest;
    }
  }
  return accept;
}

// Judges the surface that face_ carries now, so it has to run after the replacement. It refuses a
// surface with geometry faults or with a tangent break in either parameter direction.
bool RemoveFaceErrors::CheckReplacedSurf() {
  DebugTrace(2, "Replace okay\n");
  MX_SURF_t surf = MX_ENTITY_null;
  ToMXApi::Face::AskSurf(face_, surf);
  if (CountGeomFaults(surf) > 0) {
    DebugTrace(1, "Replaced surface is invalid\n");
    return false;
  }
  int uCount = 0;
  int vCount = 0;
  // When the count itself returns an error the surface is accepted, since no break has been shown.
  if (ToMXApi::Common::CountBSurfG1Discontinuities(surf, uCount, vCount) == MX_ERROR_none &&
      (uCount > 0 || vCount > 0)) {
    DebugTrace(1, "Replaced surface is non-G1\n");
    return false;
  }
  return true;
}

// Heals a spun surface through the curve it is spun from: the profile is healed and spun again
// about the same axis. On true newSurface belongs to the caller; on false it is null, and the
// healed curves have been deleted.
bool RemoveFaceErrors::HealSpunProfile(int spunSurface, int& newSurface) {
  newSurface = MX_ENTITY_null;
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t location{};
  MX_VECTOR_t direction{};
  if (ToMXApi::Common::AskSpun(spunSurface, profile, location, direction) != MX_ERROR_none) {
    return false;
  }
  VHL_GeomHeal heal(Caller::kLibrary);
  MND_GEOM_heal_o_t healOptions = MND_GEOM_heal_o_defaults;
  healOptions.mnd_version = kCurrentBehaviour;
  healOptions.tolerance = kProfileHealShare * options_->tolerance;
  healOptions.remove_self_intersections = options_->remove_self_intersections;
  healOptions.remove_discontinuity = options_->remove_discontinuity;
  healOptions.angular_tolerance = options_->angular_tolerance;
  healOptions.thread_safety_policy = MND_thread_safety_chain;
  // A profile that the heal refuses is one it cannot heal.
  const bool healed = TryOrElse(
      [&] {
        return heal.CheckOptions(profile, &healOptions, false) == MND_ERROR_no_errors &&
               heal.Execute() == MND_ERROR_no_errors;
      },
      [&] {
        // Just this kind of exception is turned into a refusal; another kind goes on to the
        // caller.
        if (!HandledAs<CKWErrorException>()) throw;
        return false;
      });
  std::vector<MX_GEOM_t> healedGeoms;
  if (healed) heal.GetNewGeoms(healedGeoms);
  const auto fail = [&healedGeoms] {
    ToMXApi::Geom::DeleteSingles(healedGeoms);
    return false;
  };
  // One surface can be spun from one curve, so a profile healed into several pieces is given up. A
  // failed heal ends here too, because its list stays empty.
  if (healedGeoms.size() != 1) return fail();
  if (ToMXApi::Common::CreateSpun(healedGeoms.front(), location, direction, newSurface) !=
          MX_ERROR_none ||
      newSurface == MX_ENTITY_null) {
    newSurface = MX_ENTITY_null;
    return fail();
  }
  // The new surface is measured against the old one, not profile against profile, as it is the
  // surface that the face will lie on. At a tolerance of 0.01 a deviation of 0.008 is kept and one
  // of 0.009 is refused.
  const double deviation =
      BSurfKnotGridDeviationFromGeom(newSurface, spunSurface, version_, nullptr);
  if (deviation > kSpunDeviationShare * options_->tolerance) {
    // The surface goes before the healed curve that fail() deletes, because it was spun from that
    // curve.
    ToMXApi::Geom::DeleteSingle(newSurface);
    newSurface = MX_ENTITY_null;
    return fail();
  }
  return true;
}

// A false return does not mean that the face is unchanged. A regrouping that fails or leaves the
// body worse is rolled back, but one whose faces still show faults stays in the body and is
// tracked.
bool RemoveFaceErrors::RegroupFaceLoops() {
  const MX_FACE_t face = currentFault_.entity1;
  // The regrouping is judged by the faces that it leaves, but a loop that it gives a face of its
  // own can cover what the body's other faces bound, as where a hole that no longer lies inside an
  // outer loop gone wrong is filled: the body is checked before and after, and a regrouping that
  // leaves it worse, its shells aside, is undone.
  std::vector<FaultRecord> before;
  const bool measured = ToMXApi::Body::CheckFaultsByVersion(body_, before) == MX_ERROR_none;
  ScopedMark mark;
  RegroupedFaces regrouped;
  if (!RegroupLoopsIntoFaces(face, version_, regrouped)) {
    mark.RollBack();
    return false;
  }
  // No face created and none mismatched means that the regrouping found nothing to change, so
  // there is no repair to report.
  if (regrouped.created.empty() && regrouped.mismatched.empty()) return false;
  // The surfaces are reapplied before the body is checked, so that the check sees the faces in
  // their final state.
  for (const MX_FACE_t resurfaced : regrouped.mismatched) ReapplySurfOnFace(resurfaced);
  if (measured && mark.Exists() && LeavesBodyWorse(before, true)) {
    mark.RollBack();
    return false;
  }
  const auto clean = [](MX_FACE_t checked) {
    int count = 0;
    return ToMXApi::Face::CountFaults(checked, count) == MX_ERROR_none && count == 0;
  };
  const bool result = clean(face) && std::ranges::all_of(regrouped.created, clean);
  // The changes are recorded whether or not the faces came out clean, as they stay in the body
  // either way.
  GetCurrentTrackList().AppendFaceChangesSincePMark(mark.Tag());
  return result;
}

// Merges a vertex with fewer than two edges, b, into one with two or more, a, by making an edge
// between them and then collapsing it. The list must hold one of each kind, or the call returns
// false with nothing changed.
bool RemoveFaceErrors::JoinVerticesByEdge(std::vector<int>& vertices) {
  ScopedMark mark;
  if (!mark.Exists()) return false;
  MX_VERTEX_t a = MX_ENTITY_null;
  MX_VERTEX_t b = MX_ENTITY_null;
  for (const MX_VERTEX_t vertex : vertices) {
    std::vector<int> edges;
    if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none) return false;
    // The first vertex of each kind is taken and the rest are ignored: edge counts of 1, 3 and 2
    // make the first vertex b and the second a, and the third plays no part.
    if (a == MX_ENTITY_null && edges.size() >= 2) {
      a = vertex;
    } else if (b == MX_ENTITY_null && vertex != a && edges.size() < 2) {
      b = vertex;
    }
  }
  if (a == MX_ENTITY_null || b == MX_ENTITY_null) return false;
  MX_FIN_t finA = MX_ENTITY_null;
  MX_FIN_t finB = MX_ENTITY_null;
  if (!FindFinAtVertexOnFace(b, face_, finB) || !FindFinAtVertexOnFace(a, face_, finA)) {
    return false;
  }
  MX_LOOP_t loopA = MX_ENTITY_null;
  MX_LOOP_t loopB = MX_ENTITY_null;
  if (ToMXApi::Fin::AskLoop(finB, loopB) != MX_ERROR_none ||
      ToMXApi::Fin::AskLoop(finA, loopA) != MX_ERROR_none || loopA == MX_ENTITY_null ||
      loopB == MX_ENTITY_null) {
    mark.RollBack();
    return false;
  }
  MX_EDGE_t newEdge = MX_ENTITY_null;
  // An edge between two loops makes them one and leaves the number of faces alone. An edge between
  // two vertices of one loop cuts that loop in two, and the face with it.
  if (loopA != loopB) {
    if (ToMXApi::Loop::EulerDeleteMakeEdge(loopA, finA, loopB, finB, newEdge) != MX_ERROR_none) {
      mark.RollBack();
      return false;
    }
  } else if (!IsVersionAtLeast(version_, Release(27, 0, 0))) {
    MX_FACE_t loopFace = MX_ENTITY_null;
    MX_FACE_t newFace = MX_ENTITY_null;
    MX_SURF_t surf = MX_ENTITY_null;
    bool sense = true;
    // The face cut off by the new edge comes without geometry, so it is given the surface and
    // sense of the face it was cut from.
    if (ToMXApi::Loop::AskFace(loopA, loopFace) != MX_ERROR_none ||
        ToMXApi::Face::AskOrientedSurf(loopFace, surf, sense) != MX_ERROR_none ||
        ToMXApi::Loop::EulerMakeEdgeFace(loopA, finA, finB, newFace, newEdge) != MX_ERROR_none ||
        ToMXApi::Face::AttachSurfs(newFace, surf, sense) != MX_ERROR_none) {
      mark.RollBack();
      return false;
    }
  } else {
    // Two vertices of one loop are left alone; for a while that was reported as a join.
    return !IsVersionAtLeast(version_, Release(30, 1, 2));
  }
  if (newEdge == MX_ENTITY_null) return true;
  // Both precisions are read before the merge, since b is gone after it. The larger goes to a, so
  // 1e-5 and 1e-4 give 1e-4 and the merged vertex is no tighter than either was.
  double precisionA = 0.0;
  double precisionB = 0.0;
  ToMXApi::Vertex::AskPrecision(a, precisionA);
  ToMXApi::Vertex::AskPrecision(b, precisionB);
  if (ToMXApi::Edge::MergeVertices(newEdge, b) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  ToMXApi::Vertex::SetPrecision(a, std::max(precisionA, precisionB));
  return true;
}

}  // namespace mendrix
