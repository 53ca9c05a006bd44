// Every export on a small model while the kernel fails one of its calls, each in turn: the call
// may fail, but then it leaves the model as it was, and in any case it leaks nothing, leaves no
// mark open and puts the session back, and the next call works.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/partition.h>
#include <vormel/session.h>
#include <vormel/tracking.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace {

using namespace support;

// One export, ready to run on its model, and what frees its results afterwards.
struct Call {
  // Returns the export's code. The sweep counts and fails the kernel calls made in here, so work
  // that is not under test belongs in `prepare`.
  std::function<int()> run;
  // Runs after failed and successful runs alike, so it must cope with results that were filled in
  // partly or not at all. The default suits an export that gives nothing back.
  std::function<void()> release = [] {};
};

struct Export {
  const char* name;
  // Called afresh for each run, because a run may change the model and a restart ends the session
  // that its tags belong to. The kernel calls made here are not failed.
  std::function<Call()> prepare;  // makes the model in the current session
};

// A block whose first face has test points, one of them off the face.
MX_BODY_t BodyWithTestPoints() {
  const MX_BODY_t body = Block();
  // The first two points lie in the plane z = 0 of the face; the third is 0.001 above it.
  const MX_VECTOR_t points[] = {{0.01, 0.01, 0}, {0.05, 0.02, 0}, {0.05, 0.05, 0.001}};
  MND_TOPOL_attach_fidelity_info(Faces(body)[0], 1, 3, points);
  return body;
}

// Nulls the caller's pointer as well, so that a later release sees that the array has gone.
template <class T>
void Free(T*& array) {
  MX_MEMORY_free(array);
  array = nullptr;
}

// Runs the export, and frees the array that it gives in `made`.
template <class T, class Run>
Call Listing(Run run) {
  // Shared, because the two lambdas are copied into separate std::function objects and both must
  // see the same pointer; a plain captured variable would give `run` and `release` one each.
  auto made = std::make_shared<T*>(nullptr);
  return {[=] {
            // Local, since the release frees the array as a whole and never walks its elements.
            // Results whose elements own memory need a shared count instead.
            int count = 0;
            return run(&count, made.get());
          },
          [=] { Free(*made); }};
}

// The records that a find made in `prepare`, freed one by one as the call: `freeRecord` again
// afterwards frees what a failure left, then the array goes.
template <class Record, class Find, class FreeRecord>
Call FreeingRecords(Find find, FreeRecord freeRecord) {
  auto count = std::make_shared<int>(0);
  auto records = std::make_shared<Record*>(nullptr);
  // The find runs while `prepare` does, before a failure is set, so the sweep counts only the
  // frees.
  find(count.get(), records.get());
  // Goes on after a record fails, so one failure does not keep the others from being freed, and
  // returns the last failing code.
  const auto each = [=] {
    int code = MND_ERROR_no_errors;
    for (int i = 0; *records != nullptr && i < *count; ++i) {
      if (const int freed = freeRecord(&(*records)[i])) code = freed;
    }
    return code;
  };
  return {each, [=] {
            // After a run without failure this passes over records that were already freed, so
            // `freeRecord` has to leave a record in a state that it accepts again. The records go
            // before the array that holds them.
            each();
            Free(*records);
          }};
}

// The same for a call that fills one results structure.
template <class Result, class FreeResult>
Call FreeingResult(std::shared_ptr<Result> result, FreeResult freeResult) {
  // The run and the release make the same call: the second one picks up what a failed first one
  // left, and otherwise meets a structure that is already emptied.
  return {[=] { return freeResult(result.get()); }, [=] { freeResult(result.get()); }};
}

MX_BODY_t BlockWithCornerFace() {
  const MX_BODY_t body = Block();
  AddCornerFace(Vertices(body)[0], 1e-5);
  return body;
}

MND_BODY_find_gashes_o_t GashOptions() {
  MND_BODY_find_gashes_o_t options = MND_BODY_find_gashes_o_defaults;
  // Ten times the width of 1e-5 that the gashed squares below are made with, so the gash falls
  // within the bound.
  options.gash_width_bound = 1e-4;
  return options;
}

std::string ReportPath() {
  // The process number keeps two test programs that run at the same time from sharing a report.
  // Within one process the path is the same on every call, which lets the fixture's destructor
  // find the file.
  return (std::filesystem::temp_directory_path() /
          ("fault_sweep_" + std::to_string(::getpid()) + ".xml"))
      .string();
}

int StopReport() {
  const MND_DEBUG_report_stop_o_t options = MND_DEBUG_report_stop_o_defaults;
  return MND_DEBUG_report_stop(&options);
}

int StartReport() {
  const MND_DEBUG_report_start_o_t options = MND_DEBUG_report_start_o_defaults;
  // The temporary string lives until the end of this statement, so the pointer is good for the
  // duration of the call but not after it.
  return MND_DEBUG_report_start(ReportPath().c_str(), &options);
}

// Adding an export is adding a row.
const std::vector<Export>& Exports() {
  // Built once, but it holds only functions. The models are made when `prepare` is called, so the
  // table stays valid while sessions are stopped and started.
  static const std::vector<Export> exports{
      {"MND_BODY_check_fidelity",
       [] {
         const MX_BODY_t body = BodyWithTestPoints();
         return Listing<MND_BODY_check_fidelity_r_t>([=](int* count, auto** found) {
           MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults;
           options.find_infidelity = MND_BODY_find_infidelity_all;
           options.ignore_missing_info = MX_LOGICAL_false;
           return MND_BODY_check_fidelity(body, &options, count, found);
         });
       }},
      {"MND_BODY_check_fidelity_r_f",
       [] {
         return Call{[] {
           // A record on the stack whose other fields are zero, so it has no memory of its own to
           // give up.
           MND_BODY_check_fidelity_r_t infidelity{.vormel_tag = 7};
           return MND_BODY_check_fidelity_r_f(&infidelity);
         }};
       }},
      {"MND_BODY_delete_fidelity_info",
       [] {
         const MX_BODY_t body = BodyWithTestPoints();
         return Call{[=] { return MND_BODY_delete_fidelity_info(body); }};
       }},
      {"MND_BODY_heal_edges",
       [] {
         const MX_BODY_t body = Block();
         // Moves the curve 5e-7 off its edge, which gives the healing something to do.
         ShiftCurve(Edges(body)[0], {0, 0, 5e-7});
         // make_shared zeroes the structure, so the release finds null arrays if the run fails
         // before it fills them in.
         auto results = std::make_shared<MND_BODY_heal_edges_r_t>();
         auto tracking = std::make_shared<MX_TOPOL_track_r_t>();
         return Call{[=] {
                       const MND_BODY_heal_edges_o_t options = MND_BODY_heal_edges_o_defaults;
                       return MND_BODY_heal_edges(body, &options, results.get(), tracking.get());
                     },
                     [=] {
                       MND_BODY_heal_edges_r_f(results.get());
                       MX_TOPOL_track_r_f(tracking.get());
                     }};
       }},
      {"MND_BODY_inspect",
       [] {
         const MX_BODY_t body = Block();
         // A face without a surface gives the inspection a fault to list, so that the path that
         // allocates the list is swept too.
         RemoveGeometry(Faces(body)[2]);
         return Listing<MND_inspect_fault_t>([=](int* count, auto** faults) {
           const MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
           return MND_BODY_inspect(body, &options, count, faults);
         });
       }},
      {"MND_BODY_find_small_edges",
       [] {
         const MX_BODY_t body = Block();
         // The edge is 1e-5 long and the tolerance below is 1e-4, so there is a chain to find.
         AddShortEdge(Edges(body)[0], 1e-5);
         auto made = std::make_shared<MND_BODY_edge_chain_r_t*>(nullptr);
         // Shared, unlike the count in Listing, because the release has to walk the records.
         auto count = std::make_shared<int>(0);
         return Call{[=] {
                       MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
                       options.tolerance = 1e-4;
                       return MND_BODY_find_small_edges(body, &options, count.get(), made.get());
                     },
                     [=] {
                       // Each chain holds memory of its own, so the records are emptied before the
                       // array goes. The null test covers a run that failed before it made the
                       // array.
                       for (int i = 0; *made != nullptr && i < *count; ++i)
                         MND_BODY_edge_chain_r_f(&(*made)[i]);
                       Free(*made);
                     }};
       }},
      {"MND_BODY_find_sliver_faces",
       [] {
         const MX_BODY_t body = RectangleSheet();
         AddSliver(Fins(Edges(body)[0])[0], 1e-5);
         auto faces = std::make_shared<MX_FACE_t*>(nullptr);
         auto widths = std::make_shared<double*>(nullptr);
         return Call{
             [=] {
               MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults;
               options.tolerance = 1e-4;
               // Local, because faces and widths are plain arrays that are freed whole.
               int count = 0;
               return MND_BODY_find_sliver_faces(body, &options, &count, faces.get(), widths.get());
             },
             [=] {
               Free(*faces);
               Free(*widths);
             }};
       }},
      {"MND_BODY_find_spikes",
       [] {
         const MX_BODY_t body = RectangleSheet();
         // The width of 1e-5 is below the tolerance of 1e-4 used in the run.
         AddSpike(Fins(Edges(body)[0])[0], 1e-5, 0.01);
         auto made = std::make_shared<MND_BODY_spikes_r_t*>(nullptr);
         auto count = std::make_shared<int>(0);
         return Call{[=] {
                       MND_BODY_find_spikes_o_t options = MND_BODY_find_spikes_o_defaults;
                       options.tolerance = 1e-4;
                       return MND_BODY_find_spikes(body, &options, count.get(), made.get());
                     },
                     [=] {
                       for (int i = 0; *made != nullptr && i < *count; ++i)
                         MND_BODY_spikes_r_f(&(*made)[i]);
                       Free(*made);
                     }};
       }},
      {"MND_BODY_find_small_faces",
       [] {
         const MX_BODY_t body = BlockWithCornerFace();
         auto faces = std::make_shared<MX_FACE_t*>(nullptr);
         auto sizes = std::make_shared<double*>(nullptr);
         return Call{[=] {
                       MND_BODY_find_small_faces_o_t options = MND_BODY_find_small_faces_o_defaults;
                       // Again ten times the 1e-5 given for the corner face, so the search has a
                       // face to return.
                       options.face_size = 1e-4;
                       int count = 0;
                       return MND_BODY_find_small_faces(body, &options, &count, faces.get(),
                                                        sizes.get());
                     },
                     [=] {
                       Free(*faces);
                       Free(*sizes);
                     }};
       }},
      {"MND_BODY_find_gashes",
       [] {
         const MX_BODY_t sheet = GashedSquare(1e-5).body;
         auto made = std::make_shared<MND_BODY_gashes_r_t*>(nullptr);
         auto count = std::make_shared<int>(0);
         return Call{[=] {
                       const MND_BODY_find_gashes_o_t options = GashOptions();
                       return MND_BODY_find_gashes(sheet, &options, count.get(), made.get());
                     },
                     [=] {
                       for (int i = 0; *made != nullptr && i < *count; ++i)
                         MND_BODY_gashes_r_f(&(*made)[i]);
                       Free(*made);
                     }};
       }},
      {"MND_BODY_gashes_r_f",
       [] {
         const MX_BODY_t sheet = GashedSquare(1e-5).body;
         // The find is made in `prepare` and only the freeing of its records is swept; the row
         // above sweeps the find itself.
         return FreeingRecords<MND_BODY_gashes_r_t>(
             [=](int* count, MND_BODY_gashes_r_t** gashes) {
               const MND_BODY_find_gashes_o_t options = GashOptions();
               MND_BODY_find_gashes(sheet, &options, count, gashes);
             },
             MND_BODY_gashes_r_f);
       }},
      {"MND_BODY_edge_chain_r_f",
       [] {
         const MX_BODY_t body = Block();
         // Two short edges at once, 1e-5 and 2e-5, both under the tolerance of 1e-4 that the find
         // uses.
         AddShortEdges(Edges(body)[0], {1e-5, 2e-5}, 0.03);
         return FreeingRecords<MND_BODY_edge_chain_r_t>(
             [=](int* count, MND_BODY_edge_chain_r_t** chains) {
               MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
               options.tolerance = 1e-4;
               MND_BODY_find_small_edges(body, &options, count, chains);
             },
             MND_BODY_edge_chain_r_f);
       }},
      {"MND_BODY_spikes_r_f",
       [] {
         const MX_BODY_t sheet = RectangleSheet();
         AddSpike(Fins(Edges(sheet)[0])[0], 1e-5, 0.01);
         return FreeingRecords<MND_BODY_spikes_r_t>(
             [=](int* count, MND_BODY_spikes_r_t** spikes) {
               MND_BODY_find_spikes_o_t options = MND_BODY_find_spikes_o_defaults;
               options.tolerance = 1e-4;
               MND_BODY_find_spikes(sheet, &options, count, spikes);
             },
             MND_BODY_spikes_r_f);
       }},
      {"MND_BODY_heal_edges_r_f",
       [] {
         const MX_BODY_t body = Block();
         ShiftCurve(Edges(body)[0], {0, 0, 5e-7});
         auto results = std::make_shared<MND_BODY_heal_edges_r_t>();
         MX_TOPOL_track_r_t tracking{};
         const MND_BODY_heal_edges_o_t options = MND_BODY_heal_edges_o_defaults;
         MND_BODY_heal_edges(body, &options, results.get(), &tracking);
         // Freed here, so that only `results` is left for the call under test and its release.
         MX_TOPOL_track_r_f(&tracking);
         return FreeingResult(results, MND_BODY_heal_edges_r_f);
       }},
      {"MND_BODY_remove_small_entity_r_f",
       [] {
         const MX_BODY_t body = Block();
         AddShortEdge(Edges(body)[0], 1e-5);
         // The edges are asked for again after the short edge was added, so index 5 refers to the
         // changed body, not to the block as it was made.
         AddSliver(Fins(Edges(body)[5])[0], 1e-5);
         auto results = std::make_shared<MND_BODY_remove_small_entity_r_t>();
         MX_TOPOL_track_r_t tracking{};
         MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
         // One assignment sets both limits to 1e-4, above the short edge and the sliver of 1e-5
         // each.
         options.min_length = options.sliver_tolerance = 1e-4;
         MND_BODY_remove_small_entity(body, &options, &tracking, results.get());
         MX_TOPOL_track_r_f(&tracking);
         return FreeingResult(results, MND_BODY_remove_small_entity_r_f);
       }},
      {"MND_TOPOL_find_small_ents_r_f",
       [] {
         const MX_BODY_t body = Block();
         AddSliver(Fins(Edges(body)[5])[0], 1e-5);
         auto results = std::make_shared<MND_TOPOL_find_small_ents_r_t>();
         MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
         options.tolerance = 1e-4;
         // Takes the address of the local `body`, which is enough because the find finishes inside
         // `prepare`.
         MND_TOPOL_find_small_ents(1, &body, &options, results.get());
         return FreeingResult(results, MND_TOPOL_find_small_ents_r_f);
       }},
      {"MND_BODY_remove_small_entity",
       [] {
         const MX_BODY_t body = Block();
         AddShortEdge(Edges(body)[0], 1e-5);
         AddSliver(Fins(Edges(body)[5])[0], 1e-5);
         auto results = std::make_shared<MND_BODY_remove_small_entity_r_t>();
         auto tracking = std::make_shared<MX_TOPOL_track_r_t>();
         return Call{
             [=] {
               MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
               options.min_length = options.sliver_tolerance = 1e-4;
               return MND_BODY_remove_small_entity(body, &options, tracking.get(), results.get());
             },
             [=] { MND_BODY_remove_small_entity_r_f(results.get()); }};
       }},
      {"MND_BODY_clean",
       [] {
         const MX_BODY_t body = Block();
         TurnInsideOut(body);
         auto tracking = std::make_shared<MX_TOPOL_track_r_t>();
         return Call{[=] {
                       MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
                       options.clean_copy = MND_ENTITY_copy_input_no;
                       // Not kept for the release: the clean works in place, so there is no second
                       // body to delete.
                       MX_BODY_t cleaned = MX_ENTITY_null;
                       return MND_BODY_clean(body, &options, &cleaned, tracking.get());
                     },
                     [=] { MX_TOPOL_track_r_f(tracking.get()); }};
       }},
      {"MND_BODY_clean_sheet",
       [] {
         const MX_BODY_t sheet = RectangleSheet();
         return Call{[=] {
           const MND_BODY_clean_sheet_o_t options = MND_BODY_clean_sheet_o_defaults;
           MX_BODY_t cleaned = MX_ENTITY_null;
           return MND_BODY_clean_sheet(sheet, &options, &cleaned);
         }};
       }},
      {"MND_BODY_clean on a damaged block",
       [] {
         const MX_BODY_t body = Block();
         // Three different kinds of damage, namely a curve off its edge, a face without a surface
         // and a reversed loop, take the clean through more of its repairs than the inside-out
         // block above.
         ShiftCurve(Edges(body)[0], {0, 0, 1e-5});
         RemoveGeometry(Faces(body)[2]);
         ReverseLoop(Loops(Faces(body)[4])[0]);
         auto cleaned = std::make_shared<MX_BODY_t>(MX_ENTITY_null);
         auto tracking = std::make_shared<MX_TOPOL_track_r_t>();
         return Call{[=] {
                       MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
                       options.tracking_type = MND_clean_tracking_returned;
                       return MND_BODY_clean(body, &options, cleaned.get(), tracking.get());
                     },
                     [=] {
                       MX_TOPOL_track_r_f(tracking.get());
                       // The result is deleted only if it is a body of its own; the input may come
                       // back under its own tag and belongs to the model.
                       if (*cleaned != MX_ENTITY_null && *cleaned != body)
                         MX_ENTITY_delete(1, cleaned.get());
                       *cleaned = MX_ENTITY_null;
                     }};
       }},
      {"MND_BODY_heal_and_sew",
       [] {
         // The faces of a block a little apart, one of them gone.
         auto sheets = std::make_shared<std::vector<MX_BODY_t>>(Explode(Block(), 1e-5));
         // Leaves five sheets that cannot close into a solid. Their gaps of 1e-5 are within the
         // 1e-4 passed to the sewing.
         MX_ENTITY_delete(1, &sheets->back());
         // Drops the tag of the deleted sheet too, or it would be passed on to the export.
         sheets->pop_back();
         auto count = std::make_shared<int>(0);
         auto sewn = std::make_shared<MX_BODY_t*>(nullptr);
         auto faults = std::make_shared<MND_BODY_fault_list_r_t*>(nullptr);
         return Call{[=] {
                       const MND_BODY_heal_and_sew_o_t options = MND_BODY_heal_and_sew_o_defaults;
                       return MND_BODY_heal_and_sew(static_cast<int>(sheets->size()),
                                                    sheets->data(), 1e-4, &options, count.get(),
                                                    sewn.get(), faults.get());
                     },
                     [=] {
                       // There is one fault list for each sewn body, so the same count serves both
                       // arrays. The contents of each list are freed before the array of lists.
                       for (int i = 0; *faults != nullptr && i < *count; ++i)
                         MND_BODY_fault_list_r_f(&(*faults)[i]);
                       Free(*faults);
                       Free(*sewn);
                       *count = 0;
                     }};
       }},
      {"MND_BODY_fault_list_r_f",
       [] {
         // A list of two faults, the one of two edges and the other of a vertex, made in kernel
         // memory as the call is run, so that what it frees is counted against what was made.
         const MX_BODY_t body = Block();
         const Tags edges = Edges(body);
         const std::vector<MX_ENTITY_t> gap(edges.begin(), edges.begin() + 2);
         const std::vector<MX_ENTITY_t> corner{Vertices(body)[0]};
         auto list = std::make_shared<MND_BODY_fault_list_r_t>();
         return Call{
             [=] {
               void* memory = nullptr;
               // This allocation is itself one of the calls that the sweep fails. Nothing has been
               // made yet, so the code is simply returned.
               if (const int code = MX_MEMORY_alloc(2 * sizeof(MND_BODY_fault_r_t), &memory))
                 return code;
               *list = {2, static_cast<MND_BODY_fault_r_t*>(memory)};
               int index = 0;
               for (const auto& [type, entities] :
                    {std::pair{MND_BODY_fault_type_gap, gap},
                     std::pair{MND_BODY_fault_type_gap_at_vertex, corner}}) {
                 // Cleared on each pass; otherwise a failed allocation could leave the address of
                 // the array before it, and two faults would share one array.
                 memory = nullptr;
                 MX_MEMORY_alloc(entities.size() * sizeof(MX_ENTITY_t), &memory);
                 // If the allocation failed, the fault gets a count of 0 and a null array, so the
                 // list stays consistent and the free still runs on it. With the second allocation
                 // failed, the first fault is empty and the second still has its vertex.
                 if (memory != nullptr)
                   std::copy(entities.begin(), entities.end(), static_cast<MX_ENTITY_t*>(memory));
                 list->faults[index++] = {
                     .type = type,
                     .n_entities = memory ? static_cast<int>(entities.size()) : 0,
                     .entities = static_cast<MX_ENTITY_t*>(memory)};
               }
               return MND_BODY_fault_list_r_f(list.get());
             },
             [=] {
               // Gives up what a failed free left in the list. After a successful one `faults` is
               // null and the loop does not start.
               for (int i = 0; list->faults != nullptr && i < list->n_faults; ++i)
                 Free(list->faults[i].entities);
               Free(list->faults);
               *list = {};
             }};
       }},
      {"MND_BODY_output_preprocess",
       [] {
         // Splines on every face give the preprocessing B-geometry to work on, with loops in
         // parameter space asked for below.
         const MX_BODY_t body = AsSplines(Block());
         return Call{[=] {
           MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
           options.ensure_pspace_loops = MX_LOGICAL_true;
           return MND_BODY_output_preprocess(body, &options);
         }};
       }},
      {"MND_BODY_simplify_geom",
       [] {
         const MX_BODY_t body = AsSplines(CylinderBody());
         return Listing<MX_GEOM_t>([=](int* count, auto** made) {
           const MND_BODY_simplify_geom_o_t options = MND_BODY_simplify_geom_o_defaults;
           return MND_BODY_simplify_geom(body, &options, count, made);
         });
       }},
      {"MND_DEBUG_report_start",
       [] {
         // The release stops the report even if the start failed; the code of that stop is not
         // looked at.
         return Call{StartReport, [] { StopReport(); }};
       }},
      {"MND_DEBUG_report_stop",
       [] {
         // A report has to be running before the stop can be swept. The second stop in the release
         // ends it if the swept one failed.
         StartReport();
         return Call{StopReport, [] { StopReport(); }};
       }},
      {"MND_DEBUG_try_error_handler",
       [] {
         const MX_BODY_t body = Block();
         return Call{[=] {
           const MND_DEBUG_try_error_handler_o_t options = MND_DEBUG_try_error_handler_o_defaults;
           // A copy that can be written to, because the captured `body` is const inside the lambda
           // and its address would not convert to void*.
           MX_BODY_t target = body;
           return MND_DEBUG_try_error_handler(
               [](void* context) {
                 int count = 0;
                 MX_FACE_t* faces = nullptr;
                 // Gives the handler a kernel call that the sweep can fail. The lambda captures
                 // nothing, as it must to convert to a plain function pointer, so the body comes
                 // in through `context`.
                 MX_BODY_ask_faces(*static_cast<MX_BODY_t*>(context), &count, &faces);
                 // The list is freed inside the callback, as nothing outside it knows the pointer;
                 // it is still null if the query wrote nothing.
                 MX_MEMORY_free(faces);
               },
               &target, &options);
         }};
       }},
      {"MND_ENTITY_track_r_f",
       [] {
         return Call{[] {
           MX_TOPOL_track_r_t result{};
           return MND_ENTITY_track_r_f(&result);
         }};
       }},
      {"MND_ERROR_ask_exception_policy",
       [] {
         return Call{[] {
           MND_exception_policy_t policy = 0;
           return MND_ERROR_ask_exception_policy(&policy);
         }};
       }},
      {"MND_ERROR_set_exception_policy",
       [] {
         return Call{[] { return MND_ERROR_set_exception_policy(MND_exception_policy_pass_on); }};
       }},
      {"MND_GEOM_heal",
       [] {
         // Two straight spans that meet at a slight corner, which is smoothed.
         const MX_CURVE_t curve = NewBCurveOf({.vertices = {{0, 0, 0},
                                                            {1, 0, 0},
                                                            {2, 0, 0},
                                                            {3, 0, 0},
                                                            {4, 0.05, 0},
                                                            {5, 0.1, 0},
                                                            {6, 0.15, 0}},
                                               .knots = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}});
         // Holds the tags themselves, since the array they came in is freed within the run while
         // the geometry lives on until the release.
         auto made = std::make_shared<std::vector<MX_GEOM_t>>();
         return Call{[=] {
                       const MND_GEOM_heal_o_t options = MND_GEOM_heal_o_defaults;
                       int count = 0;
                       MX_GEOM_t* geoms = nullptr;
                       const int code = MND_GEOM_heal(curve, &options, &count, &geoms);
                       // Only a successful call is trusted to have set the count and the array
                       // together.
                       if (code == MND_ERROR_no_errors) made->assign(geoms, geoms + count);
                       Free(geoms);
                       return code;
                     },
                     [=] {
                       if (!made->empty())
                         MX_ENTITY_delete(static_cast<int>(made->size()), made->data());
                       made->clear();
                     }};
       }},
      {"MND_GEOM_simplify",
       [] {
         // A cylinder turned into a spline, so there is an analytic form for the simplification to
         // find.
         const MX_SURF_t spline = AsSpline(NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02));
         auto made = std::make_shared<MX_GEOM_t>(0);
         return Call{[=] {
                       const MND_GEOM_simplify_o_t options = MND_GEOM_simplify_o_defaults;
                       MX_LOGICAL_t sense = MX_LOGICAL_false;
                       return MND_GEOM_simplify(spline, &options, made.get(), &sense);
                     },
                     [=] {
                       // The tag stays 0 if nothing simpler was made, and then there is nothing to
                       // delete.
                       if (*made != 0) MX_ENTITY_delete(1, made.get());
                       *made = 0;
                     }};
       }},
      {"MND_REPORT_identify",
       [] {
         return Call{[] {
           MX_REPORT_t report = MX_REPORT_null;
           return MND_REPORT_identify(&report);
         }};
       }},
      {"MND_SESSION_ask_binding",
       [] {
         return Call{[] {
           MND_binding_t binding = 0;
           return MND_SESSION_ask_binding(MND_binding_default, &binding);
         }};
       }},
      {"MND_SESSION_ask_update_version",
       [] {
         return Call{[] {
           int version = 0;
           return MND_SESSION_ask_update_version(360100, &version);
         }};
       }},
      {"MND_SESSION_ask_version",
       [] {
         return Call{[] {
           MND_SESSION_version_t version{};
           return MND_SESSION_ask_version(&version);
         }};
       }},
      {"MND_SURF_heal_trim_data",
       [] {
         // A square whose first side ends in a curve below the minimum length.
         const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
         auto spcurves = std::make_shared<std::vector<MX_CURVE_t>>();
         auto intervals = std::make_shared<std::vector<MX_INTERVAL_t>>();
         // The bottom side is split at 1 - 5e-7, so its second curve is 5e-7 long, half of the
         // 1e-6 passed to the healing. With the other three sides that makes five curves, given in
         // order round the square.
         for (const auto& [from, to] :
              std::vector<std::pair<MX_UV_t, MX_UV_t>>{{{0, 0}, {1 - 5e-7, 0}},
                                                       {{1 - 5e-7, 0}, {1, 0}},
                                                       {{1, 0}, {1, 1}},
                                                       {{1, 1}, {0, 1}},
                                                       {{0, 1}, {0, 0}}}) {
           spcurves->push_back(NewSpCurve(plane, {from, to}));
           intervals->push_back(CurveInterval(spcurves->back()));
         }
         // A single array of ones serves as both number arrays below: the five curves share one
         // loop and one set.
         auto numbers = std::make_shared<std::vector<int>>(spcurves->size(), 1);
         auto healed = std::make_shared<MX_SURF_trim_data_t>();
         return Call{
             [=] {
               // Points into the shared vectors, which therefore must not grow or go away while
               // the call runs.
               const MX_SURF_trim_data_t given{static_cast<int>(spcurves->size()), spcurves->data(),
                                               intervals->data(), numbers->data(), numbers->data()};
               const MND_SURF_heal_trim_data_o_t options = MND_SURF_heal_trim_data_o_defaults;
               return MND_SURF_heal_trim_data(plane, given, 1e-6, &options, healed.get());
             },
             [=] {
               // The healed data come in four separate arrays. Those that a failed run never made
               // are null here, because the structure started zeroed.
               Free(healed->spcurves);
               Free(healed->intervals);
               Free(healed->trim_loop);
               Free(healed->trim_set);
               *healed = {};
             }};
       }},
      {"MND_TOPOL_ask_fidelity_info",
       [] {
         // The body's own tag is not kept. The body stays in the session until the next restart,
         // so the face remains valid.
         const MX_FACE_t face = Faces(BodyWithTestPoints())[0];
         auto found = std::make_shared<MND_TOPOL_fidelity_info_t*>(nullptr);
         return Call{[=] { return MND_TOPOL_ask_fidelity_info(face, found.get()); },
                     [=] {
                       // The two arrays hang from the structure, so they are freed while it can
                       // still be read, and the structure itself goes last.
                       if (*found) {
                         MX_MEMORY_free((*found)->test_points);
                         MX_MEMORY_free((*found)->test_parameters);
                       }
                       Free(*found);
                     }};
       }},
      {"MND_TOPOL_attach_fidelity_info",
       [] {
         const MX_EDGE_t edge = Edges(Block())[0];
         return Call{[=] {
           // Two points along the first edge, passed with the count of 2; the other kinds of test
           // points in this table lie on faces.
           const MX_VECTOR_t points[] = {{0.01, 0, 0}, {0.05, 0, 0}};
           return MND_TOPOL_attach_fidelity_info(edge, 3, 2, points);
         }};
       }},
      {"MND_TOPOL_attach_fidelity_info_2",
       [] {
         const MX_FACE_t face = Faces(Block())[0];
         return Call{[=] {
           MX_VECTOR_t points[] = {{0.01, 0.01, 0}, {0.05, 0.02, 0}};
           const MND_TOPOL_fidelity_info_t info{
               .application_entity_id = 4, .n_test_points = 2, .test_points = points};
           return MND_TOPOL_attach_fidelity_info_2(face, &info);
         }};
       }},
      {"MND_TOPOL_check_fidelity",
       [] {
         const MX_FACE_t face = Faces(BodyWithTestPoints())[0];
         return Listing<MND_BODY_check_fidelity_r_t>([=](int* count, auto** found) {
           const MND_TOPOL_check_fidelity_o_t options = MND_TOPOL_check_fidelity_o_defaults;
           return MND_TOPOL_check_fidelity(face, &options, count, found);
         });
       }},
      {"MND_TOPOL_delete_fidelity_info",
       [] {
         const MX_FACE_t face = Faces(BodyWithTestPoints())[0];
         return Call{[=] {
           MND_TOPOL_delete_fidelity_o_t options = MND_TOPOL_delete_fidelity_o_defaults;
           options.specified_topol_only = MX_LOGICAL_false;
           return MND_TOPOL_delete_fidelity_info(face, &options);
         }};
       }},
      {"MND_TOPOL_find_small_ents",
       [] {
         const MX_BODY_t body = Block();
         AddSliver(Fins(Edges(body)[5])[0], 1e-5);
         auto results = std::make_shared<MND_TOPOL_find_small_ents_r_t>();
         return Call{[=] {
                       MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
                       options.tolerance = 1e-4;
                       return MND_TOPOL_find_small_ents(1, &body, &options, results.get());
                     },
                     [=] { MND_TOPOL_find_small_ents_r_f(results.get()); }};
       }},
      {"MND_TOPOL_clean",
       [] {
         // A body of one triangular face, its fins given out of order.
         return Call{[] {
           const MX_CLASS_t classes[] = {
               MX_CLASS_body, MX_CLASS_shell, MX_CLASS_face,   MX_CLASS_loop,   MX_CLASS_edge,
               MX_CLASS_edge, MX_CLASS_edge,  MX_CLASS_vertex, MX_CLASS_vertex, MX_CLASS_vertex};
           constexpr int kNone = MND_TOPOL_sense_none, kWith = MND_TOPOL_sense_with;
           // Entry i of `parents` and `children` is one relation between indices into `classes`.
           // The loop, 3, names its edges in the order 4, 6, 5, but the vertices chain them as 4
           // (7 to 8), 5 (8 to 9), 6 (9 to 7), so the call has to reorder them.
           const int parents[] = {0, 1, 2, 3, 3, 3, 4, 4, 5, 5, 6, 6};
           const int children[] = {1, 2, 3, 4, 6, 5, 7, 8, 8, 9, 9, 7};
           const int senses[] = {kNone, kNone, kNone, kWith, kWith, kWith,
                                 kNone, kNone, kNone, kNone, kNone, kNone};
           int nTopols = 0, nRelations = 0;
           // The outputs have the sizes of the input, 10 topols and 12 relations, which is enough
           // because cleaning this triangle needs only a new order.
           MX_CLASS_t cleanClasses[10];
           int cleanParents[12], cleanChildren[12], cleanSenses[12];
           return MND_TOPOL_clean(10, classes, 12, parents, children, senses, &nTopols,
                                  cleanClasses, &nRelations, cleanParents, cleanChildren,
                                  cleanSenses);
         }};
       }},
      {"MND_TOPOL_generate_fidelity_info",
       [] {
         // A curved body, so the points that are generated need not lie in one plane.
         const MX_FACE_t face = Faces(CylinderBody())[0];
         return Call{[=] {
           const MND_TOPOL_generate_fidelity_info_o_t options =
               MND_TOPOL_generate_fidelity_info_o_defaults;
           return MND_TOPOL_generate_fidelity_info(face, 1, &options);
         }};
       }},
      {"MND_TOPOL_optimise",
       [] {
         // A block whose top is a B-surface of its plane, and whose other faces are splines too.
         const MX_BODY_t body = AsSplines(Block());
         auto results = std::make_shared<MND_TOPOL_optimise_r_t>();
         return Call{[=] {
                       const MND_TOPOL_optimise_o_t options = MND_TOPOL_optimise_o_defaults;
                       // The array only has to outlive the call, so it can sit on the stack.
                       const MX_TOPOL_t topols[] = {body};
                       return MND_TOPOL_optimise(1, topols, &options, results.get());
                     },
                     [=] { MND_TOPOL_optimise_r_f(results.get()); }};
       }},
      {"MND_TOPOL_optimise_r_f",
       [] {
         // Results of one entity, made in kernel memory as the call is run.
         const MX_FACE_t face = Faces(Block())[0];
         auto results = std::make_shared<MND_TOPOL_optimise_r_t>();
         return Call{[=] {
                       // All three start null, so that an allocation that fails can be told from
                       // one that worked. The codes are not looked at, and the run goes on with
                       // whatever it got.
                       void *statuses = nullptr, *entities = nullptr, *classes = nullptr;
                       MX_MEMORY_alloc(sizeof(MND_optimise_status_t), &statuses);
                       MX_MEMORY_alloc(sizeof(MX_ENTITY_t), &entities);
                       MX_MEMORY_alloc(sizeof(MX_CLASS_t), &classes);
                       *results = {1, static_cast<MND_optimise_status_t*>(statuses),
                                   static_cast<MX_ENTITY_t*>(entities),
                                   static_cast<MX_CLASS_t*>(classes)};
                       // The entry is written only if its array exists, so a failed allocation
                       // leaves a null member for the free to handle.
                       if (statuses)
                         results->optimisation_statuses[0] = MND_optimise_status_optimised;
                       if (entities) results->optimised_entities[0] = face;
                       if (classes) results->entity_classes[0] = MX_CLASS_face;
                       return MND_TOPOL_optimise_r_f(results.get());
                     },
                     [=] {
                       // Covers a free that failed part way. After a complete one the members are
                       // expected to be null.
                       Free(results->optimisation_statuses);
                       Free(results->optimised_entities);
                       Free(results->entity_classes);
                       *results = {};
                     }};
       }},
      {"MND_VECTOR_fit_bcurve",
       [] {
         auto made = std::make_shared<MX_BCURVE_t>(0);
         return Call{
             [=] {
               const MX_VECTOR_t points[] = {
                   {0, 0, 0}, {0.01, 0.002, 0}, {0.02, 0, 0}, {0.03, -0.002, 0.001}, {0.04, 0, 0}};
               // Five points that are not in one plane, given in order along x.
               const MND_VECTOR_fit_bcurve_o_t options = MND_VECTOR_fit_bcurve_o_defaults;
               return MND_VECTOR_fit_bcurve(5, points, &options, made.get());
             },
             [=] {
               if (*made != 0) MX_ENTITY_delete(1, made.get());
               *made = 0;
             }};
       }},
  };
  return exports;
}

// Every call up to a few dozen, then a spread that reaches the last.
std::vector<int> Positions(int callCount) {
  // With 100 calls the positions are 1 to 24, then 27, 30 and so on to 100. No more than 48
  // positions come out, however long the run, and none for an export that makes no kernel call.
  constexpr int kEvery = 24, kSpread = 24;
  std::vector<int> positions;
  for (int n = 1; n <= std::min(callCount, kEvery); ++n) positions.push_back(n);
  for (int i = 1; i <= kSpread && callCount > kEvery; ++i) {
    // Multiplies before it divides: with 26 calls the term is 2 * i / 24, which reaches 1 at i =
    // 12 and 2 at i = 24. Dividing first would give 0 throughout and never reach the last call. At
    // i = kSpread the result is exactly `callCount`.
    positions.push_back(kEvery + (callCount - kEvery) * i / kSpread);
  }
  // A short spread repeats numbers: 26 calls give 24 many times over, then 25 many times. The
  // positions never decrease, so equal ones are neighbours and std::unique finds them all.
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

// A failure of one of these may leave its setting as it was changed.
bool RestoresASetting(std::string_view function) {
  // Tested by the name of the kernel call that failed, so that the sweep can leave out its
  // settings check for just these.
  return function.starts_with("MX_SESSION_set_") || function.starts_with("MX_THREAD_");
}

// The marks of every partition, but the first one of each.
int OpenMarks() {
  int open = 0;
  for (const MX_PARTITION_t partition : Ask(MX_SESSION_ask_partitions)) {
    // The size is made an int before 1 is taken off, so the sum stays signed.
    open += static_cast<int>(Ask(MX_PARTITION_ask_pmarks, partition).size()) - 1;
  }
  return open;
}

class FaultSweep : public KernelTest {
 protected:
  // Removes the file that the report rows write. A missing file is no error to remove, so a run
  // that stops before those rows ends normally.
  ~FaultSweep() override { std::filesystem::remove(ReportPath()); }

  // Gives the kernel a new session. Tags and kernel memory from before are void afterwards, so a
  // Call must be released before the restart and not used after it.
  static void Restart() {
    MX_STANDIN_stop();
    MX_STANDIN_start();
  }
};

// For each export, a warm-up run and a counted run come first, then one run for each chosen
// position and severity. A sweep run goes in a fixed order: restart, prepare, record the state,
// set the failure, run, clear it, compare, release, and compare again.
TEST_F(FaultSweep, EveryExportSurvivesTheFailureOfAnyKernelCall) {
  for (const Export& exported : Exports()) {
    SCOPED_TRACE(exported.name);
    // Counted on a second run, since the first may set up what the library then keeps.
    Restart();
    Call warm = exported.prepare();
    warm.run();
    warm.release();
    // Clears what the warm-up did to the kernel, while whatever the library keeps in its own
    // memory stays.
    Restart();
    Call clean = exported.prepare();
    // Read after `prepare`, so the difference covers the export alone. In the sweep the failure is
    // also set after `prepare`, so position n there is the nth call counted here.
    const int callsBefore = CallCount();
    // Kept as the yardstick for the recovery run below, whatever code it is.
    const int cleanCode = clean.run();
    const int callCount = CallCount() - callsBefore;
    clean.release();
    for (const int position : Positions(callCount)) {
      for (const MX_SEVERITY_t severity :
           {MX_SEVERITY_mild, MX_SEVERITY_serious, MX_SEVERITY_fatal}) {
        SCOPED_TRACE(testing::Message()
                     << "call " << position << " of " << callCount << ", severity " << severity);
        // Each combination starts from a fresh session, so damage from one failure cannot be
        // blamed on the next.
        Restart();
        // Counted before the model is made, so that results made with it must be freed too.
        const int allocations = AllocationCount();
        Call call = exported.prepare();
        // Read after the model is made, because `prepare` may change settings itself, for instance
        // by starting a report.
        const auto settings = Get<std::uint64_t>(MX_STANDIN_digest_settings);
        const auto model = Digest();
        FailNthCall(position, MX_ERROR_failed, severity);
        const int code = call.run();
        // Exactly one failure must have struck. A 0 would mean that this run made fewer calls than
        // the counted one, and that the position tested nothing. It also switches the failure off
        // before the release.
        ASSERT_EQ(ClearFailures(), 1);
        const std::string failed = LastFailed();
        SCOPED_TRACE("the failed call was " + failed);
        // An export may work round the failure and succeed, and then the model may rightly have
        // changed; only a reported failure demands the old digest.
        if (code != MND_ERROR_no_errors) {
          EXPECT_EQ(Digest(), model) << "a failed call (" << code << ") left the model changed";
        }
        call.release();
        // Compared after the release, so results that the caller has to free are not counted as
        // leaks, but arrays the export forgot are.
        EXPECT_EQ(AllocationCount(), allocations) << "kernel memory was leaked";
        EXPECT_EQ(OpenMarks(), 0);
        if (!RestoresASetting(failed)) {
          EXPECT_EQ(Get<std::uint64_t>(MX_STANDIN_digest_settings), settings);
        }
        // Runs in the same session, without a restart, to show that the failure did not spoil it.
        // A new model is made because the old one may have been changed.
        Call next = exported.prepare();
        EXPECT_EQ(next.run(), cleanCode) << "the next call";
        next.release();
        // Leaves at the first position that fails. One export can take up to 48 positions at three
        // severities, 144 runs, and the same fault would otherwise be reported over and over.
        if (HasFailure()) return;
      }
    }
  }
  // Hands a fresh session to the fixture's teardown, without the models of the last runs.
  Restart();
}

}  // namespace
