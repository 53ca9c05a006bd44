// Where the loop of a sheet face comes back onto itself: the loop split at a spike into two sheets
// sewn together again, or the face cut at the contact into two sheets.

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <vormel/entity.h>
#include <vormel/precision.h>
#include <vormel/sewing.h>
#include <vormel/sheets.h>

#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/bodyheal/features/loop_feature_remover.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/bodyheal/sheets/trim_sheet.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/kw/body.h"
#include "core/smallent/spikes/legacy_spike_finder.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/sewing.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/intersection.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// Fins whose edges come closer than this many times their summed precisions cross.
constexpr double kCrossingPrecisions = 3.0;
// A contact this close to a fin's vertex beyond its precision is at the vertex.
constexpr double kAtVertexSlack = 5e-9;
// The faces rebuilt after a cut are remade at this tolerance.
constexpr double kRebuildTolerance = 1e-6;
// Goes into o_t_version of the options that SplitAtFinContact passes to MX_VERTEX_optimise, and
// must match the fields filled in there.
constexpr int kOptimiseLayout = 2;

// A precision that cannot be read counts as 0, so the contact tests then rest on the other
// precision or the slack alone.
double VertexPrecision(MX_VERTEX_t vertex) {
  double precision = 0.0;
  if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none) precision = 0.0;
  return precision;
}

bool IsVertexOf(MX_ENTITY_t entity, MX_EDGE_t edge) {
  ToMXApi::Edge::VertexPair ends{};
  // The null test has to come first: a ring has no vertices, and a null entity would otherwise
  // match its null ends.
  return entity != MX_ENTITY_null && ToMXApi::Edge::AskVertices(edge, ends) == MX_ERROR_none &&
         (entity == ends[0] || entity == ends[1]);
}

// The fins from `start` on, up to and including the first that ends at `vertex`.
bool ChainToVertex(MX_FIN_t start, MX_VERTEX_t vertex, std::vector<int>& chain) {
  MX_FIN_t fin = start;
  do {
    chain.push_back(fin);
    std::array<MX_VERTEX_t, 2> ends{};
    if (!GetFinVertices(fin, ends)) return false;
    // The test follows the push, so the fin that reaches the vertex is part of the chain. In a
    // loop v1-v2, v2-v3, v3-v1, starting at the first fin and looking for v3 gives the first two
    // fins. A full turn without a match gives false, with the whole loop in the chain.
    if (ends[1] == vertex) return true;
    if (ToMXApi::Fin::AskNextInLoop(fin, fin) != MX_ERROR_none) return false;
  } while (fin != start);
  return false;
}

// The next fin starts where this one ends, so this finds the edge that leaves a fin's end vertex.
// Null stands for a failure of either query.
MX_EDGE_t EdgeOfNextFin(MX_FIN_t fin) {
  MX_FIN_t next = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
  if (ToMXApi::Fin::AskNextInLoop(fin, next) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(next, edge) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  return edge;
}

}  // namespace

// Goes through the other fins of the loop and acts on the first that touches or crosses this one.
// The outcome of that one repair is the answer; later fins are not tried, even if it fails.
bool SheetFaceCleaner::RemoveFinFeatures(MX_FIN_t fin) {
  std::vector<int> others;
  if (!CollectOtherLoopFins(fin, others) || others.empty()) return false;
  for (const MX_FIN_t other : others) {
    MX_VECTOR_t point{};
    bool touch = false;
    bool crossing = false;
    FindFinContact(fin, other, point, touch, crossing);
    if (!touch && !crossing) continue;
    bool isSpike = false;
    double width = 0.0;
    // A spike is split along its two sides only if these run close together over their full
    // length: the first vertices of the two edges, and likewise the second ones, must be less than
    // tolerance_ apart. Any other contact, including a spike whose ends do not pair up, goes to
    // SplitAtFinContact.
    if (ClassifySpikeAtFin(fin, other, tolerance_, isSpike, width) == MX_ERROR_none && isSpike) {
      MX_EDGE_t first = MX_ENTITY_null;
      MX_EDGE_t second = MX_ENTITY_null;
      ToMXApi::Edge::VertexPair a{};
      ToMXApi::Edge::VertexPair b{};
      MX_VECTOR_t positions[4]{};
      if (ToMXApi::Fin::AskEdge(fin, first) == MX_ERROR_none &&
          ToMXApi::Fin::AskEdge(other, second) == MX_ERROR_none &&
          ToMXApi::Edge::AskVertices(first, a) == MX_ERROR_none &&
          ToMXApi::Edge::AskVertices(second, b) == MX_ERROR_none &&
          GetVertexPosition(a[0], positions[0]) && GetVertexPosition(a[1], positions[1]) &&
          GetVertexPosition(b[0], positions[2]) && GetVertexPosition(b[1], positions[3]) &&
          Distance(positions[0], positions[2]) < tolerance_ &&
          Distance(positions[1], positions[3]) < tolerance_) {
        return SplitLoopAtSpike(fin, other) == MX_ERROR_none;
      }
    }
    return SplitAtFinContact(fin, other, point, crossing);
  }
  return false;
}

// Looks for a contact in three steps: a vertex of one fin on the edge of the other, a single
// meeting of the two curves, and last the closest approach of the edges. The first sets touch, the
// other two set crossing. The point has a meaning only when one of the flags is true.
void SheetFaceCleaner::FindFinContact(MX_FIN_t first, MX_FIN_t second, MX_VECTOR_t& point,
                                      bool& touch, bool& crossing) {
  touch = false;
  crossing = false;
  std::array<MX_VERTEX_t, 2> firstEnds{};
  std::array<MX_VERTEX_t, 2> secondEnds{};
  if (GetFinVertices(first, firstEnds) && GetFinVertices(second, secondEnds)) {
    const std::pair<MX_FIN_t, MX_VERTEX_t> tests[] = {{first, secondEnds[0]},
                                                      {first, secondEnds[1]},
                                                      {second, firstEnds[0]},
                                                      {second, firstEnds[1]}};
    for (const auto& [fin, vertex] : tests) {
      // The answer can also be -1 for a failed query, so it is compared with 1 and not used as a
      // truth value.
      if (VertexTouchesFinEdge(fin, vertex) == 1) {
        touch = GetVertexPosition(vertex, point);
        if (touch) return;
      }
    }
  }
  MX_CURVE_t firstCurve = MX_ENTITY_null;
  MX_CURVE_t secondCurve = MX_ENTITY_null;
  GetFinCurve(first, firstCurve);
  GetFinCurve(second, secondCurve);
  MX_INTERVAL_t firstInterval{};
  MX_INTERVAL_t secondInterval{};
  std::vector<MX_VECTOR_t> positions;
  std::vector<MX_MEETING_t> kinds;
  if (!AskFinOrEdgeInterval(first, firstInterval) ||
      !AskFinOrEdgeInterval(second, secondInterval) ||
      ToMXApi::Curve::IntersectCurvePoints(firstCurve, firstInterval, secondCurve, secondInterval,
                                           positions, kinds) != MX_ERROR_none) {
    return;
  }
  // A single meeting settles the matter: if it is neither a crossing nor a tangent one, no contact
  // is reported. None or several meetings fall through to the distance test below.
  if (positions.size() == 1) {
    if (!kinds.empty() && (kinds[0] == MX_MEETING_crossing || kinds[0] == MX_MEETING_tangent)) {
      crossing = true;
      point = positions[0];
    }
    return;
  }
  MX_EDGE_t firstEdge = MX_ENTITY_null;
  MX_EDGE_t secondEdge = MX_ENTITY_null;
  double p1 = 0.0;
  double p2 = 0.0;
  MX_RANGE_pair_record_t nearest{};
  if (ToMXApi::Fin::AskEdge(first, firstEdge) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(second, secondEdge) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(firstEdge, p1) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(secondEdge, p2) != MX_ERROR_none ||
      ToMXApi::Topol::Range(firstEdge, secondEdge, nearest) != MX_ERROR_none) {
    return;
  }
  // With precisions of 1e-5 and 3e-5 the limit is 1.2e-4, and the point lies three quarters of the
  // way towards the first edge. The strict comparison also guards the division: if both precisions
  // are 0, no distance is below the limit.
  if (nearest.distance < kCrossingPrecisions * (p1 + p2)) {
    crossing = true;
    // Nearer the edge whose precision is the smaller.
    point = (nearest.ends[0].position * p2 + nearest.ends[1].position * p1) / (p1 + p2);
  }
}

// Gives 1 for a touch, 0 for none and -1 when a query fails. The reach is that of whatever lies
// nearest, the edge's own vertex or the edge itself. A vertex of precision 1e-5 beside an edge of
// 2e-5 touches up to a distance of 3e-5.
int SheetFaceCleaner::VertexTouchesFinEdge(MX_FIN_t fin, MX_VERTEX_t vertex) {
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_VECTOR_t position{};
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none || !GetVertexPosition(vertex, position) ||
      ToMXApi::Topol::RangeVector(edge, position, nearest, 0.0) != MX_ERROR_none) {
    return -1;
  }
  double reach = 0.0;
  if (IsVertexOf(nearest.end.sub_entity, edge)) {
    reach = VertexPrecision(nearest.end.sub_entity);
  } else if (ToMXApi::Edge::AskPrecision(edge, reach) != MX_ERROR_none) {
    return -1;
  }
  return nearest.distance <= VertexPrecision(vertex) + reach ? 1 : 0;
}

// Cuts the loop into two chains at the spike, makes a trimmed sheet from each and sews them into
// one body, which becomes the result. The face's own body is not edited here, so a failure only
// has to delete the new sheets.
int SheetFaceCleaner::SplitLoopAtSpike(MX_FIN_t first, MX_FIN_t second) {
  std::array<MX_VERTEX_t, 2> firstEnds{};
  std::array<MX_VERTEX_t, 2> secondEnds{};
  std::vector<int> chainA;
  std::vector<int> chainB;
  MX_LOOP_t loop = MX_ENTITY_null;
  std::vector<int> loopFins;
  // Each chain runs from one fin to the start of the other, and together they must use up the
  // loop. With fins f0 to f4, first f0 and second f3, the chains are f0 to f2 and f3 to f4, and 3
  // + 2 matches the 5 fins. A different sum means that fins were missed or taken twice, and
  // nothing is made.
  if (!GetFinVertices(first, firstEnds) || !GetFinVertices(second, secondEnds) ||
      !ChainToVertex(first, secondEnds[0], chainA) ||
      !ChainToVertex(second, firstEnds[0], chainB) ||
      ToMXApi::Fin::AskLoop(first, loop) != MX_ERROR_none ||
      ToMXApi::Loop::AskFinsVector(loop, loopFins) != MX_ERROR_none ||
      chainA.size() + chainB.size() != loopFins.size()) {
    return -1;
  }
  bool directionA = true;
  bool directionB = true;
  CheckLoopDirection(chainA, directionA);
  CheckLoopDirection(chainB, directionB);

  const auto makeSheet = [&](const std::vector<int>& chain, bool direction, MX_BODY_t& sheet) {
    MakeTrimSheet maker(version_, chain, tolerance_, !direction);
    int status = MX_SHEET_valid;
    std::vector<TrackRecord> tracks;
    const int code = maker.Make(sheet, status, tracks);
    // Records of a sheet that failed are dropped, and none are kept unless tracking is on.
    if (code == MX_ERROR_none && tracking_) {
      trackRecords_.insert(trackRecords_.end(), tracks.begin(), tracks.end());
    }
    return code;
  };
  MX_BODY_t sheetA = MX_ENTITY_null;
  MX_BODY_t sheetB = MX_ENTITY_null;
  int code = makeSheet(chainA, directionA, sheetA);
  if (code != MX_ERROR_none) return code;
  code = makeSheet(chainB, directionB, sheetB);
  if (code != MX_ERROR_none) {
    // The first sheet is not held by any member yet, so it has to be deleted here when the second
    // cannot be made.
    ToMXApi::Common::DeleteEntity(sheetA);
    return code;
  }
  std::vector<int> sewn;
  code = SewSheets({sheetA, sheetB}, sewn);
  if (code != MX_ERROR_none) {
    ToMXApi::Common::DeleteEntity(sheetA);
    ToMXApi::Common::DeleteEntity(sheetB);
    return code;
  }
  // One body means that both sheets were sewn together, because SewSheets also hands back those
  // that were not. It is kept only while there are no results yet; otherwise the new bodies are
  // deleted below and -1 is returned.
  if (sewn.size() == 1) {
    if (resultBodies_.empty()) {
      resultBodies_.push_back(sewn.front());
      return MX_ERROR_none;
    }
    DebugTrace("Unexpected bodies - Error\n");
  }
  for (const MX_BODY_t body : sewn) ToMXApi::Common::DeleteEntity(body);
  return -1;
}

// The output holds the sewn bodies followed by the unsewn ones, so the caller owns them all and
// can judge success by their number: two sheets that did not join come back as two entries. On an
// error the list stays empty.
int SheetFaceCleaner::SewSheets(const std::vector<int>& bodies, std::vector<int>& sewnBodies) {
  sewnBodies.clear();
  std::vector<int> sewn;
  std::vector<int> unsewn;
  const int code = ToMXApi::Body::SewBodiesWithTolerance(bodies, tolerance_, MX_SEW_TYPE_keep,
                                                         MX_SEW_DUPLICATES_keep, sewn, unsewn);
  if (code == MX_ERROR_none) {
    sewnBodies = sewn;
    sewnBodies.insert(sewnBodies.end(), unsewn.begin(), unsewn.end());
  }
  return code;
}

// Cuts the sheet in two at the contact. Both fins get a vertex there, the body is copied, and the
// original and the copy each collapse the opposite half of the loop, so that each keeps the part
// the other lost. On success the two bodies replace resultBodies_.
bool SheetFaceCleaner::SplitAtFinContact(MX_FIN_t first, MX_FIN_t second, const MX_VECTOR_t& point,
                                         bool crossing) {
  resultFlags_.clear();
  MX_VERTEX_t vertexA = MX_ENTITY_null;
  MX_VERTEX_t vertexB = MX_ENTITY_null;
  MX_EDGE_t edgeA = MX_ENTITY_null;
  MX_EDGE_t edgeB = MX_ENTITY_null;
  // The vertices are made before the body is copied, so that the copy has the same split edges and
  // its halves can be found from them.
  if (VertexAtContact(first, point, crossing, vertexA, edgeA) != 1 ||
      VertexAtContact(second, point, crossing, vertexB, edgeB) != 1) {
    return false;
  }
  double precisionA = 0.0;
  double precisionB = 0.0;
  ToMXApi::Edge::AskPrecision(edgeA, precisionA);
  ToMXApi::Edge::AskPrecision(edgeB, precisionB);
  // The optimisation may raise a vertex's precision no further than the larger precision of the
  // two edges at the contact.
  MX_VERTEX_optimise_o_t optimise{.o_t_version = kOptimiseLayout,
                                  .max_precision = std::max(precisionA, precisionB),
                                  .limit = MX_VERTEX_LIMIT_none,
                                  .behaviour = MX_BEHAVE_current};
  KernelOptionDefaults::FillOptimiseOptions(optimise);
  for (const MX_VERTEX_t vertex : {vertexA, vertexB}) {
    MX_VERTEX_OPTIMISE_t outcome{};
    double achievable = 0.0;
    MX_VERTEX_optimise(vertex, &optimise, &outcome, &achievable);
  }

  // The copy's edges have tags of their own. Identifiers are the same in the copy, so they lead
  // from an edge of the original to its counterpart.
  int identA = 0;
  int identB = 0;
  MX_ENTITY_ask_identifier(edgeA, &identA);
  MX_ENTITY_ask_identifier(edgeB, &identB);
  // The mark comes after the imprints and the optimisation. A rollback below undoes the copy and
  // the collapses but leaves the vertices made at the contact.
  ScopedMark mark;
  MX_BODY_t copy = MX_ENTITY_null;
  MX_ENTITY_t copyA = MX_ENTITY_null;
  MX_ENTITY_t copyB = MX_ENTITY_null;
  MX_FIN_t finA = MX_ENTITY_null;
  MX_FIN_t finB = MX_ENTITY_null;
  MX_FIN_t copyFinA = MX_ENTITY_null;
  MX_FIN_t copyFinB = MX_ENTITY_null;
  // The two collapses run in opposite directions. In a loop A, p, B, q the original collapses A
  // and p and keeps B and q, while the copy collapses B and q and keeps A and p. The same
  // direction in both would give the same half twice.
  if (ToMXApi::Common::CopyEntity(body_, copy) != MX_ERROR_none ||
      MX_PART_find_entity_by_ident(copy, MX_CLASS_edge, identA, &copyA) != MX_ERROR_none ||
      MX_PART_find_entity_by_ident(copy, MX_CLASS_edge, identB, &copyB) != MX_ERROR_none ||
      ToMXApi::Edge::AskFirstFin(edgeA, finA) != MX_ERROR_none ||
      ToMXApi::Edge::AskFirstFin(edgeB, finB) != MX_ERROR_none ||
      ToMXApi::Edge::AskFirstFin(copyA, copyFinA) != MX_ERROR_none ||
      ToMXApi::Edge::AskFirstFin(copyB, copyFinB) != MX_ERROR_none ||
      CollapseFinsBetween(finA, finB) != MX_ERROR_none ||
      CollapseFinsBetween(copyFinB, copyFinA) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }

  MX_BODY_t out1 = MX_ENTITY_null;
  MX_BODY_t out2 = MX_ENTITY_null;
  // At most one of the two bodies is rebuilt: the copy is checked only if the original was not. A
  // rebuild can give a new body, and the one it replaces is deleted only if the tags differ.
  bool flag1 = RebuildBodyAtFaceFault(body_, out1, kRebuildTolerance) == 1;
  bool flag2 = false;
  if (flag1) {
    if (out1 != body_) ToMXApi::Common::DeleteEntity(body_);
    out2 = copy;
  } else {
    out1 = body_;
    flag2 = RebuildBodyAtFaceFault(copy, out2, kRebuildTolerance) == 1;
    if (flag2) {
      if (out2 != copy) ToMXApi::Common::DeleteEntity(copy);
    } else {
      out2 = copy;
    }
  }
  // Needs both bodies in their final form, so it follows the rebuilds. If it fails, the rollback
  // takes back the rebuilds and deletions as well.
  if (!OrientFaces(out1, out2, flag1, flag2)) {
    mark.RollBack();
    return false;
  }
  for (const MX_BODY_t body : resultBodies_) {
    // An earlier result may be one of the two new ones, so it is compared with both before it is
    // deleted.
    if (body != out1 && body != out2) ToMXApi::Common::DeleteEntity(body);
  }
  resultBodies_ = {out1, out2};
  // The flags stand in the order of resultBodies_ and exactly one is true, for the body that was
  // rebuilt. If neither was, the list stays empty from the clear at the start.
  if (flag1 || flag2) resultFlags_ = {flag1, !flag1};
  return true;
}

// Finds or makes the vertex of a fin at the contact, together with the edge whose fin leaves that
// vertex along the loop. CollapseFinsBetween relies on this pairing, since it starts and stops at
// fins that begin at the contact. Returns 1 on success and 0 otherwise.
int SheetFaceCleaner::VertexAtContact(MX_FIN_t fin, const MX_VECTOR_t& point, bool crossing,
                                      MX_VERTEX_t& vertex, MX_EDGE_t& edge) {
  MX_EDGE_t finEdge = MX_ENTITY_null;
  std::array<MX_VERTEX_t, 2> ends{};
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
  if (ToMXApi::Fin::AskEdge(fin, finEdge) != MX_ERROR_none || !GetFinVertices(fin, ends) ||
      !GetVertexPosition(ends[0], start) || !GetVertexPosition(ends[1], end)) {
    return 0;
  }
  // An existing vertex is used before the edge is split, so no tiny edge arises beside it. With a
  // precision of 1e-8, a contact up to 1.5e-8 away counts as at the vertex.
  if (Distance(start, point) <= VertexPrecision(ends[0]) + kAtVertexSlack) {
    vertex = ends[0];
    edge = finEdge;
    return 1;
  }
  if (Distance(end, point) <= VertexPrecision(ends[1]) + kAtVertexSlack) {
    vertex = ends[1];
    edge = EdgeOfNextFin(fin);
    return edge != MX_ENTITY_null ? 1 : 0;
  }
  MX_VECTOR_t imprint = point;
  // The point of a touch is a vertex of one of the two fins and may lie slightly off this edge, so
  // the nearest place on the edge is used. That place can be an end of the edge, and then no split
  // is needed. A crossing point is taken as it is.
  if (!crossing) {
    MX_RANGE_record_t nearest{};
    if (ToMXApi::Topol::RangeVector(finEdge, point, nearest, 0.0) != MX_ERROR_none) return 0;
    if (IsVertexOf(nearest.end.sub_entity, finEdge)) {
      vertex = nearest.end.sub_entity;
      edge = vertex == ends[0] ? finEdge : EdgeOfNextFin(fin);
      return edge != MX_ENTITY_null ? 1 : 0;
    }
    imprint = nearest.end.position;
  }
  MX_POINT_t made = MX_ENTITY_null;
  if (ToMXApi::Common::CreatePoint(imprint, made) != MX_ERROR_none) return 0;
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (ToMXApi::Edge::ImprintPointRaw(finEdge, made, newVertex, newEdge) != MX_ERROR_none) {
    // Without a vertex to own it, the point made above has to be deleted here.
    ToMXApi::Common::DeleteEntity(made);
    return 0;
  }
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  ToMXApi::Fin::IsPositive(fin, positive);
  vertex = newVertex;
  // After the split, finEdge keeps the part before the new vertex in the edge's own direction and
  // newEdge has the part after it. A positive fin runs in that direction and so leaves the vertex
  // along newEdge; a negative one leaves it along finEdge.
  edge = positive ? newEdge : finEdge;
  return 1;
}

// Shrinks the fins from `from` up to, but not including, `to` into one vertex. With fins v1-v2 and
// v2-v3 before `to`, v2 goes into v1, the second fin then starts at v1, and v3 follows, so `to`
// begins at v1. If both fins are the same, nothing is merged and the result is success.
int SheetFaceCleaner::CollapseFinsBetween(MX_FIN_t from, MX_FIN_t to) {
  MX_FACE_t face = MX_ENTITY_null;
  int loops = 0;
  if (ToMXApi::Fin::AskFace(from, face) != MX_ERROR_none ||
      ToMXApi::Face::CountLoops(face, loops) != MX_ERROR_none) {
    return MX_ERROR_failed;
  }
  // A face with further loops is refused before any merge, as collapsing part of one loop does not
  // say on which side the others belong.
  if (loops > 1) return -1;
  MX_VERTEX_t lastStart = MX_ENTITY_null;
  bool lastWasRing = false;
  for (MX_FIN_t fin = from; fin != to;) {
    MX_FIN_t next = MX_ENTITY_null;
    MX_EDGE_t edge = MX_ENTITY_null;
    std::array<MX_VERTEX_t, 2> ends{};
    // The next fin has to be read before the merge, which removes this edge and its fins.
    int code = ToMXApi::Fin::AskNextInLoop(fin, next);
    if (code == MX_ERROR_none) code = ToMXApi::Fin::AskEdge(fin, edge);
    if (code != MX_ERROR_none) return code;
    lastWasRing = !GetFinVertices(fin, ends) || ends[0] == MX_ENTITY_null;
    lastStart = ends[0];
    // The fin's end goes into its start.
    if (!lastWasRing) {
      code = ToMXApi::Edge::MergeVertices(edge, ends[1]);
      if (code != MX_ERROR_none) return code;
    }
    fin = next;
  }
  // The start of the last fin is the vertex that took in all the others, so its precision is
  // worked out anew. This is skipped if no fin was collapsed, if the last one was a ring, or if
  // the vertex is gone.
  if (lastStart != MX_ENTITY_null && !lastWasRing && ToMXApi::Common::EntityExists(lastStart)) {
    ToMXApi::Vertex::OptimisePrecision(lastStart, tolerance_);
  }
  return MX_ERROR_none;
}

// Gives 0 when the check finds no fault, with rebuilt left null, 1 when the face was remade and -1
// when that failed. Only the first fault found is handled. The caller compares with 1, so a
// failure is treated there like a body without faults.
int SheetFaceCleaner::RebuildBodyAtFaceFault(MX_BODY_t body, MX_BODY_t& rebuilt, double tolerance) {
  rebuilt = MX_ENTITY_null;
  KW_Body wrapped(body, version_);
  std::vector<FaultRecord> faults;
  wrapped.CheckState13826(faults);
  if (faults.empty()) return 0;
  return RemakeFaceAsSheet(faults.front().entity1, rebuilt, tolerance, true, true) ? 1 : -1;
}

}  // namespace mendrix
