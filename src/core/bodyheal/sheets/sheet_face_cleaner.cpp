// The run of the sheet-face cleaner, the repair at the face's fault points, and the searches of
// the face's vertices and edges around a point.
#include "core/bodyheal/sheets/sheet_face_cleaner.h"

#include <algorithm>

#include <mendrix/clean.h>
#include <vormel/attrib.h>
#include <vormel/check.h>

#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/util/topology/fault_comparison.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/edge/precision.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/kernel_result.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// Checks one sheet face, repairs its faults and leaves the outcome in resultBody_. Clean chooses
// between repair at the fault points and repair of the loops, then has the collected bodies
// joined. FixBodyFaults repeats RepairAtFaultPoint while faults disappear and gives new sheets to
// child cleaners, which run the same course one level deeper. The repairs leave their sheets in
// resultBodies_ and resultFlags_, and HandBackResults gives these back the attributes saved by the
// constructor. The searches at the end decide which repair suits a fault point.
constexpr MX_FAULT_t kBoundaryCrosses = 13804;
constexpr MX_FAULT_t kInconsistentLoops = 13826;
constexpr MX_FAULT_t kRedundantTopology = 13824;
constexpr MX_FAULT_t kVerticesTooClose = 13821;
constexpr int kPassesPerFault = 5;

// Gives -1 when the kernel call fails. The callers compare with 0, so a failed count never leads
// to attributes being applied.
int CountAttribs(MX_ENTITY_t entity) {
  int count = 0;
  MX_ATTRIB_t* attribs = nullptr;
  if (MX_ENTITY_ask_attribs(entity, MX_ENTITY_null, &count, &attribs) != MX_ERROR_none) {
    return -1;
  }
  ToMXApi::Common::FreeMemory(attribs);
  return count;
}

}  // namespace

SheetFaceCleaner::SheetFaceCleaner(MX_FACE_t face, double tolerance, int version, int depth)
    : KW_Face(face), depth_(depth), tolerance_(tolerance), version_(version) {
  ToMXApi::Face::AskBody(face, body_);
  // The attributes are saved before any repair, while the original face and body still carry them;
  // sheets made later may have none.
  SnapshotEntityAttribs(face, faceAttribs_);
  SnapshotEntityAttribs(body_, bodyAttribs_);
}

SheetFaceCleaner::~SheetFaceCleaner() = default;

// False covers both a face with nothing to repair and a repair that failed. If crossing or loop
// faults occur together with redundant topology, the repair at the fault points is the one that
// runs.
bool SheetFaceCleaner::Clean(double tolerance) {
  MX_FACE_check_o_t options = ToMXApi::Face::DefaultCheckOptions();
  options.geometry = MX_CHECK_geometry_off;
  options.variant = MX_CHECK_variant_usual;
  std::vector<FaultRecord> faults;
  if (ToMXApi::Face::CheckFaults(WorkingTag(), options, faults) != MX_ERROR_none) return false;
  int crossings = 0;
  int redundant = 0;
  for (const FaultRecord& fault : faults) {
    if (fault.token == kBoundaryCrosses || fault.token == kInconsistentLoops) ++crossings;
    if (fault.token == kRedundantTopology) ++redundant;
  }
  if (crossings == 0 && redundant == 0) return false;
  std::vector<int> bodies;
  std::vector<int> flaggedBodies;
  const bool repaired = crossings > 0 ? FixBodyFaults(tolerance, faults, bodies, flaggedBodies)
                                      : RepairFaceLoops(tolerance, bodies);
  return repaired && FinishResult(bodies, flaggedBodies);
}

// The fault list is taken by value because each further pass replaces it with the faults found
// after the one before.
bool SheetFaceCleaner::FixBodyFaults(double tolerance, std::vector<FaultRecord> faults,
                                     std::vector<int>& bodies, std::vector<int>& flaggedBodies) {
  // Two faults allow 10 passes, which bounds the loop even if repairs keep trading one fault for
  // another.
  const std::size_t limit = kPassesPerFault * faults.size();
  bool result = true;
  std::vector<int> found;
  std::vector<bool> flags;
  bool going = true;
  for (std::size_t pass = 1; going && pass <= limit; ++pass) {
    going = false;
    result = RepairAtFaultPoint(tolerance, found, flags);
    if (found.empty()) return false;
    if (found.size() > 1) {
      for (std::size_t i = 0; i < found.size(); ++i) {
        // Several bodies mean that the face was split. Each is cleaned by itself and put in the
        // list its flag names; a missing flag counts as not flagged.
        const MX_BODY_t cleaned = CleanSheetBodyFaces(tolerance, found[i]);
        const bool flagged = !flags.empty() && i < flags.size() && flags[i];
        (flagged ? flaggedBodies : bodies).push_back(cleaned);
      }
      break;
    }
    const MX_BODY_t body = found.front();
    std::vector<FaultRecord> newFaults;
    if (ToMXApi::Body::CheckFaultsByVersion2(body, newFaults) != MX_ERROR_none ||
        newFaults.empty()) {
      bodies.push_back(body);
      break;
    }
    // Progress means that at least one earlier crossing fault is absent from the new list. If P
    // and Q become Q alone, P is gone and the work goes on; if both remain, the body is taken as
    // it is.
    const bool progress = std::ranges::any_of(faults, [&](const FaultRecord& fault) {
      return fault.token == kBoundaryCrosses &&
             std::ranges::none_of(newFaults, [&](const FaultRecord& newFault) {
               return FaultRecordsEqual(fault, newFault);
             });
    });
    if (!progress) {
      bodies.push_back(body);
      break;
    }
    // Another pass on this cleaner needs version 33.1.4 and no flags. Otherwise a child cleaner
    // takes over the remaining faults and the loop ends.
    if (!flags.empty() || !IsVersionAtLeast(version_, Release(33, 1, 4))) {
      bodies.push_back(CleanSheetBodyFaces(tolerance, body));
      break;
    }
    // Without this the last pass would end the loop with the body in neither list, and the final
    // step would have nothing to work on.
    if (pass == limit) {
      bodies.push_back(body);
      break;
    }
    faults = std::move(newFaults);
    // The next repair appends to found, so a body left over from this pass would look like the
    // result of a split.
    found.clear();
    going = true;
  }
  return result;
}

MX_BODY_t SheetFaceCleaner::CleanSheetBodyFaces(double tolerance, MX_BODY_t body) {
  std::vector<int> faces;
  if (ToMXApi::Body::AskFacesVector(body, faces) != MX_ERROR_none || faces.size() != 1) {
    return body;
  }
  // The limit holds in every behaviour: nothing else bounds the nesting of child cleaners.
  if (depth_ > kMaxDepth) return body;
  SheetFaceCleaner child(faces.front(), tolerance_, version_, depth_ + 1);
  child.SetTracking(tracking_);
  if (!child.Clean(tolerance)) return body;
  if (tracking_) {
    trackRecords_.insert(trackRecords_.end(), child.trackRecords_.begin(),
                         child.trackRecords_.end());
  }
  // The child made a new body, so the one it replaces is deleted. body_ is spared because this
  // cleaner still refers to it.
  if (body != child.resultBody_ && body != body_) ToMXApi::Common::DeleteEntity(body);
  return child.resultBody_;
}

// The repair at a fault point.

bool SheetFaceCleaner::RepairAtFaultPoint(double tolerance, std::vector<int>& bodies,
                                          std::vector<bool>& flags) {
  bool result = true;
  flags.clear();
  std::vector<FaultRecord> faults;
  CheckState13804(faults);
  if (!faults.empty()) {
    const FaultRecord first = faults.front();
    result = RepairVertexEdges(first, tolerance);
    if (!result) {
      bodies.push_back(body_);
      return false;
    }
    if (!resultBodies_.empty()) {
      std::vector<FaultRecord> again;
      CheckState13804(again);
      // A second repair is tried just when exactly one fault is left and it is a different one;
      // repeating the same fault is pointless. Its outcome doesn't change the returned value.
      if (again.size() == 1 && !FaultRecordsMatch(again.front(), first)) {
        RepairVertexEdges(again.front(), tolerance);
      }
    }
  }
  HandBackResults(bodies);
  if (!resultBodies_.empty() && !resultFlags_.empty()) {
    flags.insert(flags.end(), resultFlags_.begin(), resultFlags_.end());
  }
  return result;
}

void SheetFaceCleaner::HandBackResults(std::vector<int>& bodies) {
  if (resultBodies_.empty()) {
    bodies.push_back(body_);
    return;
  }
  for (const MX_BODY_t body : resultBodies_) {
    // Attributes are put back only on a body that has none, so those it already carries are
    // neither doubled nor overwritten.
    if (CountAttribs(body) == 0) ApplyAttribSnapshots(body, bodyAttribs_);
    RestoreFaceAttribs(body);
    bodies.push_back(body);
  }
}

void SheetFaceCleaner::RestoreFaceAttribs(MX_BODY_t body) {
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(body, faces);
  for (const MX_FACE_t face : faces) {
    if (CountAttribs(face) == 0) ApplyAttribSnapshots(face, faceAttribs_);
  }
}

// The number of loops and of vertices near the fault selects the repair. No near vertex leads to a
// split at the nearest edges in both cases. With two or more loops, joining their near edges is
// tried first; with one loop, a single vertex is split or moved, and two vertices sharing an edge
// are merged.
bool SheetFaceCleaner::RepairVertexEdges(const FaultRecord& fault, double tolerance) {
  const MX_VECTOR_t& point = fault.point;
  int loops = 0;
  if (ToMXApi::Face::CountLoops(WorkingTag(), loops) != MX_ERROR_none) return false;
  std::vector<int> vertices;
  if (!FindVerticesNearPoint(point, tolerance, vertices)) return false;
  if (loops >= 2) {
    if (vertices.empty()) return SplitAtNearestEdges(fault, tolerance);
    if (JoinNearEdgesOfLoops(fault, tolerance)) return true;
    return RepairNearestEdges(fault, vertices, tolerance);
  }
  if (vertices.empty()) return SplitAtNearestEdges(fault, tolerance);
  if (vertices.size() == 1) {
    std::vector<int> edges;
    FindEdgesNearPoint(point, tolerance, edges);
    // Two edges are what a boundary has at an ordinary vertex, so a third one near the point shows
    // that another stretch of the boundary comes close, and the face is split there. With fewer,
    // moving the vertex is enough.
    if (edges.size() > 2) return SplitAtVertex(fault, vertices.front(), edges, tolerance);
    std::array<MX_EDGE_t, 2> nearest{};
    if (FindTwoNearestEdges(point, nearest)) {
      return MoveVertexToPoint(nearest[0], nearest[1], vertices.front(), point);
    }
    return true;
  }
  if (vertices.size() == 2) {
    bool found = false;
    MX_EDGE_t common = MX_ENTITY_null;
    // Two near vertices joined by an edge mean that the edge is short, so merging its ends removes
    // it. Without a common edge the repair falls through to the nearest edges, as it does for
    // three or more vertices.
    if (ToMXApi::Vertex::AskEdgeTowards(vertices[0], vertices[1], found, common) == MX_ERROR_none &&
        found && common != MX_ENTITY_null) {
      MergeVerticesOfEdge(common, point, tolerance);
      return true;
    }
  }
  return RepairNearestEdges(fault, vertices, tolerance);
}

void SheetFaceCleaner::MergeVerticesOfEdge(MX_EDGE_t edge, const MX_VECTOR_t& point,
                                           double tolerance) {
  TrackedEntitySets sets(version_);
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  options.repair_tolerance = tolerance;
  std::vector<MX_TOPOL_track_r_t> trackResults;
  // Declared after trackResults and before the remover, so on leaving the remover is destroyed
  // first, then this guard, while the vector still exists.
  const FreedTrackResults freed{trackResults};
  RemoveEdgeErrors remover(edge, &options, version_, &trackResults, &sets);
  remover.SetCheckOptions();
  // The remover works on a current fault, so one is made up here that names the edge and the point
  // as vertices lying too close.
  remover.SetCurrentFault({kVerticesTooClose, edge, MX_ENTITY_null, point});
  remover.MergeVerticesAndEdges(false);
}

bool SheetFaceCleaner::FindVerticesNearPoint(const MX_VECTOR_t& point, double tolerance,
                                             std::vector<int>& vertices) {
  std::vector<int> all;
  if (ToMXApi::Face::AskVerticesVector(WorkingTag(), all) != MX_ERROR_none) return false;
  for (const MX_VERTEX_t vertex : all) {
    double precision = 0.0;
    MX_VECTOR_t position{};
    if (ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none ||
        ToMXApi::Vertex::AskPosition(vertex, position) != MX_ERROR_none) {
      return false;
    }
    const double reach = precision + tolerance;
    // Half the distance is compared with the reach, so a vertex counts up to about twice its
    // precision plus tolerance. With a reach of 2e-5, a vertex 3e-5 away gives 4e-10 - 2.25e-10
    // and is taken; at 5e-5 the difference is negative and it is not.
    if (reach * reach - DistanceSquared(position, point) / 4 > 1e-16) vertices.push_back(vertex);
  }
  return true;
}

bool SheetFaceCleaner::FindEdgesNearPoint(const MX_VECTOR_t& point, double tolerance,
                                          std::vector<int>& edges) {
  edges.clear();
  std::vector<int> all;
  if (ToMXApi::Face::AskEdgesVector(WorkingTag(), all) != MX_ERROR_none) return false;
  bool lastAsked = true;
  for (const MX_EDGE_t edge : all) {
    double precision = 0.0;
    MX_RANGE_record_t nearest{};
    lastAsked = ToMXApi::Edge::AskPrecision(edge, precision) == MX_ERROR_none &&
                ToMXApi::Topol::RangeVector(edge, point, nearest, 0.0) == MX_ERROR_none;
    // Here the full distance counts, and it must fall short of the reach by more than 1e-8. An
    // edge that can't be measured is left out and the search goes on.
    if (lastAsked && (precision + tolerance) - nearest.distance > 1e-8) edges.push_back(edge);
  }
  return lastAsked;
}

// With a single edge on the face the first slot is filled but the call returns false, so the pair
// may be used only after true.
bool SheetFaceCleaner::FindTwoNearestEdges(const MX_VECTOR_t& point,
                                           std::array<MX_EDGE_t, 2>& edges) {
  std::vector<int> all;
  if (ToMXApi::Face::AskEdgesVector(WorkingTag(), all) != MX_ERROR_none || all.empty())
    return false;
  for (MX_EDGE_t& edge : edges) {
    MX_RANGE_record_t nearest{};
    if (all.empty() ||
        ToMXApi::Topol::RangeArrayVector(all, point, nearest, 0.0) != MX_ERROR_none) {
      return false;
    }
    edge = nearest.end.entity;
    // The edge just found is taken out of the list, or the second round would find it again.
    std::erase(all, edge);
  }
  return true;
}

}  // namespace mendrix
