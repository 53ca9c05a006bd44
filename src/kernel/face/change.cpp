/*
 * Changes the surfaces of faces through the kernel's general face change, which takes a list of
 * faces, a list of changes and, for each face, the index of its change. Functions that treat all
 * faces alike go through ChangeAlike and wrap it in a mark, so that a failure can be undone.
 * ChangeWithOptions instead gives each face its own surface, sets no mark and hands tracking and
 * status to the caller. Options are passed by address in many places, so the objects behind them
 * have to live until the kernel call returns.
 */
#include "kernel/face/change.h"

#include <algorithm>
#include <numeric>
#include <set>

#include <vormel/attach.h>

#include "api/kernel_option_defaults.h"
#include "api/library_report.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/face/edits.h"
#include "kernel/face/queries.h"
#include "kernel/scoped_setting.h"

namespace mendrix::ToMXApi::Face {

namespace {

// Three of these gates read the behaviour in force, while CuresClashes judges a version that the
// caller passes in.
bool AttachesSelfIntersectingSurfs() { return BehaviourAtLeast(Release(30, 1, 0)); }
bool RefusesLostFaces() { return BehaviourAtLeast(Release(30, 0, 1)); }
bool PassesEdgesAsGroups() { return BehaviourAtLeast(Release(38, 1, 0)); }
bool CuresClashes(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

MX_FACE_change_o_t ChangeOptions() {
  MX_FACE_change_o_t options = MX_FACE_change_o_defaults;
  KernelOptionDefaults::FillFaceChangeOptions(options);
  return options;
}

MX_FACE_change_t ChangeOfKind(MX_CHANGE_t kind) {
  MX_FACE_change_t change = MX_FACE_change_defaults;
  change.kind = kind;
  return change;
}

// Gives all the faces the one change. `codeIfNotDone` stands for any status but plain success.
int ChangeAlike(const std::vector<int>& faces, const MX_FACE_change_t& change, double tolerance,
                const MX_FACE_change_o_t& options, int codeIfNotDone) {
  // Each entry is an index into the list of changes. There is only one change, so three faces give
  // {0, 0, 0}.
  const std::vector<int> changeOfFace(faces.size(), 0);
  ScopedTracking tracking;
  ScopedLocalResult result;
  if (const int code = MX_FACE_change(CountOf(faces), faces.data(), changeOfFace.data(), 1, &change,
                                      tolerance, &options, &tracking, &result))
    return code;
  // The kernel can return no error and still report in the status that the change was not made, so
  // both have to be looked at.
  return result.status == MX_LOCAL_done ? MX_ERROR_none : codeIfNotDone;
}

void TakeKernelReport(MX_REPORT_r_t& contents) {
  const MX_REPORT_t report = FindKernelReport();
  if (report == MX_REPORT_null) return;
  // If the report cannot be read, a count of 0 keeps callers from walking through its items.
  // Without any report the contents stay as they were, which is why ChangeAndReadReport empties
  // them beforehand.
  if (MX_REPORT_ask(report, &contents) != MX_ERROR_none) contents.n_items = 0;
  ClearKernelReport(report);
}

std::vector<int> TakeFacesReportedTooSmall() {
  std::vector<int> faces;
  const MX_REPORT_t report = FindKernelReport();
  if (report == MX_REPORT_null) return faces;
  for (const auto& record : ReadReportRecordsOfType(report, MX_RECORD_surfaces_too_small)) {
    for (std::size_t list = 0; list < record.classifiedEntities.size(); ++list) {
      const std::vector<MX_ENTITY_t>& entities = record.classifiedEntities[list];
      for (std::size_t i = 0; i < entities.size(); ++i) {
        // The two nested lists run in parallel: the class at [list][i] belongs to the entity at
        // [list][i]. Entities of other classes are passed over.
        if (record.classifiedClasses[list][i] == MX_CLASS_face) faces.push_back(entities[i]);
      }
    }
  }
  // Clearing comes after the reading, and keeps this report from being found again by a later
  // call.
  ClearKernelReport(report);
  return faces;
}

// An edge list recast as one group per edge. It points into the list.
class OneEdgeGroups {
 public:
  explicit OneEdgeGroups(const MX_EDGE_data_t& list) : curves_(list.curves) {
    // The loop variable has to be a reference, because its address is stored. Edges {21, 22} give
    // two groups of length 1 that point at the first and second element of the caller's array; a
    // copy would leave them dangling.
    for (const MX_EDGE_t& edge : std::span(list.edges, list.n_edges)) groups_.push_back({&edge, 1});
    kinds_.assign(groups_.size(), MX_EDGE_GROUP_KIND_plain);
    roles_.assign(groups_.size(), MX_EDGE_GROUP_ROLE_curve_supplied);
    uses_.assign(groups_.size(), MX_EDGE_CURVES_given);
  }

  // The result points into this object and into the caller's edge list, so both must outlive its
  // use.
  MX_EDGE_groups_t Data() const {
    MX_EDGE_groups_t groups = MX_EDGE_groups_defaults;
    groups.n_groups = CountOf(groups_);
    groups.groups = groups_.data();
    groups.kinds = kinds_.data();
    groups.roles = roles_.data();
    groups.curves = curves_;
    groups.uses = uses_.data();
    return groups;
  }

 private:
  const MX_CURVE_t* curves_;
  std::vector<MX_EDGE_group_t> groups_;
  std::vector<MX_EDGE_GROUP_KIND_t> kinds_;
  std::vector<MX_EDGE_GROUP_ROLE_t> roles_;
  std::vector<MX_EDGE_CURVES_t> uses_;
};

// All but the edges.
MX_FACE_change_o_t ChangeOptionsLike(const MX_FACE_replace_surfs_3_o_t& replacement, int version) {
  const bool permissive = replacement.strictness == MX_REPLACE_permissive;
  MX_FACE_change_o_t options = ChangeOptions();
  options.check_faces = true;
  options.clash_test = replacement.clash_test;
  // The cure is added only to a face pair test in a permissive replacement, and only from the
  // gate's release on. In other cases the clash test stands alone.
  if (options.clash_test == MX_CHECK_face_pairs_on && permissive && CuresClashes(version))
    options.clash_cure = MX_CLASH_CURE_on;
  options.vertex_data = replacement.vertex_data;
  std::ranges::copy(replacement.reserved, options.reserved_vertices);
  options.strictness = permissive ? MX_CHANGE_STRICTNESS_permissive : MX_CHANGE_STRICTNESS_strict;
  return options;
}

std::vector<MX_CHANGE_replace_o_t> OptionsPerFace(std::span<const MX_FACE_t> faces,
                                                  const MX_FACE_replace_surfs_3_o_t& replacement) {
  std::set<int> listed;
  // The list is read only if the mode asks for it and it has entries; otherwise the set stays
  // empty and no face is marked.
  if (replacement.listed != MX_FACE_LISTED_no && replacement.n_listed_faces > 0)
    AddAll(listed, std::span(replacement.listed_faces, replacement.n_listed_faces));
  std::vector<MX_CHANGE_replace_o_t> perFace;
  for (const MX_FACE_t face : faces) {
    MX_CHANGE_replace_o_t options = MX_CHANGE_replace_o_defaults;
    options.merge = replacement.merge;
    // The options keep the order of the faces: for faces {4, 5} and the list {5}, the second entry
    // is marked and the first keeps its default.
    if (listed.contains(face)) options.listed = MX_FACE_LISTED_yes;
    perFace.push_back(options);
  }
  return perFace;
}

}  // namespace

int AttachSurfs(MX_FACE_t face, MX_SURF_t surf, bool sense) {
  // The session flag is restored when the function ends. The last argument decides whether the
  // flag is touched at all.
  const ScopedSessionFlag unchecked(SessionFlag::kCheckSelfIntersection, false,
                                    AttachesSelfIntersectingSurfs());
  const MX_LOGICAL_t logical = sense;
  return MX_FACE_attach_surfs(1, &face, &surf, &logical);
}

int AttachSurfsChecked(MX_FACE_t face, MX_SURF_t surf, bool sense) {
  return AttachSurfs(face, surf, sense);
}

int ChangeFaces(const std::vector<int>& faces, double tolerance,
                const std::vector<int>* smoothEdges, double angle, bool checkFaces) {
  MX_FACE_change_o_t options = ChangeOptions();
  options.check_faces = checkFaces;
  const MX_CHANGE_blend_o_t blend = MX_CHANGE_blend_o_defaults;
  MX_FACE_change_t change = ChangeOfKind(MX_CHANGE_blend);
  change.blend_options = &blend;

  ScopedMark mark;
  int code = ChangeAlike(faces, change, tolerance, options, kGoalNotReached);
  // Smoothness is judged after the change, on the edges as they have become. An edge that is not
  // smooth counts as a failure, and so rolls back a change that the kernel itself had accepted.
  if (code == MX_ERROR_none && smoothEdges && !AreEdgesSmooth(*smoothEdges, angle))
    code = kEdgeNotSmooth;
  return mark.RollBackOnError(code);
}

int Change(MX_FACE_t face, double tolerance, const std::vector<int>* smoothEdges, double angle,
           bool onlyFromBSurf) {
  MX_CLASS_t surfClass = MX_CLASS_none;
  // A surface whose class cannot be asked is treated like one of another class. This comes before
  // any mark or change, so there is nothing to undo.
  if (onlyFromBSurf &&
      (AskSurfClass(face, surfClass) != MX_ERROR_none || surfClass != MX_CLASS_bsurf))
    return kGoalNotReached;
  return ChangeFaces({face}, tolerance, smoothEdges, angle, /*checkFaces=*/false);
}

int ChangeAndReadReport(const std::vector<int>& faces, double tolerance,
                        const BoundaryChange& change, bool avoidClashes) {
  MX_FACE_change_o_t options = ChangeOptions();
  options.growth = MX_CHANGE_GROWTH_extended;
  if (avoidClashes) {
    options.clash_test = MX_CHECK_face_pairs_on;
    options.clash_cure = MX_CLASH_CURE_on;
  }
  if (change.edges) options.edge_data = *change.edges;
  if (change.vertices) options.vertex_data = *change.vertices;
  if (change.report) {
    options.report = MX_CHANGE_REPORT_on;
    *change.report = {};
  }

  ScopedMark mark(change.rollBack);
  int code = ChangeAlike(faces, ChangeOfKind(MX_CHANGE_none), tolerance, options,
                         MX_ERROR_change_not_made);
  const auto exists = [](MX_FACE_t face) { return Common::EntityExists(face); };
  // A change reported as done may still have cost one of the given faces its existence. From the
  // gate's release on, that counts as a change not made.
  if (code == MX_ERROR_none && RefusesLostFaces() && !std::ranges::all_of(faces, exists))
    code = MX_ERROR_change_not_made;
  // The report is fetched before any rollback and whatever the code, so a caller can also read why
  // a change failed.
  if (change.report) TakeKernelReport(*change.report);
  return mark.RollBackOnError(code);
}

int ChangeOne(MX_FACE_t face, double tolerance, const BoundaryChange& change) {
  return ChangeAndReadReport({face}, tolerance, change, /*avoidClashes=*/false);
}

int ChangeWithTolerances(const std::vector<int>& faces, double distance, double tolerance,
                         const OffsetChange& change) {
  if (faces.empty()) return MX_ERROR_empty_list;
  MX_FACE_change_o_t options = ChangeOptions();
  options.check_faces = true;
  if (change.testClashes) options.clash_test = MX_CHECK_face_pairs_on;
  // These three are declared outside the condition because the options keep their addresses until
  // ChangeAlike has run.
  MX_EDGE_group_t boundary{};
  const MX_EDGE_GROUP_KIND_t kind = MX_EDGE_GROUP_KIND_plain;
  const MX_EDGE_GROUP_ROLE_t role = MX_EDGE_GROUP_ROLE_offset_boundary;
  // A null or empty boundary leaves the edge groups at their defaults, with no group of length 0
  // passed on.
  if (change.boundary && !change.boundary->empty()) {
    boundary = {change.boundary->data(), CountOf(*change.boundary)};
    options.edge_groups.n_groups = 1;
    options.edge_groups.groups = &boundary;
    options.edge_groups.kinds = &kind;
    options.edge_groups.roles = &role;
  }
  const MX_CHANGE_offset_o_t offsetOptions = MX_CHANGE_offset_o_defaults;
  MX_FACE_change_t offset = ChangeOfKind(MX_CHANGE_offset);
  offset.offset_distance = distance;
  offset.offset_options = &offsetOptions;

  ScopedMark mark(change.rollBack);
  return mark.RollBackOnError(
      ChangeAlike(faces, offset, tolerance, options, MX_ERROR_change_not_made));
}

int ChangeWithOptions(const NewSurfs& given, double tolerance,
                      const MX_FACE_replace_surfs_3_o_t& options, int version,
                      MX_TOPOL_track_r_t& tracking, MX_TOPOL_local_r_t& result,
                      std::vector<int>* facesTooSmall, bool noGroups) {
  MX_FACE_change_o_t changeOptions = ChangeOptionsLike(options, version);
  changeOptions.report_small_surfs = facesTooSmall != nullptr;
  // Built even when it goes unused, so that the arrays behind the groups are still alive at the
  // kernel call.
  const OneEdgeGroups groups(options.edge_data);
  // The edges travel either as groups or as plain edge data, not as both.
  if (PassesEdgesAsGroups() && options.edge_data.n_edges != 0 && !noGroups) {
    changeOptions.edge_groups = groups.Data();
  } else {
    changeOptions.edge_data = options.edge_data;
  }

  const std::vector<MX_CHANGE_replace_o_t> perFace = OptionsPerFace(given.faces, options);
  // There is one change per face, so the surfaces and senses must be at least as many as the
  // faces. Each change also points at its entry in perFace, which must not be resized from here
  // on.
  std::vector<MX_FACE_change_t> changes(perFace.size(), ChangeOfKind(MX_CHANGE_replace));
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i].surf = given.surfs[i];
    changes[i].sense = given.senses[i];
    changes[i].replace_options = &perFace[i];
  }
  std::vector<int> changeOfFace(changes.size());
  // Face i takes change i, so three faces give {0, 1, 2}, in contrast to the zeros of ChangeAlike.
  std::iota(changeOfFace.begin(), changeOfFace.end(), 0);

  const int code = MX_FACE_change(CountOf(given.faces), given.faces.data(), changeOfFace.data(),
                                  CountOf(changes), changes.data(), tolerance, &changeOptions,
                                  &tracking, &result);
  // After an error the caller's list is left untouched. The status in the result is not examined
  // here, so a caller has to check it even when the code is MX_ERROR_none.
  if (code == MX_ERROR_none && facesTooSmall) *facesTooSmall = TakeFacesReportedTooSmall();
  return code;
}

}  // namespace mendrix::ToMXApi::Face
