// MND_TOPOL_generate_fidelity_info, MND_TOPOL_attach_fidelity_info, its second form, and
// MND_TOPOL_ask_fidelity_info.
#include <algorithm>
#include <cmath>
#include <vector>

#include <mendrix/fidelity.h>
#include <vormel/attrib.h>
#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/inspect/fidelity_attrib.h"
#include "core/inspect/fidelity_operation.h"
#include "core/inspect/test_points.h"
#include "kernel/body/type.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

using GenerateOptions = MND_TOPOL_generate_fidelity_info_o_t;

// Release 26.0 took the lower bound for the upper and the other way round.
bool TakesBoundsInOrder() { return BehaviourAtLeast(Release(26, 1, 0)); }

// The points of one call, generated or the caller's.
struct TestPoints {
  // Owns nothing: the pointers lead into the vectors of a TestPointRequest or into the caller's
  // arrays, which have to outlive it.
  int count = 0;
  const MX_VECTOR_t* points = nullptr;
  const double* parameters = nullptr;
};

// The sampling may give more points than the most asked for; every point kept beyond that is
// dropped, evenly along the points, with its parameters. A mesh face keeps a point at each mesh
// vertex and facet, whatever the bounds.
int KeepAtMost(TestPointRequest& request, int most) {
  const int n = request.NTestPoints();
  // A limit of 0 or less means no limit. Past this line n is at least 2, so the division by n
  // below is sound.
  if (most <= 0 || n <= most) return MND_ERROR_no_errors;
  bool mesh = false;
  // A face whose geometry cannot be categorised is treated like a mesh face and keeps all its
  // points.
  if (ToMXApi::Common::AskEntityClass(request.topology) == MX_CLASS_face &&
      (ToMXApi::Body::CategoriseGeom(request.topology, mesh) != MX_ERROR_none || mesh)) {
    return MND_ERROR_no_errors;
  }
  // 20 parameters for 10 points on a face give 2 each. At a vertex this is 0 and the inner loop
  // copies nothing.
  const int perPoint = request.NTestParameters() / n;
  std::vector<MX_VECTOR_t> points;
  std::vector<double> parameters;
  for (int i = 0; i < most; ++i) {
    // With 10 points and a limit of 4 the indices kept are 0, 2, 5 and 7. As n is greater than
    // `most`, each index is larger than the one before and no point is taken twice. The product is
    // formed in long long because i * n can exceed an int.
    const int kept = static_cast<int>(static_cast<long long>(i) * n / most);
    points.push_back(request.test_points[kept]);
    for (int j = 0; j < perPoint; ++j) {
      // Keeps each point together with its own parameters: for point 5 on a face, entries 10 and
      // 11.
      parameters.push_back(request.test_parameters[kept * perPoint + j]);
    }
  }
  return SwapInTestPoints(request, points, parameters);
}

// Generates the points into `request` and points `points` at them.
int Generate(TestPointRequest& request, TestPoints& points) {
  // Read before the sampling, which receives the request by reference, so that the limit applied
  // afterwards is the one asked for.
  const int most = request.max_points;
  if (GenerateTestPoints(request) != MX_ERROR_none) return MND_ERROR_cant_generate_test_points;
  if (KeepAtMost(request, most) != MX_ERROR_none) return MND_ERROR_cant_generate_test_points;
  // The pointers are taken only now, because KeepAtMost may swap other arrays into the request.
  // They hold as long as the request lives and its arrays are not changed again.
  points = {request.NTestPoints(), request.test_points.data(), request.test_parameters.data()};
  return MND_ERROR_no_errors;
}

// A point on a face has its u and v, one on an edge its curve's parameter, a vertex none.
int ParametersPerPoint(MX_TOPOL_t topology) {
  // Gives the length that the caller's parameter array must have: 50 points need 100 values on a
  // face, 50 on an edge and none at a vertex.
  switch (ToMXApi::Common::AskEntityClass(topology)) {
    case MX_CLASS_face: return 2;
    case MX_CLASS_edge: return 1;
    default: return 0;
  }
}

// Samples points on a vertex, edge or face and stores them there as a fidelity attribute.
// CheckOptions keeps the density and the bounds, and Run turns them into a request, generates the
// points and attaches them under the application entity's id.
class VHL_TopolGenerateFidelInfo final : public VHL_FidelityOperation {
 public:
  explicit VHL_TopolGenerateFidelInfo(Caller caller)
      : VHL_FidelityOperation(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(MX_TOPOL_t topology, int applicationEntityId, const GenerateOptions* options) {
    if (!ReadOptions(options, options_,
                     {{&GenerateOptions::mnd_version, {.from = 2}},
                      &GenerateOptions::quantity_lower_bound,
                      &GenerateOptions::quantity_upper_bound,
                      &GenerateOptions::preferred_density,
                      {&GenerateOptions::thread_safety_policy, {.from = 3}}})) {
      return MND_ERROR_bad_value;
    }
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddEntity("TOPOL", "topol", topology);
      arguments.AddInt("int", "appid", applicationEntityId);
      arguments.AddStructure(options_);
    });
    RequireTarget(topology, Targets::kVertexEdgeOrFace);
    // A density that is not a number or infinite would make no count of points.
    OptionValues()
        .NotNegative(options_.preferred_density)
        .Count(options_.quantity_lower_bound)
        .Count(options_.quantity_upper_bound)
        .Require();
    // Has to precede the test of the bounds: it applies the behaviour version from the options,
    // and TakesBoundsInOrder depends on the behaviour in effect.
    if (const int code = TakeTarget(topology, options_.thread_safety_policy, options_.mnd_version))
      return code;
    // An upper bound of 0 is none; releases that took the bounds the other way round took them in
    // either order.
    if (TakesBoundsInOrder() && options_.quantity_upper_bound != 0 &&
        options_.quantity_lower_bound > options_.quantity_upper_bound) {
      // A lower bound of 20 with an upper bound of 10 is refused here, but 20 with 0 is accepted,
      // as is either under the older behaviour.
      return MND_ERROR_bad_value;
    }
    applicationEntityId_ = applicationEntityId;
    density_ = options_.preferred_density;
    lowerBound_ = options_.quantity_lower_bound;
    upperBound_ = options_.quantity_upper_bound;
    return MND_ERROR_no_errors;
  }

 private:
  int Run() override {
    TestPointRequest request{.topology = target_, .density = density_};
    if (TakesBoundsInOrder()) {
      // The bounds are rounded outwards, so the whole numbers never narrow the range: 3.7 to 9.2
      // becomes 3 to 10. An upper bound of 0 stays 0, which KeepAtMost takes as no limit.
      request.max_points = static_cast<int>(std::ceil(upperBound_));
      request.min_points = static_cast<int>(std::floor(lowerBound_));
    } else {
      request.max_points = static_cast<int>(std::floor(lowerBound_));
      request.min_points = static_cast<int>(std::ceil(upperBound_));
    }
    TestPoints points;
    // A failure here returns before anything is attached.
    if (const int code = Generate(request, points)) return Failure(code);
    FidelityInfoRecord record;
    // The target is passed as an array of one topology. `points` refers to the arrays in
    // `request`, which therefore has to stay in scope until this call is done.
    const int code = AttachFidelityAttrib(record, applicationEntityId_, 1, &target_, points.count,
                                          points.points, points.parameters);
    JournalReturned([](JournalArguments&) {});
    return Failure(code);
  }

  GenerateOptions options_ = MND_TOPOL_generate_fidelity_info_o_defaults;
  int applicationEntityId_ = 0;
  double density_ = 10.0;
  double lowerBound_ = 0.0;
  double upperBound_ = 0.0;
};

// Stores points supplied by the caller, or generated ones when only a count is given. Both forms
// of the call are brought to one structure and go through Store; only the second can supply
// parameters.
class VHL_TopolAttachFidelity final : public VHL_FidelityOperation {
 public:
  explicit VHL_TopolAttachFidelity(Caller caller)
      : VHL_FidelityOperation(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(MX_TOPOL_t topology, int applicationEntityId, int nTestPoints,
                   const MX_VECTOR_t* testPoints) {
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddEntity("TOPOL", "topol", topology);
      arguments.AddInt("int", "application_entity_id", applicationEntityId);
      arguments.AddInt("int", "n_test_points", nTestPoints);
      // Null points are journalled as an empty list, so that no array is read, while n_test_points
      // above keeps the count as it was given.
      arguments.AddStructures("VECTOR", "test_points", testPoints ? nTestPoints : 0, testPoints,
                              "test_point");
    });
    // The cast is needed because the structure's pointer is not const. Run passes the points on
    // through the const pointers of TestPoints.
    return Store(topology,
                 {applicationEntityId, nTestPoints, const_cast<MX_VECTOR_t*>(testPoints), nullptr});
  }

  int CheckOptions(MX_TOPOL_t topology, const MND_TOPOL_fidelity_info_t& info) {
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddEntity("TOPOL", "topol", topology);
      arguments.AddStructure(info);
    });
    return Store(topology, info);
  }

 private:
  int Store(MX_TOPOL_t topology, const MND_TOPOL_fidelity_info_t& info) {
    RequireTarget(topology, Targets::kVertexEdgeOrFace);
    // Null points ask for that many generated ones.
    const int parametersPerPoint = ParametersPerPoint(topology);
    // The count of parameters is worked out before Require can refuse a negative n_test_points.
    // Without the max, -1 would turn into an enormous std::size_t.
    OptionValues()
        .Count(info.n_test_points)
        .Positions(info.n_test_points, info.test_points)
        .Finites(static_cast<std::size_t>(std::max(info.n_test_points, 0)) * parametersPerPoint,
                 info.test_parameters)
        .Require();
    if (const int code = TakeTarget(topology, MND_thread_safety_chain)) return code;
    // Copies the structure but not the arrays behind it, so the caller's points and parameters
    // have to stay valid until Run has attached them.
    info_ = info;
    return MND_ERROR_no_errors;
  }

  int Run() override {
    // Both bounds are set to the count asked for. If the sampling yields more, KeepAtMost cuts it
    // down to that number, except on a mesh face.
    TestPointRequest request{
        .topology = target_, .max_points = info_.n_test_points, .min_points = info_.n_test_points};
    TestPoints points{info_.n_test_points, info_.test_points, info_.test_parameters};
    // Generate replaces the count, the points and the parameters together, so parameters given
    // without points are not used. A count of 0 skips this and attaches a record without points.
    if (info_.n_test_points >= 1 && info_.test_points == nullptr) {
      if (const int code = Generate(request, points)) return Failure(code);
    }
    FidelityInfoRecord record;
    // Uses points.count rather than the count in info_, as generation may have produced a
    // different number.
    const int code = AttachFidelityAttrib(record, info_.application_entity_id, 1, &target_,
                                          points.count, points.points, points.parameters);
    JournalReturned([](JournalArguments&) {});
    return Failure(code);
  }

  MND_TOPOL_fidelity_info_t info_{};
};

// Run reads every fidelity attribute of the topology into found_. From there Output moves the
// arrays to the caller of the exported function, while FirstTestPoints copies one list for use
// within the library.
class VHL_TopolAskFidelity final : public VHL_FidelityOperation {
 public:
  explicit VHL_TopolAskFidelity(Caller caller) : VHL_FidelityOperation(caller) {}

  int CheckOptions(MX_TOPOL_t topology) {
    JournalReceived(
        [&](JournalArguments& arguments) { arguments.AddEntity("TOPOL", "topol", topology); });
    RequireTarget(topology, Targets::kVertexEdgeOrFace);
    return TakeTarget(topology, MND_thread_safety_chain);
  }

  // The arrays of the records go to the caller with them.
  int Output(MND_TOPOL_fidelity_info_t*& out) {
    MND_TOPOL_fidelity_info_t* array = nullptr;
    if (!found_.empty()) {
      void* memory = nullptr;
      const std::size_t size = found_.size() * sizeof(MND_TOPOL_fidelity_info_t);
      // Allocated before any array is released, so that on failure the arrays still belong to
      // found_ and `out` has not been changed.
      if (const int code = ToMXApi::Common::AllocMemory(size, memory)) return Failure(code);
      array = static_cast<MND_TOPOL_fidelity_info_t*>(memory);
      for (std::size_t i = 0; i < found_.size(); ++i) {
        FidelityFields& entry = found_[i];
        // The initialisers run in order, so the count is read while the entry still holds its
        // points. Afterwards found_ no longer owns the arrays, which is why Output can serve only
        // one call and FirstTestPoints must not follow it.
        array[i] = {.application_entity_id = entry.applicationEntityId,
                    .n_test_points = entry.testPoints.Count(),
                    .test_points = entry.testPoints.Release(),
                    .test_parameters = entry.testParameters.Release()};
      }
    }
    const int count = static_cast<int>(found_.size());
    JournalReturned([&](JournalArguments& arguments) {
      arguments.AddStructures("MND_TOPOL_fidelity_info_t", "fidelity_info", count, array);
    });
    // A topology without records gives a null array and still succeeds.
    out = array;
    return MND_ERROR_no_errors;
  }

  void FirstTestPoints(std::vector<MX_VECTOR_t>& points) const {
    // Leaves `points` as it was when there is no record; AskFirstFidelityTestPoints clears it
    // beforehand.
    if (found_.empty()) return;
    const KernelArray<MX_VECTOR_t>& first = found_.front().testPoints;
    points.assign(first.begin(), first.end());
  }

 private:
  int Run() override {
    std::vector<MX_ATTRIB_t> attribs;
    const MX_ATTDEF_t attdef = FindOrCreateFidelityAttdef();
    // Without a definition there can be no attributes, so the answer is an empty list and not an
    // error.
    if (attdef != MX_ENTITY_null) ToMXApi::Common::AskEntityAttribs(target_, attdef, attribs);
    const bool isVertex = ToMXApi::Common::AskEntityClass(target_) == MX_CLASS_vertex;
    for (const MX_ATTRIB_t attrib : attribs)
      found_.push_back(ReadFidelityFields(attrib, /*withParameters=*/!isVertex));
    return MND_ERROR_no_errors;
  }

  std::vector<FidelityFields> found_;
};

}  // namespace

// Runs the steps of the operation directly, without RunOperation around them, so what
// RequireTarget throws in CheckOptions reaches the caller as an exception. Clearing the points
// first means that a failure leaves none from an earlier call.
int AskFirstFidelityTestPoints(MX_TOPOL_t topology, std::vector<MX_VECTOR_t>& points) {
  points.clear();
  VHL_TopolAskFidelity operation(Caller::kLibrary);
  if (const int code = operation.CheckOptions(topology)) return code;
  if (const int code = operation.Execute()) return code;
  operation.FirstTestPoints(points);
  return MND_ERROR_no_errors;
}

}  // namespace mendrix

// The points are not returned; they can be read back with MND_TOPOL_ask_fidelity_info.
MND_ERROR_t MND_TOPOL_generate_fidelity_info(MX_TOPOL_t topology, int application_entity_id,
                                             const MND_TOPOL_generate_fidelity_info_o_t* options) {
  return mendrix::RunOperation<mendrix::VHL_TopolGenerateFidelInfo>(
      __func__, {options}, [&](auto& operation) {
        return operation.CheckOptions(topology, application_entity_id, options);
      });
}

// Null test_points is a permitted value here: with a count of 1 or more it asks for generated
// points.
MND_ERROR_t MND_TOPOL_attach_fidelity_info(MX_TOPOL_t topology, int application_entity_id,
                                           int n_test_points, const MX_VECTOR_t* test_points) {
  return mendrix::RunOperation<mendrix::VHL_TopolAttachFidelity>(
      __func__, {}, [&](auto& operation) {
        return operation.CheckOptions(topology, application_entity_id, n_test_points, test_points);
      });
}

// The structure is dereferenced only inside the lambda, once RunOperation has been handed the
// pointer.
MND_ERROR_t MND_TOPOL_attach_fidelity_info_2(MX_TOPOL_t topology,
                                             const MND_TOPOL_fidelity_info_t* fidelity_info) {
  return mendrix::RunOperation<mendrix::VHL_TopolAttachFidelity>(
      __func__, {fidelity_info},
      [&](auto& operation) { return operation.CheckOptions(topology, *fidelity_info); });
}

MND_ERROR_t MND_TOPOL_ask_fidelity_info(MX_TOPOL_t topology,
                                        MND_TOPOL_fidelity_info_t** fidelity_info) {
  return mendrix::RunOperation<mendrix::VHL_TopolAskFidelity>(
      __func__, {fidelity_info}, [&](auto& operation) { return operation.CheckOptions(topology); },
      [&](auto& operation) { return operation.Output(*fidelity_info); });
}
