// The repair of a sheet face whose check finds redundant topology: a boundary through one vertex
// twice, or two outer loops, split into trimmed sheets of their own; inconsistent loops given
// their surface again; redundant topology deleted.
#include <vormel/check.h>
#include <vormel/sheets.h>

#include "api/trace.h"
#include "core/bodyheal/features/loop_feature_remover.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/bodyheal/sheets/trim_sheet.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/edge/fins.h"
#include "kernel/face/checks.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/edges.h"

namespace mendrix {

namespace {

// Repairs a face whose loops are at fault by cutting its boundary into two runs of fins and making
// a trimmed sheet from each. RepairFaceLoops picks the places to cut, SplitLoopsAtVertices gathers
// the runs through CollectLoopFins and stores the sheets it keeps in resultBodies_, and
// HandBackResults passes them to the caller. Where no cut applies, the face's surface is applied
// again or redundant topology is deleted, and after such a deletion the loops are looked at once
// more.
constexpr MX_FAULT_t kInconsistentLoops = 13826;
constexpr MX_FAULT_t kRedundantTopology = 13824;
constexpr int kMaxSurfReapplications = 2;

bool HasFault(const std::vector<FaultRecord>& faults, MX_FAULT_t token) {
  for (const FaultRecord& fault : faults) {
    if (fault.token == token) return true;
  }
  return false;
}

}  // namespace

// Returns true in every case; whether anything was split shows in the bodies handed back, which
// are the new sheets or, without any, the face's own body.
bool SheetFaceCleaner::RepairFaceLoops(double tolerance, std::vector<int>& bodies) {
  std::vector<int> vertices;
  ToMXApi::Face::AskVerticesVector(WorkingTag(), vertices);
  int crossings = 0;
  MX_VERTEX_t crossing = MX_ENTITY_null;
  for (const MX_VERTEX_t vertex : vertices) {
    int edges = 0;
    // Four oriented edges at a vertex mean that the boundary passes through it twice. The split
    // needs exactly one such vertex, so with two or more the loops are examined instead.
    if (ToMXApi::Vertex::CountOrientedEdges(vertex, edges) == MX_ERROR_none && edges == 4) {
      ++crossings;
      crossing = vertex;
    }
  }
  // Acts just on two loops that both report the outer type. The first vertex of each is enough, as
  // it serves only to find a fin from which that loop can be walked.
  const auto splitTwoOuterLoops = [&](const std::vector<int>& loops) {
    if (loops.size() != 2) return;
    for (const MX_LOOP_t loop : loops) {
      bool outer = false;
      if (ToMXApi::Loop::IsType5412(loop, outer) != MX_ERROR_none || !outer) return;
    }
    std::vector<int> first;
    std::vector<int> second;
    ToMXApi::Loop::AskVerticesVector(loops[0], first);
    ToMXApi::Loop::AskVerticesVector(loops[1], second);
    if (!first.empty() && !second.empty()) {
      SplitLoopsAtVertices(tolerance_, first.front(), second.front());
    }
  };
  if (crossings == 1) {
    if (crossing > 0) SplitLoopsAtVertices(tolerance, crossing, MX_ENTITY_null);
  } else {
    std::vector<int> loops;
    ToMXApi::Face::AskLoopsVector(WorkingTag(), loops);
    if (loops.size() == 1) {
      bool inner = false;
      if (ToMXApi::Loop::IsType5413(loops.front(), inner) == MX_ERROR_none && inner) {
        ReapplySurfOn13826(WorkingTag());
      }
    }
    // A face with one loop returns from this call at once, so either the surface is applied again
    // above or the split is tried, never both.
    splitTwoOuterLoops(loops);
  }
  if (DeleteRedundantOn13824()) {
    // The deletion may have changed the loops, so they are asked afresh instead of using the
    // earlier list.
    std::vector<int> loops;
    ToMXApi::Face::AskLoopsVector(WorkingTag(), loops);
    splitTwoOuterLoops(loops);
  }
  HandBackResults(bodies);
  return true;
}

// Returns -1 when a starting fin is missing or the runs don't cover the face, the maker's code
// when a sheet can't be made, and otherwise 0, even if neither sheet was worth keeping. A null
// second vertex means that both runs start at the first.
int SheetFaceCleaner::SplitLoopsAtVertices(double tolerance, MX_VERTEX_t first,
                                           MX_VERTEX_t second) {
  std::vector<int> runA;
  std::vector<int> runB;
  MX_FIN_t startA = MX_ENTITY_null;
  MX_FIN_t startB = MX_ENTITY_null;
  if (second == MX_ENTITY_null) {
    // The boundary passes through the vertex twice: the runs start at the two edges that leave it.
    std::vector<int> edges;
    std::vector<MX_LOGICAL_t> senses;
    ToMXApi::Vertex::AskOrientedEdgesVectors(first, edges, senses);
    std::vector<std::vector<int>> qualifying;
    for (std::size_t i = 0; i < edges.size() && i < senses.size(); ++i) {
      std::vector<int> fins;
      if (ToMXApi::Edge::AskFinsVector(edges[i], fins) != MX_ERROR_none || fins.empty()) continue;
      MX_LOGICAL_t positive = MX_LOGICAL_true;
      if (ToMXApi::Fin::IsPositive(fins.front(), positive) != MX_ERROR_none) continue;
      // An edge qualifies when the sense of its first fin and the sense listed at the vertex
      // differ, one true and the other false. The first and the last qualifying edge start the two
      // runs.
      if ((positive == MX_LOGICAL_true) != (senses[i] == MX_LOGICAL_true)) {
        qualifying.push_back(fins);
      }
    }
    if (!qualifying.empty()) {
      runA = qualifying.front();
      startA = runA.front();
    }
    if (qualifying.size() > 1) {
      runB = qualifying.back();
      startB = runB.front();
    }
  } else {
    const std::pair<MX_VERTEX_t, std::vector<int>*> starts[] = {{first, &runA}, {second, &runB}};
    for (const auto& [vertex, run] : starts) {
      MX_EDGE_t edge = MX_ENTITY_null;
      if (ToMXApi::Vertex::AskFirstEdge(vertex, edge) != MX_ERROR_none) continue;
      ToMXApi::Edge::AskFinsVector(edge, *run);
    }
    if (!runA.empty()) startA = runA.front();
    if (!runB.empty()) startB = runB.front();
  }
  std::vector<int> loops;
  ToMXApi::Face::AskLoopsVector(WorkingTag(), loops);
  // The number of fins on the whole face bounds the walks below and is the figure both runs
  // together must reach.
  int total = 0;
  for (const MX_LOOP_t loop : loops) {
    int count = 0;
    if (ToMXApi::Loop::CountFins(loop, count) == MX_ERROR_none) total += count;
  }
  if (startA == MX_ENTITY_null || startB == MX_ENTITY_null) return -1;
  CollectLoopFins(total, first, startA, runA);
  CollectLoopFins(total, second != MX_ENTITY_null ? second : first, startB, runB);
  // This keeps a part of the boundary from being lost. Two runs of 3 fins cover a face with 6, but
  // if a third loop adds 4 the total is 10 and the split is given up before any sheet is made.
  if (static_cast<int>(runA.size() + runB.size()) != total) {
    DebugTrace("More than two loops present in the sheet.\n");
    runA.clear();
    runB.clear();
    return -1;
  }
  MakeTrimSheet makerA(version_, runA, tolerance, false);
  MakeTrimSheet makerB(version_, runB, tolerance, false);
  std::array<MX_BODY_t, 2> sheets{};
  std::array<int, 2> statuses{MX_SHEET_valid, MX_SHEET_valid};
  std::array<std::vector<TrackRecord>, 2> tracks;
  if (const int code = makerA.Make(sheets[0], statuses[0], tracks[0])) return code;
  if (const int code = makerB.Make(sheets[1], statuses[1], tracks[1])) {
    // The first sheet already exists and nobody else holds it yet, so it has to be deleted here.
    ToMXApi::Common::DeleteExistingEntities(std::vector<int>{sheets[0]});
    return code;
  }
  std::vector<int> kept;
  std::vector<TrackRecord> collected;
  for (std::size_t k = 0; k < 2; ++k) {
    std::vector<int> faces;
    // The sheets are judged separately: an unusable one is deleted and the other can still become
    // the result alone.
    if (statuses[k] != MX_SHEET_valid ||
        ToMXApi::Body::AskFacesVector(sheets[k], faces) != MX_ERROR_none || faces.empty()) {
      ToMXApi::Common::DeleteExistingEntities(std::vector<int>{sheets[k]});
      continue;
    }
    ReapplySurfOn13826(faces.front());
    kept.push_back(sheets[k]);
    collected.insert(collected.end(), tracks[k].begin(), tracks[k].end());
  }
  // Earlier results are deleted only once there is a sheet to replace them; with none kept,
  // resultBodies_ is left as it was.
  if (kept.empty()) return 0;
  ToMXApi::Common::DeleteExistingEntities(resultBodies_);
  resultBodies_ = kept;
  if (tracking_) trackRecords_.insert(trackRecords_.end(), collected.begin(), collected.end());
  return 0;
}

// Appends the fins that follow start, which the caller has already put in the run. In a boundary
// f1 to f6 that meets the vertex after f3 and f6, starting at f1 gives {f1, f2, f3} and starting
// at f4 gives {f4, f5, f6}. The limit ends the walk even if neither the vertex nor start is met
// again.
int SheetFaceCleaner::CollectLoopFins(int limit, MX_VERTEX_t vertex, MX_FIN_t start,
                                      std::vector<int>& run) {
  int code = MX_ERROR_none;
  MX_FIN_t current = start;
  for (int i = 0; i < limit; ++i) {
    MX_FIN_t next = MX_ENTITY_null;
    code = ToMXApi::Fin::AskNextInLoop(current, next);
    if (code != MX_ERROR_none || next == start) break;
    run.push_back(next);
    VHL_FinFeatureRemover record(next);
    MX_VERTEX_t from = MX_ENTITY_null;
    MX_VERTEX_t to = MX_ENTITY_null;
    // The fin that arrives at the vertex is pushed before the test, so it still belongs to the
    // run. On a loop that passes the vertex once, a start fin that itself ends there is never
    // tested, and the walk then closes by coming back to start.
    if (record.GetVertices(from, to) && to == vertex) break;
    current = next;
  }
  return code;
}

// Checks before each of at most two applications and stops as soon as the fault is gone. The
// result is true either way, so it doesn't tell whether the fault remains. A null face stands for
// the working face.
bool SheetFaceCleaner::ReapplySurfOn13826(MX_FACE_t face) {
  const MX_FACE_t checked = face != MX_ENTITY_null ? face : WorkingTag();
  for (int i = 0; i < kMaxSurfReapplications; ++i) {
    std::vector<FaultRecord> faults;
    ToMXApi::Face::CheckFaultsByVersion3(checked, faults);
    if (!HasFault(faults, kInconsistentLoops)) break;
    ReapplyFaceSurf(checked, version_, true, true, true);
  }
  return true;
}

bool SheetFaceCleaner::DeleteRedundantOn13824() {
  // The other checks are switched off because a single fault decides here. True means that the
  // deletion succeeded, which is the caller's sign to read the loops again.
  MX_FACE_check_o_t options = ToMXApi::Face::DefaultCheckOptions();
  options.geometry = MX_CHECK_geometry_off;
  options.continuity = MX_CHECK_continuity_off;
  options.extra = MX_CHECK_extra_off;
  options.boundary = MX_CHECK_boundary_off;
  options.loops = MX_CHECK_loops_off;
  options.variant = MX_CHECK_variant_usual;
  std::vector<FaultRecord> faults;
  if (ToMXApi::Face::CheckFaults(WorkingTag(), options, faults) != MX_ERROR_none ||
      !HasFault(faults, kRedundantTopology)) {
    return false;
  }
  return ToMXApi::Topol::DeleteRedundant(WorkingTag()) == MX_ERROR_none;
}

}  // namespace mendrix
