// The sheet-face cleaner's judgement of two pieces of a cut face: which sides of each lie in the
// other, whether they face the same way, and whether a chain of fins turns with the face.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include <vormel/body.h>
#include <vormel/sheets.h>
#include <vormel/surface.h>

#include "api/trace.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/bodyheal/sheets/trim_sheet.h"
#include "core/healutil/queries/point_queries.h"
#include "core/util/topology/closest_params.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// Each step beside an edge starts at this many edge precisions.
constexpr double kFirstStepPerPrecision = 10.0;
// Bounds the walk from each sample point. When each step grows, twenty steps cover about 66,500
// edge precisions, or about 0.66 for a precision of 1e-5.
constexpr int kStepTries = 20;
// Applied when a step has not yet left the edge, or has not yet left the face when looking for an
// outside point.
constexpr double kGrowStep = 1.5;
// Applied when a step has jumped past the face, as it can where the face is thin.
constexpr double kShrinkStep = 0.5;
// More inside points than this share of the face's edges make a sampling good.
constexpr double kSampledEdgeShare = 0.75;
// In radians. Two tangents closer to parallel than this have no cross product whose direction can
// be relied on.
constexpr double kParallelAngle = 1e-6;
// Ten degrees, about 0.1745 radians: how far the turn of a loop may lean from the surface normal
// and still be judged.
constexpr double kNormalAngle = 10.0 * std::numbers::pi / 180.0;

// The flag turns the piece inside out for IsIn and Misses: a flagged piece stands for what lies
// off its face.
struct Piece {
  MX_FACE_t face;
  bool flag;
};

// The containment answers for a piece: inside is the face itself, or nothing when it is flagged.
bool IsIn(const MX_VECTOR_t& point, const Piece& piece) {
  MX_TOPOL_t holder = MX_ENTITY_null;
  if (ToMXApi::Face::ContainsVectors(piece.face, point, holder, false) != MX_ERROR_none) {
    return false;
  }
  // A point held by an edge or a vertex is not in the piece, flagged or not.
  return piece.flag ? holder == MX_ENTITY_null : holder == piece.face;
}

// Not the opposite of IsIn: for a point on the boundary, or when the query fails, both are false.
// Such points therefore speak neither for nor against an overlap.
bool Misses(const MX_VECTOR_t& point, const Piece& piece) {
  MX_TOPOL_t holder = MX_ENTITY_null;
  if (ToMXApi::Face::ContainsVectors(piece.face, point, holder, false) != MX_ERROR_none) {
    return false;
  }
  return piece.flag ? holder == piece.face : holder == MX_ENTITY_null;
}

// False for an empty list, as is AnyMisses, so missing samples count as no evidence.
bool AnyIn(const std::vector<MX_VECTOR_t>& points, const Piece& piece) {
  return std::ranges::any_of(points, [&](const MX_VECTOR_t& p) { return IsIn(p, piece); });
}

bool AnyMisses(const std::vector<MX_VECTOR_t>& points, const Piece& piece) {
  return std::ranges::any_of(points, [&](const MX_VECTOR_t& p) { return Misses(p, piece); });
}

// True for a surface that closes on itself, where a boundary alone does not tell which side is the
// piece. A full torus is periodic both ways; a full sphere is periodic one way and collapsed at
// both ends of the other. A cylinder is periodic in one parameter, but the other is not collapsed,
// so it does not count.
bool IsClosedLike(const MX_PARAM_RANGE_t (&params)[2]) {
  const MX_PARAM_RANGE_t& u = params[0];
  const MX_PARAM_RANGE_t& v = params[1];
  const auto periodic = [](const MX_PARAM_RANGE_t& p) {
    return p.periodicity == MX_PERIODICITY_periodic;
  };
  const auto collapsed = [](const MX_PARAM_RANGE_t& p) {
    return p.low_bound == MX_BOUND_collapsed && p.high_bound == MX_BOUND_collapsed;
  };
  return (periodic(u) && periodic(v)) || (periodic(u) && collapsed(v)) ||
         (periodic(v) && collapsed(u));
}

// The point of the surface nearest `q`, with the face's normal there; false when either cannot be
// had.
bool ProjectWithNormal(MX_SURF_t surf, bool sense, MX_VECTOR_t& q, MX_VECTOR_t& normal) {
  // The point is replaced only when both queries succeed, so a caller never continues from a
  // half-made projection.
  MX_UV_t uv{};
  MX_VECTOR_t closest{};
  double distance = 0.0;
  if (ClosestPointOnSurf(q, surf, uv, closest, distance) != MX_ERROR_none ||
      ToMXApi::Surf::EvalNormal(surf, uv, normal) != MX_ERROR_none) {
    return false;
  }
  // The surface normal is turned into the face's normal, on which the choice of side beside an
  // edge depends.
  if (!sense) normal = -normal;
  q = closest;
  return true;
}

// For a point whose normal is not needed; like the function above, it leaves the point alone on
// failure.
bool ProjectOnly(MX_SURF_t surf, MX_VECTOR_t& q) {
  MX_UV_t uv{};
  MX_VECTOR_t closest{};
  double distance = 0.0;
  if (ClosestPointOnSurf(q, surf, uv, closest, distance) != MX_ERROR_none) return false;
  q = closest;
  return true;
}

}  // namespace

// Null both when the query fails and when the body has no face or several, so callers need one
// test for all of these.
MX_FACE_t SheetFaceCleaner::SingleFaceOfBody(MX_BODY_t body) {
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none || faces.size() != 1) {
    return MX_ENTITY_null;
  }
  return faces.front();
}

// Bodies and flags are both input and output: a piece may be replaced by a rebuilt body, and its
// flag may be cleared. False means that the relation of the two pieces could not be settled. The
// surface is taken from the first body and used to decide whether the sides need examining.
bool SheetFaceCleaner::OrientFaces(MX_BODY_t& body1, MX_BODY_t& body2, bool& flag1, bool& flag2) {
  const MX_FACE_t single = SingleFaceOfBody(body1);
  MX_SURF_t surf = MX_ENTITY_null;
  MX_PARAM_RANGE_t params[2]{};
  if (single == MX_ENTITY_null || ToMXApi::Face::AskSurf(single, surf) != MX_ERROR_none ||
      MX_SURF_ask_params(surf, params) != MX_ERROR_none) {
    return false;
  }
  const bool closedLike = IsClosedLike(params);
  // On an ordinary surface with no flag set there is nothing to decide, and the costly sampling is
  // skipped.
  if (!closedLike && !flag1 && !flag2) return true;

  std::vector<int> faces1;
  std::vector<int> faces2;
  if (ToMXApi::Body::AskFacesVector(body1, faces1) != MX_ERROR_none || faces1.empty() ||
      ToMXApi::Body::AskFacesVector(body2, faces2) != MX_ERROR_none || faces2.empty()) {
    return false;
  }
  Piece first{faces1.front(), flag1};
  Piece second{faces2.front(), flag2};
  const bool anyFlag = flag1 || flag2;
  std::vector<MX_VECTOR_t> inside1, outside1, inside2, outside2;
  if (!SampleFaceSides(body1, inside1, outside1) || !SampleFaceSides(body2, inside2, outside2)) {
    return false;
  }
  // For a flagged piece the points off its face are the ones on its own side, so the samples are
  // swapped to agree with IsIn and Misses.
  if (flag1) std::swap(inside1, outside1);
  if (flag2) std::swap(inside2, outside2);

  bool compare = false;
  // No sampled point of either piece lies in the other, so they are taken as apart and neither
  // needs its flag any more.
  if (!AnyIn(inside1, second) && !AnyIn(inside2, first)) {
    flag1 = false;
    flag2 = false;
  } else if (!AnyMisses(outside1, second) && !AnyMisses(outside2, first)) {
    // No point beyond either piece is missed by the other. With no flag on a closed surface this
    // settles nothing; otherwise the flags stay as they came.
    if (!flag1 && !flag2 && closedLike) return false;
  } else {
    const bool c1 = AnyMisses(inside1, second);
    const bool c2 = AnyMisses(inside2, first);
    // Exactly one piece must stray from the other. If both do, or neither does, there is no
    // telling which one to change.
    if (c1 == c2) return false;
    // The piece whose own side strays from the other is the one rebuilt.
    MX_BODY_t& body = c2 ? body2 : body1;
    bool& flag = c2 ? flag2 : flag1;
    Piece& piece = c2 ? second : first;
    if (flag) {
      // Clearing the flag already turns the piece over, so it needs no new body.
      flag = false;
    } else {
      MX_BODY_t rebuilt = MX_ENTITY_null;
      // The new sheet is made from the old body's face, so the old body can be deleted only
      // afterwards. If the rebuild fails, the old body stays in place.
      if (RemakeSingleFaceBody(body, rebuilt, tolerance_) && rebuilt != MX_ENTITY_null) {
        ToMXApi::Common::DeleteEntity(body);
        body = rebuilt;
        // The former face went with the deleted body, and the orientation query below needs one
        // that exists.
        piece.face = SingleFaceOfBody(rebuilt);
        compare = true;
      }
    }
  }
  // Orientations are compared only if a flag came in or a piece was rebuilt; otherwise the bodies
  // are left as they were.
  if (!anyFlag && !compare) return true;
  bool orientation1 = true;
  bool orientation2 = true;
  if (ToMXApi::Face::AskOrientation(first.face, orientation1) == MX_ERROR_none &&
      ToMXApi::Face::AskOrientation(second.face, orientation2) == MX_ERROR_none &&
      orientation1 != orientation2) {
    // The body reversed is the one whose face answered false, so that both face the same way
    // afterwards.
    const MX_BODY_t reversed = orientation1 ? body2 : body1;
    if (MX_BODY_reverse_orientation(reversed) != MX_ERROR_none) return false;
  }
  return true;
}

// The lists must come in empty, because the final test compares the total number of inside points
// with the number of edges. The body must have a single face; a face without edges fails, as 0 is
// not more than 0.
bool SheetFaceCleaner::SampleFaceSides(MX_BODY_t body, std::vector<MX_VECTOR_t>& inside,
                                       std::vector<MX_VECTOR_t>& outside) {
  const MX_FACE_t face = SingleFaceOfBody(body);
  std::vector<int> edges;
  if (face == MX_ENTITY_null || ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) {
    return false;
  }
  // Faces with few edges get more samples on each: one edge gets four, two edges get two each, and
  // three or more get one each.
  const int samples = edges.size() >= 3 ? 1 : edges.size() == 2 ? 2 : 4;
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_VECTOR_t> in;
    std::vector<MX_VECTOR_t> out;
    if (FindPointsBesideEdge(face, edge, in, out, samples)) {
      inside.insert(inside.end(), in.begin(), in.end());
      outside.insert(outside.end(), out.begin(), out.end());
    }
  }
  // With 4 edges more than 3 inside points are needed, so each must give one; with 5 edges 4 are
  // enough. For a face of one edge, one point out of its four samples will do. Outside points are
  // not counted.
  return static_cast<double>(inside.size()) > kSampledEdgeShare * static_cast<double>(edges.size());
}

// Succeeds if at least one point was found on either side, so either list may still come back
// empty. Both searches start from the same points on the fin.
bool SheetFaceCleaner::FindPointsBesideEdge(MX_FACE_t face, MX_EDGE_t edge,
                                            std::vector<MX_VECTOR_t>& inside,
                                            std::vector<MX_VECTOR_t>& outside, int samples) {
  double precision = 0.0;
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  std::vector<MX_VECTOR_t> points;
  std::vector<MX_VECTOR_t> tangents;
  if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
      ToMXApi::Face::AskOrientedSurf(face, surf, sense) != MX_ERROR_none ||
      !SampleFinOnFace(face, edge, points, tangents, samples)) {
    return false;
  }
  bool found = false;
  // Steps off the edge to one side until a point lands in the face, or off it.
  const auto search = [&](const MX_VECTOR_t& start, const MX_VECTOR_t& direction, bool wantInside,
                          std::vector<MX_VECTOR_t>& into) {
    MX_VECTOR_t q = start;
    double step = kFirstStepPerPrecision * precision;
    for (int attempt = 0; attempt < kStepTries; ++attempt) {
      MX_VECTOR_t normal{};
      if (!ProjectWithNormal(surf, sense, q, normal)) return;
      // Normal cross tangent points to the left of the fin, which is where its face lies: with
      // normal (0,0,1) and tangent (1,0,0) the inside is towards (0,1,0). The normal is taken
      // afresh at each try, so the direction follows a curved surface.
      const MX_VECTOR_t side = UnitVector(Cross(normal, direction)) * (wantInside ? 1.0 : -1.0);
      MX_VECTOR_t c = q + step * side;
      // A straight step leaves a curved surface, so the point is brought back onto it before the
      // face is asked about it.
      if (!ProjectOnly(surf, c)) return;
      MX_TOPOL_t holder = MX_ENTITY_null;
      const bool asked = ToMXApi::Face::ContainsVectors(face, c, holder, false) == MX_ERROR_none;
      if (wantInside) {
        // Still on the edge, or no answer: the walk goes on from the new point with a longer step.
        // With a precision of 1e-5 the first step is 1e-4 and the next 1.5e-4.
        if (!asked || holder == edge) {
          q = c;
          step *= kGrowStep;
        } else if (holder == face) {
          into.push_back(c);
          found = true;
          return;
        } else {
          // The point went past the face or onto some other part of its boundary. The start stays
          // where it is and the step is halved, so 1.5e-4 becomes 7.5e-5.
          step *= kShrinkStep;
        }
      } else if (asked && holder == MX_ENTITY_null) {
        // Outside means held by nothing at all; a point on an edge or in the face moves the walk
        // further out instead. There is no shrinking here, as overshooting does no harm on this
        // side.
        into.push_back(c);
        found = true;
        return;
      } else {
        q = c;
        step *= kGrowStep;
      }
    }
  };
  for (std::size_t i = 0; i < points.size(); ++i) search(points[i], tangents[i], true, inside);
  for (std::size_t i = 0; i < points.size(); ++i) search(points[i], tangents[i], false, outside);
  return found;
}

// The edge must have exactly one fin on the face. Where a face meets itself along an edge it has
// two, and the face lies on both sides, so there is no outside to look for.
bool SheetFaceCleaner::SampleFinOnFace(MX_FACE_t face, MX_EDGE_t edge,
                                       std::vector<MX_VECTOR_t>& points,
                                       std::vector<MX_VECTOR_t>& tangents, int samples) {
  std::vector<int> fins;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none || fins.size() != 1 ||
      ToMXApi::Fin::AskOrientedGeometry(fins.front(), curve, interval, sense) != MX_ERROR_none) {
    return false;
  }
  for (int i = 0; i < samples; ++i) {
    // Spaces the samples evenly and leaves out both ends, where neighbouring edges meet. On an
    // interval from 0 to 1, one sample is at 0.5 and four are at 0.2, 0.4, 0.6 and 0.8.
    const double t = interval.low + (i + 1) * (interval.high - interval.low) / (samples + 1);
    MX_VECTOR_t position{};
    MX_VECTOR_t tangent{};
    // A parameter that cannot be evaluated is skipped, and the call still succeeds if another one
    // works. Both lists are extended together, so their indices stay matched.
    if (ToMXApi::Curve::EvalWithTangent(curve, t, position, tangent) != MX_ERROR_none) continue;
    points.push_back(position);
    // The tangent must run along the fin rather than its curve; otherwise inside and outside would
    // change places in the search.
    tangents.push_back(sense ? tangent : -tangent);
  }
  return !points.empty();
}

// The sheet is null after every failure. The original face is left alone, so disposing of its body
// is up to the caller.
bool SheetFaceCleaner::RemakeFaceAsSheet(MX_FACE_t face, MX_BODY_t& sheet, double tolerance,
                                         bool reverseTrim, bool requireClean) {
  sheet = MX_ENTITY_null;
  bool isFace = false;
  if (ToMXApi::Face::IsFace(face, isFace) != MX_ERROR_none || !isFace) return false;
  MakeTrimSheet maker(version_, face, 0, tolerance, reverseTrim);
  int status = MX_SHEET_valid;
  std::vector<TrackRecord> tracks;
  MX_BODY_t made = MX_ENTITY_null;
  if (maker.Make(made, status, tracks) != MX_ERROR_none) return false;
  // A sheet that was made but is not valid is deleted here, as the caller gets no tag by which to
  // delete it.
  if (requireClean && status != MX_SHEET_valid) {
    ToMXApi::Common::DeleteEntity(made);
    return false;
  }
  // Recorded only once the sheet is accepted, so that no tracking refers to a deleted one.
  if (tracking_) trackRecords_.insert(trackRecords_.end(), tracks.begin(), tracks.end());
  sheet = made;
  return true;
}

// Asks for a reversed trim and accepts only a valid sheet, as OrientFaces deletes the original
// body in exchange.
bool SheetFaceCleaner::RemakeSingleFaceBody(MX_BODY_t body, MX_BODY_t& sheet, double tolerance) {
  const MX_FACE_t face = SingleFaceOfBody(body);
  return face != MX_ENTITY_null && RemakeFaceAsSheet(face, sheet, tolerance, true, true);
}

// Judges the direction from the corner between the first two fins, so these must follow one
// another in the chain. MX_ERROR_none with a true direction may also mean that the corner allowed
// no judgement; only false is a definite finding.
int SheetFaceCleaner::CheckLoopDirection(const std::vector<int>& fins, bool& direction) {
  direction = true;
  if (fins.size() < 2) return MX_ERROR_failed;
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  std::array<MX_VERTEX_t, 2> ends{};
  MX_VECTOR_t point{};
  int code = ToMXApi::Fin::AskFace(fins[0], face);
  if (code == MX_ERROR_none) code = ToMXApi::Face::AskOrientedSurf(face, surf, sense);
  if (code != MX_ERROR_none) return code;
  // The corner is the second vertex of the first fin, where the next fin takes over.
  if (!GetFinVertices(fins[0], ends) || !GetVertexPosition(ends[1], point)) {
    return MX_ERROR_failed;
  }
  MX_VECTOR_t first{};
  MX_VECTOR_t second{};
  code = FinTangentAtPoint(fins[0], point, first);
  if (code == MX_ERROR_none) code = FinTangentAtPoint(fins[1], point, second);
  if (code != MX_ERROR_none) return code;
  double angle = 0.0;
  // Tangents that run on straight or turn right back give no usable turning direction, so the
  // default of true stands.
  if (AngleBetweenVectors(first, second, angle) != MX_ERROR_none || angle < kParallelAngle ||
      angle > std::numbers::pi - kParallelAngle) {
    DebugTrace("Can't evaluate loop dir\n");
    return MX_ERROR_none;
  }
  MX_VECTOR_t normal{};
  // This is the normal of the surface, not of the face, which is why the answers below bring in
  // the sense.
  code = SurfNormalAtProjection(surf, point, normal);
  if (code != MX_ERROR_none) return code;
  double turn = 0.0;
  if (AngleBetweenVectors(Cross(first, second), normal, turn) != MX_ERROR_none) {
    return MX_ERROR_failed;
  }
  // With tangents (1,0,0) and (0,1,0) the cross product is (0,0,1). Against a normal of (0,0,1)
  // the angle is 0 and the direction equals the sense; against (0,0,-1) it is pi and the direction
  // is the opposite. Between 10 and 170 degrees nothing is concluded.
  if (turn < kNormalAngle) {
    direction = sense;
  } else if (std::numbers::pi - turn < kNormalAngle) {
    direction = !sense;
  } else {
    DebugTrace("Could not determine loop face consistency\n");
  }
  return MX_ERROR_none;
}

// Uses the fin's own curve if it has one, otherwise the curve of its edge. The tangent comes back
// pointing along the fin in both cases, which CheckLoopDirection needs for its cross product.
int SheetFaceCleaner::FinTangentAtPoint(MX_FIN_t fin, const MX_VECTOR_t& point,
                                        MX_VECTOR_t& tangent) {
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none) curve = MX_ENTITY_null;
  if (curve == MX_ENTITY_null) {
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_LOGICAL_t edgeSense = MX_LOGICAL_true;
    MX_LOGICAL_t positive = MX_LOGICAL_true;
    if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
        ToMXApi::Edge::AskOrientedCurveRaw(edge, curve, edgeSense) != MX_ERROR_none ||
        curve == MX_ENTITY_null || ToMXApi::Fin::IsPositive(fin, positive) != MX_ERROR_none) {
      return -1;
    }
    // The fin runs along the curve when the edge and the fin both agree with their parent's
    // direction or both oppose it; two reversals cancel out.
    sense = (edgeSense != MX_LOGICAL_false) == (positive != MX_LOGICAL_false);
  }
  double param = 0.0;
  double distance = 0.0;
  MX_VECTOR_t closest{};
  int code = ClosestPointOnCurveOrGeom(point, curve, param, distance, closest);
  if (code != MX_ERROR_none) return code;
  // A distant point is only traced. The tangent at the nearest point of the curve is still
  // returned.
  if (distance > tolerance_) DebugTrace("Point is very far away from curve - %.8f\n", distance);
  MX_VECTOR_t position{};
  code = ToMXApi::Curve::EvalWithTangent(curve, param, position, tangent);
  if (code != MX_ERROR_none) return code;
  if (!sense) tangent = -tangent;
  return MX_ERROR_none;
}

}  // namespace mendrix
