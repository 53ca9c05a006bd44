// Repairs that cut the boundary of a sheet face at a fault point into two chains, each made the
// boundary of a trimmed sheet on the face's surface, or that rebuild the face without a ring edge.
#include <algorithm>
#include <array>

#include <vormel/sheets.h>

#include "api/version.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/bodyheal/sheets/trim_sheet.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/face/trimmed_output.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/sheets.h"
#include "kernel/vertex/edges.h"

namespace mendrix {

namespace {

// The chain's edges from `from` to `to`, walking on round the closed chain; empty when `from` is
// not in it.
std::vector<int> ChainEdgesBetween(const std::vector<int>& chain, MX_VERTEX_t from,
                                   MX_VERTEX_t to) {
  std::vector<int> edges;
  // A chain alternates vertex, edge, vertex and ends with its starting vertex, so fewer than three
  // entries hold no edge.
  if (chain.size() < 3) return edges;
  // Leaves out the repeated last vertex, so that indices modulo `span` go round the chain. With
  // {v1, e1, v2, e2, v3, e3, v1} the span is 6, and going from v3 to v2 gives e3, e1.
  const std::size_t span = chain.size() - 1;
  bool on = false;
  // Two rounds are enough: `from` turns up in the first and `to` at the latest in the second.
  // Equal ends give one whole round. `to` must be in the chain, or the walk runs to the end of the
  // second round and repeats edges.
  for (std::size_t i = 0; i < 2 * span; i += 2) {
    const MX_VERTEX_t vertex = chain[i % span];
    if (!on) {
      if (vertex != from) continue;
      on = true;
    } else if (vertex == to) {
      break;
    }
    edges.push_back(chain[(i + 1) % span]);
  }
  return edges;
}

}  // namespace

// Cuts the boundary between the vertex and another edge that passes near it. When every near edge
// already ends at the vertex there is nothing to cut across, and a ring edge among them is removed
// instead.
bool SheetFaceCleaner::SplitAtVertex(const FaultRecord& fault, MX_VERTEX_t vertex,
                                     const std::vector<int>& nearEdges, double tolerance) {
  std::vector<int> vertexEdges;
  if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, vertexEdges) != MX_ERROR_none) return true;
  MX_EDGE_t cut = MX_ENTITY_null;
  for (const MX_EDGE_t edge : nearEdges) {
    // When several near edges miss the vertex, the last of them is cut.
    if (std::ranges::find(vertexEdges, edge) == vertexEdges.end()) cut = edge;
  }
  if (cut != MX_ENTITY_null) {
    MX_VERTEX_t imprinted = MX_ENTITY_null;
    MX_EDGE_t split = MX_ENTITY_null;
    if (ToMXApi::Edge::ImprintPoint(cut, fault.point, imprinted, split) != MX_ERROR_none) {
      return true;
    }
    // Walked after the imprint, because the chain must contain the new vertex for
    // ChainEdgesBetween to find it.
    std::vector<int> chain;
    if (!WalkBoundaryChain(chain)) return false;
    // The two calls share out the whole loop. For {a, e1, b, e2, x, e3, c, e4, a} with x imprinted
    // and a the vertex, the first chain is e3, e4 and the second e1, e2.
    return MakeSheetsFromChains(ChainEdgesBetween(chain, imprinted, vertex),
                                ChainEdgesBetween(chain, vertex, imprinted), tolerance);
  }
  for (const MX_EDGE_t edge : nearEdges) {
    ToMXApi::Edge::VertexPair ends{};
    if (ToMXApi::Edge::AskVertices(edge, ends) != MX_ERROR_none) return true;
    // The null test matters: an edge without vertices has two null ends, which would compare as
    // equal.
    if (ends[0] != MX_ENTITY_null && ends[0] == ends[1]) return RemoveRingEdge(edge, tolerance);
  }
  return false;
}

// Used where no vertex is given: a vertex is imprinted on each of the two nearest edges, and the
// boundary is parted between them. Both imprints come before the walk, so that the chain holds
// both vertices.
bool SheetFaceCleaner::SplitAtNearestEdges(const FaultRecord& fault, double tolerance) {
  std::array<MX_EDGE_t, 2> nearest{};
  if (!FindTwoNearestEdges(fault.point, nearest)) return true;
  std::array<MX_VERTEX_t, 2> imprinted{};
  for (std::size_t i = 0; i < 2; ++i) {
    MX_EDGE_t split = MX_ENTITY_null;
    if (ToMXApi::Edge::ImprintPoint(nearest[i], fault.point, imprinted[i], split) !=
        MX_ERROR_none) {
      return true;
    }
  }
  std::vector<int> chain;
  if (!WalkBoundaryChain(chain)) return false;
  return MakeSheetsFromChains(ChainEdgesBetween(chain, imprinted[0], imprinted[1]),
                              ChainEdgesBetween(chain, imprinted[1], imprinted[0]), tolerance);
}

// Lists the loop that holds the face's first edge as vertex, edge, vertex and so on, in that
// edge's direction, until the starting vertex comes up again. A ring edge closes at once, with
// three entries. After a false answer `chain` may hold part of a walk.
bool SheetFaceCleaner::WalkBoundaryChain(std::vector<int>& chain) {
  chain.clear();
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(WorkingTag(), edges) != MX_ERROR_none || edges.empty()) {
    return false;
  }
  ToMXApi::Edge::VertexPair ends{};
  if (ToMXApi::Edge::AskVertices(edges.front(), ends) != MX_ERROR_none) return false;
  const MX_VERTEX_t start = ends[0];
  MX_VERTEX_t current = ends[1];
  MX_EDGE_t walked = edges.front();
  chain = {start, walked, current};
  std::size_t steps = 0;
  while (current != start) {
    // A loop cannot take more steps than the face has edges, so a walk that never gets back to its
    // start ends here instead of running on.
    if (++steps > edges.size()) return false;
    std::vector<int> around;
    if (ToMXApi::Vertex::AskOrientedEdgesVector(current, around) != MX_ERROR_none) return false;
    // If no other laminar edge leaves the vertex, `next` stays the edge just walked and the walk
    // turns back along it. Where several do, the first in the vertex's list is taken.
    MX_EDGE_t next = walked;
    for (const MX_EDGE_t edge : around) {
      bool laminar = false;
      if (ToMXApi::Edge::IsType3701(edge, laminar) != MX_ERROR_none) return false;
      if (laminar && edge != walked) {
        next = edge;
        break;
      }
    }
    MX_VERTEX_t other = MX_ENTITY_null;
    if (ToMXApi::Edge::AskVertices(next, ends) != MX_ERROR_none) return false;
    // An edge may be stored in either direction, so the far end is whichever one is not the
    // current vertex.
    if (ends[0] == current) {
      other = ends[1];
    } else if (ends[1] == current) {
      other = ends[0];
    } else {
      return false;
    }
    chain.push_back(next);
    chain.push_back(other);
    walked = next;
    current = other;
  }
  return true;
}

// Reads the face's trimmed surface once, then makes one sheet from each chain's share of its trim
// curves. Sheets that succeed join `pieces_`, and one chain failing does not stop the other.
bool SheetFaceCleaner::MakeSheetsFromChains(const std::vector<int>& first,
                                            const std::vector<int>& second, double tolerance) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool sense = true;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<int> curves;
  std::vector<int> fins;
  bool error = ToMXApi::Face::OutputSurfTrimmedGuarded(
                   WorkingTag(), surf, sense, intervals, curves, fins,
                   IsVersionAtLeast(version_, Release(34, 0, 0))) != MX_ERROR_none;
  std::array<MX_SURF_t, 2> copies{};
  // Each chain has its own copy of the surface, so a failed sheet can delete its copy without
  // harming the face or the other sheet.
  for (MX_SURF_t& copy : copies) {
    error = error || ToMXApi::Common::CopyEntity(surf, copy) != MX_ERROR_none;
  }
  if (!error) {
    const std::array<const std::vector<int>*, 2> chains{&first, &second};
    for (std::size_t k = 0; k < 2; ++k) {
      std::vector<int> picked;
      std::vector<MX_INTERVAL_t> pickedIntervals;
      if (!SelectChainTrimCurves(*chains[k], fins, curves, intervals, picked, pickedIntervals)) {
        continue;
      }
      // On a face that runs against its surface the order is turned round. Both lists are reversed
      // together because interval k belongs to curve k.
      if (!sense) {
        std::ranges::reverse(picked);
        std::ranges::reverse(pickedIntervals);
      }
      MX_BODY_t sheet = MX_ENTITY_null;
      if (ToMXApi::Surf::MakeSheetTrimmed(copies[k], tolerance, picked, pickedIntervals, sheet) ==
              MX_ERROR_none &&
          sheet != MX_ENTITY_null) {
        pieces_.push_back(sheet);
      } else {
        ToMXApi::Common::DeleteExistingEntities(std::vector<int>{copies[k]});
        ToMXApi::Common::DeleteExistingEntities(picked);
      }
    }
  }
  // ChooseResultBodies answers false for an empty list, so it is skipped when there are no pieces
  // and the answer then rests on `error` alone.
  const bool chosen = pieces_.empty() || ChooseResultBodies(tolerance);
  return chosen && !error;
}

// Goes from each chain edge through its fin to the trim curves output for that fin, keeping the
// chain's order. A fin with several trim curves contributes them all, and `curves` and `intervals`
// grow in step.
bool SheetFaceCleaner::SelectChainTrimCurves(const std::vector<int>& chainEdges,
                                             const std::vector<int>& trimFins,
                                             const std::vector<int>& trimCurves,
                                             const std::vector<MX_INTERVAL_t>& trimIntervals,
                                             std::vector<int>& curves,
                                             std::vector<MX_INTERVAL_t>& intervals) {
  bool asked = true;
  for (const MX_EDGE_t edge : chainEdges) {
    std::vector<int> fins;
    asked = ToMXApi::Edge::AskFinsVector(edge, fins) == MX_ERROR_none;
    // An edge without exactly one fin adds nothing, since its trim curve could not be told from
    // the fin.
    if (!asked || fins.size() != 1) continue;
    for (std::size_t j = 0; j < trimFins.size() && j < trimCurves.size(); ++j) {
      if (trimFins[j] != fins.front()) continue;
      curves.push_back(trimCurves[j]);
      intervals.push_back(j < trimIntervals.size() ? trimIntervals[j] : MX_INTERVAL_t{});
    }
  }
  return asked;
}

// Remakes the face from all its fins except those of the ring edge.
bool SheetFaceCleaner::RemoveRingEdge(MX_EDGE_t edge, double tolerance) {
  std::vector<int> fins;
  ToMXApi::Face::AskFinsVector(WorkingTag(), fins);
  std::vector<int> kept;
  for (const MX_FIN_t fin : fins) {
    MX_EDGE_t finEdge = MX_ENTITY_null;
    if (ToMXApi::Fin::AskEdge(fin, finEdge) != MX_ERROR_none) return false;
    if (finEdge != edge) kept.push_back(fin);
  }
  MX_BODY_t sheet = MX_ENTITY_null;
  // A sheet that the kernel finds faulty is not accepted here; `sheet` then comes back null and no
  // piece is added.
  MakeTrimSheetFromFins(kept, tolerance, false, sheet);
  if (sheet != MX_ENTITY_null) pieces_.push_back(sheet);
  return ChooseResultBodies(tolerance);
}

void SheetFaceCleaner::MakeTrimSheetFromFins(const std::vector<int>& fins, double tolerance,
                                             bool acceptAny, MX_BODY_t& sheet) {
  MakeTrimSheet maker(version_, fins, tolerance, false);
  // The loop check stays on, so `status` can still report bad loops.
  maker.ClearSheetOptionFlags();
  // The preset matters: the test below takes any change from it as a fault.
  int status = MX_SHEET_valid;
  std::vector<TrackRecord> tracks;
  sheet = MX_ENTITY_null;
  if (maker.Make(sheet, status, tracks) != MX_ERROR_none) {
    sheet = MX_ENTITY_null;
    return;
  }
  if (!acceptAny && status != MX_SHEET_valid) {
    if (sheet != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(sheet);
    sheet = MX_ENTITY_null;
    return;
  }
  // Comes last, so that no records are kept for a sheet that was deleted.
  if (tracking_) trackRecords_.insert(trackRecords_.end(), tracks.begin(), tracks.end());
}

bool SheetFaceCleaner::ChooseResultBodies(double width) {
  // One flag for each piece that still exists: earlier choices may have deleted some.
  std::vector<int> existing;
  std::vector<bool> slivers;
  bool asked = true;
  for (const MX_BODY_t piece : pieces_) {
    if (!ToMXApi::Common::EntityExists(piece)) continue;
    std::vector<int> faces;
    asked = ToMXApi::Body::AskFacesVector(piece, faces) == MX_ERROR_none;
    existing.push_back(piece);
    // The limit is twice the width: with 0.01, a face is tested as a sliver at 0.02. A piece with
    // more than one face never counts as one.
    slivers.push_back(asked && faces.size() == 1 && KW_Face(faces.front()).IsSliver(2 * width));
  }
  resultBodies_.clear();
  // Slivers are dropped only when something wider remains. Flags {true, false, true} keep the
  // middle piece alone and delete the others, while {true, true} keep both, so the choice never
  // deletes every piece.
  const bool anyWide = std::ranges::find(slivers, false) != slivers.end();
  for (std::size_t i = 0; i < existing.size(); ++i) {
    if (anyWide && slivers[i]) {
      ToMXApi::Common::DeleteEntity(existing[i]);
    } else {
      resultBodies_.push_back(existing[i]);
    }
  }
  return asked && !resultBodies_.empty();
}

}  // namespace mendrix
