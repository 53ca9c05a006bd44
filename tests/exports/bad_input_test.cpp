// Every export given what it must refuse: null pointers, dead tags and entities of the wrong class,
// unknown layouts, policies and behaviour versions, numbers that are not finite, negative counts
// and tokens outside their sets. Each ends in its error code, or in the result that it gives for
// such input, and a refusal changes nothing and hands out nothing. A tag that the kernel itself
// refuses gets the kernel's code.
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <mendrix/mendrix.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/options.h"

namespace {

using namespace support;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kInvalidVersion = 5;            // neither 0 nor a release number
constexpr int kUnsupportedVersion = 10000;    // a release older than any known one
constexpr int kReleaseBeforeFloors = 320000;  // whose body clean floors no tolerance

struct BadInput {
  const char* what;
  std::function<int()> call;
  int expected;
};

class BadInputs : public KernelTest {
 protected:
  BadInputs() {
    const MX_VECTOR_t points[] = {{0.01, 0.01, 0}, {0.05, 0.02, 0}};
    MND_TOPOL_attach_fidelity_info(face, 1, 2, points);
    MX_BODY_t gone = Block();
    MX_ENTITY_delete(1, &gone);
    dead = gone;
  }

  // The inputs of each export, sound but for what a row changes.
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  const MX_EDGE_t edge = Edges(body)[0];
  const MX_FACE_t otherFace = Faces(Block())[0];
  const MX_SURF_t spline = AsSpline(NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02));
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  MX_ENTITY_t dead = 0;
  const std::vector<MX_VECTOR_t> points{{0, 0, 0}, {0.01, 0.002, 0}, {0.02, 0, 0}, {0.03, 0, 0}};

  // Outputs. A refusal may clear a count, but writes no array, geometry or binding.
  int count = -7;
  MX_GEOM_t* geoms = nullptr;
  MND_inspect_fault_t* faults = nullptr;
  MND_BODY_check_fidelity_r_t* infidelities = nullptr;
  MX_GEOM_t geom = -7;
  MX_LOGICAL_t sense = MX_LOGICAL_false;

  int Inspect(MX_BODY_t target, MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults) {
    return MND_BODY_inspect(target, &options, &count, &faults);
  }
  int Generate(MX_TOPOL_t target, MND_TOPOL_generate_fidelity_info_o_t options =
                                      MND_TOPOL_generate_fidelity_info_o_defaults) {
    return MND_TOPOL_generate_fidelity_info(target, 2, &options);
  }
  int Attach(MX_TOPOL_t target, std::vector<MX_VECTOR_t> at) {
    return MND_TOPOL_attach_fidelity_info(target, 2, static_cast<int>(at.size()), at.data());
  }
  int CheckBody(MX_BODY_t target,
                MND_BODY_check_fidelity_o_t options = MND_BODY_check_fidelity_o_defaults) {
    return MND_BODY_check_fidelity(target, &options, &count, &infidelities);
  }
  int CheckTopol(MX_TOPOL_t target,
                 MND_TOPOL_check_fidelity_o_t options = MND_TOPOL_check_fidelity_o_defaults) {
    return MND_TOPOL_check_fidelity(target, &options, &count, &infidelities);
  }
  int DeleteTopol(MX_TOPOL_t target,
                  MND_TOPOL_delete_fidelity_o_t options = MND_TOPOL_delete_fidelity_o_defaults) {
    return MND_TOPOL_delete_fidelity_info(target, &options);
  }
  int SimplifyGeom(MX_GEOM_t target, MND_GEOM_simplify_o_t options = MND_GEOM_simplify_o_defaults) {
    return MND_GEOM_simplify(target, &options, &geom, &sense);
  }
  int SimplifyBody(MX_BODY_t target,
                   MND_BODY_simplify_geom_o_t options = MND_BODY_simplify_geom_o_defaults) {
    return MND_BODY_simplify_geom(target, &options, &count, &geoms);
  }
  int Fit(std::vector<MX_VECTOR_t> at,
          MND_VECTOR_fit_bcurve_o_t options = MND_VECTOR_fit_bcurve_o_defaults) {
    return MND_VECTOR_fit_bcurve(static_cast<int>(at.size()), at.data(), &options, &geom);
  }
  static int TryHandler(
      MND_DEBUG_try_error_handler_o_t options = MND_DEBUG_try_error_handler_o_defaults) {
    int context = 0;
    return MND_DEBUG_try_error_handler([](void*) {}, &context, &options);
  }
  static int StartReport(const char* key,
                         MND_DEBUG_report_start_o_t options = MND_DEBUG_report_start_o_defaults) {
    return MND_DEBUG_report_start(key, &options);
  }

  void Release() {
    for (void* array : {static_cast<void*>(faults), static_cast<void*>(infidelities),
                        static_cast<void*>(geoms)}) {
      EXPECT_OK(MX_MEMORY_free(array));
    }
    faults = nullptr, infidelities = nullptr, geoms = nullptr;
  }
};

TEST_F(BadInputs, EndInTheirCodeAndChangeNothing) {
  using Inspect_o = MND_BODY_inspect_o_t;
  using Generate_o = MND_TOPOL_generate_fidelity_info_o_t;
  using CheckBody_o = MND_BODY_check_fidelity_o_t;
  using CheckTopol_o = MND_TOPOL_check_fidelity_o_t;
  using Delete_o = MND_TOPOL_delete_fidelity_o_t;
  using GeomSimplify_o = MND_GEOM_simplify_o_t;
  using BodySimplify_o = MND_BODY_simplify_geom_o_t;
  using Fit_o = MND_VECTOR_fit_bcurve_o_t;
  using Try_o = MND_DEBUG_try_error_handler_o_t;
  using Start_o = MND_DEBUG_report_start_o_t;
  const Inspect_o inspect = MND_BODY_inspect_o_defaults;
  const Generate_o generate = MND_TOPOL_generate_fidelity_info_o_defaults;
  const CheckBody_o checkBody = MND_BODY_check_fidelity_o_defaults;
  const CheckTopol_o checkTopol = MND_TOPOL_check_fidelity_o_defaults;
  const Delete_o deleteTopol = MND_TOPOL_delete_fidelity_o_defaults;
  const GeomSimplify_o geomSimplify = MND_GEOM_simplify_o_defaults;
  const BodySimplify_o bodySimplify = MND_BODY_simplify_geom_o_defaults;
  const Fit_o fit = MND_VECTOR_fit_bcurve_o_defaults;
  const Try_o tryHandler = MND_DEBUG_try_error_handler_o_defaults;
  const Start_o start = MND_DEBUG_report_start_o_defaults;
  const MX_VECTOR_t notFinite{kNaN, 0, 0};
  int binding = -7;
  int inEffect = -7;

  const BadInput rows[] = {
      // Session, errors and reports.
      {"version: null", [] { return MND_SESSION_ask_version(nullptr); }, MND_ERROR_bad_value},
      {"update version: null", [] { return MND_SESSION_ask_update_version(0, nullptr); },
       MND_ERROR_bad_value},
      {"update version: invalid",
       [&] { return MND_SESSION_ask_update_version(kInvalidVersion, &inEffect); },
       MND_ERROR_invalid_version},
      {"update version: too old",
       [&] { return MND_SESSION_ask_update_version(kUnsupportedVersion, &inEffect); },
       MND_ERROR_unsupported_version},
      {"binding: null", [] { return MND_SESSION_ask_binding(MND_binding_default, nullptr); },
       MND_ERROR_bad_value},
      {"binding: unknown", [&] { return MND_SESSION_ask_binding(23484, &binding); },
       MND_ERROR_bad_value},
      {"exception policy: unknown", [] { return MND_ERROR_set_exception_policy(10502); },
       MND_ERROR_bad_value},
      {"exception policy: null", [] { return MND_ERROR_ask_exception_policy(nullptr); },
       MND_ERROR_bad_value},
      {"report: null", [] { return MND_REPORT_identify(nullptr); }, MND_ERROR_bad_value},
      {"track result: null", [] { return MND_ENTITY_track_r_f(nullptr); }, MND_ERROR_bad_value},
      {"try handler: null function",
       [] { return MND_DEBUG_try_error_handler(nullptr, nullptr, nullptr); }, MND_ERROR_bad_value},
      {"try handler: layout", [&] { return TryHandler(With(tryHandler, &Try_o::o_t_version, 2)); },
       MND_ERROR_bad_value},
      {"try handler: target",
       [&] { return TryHandler(With(tryHandler, &Try_o::error_target, 80102)); },
       MND_ERROR_bad_value},
      {"try handler: logical", [&] { return TryHandler(With(tryHandler, &Try_o::use_locks, 7)); },
       MND_ERROR_bad_value},
      {"try handler: policy",
       [&] { return TryHandler(With(tryHandler, &Try_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"try handler: version",
       [&] { return TryHandler(With(tryHandler, &Try_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"report start: null key", [] { return StartReport(nullptr); }, MND_ERROR_bad_filename},
      {"report start: empty key", [] { return StartReport(""); }, MND_ERROR_bad_filename},
      {"report start: null options", [] { return MND_DEBUG_report_start("r.xml", nullptr); },
       MND_ERROR_bad_value},
      {"report start: logical",
       [&] { return StartReport("r.xml", With(start, &Start_o::output_binary_parts, 7)); },
       MND_ERROR_bad_value},
      {"report start: layout",
       [&] { return StartReport("r.xml", With(start, &Start_o::o_t_version, 9)); },
       MND_ERROR_bad_value},
      {"report stop: null, none started", [] { return MND_DEBUG_report_stop(nullptr); },
       MND_ERROR_dbg_rprt_not_started},
      {"report stop: none started",
       [] {
         const MND_DEBUG_report_stop_o_t options = MND_DEBUG_report_stop_o_defaults;
         return MND_DEBUG_report_stop(&options);
       },
       MND_ERROR_dbg_rprt_not_started},

      // Inspection.
      {"inspect: dead", [&] { return Inspect(dead); }, MND_ERROR_wrong_entity},
      {"inspect: face", [&] { return Inspect(face); }, MND_ERROR_wrong_entity},
      {"inspect: null options", [&] { return MND_BODY_inspect(body, nullptr, &count, &faults); },
       MND_ERROR_bad_value},
      {"inspect: null count", [&] { return MND_BODY_inspect(body, &inspect, nullptr, &faults); },
       MND_ERROR_bad_value},
      {"inspect: layout", [&] { return Inspect(body, With(inspect, &Inspect_o::o_t_version, 9)); },
       MND_ERROR_bad_value},
      {"inspect: policy",
       [&] { return Inspect(body, With(inspect, &Inspect_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"inspect: version",
       [&] { return Inspect(body, With(inspect, &Inspect_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"inspect: old version",
       [&] { return Inspect(body, With(inspect, &Inspect_o::mnd_version, kUnsupportedVersion)); },
       MND_ERROR_unsupported_version},
      {"inspect: null edges", [&] { return Inspect(body, With(inspect, &Inspect_o::n_edges, 2)); },
       MND_ERROR_bad_value},
      {"inspect: negative limit",
       [&] { return Inspect(body, With(inspect, &Inspect_o::max_faults, -1)); },
       MND_ERROR_bad_value},
      {"inspect: face pairs",
       [&] { return Inspect(body, With(inspect, &Inspect_o::check_fa_fa, 10133)); },
       MND_ERROR_bad_value},
      {"inspect: face of another body",
       [&] {
         Inspect_o options = inspect;
         options.n_faces = 1;
         options.faces = &otherFace;
         return Inspect(body, options);
       },
       MND_ERROR_bad_value},

      // Fidelity information.
      {"generate: dead", [&] { return Generate(dead); }, MX_ERROR_dead_tag},
      {"generate: body", [&] { return Generate(body); }, MND_ERROR_wrong_entity},
      {"generate: null options", [&] { return MND_TOPOL_generate_fidelity_info(face, 1, nullptr); },
       MND_ERROR_bad_value},
      {"generate: layout",
       [&] { return Generate(face, With(generate, &Generate_o::o_t_version, 4)); },
       MND_ERROR_bad_value},
      {"generate: negative density",
       [&] { return Generate(face, With(generate, &Generate_o::preferred_density, -1.0)); },
       MND_ERROR_bad_value},
      {"generate: density not a number",
       [&] { return Generate(face, With(generate, &Generate_o::preferred_density, kNaN)); },
       MND_ERROR_bad_value},
      {"generate: infinite density",
       [&] { return Generate(face, With(generate, &Generate_o::preferred_density, kInfinity)); },
       MND_ERROR_bad_value},
      {"generate: negative bound",
       [&] { return Generate(face, With(generate, &Generate_o::quantity_upper_bound, -1)); },
       MND_ERROR_bad_value},
      {"generate: lower bound above the upper",
       [&] {
         Generate_o options = generate;
         options.quantity_lower_bound = 9;
         options.quantity_upper_bound = 4;
         return Generate(face, options);
       },
       MND_ERROR_bad_value},
      {"generate: policy",
       [&] { return Generate(face, With(generate, &Generate_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"generate: version",
       [&] { return Generate(face, With(generate, &Generate_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"attach: dead", [&] { return Attach(dead, points); }, MX_ERROR_dead_tag},
      {"attach: body", [&] { return Attach(body, points); }, MND_ERROR_wrong_entity},
      {"attach: point not a number", [&] { return Attach(edge, {notFinite}); },
       MND_ERROR_bad_value},
      {"attach: negative count",
       [&] { return MND_TOPOL_attach_fidelity_info(edge, 2, -1, points.data()); },
       MND_ERROR_bad_value},
      {"attach 2: parameter not a number",
       [&] {
         MX_VECTOR_t at[] = {{0.01, 0.01, 0}};
         double uv[] = {0.01, kNaN};
         const MND_TOPOL_fidelity_info_t info{.application_entity_id = 2,
                                              .n_test_points = 1,
                                              .test_points = at,
                                              .test_parameters = uv};
         return MND_TOPOL_attach_fidelity_info_2(face, &info);
       },
       MND_ERROR_bad_value},
      {"attach 2: null", [&] { return MND_TOPOL_attach_fidelity_info_2(face, nullptr); },
       MND_ERROR_bad_value},
      {"ask: dead",
       [&] {
         MND_TOPOL_fidelity_info_t* info = nullptr;
         return MND_TOPOL_ask_fidelity_info(dead, &info);
       },
       MX_ERROR_dead_tag},
      {"ask: null", [&] { return MND_TOPOL_ask_fidelity_info(face, nullptr); },
       MND_ERROR_bad_value},
      {"check body: dead", [&] { return CheckBody(dead); }, MX_ERROR_dead_tag},
      {"check body: face", [&] { return CheckBody(face); }, MND_ERROR_wrong_entity},
      {"check body: null options",
       [&] { return MND_BODY_check_fidelity(body, nullptr, &count, &infidelities); },
       MND_ERROR_bad_value},
      {"check body: null count",
       [&] { return MND_BODY_check_fidelity(body, &checkBody, nullptr, &infidelities); },
       MND_ERROR_bad_value},
      {"check body: layout",
       [&] { return CheckBody(body, With(checkBody, &CheckBody_o::o_t_version, 9)); },
       MND_ERROR_bad_value},
      {"check body: tolerance not a number",
       [&] { return CheckBody(body, With(checkBody, &CheckBody_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"check body: negative tolerance",
       [&] { return CheckBody(body, With(checkBody, &CheckBody_o::tolerance, -1e-6)); },
       MND_ERROR_bad_value},
      {"check body: class",
       [&] {
         return CheckBody(body, With(checkBody, &CheckBody_o::topology_class, MX_CLASS_body));
       },
       MND_ERROR_bad_value},
      {"check body: infidelities",
       [&] { return CheckBody(body, With(checkBody, &CheckBody_o::find_infidelity, 1014)); },
       MND_ERROR_bad_value},
      {"check body: logical",
       [&] { return CheckBody(body, With(checkBody, &CheckBody_o::ignore_missing_info, 7)); },
       MND_ERROR_bad_value},
      {"check body: version",
       [&] { return CheckBody(body, With(checkBody, &CheckBody_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"check topology: dead", [&] { return CheckTopol(dead); }, MX_ERROR_dead_tag},
      {"check topology: body", [&] { return CheckTopol(body); }, MND_ERROR_wrong_entity},
      {"check topology: tolerance not a number",
       [&] { return CheckTopol(face, With(checkTopol, &CheckTopol_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"check topology: infinite tolerance",
       [&] { return CheckTopol(face, With(checkTopol, &CheckTopol_o::tolerance, kInfinity)); },
       MND_ERROR_bad_value},
      {"check topology: policy",
       [&] { return CheckTopol(face, With(checkTopol, &CheckTopol_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"record: null", [] { return MND_BODY_check_fidelity_r_f(nullptr); }, MND_ERROR_bad_value},
      {"delete body: dead", [&] { return MND_BODY_delete_fidelity_info(dead); }, MX_ERROR_dead_tag},
      {"delete body: face", [&] { return MND_BODY_delete_fidelity_info(face); },
       MND_ERROR_wrong_entity},
      {"delete topology: dead", [&] { return DeleteTopol(dead); }, MX_ERROR_dead_tag},
      {"delete topology: null options",
       [&] { return MND_TOPOL_delete_fidelity_info(face, nullptr); }, MND_ERROR_bad_value},
      {"delete topology: layout",
       [&] { return DeleteTopol(face, With(deleteTopol, &Delete_o::o_t_version, 9)); },
       MND_ERROR_bad_value},
      {"delete topology: logical",
       [&] { return DeleteTopol(face, With(deleteTopol, &Delete_o::specified_topol_only, 7)); },
       MND_ERROR_bad_value},

      // Simplification.
      {"simplify geometry: dead", [&] { return SimplifyGeom(dead); }, MX_ERROR_dead_tag},
      {"simplify geometry: plane", [&] { return SimplifyGeom(plane); }, MND_ERROR_wrong_entity},
      {"simplify geometry: face", [&] { return SimplifyGeom(face); }, MX_ERROR_wrong_class},
      {"simplify geometry: null options",
       [&] { return MND_GEOM_simplify(spline, nullptr, &geom, &sense); }, MND_ERROR_bad_value},
      {"simplify geometry: null output",
       [&] { return MND_GEOM_simplify(spline, &geomSimplify, nullptr, &sense); },
       MND_ERROR_bad_value},
      {"simplify geometry: layout",
       [&] { return SimplifyGeom(spline, With(geomSimplify, &GeomSimplify_o::o_t_version, 4)); },
       MND_ERROR_bad_value},
      {"simplify geometry: tolerance not a number",
       [&] { return SimplifyGeom(spline, With(geomSimplify, &GeomSimplify_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"simplify geometry: infinite tolerance",
       [&] {
         return SimplifyGeom(spline, With(geomSimplify, &GeomSimplify_o::tolerance, kInfinity));
       },
       MND_ERROR_bad_value},
      {"simplify geometry: version",
       [&] {
         return SimplifyGeom(spline,
                             With(geomSimplify, &GeomSimplify_o::mnd_version, kInvalidVersion));
       },
       MND_ERROR_invalid_version},
      {"simplify body: dead", [&] { return SimplifyBody(dead); }, MND_ERROR_wrong_entity},
      {"simplify body: face", [&] { return SimplifyBody(face); }, MND_ERROR_wrong_entity},
      {"simplify body: null options",
       [&] { return MND_BODY_simplify_geom(body, nullptr, &count, &geoms); }, MND_ERROR_bad_value},
      {"simplify body: layout",
       [&] { return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::o_t_version, 9)); },
       MND_ERROR_bad_value},
      {"simplify body: tolerance not a number",
       [&] { return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"simplify body: infinite tolerance",
       [&] {
         return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::tolerance, -kInfinity));
       },
       MND_ERROR_bad_value},
      {"simplify body: repair tolerance not a number",
       [&] {
         return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::repair_tolerance, kNaN));
       },
       MND_ERROR_bad_value},
      {"simplify body: infinite normal tolerance",
       [&] {
         return SimplifyBody(body,
                             With(bodySimplify, &BodySimplify_o::normal_tolerance, kInfinity));
       },
       MND_ERROR_bad_value},
      {"simplify body: blends",
       [&] {
         return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::simplify_to_blends, 5));
       },
       MND_ERROR_bad_value},
      {"simplify body: normal constraint",
       [&] {
         return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::normal_constraint, 9));
       },
       MND_ERROR_bad_value},
      {"simplify body: logical",
       [&] { return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::simplify_bsurfs, 7)); },
       MND_ERROR_bad_value},
      {"simplify body: policy",
       [&] {
         return SimplifyBody(body, With(bodySimplify, &BodySimplify_o::thread_safety_policy, 7));
       },
       MND_ERROR_bad_value},

      // Fitting.
      {"fit: null positions", [&] { return MND_VECTOR_fit_bcurve(4, nullptr, &fit, &geom); },
       MND_ERROR_bad_value},
      {"fit: null options", [&] { return MND_VECTOR_fit_bcurve(4, points.data(), nullptr, &geom); },
       MND_ERROR_bad_value},
      {"fit: null output", [&] { return MND_VECTOR_fit_bcurve(4, points.data(), &fit, nullptr); },
       MND_ERROR_bad_value},
      {"fit: one position", [&] { return Fit({points[0]}); }, MND_ERROR_wrong_entity},
      {"fit: coincident positions",
       [&] {
         return Fit({points[1], points[1], points[1]});
       },
       MND_ERROR_unsuitable_entity},
      {"fit: position not a number",
       [&] {
         return Fit({points[0], notFinite, points[2]});
       },
       MND_ERROR_unsuitable_entity},
      {"fit: layout", [&] { return Fit(points, With(fit, &Fit_o::o_t_version, 9)); },
       MND_ERROR_bad_value},
      {"fit: logical", [&] { return Fit(points, With(fit, &Fit_o::use_line_fit, 7)); },
       MND_ERROR_bad_value},
      {"fit: version", [&] { return Fit(points, With(fit, &Fit_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
  };
  for (const BadInput& row : rows) {
    SCOPED_TRACE(row.what);
    count = -7, geom = -7, binding = -7, inEffect = -7;
    const auto model = Digest();
    EXPECT_EQ(row.call(), row.expected);
    if (row.expected == MND_ERROR_no_errors) {
      Release();
      continue;
    }
    EXPECT_EQ(Digest(), model) << "a refusal changed the model";
    EXPECT_EQ(geom, -7);
    EXPECT_EQ(binding, -7);
    EXPECT_EQ(faults, nullptr);
    EXPECT_EQ(infidelities, nullptr);
    EXPECT_EQ(geoms, nullptr);
  }
}

// The repair calls, each on inputs that are sound but for what the row changes.
TEST_F(BadInputs, RepairCallsEndInTheirCodeAndChangeNothing) {
  using Clean_o = MND_BODY_clean_o_t;
  using Sheet_o = MND_BODY_clean_sheet_o_t;
  using Sew_o = MND_BODY_heal_and_sew_o_t;
  using Optimise_o = MND_TOPOL_optimise_o_t;
  using Preprocess_o = MND_BODY_output_preprocess_o_t;
  using GeomHeal_o = MND_GEOM_heal_o_t;
  using Trim_o = MND_SURF_heal_trim_data_o_t;
  const Clean_o clean = MND_BODY_clean_o_defaults;
  const Sheet_o sheetClean = MND_BODY_clean_sheet_o_defaults;
  const Sew_o sew = MND_BODY_heal_and_sew_o_defaults;
  const Optimise_o optimise = MND_TOPOL_optimise_o_defaults;
  const Preprocess_o preprocess = MND_BODY_output_preprocess_o_defaults;
  const GeomHeal_o geomHeal = MND_GEOM_heal_o_defaults;
  const Trim_o trim = MND_SURF_heal_trim_data_o_defaults;
  const MX_BODY_t sheet = RectangleSheet();
  const std::vector<MX_BODY_t> sheets{RectangleSheet(), RectangleSheet()};
  const MX_CURVE_t bcurve = NewBCurveOf({.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0.1, 0}},
                                         .knots = {0, 0, 0, 0, 1, 1, 1, 1}});
  std::vector<MX_CURVE_t> spcurves;
  std::vector<MX_INTERVAL_t> intervals;
  for (const auto& [from, to] : std::vector<std::pair<MX_UV_t, MX_UV_t>>{
           {{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}}) {
    spcurves.push_back(NewSpCurve(plane, {from, to}));
    intervals.push_back(CurveInterval(spcurves.back()));
  }
  std::vector<int> ones(spcurves.size(), 1);
  const MX_SURF_trim_data_t square{4, spcurves.data(), intervals.data(), ones.data(), ones.data()};
  const MX_CLASS_t classes[] = {MX_CLASS_body, MX_CLASS_shell};
  const int relation[] = {0, 1, MND_TOPOL_sense_none};

  MX_BODY_t cleaned = MX_ENTITY_null;
  MX_TOPOL_track_r_t tracking{};
  int nSewn = -7;
  MX_BODY_t* sewn = nullptr;
  MND_BODY_fault_list_r_t* faultLists = nullptr;
  MND_TOPOL_optimise_r_t optimised{};
  MX_SURF_trim_data_t healed{};
  int nOut = -7, nRelations = -7;
  MX_CLASS_t outClasses[2] = {-7, -7};
  int outParents[1] = {-7}, outChildren[1] = {-7}, outSenses[1] = {-7};

  const auto Clean = [&](MX_BODY_t target, const Clean_o& options) {
    return MND_BODY_clean(target, &options, &cleaned, &tracking);
  };
  const auto CleanSheet = [&](MX_BODY_t target, const Sheet_o& options) {
    return MND_BODY_clean_sheet(target, &options, &cleaned);
  };
  const auto Sew = [&](const std::vector<MX_BODY_t>& given, double tolerance,
                       const Sew_o& options) {
    return MND_BODY_heal_and_sew(static_cast<int>(given.size()), given.data(), tolerance, &options,
                                 &nSewn, &sewn, &faultLists);
  };
  const auto Optimise = [&](MX_TOPOL_t target, const Optimise_o& options) {
    return MND_TOPOL_optimise(1, &target, &options, &optimised);
  };
  const auto Preprocess = [&](MX_BODY_t target, const Preprocess_o& options) {
    return MND_BODY_output_preprocess(target, &options);
  };
  const auto HealGeom = [&](MX_GEOM_t target, const GeomHeal_o& options) {
    return MND_GEOM_heal(target, &options, &count, &geoms);
  };
  const auto HealTrim = [&](MX_SURF_t target, const MX_SURF_trim_data_t& data, double tolerance,
                            const Trim_o& options) {
    return MND_SURF_heal_trim_data(target, data, tolerance, &options, &healed);
  };
  const auto TopolClean = [&](int nTopols, const MX_CLASS_t* given, int n, const int* parents) {
    return MND_TOPOL_clean(nTopols, given, n, parents, parents ? parents + 1 : nullptr,
                           parents ? parents + 2 : nullptr, &nOut, outClasses, &nRelations,
                           outParents, outChildren, outSenses);
  };
  MX_SURF_trim_data_t noArrays = square;
  noArrays.spcurves = nullptr;
  MX_SURF_trim_data_t negative = square;
  negative.n_spcurves = -1;
  MND_BODY_fault_list_r_t noFaults{.n_faults = 3, .faults = nullptr};

  const BadInput rows[] = {
      {"clean: dead", [&] { return Clean(dead, clean); }, MND_ERROR_wrong_entity},
      {"clean: face", [&] { return Clean(face, clean); }, MND_ERROR_wrong_entity},
      {"clean: null options", [&] { return MND_BODY_clean(body, nullptr, &cleaned, &tracking); },
       MND_ERROR_bad_value},
      {"clean: null body out", [&] { return MND_BODY_clean(body, &clean, nullptr, &tracking); },
       MND_ERROR_bad_value},
      {"clean: layout", [&] { return Clean(body, With(clean, &Clean_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"clean: version",
       [&] { return Clean(body, With(clean, &Clean_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"clean: tolerance not a number",
       [&] { return Clean(body, With(clean, &Clean_o::tolerance, kNaN)); }, MND_ERROR_bad_value},
      {"clean: infinite minimum length",
       [&] { return Clean(body, With(clean, &Clean_o::min_length, kInfinity)); },
       MND_ERROR_bad_value},
      {"clean: policy", [&] { return Clean(body, With(clean, &Clean_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"clean: method", [&] { return Clean(body, With(clean, &Clean_o::self_int_repair, 7)); },
       MND_ERROR_bad_value},
      // The current behaviour raises a tolerance below its floor to the floor; the older ones
      // that floor nothing keep 0, but a negative tolerance means nothing to any of them.
      {"clean: negative tolerance, raised to the floor",
       [&] { return Clean(body, With(clean, &Clean_o::tolerance, -1e-6)); }, MND_ERROR_no_errors},
      {"clean: negative tolerance, not floored",
       [&] {
         Clean_o old = With(clean, &Clean_o::mnd_version, kReleaseBeforeFloors);
         return Clean(body, With(old, &Clean_o::tolerance, -1e-6));
       },
       MND_ERROR_bad_value},
      {"clean: negative angle, not floored",
       [&] {
         Clean_o old = With(clean, &Clean_o::mnd_version, kReleaseBeforeFloors);
         return Clean(body, With(old, &Clean_o::angular_tolerance, -0.1));
       },
       MND_ERROR_bad_value},

      {"clean sheet: dead", [&] { return CleanSheet(dead, sheetClean); }, MND_ERROR_wrong_entity},
      {"clean sheet: face", [&] { return CleanSheet(face, sheetClean); }, MND_ERROR_wrong_entity},
      {"clean sheet: null options", [&] { return MND_BODY_clean_sheet(sheet, nullptr, &cleaned); },
       MND_ERROR_bad_value},
      {"clean sheet: layout",
       [&] { return CleanSheet(sheet, With(sheetClean, &Sheet_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"clean sheet: version",
       [&] { return CleanSheet(sheet, With(sheetClean, &Sheet_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"clean sheet: spike tolerance not a number",
       [&] { return CleanSheet(sheet, With(sheetClean, &Sheet_o::spike_tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"clean sheet: negative tolerance",
       [&] { return CleanSheet(sheet, With(sheetClean, &Sheet_o::tolerance, -1e-6)); },
       MND_ERROR_bad_value},
      {"clean sheet: policy",
       [&] { return CleanSheet(sheet, With(sheetClean, &Sheet_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},

      {"sew: negative count",
       [&] {
         return MND_BODY_heal_and_sew(-1, sheets.data(), 1e-4, &sew, &nSewn, &sewn, &faultLists);
       },
       MND_ERROR_bad_value},
      {"sew: count without bodies",
       [&] { return MND_BODY_heal_and_sew(2, nullptr, 1e-4, &sew, &nSewn, &sewn, &faultLists); },
       MND_ERROR_bad_value},
      {"sew: null options",
       [&] {
         return MND_BODY_heal_and_sew(2, sheets.data(), 1e-4, nullptr, &nSewn, &sewn, &faultLists);
       },
       MND_ERROR_bad_value},
      {"sew: null output",
       [&] {
         return MND_BODY_heal_and_sew(2, sheets.data(), 1e-4, &sew, &nSewn, nullptr, &faultLists);
       },
       MND_ERROR_bad_value},
      {"sew: tolerance not a number", [&] { return Sew(sheets, kNaN, sew); }, MND_ERROR_bad_value},
      {"sew: infinite tolerance", [&] { return Sew(sheets, kInfinity, sew); }, MND_ERROR_bad_value},
      {"sew: angle not a number",
       [&] { return Sew(sheets, 1e-4, With(sew, &Sew_o::angular_tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"sew: a face",
       [&] {
         return Sew({sheets[0], face}, 1e-4, sew);
       },
       MND_ERROR_wrong_entity},
      {"sew: dead",
       [&] {
         return Sew({sheets[0], dead}, 1e-4, sew);
       },
       MND_ERROR_wrong_entity},
      {"sew: layout", [&] { return Sew(sheets, 1e-4, With(sew, &Sew_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"sew: version",
       [&] { return Sew(sheets, 1e-4, With(sew, &Sew_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"sew: policy", [&] { return Sew(sheets, 1e-4, With(sew, &Sew_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"fault list: null", [] { return MND_BODY_fault_list_r_f(nullptr); }, MND_ERROR_bad_value},
      {"fault list: count without faults", [&] { return MND_BODY_fault_list_r_f(&noFaults); },
       MND_ERROR_bad_value},

      {"topology clean: negative count", [&] { return TopolClean(-1, classes, 1, relation); },
       MND_ERROR_bad_value},
      {"topology clean: count without classes", [&] { return TopolClean(2, nullptr, 1, relation); },
       MND_ERROR_bad_value},
      {"topology clean: relations without arrays",
       [&] { return TopolClean(2, classes, 1, nullptr); }, MND_ERROR_bad_value},
      {"topology clean: negative relations", [&] { return TopolClean(2, classes, -1, relation); },
       MND_ERROR_bad_value},

      {"optimise: dead", [&] { return Optimise(dead, optimise); }, MND_ERROR_wrong_entity},
      {"optimise: edge", [&] { return Optimise(edge, optimise); }, MND_ERROR_wrong_entity},
      {"optimise: negative count",
       [&] {
         const MX_TOPOL_t topols[] = {body};
         return MND_TOPOL_optimise(-1, topols, &optimise, &optimised);
       },
       MND_ERROR_bad_value},
      {"optimise: count without topologies",
       [&] { return MND_TOPOL_optimise(1, nullptr, &optimise, &optimised); }, MND_ERROR_bad_value},
      {"optimise: null results",
       [&] {
         const MX_TOPOL_t topols[] = {body};
         return MND_TOPOL_optimise(1, topols, &optimise, nullptr);
       },
       MND_ERROR_bad_value},
      {"optimise: layout",
       [&] { return Optimise(body, With(optimise, &Optimise_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"optimise: version",
       [&] { return Optimise(body, With(optimise, &Optimise_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"optimise: tolerance not a number",
       [&] { return Optimise(body, With(optimise, &Optimise_o::surface_fit_tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"optimise: negative edge tolerance",
       [&] { return Optimise(body, With(optimise, &Optimise_o::edge_tolerance, -1e-5)); },
       MND_ERROR_bad_value},
      // A merge token outside the three merges neither geometry nor topology.
      {"optimise: merge token outside the three, merging nothing",
       [&] { return Optimise(body, With(optimise, &Optimise_o::merge_geoms_topols, 7)); },
       MND_ERROR_no_errors},
      {"optimise: policy",
       [&] { return Optimise(body, With(optimise, &Optimise_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
      {"optimise results: null", [] { return MND_TOPOL_optimise_r_f(nullptr); },
       MND_ERROR_bad_value},

      {"preprocess: dead", [&] { return Preprocess(dead, preprocess); }, MND_ERROR_wrong_entity},
      {"preprocess: face", [&] { return Preprocess(face, preprocess); }, MND_ERROR_wrong_entity},
      {"preprocess: layout",
       [&] { return Preprocess(body, With(preprocess, &Preprocess_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"preprocess: version",
       [&] {
         return Preprocess(body, With(preprocess, &Preprocess_o::mnd_version, kInvalidVersion));
       },
       MND_ERROR_invalid_version},
      {"preprocess: minimum length not a number",
       [&] { return Preprocess(body, With(preprocess, &Preprocess_o::min_length, kNaN)); },
       MND_ERROR_bad_value},
      {"preprocess: method",
       [&] { return Preprocess(body, With(preprocess, &Preprocess_o::split_ring_edge_method, 7)); },
       MND_ERROR_bad_value},

      {"heal geometry: dead", [&] { return HealGeom(dead, geomHeal); }, MX_ERROR_dead_tag},
      {"heal geometry: body", [&] { return HealGeom(body, geomHeal); }, MX_ERROR_wrong_class},
      {"heal geometry: null options",
       [&] { return MND_GEOM_heal(bcurve, nullptr, &count, &geoms); }, MND_ERROR_bad_value},
      {"heal geometry: null output",
       [&] { return MND_GEOM_heal(bcurve, &geomHeal, &count, nullptr); }, MND_ERROR_bad_value},
      {"heal geometry: layout",
       [&] { return HealGeom(bcurve, With(geomHeal, &GeomHeal_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"heal geometry: version",
       [&] { return HealGeom(bcurve, With(geomHeal, &GeomHeal_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"heal geometry: tolerance not a number",
       [&] { return HealGeom(bcurve, With(geomHeal, &GeomHeal_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"heal geometry: negative angle",
       [&] { return HealGeom(bcurve, With(geomHeal, &GeomHeal_o::angular_tolerance, -0.1)); },
       MND_ERROR_bad_value},
      {"heal geometry: policy",
       [&] { return HealGeom(bcurve, With(geomHeal, &GeomHeal_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},

      {"heal trim data: dead", [&] { return HealTrim(dead, square, 1e-6, trim); },
       MX_ERROR_dead_tag},
      {"heal trim data: null options",
       [&] { return MND_SURF_heal_trim_data(plane, square, 1e-6, nullptr, &healed); },
       MND_ERROR_bad_value},
      {"heal trim data: null output",
       [&] { return MND_SURF_heal_trim_data(plane, square, 1e-6, &trim, nullptr); },
       MND_ERROR_bad_value},
      {"heal trim data: tolerance not a number",
       [&] { return HealTrim(plane, square, kNaN, trim); }, MND_ERROR_bad_value},
      {"heal trim data: count without curves",
       [&] { return HealTrim(plane, noArrays, 1e-6, trim); }, MND_ERROR_bad_value},
      {"heal trim data: negative count", [&] { return HealTrim(plane, negative, 1e-6, trim); },
       MND_ERROR_bad_value},
      {"heal trim data: layout",
       [&] { return HealTrim(plane, square, 1e-6, With(trim, &Trim_o::o_t_version, 99)); },
       MND_ERROR_bad_value},
      {"heal trim data: infinite minimum length",
       [&] { return HealTrim(plane, square, 1e-6, With(trim, &Trim_o::min_length, kInfinity)); },
       MND_ERROR_bad_value},
      {"heal trim data: policy",
       [&] { return HealTrim(plane, square, 1e-6, With(trim, &Trim_o::thread_safety_policy, 7)); },
       MND_ERROR_bad_value},
  };
  for (const BadInput& row : rows) {
    SCOPED_TRACE(row.what);
    cleaned = MX_ENTITY_null, sewn = nullptr, faultLists = nullptr, optimised = {}, healed = {};
    geoms = nullptr;
    const auto model = Digest();
    const int code = row.call();
    EXPECT_EQ(code, row.expected);
    if (code == MND_ERROR_no_errors) {
      EXPECT_OK(MX_TOPOL_track_r_f(&tracking));
      EXPECT_OK(MND_TOPOL_optimise_r_f(&optimised));
      continue;
    }
    EXPECT_EQ(Digest(), model) << "a refusal changed the model";
    EXPECT_EQ(cleaned, MX_ENTITY_null);
    EXPECT_EQ(sewn, nullptr);
    EXPECT_EQ(faultLists, nullptr);
    EXPECT_EQ(optimised.n_optimised_entities, 0);
    EXPECT_EQ(healed.spcurves, nullptr);
    EXPECT_EQ(geoms, nullptr);
    EXPECT_EQ(outClasses[0], -7);
    EXPECT_EQ(outParents[0], -7);
    EXPECT_EQ(noFaults.n_faults, 3);
  }
}

// The finds and removal of small entities, edge healing and the calls that free what they return,
// on a dead tag and on null pointers; their options have a table of their own.
TEST_F(BadInputs, SmallEntityHealEdgeAndFreeingCallsRefuseDeadTagsAndNullPointers) {
  const MND_BODY_find_small_edges_o_t smallEdges = MND_BODY_find_small_edges_o_defaults;
  const MND_BODY_find_small_faces_o_t smallFaces = MND_BODY_find_small_faces_o_defaults;
  const MND_BODY_find_sliver_faces_o_t slivers = MND_BODY_find_sliver_faces_o_defaults;
  const MND_BODY_find_spikes_o_t spikes = MND_BODY_find_spikes_o_defaults;
  const MND_BODY_find_gashes_o_t gashes = MND_BODY_find_gashes_o_defaults;
  const MND_TOPOL_find_small_ents_o_t features = MND_TOPOL_find_small_ents_o_defaults;
  const MND_BODY_remove_small_entity_o_t remove = MND_BODY_remove_small_entity_o_defaults;
  const MND_BODY_heal_edges_o_t heal = MND_BODY_heal_edges_o_defaults;
  MND_BODY_edge_chain_r_t* chains = nullptr;
  MX_FACE_t* found = nullptr;
  double* sizes = nullptr;
  MND_BODY_spikes_r_t* spikeRecords = nullptr;
  MND_BODY_gashes_r_t* gashRecords = nullptr;
  MND_TOPOL_find_small_ents_r_t featureResults{};
  MND_BODY_remove_small_entity_r_t removed{};
  MND_BODY_heal_edges_r_t healed{};
  MX_TOPOL_track_r_t tracking{};

  const BadInput rows[] = {
      {"small edges: dead",
       [&] { return MND_BODY_find_small_edges(dead, &smallEdges, &count, &chains); },
       MND_ERROR_wrong_entity},
      {"small edges: null options",
       [&] { return MND_BODY_find_small_edges(body, nullptr, &count, &chains); },
       MND_ERROR_bad_value},
      {"small edges: null output",
       [&] { return MND_BODY_find_small_edges(body, &smallEdges, &count, nullptr); },
       MND_ERROR_bad_value},
      {"small faces: dead",
       [&] { return MND_BODY_find_small_faces(dead, &smallFaces, &count, &found, &sizes); },
       MND_ERROR_wrong_entity},
      {"small faces: null options",
       [&] { return MND_BODY_find_small_faces(body, nullptr, &count, &found, &sizes); },
       MND_ERROR_bad_value},
      {"small faces: null sizes",
       [&] { return MND_BODY_find_small_faces(body, &smallFaces, &count, &found, nullptr); },
       MND_ERROR_bad_value},
      {"slivers: dead",
       [&] { return MND_BODY_find_sliver_faces(dead, &slivers, &count, &found, &sizes); },
       MND_ERROR_wrong_entity},
      {"slivers: null faces",
       [&] { return MND_BODY_find_sliver_faces(body, &slivers, &count, nullptr, &sizes); },
       MND_ERROR_bad_value},
      {"spikes: dead", [&] { return MND_BODY_find_spikes(dead, &spikes, &count, &spikeRecords); },
       MND_ERROR_wrong_entity},
      {"spikes: null options",
       [&] { return MND_BODY_find_spikes(body, nullptr, &count, &spikeRecords); },
       MND_ERROR_bad_value},
      {"gashes: dead", [&] { return MND_BODY_find_gashes(dead, &gashes, &count, &gashRecords); },
       MND_ERROR_wrong_entity},
      {"gashes: null count",
       [&] { return MND_BODY_find_gashes(body, &gashes, nullptr, &gashRecords); },
       MND_ERROR_bad_value},
      {"features: dead",
       [&] {
         const MX_TOPOL_t topols[] = {dead};
         return MND_TOPOL_find_small_ents(1, topols, &features, &featureResults);
       },
       MND_ERROR_wrong_entity},
      {"features: null results",
       [&] {
         const MX_TOPOL_t topols[] = {body};
         return MND_TOPOL_find_small_ents(1, topols, &features, nullptr);
       },
       MND_ERROR_bad_value},
      {"remove: dead",
       [&] { return MND_BODY_remove_small_entity(dead, &remove, &tracking, &removed); },
       MND_ERROR_wrong_entity},
      {"remove: null options",
       [&] { return MND_BODY_remove_small_entity(body, nullptr, &tracking, &removed); },
       MND_ERROR_bad_value},
      {"heal edges: dead", [&] { return MND_BODY_heal_edges(dead, &heal, &healed, &tracking); },
       MND_ERROR_wrong_entity},
      {"edge chain record: null", [] { return MND_BODY_edge_chain_r_f(nullptr); },
       MND_ERROR_bad_value},
      {"spike record: null", [] { return MND_BODY_spikes_r_f(nullptr); }, MND_ERROR_bad_value},
      {"gash record: null", [] { return MND_BODY_gashes_r_f(nullptr); }, MND_ERROR_bad_value},
      {"removal results: null", [] { return MND_BODY_remove_small_entity_r_f(nullptr); },
       MND_ERROR_bad_value},
      {"feature results: null", [] { return MND_TOPOL_find_small_ents_r_f(nullptr); },
       MND_ERROR_bad_value},
      {"healed edges: null", [] { return MND_BODY_heal_edges_r_f(nullptr); }, MND_ERROR_bad_value},
  };
  for (const BadInput& row : rows) {
    SCOPED_TRACE(row.what);
    const auto model = Digest();
    EXPECT_EQ(row.call(), row.expected);
    EXPECT_EQ(Digest(), model) << "a refusal changed the model";
    EXPECT_EQ(chains, nullptr);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(sizes, nullptr);
    EXPECT_EQ(spikeRecords, nullptr);
    EXPECT_EQ(gashRecords, nullptr);
    EXPECT_EQ(featureResults.small_features, nullptr);
    EXPECT_EQ(removed.entity_type, nullptr);
    EXPECT_EQ(healed.healed_edges, nullptr);
    EXPECT_EQ(tracking.n_track_records, 0);
  }
}

}  // namespace
