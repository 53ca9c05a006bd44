/*
 * Cuts a body's faces where they cross the seam or half-period line of a periodic surface, then
 * runs the steps that split or repair the edges. SplitFaces lists the faces once and gives each
 * its own PeriodicFaceSplitter, whose Split compares the face's parameter box with the surface's,
 * may first move the seam out of the way, and then cuts in U and cuts the resulting pieces in V.
 * Each cut goes through SplitAtParam, which hands over to RepairSeamEdges when the face was opened
 * along the line without being divided. Boxes must be read again after the surface changes, and
 * narrow pieces are counted before the cuts but repaired after them.
 */
#include <cmath>
#include <set>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/geom.h>
#include <vormel/imprinting.h>
#include <vormel/range.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/preprocess/split/periodic_face_splitter.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/marks.h"
#include "kernel/common/memory.h"
#include "kernel/common/threads.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/kernel_array.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// An absolute distance in parameter space, not scaled by the period: values closer than this count
// as equal in the seam tests and in the check of curve poles.
constexpr double kParamEps = 1e-11;
// Below this in magnitude a tolerance switches the work on narrow pieces off.
constexpr double kLeastTolerance = 1e-8;

bool IsSplitMethod(int method) {
  // Under any other method SplitInDirection returns an empty list, even though TestDirection still
  // reports a crossed seam.
  return method == MND_periodic_split_type_seam ||
         method == MND_periodic_split_type_seam_and_half ||
         method == MND_periodic_split_type_half_if_seam;
}

// The seam and half-period tests of one direction.
SeamCuts TestDirection(const PeriodicFaceSplitter& splitter, double lo, double hi, double a,
                       double b, int method, bool& nearHalf) {
  SeamCuts cuts;
  const double period = hi - lo;
  // The half-period line is tested as the seam of a range shifted by half a period. With lo = 0
  // and hi = 10 the second test runs on [5, 15], so a face box of 3 to 7 misses the seam at 0 but
  // crosses the line at 5.
  const double mid = (lo + hi) / 2;
  cuts.seam = splitter.CrossesSeam(lo, hi, a, b);
  nearHalf = false;
  // Under half_if_seam the half line counts only for a face that also crosses the seam, so a half
  // without a seam can come only from seam_and_half. nearHalf describes the half line alone;
  // nearness to the seam is not reported.
  if (method == MND_periodic_split_type_seam_and_half ||
      (method == MND_periodic_split_type_half_if_seam && cuts.seam)) {
    cuts.half = splitter.CrossesSeam(mid, mid + period, a, b, &nearHalf);
  }
  return cuts;
}

}  // namespace

bool VHL_PreProcessOperations::SplitFaces(MND_periodic_split_type_t splitRingEdgeMethod,
                                          MND_periodic_split_type_t splitPeriodicFaceMethod,
                                          MND_seam_conceal_t concealFaceSeam) {
  if (options->split_periodic_faces) {
    // Without curves in parameter space the tolerance is 0, which turns off the counting and
    // repair of narrow pieces in Split.
    const double tolerance = options->ensure_pspace_loops ? options->pspace_curve_tolerance : 0.0;
    std::vector<int> faces;
    // The list is taken before any cut, so pieces made in the loop are not visited again.
    ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true});
    for (const int face : faces) {
      PeriodicFaceSplitter splitter(face, version, tolerance);
      int count = 0;
      // The return code is ignored: a face that is not periodic gives -1, and neither that nor a
      // failure stops the remaining faces. No face array is asked for, so count stays 0.
      splitter.Split(splitPeriodicFaceMethod, concealFaceSeam, &count, nullptr);
    }
  }
  // These steps come after the face cuts so that they also see the edges and vertices the cuts
  // made. Their results do not affect the return value.
  SplitRingEdges(splitRingEdgeMethod);
  RemoveShortEdges();
  SplitEdgesAtSingularPoints();
  if (options->force_trim_loop != MND_FACE_trim_loop_no) ImprintLooplessFaces();
  return true;
}

PeriodicFaceSplitter::PeriodicFaceSplitter(MX_FACE_t face, int version, double tolerance)
    : factor(version != kCurrentBehaviour && version < Release(13, 1, 0) ? 0.95 : 0.98),
      version(version),
      face(face),
      tolerance(tolerance) {}

// Returns 0 when the work ran, a kernel code when the face or surface could not be read, and -1
// when there is no surface or it has no periodic direction. The outputs are cleared first, so
// every early return leaves a count of 0 and a null array.
int PeriodicFaceSplitter::Split(int method, int conceal, int* count, int** faces) {
  if (count != nullptr) *count = 0;
  if (faces != nullptr) *faces = nullptr;
  MX_SURF_t surf = MX_ENTITY_null;
  if (const int code = ToMXApi::Face::AskSurf(face, surf)) return code;
  if (surf == MX_ENTITY_null) return -1;
  MX_PARAM_RANGE_t params[2];
  if (const int code = MX_SURF_ask_params(surf, params)) return code;
  const bool periodicU = params[0].periodicity != MX_PERIODICITY_none;
  const bool periodicV = params[1].periodicity != MX_PERIODICITY_none;
  if (!periodicU && !periodicV) return -1;

  MX_UVBOX_t surfBox{}, faceBox{};
  if (const int code = ToMXApi::Surf::AskUVBox(surf, surfBox)) return code;
  if (const int code = ToMXApi::Face::FindUVBox(face, faceBox)) return code;
  // Set before anything is changed, so that the last step can ask which vertices were created
  // since.
  ScopedMark mark;

  SeamCuts u, v;
  bool nearHalf = false;
  if (periodicU) {
    u = TestDirection(*this, surfBox.umin, surfBox.umax, faceBox.umin, faceBox.umax, method,
                      nearHalf);
    // Only the U seam can be concealed. The third argument to ConcealSeam tells it that just the
    // half line is crossed.
    if (conceal == MND_seam_conceal_yes && (u.seam || u.half)) {
      bool moved = false;
      if (ConcealSeam(face, tolerance, u.half && !u.seam, nearHalf, moved) && moved) {
        // The face now lies on a new surface, and the old one is gone.
        MX_SURF_t newSurf = MX_ENTITY_null;
        MX_UVBOX_t newSurfBox{}, newFaceBox{};
        // The values are read into temporaries and taken over together, so the surface and the two
        // boxes never come from different surfaces.
        if (ToMXApi::Face::AskSurf(face, newSurf) == MX_ERROR_none && newSurf != MX_ENTITY_null &&
            ToMXApi::Surf::AskUVBox(newSurf, newSurfBox) == MX_ERROR_none &&
            ToMXApi::Face::FindUVBox(face, newFaceBox) == MX_ERROR_none) {
          surf = newSurf;
          surfBox = newSurfBox;
          faceBox = newFaceBox;
        }
        // Moving the seam may have removed the need for a cut, so the earlier answer is replaced.
        u = TestDirection(*this, surfBox.umin, surfBox.umax, faceBox.umin, faceBox.umax, method,
                          nearHalf);
      }
    }
  }
  // V is tested after U because concealing the U seam can replace the surface and both boxes.
  if (periodicV) {
    bool unused = false;
    v = TestDirection(*this, surfBox.vmin, surfBox.vmax, faceBox.vmin, faceBox.vmax, method,
                      unused);
  }
  const bool splitU = u.seam || u.half;
  const bool splitV = v.seam || v.half;

  int narrowCount = 0;
  // Counting needs the box of the uncut face, so it happens here; the repair waits until the
  // pieces exist. A failed count leaves 0, which skips the repair.
  if ((splitU || splitV) && std::fabs(tolerance) >= kLeastTolerance) {
    int counted = 0;
    if (CountNarrowPieces(face, surf, faceBox, surfBox, u, v, tolerance, counted)) {
      narrowCount = counted;
    }
  }

  std::vector<int> pieces;
  if (splitU) {
    SplitInDirection(pieces, face, true, method);
  } else {
    pieces = {face};
  }
  std::vector<int> finalList;
  // Every piece from the U cuts is cut in V. A whole torus under seam_and_half is opened at the U
  // seam, halved at mid U, and each half is then opened and halved in V, giving four faces.
  if (splitV) {
    for (const int piece : pieces) {
      std::vector<int> cut;
      SplitInDirection(cut, piece, false, method);
      finalList.insert(finalList.end(), cut.begin(), cut.end());
    }
  } else {
    finalList = std::move(pieces);
  }

  if (narrowCount > 0 && finalList.size() > 1) FixNarrowPieces(finalList, surf, tolerance);

  // The count is set only along with an array, so a caller passing just one of the two pointers
  // sees 0, as does one whose allocation fails.
  if (count != nullptr && faces != nullptr && !finalList.empty()) {
    if (ToMXApi::Common::AllocCopy(finalList, *faces) == MX_ERROR_none) {
      *count = static_cast<int>(finalList.size());
    }
  }

  if (IsVersionAtLeast(version, Release(35, 1, 6)) && mark.Exists()) {
    // Asked after the narrow pieces are repaired, so vertices made by that step are included.
    std::vector<MX_ENTITY_t> created;
    if (ToMXApi::Common::AskPMarkEntities(mark.Tag(), MX_CLASS_vertex, &created, nullptr,
                                          nullptr) == MX_ERROR_none) {
      for (const MX_ENTITY_t vertex : created) RemoveNarrowRegionsAtVertex(vertex);
    }
  }
  return 0;
}

// Tells whether [a, b] passes strictly across p0, taken modulo the period, or spans exactly one
// period. With the range 0 to 10, the box 8 to 12 shifts to -2 to 2 and crosses, while 8 to 10
// merely touches the seam and does not.
bool PeriodicFaceSplitter::CrossesSeam(double p0, double p1, double a, double b, bool* near) const {
  const double period = p1 - p0;
  if (near != nullptr) *near = false;
  if (std::fabs((b - a) - period) < kParamEps) return true;
  // The loops below step by the period and would not end if it were zero or negative.
  if (period <= 0.0) return false;
  // Brings b into the range, give or take kParamEps; a moves with it, so the width is kept and a
  // may fall below p0.
  while (b > p1 + kParamEps) {
    a -= period;
    b -= period;
  }
  while (b < p0 - kParamEps) {
    a += period;
    b += period;
  }
  if (!(a < p0 - kParamEps && b > p0 + kParamEps)) return false;
  if (!IsVersionAtLeast(version, Release(30, 0, 1))) return true;
  const double da = std::fabs(a - p0);
  const double db = std::fabs(b - p0);
  // Near means one end reaches less than a hundredth of the period past the line: with period 10,
  // a box shifted to -0.05 to 2 is near because 0.05 < 0.1. It is still a crossing; versions
  // before 30.0.1 never report nearness.
  if ((da >= kParamEps && da < period / 100) || (db >= kParamEps && db < period / 100)) {
    if (near != nullptr) *near = true;
  }
  return true;
}

void PeriodicFaceSplitter::SplitInDirection(std::vector<int>& out, MX_FACE_t piece, bool isU,
                                            int method) {
  out.clear();
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (ToMXApi::Face::AskSurf(piece, surf) != MX_ERROR_none || surf == MX_ENTITY_null ||
      ToMXApi::Surf::AskUVBox(surf, box) != MX_ERROR_none) {
    // A piece whose surface cannot be read is handed back uncut, so it is not lost from the
    // result.
    out.push_back(piece);
    return;
  }
  if (!IsSplitMethod(method)) return;
  const double lo = isU ? box.umin : box.vmin;
  const double hi = isU ? box.umax : box.vmax;
  std::vector<int> first;
  const bool cut = SplitAtParam(piece, lo, isU, first);
  // Under half_if_seam the second cut depends on the first having made edges, not on the box test
  // in TestDirection. SplitAtParam appends, so the results for all the first pieces gather in out.
  if (method == MND_periodic_split_type_seam_and_half ||
      (method == MND_periodic_split_type_half_if_seam && cut)) {
    for (const int face : first) SplitAtParam(face, (lo + hi) / 2, isU, out);
  } else {
    out = std::move(first);
  }
}

// Appends the new faces and then the piece itself, whether or not the cut succeeded, so callers
// keep every face. Returns whether the cut made edges, which can be true with no new face.
bool PeriodicFaceSplitter::SplitAtParam(MX_FACE_t piece, double t, bool isU,
                                        std::vector<int>& out) {
  std::set<int> edgesBefore;
  // Taken before the cut, because RepairSeamEdges has to tell edges the face already had from
  // those just made.
  ToMXApi::Face::AskEdgesSet(piece, edgesBefore);
  ScopedMark mark;
  const MX_FACE_split_at_param_o_t options = MX_FACE_split_at_param_o_defaults;
  KernelIntArray newEdges, newFaces;
  const int code = MX_FACE_split_at_param(piece, t, isU ? MX_DIRECTION_u : MX_DIRECTION_v, &options,
                                          newEdges.CountOut(), newEdges.DataOut(),
                                          newFaces.CountOut(), newFaces.DataOut());
  bool madeEdges = false;
  if (code == MX_ERROR_none) {
    madeEdges = newEdges.size() > 0;
    out.insert(out.end(), newFaces.begin(), newFaces.end());
    // Edges without a new face mean the piece was opened along the line rather than divided, as
    // when a full cylinder is cut at its seam.
    if (madeEdges && newFaces.size() == 0) {
      RepairSeamEdges(piece, t, isU, static_cast<int>(newEdges.size()), newEdges.begin(),
                      edgesBefore);
    }
  } else {
    int lastCode = 0, severity = 0;
    // The last error is matched against this call's code so that an unrelated earlier error does
    // not cause a rollback. Milder errors leave the body as it stands.
    if (ToMXApi::Common::AskThreadLastError(lastCode, severity) == MX_ERROR_none &&
        lastCode == code && severity > 1) {
      mark.RollBack();
    }
  }
  mark.Release();
  out.push_back(piece);
  return madeEdges;
}

// Puts edges that the face had before the cut, and that the cut reported, onto a straight
// parameter line at t. At most two lines are made, one for each direction, and shared by the
// edges. False only when a line cannot be made.
bool PeriodicFaceSplitter::RepairSeamEdges(MX_FACE_t piece, double t, bool isU, int edgeCount,
                                           const int* edges, const std::set<int>& edgesBefore) {
  MX_CURVE_t lineF = MX_ENTITY_null, lineR = MX_ENTITY_null;
  bool attachedF = false, attachedR = false;
  bool ok = true;
  for (int i = 0; i < edgeCount && ok; ++i) {
    const MX_EDGE_t edge = edges[i];
    if (!edgesBefore.contains(edge)) continue;
    double precision = 0.0;
    // Only edges with a precision looser than 5e-9 are moved; the others keep their curves.
    if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none || !(precision > 5e-9)) {
      continue;
    }
    std::vector<int> fins;
    // Two fins would mean that the piece lies on both sides of the edge; only an edge with the
    // piece on one side is handled.
    if (ToMXApi::Edge::AskFinsOnFaceVector(edge, piece, fins) != MX_ERROR_none ||
        fins.size() != 1) {
      continue;
    }
    const MX_FIN_t fin = fins.front();
    bool onSeam = false;
    // A curve that cannot be judged is skipped just like one already on the line, so only curves
    // found to be off it are replaced.
    if (!IsFinCurveOnSeamLine(fin, isU, t, onSeam) || onSeam) continue;

    MX_CURVE_t curve = MX_ENTITY_null;
    bool sense = true;
    MX_INTERVAL_t interval{};
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none ||
        ToMXApi::Fin::FindInterval(fin, interval) != MX_ERROR_none) {
      continue;
    }
    // Samples at 47.5% and 52.5% of the interval, close to the middle and away from the ends: for
    // 0 to 10 they lie at 4.75 and 5.25.
    const double d = (interval.high - interval.low) * 0.475;
    MX_UV_t early{}, late{};
    if (MX_FIN_find_surf_parameters(fin, interval.low + d, &early) != MX_ERROR_none ||
        MX_FIN_find_surf_parameters(fin, interval.high - d, &late) != MX_ERROR_none) {
      continue;
    }
    const bool rising = isU ? late.v > early.v : late.u > early.u;
    // A false sense inverts the direction found from the samples, so a curve along which the free
    // parameter falls, with a false sense, takes the forward line.
    const bool forward = rising == sense;
    bool hasOneFin = false;
    const bool typed = ToMXApi::Edge::IsType3701(edge, hasOneFin) == MX_ERROR_none && hasOneFin;

    MX_CURVE_t& line = forward ? lineF : lineR;
    bool& attached = forward ? attachedF : attachedR;
    if (line == MX_ENTITY_null && !MakeSeamLine(piece, t, isU, forward, line)) {
      ok = false;
      break;
    }
    if (ReplaceEdgeCurveAndRepair(fin, line, precision, false, false, !typed)) attached = true;

    if (attachedF || attachedR) {
      ToMXApi::Edge::VertexPair vertices{};
      if (ToMXApi::Edge::AskVertices(edge, vertices) == MX_ERROR_none) {
        if (vertices[0] != MX_ENTITY_null) {
          RepairEdgeTolerance(vertices[0], 2 * precision, false, true, false);
        }
        // A closed edge has the same vertex at both ends, which is then repaired once.
        if (vertices[1] != MX_ENTITY_null && vertices[1] != vertices[0]) {
          RepairEdgeTolerance(vertices[1], 2 * precision, false, true, false);
        }
      }
    }
  }
  // A line that no edge took would be left behind as orphan geometry; an attached one is in use
  // and must stay. This also runs after a failure, when one line may already exist.
  if (lineF != MX_ENTITY_null && !attachedF) ToMXApi::Common::DeleteEntity(lineF);
  if (lineR != MX_ENTITY_null && !attachedR) ToMXApi::Common::DeleteEntity(lineR);
  return ok;
}

// The return value says whether the curve could be judged, and onSeam holds the answer; callers
// must check both.
bool PeriodicFaceSplitter::IsFinCurveOnSeamLine(MX_FIN_t fin, bool isU, double t, bool& onSeam) {
  onSeam = false;
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Fin::AskCurve(fin, curve) != MX_ERROR_none || curve == MX_ENTITY_null) {
    return false;
  }
  MX_SPCURVE_form_t spcurve{};
  if (MX_SPCURVE_ask(curve, &spcurve) != MX_ERROR_none) return false;
  MX_BCURVE_form_t form{};
  if (MX_BCURVE_ask(spcurve.bcurve, &form) != MX_ERROR_none) return false;
  // Frees the arrays of the form on every return below. It is set up only once the query has
  // succeeded.
  struct FormGuard {
    const MX_BCURVE_form_t& form;
    ~FormGuard() { ToMXApi::Common::FreeBCurveSf(form); }
  } guard{form};
  // Only a plain polyline is examined. Any other curve counts as judged and off the line, even if
  // it happens to run along it.
  if (form.degree != 1 || form.is_rational) return true;

  bool inU = false, inV = false;
  double uPeriod = 0.0, vPeriod = 0.0;
  if (ToMXApi::Surf::AskPeriodsAndRanges(spcurve.surf, inU, inV, uPeriod, vPeriod) !=
      MX_ERROR_none) {
    return false;
  }
  const double period = isU ? (inU ? uPeriod : 0.0) : (inV ? vPeriod : 0.0);
  onSeam = true;
  for (int i = 0; i < form.n_vertices; ++i) {
    double x = form.vertices[i * form.dimension + (isU ? 0 : 1)];
    if (std::fabs(x - t) < kParamEps) continue;
    // Without a period no shift can bring the pole onto the line.
    if (std::fabs(period) < kParamEps) {
      onSeam = false;
      break;
    }
    // One shift by the nearest whole number of periods.
    x -= std::round((x - t) / period) * period;
    // With t = 0 and period 10, a pole at 20 shifts by two periods to 0 and passes, while one at
    // 20.3 leaves 0.3 and fails.
    if (std::fabs(x - t) >= kParamEps) {
      onSeam = false;
      break;
    }
  }
  return true;
}

bool PeriodicFaceSplitter::MakeSeamLine(MX_FACE_t piece, double t, bool isU, bool forward,
                                        MX_CURVE_t& curve) {
  curve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_UVBOX_t box{};
  if (ToMXApi::Face::AskSurf(piece, surf) != MX_ERROR_none || surf == MX_ENTITY_null ||
      ToMXApi::Surf::AskUVBox(surf, box) != MX_ERROR_none) {
    return false;
  }
  // The line spans the whole range of the surface, not just the piece, which lets several edges
  // share it. With t = 0 in U and V from 0 to 5, forward runs from (0, 0) to (0, 5), and the other
  // line runs back.
  MX_UV_t start{}, end{};
  if (isU) {
    start = {t, forward ? box.vmin : box.vmax};
    end = {t, forward ? box.vmax : box.vmin};
  } else {
    start = {forward ? box.umin : box.umax, t};
    end = {forward ? box.umax : box.umin, t};
  }
  if (!MakeSPCurveLine(start, end, surf, curve, false)) curve = MX_ENTITY_null;
  return curve != MX_ENTITY_null;
}

// Measures the gap from the vertex to the nearest edge of its faces that does not meet it, and
// removes spikes there when the gap is narrow. If anything cannot be read, nothing is changed.
void PeriodicFaceSplitter::RemoveNarrowRegionsAtVertex(MX_VERTEX_t vertex) {
  std::set<int> vertexEdges;
  std::vector<int> faces, faceEdges;
  if (ToMXApi::Vertex::AskEdgesSet(vertex, vertexEdges) != MX_ERROR_none ||
      ToMXApi::Vertex::AskFacesVector(vertex, faces) != MX_ERROR_none ||
      ToMXApi::Face::AskEdgesOfFacesVector(faces, faceEdges) != MX_ERROR_none) {
    return;
  }
  std::vector<int> kept;
  for (const int edge : faceEdges) {
    // Edges at the vertex are at distance zero and would hide the gap being measured.
    if (!vertexEdges.contains(edge)) kept.push_back(edge);
  }
  if (kept.empty()) return;

  MX_VECTOR_t position{};
  double vertexPrecision = 0.0;
  if (ToMXApi::Vertex::AskPrecisionAndPosition(vertex, position, vertexPrecision) !=
      MX_ERROR_none) {
    return;
  }
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeArrayVector(kept, position, nearest) != MX_ERROR_none) return;
  const double d = nearest.distance;
  double nearPrecision = 0.0;
  // A sub-entity means the nearest point is a vertex of the edge, whose own precision then
  // applies. If the query fails, the precision stays 0.
  if (nearest.end.sub_entity != MX_ENTITY_null) {
    ToMXApi::Vertex::AskPrecision(nearest.end.sub_entity, nearPrecision);
  } else {
    ToMXApi::Edge::AskPrecision(nearest.end.entity, nearPrecision);
  }
  // Narrow if the gap is below twice the tolerance or within the reach of the precisions: a
  // tolerance of 0.01 makes a gap of 0.015 narrow, but not one of 0.02. With a tolerance of 0 the
  // precisions alone decide.
  const bool narrow =
      2 * tolerance > d || vertexPrecision > d || nearPrecision + vertexPrecision > d;
  if (!narrow) return;

  FaceNarrowFeatureManager manager(faces, tolerance, 0.25, version);
  manager.findSpikes = true;
  manager.findSlivers = false;
  if (manager.Find() != kNarrowFailure) manager.RemoveRegions();
}

}  // namespace mendrix
