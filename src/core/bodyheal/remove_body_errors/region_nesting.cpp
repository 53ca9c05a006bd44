// The rebuild of a body's regions by nesting: every face peeled off into sheets, which closed sheet
// lies directly inside which worked out from their clashes, and the sheets merged back so that the
// regions alternate between solid and void with their depth.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <vormel/body.h>

#include "api/attrib_snapshot.h"
#include "api/entity_tracker.h"
#include "api/group_manager.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/graph/weighted_graph.h"
#include "kernel/body/checks.h"
#include "kernel/body/containment.h"
#include "kernel/body/regions.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/neighbours.h"
#include "kernel/topol/boxes.h"
#include "kernel/vertex/edits.h"

namespace mendrix {
namespace {

// Where the body's one vertex waits while all its faces are elsewhere: far from any model.
constexpr MX_VECTOR_t kParkedVertex{499.9, 499.9, -499.9};

// The region that stands for a sheet in the nesting: the only one, or the enclosed one.
bool NestingRegionOf(MX_BODY_t sheet, MX_REGION_t& region) {
  std::vector<int> regions;
  if (ToMXApi::Body::AskRegionsVector(sheet, regions) != MX_ERROR_none) return false;
  if (regions.size() == 1) {
    region = regions[0];
  } else if (regions.size() == 2) {
    region = regions[1];
  } else {
    // With no region, or with three or more, no single region can stand for the sheet.
    // BuildSheetNestingGraph gives up on such a sheet, while AssembleBodyFromNesting leaves it out
    // of its map.
    return false;
  }
  return true;
}

// A failed query gives the null tag. Merging changes which body owns a region, so
// AssembleBodyFromNesting asks again at each step instead of keeping the answer.
MX_BODY_t BodyOfRegion(MX_REGION_t region) {
  MX_BODY_t owner = MX_ENTITY_null;
  if (MX_REGION_ask_body(region, &owner) != MX_ERROR_none) return MX_ENTITY_null;
  return owner;
}

}  // namespace

// Empties the body face by face group: each vertex-connected component is copied to a sheet and
// then deleted from the body. Closed sheets go straight to the result, open ones are sewn first.
// On success the body has no faces left, so whatever must be read from its regions has to be read
// before this call.
bool RemoveBodyErrors::PeelFaceComponentsToSheets(MX_BODY_t of, std::vector<int>& sheets) {
  AttribSnapshots snapshots;
  SnapshotEntityAttribs(of, snapshots);
  sheets.clear();
  // The steps run in a lambda so that an early failure still reaches the line that puts the
  // attributes back.
  const bool peeled = [&] {
    if (ToMXApi::Body::FixRegionOrientation(of, {}) != MX_ERROR_none) return false;
    // The single-vertex body is merged in before the first face goes, so the body still holds
    // something once its last face is deleted. AssembleBodyFromNesting later expects to find
    // exactly this one vertex.
    MX_BODY_t acorn = MX_ENTITY_null;
    if (ToMXApi::Body::MakeMinimumBody(kParkedVertex, acorn) != MX_ERROR_none ||
        ToMXApi::Body::CombineRegions(of, acorn) != MX_ERROR_none) {
      return false;
    }
    std::vector<int> open;
    while (true) {
      MX_FACE_t face = MX_ENTITY_null;
      if (ToMXApi::Body::AskFirstFace(of, face) != MX_ERROR_none) return false;
      // Each turn deletes the component it found, so the next first face belongs to another one.
      // The null face is the normal way out.
      if (face == MX_ENTITY_null) break;
      std::vector<int> component;
      if (ToMXApi::Face::AskVertexConnectedFaces(face, component) != MX_ERROR_none ||
          component.empty()) {
        return false;
      }
      MX_BODY_t sheet = MX_ENTITY_null;
      if (ToMXApi::Face::MakeSheetBodies(component, sheet) != MX_ERROR_none ||
          sheet == MX_ENTITY_null || ToMXApi::Face::DeleteFromGenBody(component) != MX_ERROR_none) {
        return false;
      }
      bool closed = false;
      if (ToMXApi::Body::FixRegionSolidVoid(sheet, closed, false) != MX_ERROR_none) return false;
      (closed ? sheets : open).push_back(sheet);
    }
    // With no open sheets there is nothing to sew. Otherwise the sewn bodies are appended behind
    // the closed sheets already collected.
    return open.empty() || SewPieces(open, sheets, true);
  }();
  ApplyAttribSnapshots(of, snapshots);
  return peeled;
}

// Builds a graph with one node per sheet, named by its nesting region, and an edge from each outer
// region to the one directly inside it. Box overlaps pick the pairs worth a clash, and a pair is
// skipped when it was clashed before or when existing edges already settle its order. regionGraph,
// taken from the body before peeling, decides the cases where sheets touch.
bool RemoveBodyErrors::BuildSheetNestingGraph(const std::vector<int>& sheets,
                                              WeightedGraph& regionGraph,
                                              WeightedGraph& nestingGraph) {
  nestingGraph.Clear();
  if (sheets.empty()) return false;
  BoxTree boxes(behaviourVersion);
  WeightedGraph tested(behaviourVersion);
  std::map<int, int> regionOfSheet;
  std::map<int, int> sheetOfRegion;
  for (const MX_BODY_t sheet : sheets) {
    MX_REGION_t region = MX_ENTITY_null;
    MX_BOX_t box{};
    if (!NestingRegionOf(sheet, region) || ToMXApi::Topol::FindBox(sheet, box) != MX_ERROR_none ||
        !boxes.Insert(region, box)) {
      return false;
    }
    regionOfSheet[sheet] = region;
    sheetOfRegion[region] = sheet;
    nestingGraph.AddNode(region);
    tested.AddNode(region);
  }
  const bool before300000 = !IsVersionAtLeast(behaviourVersion, Release(30, 0, 0));
  for (const MX_BODY_t sheet : sheets) {
    const int r = regionOfSheet[sheet];
    std::vector<int> overlapping;
    if (!boxes.FindOverlapsOfItem(r, overlapping, 0.0)) return false;
    std::vector<int> candidates;
    for (const int o : overlapping) {
      // The edge runs from the sheet whose turn it was to its candidate, so finding it in this
      // direction means that the other sheet has already had its turn and tested this pair.
      if (tested.HasEdge(o, r)) continue;
      bool inward = false;
      bool outward = false;
      if (!nestingGraph.IsReachable(r, o, inward) || !nestingGraph.IsReachable(o, r, outward)) {
        return false;
      }
      // The order is already known through other sheets. With edges 1→2 and 2→3 in the graph, 3 is
      // reachable from 1, and the pair 1 and 3 needs no clash.
      if (inward || outward) continue;
      candidates.push_back(sheetOfRegion[o]);
      tested.AddEdge(r, o);
    }
    if (candidates.empty()) continue;
    ToMXApi::Body::ToolsByClash clashes;
    if (ToMXApi::Body::Clash(sheet, candidates, clashes) != MX_ERROR_none) return false;
    std::vector<int> outer;
    std::vector<int> inner;
    const auto nest = [&](int a, int b) {
      // Only the edges that AddEdge accepts are listed, as these are the pairs around which
      // PruneRegionGraph must look for shortcuts.
      if (nestingGraph.AddEdge(a, b)) {
        outer.push_back(a);
        inner.push_back(b);
      }
    };
    for (const int candidate : clashes.inside) nest(r, regionOfSheet[candidate]);
    if (before300000) {
      const std::size_t n = std::min(clashes.inside.size(), clashes.insideTouching.size());
      for (std::size_t i = 0; i < n; ++i) {
        const int region = regionOfSheet[clashes.inside[i]];
        if (regionGraph.HasEdge(r, region)) nest(r, region);
      }
    } else {
      // Contact alone does not settle the nesting. A touching sheet counts as inside only if the
      // body's own region graph had the same edge.
      for (const int candidate : clashes.insideTouching) {
        const int region = regionOfSheet[candidate];
        if (regionGraph.HasEdge(r, region)) nest(r, region);
      }
    }
    // Here the candidate is the outer one, so the edge runs the other way, from its region to this
    // sheet's.
    for (const int candidate : clashes.enclosing) nest(regionOfSheet[candidate], r);
    for (const int candidate : clashes.enclosingTouching) {
      const int region = regionOfSheet[candidate];
      if (regionGraph.HasEdge(region, r)) nest(region, r);
    }
    // Pruning after each sheet takes out edges that a longer path replaces, so the graph keeps to
    // direct nesting while the reachability tests of later turns still give the same answers.
    if (!outer.empty() && !PruneRegionGraph(outer, inner, nestingGraph)) return false;
  }
  return true;
}

// Merges the sheets back along the graph. Regions at odd depths each take in their successors,
// which gives bodies of one outer sheet and its cavities, and these bodies are then merged into
// the region around them. It relies on every node having at most one predecessor, as
// ReduceToSingleParents leaves it, since a sheet can be merged into one parent only. The target
// may come back as a different body.
bool RemoveBodyErrors::AssembleBodyFromNesting(MX_BODY_t& target, const std::vector<int>& sheets,
                                               WeightedGraph& nestingGraph) {
  AttribSnapshots snapshots;
  SnapshotEntityAttribs(target, snapshots);
  const bool assembled = [&] {
    std::set<int> sources;
    if (sheets.empty() || !nestingGraph.CollectSourceNodeSet(sources) || sources.empty() ||
        ToMXApi::Body::FixRegionOrientationOfAll(sheets, {}) != MX_ERROR_none) {
      return false;
    }
    std::map<int, int> sheetOfRegion;
    for (const MX_BODY_t sheet : sheets) {
      MX_REGION_t region = MX_ENTITY_null;
      if (NestingRegionOf(sheet, region)) sheetOfRegion[region] = sheet;
    }
    // Sources have no predecessor, so they are the outermost sheets. The one with the lowest
    // region tag becomes the start of the result.
    const MX_BODY_t first = sheetOfRegion[*sources.begin()];
    int faults = 0;
    if (ToMXApi::Body::CountFaults(target, faults) != MX_ERROR_none) return false;
    std::vector<int> vertices;
    if (faults == 0) {
      // The emptied body keeps its tag: only its parked vertex goes.
      if (ToMXApi::Body::AskVerticesVector(target, vertices) != MX_ERROR_none ||
          vertices.size() != 1 || ToMXApi::Body::CombineRegions(target, first) != MX_ERROR_none ||
          ToMXApi::Vertex::DeleteAcorn(vertices) != MX_ERROR_none) {
        return false;
      }
    } else {
      // A body with faults is not built upon. It is deleted, and the first sheet takes its place,
      // which the caller notices by the changed tag.
      ToMXApi::Common::DeleteEntity(target);
      target = first;
    }

    std::vector<int> finished;
    std::set<int> level = sources;
    // For a chain 1→2→3→4, depth 1 merges sheet 2 into region 1, depth 2 merges nothing and passes
    // on 3, and depth 3 merges sheet 4 into region 3. The finished nodes are 1 and 3.
    for (int depth = 1; !level.empty(); ++depth) {
      std::set<int> next;
      for (const int node : level) {
        std::set<int> successors;
        if (!nestingGraph.GetSuccessors(node, successors)) return false;
        next.insert(successors.begin(), successors.end());
        // A node at an even depth was merged into its parent one level earlier. Its successors
        // still had to be collected above, or the walk would stop here.
        if (depth % 2 == 0) continue;
        for (const int successor : successors) {
          const MX_BODY_t sheet = sheetOfRegion[successor];
          int regions = 0;
          if (ToMXApi::Body::CountRegions(sheet, regions) != MX_ERROR_none) return false;
          // A sheet with an enclosed region is turned round before it becomes the wall of a
          // cavity. One with a single region encloses nothing and goes in as it is.
          if (regions != 1 && ToMXApi::Body::ReverseOrientation(sheet) != MX_ERROR_none) {
            return false;
          }
          if (ToMXApi::Common::CombineRegionBodies(node, sheet) != MX_ERROR_none) return false;
        }
        bool changed = false;
        if (ToMXApi::Body::FixRegionSolidVoid(BodyOfRegion(node), changed, true) != MX_ERROR_none) {
          return false;
        }
        finished.push_back(node);
      }
      level = std::move(next);
    }

    MX_REGION_t outside = MX_ENTITY_null;
    if (ToMXApi::Body::AskFirstRegion(target, outside) != MX_ERROR_none) return false;
    // Joins the separate bodies to the target. In the chain above, the body of 3 goes into region
    // 2, its predecessor, and a further source with no predecessor goes into the target's first
    // region.
    for (const int node : finished) {
      const MX_BODY_t owner = BodyOfRegion(node);
      if (owner == target) continue;
      std::vector<int> predecessors;
      nestingGraph.GetPredecessorList(node, predecessors);
      const MX_REGION_t into = predecessors.empty() ? outside : predecessors.front();
      if (ToMXApi::Common::CombineRegionBodies(into, owner) != MX_ERROR_none) return false;
    }
    return true;
  }();
  ApplyAttribSnapshots(target, snapshots);
  return assembled;
}

// The tracker must run first, because the groups are updated from the records it fills. Groups are
// kept up to date even when tracking is off; that option only stops the records from being
// reported. A false return makes RepairRegionsByGraph roll the whole rebuild back.
bool RemoveBodyErrors::UpdateRegionRepairTracking(MX_BODY_t rebuilt, MND_GroupManager& groups,
                                                  MND_Tracker& tracker) {
  std::vector<TrackRecord> records;
  if (!tracker.Update(rebuilt, records) || !groups.UpdateFromTracks(records)) return false;
  if (options->tracking_type == MND_clean_tracking_none) return true;
  std::vector<TrackRecord> groupRecords;
  groups.MakeTrackRecords(groupRecords);
  // A list that the operation keeps off takes nothing, and that is no failure of the repair.
  GetCurrentTrackList().AppendAll(groupRecords);
  return true;
}

void RemoveBodyErrors::RecordBodyReplacement(MX_BODY_t oldBody, MX_BODY_t newBody) {
  if (options->tracking_type == MND_clean_tracking_none) return;
  GetCurrentTrackList().Append(
      TrackRecord(oldBody, MX_CLASS_body, TrackType::kMadeFromFace, newBody));
}

}  // namespace mendrix
