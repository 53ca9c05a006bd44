/*
 * Closes the gap between two edges that meet at a vertex. Zip first surveys each edge into a Bank
 * of one Gap, then tests the pair and settles the face between them, all by asking questions of
 * the model. Close then picks the operation from three facts: which edges are free, whether they
 * share both ends, and what is said to lie between them. Some choices also depend on the behaviour
 * version carried in the Gap. Codes from the kernel go up to the caller as they are, except where
 * a step has its own code for the case.
 */
#include "kernel/edge/zip.h"

#include <array>

#include <vormel/entity.h>
#include <vormel/euler.h>
#include <vormel/topology.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/loops/face_split_at_vertices.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/deletion.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/vertex/edges.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// Each gate holds from its release on, and is asked about the version handed to Zip, not about a
// global setting.
bool ChoosesFirstFinByFace(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool DeletesFacelessEdges(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
bool ZipsClosedEdges(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool RefusesAnySeam(int version) { return IsVersionAtLeast(version, Release(30, 1, 2)); }
bool DeletesLastFace(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }
bool GluesTolerantEdgesOnly(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
bool DeletesGluedNominal(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }
bool GluesWithoutCommonFace(int version) { return IsVersionAtLeast(version, Release(34, 0, 4)); }

// One of the two edges.
struct Bank {
  MX_EDGE_t edge = MX_ENTITY_null;
  bool isSeam = false;  // one face lies on both sides
  bool isFree = false;  // it has one fin
  VertexPair ends{};
  std::array<MX_FACE_t, 2> faces{};  // the second is 0 for a free edge

  bool IsClosed() const {
    return ends[0] == MX_ENTITY_null || ends[1] == MX_ENTITY_null || ends[0] == ends[1];
  }
  // Two ring edges count as meeting, at their null vertices.
  bool EndsAt(MX_VERTEX_t vertex) const { return ends[0] == vertex || ends[1] == vertex; }
  // The null test matters because a free edge keeps 0 as its second face. With faces {5, 0} on
  // both banks, face 5 matches and 0 does not, so SettleFace finds 5. If 0 matched too, both sides
  // would seem common and no face would be found.
  bool Borders(MX_FACE_t face) const {
    return face != MX_ENTITY_null && (faces[0] == face || faces[1] == face);
  }
};

// The two edges, and the face between them.
struct Gap {
  Bank first;
  Bank second;
  int version = kCurrentBehaviour;
  FaceNarrowness between = FaceNarrowness::kUnclassified;
  MX_FACE_t face = MX_ENTITY_null;

  bool RunsSameWay() const {
    return first.ends[0] == second.ends[0] || first.ends[1] == second.ends[1];
  }
  // The second pair is swapped when the edges run opposite ways: {1, 2} and {2, 1} agree at
  // neither position, so {1, 2} is compared with {1, 2} and both ends are shared.
  bool SharesBothEnds() const {
    return first.ends == (RunsSameWay() ? second.ends : VertexPair{second.ends[1], second.ends[0]});
  }
  bool BothFree() const { return first.isFree && second.isFree; }
  // An unclassified gap between free edges is glued as well; only kNarrow sends such a pair on to
  // a deletion.
  bool IsToBeGlued() const { return BothFree() && between != FaceNarrowness::kNarrow; }
};

// Whether the edge is free must be known before its faces are asked for, since it decides between
// the query for one face and that for two.
int Survey(Bank& bank) {
  if (const int code = IsLaminar(bank.edge, bank.isSeam)) return code;
  if (const int code = IsType3701(bank.edge, bank.isFree)) return code;
  if (const int code = AskVertices(bank.edge, bank.ends)) return code;
  return bank.isFree ? AskOnlyFace(bank.edge, bank.faces[0])
                     : AskTwoFaces(bank.edge, bank.faces[0], bank.faces[1]);
}

bool EdgesQualify(const Gap& gap) {
  const int seams = int{gap.first.isSeam} + int{gap.second.isSeam};
  // Two seams are refused at every version, a single one only from the gate's release on.
  if (seams == 2 || (seams == 1 && RefusesAnySeam(gap.version))) return false;
  if (!gap.second.EndsAt(gap.first.ends[0]) && !gap.second.EndsAt(gap.first.ends[1])) return false;
  if (gap.first.IsClosed() != gap.second.IsClosed()) return false;
  return !gap.first.IsClosed() || ZipsClosedEdges(gap.version);
}

// Checks a face that was given, or finds the one face that the edges have in common.
bool SettleFace(Gap& gap) {
  if (gap.face != MX_ENTITY_null)
    return gap.first.Borders(gap.face) && gap.second.Borders(gap.face);
  const auto [left, right] = gap.first.faces;
  // Exactly one side of the first edge must border the second. If both do, the choice is
  // ambiguous, and if neither does, there is no common face.
  if (gap.second.Borders(left) != gap.second.Borders(right)) {
    gap.face = gap.second.Borders(left) ? left : right;
    return true;
  }
  // Gluing can go on with a null face because Glue hands over only the edges; the other operations
  // need the face.
  return gap.IsToBeGlued() && GluesWithoutCommonFace(gap.version);
}

int Glue(const Gap& gap) {
  return GlueLaminarEdges(gap.first.edge, gap.second.edge,
                          {.sameDirection = gap.RunsSameWay(),
                           .requireTolerant = GluesTolerantEdgesOnly(gap.version),
                           .deleteNominal = DeletesGluedNominal(gap.version)});
}

int DeleteIfFaceless(MX_EDGE_t edge) {
  bool exists = false;
  AskFlag(MX_ENTITY_is, edge, exists);
  int faces = 0;
  // Deleting the face may have taken the edge along, so existence is tested before the faces are
  // counted. An edge that is gone, or whose faces cannot be counted, is passed over as a success.
  return exists && CountFaces(edge, faces) == MX_ERROR_none && faces == 0 ? Delete(edge)
                                                                          : MX_ERROR_none;
}

int DeleteWholeFace(const Gap& gap) {
  const bool lastFaceToo = DeletesLastFace(gap.version);
  const int code = Face::DeleteFromBody(gap.face, {.lastFaceToo = lastFaceToo});
  // The edges are tidied up here only between two releases: at 30.0.0 the last face is not
  // included and faceless edges are deleted, at 27.0.0 neither happens, and from 31.0.0 the face
  // deletion is left to do it all.
  if (code != MX_ERROR_none || lastFaceToo || !DeletesFacelessEdges(gap.version)) return code;
  if (const int failure = DeleteIfFaceless(gap.first.edge)) return failure;
  return DeleteIfFaceless(gap.second.edge);
}

// The bank's fin on the face; without `byFace` a two-fin edge always gives its negative fin.
int AskFinTowards(const Bank& bank, MX_FACE_t face, bool byFace, MX_FIN_t& fin) {
  bool positive = false;
  if (bank.isFree) return AskOnlyFinSense(bank.edge, fin, positive);
  MX_FIN_t positiveFin = MX_ENTITY_null;
  if (const int code = AskTwoFinsSenses(bank.edge, positiveFin, fin)) return code;
  MX_FACE_t positiveFace = MX_ENTITY_null;
  if (const int code = MX_FIN_ask_face(positiveFin, &positiveFace)) return code;
  // The output already holds the negative fin, and gives way only when the positive one lies on
  // the face.
  if (byFace && positiveFace == face) fin = positiveFin;
  return MX_ERROR_none;
}

// Pinches the corner between the two edges off their face and deletes it.
int DeleteCornerOfFace(const Gap& gap) {
  MX_FIN_t first = MX_ENTITY_null;
  MX_FIN_t second = MX_ENTITY_null;
  if (const int code =
          AskFinTowards(gap.first, gap.face, ChoosesFirstFinByFace(gap.version), first))
    return code;
  if (const int code = AskFinTowards(gap.second, gap.face, /*byFace=*/true, second)) return code;
  MX_FIN_t beforeFirst = MX_ENTITY_null;
  MX_FIN_t beforeSecond = MX_ENTITY_null;
  if (const int code = MX_FIN_ask_previous_in_loop(first, &beforeFirst)) return code;
  if (const int code = MX_FIN_ask_previous_in_loop(second, &beforeSecond)) return code;

  const bool firstLeads = beforeSecond == first;
  const bool secondLeads = beforeFirst == second;
  // Both are true when the loop consists of just these two fins, and neither is when they are not
  // neighbours. No corner can be cut off in either case.
  if (firstLeads == secondLeads) return MX_ERROR_unsuitable_entity;
  // In a loop 7, 8, 9, 4 with first 8 and second 9, the fin before second is 8, so first leads.
  // The split then runs from 7, the fin before the pair, to 9, its last.
  const MX_FIN_t beforeCorner = firstLeads ? beforeFirst : beforeSecond;
  const MX_FIN_t lastOfCorner = firstLeads ? second : first;
  MX_FACE_t corner = MX_ENTITY_null;
  if (!SplitFaceAtVertices(beforeCorner, lastOfCorner, /*tolerance=*/0.0, corner))
    return MX_ERROR_unsuitable_entity;
  return Face::DeleteFromBody(corner, {});
}

// At a vertex of only these two edges they follow each other in two loops, and the kernel closes
// that of the first edge's positive fin.
int TurnFirstEdgeTowardsFace(const Gap& gap) {
  MX_FIN_t fin = MX_ENTITY_null;
  if (AskFinOnFaceRaw(gap.first.edge, gap.face, fin) != MX_ERROR_none)
    return MX_ERROR_no_unique_answer;
  bool positive = false;
  if (const int code = AskFlag(MX_FIN_is_positive, fin, positive)) return code;
  // The ends stored in the Bank are not read again after a reversal, so CloseZip has to pick the
  // shared vertex before it comes here.
  return positive ? MX_ERROR_none : Reverse(gap.first.edge);
}

int CloseZip(const Gap& gap) {
  const MX_VERTEX_t shared = gap.first.ends[gap.second.EndsAt(gap.first.ends[0]) ? 0 : 1];
  int edgesAtVertex = 0;
  if (const int code = Vertex::CountOrientedEdges(shared, edgesAtVertex)) return code;
  if (edgesAtVertex <= 2) {
    if (const int code = TurnFirstEdgeTowardsFace(gap)) return code;
  }
  return EulerCloseZip(gap.first.edge, gap.second.edge);
}

int Close(const Gap& gap) {
  // Gluing comes first because it is the one branch that may have no face. After it, kNotNarrow
  // means that an edge is not free, and there is nothing between them to remove.
  if (gap.IsToBeGlued()) return Glue(gap);
  if (gap.between == FaceNarrowness::kNotNarrow) return MX_ERROR_unsuitable_entity;
  if (gap.SharesBothEnds()) {
    if (gap.BothFree()) return DeleteWholeFace(gap);
    // The unslit is given an edge that is not free; when neither is free, the first serves.
    return MX_FACE_euler_unslit(gap.face, gap.first.isFree ? gap.second.edge : gap.first.edge);
  }
  return gap.first.isFree || gap.second.isFree ? DeleteCornerOfFace(gap) : CloseZip(gap);
}

}  // namespace

int Zip(MX_EDGE_t first, MX_EDGE_t second, int version, MX_FACE_t face, FaceNarrowness between,
        bool underMark) {
  Gap gap{
      .first = {first}, .second = {second}, .version = version, .between = between, .face = face};
  if (const int code = Survey(gap.first)) return code;
  if (const int code = Survey(gap.second)) return code;
  // EdgesQualify runs first, and SettleFace may fill in the face that Close relies on.
  if (!EdgesQualify(gap) || !SettleFace(gap)) return MX_ERROR_unsuitable_entity;

  // The mark is set only now, as the checks before it leave nothing to roll back.
  ScopedMark mark(underMark);
  if (underMark && !mark.Exists()) return MX_ERROR_internal_failure;
  return mark.RollBackOnError(Close(gap));
}

}  // namespace mendrix::ToMXApi::Edge
