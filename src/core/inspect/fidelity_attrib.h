// Fidelity information: test points stored on a face, edge or vertex in an attribute of the
// definition "MND/DUVE_FIDELITY_INFO_3", with the application's identifier of the entity that the
// topology came from. This is the one persistent form; the older definitions are only deleted.
#pragma once

#include <unordered_map>
#include <vector>

#include <mendrix/error.h>
#include <vormel/range.h>
#include <vormel/types.h>

#include "kernel/kernel_array.h"

namespace mendrix {

inline constexpr char kFidelityAttdefName[] = "MND/DUVE_FIDELITY_INFO_3";
inline constexpr char kFidelityAttdefName2[] = "MND/DUVE_FIDELITY_INFO_2";
inline constexpr char kFidelityAttdefName1[] = "MND/DUVE_FIDELITY_INFO";
inline constexpr char kApplicationEntityIdField[] = "application_entity_id";
inline constexpr char kTestPointsField[] = "test_points";
inline constexpr char kTestParametersField[] = "test_parameters";

// The fidelity information of one application entity while an operation works on it.
struct FidelityInfoRecord {
  int application_entity_id = 0;
  // Every topology that carries the entity's information.
  std::vector<int> topols;
  KernelArray<MX_VECTOR_t> test_points;
  // Two per point on a face (u, v), one per point on an edge; none on a vertex.
  KernelArray<double> test_parameters;
  // What the check found: the indices of the unfaithful points, in the order found, and for each
  // the kernel's answer to the distance query that judged it.
  int n_infidelities = 0;
  std::vector<int> failing_points;
  std::vector<MX_RANGE_record_t> failure_ranges;

  int NTopols() const { return static_cast<int>(topols.size()); }
  int NTestPoints() const { return test_points.Count(); }
  // Frees the arrays and empties everything.
  void Reset() { *this = FidelityInfoRecord(); }
};

// The fields of one fidelity attribute. A field that cannot be read, or that is empty, stays empty;
// so does an identifier field that does not hold exactly one value, which leaves the identifier 0.
struct FidelityFields {
  int applicationEntityId = 0;
  KernelArray<MX_VECTOR_t> testPoints;
  KernelArray<double> testParameters;
};

// The parameters are read only `withParameters`.
FidelityFields ReadFidelityFields(MX_ATTRIB_t attrib, bool withParameters);

// The number of parameters that a topology of the class keeps for each test point: u and v on a
// face, one on an edge, none otherwise.
int ParametersPerPoint(MX_CLASS_t topologyClass);

// The tag of the definition, created when the session has none; 0 when it can be neither found nor
// created.
MX_ATTDEF_t FindOrCreateFidelityAttdef();

// The selection of MX_PART_ask_attribs_cb: the fidelity attributes that hold exactly one
// identifier. `context` is unused: the attributes of a body are gathered once for all identifiers
// (see FidelityOwnerIndex).
MX_LOGICAL_t IsFidelityAttdefName(const char* name, int count, const int* values,
                                  MX_POINTER_t context);

// Fills `record` and puts an attribute on each topology, in order, until one is refused as of the
// wrong class (MND_ERROR_wrong_entity) or as one too many (MND_ERROR_bad_sharing). A failed field
// write, or any other refusal, deletes the attribute if it was made and gives
// MND_ERROR_kernel_mild; the topologies before keep theirs. `test_parameters` may be null.
int AttachFidelityAttrib(FidelityInfoRecord& record, int application_entity_id, int n_topols,
                         const int* topols, int n_test_points, const MX_VECTOR_t* test_points,
                         const double* test_parameters);

// The owners of a body's fidelity attributes, by identifier, in the kernel's order. The body is
// asked once; the index lasts while the attributes do not change.
class FidelityOwnerIndex {
 public:
  // False when the body's attributes cannot be asked.
  bool Owners(MX_BODY_t body, int application_entity_id, const std::vector<int>*& owners);

 private:
  bool Build(MX_BODY_t body);

  MX_BODY_t body_ = MX_ENTITY_null;
  std::unordered_map<int, std::vector<int>> owners_;
};

// Replaces record.topols by every topology of the first one's body and class that carries the
// record's identifier. False, leaving the record, when there is no first topology of a vertex, edge
// or face, or fewer are found than it already names.
bool CollectFidelityTopols(FidelityInfoRecord& record, FidelityOwnerIndex& index);

// Whether a topology without fidelity information counts as missing it. An edge between two faces
// that carry the information of the same application entities needs none of its own.
bool IsFidelityInfoExpected(MX_TOPOL_t topology);

}  // namespace mendrix
