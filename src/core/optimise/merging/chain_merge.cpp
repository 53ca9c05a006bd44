// Merging blend chains into proper blend faces: the chains are refreshed, their faces changed, and
// in refined mode the edges round them checked; edges that moved are handed to a repeated change,
// and a change that stays unclean is rolled back.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "api/function_ref.h"
#include "api/rollback_handler.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/optimise/merging/polyline_index.h"
#include "core/optimise/optimise_context.h"
#include "core/util/polyline/polyline.h"
#include "kernel/common/entity.h"
#include "kernel/common/marks.h"
#include "kernel/edge/type.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/neighbours.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

// From this release a refused single chain is tried again with what the kernel named.
constexpr int kRetriesRefusedChain = 160000;
// From this release a repeated change must pass a second check, and edges are sampled finer.
constexpr int kChecksRepeatedChange = 300000;
// From this release a watched edge split at a new smooth vertex counts as deviating.
constexpr int kReportsSplitEdges = 380001;
constexpr int kSamplingSegments = 100;
// Polyline parameters this close to a whole number count as lying on a point, and this close to 0
// or the last parameter as lying on an end.
constexpr double kParamResolution = 1e-11;
// Lengths below this count as zero, both for new edges and for what a vanished edge had beyond its
// allowance.
constexpr double kLeastLength = 1e-8;
// An edge that vanished counts as deviating when it was longer than this many edge tolerances.
constexpr double kVanishedLengthFactor = 40.0;
constexpr double kOldRatioLimit = 0.75;
// Roughly 1 / 1.75, so the longer of the two lengths may be up to about 1.75 times the shorter,
// whichever of them is the new one.
constexpr double kLengthRatioLimit = 0.5714;
// These three types must agree with kReportTypes in blend_face_change.cpp, which selects the
// records that are read; CollectRetryEntities passes over other types.
constexpr int kVertexRecord = 23873;
constexpr int kEdgeRecord = 23874;
constexpr int kFaceRecord = 23880;

bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

// Used both before and after a change, so that the two polylines of an edge are sampled alike and
// their differences come from the change and not from the sampling.
bool SampleForCheck(MX_EDGE_t edge, double edgeTolerance, int version, EdgeSamples& samples) {
  samples = {};
  return SampleEdgeChordal(edge, edgeTolerance * 0.5, samples.points, &samples.chordDeviations,
                           false, ClipEnds::kNone,
                           IsAtLeast(version, kChecksRepeatedChange) ? kSamplingSegments : 0);
}

// An edge that cannot be sampled is missing from the result, and the later check therefore does
// not look at it.
std::map<int, EdgeSamples> SampleWatchedEdges(const std::set<int>& edges, double edgeTolerance,
                                              int version) {
  std::map<int, EdgeSamples> sampled;
  for (const int edge : edges) {
    EdgeSamples samples;
    if (SampleForCheck(edge, edgeTolerance, version, samples)) sampled[edge] = std::move(samples);
  }
  return sampled;
}

// The deviation at point i of a polyline by its chord values.
double PointDeviation(const std::vector<double>& chords, int i) {
  if (chords.empty()) return 0.0;
  // For chord values 0.002 and 0.004 the three points get 0.002, 0.003 and 0.004: an end takes its
  // one chord, an inner point the mean of its two.
  if (i <= 0) return chords.front();
  if (i >= static_cast<int>(chords.size())) return chords.back();
  return 0.5 * (chords[i - 1] + chords[i]);
}

// The deviation at polyline parameter t.
double ParamDeviation(const std::vector<double>& chords, double t) {
  // The small addition catches parameters just below a whole number: 2 - 1e-12 is taken as point 2
  // and not as the end of chord 1. A parameter of 1.4 takes the value of chord 1.
  const double k = std::floor(t + kParamResolution);
  if (std::abs(t - k) <= kParamResolution) return PointDeviation(chords, static_cast<int>(k));
  if (chords.empty()) return 0.0;
  const int chord =
      std::clamp(static_cast<int>(std::floor(t)), 0, static_cast<int>(chords.size()) - 1);
  return chords[chord];
}

// kNear means that a point is too far off, but just past an end of the other polyline, where that
// end still lies close to the first one. The edge has then been lengthened or shortened and not
// displaced.
enum class PointTest { kPassed, kNear, kDeviating };

// Every point of x against the polyline y; the indexes are those of x and y.
PointTest TestPoints(const EdgeSamples& x, const EdgeSamples& y, const PolylineIndex& xIndex,
                     const PolylineIndex& yIndex, double allowance) {
  PointTest outcome = PointTest::kPassed;
  // Parameters run from 0 at the first point to the number of points less one.
  const double lastParam = static_cast<double>(y.points.size()) - 1.0;
  for (int i = 0; i < static_cast<int>(x.points.size()); ++i) {
    double t = 0.0;
    const double dist = yIndex.Distance(x.points[i], &t);
    // The chord deviations of both polylines are added to the allowance, because each may differ
    // from its curve by that much. With an allowance of 0.02 and deviations of 0.003 and 0.004, a
    // point may be up to 0.027 away.
    if (!(dist - allowance >
          PointDeviation(x.chordDeviations, i) + ParamDeviation(y.chordDeviations, t))) {
      continue;
    }
    // The nearest place lies inside the polyline, so the point is off to the side and no change of
    // length explains it.
    if (std::abs(t) > kParamResolution && std::abs(t - lastParam) > kParamResolution) {
      return PointTest::kDeviating;
    }
    MX_VECTOR_t end{};
    if (!PointAtParamOnPolyline(y.points, t, end)) return PointTest::kDeviating;
    double t2 = 0.0;
    // Measured the other way round: if x merely runs on beyond y, the end of y lies on x and this
    // distance is small. If it is large as well, the ends have moved apart.
    const double dist2 = xIndex.Distance(end, &t2);
    if (dist2 - allowance >
        ParamDeviation(y.chordDeviations, t) + ParamDeviation(x.chordDeviations, t2)) {
      return PointTest::kDeviating;
    }
    outcome = PointTest::kNear;
  }
  return outcome;
}

}  // namespace

// Gathers the edges noted for each face of the chain, and the chain's end edges. With keep the set
// is added to, which lets a group collect over its chains. A chain without faces adds nothing, not
// even end edges.
bool OptimiseContext::CollectWatchedEdges(int chain, std::set<int>& edges, bool keep) {
  if (!keep) edges.clear();
  const BlendChain& blendChain = blendChains[chain];
  for (const int face : blendChain.faces) {
    if (const auto found = watchedEdges.find(face); found != watchedEdges.end()) {
      edges.insert(found->second.begin(), found->second.end());
    }
    edges.insert(blendChain.endEdges.begin(), blendChain.endEdges.end());
  }
  return true;
}

// Turns the records of a refused change into the edges and vertices whose tolerances a retry may
// raise. The set can end up empty, which callers must test for.
bool OptimiseContext::CollectRetryEntities(const std::vector<TrackRecord>& records,
                                           const std::set<int>& watched,
                                           std::set<int>& retryEntities) {
  retryEntities.clear();
  for (const TrackRecord& record : records) {
    const int type = static_cast<int>(record.Type());
    const std::vector<MX_ENTITY_t>& originals = record.Originals();
    const std::vector<MX_CLASS_t>& classes = record.OriginalClasses();
    // The list of classes may be shorter than that of the originals; class 0 stands in, so that
    // the entity matches none of the tests.
    const auto classOf = [&](std::size_t i) { return i < classes.size() ? classes[i] : 0; };
    if (type == kVertexRecord) {
      for (std::size_t i = 0; i < originals.size(); ++i) {
        if (classOf(i) == MX_CLASS_vertex) retryEntities.insert(originals[i]);
      }
    } else if (type == kEdgeRecord) {
      std::vector<int> faces;
      for (std::size_t i = 0; i < originals.size(); ++i) {
        if (classOf(i) == MX_CLASS_edge) retryEntities.insert(originals[i]);
        if (classOf(i) == MX_CLASS_face) faces.push_back(originals[i]);
      }
      // Two faces in an edge record point to the edges they share, which are added to those
      // already found.
      if (faces.size() == 2) {
        ToMXApi::Face::FindEdgesCommonSet(faces[0], faces[1], retryEntities, Existing::kKeep);
      }
    } else if (type == kFaceRecord) {
      std::vector<int> edges;
      if (ToMXApi::Face::AskEdgesOfFacesVector({originals.begin(), originals.end()}, edges) ==
          MX_ERROR_none) {
        // Face records give all edges of their faces, too many to loosen, so only watched ones are
        // taken. Edges and vertices named directly are not filtered this way.
        for (const int edge : edges) {
          if (watched.contains(edge)) retryEntities.insert(edge);
        }
      }
    }
  }
  return true;
}

// Compares each sampled edge with its present shape, by existence, then by length, then point by
// point in both directions. Passing a mark of 0 leaves out the search for split edges.
bool OptimiseContext::FindDeviatingEdges(MX_PMARK_t mark,
                                         const std::map<int, EdgeSamples>& sampledEdges,
                                         std::set<int>& deviating) {
  deviating.clear();
  // Near edges are decided after the loop, once all deviating edges are known.
  std::set<int> near;
  const bool fromA = IsAtLeast(version, kRetriesRefusedChain);
  for (const auto& [edge, before] : sampledEdges) {
    const double tol = edgeTolerance;
    const double oldLength = PolylineLength(before.points);
    bool exists = false;
    if (ToMXApi::Common::EntityExists(edge, exists) != MX_ERROR_none || !exists) {
      // With an edge tolerance of 0.01, an edge that vanished counts when it was longer than 0.4;
      // shorter ones may disappear in a merge. Before 160000 a vanished edge is ignored whatever
      // its length.
      if (fromA && oldLength - kVanishedLengthFactor * tol > kLeastLength) deviating.insert(edge);
      continue;
    }
    EdgeSamples after;
    // An edge that could be sampled before the change but not after it is taken to be damaged.
    if (!SampleForCheck(edge, tol, version, after)) {
      deviating.insert(edge);
      continue;
    }
    const double newLength = PolylineLength(after.points);
    bool lengthKept = false;
    // Tiny new lengths take the older test from any version, which also keeps the newer one from
    // dividing 0 by 0 when both lengths are 0.
    if (std::abs(newLength) < kLeastLength || !fromA) {
      // Against a new length of 0 the ratio is not finite, which fails the test.
      const double r = newLength != 0.0 ? std::abs(newLength - oldLength) / newLength
                                        : std::numeric_limits<double>::infinity();
      // Relative to the new length: for a new length of 4, old lengths between 1 and 7 pass.
      lengthKept = r < kOldRatioLimit;
    } else {
      // Treats growing and shrinking alike: 6 against 10 gives 0.6 and passes, 5 against 10 gives
      // 0.5 and fails.
      lengthKept =
          std::min(newLength, oldLength) / std::max(newLength, oldLength) > kLengthRatioLimit;
    }
    if (!lengthKept) {
      deviating.insert(edge);
      continue;
    }
    // Each polyline is indexed once for all the points of the other.
    const PolylineIndex beforeIndex(before.points), afterIndex(after.points);
    const PointTest forward = TestPoints(after, before, afterIndex, beforeIndex, 2.0 * tol);
    // Both directions are needed: an edge cut short has all its new points on the old polyline,
    // and only the old points show what is missing. After a deviation the second pass could add
    // nothing.
    const PointTest backward = forward == PointTest::kDeviating
                                   ? forward
                                   : TestPoints(before, after, beforeIndex, afterIndex, 2.0 * tol);
    if (backward == PointTest::kDeviating) {
      deviating.insert(edge);
    } else if (forward == PointTest::kNear || backward == PointTest::kNear) {
      near.insert(edge);
    }
  }
  if (!deviating.empty() && !near.empty()) {
    // A near edge counts only if it shares a vertex with a deviating one. Edges added here count
    // for the near edges that follow: with 9 deviating, 4 touching 9 and 5 touching 4, both 4 and
    // 5 are added. The break leaves the inner loop right after the set has grown.
    for (const int edge : near) {
      for (const int other : deviating) {
        MX_VERTEX_t common = 0;
        if (other != edge && FindCommonVertex(edge, other, common)) {
          deviating.insert(edge);
          break;
        }
      }
    }
  }
  if (IsAtLeast(version, kReportsSplitEdges) && mark != 0) {
    std::vector<MX_ENTITY_t> created;
    if (ToMXApi::Common::AskPMarkEntities(mark, MX_CLASS_vertex, &created, nullptr, nullptr) !=
        MX_ERROR_none) {
      created.clear();
    }
    for (const MX_ENTITY_t vertex : created) {
      bool typed = false;
      // The vertex is passed over when the test succeeds and says no; if the test itself fails,
      // the vertex is still examined.
      if (ToMXApi::Vertex::TestFinsTypesAtVertex(vertex, typed) == MX_ERROR_none && !typed) {
        continue;
      }
      std::vector<int> edges;
      // Exactly two edges at a new vertex is the pattern of one edge split in two.
      if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none ||
          edges.size() != 2) {
        continue;
      }
      const auto smooth = [](int e) {
        bool isSmooth = false;
        return ToMXApi::Edge::IsSmoothWithin05Deg(e, isSmooth) == MX_ERROR_none && isSmooth;
      };
      for (int i = 0; i < 2; ++i) {
        // One part must still carry the identity of a watched edge, while either part being smooth
        // is enough. At most one edge is added per vertex.
        if (sampledEdges.contains(edges[i]) && (smooth(edges[i]) || smooth(edges[1 - i]))) {
          deviating.insert(edges[i]);
          break;
        }
      }
    }
  }
  return true;
}

namespace {

// A refined merge, under a mark of its own. `first` makes the change, and may name the entities
// that a retry of it was given; where sampled edges then deviate, `again` makes it from the mark
// once more with them and those entities, and from kChecksRepeatedChange the edges are checked
// again. A failed merge is rolled back and leaves both sets empty.
bool MergeUnderMark(OptimiseContext& context, const std::map<int, EdgeSamples>& sampled,
                    std::set<int>& changedSurfaceFaces, std::set<int>& keptFaces,
                    FunctionRef<bool(VHL_RollbackHandler&, MX_PMARK_t, std::set<int>&)> first,
                    FunctionRef<bool(const std::set<int>&)> again) {
  VHL_RollbackHandler* rollback = GetCurrentRollbackHandler();
  MX_PMARK_t mark = 0;
  // Without a mark nothing is attempted, since a failed merge could not be undone.
  if (rollback == nullptr || !rollback->MakePmark(mark, true)) return false;
  const auto attempt = [&]() {
    std::set<int> retried;
    if (!first(*rollback, mark, retried)) return false;
    std::set<int> deviating;
    context.FindDeviatingEdges(mark, sampled, deviating);
    if (deviating.empty()) return true;
    // Rolling back also undoes what the first change's retry was given, so those entities must be
    // handed over again along with the deviating edges.
    deviating.insert(retried.begin(), retried.end());
    // The repeated change must start from the body as it was at the mark, not from the result just
    // rejected.
    if (!rollback->RollBackToPmark(mark) || !again(deviating)) return false;
    if (!IsAtLeast(context.version, kChecksRepeatedChange)) return true;
    // The 0 limits this second check to the sampled edges themselves; new vertices are not
    // examined again.
    context.FindDeviatingEdges(0, sampled, deviating);
    return deviating.empty();
  };
  const bool merged = attempt();
  if (!merged) {
    // Needed here because the changes run without marks of their own. The two sets may still hold
    // faces of a change that was made and then rejected, so they are emptied too.
    rollback->RollBackToPmark(mark);
    changedSurfaceFaces.clear();
    keptFaces.clear();
  }
  // Released after success and failure alike; after a success this keeps the change.
  rollback->ReleasePmark(mark, true);
  return merged;
}

}  // namespace

// Merges all chains of a group in one change. The refreshes come before any change to the body, so
// one chain that fails to refresh refuses the group with nothing to undo.
bool OptimiseContext::MergeChainGroup(const ChainGroup& group, std::set<int>& changedSurfaceFaces,
                                      std::set<int>& keptFaces) {
  changedSurfaceFaces.clear();
  keptFaces.clear();
  for (const int chain : group) {
    if (!blendChains[chain].Refresh()) return false;
  }
  if (!refinedMerge) {
    // Without refinement the change makes its own mark, and its edges are not compared afterwards.
    return ChangeChainGroupFaces(group, changedSurfaceFaces, keptFaces, nullptr, nullptr, true);
  }
  std::set<int> watched;
  // Keeping the set between calls unites the edges of all the chains.
  for (const int chain : group) CollectWatchedEdges(chain, watched, true);
  // Must happen before the change, as the old shapes can no longer be sampled afterwards.
  const std::map<int, EdgeSamples> sampled = SampleWatchedEdges(watched, edgeTolerance, version);
  return MergeUnderMark(
      *this, sampled, changedSurfaceFaces, keptFaces,
      [&](VHL_RollbackHandler&, MX_PMARK_t, std::set<int>&) {
        // No records are asked for, so a refused group is not tried again as a single chain is.
        // The false leaves the mark to MergeUnderMark.
        return ChangeChainGroupFaces(group, changedSurfaceFaces, keptFaces, nullptr, nullptr,
                                     false);
      },
      [&](const std::set<int>& deviating) {
        return ChangeChainGroupFaces(group, changedSurfaceFaces, keptFaces, &deviating, nullptr,
                                     false);
      });
}

// Works like the group merge for one chain, except that a refused change can be repeated once with
// the entities named in the kernel's records.
bool OptimiseContext::MergeChain(int chain, std::set<int>& changedSurfaceFaces,
                                 std::set<int>& keptFaces) {
  changedSurfaceFaces.clear();
  keptFaces.clear();
  BlendChain& blendChain = blendChains[chain];
  if (!blendChain.Refresh()) return false;
  if (!refinedMerge) {
    return blendChain.ChangeFaces(changedSurfaceFaces, keptFaces, nullptr, nullptr, true);
  }
  std::set<int> watched;
  CollectWatchedEdges(chain, watched, false);
  const std::map<int, EdgeSamples> sampled = SampleWatchedEdges(watched, edgeTolerance, version);
  return MergeUnderMark(
      *this, sampled, changedSurfaceFaces, keptFaces,
      [&](VHL_RollbackHandler& rollback, MX_PMARK_t mark, std::set<int>& retry) {
        std::vector<TrackRecord> records;
        if (blendChain.ChangeFaces(changedSurfaceFaces, keptFaces, nullptr, &records, false)) {
          return true;
        }
        // A retry needs records to work from and a body brought back to the mark. Without either
        // the merge ends here and MergeUnderMark cleans up.
        if (!IsAtLeast(version, kRetriesRefusedChain) || records.empty() ||
            !rollback.RollBackToPmark(mark)) {
          return false;
        }
        // Filled through the parameter, so that MergeUnderMark can pass the same entities on if
        // edges deviate after this retry.
        CollectRetryEntities(records, watched, retry);
        // With nothing collected, a second call would repeat the refused change unaltered.
        return !retry.empty() &&
               blendChain.ChangeFaces(changedSurfaceFaces, keptFaces, &retry, nullptr, false);
      },
      [&](const std::set<int>& deviating) {
        // The deviating edges now get at least the edge tolerance in the change. No records are
        // requested, since a refusal at this stage is final.
        return blendChain.ChangeFaces(changedSurfaceFaces, keptFaces, &deviating, nullptr, false);
      });
}

}  // namespace mendrix
